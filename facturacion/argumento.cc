/*
 * Splits the run's single argument into a customer RFC and line segments, finds the first problem
 * that keeps it from running, and turns segments into invoice lines. LeerArgumento cuts at each
 * "/" and hands every piece to LeerSegmento, which cuts it at ";". ProblemaArgumento judges the
 * split result, and LlenarLineas then adds one LineaFactura per segment through AgregarLinea,
 * which fills a lone blank line instead of adding one. PonerProducto copies a product lookup into
 * a line, while LeerNota, ProblemaNota and PonerNotaGlobal do the same work for a global invoice's
 * sales notes.
 */
#include "facturacion/argumento.h"

#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

// Used only when there is a single segment, so "RFC/" or "RFC/ \t" reads as no products rather
// than as a product without its key.
bool SegmentoEnBlanco(const Segmento& s) {
  return util::Trim(s.clave).empty() && util::Trim(s.cantidad).empty() &&
         util::Trim(s.precio).empty() && util::Trim(s.descuento).empty();
}

}  // namespace

// Each find starts after the previous ";", so the cut is linear, and parts after the last ";"
// found stay empty: "A1;5" gives clave "A1", cantidad "5" and precio "".
Segmento LeerSegmento(std::string_view s) {
  Segmento seg;
  auto first = s.find(';');
  seg.clave = std::string(s.substr(0, first));
  if (first == std::string_view::npos) return seg;
  auto second = s.find(';', first + 1);
  seg.cantidad = std::string(s.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
  if (second == std::string_view::npos) return seg;
  auto third = s.find(';', second + 1);
  seg.precio = std::string(s.substr(
      second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1));
  // Everything after the third ";" is the discount, further ";" included: "A1;1;10;2;3" gives
  // descuento "2;3", which ProblemaArgumento then refuses.
  if (third != std::string_view::npos) seg.descuento = std::string(s.substr(third + 1));
  return seg;
}

Argumento LeerArgumento(std::string_view argumento) {
  Argumento a;
  // A blank argument selects manual entry and carries no segments.
  if (util::Trim(argumento).empty()) {
    a.manual = true;
    return a;
  }
  auto slash = argumento.find('/');
  // Without "/" the whole text is one segment and tiene_rfc stays false, so ProblemaArgumento
  // reports the missing "/" instead of looking up a product.
  if (slash == std::string_view::npos) {
    a.segmentos.push_back(LeerSegmento(argumento));
    return a;
  }
  a.tiene_rfc = true;
  a.rfc = std::string(argumento.substr(0, slash));
  size_t start = slash + 1;
  while (true) {
    auto next = argumento.find('/', start);
    if (next == std::string_view::npos) {
      // A closing "/" (with or without blanks after it) adds no line.
      if (a.segmentos.empty() || !util::Trim(argumento.substr(start)).empty())
        a.segmentos.push_back(LeerSegmento(argumento.substr(start)));
      break;
    }
    a.segmentos.push_back(LeerSegmento(argumento.substr(start, next - start)));
    start = next + 1;
  }
  return a;
}

std::string ProblemaArgumento(const Argumento& a, bool global) {
  const std::string forma =
      global
          ? "se escribe XAXX010101000/NOTA;1;IMPORTE/... (por ejemplo "
            "XAXX010101000/5001;1;431.03)."
          : "se escribe RFC/CLAVE;CANTIDAD;PRECIO/... (por ejemplo XOJI740919U48/P001;2;150.50).";
  // Only the first problem found is returned, so the order of these checks decides which sentence
  // the user sees.
  if (a.manual) return {};
  if (!a.tiene_rfc) {
    return "Al argumento le falta la \"/\" entre el RFC del cliente y los productos: " + forma;
  }
  if (util::Trim(a.rfc).empty()) {
    return "Falta el RFC del cliente antes de la primera \"/\": " + forma;
  }
  const char* producto = global ? "La nota " : "El producto ";
  if (a.segmentos.size() == 1 && SegmentoEnBlanco(a.segmentos[0])) {
    return std::string(global ? "Faltan las notas de venta" : "Faltan los productos") +
           " después del RFC del cliente " + util::Citar(util::Trim(a.rfc)) + ": " + forma;
  }
  for (size_t i = 0; i < a.segmentos.size(); ++i) {
    const Segmento& seg = a.segmentos[i];
    const std::string clave = util::Trim(seg.clave);
    const std::string dicho =
        producto + std::to_string(i + 1) + (clave.empty() ? "" : " (" + util::Citar(clave) + ")");
    // Extra parts are checked before the key, so ";;;;" is reported as too many parts, not as a
    // missing key.
    if (seg.descuento.find(';') != std::string::npos) {
      return dicho +
             " tiene más de cuatro partes separadas por \";\": se escribe "
             "CLAVE;CANTIDAD;PRECIO o CLAVE;CANTIDAD;PRECIO;DESCUENTO (por ejemplo "
             "P001;2;150.50;30).";
    }
    if (clave.empty()) {
      return dicho + (global ? " no tiene número" : " no tiene clave") +
             " antes de la primera \";\": " +
             (global ? "se escribe NOTA;1;IMPORTE (por ejemplo 5001;1;431.03)."
                     : "se escribe CLAVE;CANTIDAD;PRECIO (por ejemplo P001;2;150.50); las claves "
                       "están en zorbel-admin productos.");
    }
  }
  return {};
}

bool LineaEnBlanco(const LineaFactura& l) {
  for (const std::string* t : {&l.Clave, &l.Cantidad, &l.Precio, &l.Descripcion, &l.NomUnidad,
                               &l.ClaveUnidad, &l.ClaveProdServ}) {
    if (!util::Trim(*t).empty()) return false;
  }
  return l.IDProducto == 0 && l.IDCuentaVentas == 0 && l.IDCatProdServ == 0 &&
         l.IDCatClaveUnidad == 0;
}

void AgregarLinea(std::vector<LineaFactura>& lineas, LineaFactura linea) {
  // With "R//A1;1;10" the empty first segment makes a blank line that A1 then replaces, leaving
  // one line; a blank line added after a filled one is kept.
  if (lineas.size() == 1 && LineaEnBlanco(lineas[0])) {
    lineas[0] = std::move(linea);
  } else {
    lineas.push_back(std::move(linea));
  }
}

void LlenarLineas(const std::vector<Segmento>& segmentos, std::vector<LineaFactura>& lineas) {
  for (const auto& seg : segmentos) {
    LineaFactura l;
    l.Clave = seg.clave;
    l.Cantidad = seg.cantidad;
    l.Precio = seg.precio;
    l.Descuento = seg.descuento;
    AgregarLinea(lineas, std::move(l));
  }
}

void PonerProducto(LineaFactura& l, const ProductoActual& p) {
  l.IDProducto = p.IDProducto;
  l.Descripcion = p.Descripcion;
  l.IDCuentaVentas = p.IDCuentaVentas;
  l.IDCatProdServ = p.IDCatProdServ;
  l.IDCatClaveUnidad = p.IDCatClaveUnidad;
  l.NomUnidad = p.NomUnidad;
  l.ClaveUnidad = p.ClaveUnidad;
  l.ClaveProdServ = p.ClaveProdServ;
  l.perfil = p.perfil;
  l.complemento = p.complemento;
}

Nota LeerNota(std::string_view clave) {
  Nota n;
  // The last "|" splits off the IVA, so "50|03|0" keeps number "50|03", which ProblemaNota refuses
  // for its extra "|".
  const size_t barra = clave.rfind(kSeparadorIvaNota);
  if (barra == std::string_view::npos) {
    n.numero = std::string(clave);
    return n;
  }
  n.con_iva = true;
  n.numero = std::string(clave.substr(0, barra));
  // "5003| Exento " gives iva "exento".
  n.iva = util::ToLowerAscii(util::Trim(clave.substr(barra + 1)));
  return n;
}

std::string ProblemaNota(const Nota& n, size_t fila) {
  if (!n.con_iva) return {};
  const std::string numero = util::Trim(n.numero);
  const std::string dicha = "La nota " + std::to_string(fila) +
                            (numero.empty() ? std::string() : " (" + util::Citar(numero) + ")");
  const std::string forma =
      "su IVA se escribe tras el número: NOTA|16, NOTA|8, NOTA|0 o NOTA|exento (por ejemplo "
      "5003|0;1;150).";
  if (numero.empty()) return dicha + " no tiene número antes de la \"|\": " + forma;
  if (numero.find(kSeparadorIvaNota) != std::string::npos) {
    return dicha + " lleva más de una \"|\": " + forma;
  }
  // Only these four spellings pass; "16%", "15" or nothing after the "|" is refused.
  if (n.iva != "16" && n.iva != "8" && n.iva != "0" && n.iva != "exento") {
    return dicha + " lleva el IVA \"" + util::Citar(n.iva) + "\": " + forma;
  }
  return {};
}

void PonerNotaGlobal(LineaFactura& l, const PerfilImpuestos& perfil, int32_t cuenta_ventas) {
  // The key, quantity and price are left as the segment wrote them; only the product and catalog
  // fields are cleared or set.
  l.IDProducto = 0;
  l.Descripcion = "Venta";
  l.IDCuentaVentas = cuenta_ventas;
  l.IDCatProdServ = 0;
  l.IDCatClaveUnidad = 0;
  l.NomUnidad.clear();
  l.ClaveUnidad = "ACT";
  l.ClaveProdServ = "01010101";
  l.perfil = perfil;
}

}  // namespace zorbel::facturacion

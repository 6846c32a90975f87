// zorbel-admin productos: the products, one "producto: KEY DESCRIPTION" per
// line. zorbel-admin productos ver CLAVE: one product, "name: value" per
// line. zorbel-admin productos importar ARCHIVO.csv: inserts or updates
// products by key from a CSV file (see importar.h and csv.h) with the
// columns
//   clave*, descripcion*, clave_prodserv*, clave_unidad*, precio*, numero,
//   objeto_imp, iva, ieps, ret_iva, ret_isr, colegiatura, fraccion_arancelaria,
//   unidad_aduana, factor_aduana
// Every row is checked: a key the invoice argument can name (no "/" or
// ";") and the CFDI carries (1 to 100 characters, no "|"), a description
// (1 to 1,000 characters, no "|"), the SAT product or service key of eight digits, the
// SAT unit key in the SAT's catalogue, a price as the run reads one
// (1,234.50; at most the four decimals the catalogue keeps), and the
// product's taxes (LeerPerfil) and what it carries for the complements
// (LeerComplemento). A file without any of the tax columns leaves the taxes
// a product has stored; one without any of the complement columns, its
// complement data.
// Good rows are saved in one transaction; the report lists each rejected
// row with its line and reason (exit 1 then).
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <ostream>

#include "admin/comandos.h"
#include "admin/importar.h"
#include "admin/opciones.h"
#include "cfdi/comercioexterior20_intf.h"
#include "cfdi/regla_valor.h"
#include "db/catalogos_sat.h"
#include "db/maestros.h"
#include "sat/catalogos.h"
#include "util/clock.h"
#include "util/decimal.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

const std::vector<ColumnaCsv> kColumnas = {
    {"clave", true},
    {"descripcion", true},
    {"clave_prodserv", true},
    {"clave_unidad", true},
    {"precio", true},
    {"numero", false},
    {"objeto_imp", false},
    {"iva", false},
    {"ieps", false},
    {"ret_iva", false},
    {"ret_isr", false},
    {"colegiatura", false},
    {"fraccion_arancelaria", false},
    {"unidad_aduana", false},
    {"factor_aduana", false},
};

constexpr const char* kColumnasPerfil[] = {"objeto_imp", "iva", "ieps", "ret_iva", "ret_isr"};
constexpr const char* kColumnasComplemento[] = {"colegiatura", "fraccion_arancelaria",
                                                "unidad_aduana", "factor_aduana"};

// A percentage as the clerk writes it ("16", "10.6667", "1.25 %") as the
// SAT's six-decimal rate (0.160000, 0.106667, 0.012500); the reason in
// `motivo` when it is not a number from 0 with at most four decimals.
std::optional<util::Decimal> Porcentaje(const std::string& texto, const std::string& que,
                                        std::string* motivo) {
  std::string t = util::Trim(texto);
  if (t.ends_with('%')) t = util::Trim(t.substr(0, t.size() - 1));
  auto valor = util::Decimal::Parse(t);
  if (!valor || *valor < util::Decimal() || valor->raw() % 100 != 0) {
    *motivo = "el porcentaje de " + que + " \"" + texto +
              "\" no es un número de 0 en adelante con a lo más cuatro decimales (como 16, "
              "10.6667 o 1.25)";
    return std::nullopt;
  }
  return util::Decimal::FromRaw(valor->raw() / 100);
}

// The rows of c_TasaOCuota for a tax as the catalogue names it ("IVA",
// "IEPS", "ISR"; 8 % IVA is "IVA Crédito aplicado del 50%"), factor Tasa,
// in force today, that admit `tasa` as a transfer or a withholding: equal to
// a fixed value or within a range.
bool EnCatalogoTasas(const char* impuesto, util::Decimal tasa, bool traslado) {
  const auto hoy = util::RealClock().Now();
  char fecha[11];
  std::snprintf(fecha, sizeof fecha, "%04d-%02d-%02d", hoy.year, hoy.month, hoy.day);
  for (const auto& f : sat::Catalogos::Sat()["cfdi_40_reglas_tasa_cuota"].Filas()) {
    const std::string_view suyo = f["impuesto"];
    if (suyo != impuesto && !suyo.starts_with(std::string(impuesto) + " ")) continue;
    if (f["factor"] != "Tasa") continue;
    if (!f.Marca(traslado ? "traslado" : "retencion") || !f.VigenteEn(fecha)) continue;
    const auto valor = util::Decimal::Parse(f["valor"]);
    const auto minimo = util::Decimal::Parse(f["minimo"]);
    if (!valor) continue;
    if (f["tipo"] == "Fijo" ? tasa == *valor : (minimo && *minimo <= tasa && tasa <= *valor)) {
      return true;
    }
  }
  return false;
}

std::string Por100(util::Decimal tasa) {
  return util::Decimal::FromRaw(tasa.raw() * 100).Texto();
}

// The product's taxes from the row's columns objeto_imp (c_ObjetoImp 01 to
// 04; "2" reads "02"), iva (16, 8, 0 or exento), ieps, ret_iva and ret_isr
// (percentages), refused as the SAT's rules refuse them: an object other
// than 02 with any tax, a rate c_TasaOCuota does not give for its tax, a
// withholding of 0 (absent is the way to say none), an IVA withholding on
// exempt IVA or above the IVA transferred. The reason,
// or the empty text with the profile in `perfil`.
std::string LeerPerfil(const std::function<std::string(const char*)>& v,
                       db::PerfilProducto* perfil) {
  db::PerfilProducto f;
  std::string motivo;
  f.objetoimp = util::Trim(v("objeto_imp"));
  if (f.objetoimp.size() == 1) f.objetoimp = "0" + f.objetoimp;
  if (!f.objetoimp.empty()) {
    if (db::sat::Buscar("objetos_impuestos", f.objetoimp) == nullptr) {
      return "el objeto de impuesto \"" + v("objeto_imp") +
             "\" no está en el catálogo c_ObjetoImp del SAT (regla CFDI40170)";
    }
    if (f.objetoimp > "04") {
      return "el objeto de impuesto " + f.objetoimp +
             " es de esquemas especiales que este sistema no factura; use 01, 02, 03 o 04";
    }
  }
  const std::string iva = util::ToLowerAscii(util::Trim(v("iva")));
  std::optional<util::Decimal> tasa_iva;
  if (iva == "exento") {
    f.ivaexento = true;
  } else if (!iva.empty()) {
    tasa_iva = Porcentaje(iva, "IVA", &motivo);
    if (!tasa_iva) return motivo;
    if (!EnCatalogoTasas("IVA", *tasa_iva, true)) {
      return "el IVA de " + util::Trim(v("iva")) +
             " % no está en el catálogo c_TasaOCuota del SAT; el IVA es 16, 8, 0 o exento "
             "(regla CFDI40179)";
    }
    f.tasaiva = tasa_iva->TextoSeisDecimales();
  }
  std::optional<util::Decimal> tasas[3];
  const char* columnas[3] = {"ieps", "ret_iva", "ret_isr"};
  const char* nombres[3] = {"IEPS", "retención de IVA", "retención de ISR"};
  const char* impuestos[3] = {"IEPS", "IVA", "ISR"};
  for (int i = 0; i < 3; ++i) {
    const std::string texto = util::Trim(v(columnas[i]));
    if (texto.empty()) continue;
    tasas[i] = Porcentaje(texto, nombres[i], &motivo);
    if (!tasas[i]) return motivo;
    const bool traslado = i == 0;
    if (!traslado && *tasas[i] == util::Decimal()) {
      // Absent and zero differ: a zero withholding would be written as one.
      return std::string("una ") + nombres[i] +
             " de 0 % no retiene nada; deje la columna vacía si el producto no la lleva";
    }
    if (!EnCatalogoTasas(impuestos[i], *tasas[i], traslado)) {
      return std::string("la ") + (traslado ? "tasa de " : "") + nombres[i] + " de " + texto +
             " % no está en el catálogo c_TasaOCuota del SAT para ese impuesto (regla " +
             (traslado ? "CFDI40179" : "CFDI40185") + ")";
    }
  }
  const bool con_impuestos = !iva.empty() || tasas[0] || tasas[1] || tasas[2];
  if (!f.objetoimp.empty() && f.objetoimp != "02" && con_impuestos) {
    return "el objeto de impuesto " + f.objetoimp +
           " no lleva impuestos en el comprobante; quite el IVA, IEPS y retenciones o use el "
           "objeto 02 (regla CFDI40172)";
  }
  if (tasas[1] && f.ivaexento) {
    return "un producto exento de IVA no puede llevar retención de IVA: no hay IVA que retener";
  }
  if (tasas[1] && tasa_iva && *tasas[1] > *tasa_iva) {
    return "la retención de IVA de " + Por100(*tasas[1]) + " % es mayor que el IVA de " +
           Por100(*tasa_iva) + " % que se traslada";
  }
  if (tasas[0]) f.tasaieps = tasas[0]->TextoSeisDecimales();
  if (tasas[1]) f.tasaretiva = tasas[1]->TextoSeisDecimales();
  if (tasas[2]) f.tasaretisr = tasas[2]->TextoSeisDecimales();
  *perfil = f;
  return "";
}

// What the product carries for the complements, from the row's columns
// colegiatura ("si", "no" or empty), fraccion_arancelaria (the tariff code,
// in c_FraccionArancelaria), unidad_aduana (the customs unit, in
// c_UnidadAduana; "1" reads "01") and factor_aduana (customs quantity per
// unit sold, more than zero; empty with a tariff code: 1). The reason, or the
// empty text with the data in `complemento`.
std::string LeerComplemento(const std::function<std::string(const char*)>& v,
                            db::ComplementoProducto* complemento) {
  db::ComplementoProducto k;
  const std::string colegiatura = util::ToLowerAscii(util::Trim(v("colegiatura")));
  if (colegiatura == "si" || colegiatura == "sí") {
    k.colegiatura = true;
  } else if (!colegiatura.empty() && colegiatura != "no") {
    return "la columna colegiatura dice \"" + v("colegiatura") +
           "\"; escriba si, no o déjela vacía";
  }
  k.fraccionarancelaria = util::Trim(v("fraccion_arancelaria"));
  k.unidadaduana = util::Trim(v("unidad_aduana"));
  const std::string factor = util::Trim(v("factor_aduana"));
  if (!k.fraccionarancelaria.empty() &&
      (k.fraccionarancelaria.find_first_not_of("0123456789") != std::string::npos ||
       (k.fraccionarancelaria.size() != 8 && k.fraccionarancelaria.size() != 10))) {
    return "la fracción arancelaria \"" + k.fraccionarancelaria +
           "\" no es una clave de 8 o 10 dígitos de la tarifa (c_FraccionArancelaria)";
  }
  // The tariff code and the customs unit by the SAT's catalogues of the
  // complement (catComExt).
  using cfdi::cce20::TXMLMercancia;
  if (!k.fraccionarancelaria.empty()) {
    if (std::string p = cfdi::ProblemaDeValor(TXMLMercancia::Regla_FraccionArancelaria(),
                                              k.fraccionarancelaria);
        !p.empty()) {
      return "la fracción arancelaria " + k.fraccionarancelaria +
             " no está en el catálogo c_FraccionArancelaria del SAT; revise la clave en la "
             "tarifa (TIGIE)";
    }
  }
  if (!k.unidadaduana.empty()) {
    if (k.unidadaduana.size() == 1) k.unidadaduana = "0" + k.unidadaduana;  // "1" is "01"
    if (std::string p = cfdi::ProblemaDeValor(TXMLMercancia::Regla_UnidadAduana(), k.unidadaduana);
        !p.empty()) {
      return "la unidad de aduana \"" + k.unidadaduana +
             "\" no está en el catálogo c_UnidadAduana del SAT (01 kilo, 06 pieza, 08 litro, "
             "99 servicio...)";
    }
  }
  if (!factor.empty()) {
    const auto f = util::Decimal::Parse(factor);
    if (!f || *f <= util::Decimal()) {
      return "el factor de aduana \"" + factor +
             "\" no es un número mayor que cero (cantidad en la unidad de aduana por cada unidad "
             "vendida)";
    }
    k.factoraduana = f->TextoSeisDecimales();
  }
  const bool aduana = !k.fraccionarancelaria.empty() || !k.unidadaduana.empty() || !factor.empty();
  if (aduana && k.unidadaduana.empty()) {
    return "falta la unidad de aduana (c_UnidadAduana) que va con la fracción arancelaria y el "
           "factor de aduana";
  }
  if (aduana && k.fraccionarancelaria.empty() && k.unidadaduana != "99") {
    return "falta la fracción arancelaria: solo la unidad de aduana 99 (servicio) va sin ella";
  }
  if (aduana && k.factoraduana.empty())
    k.factoraduana = util::Decimal::FromInt(1).TextoSeisDecimales();
  *complemento = k;
  return "";
}

// How `productos ver` shows the taxes: "16 %", "exento", empty when absent.
std::string Tasa(const std::string& tasa) {
  auto d = util::Decimal::Parse(tasa);
  return d ? Por100(*d) + " %" : tasa;
}

// IVA at 8 % is issued only on a series with the border-region stimulus:
// products imported at 8 % while no active invoices' series has it are
// named, for their invoices would be refused.
void AvisoIVA8(db::Database& bd, const std::vector<db::Producto>& productos, Contexto& ctx) {
  std::string claves;
  for (const db::Producto& p : productos) {
    if (p.perfil.tasaiva == "0.080000") claves += (claves.empty() ? "" : ", ") + p.claveproducto;
  }
  if (claves.empty()) return;
  for (const db::Serie& s : db::Series(bd)) {
    const bool facturas = s.tipocomprobante.empty() || s.tipocomprobante == "Ingreso";
    if (s.activo && facturas && s.estimulofrontera) return;
  }
  ctx.err << "zorbel-admin: aviso: los productos con IVA al 8 % (" << claves
          << ") llevan la tasa del estímulo fiscal de la región fronteriza, que ninguna serie "
             "activa de facturas tiene: sus facturas se rechazan hasta que una serie lo tenga "
             "(zorbel-admin serie modificar SERIE --estimulo-frontera si) o se corrija su IVA\n";
}

int Importar(const std::string& archivo, Contexto& ctx) {
  auto imp = ImportacionCsv::Abrir(util::RutaDeUtf8(archivo), kColumnas, ctx);
  if (!imp) return 1;
  auto bd = AbrirBdActual(ctx);
  std::vector<db::Producto> buenos;
  std::map<std::string, int> vistos;
  // One look-up per unit key, not one per row.
  std::map<std::string, bool> unidades;
  auto en_catalogo = [&](const std::string& u) {
    auto it = unidades.find(u);
    if (it == unidades.end()) it = unidades.emplace(u, db::ExisteClaveUnidad(*bd, u)).first;
    return it->second;
  };
  for (const auto& r : imp->registros()) {
    auto v = [&](const char* c) { return imp->Valor(r, c); };
    if (imp->Sobran(r)) {
      imp->Rechazar(r, "tiene valores fuera de las columnas del encabezado");
      continue;
    }
    db::Producto p;
    const std::string clave = v("clave");
    const std::string unidad = util::ToUpperAscii(v("clave_unidad"));
    std::string motivo;
    if (clave.empty()) {
      motivo = "falta la clave del producto";
    } else if (clave.find_first_of("/;") != std::string::npos) {
      motivo = "la clave \"" + clave +
               "\" lleva \"/\" o \";\", que separan los productos al "
               "facturar";
    } else {
      motivo = RevisarTextoCfdi(clave, "la clave", 100);
    }
    if (motivo.empty()) motivo = RevisarTextoCfdi(v("descripcion"), "la descripción", 1000);
    if (motivo.empty()) motivo = RevisarClaveProdServ(v("clave_prodserv"));
    if (motivo.empty()) motivo = RevisarClaveUnidad(unidad);
    if (motivo.empty() && !en_catalogo(unidad)) {
      motivo = "la clave de unidad " + unidad + " no está en el catálogo de la base de datos";
    }
    if (motivo.empty()) motivo = RevisarPrecio(v("precio"), &p.precio);
    if (motivo.empty() && !v("numero").empty()) {
      const std::string& n = v("numero");
      if (n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stol(n) < 1) {
        motivo = "el número de producto \"" + n + "\" no es un entero positivo";
      } else {
        p.numproducto = std::stol(n);
      }
    }
    if (motivo.empty()) {
      motivo = LeerPerfil([&](const char* c) { return v(c); }, &p.perfil);
    }
    if (motivo.empty()) {
      motivo = LeerComplemento([&](const char* c) { return v(c); }, &p.complemento);
    }
    if (motivo.empty()) {
      auto [it, nuevo] = vistos.emplace(clave, r.linea);
      if (!nuevo) {
        motivo = "la clave " + clave + " ya viene en el renglón " + std::to_string(it->second);
      }
    }
    if (!motivo.empty()) {
      imp->Rechazar(r, motivo);
      continue;
    }
    p.claveproducto = clave;
    p.descripcion = v("descripcion");
    p.claveprodserv = v("clave_prodserv");
    p.claveunidad = unidad;
    p.con_perfil = false;
    for (const char* c : kColumnasPerfil) p.con_perfil = p.con_perfil || imp->Tiene(c);
    p.con_complemento = false;
    for (const char* c : kColumnasComplemento) {
      p.con_complemento = p.con_complemento || imp->Tiene(c);
    }
    buenos.push_back(std::move(p));
  }
  const int codigo = imp->Informe(db::GuardarProductos(*bd, buenos), ctx);
  AvisoIVA8(*bd, buenos, ctx);
  return codigo;
}

}  // namespace

int CmdProductos(const Args& args, Contexto& ctx) {
  try {
    if (args.size() == 2 && args[0] == "importar") return Importar(args[1], ctx);
    if (args.size() == 2 && args[0] == "ver") {
      auto bd = AbrirBdActual(ctx);
      auto p = db::BuscarProducto(*bd, args[1]);
      if (!p) {
        ctx.err << "zorbel-admin: no hay producto con clave " << args[1] << '\n';
        return 1;
      }
      ctx.out << "numero: " << p->numproducto << '\n'
              << "clave: " << p->claveproducto << '\n'
              << "descripcion: " << p->descripcion << '\n'
              << "clave_prodserv: " << p->claveprodserv << '\n'
              << "clave_unidad: " << p->claveunidad << '\n'
              << "precio: " << p->precio.ToText() << '\n'
              << "objeto_imp: " << p->perfil.objetoimp << '\n'
              << "iva: " << (p->perfil.ivaexento ? "exento" : Tasa(p->perfil.tasaiva)) << '\n'
              << "ieps: " << Tasa(p->perfil.tasaieps) << '\n'
              << "ret_iva: " << Tasa(p->perfil.tasaretiva) << '\n'
              << "ret_isr: " << Tasa(p->perfil.tasaretisr) << '\n'
              << "colegiatura: " << (p->complemento.colegiatura ? "si" : "no") << '\n'
              << "fraccion_arancelaria: " << p->complemento.fraccionarancelaria << '\n'
              << "unidad_aduana: " << p->complemento.unidadaduana << '\n'
              << "factor_aduana: " << p->complemento.factoraduana << '\n';
      return 0;
    }
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin productos | productos ver CLAVE | productos importar "
                 "ARCHIVO.csv\n"
              << "columnas del archivo: " << ColumnasTexto(kColumnas) << '\n';
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    for (const auto& p : db::Productos(*bd)) {
      ctx.out << "producto: " << p.claveproducto << ' ' << p.descripcion << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

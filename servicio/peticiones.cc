/*
 * Turns the JSON bodies of the issuing requests into the same requests the command line builds,
 * then runs the command line's own checks on them. An invoice becomes a list of options followed
 * by the "RFC/lines" argument. LeerLlamada parses that list as it would parse a command line, and
 * ProblemaArgumento checks the argument. A receipt and a credit note become option maps read by
 * LeerPedidoPago and LeerPedidoNota, while a cancellation is checked here. Any sentence those
 * checks return goes through ComoCampos, so it names body fields and never "--" options.
 */
#include "servicio/peticiones.h"

#include <map>
#include <vector>

#include "facturacion/argumento.h"
#include "facturacion/pedidos_leidos.h"
#include "facturacion/terminos.h"
#include "servicio/json_lectura.h"
#include "util/strings.h"

namespace zorbel::servicio {

namespace {

// A sentence of the command line with its options named as the body's
// fields: "--tipo-cambio" is tipo_cambio, "--renglones" lineas, "--año"
// anio, "--cliente" cliente.numero, and the export's options those of
// exportacion ("--incoterm" exportacion.incoterm).
std::string ComoCampos(std::string texto) {
  // Order matters, since each option is replaced wherever it appears as a substring:
  // "--tipo-cambio-usd" must come before "--tipo-cambio", or it would become "tipo_cambio-usd".
  // "--num-certificado-origen" likewise precedes "--certificado-origen". The final pair deletes
  // every "--" still left.
  const std::pair<const char*, const char*> nombres[] = {
      {"--renglones", "lineas"},
      {"--año", "global.anio"},
      {"--anio", "global.anio"},
      {"--meses", "global.meses"},
      {"--global", "global.periodicidad"},
      {"--cliente", "cliente.numero"},
      {"--tipo-cambio-usd", "exportacion.tipo_cambio_usd"},
      {"--tipo-cambio", "tipo_cambio"},
      {"--exportacion", "exportacion.clave"},
      {"--incoterm", "exportacion.incoterm"},
      {"--num-certificado-origen", "exportacion.num_certificado_origen"},
      {"--certificado-origen", "exportacion.certificado_origen"},
      {"--exportador-confiable", "exportacion.exportador_confiable"},
      {"--observaciones", "exportacion.observaciones"},
      {"--", ""}};
  for (const auto& [opcion, campo] : nombres) {
    for (size_t p = texto.find(opcion); p != std::string::npos;
         p = texto.find(opcion, p + std::string(campo).size())) {
      texto.replace(p, std::string(opcion).size(), campo);
    }
  }
  return texto;
}

[[noreturn]] void Invalida(const std::string& sentencia) {
  // Every problem from the command line's checks is reported with the code campo_invalido.
  throw PeticionMala("campo_invalido", ComoCampos(sentencia));
}

// A piece of the argument text: never holds its separators.
std::string Pieza(const Objeto& o, const char* campo, const std::string& valor) {
  // "/" separates the argument's lines and ";" separates the fields within a line, so a value
  // holding either one would split into pieces the parser reads as other fields.
  if (valor.find_first_of("/;") != std::string::npos) {
    throw PeticionMala("campo_invalido",
                       "El campo " + o.Nombre(campo) + " no puede llevar \"/\" ni \";\".");
  }
  return valor;
}

// The lines as the argument text has them ("CLAVE;CANTIDAD;PRECIO[;DESCUENTO]/...").
std::string Renglones(const std::vector<Objeto>& lineas, bool de_factura) {
  std::string texto;
  for (const Objeto& l : lineas) {
    if (!texto.empty()) texto += '/';
    texto += Pieza(l, "clave", *l.Texto("clave", true)) + ';' + *l.Decimal("cantidad", true);
    // An invoice's line carries its price and may carry a discount; a
    // credit note's may leave the price to its invoice ("CLAVE;CANTIDAD").
    if (std::optional<std::string> precio = l.Decimal("precio", de_factura)) texto += ';' + *precio;
    if (de_factura) {
      if (std::optional<std::string> d = l.Decimal("descuento")) texto += ';' + *d;
    }
  }
  return texto;
}

}  // namespace

PedidoFactura LeerFactura(const std::string& cuerpo, int anio_actual) {
  const nlohmann::json j = LeerCuerpo(cuerpo);
  // The list names every field the body may have; the tests show any other field is refused as
  // campo_desconocido.
  const Objeto o(j, "",
                 {"cliente", "lineas", "uso", "metodo", "forma", "moneda", "tipo_cambio",
                  "condiciones", "serie", "global", "sustituye", "alumno", "exportacion"});
  const Objeto cliente = *o.Hijo("cliente", {"rfc", "numero"}, true);
  const std::string rfc = Pieza(cliente, "rfc", util::Trim(*cliente.Texto("rfc", true)));
  // A value starting with '-' would be taken as an option once it opens the argument passed to
  // LeerLlamada.
  if (rfc.empty() || rfc.starts_with('-')) {
    throw PeticionMala("campo_invalido", "El campo cliente.rfc debe ser el RFC del cliente.");
  }
  const std::vector<Objeto> lineas =
      o.Lista("lineas", {"clave", "cantidad", "precio", "descuento"}, true);
  std::vector<std::string> args;
  // Adds "--NAME VALUE" only for fields the body has, so a missing field leaves the command line's
  // default.
  const auto opcion = [&](const char* nombre, const std::optional<std::string>& valor) {
    if (valor) {
      args.push_back(std::string("--") + nombre);
      args.push_back(*valor);
    }
  };
  opcion("uso", o.Texto("uso"));
  opcion("metodo", o.Texto("metodo"));
  opcion("forma", o.Texto("forma"));
  opcion("moneda", o.Texto("moneda"));
  opcion("tipo-cambio", o.Decimal("tipo_cambio"));
  opcion("condiciones", o.Texto("condiciones"));
  opcion("serie", o.Texto("serie"));
  opcion("cliente", cliente.Entero("numero"));
  opcion("sustituye", o.Texto("sustituye"));
  opcion("alumno", o.Texto("alumno"));
  if (std::optional<Objeto> e = o.Hijo(
          "exportacion", {"clave", "incoterm", "certificado_origen", "num_certificado_origen",
                          "exportador_confiable", "observaciones", "tipo_cambio_usd"})) {
    opcion("exportacion", e->Texto("clave", true));
    opcion("incoterm", e->Texto("incoterm"));
    opcion("certificado-origen", e->Entero("certificado_origen"));
    opcion("num-certificado-origen", e->Texto("num_certificado_origen"));
    opcion("exportador-confiable", e->Texto("exportador_confiable"));
    opcion("observaciones", e->Texto("observaciones"));
    opcion("tipo-cambio-usd", e->Decimal("tipo_cambio_usd"));
  }
  PedidoFactura p;
  if (std::optional<Objeto> g = o.Hijo("global", {"periodicidad", "meses", "anio", "iva"})) {
    opcion("global", g->Texto("periodicidad", true));
    opcion("meses", g->Texto("meses"));
    opcion("anio", g->Texto("anio"));
    // "iva" has no command-line option, so it travels beside the terms instead of through
    // LeerLlamada.
    p.iva_global = g->Texto("iva").value_or("");
  }
  // The argument goes last in args, where LeerLlamada expects it after the options.
  p.argumento = rfc + '/' + Renglones(lineas, true);
  args.push_back(p.argumento);
  const facturacion::LlamadaCorrida l = facturacion::LeerLlamada(args, anio_actual);
  if (!l.problema.empty()) Invalida(l.problema);
  // A value starting with "--" makes the parser read the list differently, so the argument it
  // finds is not the one pushed last.
  if (l.argumento != p.argumento) Invalida("los valores no pueden empezar con \"--\".");
  p.terminos = l.terminos;
  // The argument is checked as a global invoice when the terms carry a periodicity that is not
  // blank.
  if (std::string m = facturacion::ProblemaArgumento(facturacion::LeerArgumento(p.argumento),
                                                     !util::Trim(p.terminos.global).empty());
      !m.empty()) {
    Invalida(m);
  }
  return p;
}

facturacion::PedidoPago LeerPago(const std::string& cuerpo) {
  const nlohmann::json j = LeerCuerpo(cuerpo);
  const Objeto o(j, "",
                 {"forma", "fecha", "moneda", "tipo_cambio", "operacion", "abonos", "sustituye"});
  // The keys are the command line's option names ("tipo-cambio", with a hyphen), since
  // LeerPedidoPago reads the same map the command line fills.
  std::map<std::string, std::string, std::less<>> op;
  op["forma"] = *o.Texto("forma", true);
  if (auto v = o.Texto("fecha")) op["fecha"] = *v;
  if (auto v = o.Texto("moneda")) op["moneda"] = *v;
  if (auto v = o.Decimal("tipo_cambio")) op["tipo-cambio"] = *v;
  if (auto v = o.Texto("operacion")) op["operacion"] = *v;
  if (auto v = o.Texto("sustituye")) op["sustituye"] = *v;
  std::vector<std::string> abonos;
  for (const Objeto& a : o.Lista("abonos", {"folio", "importe"}, true)) {
    // Each payment becomes "FOLIO:IMPORTE", for example "A2:1000.50".
    abonos.push_back(*a.Texto("folio", true) + ':' + *a.Decimal("importe", true));
  }
  facturacion::PedidoPago p;
  if (std::string m = facturacion::LeerPedidoPago(op, abonos, &p); !m.empty()) Invalida(m);
  return p;
}

facturacion::PedidoNota LeerNota(const std::string& cuerpo) {
  const nlohmann::json j = LeerCuerpo(cuerpo);
  const Objeto o(j, "", {"folio", "importe", "descripcion", "lineas", "relacion", "forma"});
  const std::string folio = *o.Texto("folio", true);
  std::map<std::string, std::string, std::less<>> op;
  if (auto v = o.Decimal("importe")) op["importe"] = *v;
  if (auto v = o.Texto("descripcion")) op["descripcion"] = *v;
  if (o.Tiene("lineas")) {
    op["renglones"] = Renglones(o.Lista("lineas", {"clave", "cantidad", "precio"}, true), false);
  }
  if (auto v = o.Texto("relacion")) op["relacion"] = *v;
  if (auto v = o.Texto("forma")) op["forma"] = *v;
  // Exactly one of the two is allowed. With neither, the answer is falta_campo; with both,
  // campo_invalido.
  if (op.contains("importe") == op.contains("renglones")) {
    throw PeticionMala(op.contains("importe") ? "campo_invalido" : "falta_campo",
                       "Una nota de crédito lleva importe (antes de impuestos) o lineas (los "
                       "productos que se devuelven o bonifican): uno de los dos.");
  }
  facturacion::PedidoNota n;
  if (std::string m = facturacion::LeerPedidoNota(op, folio, &n); !m.empty()) Invalida(m);
  return n;
}

PedidoCancelacion LeerCancelacion(const std::string& cuerpo) {
  const nlohmann::json j = LeerCuerpo(cuerpo);
  const Objeto o(j, "", {"folio", "motivo", "sustituye"});
  PedidoCancelacion c;
  // The folio and sustituye are trimmed and upper-cased, so "a3" is stored as "A3". A missing
  // sustituye becomes an empty string.
  c.folio = util::ToUpperAscii(util::Trim(*o.Texto("folio", true)));
  c.motivo = util::Trim(*o.Texto("motivo", true));
  c.sustituye = util::ToUpperAscii(util::Trim(o.Texto("sustituye").value_or("")));
  // Only the four motives listed here are accepted; any other text, including "05", is refused.
  if (c.motivo != "01" && c.motivo != "02" && c.motivo != "03" && c.motivo != "04") {
    throw PeticionMala("campo_invalido", "El motivo de cancelación \"" + c.motivo +
                                             "\" no existe; use 01, 02, 03 o 04.");
  }
  return c;
}

}  // namespace zorbel::servicio

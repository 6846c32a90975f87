/*
 * Reads an invoicing run's command line into Terminos, checks each option on its own and then the
 * export and global-invoice options together, and returns the first problem as a Spanish sentence.
 * ElegirTerminos settles the use, method, form and currency from the options, then the customer's
 * usual values, then fixed defaults. RevisarTerminos checks those choices against the SAT
 * catalogues. PonerPeriodoGlobal and PonerNotas fill a global invoice's period and the tax profile
 * of its notes. Every check returns an empty string when nothing is wrong, and the later ones
 * gather all their messages instead of stopping at the first.
 */
#include "facturacion/terminos.h"

#include <cctype>

#include "facturacion/argumento.h"
#include "facturacion/validacion.h"
#include "sat/catalogos.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

// Looks up a table of the SAT catalogues by name; every catalogue check in this file goes through
// here.
const sat::Tabla& Tabla(const char* nombre) {
  return sat::Catalogos::Sat()[nombre];
}

// The first of the texts that is not blank, trimmed.
std::string Primera(const std::string& a, const std::string& b, const char* semilla) {
  if (std::string t = util::Trim(a); !t.empty()) return t;
  if (std::string t = util::Trim(b); !t.empty()) return t;
  // When both texts are blank the seed is returned as given, untrimmed; for example Primera("  ",
  // " G03 ", "G01") gives "G03".
  return semilla;
}

// A natural person: by its person type, else by the length of its RFC.
bool EsFisica(const Cliente& c) {
  const std::string tipo = util::Trim(c.TipoPersonaCliente);
  if (!tipo.empty() && (tipo[0] == 'F' || tipo[0] == 'f')) return true;
  if (!tipo.empty() && (tipo[0] == 'M' || tipo[0] == 'm')) return false;
  // Neither F nor M: an RFC of 13 characters, counted in UTF-8 code points, is taken as a natural
  // person, and any other length is not.
  return util::Utf8Length(util::Trim(c.RFCCliente)) == 13;
}

// True when the catalogue's list of regimes ("601, 603,606") holds `regimen`.
bool ListaTiene(std::string_view lista, const std::string& regimen) {
  // The loop runs while inicio <= size so that the item after the last comma is also compared. For
  // "601, 603,606" and "603", the first item is "601" and the second, " 603", trims to a match. An
  // empty list compares one empty item and stops when inicio reaches size + 1.
  size_t inicio = 0;
  while (inicio <= lista.size()) {
    size_t fin = lista.find(',', inicio);
    if (fin == std::string_view::npos) fin = lista.size();
    if (util::Trim(lista.substr(inicio, fin - inicio)) == regimen) return true;
    inicio = fin + 1;
  }
  return false;
}

// Both must hold: the use's row carries the flag for the customer's kind of person, and the
// customer's regime is in the row's list of receiving regimes.
bool UsoAdmitido(const sat::Fila& uso, const std::string& regimen, bool fisica) {
  return uso.Marca(fisica ? "aplica_fisica" : "aplica_moral") &&
         ListaTiene(uso["regimenes_fiscales_receptores"], regimen);
}

std::string Persona(bool fisica) {
  return fisica ? "persona física" : "persona moral";
}

// A use of another document (UsoDeFactura false) with its name, "CP01
// (Pagos)", and the documents it belongs to, "los recibos de pago".
std::string NombreDelUso(const std::string& uso) {
  // Any use other than CP01 is named as Nómina, so the result is only meaningful for the two uses
  // UsoDeFactura rejects.
  return uso + (uso == "CP01" ? " (Pagos)" : " (Nómina)");
}
std::string DocumentosDelUso(const std::string& uso) {
  return uso == "CP01" ? "los recibos de pago" : "los recibos de nómina";
}

// Empty text is not all digits, so a blank customer number fails. Each byte is cast to unsigned
// char so that UTF-8 bytes never reach isdigit as negative values.
bool SoloDigitos(const std::string& t) {
  if (t.empty()) return false;
  for (unsigned char ch : t) {
    if (!std::isdigit(ch)) return false;
  }
  return true;
}

// The Incoterms of the SAT's catalogue in force for the 2.0 complement (the
// schema still lists five older terms, which are no longer issued).
constexpr const char* kIncoterms[] = {"CFR", "CIF", "CPT", "CIP", "DAP", "DDP",
                                      "DPU", "EXW", "FCA", "FAS", "FOB"};

// An exact, case-sensitive match; LeerLlamada uppercases --incoterm before this check, so "fob" is
// tested as "FOB".
bool EsIncoterm(const std::string& v) {
  for (const char* i : kIncoterms) {
    if (v == i) return true;
  }
  return false;
}

// Joins the list as "CFR, CIF, …, FOB" for error messages.
std::string IncotermsVigentes() {
  std::string t;
  for (const char* i : kIncoterms) t += (t.empty() ? "" : ", ") + std::string(i);
  return t;
}

}  // namespace

// After trimming, only 01 and 02 pass. 03 and 04 get their own explanation, and anything else,
// blank included, gets the generic message. LeerLlamada pads a lone digit first, so "2" arrives
// here as "02".
std::string ProblemaClaveExportacion(const std::string& clave) {
  const std::string v = util::Trim(clave);
  if (v == "01" || v == "02") return {};
  const std::string dicho = "--exportacion: ";
  if (v == "03" || v == "04") {
    return dicho +
           "este programa emite facturas sin exportación (01) y de exportación "
           "definitiva de mercancías (02, pedimento A1); la clave " +
           v + " (" + (v == "03" ? "exportación temporal" : "definitiva con clave distinta de A1") +
           ") no se emite aquí.";
  }
  return dicho +
         "se espera 01 (no es exportación) o 02 (exportación definitiva de mercancías), "
         "no \"" +
         util::Citar(v) + "\".";
}

// A global invoice fixes the use and the method and takes no payment conditions. Its form comes
// from the option, then the customer's usual form, then kFormaGlobal; its currency comes from the
// option or is national.
TerminosElegidos ElegirTerminos(const Terminos& p, const Cliente& cliente) {
  if (!util::Trim(p.global).empty()) {
    TerminosElegidos t;
    t.uso = kUsoPublicoEnGeneral;
    t.metodo = kMetodoGlobal;
    t.forma_pedida = !util::Trim(p.forma).empty();
    t.forma = Primera(p.forma, cliente.FormaPagoHabitual, kFormaGlobal);
    t.moneda = Primera(p.moneda, "", kMonedaNacional);
    t.tipo_cambio = p.tipo_cambio;
    return t;
  }
  TerminosElegidos t;
  // Records where the use came from: the fallback when neither the option nor the customer's habit
  // gives one, the customer when only the habit does. RevisarTerminos words its messages by these
  // flags.
  t.uso_de_la_semilla = util::Trim(p.uso).empty() && util::Trim(cliente.UsoCFDIHabitual).empty();
  t.uso_del_cliente = util::Trim(p.uso).empty() && !t.uso_de_la_semilla;
  // The general public's RFC is admitted only with S01 (its document says
  // so whatever the use); a foreign customer's invoice has no fiscal effect
  // in Mexico: S01 as well, unless asked otherwise.
  const std::string rfc = util::Trim(cliente.RFCCliente);
  t.uso = Primera(
      p.uso, cliente.UsoCFDIHabitual,
      rfc == kRfcPublicoGeneral || rfc == kRfcExtranjero ? kUsoPublicoEnGeneral : kUsoSemilla);
  t.metodo = Primera(p.metodo, cliente.MetodoPagoHabitual, kMetodoSemilla);
  t.forma_pedida = !util::Trim(p.forma).empty();
  // Under PPD the customer's usual form is ignored and 99 is taken unless a form was asked. An
  // asked form other than 99 is then reported as CFDI40105 by RevisarTerminos.
  if (t.forma_pedida) {
    t.forma = util::Trim(p.forma);
  } else if (t.metodo == "PPD") {
    t.forma = kFormaPorDefinir;
  } else {
    t.forma = Primera("", cliente.FormaPagoHabitual, kFormaSemilla);
  }
  // The customer has no usual currency here: the option, or else the national currency.
  t.moneda = Primera(p.moneda, "", kMonedaNacional);
  t.condiciones = util::Trim(p.condiciones);
  t.tipo_cambio = p.tipo_cambio;
  return t;
}

// Only CP01 and CN01 are rejected, so any other text, even one missing from the catalogue, counts
// as an invoice use.
bool UsoDeFactura(const std::string& uso) {
  return uso != "CP01" && uso != "CN01";
}

// The admitted invoice uses in catalogue order, joined with ", ", for example "G01, G03"; empty
// when none is admitted.
std::string UsosAdmitidos(const std::string& regimen, bool fisica) {
  std::string usos;
  for (const sat::Fila& f : Tabla("cfdi_40_usos_cfdi").Filas()) {
    if (!UsoDeFactura(std::string(f["id"])) || !UsoAdmitido(f, regimen, fisica)) continue;
    if (!usos.empty()) usos += ", ";
    usos += f["id"];
  }
  return usos;
}

// Two decimals when the currency is not in the catalogue or its decimals column is blank.
// Otherwise std::stoi reads the column, and it throws if the text does not start with a number.
int DecimalesDeMoneda(const std::string& moneda) {
  const sat::Fila* f = Tabla("cfdi_40_monedas").Buscar(moneda);
  if (!f || (*f)["decimales"].empty()) return 2;
  return std::stoi(std::string((*f)["decimales"]));
}

// Checks one option's value alone and returns the first problem. Each branch applies only to its
// own option name, so options with no branch of their own, such as serie, sustituye or alumno,
// pass once they are not blank. A blank value fails for every option.
std::string ProblemaOpcion(const std::string& opcion, const std::string& valor) {
  const std::string v = util::Trim(valor);
  const std::string cita = util::Citar(v);  // what is echoed of it
  const std::string dicho = "--" + opcion + ": ";
  if (v.empty()) return dicho + "falta el valor.";
  if (opcion == "uso" && !Tabla("cfdi_40_usos_cfdi").Buscar(v)) {
    return dicho + "\"" + cita +
           "\" no es un uso del CFDI del catálogo del SAT (por ejemplo G01, G03, S01).";
  }
  if (opcion == "uso" && !UsoDeFactura(v)) {
    return dicho + NombreDelUso(v) + " es el uso de " + DocumentosDelUso(v) +
           ", no de una factura; indique el uso de la factura (por ejemplo G01, G03, S01).";
  }
  if (opcion == "metodo" && !Tabla("cfdi_40_metodos_pago").Buscar(v)) {
    return dicho + "se espera PUE (una sola exhibición) o PPD (parcialidades o diferido), no \"" +
           cita + "\".";
  }
  if (opcion == "forma" && !Tabla("cfdi_40_formas_pago").Buscar(v)) {
    return dicho + "\"" + cita +
           "\" no es una forma de pago del catálogo del SAT (por ejemplo 01 efectivo, 03 "
           "transferencia, 99 por definir).";
  }
  if (opcion == "moneda" && !Tabla("cfdi_40_monedas").Buscar(v)) {
    return dicho + "\"" + cita +
           "\" no es una moneda del catálogo del SAT (por ejemplo MXN, USD, EUR).";
  }
  // The value must parse as a Decimal and be greater than zero; zero and negative rates are
  // refused.
  if (opcion == "tipo-cambio") {
    const std::optional<util::Decimal> tc = util::Decimal::Parse(v);
    if (!tc || *tc <= util::Decimal{}) {
      return dicho +
             "se espera un número mayor que cero con a lo más seis decimales (por ejemplo " +
             "17.254300), no \"" + cita + "\".";
    }
  }
  if (opcion == "cliente" && !SoloDigitos(v)) {
    return dicho + "se espera el número del cliente (sólo dígitos), no \"" + cita + "\".";
  }
  // Length is counted in UTF-8 characters, not bytes, so accented letters count once.
  if (opcion == "condiciones" && util::Utf8Length(v) > 1000) {
    return dicho + "las condiciones de pago admiten a lo más 1000 caracteres.";
  }
  // LeerLlamada pads --global and --meses to two digits before this check, so "4" is looked up as
  // "04".
  if (opcion == "global" && !Tabla("cfdi_40_periodicidades").Buscar(v)) {
    return dicho + "se espera la periodicidad de la factura global: 01 diaria, 02 semanal, 03 " +
           "quincenal, 04 mensual o 05 bimestral, no \"" + cita + "\".";
  }
  if (opcion == "meses" && !Tabla("cfdi_40_meses").Buscar(v)) {
    return dicho + "se espera el mes de las ventas, 01 (enero) a 12 (diciembre), o con la " +
           "periodicidad 05 el bimestre, 13 (enero-febrero) a 18 (noviembre-diciembre), no \"" +
           cita + "\".";
  }
  if (opcion == "exportacion") return ProblemaClaveExportacion(v);
  if (opcion == "incoterm" && !EsIncoterm(v)) {
    return dicho + "\"" + cita +
           "\" no es un Incoterm del catálogo del SAT; use uno de: " + IncotermsVigentes() + ".";
  }
  if (opcion == "certificado-origen" && v != "0" && v != "1") {
    return dicho + "se espera 1 (la factura sirve de certificado de origen) o 0 (no), no \"" +
           cita + "\".";
  }
  // The folio must have 6 to 40 characters and no "|".
  if (opcion == "num-certificado-origen" &&
      (util::Utf8Length(v) < 6 || util::Utf8Length(v) > 40 || v.find('|') != std::string::npos)) {
    return dicho + "el folio del certificado de origen tiene de 6 a 40 caracteres, sin \"|\".";
  }
  if (opcion == "exportador-confiable" &&
      (util::Utf8Length(v) > 50 || v.find('|') != std::string::npos)) {
    return dicho + "el número de exportador confiable tiene a lo más 50 caracteres, sin \"|\".";
  }
  if (opcion == "observaciones" &&
      (util::Utf8Length(v) > 300 || v.find('|') != std::string::npos)) {
    return dicho +
           "las observaciones de la exportación admiten a lo más 300 caracteres, sin \"|\".";
  }
  if (opcion == "tipo-cambio-usd") {
    const std::optional<util::Decimal> tc = util::Decimal::Parse(v);
    if (!tc || *tc <= util::Decimal{}) {
      return dicho +
             "se espera los pesos por dólar, un número mayor que cero con a lo más seis "
             "decimales (por ejemplo 17.254300), no \"" +
             cita + "\".";
    }
  }
  // Only the form is checked here; ProblemaGlobal checks the year against the current year.
  if (opcion == "año" && (v.size() != 4 || !SoloDigitos(v))) {
    return dicho + "se espera el año de las ventas con cuatro cifras, no \"" + cita + "\".";
  }
  return {};
}

namespace {

// A one-digit key of c_Periodicidad or c_Meses written without its zero.
std::string DosCifras(std::string v) {
  // Trims the value and pads a single digit: "4" becomes "04", while "12" and a lone non-digit
  // stay as they are.
  v = util::Trim(v);
  if (v.size() == 1 && std::isdigit(static_cast<unsigned char>(v[0]))) v = "0" + v;
  return v;
}

// What is wrong with the options of a global invoice taken together.
std::string ProblemaGlobal(const LlamadaCorrida& l, int anio_actual) {
  const Terminos& t = l.terminos;
  if (t.global.empty()) {
    if (!t.meses.empty()) return "--meses: se usa con --global PERIODICIDAD.";
    if (!t.anio.empty()) return "--año: se usa con --global PERIODICIDAD.";
    return {};
  }
  const bool bimestral = t.global == kPeriodicidadBimestral;
  if (bimestral && t.meses.empty()) {
    return "--global 05: indique el bimestre con --meses, 13 (enero-febrero) a 18 "
           "(noviembre-diciembre).";
  }
  // A text comparison is enough because the key has already been padded to two digits and checked
  // against c_Meses: "13" to "18" compare at least "13", and "01" to "12" compare below it. For
  // example, --global 04 --meses 14 fails here.
  if (!t.meses.empty() && bimestral != (t.meses >= "13")) {
    return bimestral ? "--meses: con la periodicidad 05 (bimestral) se espera el bimestre, 13 "
                       "(enero-febrero) a 18 (noviembre-diciembre), no \"" +
                           t.meses + "\"."
                     : "--meses: se espera el mes, 01 a 12; los bimestres 13 a 18 son sólo de "
                       "la periodicidad 05 (bimestral), no \"" +
                           t.meses + "\".";
  }
  // An anio_actual of zero or less turns the check off. Otherwise a year N accepts only "N" and
  // "N-1".
  if (!t.anio.empty() && anio_actual > 0 && t.anio != std::to_string(anio_actual) &&
      t.anio != std::to_string(anio_actual - 1)) {
    return "--año: la factura global es del año en curso (" + std::to_string(anio_actual) +
           ") o del anterior (" + std::to_string(anio_actual - 1) + "), no " + t.anio + ".";
  }
  // Each segment's key is read as a note and checked, numbered from 1 so that the messages count
  // rows the way a person does.
  const Argumento a = LeerArgumento(l.argumento);
  for (size_t i = 0; i < a.segmentos.size(); ++i) {
    if (std::string p = ProblemaNota(LeerNota(a.segmentos[i].clave), i + 1); !p.empty()) {
      return "--global: " + p;
    }
  }
  // An argument that names an RFC must name the general public's, compared after uppercasing; an
  // argument with no RFC passes.
  if (a.tiene_rfc && RFCEnMayusculas(util::Trim(a.rfc)) != kRfcPublicoGeneral) {
    return std::string(
               "--global: la factura global es a público en general: el argumento "
               "empieza con ") +
           kRfcPublicoGeneral + "/, no con " + util::Trim(a.rfc) + "/.";
  }
  // An explicitly given use or method that conflicts with the global invoice's fixed ones is an
  // error, although ElegirTerminos would ignore it anyway.
  if (!t.uso.empty() && t.uso != kUsoPublicoEnGeneral) {
    return "--uso: la factura global lleva el uso S01 (sin efectos fiscales), no " + t.uso + ".";
  }
  if (!t.metodo.empty() && t.metodo != kMetodoGlobal) {
    return "--metodo: la factura global se paga en una sola exhibición (PUE), no " + t.metodo + ".";
  }
  if (!util::Trim(t.condiciones).empty()) {
    return "--condiciones: la factura global no lleva condiciones de pago.";
  }
  return {};
}

// What is wrong with the options of an export taken together.
std::string ProblemaExportacion(Terminos& t) {
  // Changes t: 01 is cleared so that an empty exportacion means no export, and further down a
  // missing certificate flag becomes "0".
  if (t.exportacion == "01") t.exportacion.clear();  // the default
  // Without an export, any option of the export complement is an error, including
  // --tipo-cambio-usd.
  if (t.exportacion.empty()) {
    const std::pair<const char*, const std::string*> del_complemento[] = {
        {"incoterm", &t.incoterm},
        {"certificado-origen", &t.certificado_origen},
        {"num-certificado-origen", &t.num_certificado_origen},
        {"exportador-confiable", &t.exportador_confiable},
        {"observaciones", &t.observaciones}};
    for (const auto& [nombre, valor] : del_complemento) {
      if (!valor->empty()) {
        return "--" + std::string(nombre) +
               ": es un dato de la exportación de mercancías; se usa con --exportacion 02.";
      }
    }
    if (t.tipo_cambio_usd) {
      return "--tipo-cambio-usd: es un dato de la exportación de mercancías; se usa con "
             "--exportacion 02.";
    }
    return {};
  }
  if (!t.global.empty()) {
    return "--exportacion 02: una factura global al público en general no es una exportación "
           "(CCE106).";
  }
  if (t.incoterm.empty()) {
    return "--exportacion 02: indique el término de comercio internacional con --incoterm, uno "
           "de: " +
           IncotermsVigentes() + " (CCE120).";
  }
  // A missing flag counts as 0. With 1 a folio is required, and with 0 a folio is refused.
  if (t.certificado_origen.empty()) t.certificado_origen = "0";
  if (t.certificado_origen == "1" && t.num_certificado_origen.empty()) {
    return "--certificado-origen 1: indique el folio del certificado de origen con "
           "--num-certificado-origen (CCE118).";
  }
  if (t.certificado_origen == "0" && !t.num_certificado_origen.empty()) {
    return "--num-certificado-origen: el folio del certificado de origen va sólo con "
           "--certificado-origen 1 (CCE118).";
  }
  // In USD the invoice's own exchange rate already gives pesos per dollar, so a --tipo-cambio-usd
  // that differs from it is refused, while an equal or absent one passes. Any other currency needs
  // --tipo-cambio-usd, and in MXN it may not be 1.
  const std::string moneda = t.moneda.empty() ? std::string(kMonedaNacional) : t.moneda;
  if (moneda == "USD") {
    if (t.tipo_cambio_usd && t.tipo_cambio && *t.tipo_cambio_usd != *t.tipo_cambio) {
      return "--tipo-cambio-usd: en una factura en USD los pesos por dólar son el tipo de "
             "cambio de la factura (" +
             t.tipo_cambio->Texto() + "); quite --tipo-cambio-usd.";
    }
  } else if (!t.tipo_cambio_usd) {
    return "--exportacion 02: la factura en " + moneda +
           " necesita los pesos por dólar del día para el valor en dólares de las mercancías: "
           "indíquelos con --tipo-cambio-usd N (por ejemplo 17.254300).";
  } else if (moneda == kMonedaNacional && t.tipo_cambio_usd == util::Decimal::FromInt(1)) {
    return "--tipo-cambio-usd: los pesos por dólar no pueden ser 1; indique el tipo de cambio "
           "del día.";
  }
  return {};
}

}  // namespace

// Walks the arguments once and stops at the first problem. A word without "--" is the invoice
// argument, and only one is allowed. An option is written "--name=value" or "--name value", and
// "--anio" is an alias of "--año". Once the loop ends, the exchange rates are parsed, the argument
// is required, and the export checks run before the global ones.
LlamadaCorrida LeerLlamada(const std::vector<std::string>& args, int anio_actual) {
  LlamadaCorrida l;
  Terminos& t = l.terminos;
  // Maps each option name to the Terminos field it fills and says whether its value is uppercased
  // (ASCII only) before it is checked.
  const struct {
    const char* nombre;
    std::string* valor;
    bool mayusculas;
  } opciones[] = {
      {"uso", &t.uso, true},
      {"metodo", &t.metodo, true},
      {"forma", &t.forma, false},
      {"moneda", &t.moneda, true},
      {"condiciones", &t.condiciones, false},
      {"serie", &t.serie, false},
      {"cliente", &t.cliente, false},
      {"global", &t.global, false},
      {"meses", &t.meses, false},
      {"año", &t.anio, false},
      {"sustituye", &t.sustituye, false},
      {"alumno", &t.alumno, true},
      {"exportacion", &t.exportacion, false},
      {"incoterm", &t.incoterm, true},
      {"certificado-origen", &t.certificado_origen, false},
      {"num-certificado-origen", &t.num_certificado_origen, false},
      {"exportador-confiable", &t.exportador_confiable, false},
      {"observaciones", &t.observaciones, false},
  };
  std::string tipo_cambio, tipo_cambio_usd;
  std::vector<std::string> dadas;
  bool hay_argumento = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.starts_with("--")) {
      if (hay_argumento) {
        l.problema = "se espera un solo argumento (entre comillas)";
        return l;
      }
      hay_argumento = true;
      l.argumento = a;
      continue;
    }
    const size_t igual = a.find('=');
    // The name is the text between "--" and "=": "--uso=G03" gives name "uso" and value "G03".
    std::string nombre = a.substr(2, igual == std::string::npos ? std::string::npos : igual - 2);
    if (nombre == "anio") nombre = "año";  // for keyboards without the ñ
    // The two exchange rates are first collected as text because their fields are optional
    // Decimals; they are parsed after the loop.
    std::string* destino = nombre == "tipo-cambio"       ? &tipo_cambio
                           : nombre == "tipo-cambio-usd" ? &tipo_cambio_usd
                                                         : nullptr;
    bool mayusculas = false;
    for (const auto& o : opciones) {
      if (nombre == o.nombre) {
        destino = o.valor;
        mayusculas = o.mayusculas;
      }
    }
    if (!destino) {
      l.problema = "opción desconocida: " + util::Citar(a);
      return l;
    }
    // Repeats are found by name after the alias is applied, so "--anio" together with "--año"
    // counts as given twice.
    for (const std::string& d : dadas) {
      if (d == nombre) {
        l.problema = "--" + nombre + ": la opción se dio más de una vez.";
        return l;
      }
    }
    dadas.push_back(nombre);
    std::string valor;
    if (igual != std::string::npos) {
      valor = a.substr(igual + 1);
    } else if (i + 1 < args.size()) {
      valor = args[++i];
    } else {
      l.problema = "--" + nombre + ": falta el valor.";
      return l;
    }
    if (mayusculas) valor = util::ToUpperAscii(valor);
    if (nombre == "global" || nombre == "meses" || nombre == "exportacion") {
      valor = DosCifras(valor);
    }
    // The check sees the value after uppercasing and padding, so the value it accepts is the one
    // that gets stored.
    if (std::string p = ProblemaOpcion(nombre, valor); !p.empty()) {
      l.problema = p;
      return l;
    }
    *destino = nombre == "condiciones" ? valor : util::Trim(valor);
    l.hay_opciones = true;
  }
  // A rate without --moneda is refused. The parse cannot fail here, because ProblemaOpcion already
  // accepted the text.
  if (!tipo_cambio.empty()) {
    if (t.moneda.empty()) {
      l.problema = "--tipo-cambio: indique también la moneda de la factura con --moneda.";
      return l;
    }
    t.tipo_cambio = util::Decimal::Parse(tipo_cambio);
  }
  if (!tipo_cambio_usd.empty()) t.tipo_cambio_usd = util::Decimal::Parse(tipo_cambio_usd);
  if (!hay_argumento) {
    l.problema = "falta el argumento de la factura (entre comillas)";
    return l;
  }
  // ProblemaExportacion may change t, for example by clearing 01 or defaulting the certificate
  // flag, and the global checks run only when the export checks pass.
  l.problema = ProblemaExportacion(t);
  if (l.problema.empty()) l.problema = ProblemaGlobal(l, anio_actual);
  return l;
}

// Case-insensitive, and every profile has ObjetoImp "02". Blank gives that profile with no rate
// set, "exento" marks it exempt, "16", "8" and "0" give rates 0.16, 0.08 and 0.0, and anything
// else gives nullopt.
std::optional<PerfilImpuestos> PerfilGlobal(const std::string& ajuste) {
  const std::string v = util::ToLowerAscii(util::Trim(ajuste));
  PerfilImpuestos p;
  p.ObjetoImp = "02";
  if (v.empty()) return p;
  if (v == "exento") {
    p.IVAExento = true;
    return p;
  }
  if (v == "16" || v == "8" || v == "0") {
    p.TasaIVA = util::Decimal::Parse("0." + std::string(v == "16" ? "16" : v == "8" ? "08" : "0"));
    return p;
  }
  return std::nullopt;
}

// For each line whose key carries its own IVA, the key is cut down to the note number and the IVA
// is kept in IVANota. The line then takes its own profile, or the adjustment's profile when it has
// no valid IVA of its own.
void PonerNotas(std::vector<LineaFactura>& lineas, const PerfilImpuestos& del_ajuste,
                int32_t cuenta_ventas) {
  for (LineaFactura& l : lineas) {
    const Nota n = LeerNota(l.Clave);
    if (n.con_iva) {
      l.Clave = n.numero;
      l.IVANota = n.iva;
    }
    const std::optional<PerfilImpuestos> propio =
        l.IVANota.empty() ? std::nullopt : PerfilGlobal(l.IVANota);
    // A bad IVA is said by PonerPeriodoGlobal.
    PonerNotaGlobal(l, propio.value_or(del_ajuste), cuenta_ventas);
  }
}

// Resets s.global before anything else, so a run without --global leaves an empty period. Without
// --global, a customer whose RFC and name both belong to the general public gets the CFDI40130
// message. With --global, every problem found is appended to one message.
std::string PonerPeriodoGlobal(Corrida& c) {
  RunState& s = c.estado;
  const Terminos& t = c.terminos;
  s.global = PeriodoGlobal{};
  if (util::Trim(t.global).empty()) {
    if (util::Trim(s.cliente.RFCCliente) == kRfcPublicoGeneral &&
        util::Trim(s.cliente.NomCliente) == kNombrePublicoEnGeneral) {
      return std::string("CFDI40130: Una factura a ") + kNombrePublicoEnGeneral + " (RFC " +
             kRfcPublicoGeneral +
             ") es una factura global de las ventas al público de un periodo: emítala con "
             "--global PERIODICIDAD (01 diaria, 02 semanal, 03 quincenal, 04 mensual, 05 "
             "bimestral), una nota por segmento (NOTA;1;IMPORTE). Si el comprador pidió su "
             "factura, emítala a su RFC. ";
    }
    return {};
  }
  std::string m;
  PeriodoGlobal& g = s.global;
  g.Periodicidad = util::Trim(t.global);
  const int mes = c.fecha.month;
  // The default bimester follows the date's month: months 1–2 give 13 and months 11–12 give 18;
  // for example month 7 gives 13 + 6/2 = 16.
  const int meses = g.Periodicidad == kPeriodicidadBimestral ? 13 + (mes - 1) / 2 : mes;
  g.Meses = util::Trim(t.meses).empty() ? DosCifras(std::to_string(meses)) : util::Trim(t.meses);
  const std::string anio = util::Trim(t.anio);
  // The year comes from --año or from the run's date. Malformed text becomes 0, which the year
  // check below then reports.
  g.Anio = anio.empty()                            ? c.fecha.year
           : SoloDigitos(anio) && anio.size() == 4 ? std::stoi(anio)
                                                   : 0;
  // The bimonthly period is refused unless the company's regime is 621.
  if (g.Periodicidad == kPeriodicidadBimestral &&
      util::Trim(s.empresa.CveRegimenEmpresa) != "621") {
    m += "CFDI40132: La periodicidad 05 (bimestral) es sólo del régimen fiscal 621 (Incorporación "
         "Fiscal) y el de la empresa es " +
         util::Trim(s.empresa.CveRegimenEmpresa) + "; use otra periodicidad. ";
  }
  if (g.Anio != c.fecha.year && g.Anio != c.fecha.year - 1) {
    m += "CFDI40136: La factura global es del año de su fecha (" + std::to_string(c.fecha.year) +
         ") o del anterior, no de " + std::to_string(g.Anio) + ". ";
  }
  // Each note line must have a quantity that parses to exactly 1; text that cannot be parsed is
  // reported the same way.
  for (size_t i = 0; i < s.lineas.size(); ++i) {
    const std::optional<util::Decimal> cantidad =
        util::Decimal::Parse(util::Trim(s.lineas[i].Cantidad));
    if (!cantidad || *cantidad != util::Decimal::FromInt(1)) {
      m += "En la factura global cada nota va con cantidad 1 y su importe antes de impuestos "
           "(NOTA;1;IMPORTE); la nota \"" +
           util::Citar(util::Trim(s.lineas[i].Clave)) + "\" tiene cantidad " +
           util::Citar(util::Trim(s.lineas[i].Cantidad)) + ". Fila: " + std::to_string(i + 1) +
           ". ";
    }
  }
  // Only lines that carried their own IVA are rebuilt as notes and checked again; this is where an
  // IVA that PonerNotas skipped gets reported.
  for (size_t i = 0; i < s.lineas.size(); ++i) {
    const LineaFactura& l = s.lineas[i];
    if (l.IVANota.empty()) continue;
    Nota n{l.Clave, l.IVANota, true};
    if (std::string p = ProblemaNota(n, i + 1); !p.empty()) m += p + " ";
  }
  // The global.iva setting is checked even when every note brings its own IVA.
  if (!PerfilGlobal(t.global_iva)) {
    m += "El ajuste global.iva (el IVA de las notas de la factura global) vale \"" +
         util::Trim(t.global_iva) + "\"; se espera 16, 8, 0 o exento. ";
  }
  return m;
}

// Collects every problem rather than stopping at the first. An asked series that differs from the
// folio's series was not found or is not active. A non-empty ClientesDelRfc means the RFC is
// ambiguous. An asked customer number that no customer matches is reported too.
std::string ProblemaSerieYCliente(const Corrida& c, const std::string& series_activas) {
  const auto& s = c.estado;
  std::string m;
  const std::string serie = util::Trim(c.terminos.serie);
  if (!serie.empty() && util::Trim(s.folio.Serie) != serie) {
    m += "La serie \"" + serie + "\" no existe o no está activa para la empresa; " +
         (series_activas.empty() ? std::string("no hay ninguna serie activa")
                                 : "las series activas son: " + series_activas) +
         ". ";
  }
  if (const auto& varios = s.cliente.ClientesDelRfc; !varios.empty()) {
    m += "El RFC " + util::Trim(c.rfc_cliente) + " es de " + std::to_string(varios.size()) +
         " clientes (";
    for (size_t i = 0; i < varios.size(); ++i) m += (i ? ", " : "") + varios[i];
    m += "); indique cuál con --cliente NUMERO. ";
  }
  const std::string numero = util::Trim(c.terminos.cliente);
  if (!numero.empty() && (s.cliente.IDCliente <= 0 || util::Trim(s.cliente.NumCliente) != numero)) {
    m += "No hay un cliente con el número " + numero + " y el RFC " + util::Trim(c.rfc_cliente) +
         "; revise el número del cliente. ";
  }
  return m;
}

// Appends every problem with the chosen terms, returns a default Resultado when there are none and
// {0, m} otherwise. With recibo_de_pago set, the uses CP01 and CN01 pass.
Resultado RevisarTerminos(const TerminosElegidos& t, const Cliente& cliente, bool recibo_de_pago) {
  std::string m;
  const sat::Fila* uso = Tabla("cfdi_40_usos_cfdi").Buscar(t.uso);
  if (!uso) {
    m += "CFDI40160: El uso del CFDI \"" + t.uso + "\" no está en el catálogo del SAT. ";
  } else if (!recibo_de_pago && !UsoDeFactura(t.uso)) {
    const std::string regimen = util::Trim(cliente.CveRegimenCliente);
    const std::string admitidos = regimen.empty() ? "" : UsosAdmitidos(regimen, EsFisica(cliente));
    const std::string otro = "indique otro uso para la factura" +
                             (admitidos.empty() ? std::string() : " (uno de: " + admitidos + ")");
    if (t.uso_del_cliente) {
      const std::string numero = util::Trim(cliente.NumCliente);
      const std::string nombre = util::Trim(cliente.NomCliente);
      m += "El uso del CFDI habitual del cliente " + (numero.empty() ? "" : numero + " ") +
           util::Trim(cliente.RFCCliente) + (nombre.empty() ? "" : " (" + nombre + ")") + ", " +
           NombreDelUso(t.uso) + ", es el de " + DocumentosDelUso(t.uso) +
           ", no el de una factura: " + otro +
           ", o cambie el uso habitual del cliente en la columna uso_cfdi de zorbel-admin "
           "clientes importar. ";
    } else {
      m += "El uso del CFDI " + NombreDelUso(t.uso) + " es el de " + DocumentosDelUso(t.uso) +
           ", no el de una factura: " + otro + ". ";
    }
  } else if (const std::string regimen = util::Trim(cliente.CveRegimenCliente); !regimen.empty()) {
    const bool fisica = EsFisica(cliente);
    if (!UsoAdmitido(*uso, regimen, fisica)) {
      const std::string admitidos = UsosAdmitidos(regimen, fisica);
      const std::string quien = "un cliente " + Persona(fisica) + " del régimen fiscal " + regimen;
      if (t.uso_de_la_semilla) {
        std::string texto((*uso)["texto"]);
        // The trailing period of the catalogue text is dropped because the text goes inside
        // parentheses mid-sentence.
        if (!texto.empty() && texto.back() == '.') texto.pop_back();
        m += "CFDI40161: El uso del CFDI " + t.uso + " (" + texto +
             "), el que se toma cuando no se indica otro, no se admite para " + quien +
             "; indique el uso de la factura, uno de: " + admitidos + ". ";
      } else {
        m += "CFDI40161: El uso del CFDI " + t.uso + " no se admite para " + quien +
             "; los usos que admite son: " + admitidos + ". ";
      }
    }
  }
  const bool metodo_valido = Tabla("cfdi_40_metodos_pago").Buscar(t.metodo) != nullptr;
  if (!metodo_valido) {
    m += "CFDI40124: El método de pago \"" + t.metodo + "\" no existe; use PUE o PPD. ";
  }
  // The method and form are paired only when the form is in the catalogue: PPD requires 99, and
  // PUE forbids it.
  if (!Tabla("cfdi_40_formas_pago").Buscar(t.forma)) {
    m += "CFDI40104: La forma de pago \"" + t.forma + "\" no está en el catálogo del SAT. ";
  } else if (t.metodo == "PPD" && t.forma != kFormaPorDefinir) {
    m += "CFDI40105: Con método de pago PPD (parcialidades o diferido) la forma de pago debe ser "
         "99 (Por definir), no " +
         t.forma + ". ";
  } else if (t.metodo == "PUE" && t.forma == kFormaPorDefinir) {
    m += "Con método de pago PUE (una sola exhibición) la forma de pago no puede ser 99 (Por "
         "definir): indique cómo se pagó (por ejemplo 01 efectivo, 03 transferencia). ";
  }
  // Only the first branch that fits runs: the currency must be in the catalogue, any rate must be
  // positive, MXN takes no rate but 1, XXX takes no rate, and any other currency needs a rate that
  // is not 1.
  if (!Tabla("cfdi_40_monedas").Buscar(t.moneda)) {
    m += "CFDI40113: La moneda \"" + t.moneda + "\" no está en el catálogo del SAT. ";
  } else if (t.tipo_cambio && *t.tipo_cambio <= util::Decimal{}) {
    m += "CFDI40117: El tipo de cambio debe ser mayor que cero. ";
  } else if (t.moneda == kMonedaNacional) {
    if (t.tipo_cambio && *t.tipo_cambio != util::Decimal::FromInt(1)) {
      m += "CFDI40114: Una factura en MXN no lleva otro tipo de cambio que 1; quite el tipo de "
           "cambio " +
           t.tipo_cambio->Texto() + " o indique la moneda de la factura. ";
    }
  } else if (t.moneda == "XXX") {
    if (t.tipo_cambio) m += "CFDI40116: Una factura en XXX (sin moneda) no lleva tipo de cambio. ";
  } else if (!t.tipo_cambio) {
    m += "CFDI40115: Una factura en " + t.moneda +
         " necesita el tipo de cambio del día (pesos por unidad de " + t.moneda + "). ";
  } else if (*t.tipo_cambio == util::Decimal::FromInt(1)) {
    m += "El tipo de cambio de " + t.moneda +
         " no puede ser 1: indique el tipo de cambio del día (pesos por unidad de " + t.moneda +
         "). ";
  }
  if (m.empty()) return {};
  return {0, m};
}

}  // namespace zorbel::facturacion

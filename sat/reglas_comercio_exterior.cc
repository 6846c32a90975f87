// The foreign-trade complement (cce20:ComercioExterior 2.0) and what it asks
// of the document that carries it: the SAT's CCE1xx rules that need only the
// document and the catalogues carried in the program.
//
// Not checked here, and why:
//  - CCE104, CCE105: told by CFDI40122 and CFDI40222 (the same conditions).
//  - CCE109: told by CFDI40171 (ObjetoImp 02 without Impuestos).
//  - CCE107: the receiver's RFC in the SAT's list (CFDI40143 says it is not
//    looked up).
//  - CCE117: its two cases are CCE102 and CCE103.
//  - CCE131, CCE135, CCE144: a foreign tax id checked online; the carried
//    c_Pais has no online check for any foreign country, so only the
//    pattern is checked (CCE132, CCE135, CCE144 by the pattern).
//  - CCE157: the window it computes is checked by CCE158 (a key on several
//    lines) and CCE172 (a key on one line).
//  - CCE171: the same window as CCE169, told once by CCE169.
// Notes (the data is not carried): CCE121 (the day's exchange rate),
// CCE129, CCE136, CCE145 (c_Colonia), CCE130, CCE141, CCE150
// (c_CodigoPostal), CCE161's validity date and CCE162, CCE167 (the tariff
// codes' unit of measure).
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "cfdi/esquema.h"
#include "sat/datos_sat.h"
#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

// Only elements in this namespace are found, counted or reviewed as the 2.0 complement.
constexpr std::string_view kNsCce20 = "http://www.sat.gob.mx/ComercioExterior20";
// This tariff code turns on the sample rules CCE163 and CCE164 and exempts its group from the
// Importe window of CCE158 and CCE172.
constexpr std::string_view kMuestras = "9801000100";  // samples and sample books

// True when v equals one of the listed texts, as with the TipoDeComprobante sets I, E, T.
bool Es(std::string_view v, std::initializer_list<std::string_view> opciones) {
  return std::find(opciones.begin(), opciones.end(), v) != opciones.end();
}

// Returns 10 to the n for n of 0 or more; for a negative n the loop never runs and the result is
// 1.
Entero Potencia10(int n) {
  Entero p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

using Conjunto = std::unordered_set<std::string, HashTexto, std::equal_to<>>;

// The enumerations of the foreign-trade catalogues (catComExt.xsd, carried
// with the schemas), read once.
struct CatalogosComExt {
  // Each set holds the enumeration values of one catalogue type, and HashTexto with equal_to<>
  // lets contains look them up by a string_view.
  Conjunto motivos, pedimentos, incoterms, fracciones, unidades;
};

// Built at the first call and kept for the process, as a local static initialised once. When
// catComExt.xsd is not among the carried schemas, texto stays empty, every find fails and all five
// sets stay empty, so every key then looks unknown.
const CatalogosComExt& ComExt() {
  static const CatalogosComExt cat = [] {
    CatalogosComExt r;
    std::string_view texto;
    for (size_t i = 0; i < datos::kNumEsquemas; ++i) {
      if (datos::kEsquemas[i].ruta == "catalogos/catComExt.xsd") texto = datos::kEsquemas[i].texto;
    }
    const std::pair<std::string_view, Conjunto*> tipos[] = {
        {"c_MotivoTraslado", &r.motivos}, {"c_ClavePedimento", &r.pedimentos},
        {"c_INCOTERM", &r.incoterms},     {"c_FraccionArancelaria", &r.fracciones},
        {"c_UnidadAduana", &r.unidades},
    };
    for (const auto& [tipo, conjunto] : tipos) {
      // A type's keys are the enumeration values between its name and the next closing simpleType;
      // a type that is not found is skipped and its set stays empty.
      const size_t inicio = texto.find("name=\"" + std::string(tipo) + "\"");
      if (inicio == std::string_view::npos) continue;
      const size_t fin = texto.find("</xs:simpleType>", inicio);
      constexpr std::string_view kValor = "<xs:enumeration value=\"";
      // The loop stops at the first enumeration past fin, so no value of the following type is
      // taken; each value runs from just after value=" to the next quote.
      for (size_t p = texto.find(kValor, inicio); p < fin; p = texto.find(kValor, p)) {
        p += kValor.size();
        const size_t cierre = texto.find('"', p);
        conjunto->emplace(texto.substr(p, cierre - p));
      }
    }
    // Older terms the schema still lists; the 2.0 catalogue no longer has them.
    for (std::string_view viejo : {"DAF", "DAT", "DES", "DEQ", "DDU"}) {
      r.incoterms.erase(std::string(viejo));
    }
    return r;
  }();
  return cat;
}

// States by country and municipalities and localities by state, keyed
// "MEX|JAL", "JAL|039": their catalogues' keys are pairs.
struct Lugares {
  MapaTexto<const Fila*> estados, municipios, localidades;
  Conjunto paises_con_estados;
};

// Built once, from the Catalogos of the first call; later calls return the same maps whatever
// catalogue they pass. A state is keyed with its country, and a municipality or locality with its
// state, so a key is found only together with its parent.
const Lugares& LugaresSat(const Catalogos& cat) {
  static const Lugares lugares = [&cat] {
    Lugares l;
    // paises_con_estados records each country with at least one row in c_Estado; Domicilio checks
    // a foreign state only for those countries.
    for (const Fila& f : cat["cfdi_40_estados"].Filas()) {
      // The maps keep pointers to the catalogue's rows, and emplace keeps the first row of a
      // repeated pair, so any later row with the same pair is never consulted.
      l.estados.emplace(std::string(f["pais"]) + "|" + std::string(f["estado"]), &f);
      l.paises_con_estados.emplace(f["pais"]);
    }
    for (const Fila& f : cat["cfdi_40_municipios"].Filas()) {
      l.municipios.emplace(std::string(f["estado"]) + "|" + std::string(f["municipio"]), &f);
    }
    for (const Fila& f : cat["cfdi_40_localidades"].Filas()) {
      l.localidades.emplace(std::string(f["estado"]) + "|" + std::string(f["localidad"]), &f);
    }
    return l;
  }();
  return lugares;
}

// The SAT's window for ValorDolares worked from an amount in the document's
// currency: [trunc_2((imp − u)(tc − ut) / (usd + ut)), ceil_2((imp + u)(tc +
// ut) / (usd − ut))], where u is the amount's rounding and ut half a unit of
// the exchange rate's last decimal (the standard applies it to both rates).
// Values in ten-millionths. Nothing when it cannot be computed.
std::optional<Ventana> VentanaDolares(Entero imp, Entero u_imp, Entero tc, Entero u_tc, Entero usd,
                                      Entero u_usd) {
  // The lower bound divides by usd + u_usd and the upper by usd − u_usd, widening the window on
  // both sides. A non-positive upper denominator, a negative amount or a non-positive rate gives
  // nothing.
  const Entero den_inf = usd + u_usd, den_sup = usd - u_usd;
  if (den_sup <= 0 || imp < 0 || tc <= 0) return std::nullopt;
  Entero p_inf = 0, p_sup = 0;
  // Both products are in units of 10^-14 and can exceed Entero; on overflow nothing is returned
  // rather than a wrong window.
  if (__builtin_mul_overflow(imp - u_imp, tc - u_tc, &p_inf) ||
      __builtin_mul_overflow(imp + u_imp, tc + u_tc, &p_sup)) {
    return std::nullopt;
  }
  // 10^-14 / 10^-7 = 10^-7; in hundredths: / 10^5.
  const Entero div_inf = den_inf * 100000, div_sup = den_sup * 100000;
  // The lower bound is a floor, and 0 when the product is not positive; the upper bound is a
  // ceiling. Both are in hundredths.
  const Entero inf = p_inf <= 0 ? 0 : p_inf / div_inf;
  const Entero sup = (p_sup + div_sup - 1) / div_sup;
  // Example in pesos: Importe 1000.00 (imp 10^10, u 50000), tc 1 (10^7, u_tc 0), TipoCambioUSD
  // 20.0000 (200000000, u_usd 500). Then inf = 9999950000·10^7 / (200000500·10^5) = 4999 and sup =
  // ceil(10000050000·10^7 / (199999500·10^5)) = 5001, so the window is 49.99 to 50.01. The
  // hundredths times 10000 are millionths, shown at two decimals.
  return Ventana{{inf * 10000, 2}, {sup * 10000, 2}};
}

// Half a unit of the last written decimal, in ten-millionths.
Entero Mitad(const Decimal& d) {
  // With 2 decimals this is 5·10^4 ten-millionths, that is 0.005; with 6 decimals it is 5, that is
  // 0.0000005.
  return 5 * Potencia10(6 - d.decimales);
}

// One cce20:Mercancia: its element, its 1-based position across all Mercancias nodes, its
// NoIdentificacion (empty when absent) and the label that messages use for it.
struct Mercancia {
  Element e;
  int indice;
  std::string clave;  // NoIdentificacion
  std::string nombre;
};

// Runs the foreign-trade rules over one complement element. Each rule reports through c_.informe,
// and an early return inside one rule does not keep the others from running.
class Revision {
 public:
  Revision(Contexto& c, const Element& ce) : c_(c), ce_(ce) {}

  void Todo();

 private:
  void Comprobante();
  void Complemento();
  void Emisor();
  void Propietarios();
  void Receptor();
  void Destinatarios();
  void Domicilio(const Element& d, std::string_view quien,
                 const char* const (&codigos)[6]);  // Colonia, Localidad, Municipio, Estado,
                                                    // CP pattern, CP catalogue
  void NumRegIdTrib(const Element& e, std::string_view quien, std::string_view pais,
                    std::string_view codigo);
  void Mercancias();
  void Importes();

  // Returns the concepts with that NoIdentificacion. A missing key returns a shared empty vector
  // instead of inserting one, so the reference stays valid and conceptos_ keeps only real keys.
  const std::vector<Element>& ConceptosDe(const std::string& clave) {
    static const std::vector<Element> ninguno;
    auto it = conceptos_.find(clave);
    return it == conceptos_.end() ? ninguno : it->second;
  }

  Contexto& c_;
  Element ce_;
  std::string motivo_;
  std::vector<Element> conceptos_todos_;
  // Holds only concepts that have NoIdentificacion, several under one key when the key repeats;
  // conceptos_todos_ keeps every concept in document order.
  std::map<std::string, std::vector<Element>> conceptos_;  // by NoIdentificacion
  std::vector<Mercancia> mercancias_;
};

void Revision::Todo() {
  motivo_ = ce_.GetAttribute("MotivoTraslado");
  for (const Element& conceptos : c_.comprobante.ChildrenSameNs("Conceptos")) {
    for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
      conceptos_todos_.push_back(k);
      // A concept without NoIdentificacion is only in conceptos_todos_: it gets CCE151, and no
      // merchandise can match it.
      if (const auto clave = k.FindAttribute("NoIdentificacion")) conceptos_[*clave].push_back(k);
    }
  }
  // The index runs across all Mercancias nodes, so the third Mercancia overall is "Mercancia 3"
  // even when the merchandises are split over two nodes.
  int indice = 0;
  for (const Element& ms : ce_.ChildrenSameNs("Mercancias")) {
    for (const Element& m : ms.ChildrenSameNs("Mercancia")) {
      ++indice;
      const std::string clave = m.GetAttribute("NoIdentificacion");
      mercancias_.push_back({m, indice, clave,
                             "ComercioExterior/Mercancia " + std::to_string(indice) +
                                 " (NoIdentificacion " + clave + ")"});
    }
  }
  Comprobante();
  Complemento();
  Emisor();
  Propietarios();
  Receptor();
  Destinatarios();
  Mercancias();
  Importes();
}

// What the complement asks of the document that carries it.
void Revision::Comprobante() {
  const Element& comp = c_.comprobante;
  // Only TipoDeComprobante I, E or T may carry the complement; any other value, empty included,
  // gives CCE101.
  if (!Es(c_.tipo, {"I", "E", "T"})) {
    c_.informe.Error("CCE101",
                     "El complemento de comercio exterior solo puede ir en un comprobante de "
                     "ingreso, egreso o traslado; TipoDeComprobante es " +
                         c_.tipo + ".",
                     comp, "TipoDeComprobante");
  }
  if (const Element g = comp.FirstChildSameNs("InformacionGlobal")) {
    c_.informe.Error(
        "CCE106", "Con el complemento de comercio exterior no debe existir InformacionGlobal.", g);
  }
  const Element emisor = comp.FirstChildSameNs("Emisor");
  const Element receptor = comp.FirstChildSameNs("Receptor");
  // The two Rfc are compared only when both nodes exist; a missing node is left to the document's
  // own rules.
  if (c_.tipo == "T" && receptor && emisor &&
      receptor.GetAttribute("Rfc") != emisor.GetAttribute("Rfc")) {
    c_.informe.Error("CCE108",
                     "Receptor: en un traslado con comercio exterior el Rfc (" +
                         receptor.GetAttribute("Rfc") + ") debe ser el del emisor (" +
                         emisor.GetAttribute("Rfc") + ").",
                     receptor, "Rfc");
  }
  // Each concept is checked on its own, so a document with several faulty concepts gets one error
  // per concept and rule.
  for (const Element& k : conceptos_todos_) {
    if (c_.tipo == "T" && k.GetAttribute("ObjetoImp") != "01") {
      c_.informe.Error("CCE110",
                       Nombre(k) +
                           ": en un traslado con comercio exterior ObjetoImp debe ser 01; "
                           "es " +
                           k.GetAttribute("ObjetoImp") + ".",
                       k, "ObjetoImp");
    }
    if (const Element t = k.FirstChildSameNs("ACuentaTerceros")) {
      c_.informe.Error("CCE111",
                       Nombre(k) +
                           ": con el complemento de comercio exterior no debe existir "
                           "ACuentaTerceros.",
                       t);
    }
    if (const Element p = k.FirstChildSameNs("CuentaPredial")) {
      c_.informe.Error("CCE112",
                       Nombre(k) +
                           ": con el complemento de comercio exterior no debe existir "
                           "CuentaPredial.",
                       p);
    }
    if (!k.HasAttribute("NoIdentificacion")) {
      c_.informe.Error("CCE151",
                       Nombre(k) +
                           ": con el complemento de comercio exterior el atributo "
                           "NoIdentificacion es obligatorio.",
                       k, "NoIdentificacion");
    }
  }
}

// Where the complement is, what it lives with, and its own attributes.
void Revision::Complemento() {
  const Element& comp = c_.comprobante;
  int cuantos = 0;
  // The complement's own namespace is in this list so that it does not flag itself under CCE115.
  static constexpr std::string_view kConviven[] = {
      "http://www.sat.gob.mx/TimbreFiscalDigital", "http://www.sat.gob.mx/implocal",
      "http://www.sat.gob.mx/leyendasFiscales",    "http://www.sat.gob.mx/registrofiscal",
      "http://www.sat.gob.mx/CartaPorte20",        "http://www.sat.gob.mx/CartaPorte30",
      "http://www.sat.gob.mx/CartaPorte31",        kNsCce20};
  // Every child of every Complemento is checked, so each foreign complement gets its own CCE115,
  // and each ComercioExterior found is counted for CCE113.
  for (const Element& complemento : comp.ChildrenSameNs("Complemento")) {
    for (const Element& h : complemento.Children()) {
      const std::string ns = h.NamespaceUri();
      if (ns == kNsCce20 && h.LocalName() == "ComercioExterior") ++cuantos;
      if (std::find(std::begin(kConviven), std::end(kConviven), ns) == std::end(kConviven)) {
        c_.informe.Error("CCE115",
                         "El complemento de comercio exterior no puede ir con " + h.LocalName() +
                             " ({" + ns +
                             "}): solo con el timbre, impuestos locales, leyendas fiscales, CFDI "
                             "registro fiscal y Carta Porte.",
                         h);
      }
    }
  }
  // The error points at ce_, the complement under review: the first one in Complemento, or one
  // from a concept when Complemento has none.
  if (cuantos > 1) {
    c_.informe.Error("CCE113",
                     "Hay " + std::to_string(cuantos) +
                         " complementos de comercio exterior; solo puede haber uno.",
                     ce_);
  }
  for (const Element& conceptos : comp.ChildrenSameNs("Conceptos")) {
    for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
      for (const Element& cc : k.ChildrenSameNs("ComplementoConcepto")) {
        // Each misplaced complement gets a CCE114, including the one ReglasComercioExterior may be
        // reviewing.
        for (const Element& h : cc.Children("ComercioExterior", kNsCce20)) {
          c_.informe.Error("CCE114",
                           Nombre(k) +
                               ": el complemento de comercio exterior va en Complemento, no en "
                               "ComplementoConcepto.",
                           h);
        }
      }
    }
  }

  // The standard asks MotivoTraslado of a transfer and of nothing else; the
  // SAT's list of errors gives it no code of its own.
  const bool hay_motivo = ce_.HasAttribute("MotivoTraslado");
  // Both branches share the code CCE999: the attribute missing in a transfer, or present in any
  // other type.
  if (c_.tipo == "T" && !hay_motivo) {
    c_.informe.Error("CCE999",
                     "ComercioExterior: en un traslado el atributo MotivoTraslado es obligatorio.",
                     ce_, "MotivoTraslado");
  } else if (c_.tipo != "T" && hay_motivo) {
    c_.informe.Error("CCE999",
                     "ComercioExterior: MotivoTraslado (" + motivo_ +
                         ") solo se registra en un traslado; TipoDeComprobante es " + c_.tipo + ".",
                     ce_, "MotivoTraslado");
  }
  // Motivo 01 needs at least one CfdiRelacionado, in any CfdiRelacionados, whose UUID has the
  // 8-4-4-4-12 hexadecimal form; the relation type is not looked at.
  if (motivo_ == "01") {
    bool uuid = false;
    for (const Element& rel : comp.ChildrenSameNs("CfdiRelacionados")) {
      for (const Element& r : rel.ChildrenSameNs("CfdiRelacionado")) {
        // The result is compared with true, so any other result counts as no UUID.
        uuid |= cfdi::xml::CoincideConPatron(
                    "[a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12}",
                    r.GetAttribute("UUID")) == true;
      }
    }
    if (!uuid) {
      c_.informe.Error("CCE116",
                       "ComercioExterior: con MotivoTraslado 01 debe existir CfdiRelacionados con "
                       "el UUID de la factura de la venta de la mercancía.",
                       ce_, "MotivoTraslado");
    }
  }

  const std::string certificado = ce_.GetAttribute("CertificadoOrigen");
  const bool hay_num = ce_.HasAttribute("NumCertificadoOrigen");
  // Only the values 1 and 0 are checked; with any other CertificadoOrigen, NumCertificadoOrigen is
  // left unchecked.
  if (certificado == "1" && !hay_num) {
    c_.informe.Error("CCE118",
                     "ComercioExterior: con CertificadoOrigen 1 el atributo NumCertificadoOrigen "
                     "es obligatorio.",
                     ce_, "NumCertificadoOrigen");
  } else if (certificado == "0" && hay_num) {
    c_.informe.Error("CCE118",
                     "ComercioExterior: con CertificadoOrigen 0 no debe registrarse "
                     "NumCertificadoOrigen (" +
                         ce_.GetAttribute("NumCertificadoOrigen") + ").",
                     ce_, "NumCertificadoOrigen");
  }

  // The countries come from the document's Receptor ResidenciaFiscal and from each Domicilio Pais
  // of the complement's Receptor and Destinatario. One country whose c_Pais row lists the European
  // Union among its groupings is enough. With no country at all, the set is empty and CCE119 is
  // reported.
  if (ce_.HasAttribute("NumeroExportadorConfiable")) {
    // The receiver's and the addressees' countries.
    std::set<std::string> paises;
    if (const Element r = comp.FirstChildSameNs("Receptor");
        r && r.HasAttribute("ResidenciaFiscal"))
      paises.insert(r.GetAttribute("ResidenciaFiscal"));
    for (const char* nodo : {"Receptor", "Destinatario"}) {
      for (const Element& n : ce_.ChildrenSameNs(nodo)) {
        for (const Element& d : n.ChildrenSameNs("Domicilio"))
          paises.insert(d.GetAttribute("Pais"));
      }
    }
    const bool ue = std::any_of(paises.begin(), paises.end(), [&](const std::string& p) {
      // A country missing from c_Pais does not count as European.
      const Fila* f = c_.cat["cfdi_40_paises"].Buscar(p);
      return f != nullptr && (*f)["agrupaciones"].find("Unión Europea") != std::string_view::npos;
    });
    if (!ue) {
      c_.informe.Error("CCE119",
                       "ComercioExterior: NumeroExportadorConfiable solo se registra si el país "
                       "del receptor o del destinatario es de la Unión Europea.",
                       ce_, "NumeroExportadorConfiable");
    }
  }

  // A present Incoterm must be in the catalogue set, which excludes the withdrawn terms; an absent
  // one is an error only with Exportacion 02.
  const auto incoterm = ce_.FindAttribute("Incoterm");
  if (incoterm && !ComExt().incoterms.contains(*incoterm)) {
    c_.informe.Error("CCE120",
                     "ComercioExterior: Incoterm (" + *incoterm +
                         ") no es una clave vigente del catálogo c_INCOTERM.",
                     ce_, "Incoterm");
  } else if (!incoterm && comp.GetAttribute("Exportacion") == "02") {
    c_.informe.Error("CCE120",
                     "ComercioExterior: con Exportacion 02 el atributo Incoterm es obligatorio.",
                     ce_, "Incoterm");
  }
  // This notice is given on every run with the complement, whatever TipoCambioUSD holds.
  c_.informe.Aviso("CCE121", "ComercioExterior: TipoCambioUSD (" +
                                 ce_.GetAttribute("TipoCambioUSD") +
                                 ") no se compara con el tipo de cambio publicado para el día "
                                 "(dato que solo tiene el PAC).");
}

void Revision::Emisor() {
  const Element emisor = c_.comprobante.FirstChildSameNs("Emisor");
  // An RFC of 12 characters is treated as a persona moral and one of 13 as a persona física; an
  // RFC of any other length meets neither rule.
  const std::string rfc = emisor.GetAttribute("Rfc");
  const Element e = ce_.FirstChildSameNs("Emisor");
  const bool curp = e && e.HasAttribute("Curp");
  if (EsMoral(rfc) && curp) {
    c_.informe.Error("CCE123",
                     "ComercioExterior/Emisor: Curp no se registra con un emisor persona moral "
                     "(Rfc " +
                         rfc + ").",
                     e, "Curp");
  } else if (util::Utf8Length(rfc) == 13 && !curp) {
    // When there is no cce20:Emisor, the error points at the complement itself.
    c_.informe.Error("CCE124",
                     "ComercioExterior/Emisor: con un emisor persona física (Rfc " + rfc +
                         ") el atributo Curp es obligatorio.",
                     e ? e : ce_, "Curp");
  }
  if (!e) return;
  for (const Element& d : e.ChildrenSameNs("Domicilio")) {
    const std::string pais = d.GetAttribute("Pais");
    // A foreign address gets CCE125 and no further key checks.
    if (pais != "MEX") {
      c_.informe.Error("CCE125",
                       "ComercioExterior/Emisor/Domicilio: Pais debe ser MEX; es " + pais + ".", d,
                       "Pais");
      continue;
    }
    // The Emisor has no code for the postal-code pattern: its addresses are all MEX by this point,
    // and Domicilio returns before the pattern check for MEX.
    static constexpr const char* kCodigos[6] = {"CCE129", "CCE128", "CCE127",
                                                "CCE126", "",       "CCE130"};
    Domicilio(d, "Emisor", kCodigos);
  }
}

void Revision::Propietarios() {
  const std::vector<Element> propietarios = ce_.ChildrenSameNs("Propietario");
  // CCE102 and CCE103 exclude each other: Propietario is required for type T with MotivoTraslado
  // 05 and refused in any other case.
  if (c_.tipo == "T" && motivo_ == "05" && propietarios.empty()) {
    c_.informe.Error("CCE102",
                     "ComercioExterior: en un traslado con MotivoTraslado 05 (mercancía de "
                     "terceros) debe existir al menos un Propietario.",
                     ce_, "MotivoTraslado");
  } else if (!propietarios.empty() && (c_.tipo != "T" || motivo_ != "05")) {
    c_.informe.Error("CCE103",
                     "ComercioExterior: Propietario solo se registra en un traslado con "
                     "MotivoTraslado 05; TipoDeComprobante es " +
                         c_.tipo + " y MotivoTraslado \"" + motivo_ + "\".",
                     propietarios.front());
  }
  int i = 0;
  // Each Propietario's NumRegIdTrib is checked against the pattern of its own ResidenciaFiscal,
  // with labels counted from 1.
  for (const Element& p : propietarios) {
    NumRegIdTrib(p, "ComercioExterior/Propietario " + std::to_string(++i),
                 p.GetAttribute("ResidenciaFiscal"), "CCE132");
  }
}

// The foreign tax id against the pattern c_Pais gives for the country.
void Revision::NumRegIdTrib(const Element& e, std::string_view quien, std::string_view pais,
                            std::string_view codigo) {
  const auto num = e.FindAttribute("NumRegIdTrib");
  // There is nothing to check, and no finding, when NumRegIdTrib is absent, the country is
  // unknown, or c_Pais gives the country no pattern.
  if (!num) return;
  const Fila* f = c_.cat["cfdi_40_paises"].Buscar(pais);
  if (f == nullptr || (*f)["patron_identidad_tributaria"].empty()) return;
  const std::string patron((*f)["patron_identidad_tributaria"]);
  if (cfdi::xml::CoincideConPatron(patron, *num) == false) {
    c_.informe.Error(std::string(codigo),
                     std::string(quien) + ": NumRegIdTrib (" + *num + ") no cumple el formato de " +
                         std::string(pais) + " (" + patron + ").",
                     e, "NumRegIdTrib");
  }
}

void Revision::Receptor() {
  const Element e = ce_.FirstChildSameNs("Receptor");
  if (!e) return;
  // Whether the receiver is foreign is read from the document's Receptor, not from the
  // complement's.
  const bool extranjero =
      c_.comprobante.FirstChildSameNs("Receptor").GetAttribute("Rfc") == kRfcExtranjero;
  const auto num = e.FindAttribute("NumRegIdTrib");
  if (extranjero && !num) {
    c_.informe.Error("CCE133",
                     "ComercioExterior/Receptor: con Rfc XEXX010101000 el atributo NumRegIdTrib "
                     "es obligatorio.",
                     e, "NumRegIdTrib");
  } else if (!extranjero && num) {
    c_.informe.Error("CCE133",
                     "ComercioExterior/Receptor: NumRegIdTrib (" + *num +
                         ") solo se registra con el Rfc XEXX010101000.",
                     e, "NumRegIdTrib");
  }
  // The NumRegIdTrib checks run once per Domicilio, because the country comes from each address; a
  // receptor with two foreign addresses is matched against both countries' patterns.
  for (const Element& d : e.ChildrenSameNs("Domicilio")) {
    const std::string pais = d.GetAttribute("Pais");
    if (num && pais == "MEX") {
      c_.informe.Error("CCE134",
                       "ComercioExterior/Receptor: con NumRegIdTrib (" + *num +
                           ") el Pais del domicilio no puede ser MEX.",
                       d, "Pais");
    } else if (num) {
      NumRegIdTrib(e, "ComercioExterior/Receptor", pais, "CCE135");
    }
    static constexpr const char* kCodigos[6] = {"CCE136", "CCE137", "CCE138",
                                                "CCE139", "CCE140", "CCE141"};
    Domicilio(d, "Receptor", kCodigos);
  }
}

void Revision::Destinatarios() {
  const std::vector<Element> destinatarios = ce_.ChildrenSameNs("Destinatario");
  // The second Destinatario is the node reported; other types allow any number of them.
  if (c_.tipo == "T" && destinatarios.size() > 1) {
    c_.informe.Error("CCE142",
                     "ComercioExterior: en un traslado solo puede haber un Destinatario; hay " +
                         std::to_string(destinatarios.size()) + ".",
                     destinatarios[1]);
  }
  int i = 0;
  for (const Element& e : destinatarios) {
    // Destinatario labels count from 1 in document order.
    const std::string quien = "Destinatario " + std::to_string(++i);
    const auto num = e.FindAttribute("NumRegIdTrib");
    for (const Element& d : e.ChildrenSameNs("Domicilio")) {
      const std::string pais = d.GetAttribute("Pais");
      if (num && pais == "MEX") {
        c_.informe.Error("CCE143",
                         "ComercioExterior/" + quien + ": con NumRegIdTrib (" + *num +
                             ") el Pais del domicilio no puede ser MEX.",
                         d, "Pais");
      } else if (num) {
        NumRegIdTrib(e, "ComercioExterior/" + quien, pais, "CCE144");
      }
      static constexpr const char* kCodigos[6] = {"CCE145", "CCE146", "CCE147",
                                                  "CCE148", "CCE149", "CCE150"};
      Domicilio(d, quien, kCodigos);
    }
  }
}

// An address: in Mexico by the catalogues' keys; abroad the state by c_Estado
// where the country has states there, the postal code by c_Pais's pattern.
void Revision::Domicilio(const Element& d, std::string_view quien,
                         const char* const (&codigos)[6]) {
  // Keys are looked up on FechaCatalogos, so a Fecha before CFDI 4.0 uses the catalogues in force
  // on its first day.
  const Lugares& lugares = LugaresSat(c_.cat);
  const std::string nombre = "ComercioExterior/" + std::string(quien) + "/Domicilio";
  const std::string pais = d.GetAttribute("Pais");
  const std::string estado = d.GetAttribute("Estado");
  const std::string cp = d.GetAttribute("CodigoPostal");
  // A key counts only when its row exists and is in force on that date; an expired key is reported
  // just like an unknown one.
  auto vigente = [&](const MapaTexto<const Fila*>& mapa, const std::string& clave) {
    const auto it = mapa.find(clave);
    return it != mapa.end() && it->second->VigenteEn(c_.FechaCatalogos());
  };
  if (pais == "MEX") {
    // Example: Estado JAL is looked up as MEX|JAL. If that fails, Municipio and Localidad are not
    // checked, since their keys are read under the state.
    if (!vigente(lugares.estados, "MEX|" + estado)) {
      c_.informe.Error(
          codigos[3],
          nombre + ": Estado (" + estado + ") no es una clave vigente de c_Estado para MEX.", d,
          "Estado");
      return;  // the keys below depend on the state
    }
    if (const auto m = d.FindAttribute("Municipio");
        m && !vigente(lugares.municipios, estado + "|" + *m)) {
      c_.informe.Error(codigos[2],
                       nombre + ": Municipio (" + *m +
                           ") no es una clave vigente de c_Municipio del estado " + estado + ".",
                       d, "Municipio");
    }
    if (const auto l = d.FindAttribute("Localidad");
        l && !vigente(lugares.localidades, estado + "|" + *l)) {
      c_.informe.Error(codigos[1],
                       nombre + ": Localidad (" + *l +
                           ") no es una clave vigente de c_Localidad del estado " + estado + ".",
                       d, "Localidad");
    }
    // Colonia and CodigoPostal cannot be looked up; the Colonia notice appears only when the
    // attribute is written, while the CodigoPostal notice always appears.
    if (const auto col = d.FindAttribute("Colonia")) {
      c_.informe.Aviso(codigos[0], nombre + ": la Colonia " + *col +
                                       " no se busca en c_Colonia (catálogo no incluido).");
    }
    c_.informe.Aviso(codigos[5], nombre + ": el CodigoPostal " + cp +
                                     " no se busca en c_CodigoPostal (catálogo no incluido).");
    return;
  }
  // ZZZ is skipped, and so is any country with no rows in c_Estado, whose state is then not
  // checked.
  if (pais != "ZZZ" && lugares.paises_con_estados.contains(pais) &&
      !vigente(lugares.estados, pais + "|" + estado)) {
    c_.informe.Error(
        codigos[3],
        nombre + ": Estado (" + estado + ") no es una clave de c_Estado para " + pais + ".", d,
        "Estado");
  }
  // An empty pattern code in the caller's table turns off the postal-code pattern check.
  if (*codigos[4] == '\0') return;
  const Fila* f = c_.cat["cfdi_40_paises"].Buscar(pais);
  // Countries without a postal-code pattern in c_Pais are not checked.
  if (f == nullptr || (*f)["patron_codigo_postal"].empty()) return;
  const std::string patron((*f)["patron_codigo_postal"]);
  if (cfdi::xml::CoincideConPatron(patron, cp) == false) {
    c_.informe.Error(codigos[4],
                     nombre + ": CodigoPostal (" + cp + ") no cumple el formato de " + pais + " (" +
                         patron + ").",
                     d, "CodigoPostal");
  }
}

// Each merchandise: its key among the concepts, its tariff code and its
// customs data.
void Revision::Mercancias() {
  const CatalogosComExt& comext = ComExt();
  std::set<std::pair<std::string, std::string>> pares;
  std::map<std::string, int> por_clave;
  int con_aduana = 0;
  // The counts per NoIdentificacion are taken before the main loop, because CCE165 needs the total
  // number of merchandises that share a key, not only those seen so far.
  for (const Mercancia& m : mercancias_) ++por_clave[m.clave];
  for (const Mercancia& m : mercancias_) {
    const Element& e = m.e;
    const std::vector<Element>& conceptos = ConceptosDe(m.clave);
    // With no matching concept the checks below still run, on an empty list, so servicio_e48 is
    // false.
    if (conceptos.empty()) {
      c_.informe.Error("CCE152", m.nombre + ": no hay ningún concepto con ese NoIdentificacion.", e,
                       "NoIdentificacion");
    }
    const auto fraccion = e.FindAttribute("FraccionArancelaria");
    const std::string unidad = e.GetAttribute("UnidadAduana");
    const bool servicio_e48 = std::any_of(conceptos.begin(), conceptos.end(), [](const Element& k) {
      return k.GetAttribute("ClaveUnidad") == "E48";
    });
    // pares holds each pair of NoIdentificacion and FraccionArancelaria seen so far; a failed
    // insert means an earlier merchandise had the same pair, so only the later ones are reported.
    if (fraccion && !pares.emplace(m.clave, *fraccion).second) {
      c_.informe.Error("CCE153",
                       m.nombre +
                           ": otra mercancía ya tiene el mismo NoIdentificacion y la "
                           "misma FraccionArancelaria (" +
                           *fraccion + ").",
                       e, "NoIdentificacion");
    }
    // This chain yields at most one finding per merchandise, tested in this order. For example,
    // UnidadAduana 99 with a tariff code gives CCE170, and the CCE161 catalogue lookup is then not
    // made. An absent UnidadAduana reads as empty, not as 99.
    if (fraccion && unidad == "99") {
      c_.informe.Error("CCE170",
                       m.nombre +
                           ": con UnidadAduana 99 (servicio) no debe registrarse "
                           "FraccionArancelaria (" +
                           *fraccion + ").",
                       e, "FraccionArancelaria");
    } else if (fraccion && servicio_e48) {
      c_.informe.Error("CCE159",
                       m.nombre +
                           ": su concepto tiene ClaveUnidad E48 (servicio); no debe "
                           "registrarse FraccionArancelaria (" +
                           *fraccion + ").",
                       e, "FraccionArancelaria");
    } else if (!fraccion && unidad != "99" && !servicio_e48) {
      c_.informe.Error("CCE160",
                       m.nombre +
                           ": el atributo FraccionArancelaria es obligatorio (la "
                           "mercancía no es un servicio).",
                       e, "FraccionArancelaria");
    } else if (fraccion && !comext.fracciones.contains(*fraccion)) {
      c_.informe.Error("CCE161",
                       m.nombre + ": FraccionArancelaria (" + *fraccion +
                           ") no es una clave del catálogo c_FraccionArancelaria.",
                       e, "FraccionArancelaria");
    }

    const bool cantidad = e.HasAttribute("CantidadAduana");
    const bool hay_unidad = e.HasAttribute("UnidadAduana");
    const bool valor = e.HasAttribute("ValorUnitarioAduana");
    // The bools add up to the number of customs attributes present, from 0 to 3.
    const int aduana = cantidad + hay_unidad + valor;
    if (aduana == 3) ++con_aduana;
    // With one or two present, the attribute reported is the first missing one. With none present,
    // the three are still required when the key repeats among the concepts or the merchandises.
    if (aduana > 0 && aduana < 3) {
      std::vector<std::string> faltan;
      if (!cantidad) faltan.push_back("CantidadAduana");
      if (!hay_unidad) faltan.push_back("UnidadAduana");
      if (!valor) faltan.push_back("ValorUnitarioAduana");
      c_.informe.Error("CCE165",
                       m.nombre +
                           ": CantidadAduana, UnidadAduana y ValorUnitarioAduana van "
                           "juntos; " +
                           (faltan.size() == 1 ? "falta " + faltan[0]
                                               : "faltan " + faltan[0] + " y " + faltan[1]) +
                           ".",
                       e, faltan[0]);
    } else if (aduana == 0 && (conceptos.size() > 1 || por_clave[m.clave] > 1)) {
      c_.informe.Error("CCE165",
                       m.nombre + ": ese NoIdentificacion se repite (" +
                           std::to_string(conceptos.size()) + " conceptos, " +
                           std::to_string(por_clave[m.clave]) +
                           (por_clave[m.clave] == 1 ? " mercancía" : " mercancías") +
                           "); debe registrar CantidadAduana, UnidadAduana y "
                           "ValorUnitarioAduana.",
                       e, "CantidadAduana");
    }
    // The value must be positive only for a non-service unit; an unreadable value gives no finding
    // here.
    if (hay_unidad && unidad != "99" && valor) {
      const auto vua = Numero(e, "ValorUnitarioAduana");
      if (vua && vua->millonesimas <= 0) {
        c_.informe.Error("CCE168",
                         m.nombre + ": con UnidadAduana " + unidad +
                             " el ValorUnitarioAduana debe ser mayor que 0; es " +
                             e.GetAttribute("ValorUnitarioAduana") + ".",
                         e, "ValorUnitarioAduana");
      }
    }

    // F1: ValorDolares against the customs quantity and unit value.
    const auto dolares = Numero(e, "ValorDolares");
    // ValorDolares of 0 or 1 is exempt from the CCE169 window; millonesimas of 1000000 is 1.
    const bool cero_o_uno =
        dolares && (dolares->millonesimas == 0 || dolares->millonesimas == 1000000);
    if (cantidad && valor && dolares && !cero_o_uno) {
      const auto q = Numero(e, "CantidadAduana");
      const auto v = Numero(e, "ValorUnitarioAduana");
      // The window comes from VentanaProducto over the two customs values at two decimals; when
      // either value is unreadable or no window is given, nothing is reported.
      const auto w = q && v ? VentanaProducto(*q, *v, false, 2) : std::nullopt;
      if (w && !w->Contiene(*dolares)) {
        c_.informe.Error("CCE169",
                         m.nombre + ": ValorDolares (" + e.GetAttribute("ValorDolares") +
                             ") debe estar entre " + Texto(w->inferior, 2) + " y " +
                             Texto(w->superior, 2) + " (CantidadAduana " +
                             e.GetAttribute("CantidadAduana") + " × ValorUnitarioAduana " +
                             e.GetAttribute("ValorUnitarioAduana") + ").",
                         e, "ValorDolares");
      }
    }

    // A transfer without customs quantity: the concepts' own values stand in.
    if (c_.tipo == "T" && !cantidad) {
      // Every concept that shares the key is checked, so a concept tied to several merchandises is
      // reported once per merchandise.
      for (const Element& k : conceptos) {
        const std::string cant = k.GetAttribute("Cantidad");
        const auto qc = Numero(k, "Cantidad");
        // Besides matching the form, the quantity must be at least 0.001; millonesimas below 1000
        // means less than that.
        if (cfdi::xml::CoincideConPatron("[0-9]{1,14}(.([0-9]{1,3}))?", cant) != true || !qc ||
            qc->millonesimas < 1000) {
          c_.informe.Error("CCE154",
                           Nombre(k) + ": sin CantidadAduana en su mercancía, la Cantidad (" +
                               cant +
                               ") debe ser al menos 0.001, con hasta 14 enteros y 3 decimales.",
                           k, "Cantidad");
        }
        // The concept's Unidad, not its ClaveUnidad, must be a c_UnidadAduana key.
        if (!comext.unidades.contains(k.GetAttribute("Unidad"))) {
          c_.informe.Error("CCE155",
                           Nombre(k) + ": sin CantidadAduana en su mercancía, la Unidad (" +
                               k.GetAttribute("Unidad") +
                               ") debe ser una clave del catálogo c_UnidadAduana.",
                           k, "Unidad");
        }
        const std::string vu = k.GetAttribute("ValorUnitario");
        const auto vuc = Numero(k, "ValorUnitario");
        // ValorUnitario may carry no more decimals than the currency allows (c_.decimales, 2 when
        // the Moneda is unknown).
        if (cfdi::xml::CoincideConPatron("[0-9]{1,16}(.([0-9]{1,4}))?", vu) != true || !vuc ||
            vuc->decimales > c_.decimales) {
          c_.informe.Error("CCE156",
                           Nombre(k) + ": sin CantidadAduana en su mercancía, el ValorUnitario (" +
                               vu + ") debe ser un importe no negativo con hasta " +
                               std::to_string(c_.decimales) + " decimales.",
                           k, "ValorUnitario");
        }
      }
    }
  }
  // Example: with three merchandises, two of them carrying all three customs attributes,
  // con_aduana is 2, so the third is reported if it carries none. A merchandise carrying only some
  // of them already has CCE165 and is skipped here.
  if (con_aduana > 0 && con_aduana < static_cast<int>(mercancias_.size())) {
    for (const Mercancia& m : mercancias_) {
      if (m.e.HasAttribute("CantidadAduana") || m.e.HasAttribute("UnidadAduana") ||
          m.e.HasAttribute("ValorUnitarioAduana")) {
        continue;
      }
      c_.informe.Error("CCE166",
                       m.nombre +
                           ": otras mercancías registran CantidadAduana, UnidadAduana y "
                           "ValorUnitarioAduana; esta también debe registrarlos.",
                       m.e, "CantidadAduana");
    }
  }
  // This notice is given once per complement, not once per merchandise.
  if (!mercancias_.empty()) {
    c_.informe.Aviso("CCE167",
                     "ComercioExterior: la vigencia de cada FraccionArancelaria y su unidad de "
                     "medida de tarifa (UnidadAduana, Unidad del concepto) no se comprueban "
                     "(catálogo c_FraccionArancelaria sin vigencias ni unidades).");
  }
}

// ValorDolares and TotalUSD against the concepts' amounts (F2, F3) and the
// discounts on samples (F4).
void Revision::Importes() {
  const auto usd = Numero(ce_, "TipoCambioUSD");
  Decimal suma;
  // One unreadable ValorDolares stops the TotalUSD check, since the sum would then fall short.
  bool sumable = true;
  // grupos is ordered by NoIdentificacion, so the findings below come by key, not in document
  // order.
  std::map<std::string, std::vector<const Mercancia*>> grupos;
  for (const Mercancia& m : mercancias_) {
    const auto v = Numero(m.e, "ValorDolares");
    if (v)
      suma = suma + *v;
    else
      sumable = false;
    grupos[m.clave].push_back(&m);
  }
  const auto total = Numero(ce_, "TotalUSD");
  // The sum is kept exact and rounded only here; TotalUSD must equal it at two decimals.
  if (sumable && total && !(Redondear(suma, 2) == *total)) {
    c_.informe.Error("CCE122",
                     "ComercioExterior: TotalUSD (" + ce_.GetAttribute("TotalUSD") +
                         ") debe ser la suma de los ValorDolares de las mercancías redondeada a "
                         "centésimas: " +
                         Texto(suma, 2) + ".",
                     ce_, "TotalUSD");
  }
  // Without a positive TipoCambioUSD no dollar window can be formed.
  if (!usd || usd->millonesimas <= 0) return;

  // The document's exchange rate: 1, exact, in pesos.
  const std::string moneda = c_.comprobante.GetAttribute("Moneda");
  const bool pesos = moneda == "MXN";
  const auto tc =
      pesos ? std::optional<Decimal>(Decimal{1000000, 6}) : Numero(c_.comprobante, "TipoCambio");
  if (!tc) return;  // told by the document's own rules
  // In pesos the rate is exact, and only TipoCambioUSD's own half-unit widens the window.
  // Otherwise, half a unit of TipoCambio's last decimal is used for both rates.
  const Entero u_tc = pesos ? 0 : Mitad(*tc);
  const Entero u_usd = pesos ? Mitad(*usd) : u_tc;
  // Sums the attribute over the concepts in ten-millionths and adds up their half-units. Concepts
  // without the attribute are left out, and when none has it the window is 0 to 0.
  auto ventana = [&](const std::vector<Element>& conceptos, const char* atributo) {
    Entero imp = 0, u = 0;
    for (const Element& k : conceptos) {
      const auto d = Numero(k, atributo);
      if (!d) continue;
      // Multiplying by 10 turns millionths into ten-millionths, the unit VentanaDolares expects.
      imp += d->millonesimas * 10;
      u += Mitad(*d);
    }
    return VentanaDolares(imp, u, tc->millonesimas * 10, u_tc, usd->millonesimas * 10, u_usd);
  };

  for (const auto& [clave, grupo] : grupos) {
    const std::vector<Element>& conceptos = ConceptosDe(clave);
    if (conceptos.empty()) continue;  // CCE152
    Decimal dolares;
    bool cero_o_uno = false, servicio = false, muestras = false, leibles = true;
    for (const Mercancia* m : grupo) {
      const auto v = Numero(m->e, "ValorDolares");
      // One unreadable ValorDolares marks the whole group as unreadable; the group is dropped once
      // servicio has been completed.
      if (!v) {
        leibles = false;
        continue;
      }
      dolares = dolares + *v;
      cero_o_uno |= v->millonesimas == 0 || v->millonesimas == 1000000;
      servicio |= m->e.GetAttribute("UnidadAduana") == "99";
      muestras |= m->e.GetAttribute("FraccionArancelaria") == kMuestras;
    }
    // A concept with ClaveUnidad E48 makes the whole group a service for the zero rule of CCE172.
    for (const Element& k : conceptos) servicio |= k.GetAttribute("ClaveUnidad") == "E48";
    if (!leibles) continue;
    // unico means one merchandise and one concept; it decides both the code (CCE172 or CCE158) and
    // how the message names them.
    const bool unico = grupo.size() == 1 && conceptos.size() == 1;
    const Mercancia& primera = *grupo.front();

    if (muestras) {
      bool descuento = false;
      for (const Element& k : conceptos) descuento |= k.HasAttribute("Descuento");
      // This is the window of the concepts' Descuento in dollars; only its upper bound caps the
      // samples' ValorDolares.
      const auto w = ventana(conceptos, "Descuento");
      if (!descuento) {
        c_.informe.Error("CCE163",
                         primera.nombre +
                             ": con FraccionArancelaria 9801000100 (muestras) los "
                             "conceptos con ese NoIdentificacion deben registrar "
                             "Descuento.",
                         primera.e, "FraccionArancelaria");
      } else if (w && dolares > w->superior) {
        c_.informe.Error("CCE164",
                         primera.nombre +
                             ": con FraccionArancelaria 9801000100 (muestras) la "
                             "suma de ValorDolares (" +
                             Texto(dolares, 2) +
                             ") no puede pasar del Descuento de sus conceptos en dólares (" +
                             Texto(w->superior, 2) + ").",
                         primera.e, "ValorDolares");
      }
    }

    if (cero_o_uno) {
      // 0 only for a service outside the customs value; 1 where the rules
      // allow it (not known here).
      for (const Mercancia* m : grupo) {
        const auto v = Numero(m->e, "ValorDolares");
        if (v && v->millonesimas == 0 && !servicio) {
          c_.informe.Error("CCE172",
                           m->nombre +
                               ": ValorDolares 0 solo se registra para un servicio "
                               "(UnidadAduana 99 o ClaveUnidad E48).",
                           m->e, "ValorDolares");
        }
      }
      // A group with any 0 or 1 skips the Importe window, whatever its other values are.
      continue;
    }
    if (!Es(c_.tipo, {"I", "E"}) || muestras) continue;
    const auto w = ventana(conceptos, "Importe");
    // Example: one merchandise and one concept with Importe 1000.00 MXN and TipoCambioUSD 20.0000
    // give 49.99 to 50.01, so a ValorDolares of 50.02 is reported with CCE172.
    if (!w || w->Contiene(dolares)) continue;
    const std::string importes =
        conceptos.size() == 1
            ? "el Importe del concepto"
            : "la suma de los Importe de sus " + std::to_string(conceptos.size()) + " conceptos";
    // The message shows the operands: in pesos the Importe alone, otherwise the Importe times
    // TipoCambio at its written decimals, in both cases divided by TipoCambioUSD.
    const std::string mensaje =
        ": " + std::string(unico ? "ValorDolares (" : "la suma de ValorDolares (") +
        Texto(dolares, 2) + ") debe estar entre " + Texto(w->inferior, 2) + " y " +
        Texto(w->superior, 2) + ": " + importes +
        (pesos ? " (MXN)" : " × TipoCambio " + Texto(*tc, tc->decimales)) + " / TipoCambioUSD " +
        ce_.GetAttribute("TipoCambioUSD") + ".";
    c_.informe.Error(
        unico ? "CCE172" : "CCE158",
        (unico ? primera.nombre : "ComercioExterior: NoIdentificacion " + clave) + mensaje,
        primera.e, "ValorDolares");
  }
}

}  // namespace

// Looks in the c_FraccionArancelaria set read from catComExt.xsd, so when that set is empty every
// key answers false.
bool EsFraccionArancelaria(std::string_view clave) {
  return ComExt().fracciones.contains(clave);
}

// Returns the first ComercioExterior in the 2.0 namespace, searching the Complemento nodes in
// order, or a default Element when there is none.
Element ComplementoComercioExterior(const Element& comprobante) {
  for (const Element& complemento : comprobante.ChildrenSameNs("Complemento")) {
    if (const Element ce = complemento.FirstChild("ComercioExterior", kNsCce20)) return ce;
  }
  return {};
}

// The complement in Complemento comes first. Otherwise the first one in any concept's
// ComplementoConcepto is reviewed, so its rules still run.
void ReglasComercioExterior(Contexto& c) {
  Element ce = ComplementoComercioExterior(c.comprobante);
  if (!ce) {
    // Misplaced in a concept: its rules still apply (and CCE114 says where it goes).
    for (const Element& conceptos : c.comprobante.ChildrenSameNs("Conceptos")) {
      for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
        for (const Element& cc : k.ChildrenSameNs("ComplementoConcepto")) {
          // The test on ce keeps the first complement found; later ones are still walked but not
          // taken.
          if (!ce) ce = cc.FirstChild("ComercioExterior", kNsCce20);
        }
      }
    }
  }
  if (!ce) return;
  Revision(c, ce).Todo();
}

}  // namespace zorbel::sat

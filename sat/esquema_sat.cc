#include "sat/esquema_sat.h"

#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "sat/catalogos.h"
#include "sat/datos_sat.h"
#include "util/strings.h"

namespace zorbel::sat {

namespace {

struct TipoCatalogo {
  std::string_view tipo;     // c_FormaPago
  std::string_view tabla;    // cfdi_40_formas_pago
  std::string_view columna;  // the key's column
  bool grande = false;       // only the large complements (foreign trade) use it
  // Outside the large complements only the CFDI uses the type, and a rule
  // of the check looks the key up in the catalogue (with its validity): the
  // schema then holds the keys' form alone, which compiles in a fraction of
  // the time a pattern of every key takes.
  std::string_view forma = {};
};

constexpr TipoCatalogo kTipos[] = {
    {"c_FormaPago", "cfdi_40_formas_pago", "id"},
    {"c_Moneda", "cfdi_40_monedas", "id"},
    {"c_TipoDeComprobante", "cfdi_40_tipos_comprobantes", "id"},
    {"c_Exportacion", "cfdi_40_exportaciones", "id"},
    {"c_MetodoPago", "cfdi_40_metodos_pago", "id"},
    {"c_Periodicidad", "cfdi_40_periodicidades", "id"},
    {"c_Meses", "cfdi_40_meses", "id"},
    {"c_TipoRelacion", "cfdi_40_tipos_relaciones", "id"},
    {"c_RegimenFiscal", "cfdi_40_regimenes_fiscales", "id"},
    {"c_Pais", "cfdi_40_paises", "id"},
    {"c_UsoCFDI", "cfdi_40_usos_cfdi", "id"},
    {"c_ClaveUnidad", "cfdi_40_claves_unidades", "id", false, "[0-9A-Za-z]{1,3}"},
    {"c_ObjetoImp", "cfdi_40_objetos_impuestos", "id"},
    {"c_Impuesto", "cfdi_40_impuestos", "id"},
    {"c_TipoFactor", "cfdi_40_tipos_factores", "id"},
    {"c_Estado", "cfdi_40_estados", "estado", true},
    {"c_Municipio", "cfdi_40_municipios", "municipio", true},
    {"c_Localidad", "cfdi_40_localidades", "localidad", true},
};

// Types whose catalogue is not carried: a pattern where the SAT's keys have
// a fixed form, any text otherwise.
struct TipoLibre {
  std::string_view tipo;
  std::string_view patron;
};
constexpr TipoLibre kLibres[] = {
    {"c_CodigoPostal", "[0-9]{5}"},
    {"c_ClaveProdServ", "[0-9]{8}"},
    {"c_Colonia", ""},
};

// Catalogues longer than this become one pattern rather than enumerations.
constexpr size_t kMaximoEnumeracion = 40;

// A key as a literal inside an XML Schema regular expression.
std::string EscaparPatron(std::string_view s) {
  std::string out;
  for (char ch : s) {
    if (std::string_view("\\.?*+{}()[]|^$-").find(ch) != std::string_view::npos) out += '\\';
    out += ch;
  }
  return out;
}

// The keys as one regular expression in which no two alternatives begin
// with the same character: {"18", "19", "1A", "2"} gives "1(8|9|A)|2".
std::string PatronFactorizado(const std::set<std::string>& claves, size_t desde = 0) {
  std::string patron;
  bool termina = false;  // one key ends here
  size_t alternativas = 0;
  auto it = claves.begin();
  while (it != claves.end()) {
    if (it->size() == desde) {
      termina = true;
      ++it;
      continue;
    }
    const char ch = (*it)[desde];
    std::set<std::string> grupo;
    while (it != claves.end() && it->size() > desde && (*it)[desde] == ch) grupo.insert(*it++);
    if (alternativas++ > 0) patron += '|';
    patron += EscaparPatron(std::string_view(&ch, 1));
    const std::string resto = PatronFactorizado(grupo, desde + 1);
    if (!resto.empty()) patron += "(" + resto + ")";
  }
  if (termina && alternativas > 0) return "(" + patron + ")?";
  return patron;
}

// The bundle written for each set: imports only.
std::string Paquete(Complementos complementos) {
  struct Import {
    std::string_view ns, archivo;
    bool grande;
  };
  constexpr Import kImports[] = {
      {"http://www.sat.gob.mx/cfd/4", "cfdv40.xsd", false},
      {"http://www.sat.gob.mx/TimbreFiscalDigital", "TimbreFiscalDigitalv11.xsd", false},
      {"http://www.sat.gob.mx/Pagos20", "Pagos20.xsd", false},
      {"http://www.sat.gob.mx/implocal", "implocal.xsd", false},
      {"http://www.sat.gob.mx/notariospublicos", "notariospublicos.xsd", false},
      {"http://www.sat.gob.mx/detallista", "detallista.xsd", false},
      {"http://www.sat.gob.mx/donat", "donat11.xsd", false},
      {"http://www.sat.gob.mx/divisas", "divisas.xsd", false},
      {"http://www.sat.gob.mx/iedu", "iedu.xsd", false},
      {"http://www.sat.gob.mx/CartaPorte20", "CartaPorte20.xsd", true},
      {"http://www.sat.gob.mx/CartaPorte30", "CartaPorte30.xsd", true},
      {"http://www.sat.gob.mx/CartaPorte31", "CartaPorte31.xsd", true},
      {"http://www.sat.gob.mx/ComercioExterior11", "ComercioExterior11.xsd", true},
      {"http://www.sat.gob.mx/ComercioExterior20", "ComercioExterior20.xsd", true},
  };
  std::string xsd =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "elementFormDefault=\"qualified\">\n";
  for (const Import& i : kImports) {
    if (i.grande && complementos != Complementos::todos) continue;
    if (complementos == Complementos::ninguno && i.archivo != "cfdv40.xsd") continue;
    xsd += "  <xs:import namespace=\"" + std::string(i.ns) + "\" schemaLocation=\"" +
           std::string(i.archivo) + "\"/>\n";
  }
  xsd += "</xs:schema>\n";
  return xsd;
}

}  // namespace

std::string CatalogoCfdiXsd(Complementos complementos) {
  const Catalogos& cat = Catalogos::Sat();
  std::string xsd =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:catCFDI=\"http://www.sat.gob.mx/sitio_internet/cfd/catalogos\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "targetNamespace=\"http://www.sat.gob.mx/sitio_internet/cfd/catalogos\" "
      "elementFormDefault=\"unqualified\" attributeFormDefault=\"unqualified\">\n";
  for (const TipoCatalogo& t : kTipos) {
    if (t.grande && complementos != Complementos::todos) continue;
    if (!t.forma.empty() && complementos != Complementos::todos) {
      xsd += "  <xs:simpleType name=\"" + std::string(t.tipo) +
             "\">\n    <xs:restriction base=\"xs:string\">\n      <xs:whiteSpace "
             "value=\"collapse\"/>\n      <xs:pattern value=\"" +
             std::string(t.forma) + "\"/>\n    </xs:restriction>\n  </xs:simpleType>\n";
      continue;
    }
    std::set<std::string> claves;
    for (const Fila& f : cat[t.tabla].Filas()) claves.insert(f[t.columna]);
    xsd +=
        "  <xs:simpleType name=\"" + std::string(t.tipo) +
        "\">\n    <xs:restriction base=\"xs:string\">\n      <xs:whiteSpace value=\"collapse\"/>\n";
    if (claves.size() <= kMaximoEnumeracion) {
      for (const std::string& clave : claves) {
        xsd += "      <xs:enumeration value=\"" + util::EscapeXml(clave) + "\"/>\n";
      }
    } else {
      // The schema engine tries enumerations one by one; one pattern with
      // the keys factored by their common beginnings is one deterministic
      // automaton, checked in a single pass over the value.
      xsd += "      <xs:pattern value=\"" + util::EscapeXml(PatronFactorizado(claves)) + "\"/>\n";
    }
    xsd += "    </xs:restriction>\n  </xs:simpleType>\n";
  }
  for (const TipoLibre& t : kLibres) {
    xsd +=
        "  <xs:simpleType name=\"" + std::string(t.tipo) +
        "\">\n    <xs:restriction base=\"xs:string\">\n      <xs:whiteSpace value=\"collapse\"/>\n";
    if (!t.patron.empty()) xsd += "      <xs:pattern value=\"" + std::string(t.patron) + "\"/>\n";
    xsd += "    </xs:restriction>\n  </xs:simpleType>\n";
  }
  xsd += "</xs:schema>\n";
  return xsd;
}

extern const std::string_view kCatalogoCfdiComunes;
extern const std::string_view kCatalogoCfdiTodos;

std::string_view CatalogoCfdiCompilado(Complementos complementos) {
  return complementos == Complementos::todos ? kCatalogoCfdiTodos : kCatalogoCfdiComunes;
}

const cfdi::xml::Esquema* EsquemaCfdi40(Complementos complementos, std::string* error) {
  struct Compilado {
    std::once_flag una_vez;
    std::unique_ptr<cfdi::xml::Esquema> esquema;
    std::string error;
  };
  static std::array<Compilado, 3> compilados;
  Compilado& c = compilados[static_cast<size_t>(complementos)];
  std::call_once(c.una_vez, [&] {
    const std::string catalogo(CatalogoCfdiCompilado(complementos));
    const std::string paquete = Paquete(complementos);
    std::vector<cfdi::xml::ArchivoEsquema> archivos;
    archivos.push_back({"cfdi40-paquete.xsd", paquete});
    archivos.push_back({"catalogos/catCFDI.xsd", catalogo});
    for (size_t i = 0; i < datos::kNumEsquemas; ++i) {
      archivos.push_back({datos::kEsquemas[i].ruta, datos::kEsquemas[i].texto});
    }
    c.esquema = cfdi::xml::Esquema::Compilar("cfdi40-paquete.xsd", archivos, &c.error);
  });
  if (!c.esquema && error != nullptr) *error = c.error;
  return c.esquema.get();
}

}  // namespace zorbel::sat

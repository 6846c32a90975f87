#include "sat/esquema_sat.h"

#include <algorithm>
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
// with the same character, the last characters of keys as one class:
// {"18", "19", "1A", "2"} gives "1[89A]|2". The schema engine compiles a
// class many times faster than alternatives of one character (a country's
// catalogue: a tenth of a millisecond instead of two on every run).
std::string PatronFactorizado(const std::set<std::string>& claves, size_t desde = 0) {
  if (claves.size() > 1 && std::all_of(claves.begin(), claves.end(), [desde](const std::string& c) {
        return c.size() == desde + 1 && static_cast<unsigned char>(c[desde]) < 0x80;
      })) {
    std::string clase = "[";
    for (const std::string& c : claves) clase += EscaparPatron(std::string_view(&c[desde], 1));
    return clase + "]";
  }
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
    if (resto.starts_with('[') && resto.ends_with(']') && resto.find('|') == std::string::npos) {
      patron += resto;  // one class needs no group
    } else if (!resto.empty()) {
      patron += "(" + resto + ")";
    }
  }
  if (termina && alternativas > 0) return "(" + patron + ")?";
  return patron;
}

// The SAT's complements of CFDI 4.0 as the SAT's cadena original
// (cadenaoriginal_4_0.xslt) names them, with the stamp and SPEI; the
// schema file where the program carries it.
constexpr ComplementoSat kComplementos[] = {
    {"http://www.sat.gob.mx/TimbreFiscalDigital", "TimbreFiscalDigital 1.1",
     "TimbreFiscalDigitalv11.xsd"},
    {"http://www.sat.gob.mx/Pagos20", "Pagos 2.0", "Pagos20.xsd"},
    {"http://www.sat.gob.mx/implocal", "impuestos locales", "implocal.xsd"},
    {"http://www.sat.gob.mx/notariospublicos", "notarios públicos", "notariospublicos.xsd"},
    {"http://www.sat.gob.mx/detallista", "detallista", "detallista.xsd"},
    {"http://www.sat.gob.mx/donat", "donatarias 1.1", "donat11.xsd"},
    {"http://www.sat.gob.mx/divisas", "compra venta de divisas", "divisas.xsd"},
    {"http://www.sat.gob.mx/iedu", "instituciones educativas privadas", "iedu.xsd"},
    {"http://www.sat.gob.mx/CartaPorte20", "Carta Porte 2.0", "CartaPorte20.xsd", true},
    {"http://www.sat.gob.mx/CartaPorte30", "Carta Porte 3.0", "CartaPorte30.xsd", true},
    {"http://www.sat.gob.mx/CartaPorte31", "Carta Porte 3.1", "CartaPorte31.xsd", true},
    {"http://www.sat.gob.mx/ComercioExterior11", "comercio exterior 1.1", "ComercioExterior11.xsd",
     true},
    {"http://www.sat.gob.mx/ComercioExterior20", "comercio exterior 2.0", "ComercioExterior20.xsd",
     true},
    {"http://www.sat.gob.mx/nomina12", "nómina 1.2", "nomina12.xsd", true},
    {"http://www.sat.gob.mx/ine", "INE 1.1", "ine11.xsd"},
    {"http://www.sat.gob.mx/leyendasFiscales", "leyendas fiscales", ""},
    {"http://www.sat.gob.mx/pfic", "persona física integrante de coordinado", ""},
    {"http://www.sat.gob.mx/TuristaPasajeroExtranjero", "turista pasajero extranjero", ""},
    {"http://www.sat.gob.mx/registrofiscal", "CFDI registro fiscal", ""},
    {"http://www.sat.gob.mx/pagoenespecie", "pago en especie", ""},
    {"http://www.sat.gob.mx/aerolineas", "aerolíneas", ""},
    {"http://www.sat.gob.mx/valesdedespensa", "vales de despensa", "valesdedespensa.xsd"},
    {"http://www.sat.gob.mx/vehiculousado", "vehículo usado", ""},
    {"http://www.sat.gob.mx/servicioparcialconstruccion", "servicios parciales de construcción",
     ""},
    {"http://www.sat.gob.mx/renovacionysustitucionvehiculos",
     "renovación y sustitución de vehículos (decreto)", ""},
    {"http://www.sat.gob.mx/certificadodestruccion", "certificado de destrucción", ""},
    {"http://www.sat.gob.mx/arteantiguedades", "obras de arte y antigüedades", ""},
    {"http://www.sat.gob.mx/ventavehiculos", "venta de vehículos", ""},
    {"http://www.sat.gob.mx/EstadoDeCuentaCombustible12", "estado de cuenta de combustibles 1.2",
     "ecc12.xsd"},
    {"http://www.sat.gob.mx/ConsumoDeCombustibles11", "consumo de combustibles 1.1",
     "consumodeCombustibles11.xsd"},
    {"http://www.sat.gob.mx/GastosHidrocarburos10", "gastos de hidrocarburos",
     "GastosHidrocarburos10.xsd"},
    {"http://www.sat.gob.mx/IngresosHidrocarburos10", "ingresos de hidrocarburos",
     "IngresosHidrocarburos.xsd"},
    {"http://www.sat.gob.mx/hidrocarburospetroliferos", "hidrocarburos y petrolíferos",
     "hidrocarburospetroliferos.xsd"},
    {"http://www.sat.gob.mx/spei", "SPEI de terceros a terceros", ""},
};

// The bundle written for each set: imports only.
std::string Paquete(Complementos complementos) {
  std::string xsd =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "elementFormDefault=\"qualified\">\n";
  auto importar = [&](std::string_view ns, std::string_view archivo) {
    xsd += "  <xs:import namespace=\"" + std::string(ns) + "\" schemaLocation=\"" +
           std::string(archivo) + "\"/>\n";
  };
  importar("http://www.sat.gob.mx/cfd/4", "cfdv40.xsd");
  if (complementos != Complementos::ninguno) {
    for (const ComplementoSat& c : kComplementos) {
      if (c.archivo.empty() || (c.grande && complementos != Complementos::todos)) continue;
      importar(c.ns, c.archivo);
    }
  }
  xsd += "</xs:schema>\n";
  return xsd;
}

}  // namespace

const ComplementoSat* BuscarComplementoSat(std::string_view ns) {
  for (const ComplementoSat& c : kComplementos) {
    if (c.ns == ns) return &c;
  }
  return nullptr;
}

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
    for (const Fila& f : cat[t.tabla].Filas()) claves.emplace(f[t.columna]);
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

namespace {

// The foreign-trade catalogues (catComExt.xsd) with the tariff codes
// (26,045 keys) held to their form, eight or ten digits: the schema engine
// tries enumerations one by one (a document of ten merchandises spent 95% of
// its check there), and a pattern of every key compiles in seconds. The
// rule CCE161 looks the key up in the catalogue.
std::string CatalogoComExt(std::string_view texto) {
  const size_t tipo = texto.find("<xs:simpleType name=\"c_FraccionArancelaria\"");
  const size_t fin = texto.find("</xs:simpleType>", tipo);
  constexpr std::string_view kValor = "<xs:enumeration ";
  const size_t primera = texto.find(kValor, tipo);
  const size_t ultima = texto.rfind(kValor, fin);
  if (tipo == std::string_view::npos || fin == std::string_view::npos || primera > fin ||
      ultima < primera) {
    return std::string(texto);
  }
  return std::string(texto.substr(0, primera)) + "<xs:pattern value=\"[0-9]{8}([0-9]{2})?\"/>" +
         std::string(texto.substr(texto.find("/>", ultima) + 2));
}

}  // namespace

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
    std::string comext;
    std::vector<cfdi::xml::ArchivoEsquema> archivos;
    archivos.push_back({"cfdi40-paquete.xsd", paquete});
    archivos.push_back({"catalogos/catCFDI.xsd", catalogo});
    for (size_t i = 0; i < datos::kNumEsquemas; ++i) {
      std::string_view texto = datos::kEsquemas[i].texto;
      if (datos::kEsquemas[i].ruta == "catalogos/catComExt.xsd") {
        comext = CatalogoComExt(texto);
        texto = comext;
      }
      archivos.push_back({datos::kEsquemas[i].ruta, texto});
    }
    c.esquema = cfdi::xml::Esquema::Compilar("cfdi40-paquete.xsd", archivos, &c.error);
  });
  if (!c.esquema && error != nullptr) *error = c.error;
  return c.esquema.get();
}

}  // namespace zorbel::sat

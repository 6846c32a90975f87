#include "facturacion/auditoria_sat.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "db/auditoria_sat.h"
#include "db/cancelacion.h"
#include "db/consultas.h"
#include "facturacion/cancelacion.h"
#include "facturacion/procedimiento.h"
#include "util/file.h"
#include "util/strings.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

// Seconds from 1970-01-01 of a wall-clock time (its own zone: only
// differences are taken).
int64_t Segundos(const util::DateTime& t) {
  using namespace std::chrono;
  const sys_days dia{year{t.year} / month{static_cast<unsigned>(t.month)} /
                     day{static_cast<unsigned>(t.day)}};
  return dia.time_since_epoch().count() * int64_t{86400} + t.hour * 3600 + t.minute * 60 + t.second;
}

// A field of the progress file: no tab or line break inside.
std::string Campo(std::string s) {
  for (char& c : s) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

// One answer of the progress file: asked at `cuando`, while the books said
// `libros` of the document's cancellation.
struct Guardada {
  util::DateTime cuando;
  stamping::EstadoCfdi estado;
  std::string libros;
};

// The progress file: one line per answer,
//   UUID TAB asked-at TAB CodigoEstatus TAB Estado TAB EsCancelable TAB
//   EstatusCancelacion TAB the books' state then TAB .
// the closing "." tells a whole line from one cut by a kill. The last line
// of a UUID wins.
std::map<std::string, Guardada> LeerAvance(const fs::path& archivo) {
  std::map<std::string, Guardada> out;
  // Read only when a regular file of bounded size: anything else at its
  // name is no progress, and everything is asked again.
  const std::optional<std::string> texto = util::ReadInputFile(archivo, nullptr);
  if (!texto) return out;
  std::istringstream in(*texto);
  std::string linea;
  while (std::getline(in, linea)) {
    std::vector<std::string> c;
    size_t desde = 0;
    for (size_t tab; (tab = linea.find('\t', desde)) != std::string::npos; desde = tab + 1) {
      c.push_back(linea.substr(desde, tab - desde));
    }
    c.push_back(linea.substr(desde));
    if (c.size() != 8 || c[7] != ".") continue;
    Guardada g;
    if (!LeerFechaTimbrado(c[1], &g.cuando)) continue;
    g.estado.respondio = true;
    g.estado.codigo_estatus = c[2];
    g.estado.estado = c[3];
    g.estado.es_cancelable = c[4];
    g.estado.estatus_cancelacion = c[5];
    g.libros = c[6];
    out[util::ToUpperAscii(c[0])] = std::move(g);
  }
  return out;
}

std::string TextoSat(const stamping::EstadoCfdi& e) {
  if (!e.Encontrado()) return "No Encontrado (" + e.codigo_estatus + ")";
  return e.estatus_cancelacion.empty() ? e.estado : e.estado + ", " + e.estatus_cancelacion;
}

}  // namespace

const char* NombreDiferencia(ClaseDiferencia c) {
  switch (c) {
    case ClaseDiferencia::cancelada_en_sat:
      return "cancelada_en_sat";
    case ClaseDiferencia::en_proceso_en_sat:
      return "cancelacion_en_proceso_en_sat";
    case ClaseDiferencia::vigente_en_sat:
      return "vigente_en_sat";
    case ClaseDiferencia::sin_solicitud:
      return "sin_solicitud_en_sat";
    case ClaseDiferencia::no_encontrada:
      return "no_encontrada_en_sat";
  }
  return "";
}

std::optional<DiferenciaSat> CompararConSat(const DocumentoLibros& d,
                                            const stamping::EstadoCfdi& sat,
                                            const util::DateTime& ahora) {
  DiferenciaSat dif{
      ClaseDiferencia::no_encontrada, d.Folio, d.UUID, TextoSat(sat), d.EstadoCancelacion, {}};
  const std::string completar = "zorbel-admin pendientes --completar " + d.Folio;
  const std::string cancelar = "zorbel-admin cancelar " + d.Folio + " --motivo 02";
  const bool en_proceso = d.EstadoCancelacion == db::kEnProceso;
  const bool cancelada = d.EstadoCancelacion == db::kCancelada;
  if (!sat.Encontrado()) {
    dif.remedio = "pregunte a su PAC por el UUID " + d.UUID +
                  ": si no lo timbró, el documento no vale ante el SAT";
    if (Segundos(ahora) - Segundos(d.FechaFactura) < 72 * 3600) {
      dif.remedio =
          "emitida hace menos de 72 horas: el SAT puede no conocerla todavía; revise "
          "de nuevo después y, si sigue sin aparecer, " +
          dif.remedio;
    }
    return dif;
  }
  if (sat.estado == "Cancelado") {
    if (cancelada) return std::nullopt;
    dif.clase = ClaseDiferencia::cancelada_en_sat;
    dif.remedio = en_proceso ? completar
                             : cancelar +
                                   " (el SAT contesta que ya está cancelada y aquí queda "
                                   "registrada)";
    return dif;
  }
  // In force at the SAT (Vigente), perhaps with a request in process.
  const bool solicitud_en_sat = sat.estatus_cancelacion == "En proceso";
  if (cancelada) {
    dif.clase = ClaseDiferencia::vigente_en_sat;
    dif.remedio = "pregunte a su PAC, con el acuse de cancelación (el archivo …" + d.Folio +
                  "__Acuse.xml de la carpeta de facturas), por qué el SAT la tiene vigente";
    return dif;
  }
  if (en_proceso) {
    if (solicitud_en_sat) return std::nullopt;
    dif.clase = ClaseDiferencia::sin_solicitud;
    dif.remedio = completar;
    return dif;
  }
  if (solicitud_en_sat) {
    dif.clase = ClaseDiferencia::en_proceso_en_sat;
    dif.remedio = cancelar + " (el SAT contesta que ya tiene la solicitud y aquí queda en proceso)";
    return dif;
  }
  return std::nullopt;
}

ResultadoAuditoriaSat AuditarConSat(db::Database& bd, const std::string& url,
                                    stamping::HttpTransport& transporte, Espera& espera,
                                    const util::Clock& reloj, const OpcionesAuditoriaSat& o,
                                    const std::function<void(const AvanceAuditoriaSat&)>& avance) {
  std::vector<DocumentoLibros> documentos;
  for (const db::Row& r : bd.Query(db::sql::kTimbradasDesde, {{"desde", o.desde}})) {
    DocumentoLibros d;
    d.IDFactura = r.StrictInt("idfactura");
    d.Folio = util::Trim(r.Text("serie")) + std::to_string(r.IntOr("numfactura", 0));
    d.UUID = util::ToUpperAscii(util::Trim(r.Text("uuid")));
    d.TipoComprobante = util::Trim(r.Text("tipocomprobante"));
    d.EstadoCancelacion = r.Text("estadocancelacion");
    d.FechaFactura = FechaGuardada(r.Text("fechafactura"));
    documentos.push_back(std::move(d));
  }

  ResultadoAuditoriaSat res;
  res.total = documentos.size();
  const std::map<std::string, Guardada> guardadas = LeerAvance(o.archivo_avance);
  std::ofstream registro;
  const int pausa_ms = 1000 / std::max(1, o.consultas_por_segundo);
  bool pedida_antes = false;
  for (size_t i = 0; i < documentos.size(); ++i) {
    const DocumentoLibros& d = documentos[i];
    const util::DateTime ahora = reloj.Now();
    stamping::EstadoCfdi sat;
    bool de_antes = false;
    // A kept answer is taken while the books still say what they said when
    // it came (a cancellation recorded since is asked about again).
    if (auto g = guardadas.find(d.UUID);
        g != guardadas.end() && g->second.libros == d.EstadoCancelacion &&
        Segundos(ahora) - Segundos(g->second.cuando) >= 0 &&
        Segundos(ahora) - Segundos(g->second.cuando) < int64_t{o.horas_vigencia} * 3600) {
      sat = g->second.estado;
      de_antes = true;
      ++res.retomados;
    } else {
      std::string xml;
      if (const std::optional<db::Row> x =
              bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{d.IDFactura}}})) {
        xml = x->Text("xml");
      }
      const std::string expresion = ExpresionImpresa(xml);
      if (expresion.empty()) {
        // Nothing the service could be asked with: the stored XML is not a
        // stamped CFDI (`auditar` reports that); it is not the SAT's word.
        avance({i + 1, documentos.size(), d.Folio, "sin XML timbrado", false});
        continue;
      }
      if (pedida_antes) espera.Esperar(pausa_ms);
      pedida_antes = true;
      sat = stamping::ConsultarEstadoCfdi(url, expresion, transporte);
      if (!sat.respondio) {
        res.completa = false;
        res.error = sat.error;
        return res;
      }
      ++res.consultados;
      if (!registro.is_open()) registro.open(o.archivo_avance, std::ios::app | std::ios::binary);
      registro << Campo(d.UUID) << '\t' << ahora.Iso() << '\t' << Campo(sat.codigo_estatus) << '\t'
               << Campo(sat.estado) << '\t' << Campo(sat.es_cancelable) << '\t'
               << Campo(sat.estatus_cancelacion) << '\t' << Campo(d.EstadoCancelacion) << "\t.\n"
               << std::flush;
    }
    avance({i + 1, documentos.size(), d.Folio, sat.Encontrado() ? sat.estado : "No Encontrado",
            de_antes});
    if (std::optional<DiferenciaSat> dif = CompararConSat(d, sat, ahora)) {
      res.diferencias.push_back(std::move(*dif));
    }
  }
  registro.close();
  std::error_code ec;
  fs::remove(o.archivo_avance, ec);
  return res;
}

}  // namespace zorbel::facturacion

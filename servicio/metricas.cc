/*
 * Turns each answered request into counters kept under one mutex, and writes them out as
 * Prometheus text on demand. Registrar reduces the path to its pattern, counts the request by
 * pattern and HTTP status, counts a document by kind and result unless the answer was a replay,
 * and drops the duration into one non-cumulative bucket. Texto adds the buckets up as it prints,
 * so each printed bucket line is cumulative, as the histogram type expects.
 */
#include "servicio/metricas.h"

#include <array>
#include <charconv>
#include <sstream>
#include <string_view>

#include "util/locale_numerico.h"

namespace zorbel::servicio {

namespace {

// Upper bounds in seconds, paired by index with their printed form in kLimitesTexto, so the le
// label reads exactly as written here rather than as a formatted double.
constexpr std::array<double, 8> kLimites = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
constexpr std::array<const char*, 8> kLimitesTexto = {"0.05", "0.1", "0.25", "0.5",
                                                      "1",    "2.5", "5",    "10"};

// A label's value as the format asks: backslash, quote and line break escaped.
std::string Etiqueta(std::string_view valor) {
  std::string out;
  for (char c : valor) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string PatronDeRuta(const std::string& ruta) {
  static constexpr std::string_view kFijas[] = {
      "/v1/facturas",   "/v1/pagos", "/v1/notas-credito", "/v1/cancelaciones", "/v1/saldos",
      "/v1/pendientes", "/v1/salud", "/v1/recargar",      "/v1/metricas"};
  for (std::string_view f : kFijas) {
    if (ruta == f) return ruta;
  }
  // "/v1/documentos/A12" leaves resto "A12" with no slash, which gives the {folio} pattern;
  // "/v1/documentos/" leaves resto empty and ends as "otra".
  constexpr std::string_view kDocumentos = "/v1/documentos/";
  if (ruta.starts_with(kDocumentos)) {
    const std::string_view resto = std::string_view(ruta).substr(kDocumentos.size());
    const size_t barra = resto.find('/');
    if (!resto.empty() && barra == std::string_view::npos) return "/v1/documentos/{folio}";
    // A slash right after the prefix ("/v1/documentos//xml") or any file other than xml or pdf
    // ("/v1/documentos/A12/", "/v1/documentos/A12/zip") falls through to "otra".
    if (barra != 0 && barra != std::string_view::npos) {
      const std::string_view archivo = resto.substr(barra + 1);
      if (archivo == "xml" || archivo == "pdf") {
        return "/v1/documentos/{folio}/" + std::string(archivo);
      }
    }
  }
  return "otra";
}

void Metricas::Registrar(const std::string& ruta, const Respuesta& r, double segundos) {
  const std::string patron = PatronDeRuta(ruta);
  std::lock_guard<std::mutex> lock(mutex_);
  ++peticiones_[{patron, r.estado_http}];
  if (!r.documento.empty() && !r.repetida) ++documentos_[{r.documento, r.resultado}];
  size_t i = 0;
  while (i < kLimites.size() && segundos > kLimites[i]) ++i;
  if (i < kLimites.size()) ++cubetas_[i];
  ++cuenta_;
  suma_ += segundos;
}

std::string Metricas::Texto() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::ostringstream out;
  out << "# HELP zorbel_servicio_documentos_total Documentos atendidos, por tipo y resultado.\n"
         "# TYPE zorbel_servicio_documentos_total counter\n";
  for (const auto& [clave, n] : documentos_) {
    out << "zorbel_servicio_documentos_total{documento=\"" << Etiqueta(clave.first)
        << "\",resultado=\"" << Etiqueta(clave.second) << "\"} " << n << "\n";
  }
  out << "# HELP zorbel_servicio_peticiones_total Peticiones contestadas, por ruta y estado "
         "HTTP.\n"
         "# TYPE zorbel_servicio_peticiones_total counter\n";
  for (const auto& [clave, n] : peticiones_) {
    out << "zorbel_servicio_peticiones_total{ruta=\"" << Etiqueta(clave.first) << "\",estado=\""
        << clave.second << "\"} " << n << "\n";
  }
  out << "# HELP zorbel_servicio_duracion_segundos Tiempo de cada petición.\n"
         "# TYPE zorbel_servicio_duracion_segundos histogram\n";
  // Running total: buckets 2, 1, 0, ... print as 2, 3, 3, ...
  uint64_t acumulado = 0;
  for (size_t i = 0; i < kLimites.size(); ++i) {
    acumulado += cubetas_[i];
    out << "zorbel_servicio_duracion_segundos_bucket{le=\"" << kLimitesTexto[i] << "\"} "
        << acumulado << "\n";
  }
  // Both the +Inf bucket and the count are cuenta_, since every registered request falls at or
  // under +Inf.
  out << "zorbel_servicio_duracion_segundos_bucket{le=\"+Inf\"} " << cuenta_ << "\n"
      << "zorbel_servicio_duracion_segundos_sum "
      << util::FormatoDouble(suma_, std::chars_format::general, 9) << "\n"
      << "zorbel_servicio_duracion_segundos_count " << cuenta_ << "\n";
  return out.str();
}

}  // namespace zorbel::servicio

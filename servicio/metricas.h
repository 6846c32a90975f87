#pragma once
// What the service has done, as Prometheus reads it (text format 0.0.4):
// documents by kind and result, requests by path and status, and how long
// the requests took. Counted in memory from the start of the process.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "servicio/operaciones.h"

namespace zorbel::servicio {

// The path's pattern, so that a label never grows with the folios asked:
// "/v1/documentos/A12/xml" → "/v1/documentos/{folio}/xml"; a path the
// service does not know → "otra".
std::string PatronDeRuta(const std::string& ruta);

class Metricas {
 public:
  // One answered request on `ruta` (as asked) with its answer and the
  // seconds it took. A document counts when the answer issued or tried one
  // (`documento` set) and is not the replay of an earlier request.
  void Registrar(const std::string& ruta, const Respuesta& r, double segundos);

  // Everything counted so far, in Prometheus' text format.
  std::string Texto() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, uint64_t> documentos_;  // kind, result
  std::map<std::pair<std::string, int>, uint64_t> peticiones_;          // path, status
  std::vector<uint64_t> cubetas_ = std::vector<uint64_t>(8, 0);         // not cumulative
  uint64_t cuenta_ = 0;
  double suma_ = 0;
};

}  // namespace zorbel::servicio

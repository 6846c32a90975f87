#pragma once
// The request folder, for an ERP that can only write files: each NAME.json
// dropped in it (written complete under another name, then renamed in)
// holds {"operacion": "facturas|pagos|notas-credito|cancelaciones",
// "clave": "K", "cuerpo": {...}}; the service answers it as it would the
// POST of that operation with Idempotency-Key K (by default NAME), writes
// NAME.respuesta.json = {"estado_http": 201, "respuesta": {...}} beside it
// and moves the request to hechos/. The answer is written before the move:
// a request found again after a stop is answered again from its key, never
// issued twice.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "servicio/operaciones.h"
#include "servicio/servidor.h"

namespace zorbel::servicio {

inline constexpr int kIntervaloBandejaMs = 200;

class Bandeja {
 public:
  Bandeja(std::filesystem::path carpeta, Operaciones& operaciones, Cupo& cupo, Registro& registro);
  ~Bandeja();
  Bandeja(const Bandeja&) = delete;
  Bandeja& operator=(const Bandeja&) = delete;

  // Checks the folder and makes its hechos/; false with the Spanish reason
  // when it is missing or cannot be written.
  bool Preparar(std::string* error);

  // Answers every request waiting, in the order of their names; how many.
  int Revisar();

  // Looks at the folder every kIntervaloBandejaMs on a thread of its own.
  void Iniciar();
  // Stops looking once the request in hand is answered.
  void Detener();

 private:
  void Atender(const std::filesystem::path& solicitud);

  std::filesystem::path carpeta_;
  Operaciones& operaciones_;
  Cupo& cupo_;
  Registro& registro_;
  std::set<std::string> atascadas_;  // answered, but could not be moved to hechos/
  std::mutex mutex_;
  std::condition_variable parar_;
  bool detener_ = false;
  std::thread hilo_;
};

}  // namespace zorbel::servicio

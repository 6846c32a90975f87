#pragma once
// For the tests of the server and the request folder: an Operaciones that
// records what it was handed, answers what the test set, and can hold a
// request until the test lets it go.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "servicio/operaciones.h"

namespace zorbel::servicio {

class OperacionesFalsas : public Operaciones {
 public:
  Respuesta Atender(const Peticion& p) override {
    std::unique_lock<std::mutex> lock(mutex_);
    recibidas_.push_back(p);
    ++dentro_;
    maximo_dentro_ = std::max(maximo_dentro_, dentro_);
    cambio_.notify_all();
    cambio_.wait(lock, [&] { return !retener_; });
    --dentro_;
    if (lanzar_) throw std::runtime_error("pila agotada en el puesto 2");
    return respuesta_;
  }
  std::string Recargar() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++recargas_;
    return motivo_recarga_;
  }

  void Contestar(Respuesta r) {
    std::lock_guard<std::mutex> lock(mutex_);
    respuesta_ = std::move(r);
  }
  void FallarRecarga(std::string motivo) {
    std::lock_guard<std::mutex> lock(mutex_);
    motivo_recarga_ = std::move(motivo);
  }
  // Atender throws, as it promises it never does.
  void Lanzar() {
    std::lock_guard<std::mutex> lock(mutex_);
    lanzar_ = true;
  }
  // Requests wait inside Atender until Soltar.
  void Retener() {
    std::lock_guard<std::mutex> lock(mutex_);
    retener_ = true;
  }
  void Soltar() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      retener_ = false;
    }
    cambio_.notify_all();
  }
  // Waits until `n` requests are inside Atender at once.
  void EsperarDentro(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    cambio_.wait(lock, [&] { return dentro_ >= n; });
  }
  std::vector<Peticion> Recibidas() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recibidas_;
  }
  int MaximoDentro() {
    std::lock_guard<std::mutex> lock(mutex_);
    return maximo_dentro_;
  }
  int Recargas() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recargas_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cambio_;
  std::vector<Peticion> recibidas_;
  Respuesta respuesta_ = [] {
    Respuesta r;
    r.cuerpo = R"({"ok":true})";
    return r;
  }();
  std::string motivo_recarga_;
  bool retener_ = false, lanzar_ = false;
  int dentro_ = 0, maximo_dentro_ = 0, recargas_ = 0;
};

}  // namespace zorbel::servicio

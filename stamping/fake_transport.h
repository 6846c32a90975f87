#pragma once
// A transport for tests: records every request and hands back the answers
// it was given, in order (the last one again once they run out).

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stamping/http_transport.h"

namespace zorbel::stamping {

class FakeTransport final : public HttpTransport {
 public:
  struct Peticion {
    std::string url;
    EncabezadosHttp encabezados;
    std::string cuerpo;
  };

  // Queues an answer with that status and body.
  void Responder(long estado, std::string cuerpo) {
    RespuestaHttp r;
    r.estado = estado;
    r.cuerpo = std::move(cuerpo);
    respuestas_.push_back(std::move(r));
  }
  // Queues an answer made from the request body when it comes.
  void ResponderCon(std::function<RespuestaHttp(const std::string& cuerpo)> hacer) {
    respuestas_.emplace_back();
    hacedores_.resize(respuestas_.size());
    hacedores_.back() = std::move(hacer);
  }
  // Queues a failure with no answer.
  void Fallar(FalloHttp fallo, std::string error) {
    RespuestaHttp r;
    r.fallo = fallo;
    r.error = std::move(error);
    respuestas_.push_back(std::move(r));
  }

  RespuestaHttp Post(const std::string& url, const EncabezadosHttp& encabezados,
                     std::string_view cuerpo) override {
    peticiones_.push_back({url, encabezados, std::string(cuerpo)});
    if (respuestas_.empty()) {
      RespuestaHttp r;
      r.fallo = FalloHttp::conexion;
      r.error = "Sin respuesta preparada";
      return r;
    }
    size_t i = std::min(siguiente_, respuestas_.size() - 1);
    ++siguiente_;
    if (i < hacedores_.size() && hacedores_[i]) return hacedores_[i](std::string(cuerpo));
    return respuestas_[i];
  }

  const std::vector<Peticion>& Peticiones() const { return peticiones_; }

 private:
  std::vector<RespuestaHttp> respuestas_;
  std::vector<std::function<RespuestaHttp(const std::string&)>> hacedores_;
  size_t siguiente_ = 0;
  std::vector<Peticion> peticiones_;
};

}  // namespace zorbel::stamping

#pragma once
// Test doubles of the run's outside world, shared by the app tests: a prompt
// that records what it is asked and answers as told, and a certificate and
// key reader that always succeeds.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "facturacion/certificado_llave.h"
#include "facturacion/prompt.h"

namespace zorbel::facturacion {

class PromptGrabado final : public Prompt {
 public:
  void Mostrar(const std::string& m) override { mostrados.push_back(m); }
  // Answers `respuesta` when set, else the default the caller gives.
  Respuesta Preguntar(const std::string& pregunta, const std::string& titulo,
                      const std::string& clave, Respuesta por_omision) override {
    preguntas.push_back(titulo + "|" + pregunta + "|" + clave);
    omision = por_omision;
    return respuesta.value_or(por_omision);
  }
  std::optional<std::string> PedirTexto(const std::string& pregunta, bool secreto) override {
    pedidos.push_back(pregunta);
    secretos.push_back(secreto);
    return texto;
  }

  std::optional<Respuesta> respuesta;  // answer to every question
  std::optional<std::string> texto;    // answer to every text request
  std::optional<Respuesta> omision;    // the default of the last question
  std::vector<std::string> mostrados, preguntas, pedidos;
  std::vector<bool> secretos;
};

// Reads the SAT test CSD's data from any file and opens any key.
class CriptoFija final : public Criptografia {
 public:
  CertificadoLeido LeerCertificado(const std::filesystem::path&) override {
    // 2023-05-18 to 2027-05-18; no parsed certificate: the seal reads the file.
    return {"30001000000500003416", 1684410231, 1810640631, 2, nullptr};
  }
  // A key object holding no key: enough for the steps that only open it.
  std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(const std::filesystem::path&,
                                                         const std::string&) override {
    return std::make_shared<const crypto::LlaveAbierta>();
  }
  std::string RevisarLlave(const crypto::TX509Certificate&, const crypto::LlaveAbierta&,
                           const util::DateTime&) override {
    return "";
  }
};

}  // namespace zorbel::facturacion

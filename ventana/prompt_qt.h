#pragma once
// The run's questions and messages as modal dialogs of the window.

#include <optional>
#include <string>

#include "facturacion/prompt.h"

class QWidget;

namespace zorbel::ventana {

class PromptQt final : public facturacion::Prompt {
 public:
  // `padre` may be null; it must outlive this object otherwise.
  explicit PromptQt(QWidget* padre = nullptr) : padre_(padre) {}
  void set_padre(QWidget* padre) { padre_ = padre; }

  void Mostrar(const std::string& mensaje) override;
  void Advertir(const std::string& mensaje) override;
  facturacion::Respuesta Preguntar(const std::string& pregunta, const std::string& titulo,
                                   const std::string& clave_ajuste,
                                   facturacion::Respuesta por_omision) override;
  std::optional<std::string> PedirTexto(const std::string& pregunta, bool secreto) override;

 private:
  QWidget* padre_;
};

}  // namespace zorbel::ventana

#pragma once
// Every question and message box of the run goes through this interface. On a
// terminal the questions are asked; unattended runs take the answers from the
// settings, and the question and its answer go into the run's messages so
// that nothing blocks.

#include <optional>
#include <string>

namespace zorbel::facturacion {

enum class Respuesta { si, no };

class Prompt {
 public:
  virtual ~Prompt() = default;
  // A message box: shown and acknowledged.
  virtual void Mostrar(const std::string& mensaje) = 0;
  // A message box that warns: something typed cannot be used as it is.
  virtual void Advertir(const std::string& mensaje) { Mostrar(mensaje); }
  // A yes/no question. `clave_ajuste` names the setting that answers it when
  // no one is there to ask; `por_omision` is the answer when that setting is
  // absent.
  virtual Respuesta Preguntar(const std::string& pregunta, const std::string& titulo,
                              const std::string& clave_ajuste, Respuesta por_omision) = 0;
  // A text input box (a password when `secreto`: not echoed, never logged).
  // Empty when cancelled or when no one is there to answer.
  virtual std::optional<std::string> PedirTexto(const std::string& pregunta, bool secreto) = 0;
};

}  // namespace zorbel::facturacion

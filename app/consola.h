#pragma once
// The two ways the run talks to a person: on a terminal it asks; without one
// (an ERP calling the program) the answers come from the settings and every
// question, with the answer taken, is written to the message stream so that
// nothing blocks.

#include <iosfwd>

#include "facturacion/prompt.h"
#include "util/settings.h"

namespace zorbel::app {

class TerminalPrompt final : public facturacion::Prompt {
 public:
  // Questions are read from `in` and written to `out` (the terminal).
  TerminalPrompt(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
  void Mostrar(const std::string& mensaje) override;
  facturacion::Respuesta Preguntar(const std::string& pregunta, const std::string& titulo,
                                   const std::string& clave_ajuste,
                                   facturacion::Respuesta por_omision) override;
  std::optional<std::string> PedirTexto(const std::string& pregunta, bool secreto) override;

 private:
  std::istream& in_;
  std::ostream& out_;
};

class UnattendedPrompt final : public facturacion::Prompt {
 public:
  UnattendedPrompt(const util::Settings& settings, std::ostream& mensajes)
      : settings_(settings), mensajes_(mensajes) {}
  void Mostrar(const std::string& mensaje) override;
  facturacion::Respuesta Preguntar(const std::string& pregunta, const std::string& titulo,
                                   const std::string& clave_ajuste,
                                   facturacion::Respuesta por_omision) override;
  // No one can type: always empty.
  std::optional<std::string> PedirTexto(const std::string& pregunta, bool secreto) override;

 private:
  const util::Settings& settings_;
  std::ostream& mensajes_;
};

// True when standard input and standard error are both a terminal.
bool HayTerminal();

}  // namespace zorbel::app

#include "app/consola.h"

#include <iostream>
#include <string>

#include "util/strings.h"
#include "util/terminal.h"

namespace zorbel::app {

using facturacion::Respuesta;

bool HayTerminal() {
  return util::HayTerminal();
}

void TerminalPrompt::Mostrar(const std::string& mensaje) {
  out_ << mensaje << "\n[Enter] " << std::flush;
  std::string ignored;
  std::getline(in_, ignored);
}

Respuesta TerminalPrompt::Preguntar(const std::string& pregunta, const std::string& titulo,
                                    const std::string&, Respuesta) {
  out_ << titulo << ": " << pregunta << " [s/N] " << std::flush;
  std::string line;
  if (!std::getline(in_, line)) return Respuesta::no;
  std::string a = util::ToLowerAscii(util::Trim(line));
  return (a == "s" || a == "si" || a == "sí" || a == "y" || a == "yes") ? Respuesta::si
                                                                        : Respuesta::no;
}

std::optional<std::string> TerminalPrompt::PedirTexto(const std::string& pregunta, bool secreto) {
  out_ << pregunta << ' ' << std::flush;
  std::string line;
  bool ok;
  if (secreto) {
    util::SinEco quiet;
    ok = static_cast<bool>(std::getline(in_, line));
    out_ << '\n';
  } else {
    ok = static_cast<bool>(std::getline(in_, line));
  }
  if (!ok) return std::nullopt;
  return line;
}

void UnattendedPrompt::Mostrar(const std::string& mensaje) {
  mensajes_ << "zorbel: " << mensaje << '\n';
}

Respuesta UnattendedPrompt::Preguntar(const std::string& pregunta, const std::string& titulo,
                                      const std::string& clave_ajuste, Respuesta por_omision) {
  bool si = settings_.GetBool(clave_ajuste, por_omision == Respuesta::si);
  mensajes_ << "zorbel: " << titulo << ": " << pregunta << " -> " << (si ? "Sí" : "No")
            << " (ajuste " << clave_ajuste << ")\n";
  return si ? Respuesta::si : Respuesta::no;
}

std::optional<std::string> UnattendedPrompt::PedirTexto(const std::string& pregunta, bool) {
  mensajes_ << "zorbel: " << pregunta << " -> sin respuesta (corrida desatendida)\n";
  return std::nullopt;
}

}  // namespace zorbel::app

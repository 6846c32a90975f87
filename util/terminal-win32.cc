/*
 * Detects a console on Windows by whether GetConsoleMode succeeds on the standard handles. SinEco
 * saves the input console mode and restores it when it goes.
 */
#include "util/sistema_win32.h"
#include "util/terminal.h"

namespace zorbel::util {

bool HayTerminal() {
  DWORD modo = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modo) &&
         ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &modo);
}

bool EntradaEsTerminal() {
  DWORD modo = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &modo);
}

SinEco::SinEco() {
  const HANDLE entrada = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD modo = 0;
  if (::GetConsoleMode(entrada, &modo)) {
    guardado_ = modo;
    // Only the echo bit is cleared; line input and the other mode bits stay as they were.
    activo_ = ::SetConsoleMode(entrada, modo & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
  }
}

SinEco::~SinEco() {
  if (activo_) ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(guardado_));
}

}  // namespace zorbel::util

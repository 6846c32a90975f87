/*
 * Detects a terminal with isatty and hides typed input through termios. SinEco saves the local
 * flags, clears only ECHO, and puts the saved flags back in its destructor.
 */
#include <termios.h>
#include <unistd.h>

#include "util/terminal.h"

namespace zorbel::util {

bool HayTerminal() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
}

bool EntradaEsTerminal() {
  return ::isatty(STDIN_FILENO);
}

SinEco::SinEco() {
  termios modo{};
  if (::tcgetattr(STDIN_FILENO, &modo) == 0) {
    guardado_ = modo.c_lflag;
    modo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    activo_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &modo) == 0;
  }
}

SinEco::~SinEco() {
  termios modo{};
  // Only restores when the constructor's change succeeded.
  if (activo_ && ::tcgetattr(STDIN_FILENO, &modo) == 0) {
    modo.c_lflag = static_cast<tcflag_t>(guardado_);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &modo);
  }
}

}  // namespace zorbel::util

#pragma once
// The console a person types at: whether there is one, and typing without
// echo (a password). Its UTF-8 is set by util::PrepararProceso.

namespace zorbel::util {

// True when standard input and standard error are both a terminal (a
// console on Windows): a person is there to answer.
bool HayTerminal();

// True when standard input is a terminal (a console on Windows): what is
// typed there can be hidden.
bool EntradaEsTerminal();

// Turns the echo of what is typed on standard input off for its lifetime;
// nothing changes when standard input is no terminal.
class SinEco {
 public:
  SinEco();
  ~SinEco();
  SinEco(const SinEco&) = delete;
  SinEco& operator=(const SinEco&) = delete;

 private:
  unsigned long guardado_ = 0;  // the console mode (Windows) or local flags (POSIX) before
  bool activo_ = false;
};

}  // namespace zorbel::util

#pragma once
// The two platform services of the issuance that are not files or sockets:
// the fixed pauses around the external stamping program and the start of
// that program. Behind interfaces so that tests neither sleep nor start
// anything.

#include <filesystem>
#include <string>
#include <vector>

namespace zorbel::app {

class Espera {
 public:
  virtual ~Espera() = default;
  // Returns after at least `milisegundos`.
  virtual void Esperar(int milisegundos) = 0;
};

class EsperaReal final : public Espera {
 public:
  void Esperar(int milisegundos) override;
};

class ArranqueProgramas {
 public:
  virtual ~ArranqueProgramas() = default;
  // Starts `programa` with `parametros` as its one argument and returns
  // without waiting for it. False, with the reason in `*error`, when the
  // program could not be started (missing, not executable).
  virtual bool Abrir(const std::filesystem::path& programa, const std::string& parametros,
                     std::string* error) = 0;
};

// Starts the program as a child process that is not waited for.
class ArranqueReal final : public ArranqueProgramas {
 public:
  bool Abrir(const std::filesystem::path& programa, const std::string& parametros,
             std::string* error) override;
};

// For tests: never sleeps, never starts anything; records what was asked.
class EsperaFalsa final : public Espera {
 public:
  void Esperar(int milisegundos) override { esperas.push_back(milisegundos); }
  std::vector<int> esperas;
};

class ArranqueFalso final : public ArranqueProgramas {
 public:
  struct Llamada {
    std::filesystem::path programa;
    std::string parametros;
  };
  bool Abrir(const std::filesystem::path& programa, const std::string& parametros,
             std::string* error) override {
    llamadas.push_back({programa, parametros});
    if (!resultado && error != nullptr) *error = "No existe el archivo";
    return resultado;
  }
  bool resultado = true;
  std::vector<Llamada> llamadas;
};

}  // namespace zorbel::app

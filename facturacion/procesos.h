#pragma once
// The two platform services of the issuance that are not files or sockets:
// pauses and running the external stamping program. Behind interfaces so that tests neither sleep
// nor start anything.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zorbel::facturacion {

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
  // Runs `programa` with `argumentos` (no shell: each is one argument as
  // given) and waits for it at most `limite_ms`. True when it ended with
  // code 0; false with the reason in `*error` when it could not be started,
  // ended with another code or a signal, or was stopped (SIGKILL) at the
  // limit.
  virtual bool Ejecutar(const std::filesystem::path& programa,
                        const std::vector<std::string>& argumentos, int limite_ms,
                        std::string* error) = 0;
};

class ArranqueReal final : public ArranqueProgramas {
 public:
  bool Ejecutar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                int limite_ms, std::string* error) override;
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
    std::vector<std::string> argumentos;
    int limite_ms = 0;
  };
  bool Ejecutar(const std::filesystem::path& programa, const std::vector<std::string>& argumentos,
                int limite_ms, std::string* error) override {
    llamadas.push_back({programa, argumentos, limite_ms});
    if (al_ejecutar) al_ejecutar();
    if (!resultado && error != nullptr) *error = "terminó con el código 1";
    return resultado;
  }
  bool resultado = true;
  std::function<void()> al_ejecutar;  // what the program does (writes its file)
  std::vector<Llamada> llamadas;
};

}  // namespace zorbel::facturacion

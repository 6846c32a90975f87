#include "util/por_hilo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace zorbel::util {
namespace {

std::atomic<int> destruidos{0};
std::atomic<int> danados{0};

// Owns heap memory, as the complement holders and the QR painter do, and
// checks at its end that it is still what its thread left.
struct DelHiloDePrueba {
  std::string texto;
  std::string esperado;
  ~DelHiloDePrueba() {
    if (texto != esperado) ++danados;
    ++destruidos;
  }
};

TEST(DelHiloTest, CadaHiloTieneElSuyoYLoDestruyeEnteroAlTerminar) {
  destruidos = 0;
  danados = 0;
  constexpr int kRondas = 20, kHilos = 8;
  std::atomic<int> ajenos{0};
  for (int ronda = 0; ronda < kRondas; ++ronda) {
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h) {
      hilos.emplace_back([h, &ajenos] {
        const std::string mio = "http://www.sat.gob.mx/hilo/" + std::to_string(h);
        for (int i = 0; i < 200; ++i) {
          DelHiloDePrueba& d = DelHilo<DelHiloDePrueba>();
          if (d.texto != d.esperado) ++ajenos;
          d.texto = mio + std::string(static_cast<size_t>(i % 7) * 10, 'x');
          d.esperado = d.texto;
          std::this_thread::yield();
        }
      });
    }
    for (std::thread& t : hilos) t.join();
  }
  EXPECT_EQ(ajenos, 0);
  EXPECT_EQ(danados, 0);
  EXPECT_EQ(destruidos, kRondas * kHilos);
}

}  // namespace
}  // namespace zorbel::util

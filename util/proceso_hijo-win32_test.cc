/*
 * Tests the Windows child-process helpers by starting this same test program as the child, with a
 * --gtest_filter that picks one ProcesoHijoWin32Hijo test. Each child test skips unless its
 * ZORBEL_PRUEBA_* environment variable is set, so in an ordinary run they do nothing. The parent
 * sets the variable before starting the child, so the started child finds it, and removes it
 * afterwards. The parent then checks what the child did: the arguments it wrote to a file, a sleep
 * that had to be cut short, or a marked line it printed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "util/file.h"
#include "util/plataforma.h"
#include "util/proceso_hijo.h"
#include "util/ruta.h"

namespace zorbel::util {
namespace {

// The children: this same test program, started by the tests below.
TEST(ProcesoHijoWin32Hijo, EscribeSusArgumentos) {
  // The file this variable names receives the arguments, so the parent can compare them with the
  // list it passed.
  const auto destino = VariableDeEntorno("ZORBEL_PRUEBA_ARGUMENTOS");
  if (!destino) GTEST_SKIP() << "solo como proceso hijo";
  std::string texto;
  // Each argument ends with "|\n", so an empty argument still leaves its own line; the parent
  // builds its expected text the same way.
  for (const std::string& a : ArgumentosDelPrograma(0, nullptr)) texto += a + "|\n";
  ASSERT_TRUE(WriteFileAtomic(RutaDeUtf8(*destino), texto));
}

TEST(ProcesoHijoWin32Hijo, NoTermina) {
  if (!VariableDeEntorno("ZORBEL_PRUEBA_ESPERA")) GTEST_SKIP() << "solo como proceso hijo";
  // Sleeps far past the parent's 1000 ms limit, so the parent has to kill it.
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(ProcesoHijoWin32Hijo, DiceSuPuertoYSigue) {
  if (!VariableDeEntorno("ZORBEL_PRUEBA_PUERTO")) GTEST_SKIP() << "solo como proceso hijo";
  // CRLF line ends, with an unmarked line first, check that the reader skips unmarked lines and
  // that the "\r" stays out of the returned line.
  std::fputs("arrancando\r\npuerto=4321\r\n", stdout);
  std::fflush(stdout);
  // Keeps running, so that only the parent object's destructor ends it.
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

// The local PAC's way of saying it is ready, over a pipe, in CRLF; the
// child is ended when the object goes.
TEST(ProcesoHijoWin32, LaLineaMarcadaLlegaYElHijoTermina) {
  // Set before the child starts; without it the child test would skip and print no marked line.
  ASSERT_TRUE(FijarVariableDeEntorno("ZORBEL_PRUEBA_PUERTO", "1"));
  const auto inicio = std::chrono::steady_clock::now();
  {
    ProcesoHijo hijo(
        {Utf8DeRuta(RutaDelEjecutable()), "--gtest_filter=ProcesoHijoWin32Hijo.DiceSuPuertoYSigue"},
        "puerto=");
    EXPECT_EQ(hijo.Linea(), "puerto=4321");
  }
  BorrarVariableDeEntorno("ZORBEL_PRUEBA_PUERTO");
  // Under 30 s only if the destructor ended the child instead of waiting out its 60-second sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(30));
}

// CreateProcessW and the C runtime on the other side: what arrives is what
// was sent, quotes, trailing backslashes, empty arguments and "Ñ" included.
TEST(ProcesoHijoWin32, LosArgumentosLleganEnteros) {
  // The first element selects the child test; the rest are quoting cases: a space, an empty
  // argument, embedded quotes, a trailing backslash, backslashes before a quote and non-ASCII
  // text.
  const std::vector<std::string> args = {"--gtest_filter=ProcesoHijoWin32Hijo.EscribeSusArgumentos",
                                         "con espacio",
                                         "",
                                         "di \"hola\"",
                                         "C:\\Program Files\\",
                                         "a\\\\\"b c",
                                         "ÑAAA010101AAA/ó;1;2"};
  // The file name itself contains "Ñ", so passing it through the environment and writing it in the
  // child also exercises UTF-8 paths.
  const std::filesystem::path archivo =
      std::filesystem::temp_directory_path() / RutaDeUtf8("zorbel_argumentos_Ñ.txt");
  ASSERT_TRUE(FijarVariableDeEntorno("ZORBEL_PRUEBA_ARGUMENTOS", Utf8DeRuta(archivo)));
  std::string error;
  const bool ok = EjecutarConLimite(RutaDelEjecutable(), args, 60000, &error);
  BorrarVariableDeEntorno("ZORBEL_PRUEBA_ARGUMENTOS");
  ASSERT_TRUE(ok) << error;
  std::string esperado;
  for (const std::string& a : args) esperado += a + "|\n";
  // value_or yields text that cannot match when the child wrote nothing.
  EXPECT_EQ(ReadFile(archivo).value_or("(nada)"), esperado);
  std::filesystem::remove(archivo);
}

TEST(ProcesoHijoWin32, UnProgramaQueNoTerminaSeCortaYLoDice) {
  ASSERT_TRUE(FijarVariableDeEntorno("ZORBEL_PRUEBA_ESPERA", "1"));
  std::string error;
  // A 1000 ms limit against a 60-second sleep forces the kill path and its message.
  const bool ok = EjecutarConLimite(
      RutaDelEjecutable(), {"--gtest_filter=ProcesoHijoWin32Hijo.NoTermina"}, 1000, &error);
  BorrarVariableDeEntorno("ZORBEL_PRUEBA_ESPERA");
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "no terminó en 1000 ms");
  // A program path that does not exist must also fail, leaving the system's reason in error.
  EXPECT_FALSE(EjecutarConLimite(RutaDeUtf8("C:\\no\\existe.exe"), {}, 1000, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace zorbel::util

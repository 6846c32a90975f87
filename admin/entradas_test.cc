// What zorbel-admin takes from the user before it works: the files it
// reads (regular, bounded, XML in UTF-8) and the amount of "letras".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "admin/archivos_ajenos_prueba.h"
#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using prueba::Salida;

Salida Correr(prueba::Comando cmd, const Args& args) {
  return prueba::CorrerSinAjustes(cmd, args, "clave\n");
}

// Each test gets a folder under the system temp folder named by this process's id, so runs in
// separate processes do not share files; TearDown removes it with everything in it.
class EntradasAdmin : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("zorbel_entradas_" + std::to_string(util::IdDeEsteProceso()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the path as a string so it can go straight into a command's Args.
  std::string Escribir(const std::string& nombre, const std::string& bytes) {
    util::WriteFileAtomic(dir_ / nombre, bytes);
    return (dir_ / nombre).string();
  }
  fs::path dir_;
};

// /dev/zero once grew until the process was killed and a FIFO blocked for
// ever; each command now refuses them (and folders) before reading, with
// exit 1.
TEST_F(EntradasAdmin, EveryFileInputRefusesDevicesAndFifos) {
  // Each entry pairs a path with the kind of file it is, as the expected message names it.
  std::vector<prueba::NoRegular> entradas = prueba::EntradasNoRegulares(dir_);
  // A folder is refused like the devices and FIFOs. It is created before any command runs, so the
  // check meets a real folder.
  entradas.push_back({dir_ / "carpeta", "una carpeta"});
  fs::create_directories(dir_ / "carpeta");
  // A regular file for the other input of commands that take two, so each case has just one
  // non-regular input and the message must name that path.
  const std::string bueno = Escribir("bueno.xml", "<a/>");
  for (const prueba::NoRegular& entrada : entradas) {
    const std::string f = entrada.ruta.string();
    struct Caso {
      int (*cmd)(const Args&, Contexto&);
      Args args;
    } casos[] = {
        {CmdValidar, {f}},
        {CmdCadena, {f}},
        {CmdQr, {"--cfdi", f, (dir_ / "qr.png").string()}},
        {CmdPdf, {f, (dir_ / "f.pdf").string()}},
        {CmdClientes, {"importar", f}},
        {CmdProductos, {"importar", f}},
        {CmdCertificado, {"instalar", f, bueno}},
        {CmdCertificado, {"instalar", bueno, f}},
        {CmdSellar, {"--certificado", f, "--llave", bueno, bueno, (dir_ / "s.xml").string()}},
        {CmdSellar, {"--certificado", bueno, "--llave", f, bueno, (dir_ / "s.xml").string()}},
        {CmdLlave, {f}},
        {CmdLlave, {bueno, "--certificado", f}},
    };
    for (const auto& c : casos) {
      const Salida s = Correr(c.cmd, c.args);
      // Exit code 1 and a message naming the path and its kind, for every command and every input
      // position.
      EXPECT_EQ(s.codigo, 1) << c.args[0] << ' ' << c.args[1];
      EXPECT_THAT(s.err, HasSubstr(f + " no es un archivo regular: es " + entrada.clase)) << s.err;
    }
  }
}

// libxml2's "indicate encoding!" and "Start tag expected" told nothing.
TEST_F(EntradasAdmin, XmlNotInUtf8SaysWhatWasFound) {
  // The Ñ is the single byte \xD1, on the third line after the declaration and <a>, so the message
  // names renglón 3.
  const std::string cp1252 = Escribir("cp1252.xml",
                                      "<?xml version=\"1.0\"?>\n<a>\n<b n=\"PE\xD1"
                                      "A\"/></a>");
  const std::string declarado =
      Escribir("declarado.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>");
  // The length is given because the UTF-16 bytes hold NULs, which would end a plain C string right
  // after "\xFF\xFE<".
  const std::string utf16 = Escribir("utf16.xml", std::string("\xFF\xFE<\0a\0/\0>\0", 10));
  struct Caso {
    std::string archivo, hallado;
  } casos[] = {
      {cp1252, "el renglón 3 tiene bytes que no son UTF-8 (¿Windows-1252 o ISO-8859-1?)"},
      {declarado, "declara encoding=\"windows-1252\""},
      {utf16, "está en UTF-16"},
  };
  for (const auto& c : casos) {
    // Both commands must give the same message: the prefix LeerXmlUtf8 builds, followed by what
    // was found.
    for (auto cmd : {CmdValidar, CmdCadena}) {
      const Salida s = Correr(cmd, {c.archivo});
      EXPECT_EQ(s.codigo, 1);
      EXPECT_THAT(s.err, HasSubstr(": " + c.archivo +
                                   " debe ser XML en UTF-8 (la codificación del CFDI); " +
                                   c.hallado + "\n"));
    }
  }
}

// "1,5" was once written QUINCE PESOS and "" "(PESOS 00/100 M.N.)".
TEST(LetrasAdmin, OnlyAnAmountAsTheRunWritesOne) {
  struct Caso {
    std::string importe;
    int codigo;
    std::string salida;  // stdout for 0, stderr otherwise
  } casos[] = {
      {"1234.50", 0, "(UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100 M.N.)\n"},
      {"1,234.50", 0, "(UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS 50/100 M.N.)\n"},
      {" $1,234,567 ", 0,
       "(UN MILLON DOSCIENTOS TREINTA Y CUATRO MIL QUINIENTOS SESENTA Y SIETE PESOS 00/100 "
       "M.N.)\n"},
      {"0", 0, "(PESOS 00/100 M.N.)\n"},
      {"1,5", 2,
       "zorbel-admin letras: \"1,5\" no es un importe: escríbalo con punto decimal y, si quiere, "
       "comas de miles (1234.50 o 1,234.50)\n"},
      {"", 2, "zorbel-admin letras: falta el importe\n"},
      {"12,34,567", 2, ""},
      {"1234,567.00", 2, ""},
      {"doce", 2, ""},
      {"1e3", 2, ""},
      {"1.", 2, ""},
      {"-5", 2,
       "zorbel-admin letras: \"-5\" es negativo; solo se escriben con letras importes de 0 en "
       "adelante\n"},
      {"1000000000000", 2,
       "zorbel-admin letras: El importe no se puede escribir con letras: el mayor que se escribe "
       "es 999,999,999,999.99\n"},
  };
  for (const auto& c : casos) {
    const Salida s = Correr(CmdLetras, {c.importe});
    // The amount is printed with both outputs, so a wrong exit code shows what the command wrote.
    EXPECT_EQ(s.codigo, c.codigo) << c.importe << ": " << s.out << s.err;
    if (c.codigo == 0) {
      EXPECT_EQ(s.out, c.salida);
    } else {
      EXPECT_EQ(s.out, "");
      // For a failure with an empty expected text, only the exit code and an empty stdout are
      // checked.
      if (!c.salida.empty()) {
        EXPECT_EQ(s.err, c.salida);
      }
    }
  }
  // The "--tletras" option placed before the amount does not make "1,5" acceptable.
  EXPECT_EQ(Correr(CmdLetras, {"--tletras", "1,5"}).codigo, 2);
}

}  // namespace
}  // namespace zorbel::admin

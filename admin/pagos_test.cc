// The options of zorbel-admin pago and nota-credito are checked before the
// database is opened: each refusal names the option and what it takes (the
// SAT's limits), instead of a missing-rate sentence, an empty reason, the
// bare usage or the schema's refusal after the document was built. And a
// database file that is not one is said so in Spanish.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "util/file.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

struct Caso {
  const char* nombre;
  prueba::Comando cmd;
  Args args;
  const char* dice;
};

TEST(OpcionesPagoYNota, CadaRechazoNombraLaOpcionYSuLimite) {
  const std::string larga(2000, 'x');
  const Caso casos[] = {
      {"tipo de cambio cero",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "--tipo-cambio", "0", "A1:10"},
       "--tipo-cambio: se espera un número mayor que cero con a lo más seis decimales"},
      {"tipo de cambio negativo",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "--tipo-cambio", "-1", "A1:10"},
       "--tipo-cambio: se espera un número mayor que cero"},
      {"siete decimales",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "--tipo-cambio", "17.1234567", "A1:10"},
       "--tipo-cambio: a lo más seis decimales"},
      {"tipo de cambio enorme",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "--tipo-cambio", "99999999999", "A1:10"},
       "--tipo-cambio: a lo más 1000000 pesos por unidad de la moneda del pago, no "
       "\"99999999999\""},
      {"más de lo que cabe en un número",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "--tipo-cambio", "99999999999999999999", "A1:10"},
       "--tipo-cambio: a lo más 1000000"},
      {"XXX",
       CmdPago,
       {"--forma", "03", "--moneda", "XXX", "A1:10"},
       "--moneda: XXX (sin moneda) no es una moneda de pago"},
      {"XXX con tipo de cambio",
       CmdPago,
       {"--forma", "03", "--moneda", "xxx", "--tipo-cambio", "1", "A1:10"},
       "--moneda: XXX (sin moneda) no es una moneda de pago"},
      {"moneda desconocida",
       CmdPago,
       {"--forma", "03", "--moneda", "ABC", "A1:10"},
       "--moneda: \"ABC\" no es una moneda del catálogo del SAT"},
      {"sin tipo de cambio",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "A1:10"},
       "--moneda USD pide --tipo-cambio"},
      {"ni importe ni renglones",
       CmdNotaCredito,
       {"A1"},
       "falta --importe (el importe antes de impuestos que se acredita) o --renglones"},
      {"importe y renglones",
       CmdNotaCredito,
       {"A1", "--importe", "10", "--renglones", "P002;1;44"},
       "--importe y --renglones no van juntos"},
      {"sin folio", CmdNotaCredito, {"--importe", "10"}, "falta el FOLIO de la factura"},
      {"dos folios",
       CmdNotaCredito,
       {"A1", "A2", "--importe", "10"},
       "una nota de crédito acredita una sola factura: sobra \"A2\""},
      {"renglones vacíos",
       CmdNotaCredito,
       {"A1", "--renglones", ""},
       "--renglones: faltan los renglones que se acreditan"},
      {"descripción con barra",
       CmdNotaCredito,
       {"A1", "--importe", "10", "--descripcion", "Bonificación | marzo"},
       "--descripcion: sin barra vertical (|)"},
      {"descripción larga",
       CmdNotaCredito,
       {"A1", "--importe", "10", "--descripcion", larga},
       "--descripcion: a lo más 1000 caracteres (el límite del SAT), no 2000."},
  };
  for (const Caso& c : casos) {
    const prueba::Salida s = prueba::CorrerSinAjustes(c.cmd, c.args);
    EXPECT_EQ(s.codigo, 2) << c.nombre << ": " << s.err;
    EXPECT_NE(s.err.find(std::string("zorbel-admin: ") + c.dice), std::string::npos)
        << c.nombre << ": " << s.err;
    EXPECT_EQ(s.err.find("falta el valor"), std::string::npos) << c.nombre << ": " << s.err;
  }
}

// What the SAT takes passes the checks and reaches the database (none here):
// a thousand letters of two bytes each, six decimals, the largest rate.
TEST(OpcionesPagoYNota, LoQueElSatAdmitePasa) {
  const fs::path carpeta = fs::temp_directory_path() / "zorbel opciones pago";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  std::string mil;
  for (int i = 0; i < 1000; ++i) mil += "ñ";
  const Caso casos[] = {
      {"mil caracteres", CmdNotaCredito, {"A1", "--importe", "10", "--descripcion", mil}, ""},
      {"seis decimales",
       CmdPago,
       {"--forma", "03", "--moneda", "USD", "--tipo-cambio", "17.123456", "A1:10"},
       ""},
      {"el mayor",
       CmdPago,
       {"--forma", "03", "--moneda", "XAU", "--tipo-cambio", "1000000", "A1:10"},
       ""},
  };
  for (const Caso& c : casos) {
    util::Settings ajustes;
    ajustes.set_use_environment(false);
    const prueba::Salida s = prueba::Correr(c.cmd, c.args, ajustes, carpeta);
    EXPECT_EQ(s.codigo, 1) << c.nombre << ": " << s.err;
    EXPECT_NE(s.err.find("No existe la base de datos"), std::string::npos)
        << c.nombre << ": " << s.err;
  }
  fs::remove_all(carpeta);
}

// A file that is not a database, a folder, a folder that does not exist: a
// sentence of ours with what to check, never SQLite's or SOCI's text.
TEST(BdDeOtroArchivo, VersionYMigrarLoDicenEnEspanol) {
  const fs::path carpeta = fs::temp_directory_path() / "zorbel bd de otro archivo";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta / "carpeta.db");
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "texto.db", std::string(4096, 'z')));
  struct Archivo {
    fs::path ruta;
    std::string dice;
  } archivos[] = {
      {carpeta / "texto.db", "El archivo " + (carpeta / "texto.db").string() +
                                 " no es una base de datos SQLite: revise que bd.archivo "
                                 "nombre la base de datos de Zorbel"},
      {carpeta / "carpeta.db",
       "bd.archivo nombra la carpeta " + (carpeta / "carpeta.db").string() + ", no un archivo"},
      {carpeta / "no hay" / "zorbel.db",
       "No existe la base de datos " + (carpeta / "no hay" / "zorbel.db").string()},
  };
  for (const Archivo& a : archivos) {
    for (const char* orden : {"version", "migrar"}) {
      util::Settings ajustes;
      ajustes.set_use_environment(false);
      ajustes.Set(util::setting::kBdArchivo, a.ruta.string());
      const prueba::Salida s = prueba::Correr(CmdBd, {orden}, ajustes, carpeta);
      EXPECT_EQ(s.codigo, 1) << orden << ' ' << a.ruta;
      EXPECT_EQ(s.err.rfind("zorbel-admin: " + a.dice, 0), 0u) << orden << ": " << s.err;
      for (const char* ajeno : {"sqlite3_", "backend", "Cannot", "unable", "file is not"}) {
        EXPECT_EQ(s.err.find(ajeno), std::string::npos) << orden << ": " << s.err;
      }
    }
  }
  // The text file is left as it was.
  EXPECT_EQ(util::ReadFile(carpeta / "texto.db"), std::string(4096, 'z'));
  fs::remove_all(carpeta);
}

}  // namespace
}  // namespace zorbel::admin

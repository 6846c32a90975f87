// zorbel-admin alumnos on every engine, called as a school's clerk calls it:
// the students imported under their customers, the rows refused with their
// reasons, a second import that updates, and the students shown.
#include <gtest/gtest.h>

#include <filesystem>

#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "db/contrato_bd_test.h"
#include "util/file.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

// Each test runs once per engine name. It starts from a new database that holds the company and
// four customers, two of which share the generic RFC.
class AdminAlumnos : public db::prueba::ContratoBd {
 protected:
  void SetUp() override {
    // If Conectar led to a skip, nothing else is prepared, and the test body is skipped too.
    Conectar();
    if (IsSkipped()) return;
    // The fixture's own connection is dropped. From here on, the commands reach the database only
    // through ajustes_.
    db_.reset();
    // This is a separate program folder for each test, passed to every command as its carpeta.
    programa_ = fs::temp_directory_path() / (nombre_ + "_alumnos");
    fs::create_directories(programa_);
    // Only SQLite needs a file, and it goes in the fixture's folder rather than the program
    // folder.
    if (GetParam() == "sqlite") {
      ajustes_.Set(util::setting::kBdArchivo, (carpeta_ / "admin.db").string());
    }
    ajustes_.Set(util::setting::kClaveCifrado, "Qw7Er9Ty2U");
    // The ASSERTs stop the test if the database or the company cannot be set up, since every later
    // check depends on both.
    ASSERT_EQ(Correr(CmdBd, {"crear"}).codigo, 0);
    ASSERT_EQ(Correr(CmdEmpresa,
                     {"fijar", "--rfc", "EKU9003173C9", "--razon-social", "ESCUELA KEMPER URGATE",
                      "--regimen", "601", "--lugar-expedicion", "42501"})
                  .codigo,
              0);
    // XAXX010101000 appears twice, as customers 1 and 2, so row 6 of the student import meets a
    // generic RFC.
    const std::string clientes =
        "rfc,nombre,regimen,codigo_postal,numero\n"
        "XOJI740919U48,INGRID XODAR JIMENEZ,612,88965,\n"
        "MASO451221PM4,MARIA OLIVIA,612,01000,\n"
        "XAXX010101000,PUBLICO EN GENERAL,616,42501,1\n"
        "XAXX010101000,MOSTRADOR,616,42501,2\n";
    ASSERT_TRUE(util::WriteFileAtomic(programa_ / "c.csv", clientes));
    // If the import fails, its output and errors are printed with the failure.
    auto c = Correr(CmdClientes, {"importar", (programa_ / "c.csv").string()});
    ASSERT_EQ(c.codigo, 0) << c.out << c.err;
  }
  // The program folder is removed before the base class cleans up the engine.
  void TearDown() override {
    fs::remove_all(programa_);
    ContratoBd::TearDown();
  }

  prueba::Salida Correr(prueba::Comando cmd, Args args) {
    return prueba::Correr(cmd, args, ajustes_, programa_);
  }
  // Each call overwrites a.csv, so a second import sees only its own rows.
  prueba::Salida Importar(const std::string& csv) {
    EXPECT_TRUE(util::WriteFileAtomic(programa_ / "a.csv", csv));
    return Correr(CmdAlumnos, {"importar", (programa_ / "a.csv").string()});
  }

  fs::path programa_;
};

TEST_P(AdminAlumnos, ImportarRevisaCadaRenglonYGuardaLosBuenos) {
  auto s = Importar(
      "rfc_cliente,nombre,curp,nivel,rvoe,rfc_pago\n"
      "xoji740919u48,ANA  XODAR,PELA150312MDFRPNA9,primaria,09PPR1234X,\n"       // 2
      "XOJI740919U48,LUIS XODAR,MUNO100101HDFÑRS05,PROFESIONAL TECNICO,ABC 12,"  // 3
      "MASO451221PM4\n"
      "MASO451221PM4,PEDRO,PELA150312MDFRPNA9,Bachillerato o su equivalente,R1,\n"  // 4
      "AAAA010101AAA,NADIE,PELA150312MDFRPNA9,Primaria,R1,\n"                       // 5
      "XAXX010101000,PUBLICO,PELA150312MDFRPNA9,Primaria,R1,\n"                     // 6
      "XOJI740919U48,SIN CURP,,Primaria,R1,\n"                                      // 7
      "XOJI740919U48,CORTA,PELA150312MDFRPN9,Primaria,R1,\n"                        // 8
      "XOJI740919U48,COMA,\"PELA150312MDFRPN,9\",Primaria,R1,\n"                    // 9
      "XOJI740919U48,MINUSCULA,pela150312mdfrpna9,Primaria,R1,\n"                   // 10
      "XOJI740919U48,LIC,PELA150312MDFRPNB9,Licenciatura,R1,\n"                     // 11
      "XOJI740919U48,SIN RVOE,PELA150312MDFRPNC9,Primaria,  ,\n"                    // 12
      "XOJI740919U48,PAGA MAL,PELA150312MDFRPND9,Primaria,R1,XYZ\n"                 // 13
      "XOJI740919U48,   ,PELA150312MDFRPNE9,Primaria,R1,\n"                         // 14
      "XOJI740919U48,TUBO|,PELA150312MDFRPNF9,Primaria,R1,\n"                       // 15
      "XOJI740919U48,OTRA VEZ,PELA150312MDFRPNA9,Primaria,R1,\n");                  // 16
  // The exit code is 1 because rows were refused, even though the good rows were saved.
  EXPECT_EQ(s.codigo, 1) << s.err;
  // The 15 rows split into 3 new students, 0 changes and 12 refusals. Refusals are listed in row
  // order, one reason each. Row 16 repeats row 2's RFC and CURP once row 2's lowercase RFC is
  // uppercased.
  EXPECT_EQ(
      s.out,
      "renglones: 15\naltas: 3\ncambios: 0\nrechazados: 12\n"
      "rechazo: renglón 5: no hay cliente con RFC AAAA010101AAA; dé primero de alta al cliente "
      "con zorbel-admin clientes importar\n"
      "rechazo: renglón 6: el RFC XAXX010101000 es genérico, de varios clientes: los alumnos van "
      "con el RFC del padre, la madre o el alumno que recibe la factura\n"
      "rechazo: renglón 7: falta la CURP del alumno\n"
      "rechazo: renglón 8: la CURP \"PELA150312MDFRPN9\" tiene 17 caracteres, no 18\n"
      "rechazo: renglón 9: la CURP \"PELA150312MDFRPN,9\" no tiene la forma de una CURP (cuatro "
      "letras en mayúsculas, la fecha de nacimiento AAMMDD, el sexo H, M o X, el estado, tres "
      "consonantes y dos caracteres finales)\n"
      "rechazo: renglón 10: la CURP \"pela150312mdfrpna9\" no tiene la forma de una CURP (cuatro "
      "letras en mayúsculas, la fecha de nacimiento AAMMDD, el sexo H, M o X, el estado, tres "
      "consonantes y dos caracteres finales)\n"
      "rechazo: renglón 11: el nivel educativo \"Licenciatura\" no es uno de los cinco del "
      "complemento de colegiaturas: Preescolar, Primaria, Secundaria, Profesional técnico, "
      "Bachillerato o su equivalente (licenciatura, maestría y doctorado no llevan el "
      "complemento)\n"
      "rechazo: renglón 12: falta el RVOE o la clave de centro de trabajo de la escuela para el "
      "nivel del alumno\n"
      "rechazo: renglón 13: el RFC de quien paga \"XYZ\" no es un RFC (12 caracteres de persona "
      "moral o 13 de persona física, en mayúsculas)\n"
      "rechazo: renglón 14: falta el nombre del alumno\n"
      "rechazo: renglón 15: el nombre del alumno lleva \"|\"\n"
      "rechazo: renglón 16: el alumno de CURP PELA150312MDFRPNA9 del cliente XOJI740919U48 ya "
      "viene en el renglón 2\n");
  // Stored in the complement's spelling, blanks collapsed, the Ñ kept.
  auto ver = Correr(CmdAlumnos, {"ver", "xoji740919u48"});
  EXPECT_EQ(ver.codigo, 0);
  // The stored values show the cleanup: "ANA  XODAR" is collapsed to one blank, "primaria" and
  // "PROFESIONAL TECNICO" are spelled as the complement spells them, an empty rfc_pago still
  // prints its line, and a blank line separates the students.
  EXPECT_EQ(ver.out,
            "nombre: ANA XODAR\ncurp: PELA150312MDFRPNA9\nnivel: Primaria\nrvoe: 09PPR1234X\n"
            "rfc_pago: \n\n"
            "nombre: LUIS XODAR\ncurp: MUNO100101HDFÑRS05\nnivel: Profesional técnico\n"
            "rvoe: ABC 12\nrfc_pago: MASO451221PM4\n");
  // One CURP under two customers is two students (siblings' parents apart).
  EXPECT_NE(Correr(CmdAlumnos, {"ver", "MASO451221PM4"}).out.find("nombre: PEDRO\n"),
            std::string::npos);

  // A second import updates by customer and CURP.
  auto otra = Importar(
      "rfc_cliente,nombre,curp,nivel,rvoe\n"
      "XOJI740919U48,ANA XODAR LOPEZ,PELA150312MDFRPNA9,secundaria,09PES0001Z\n");
  // The file leaves out the optional rfc_pago column. The same customer and CURP counts as a
  // change, not a new student.
  EXPECT_EQ(otra.out, "renglones: 1\naltas: 0\ncambios: 1\nrechazados: 0\n") << otra.err;
  EXPECT_NE(Correr(CmdAlumnos, {"ver", "XOJI740919U48"})
                .out.find("nombre: ANA XODAR LOPEZ\ncurp: PELA150312MDFRPNA9\nnivel: "
                          "Secundaria\nrvoe: 09PES0001Z\n"),
            std::string::npos);
}

// A customer with no students exits 0 with a hint. An unknown RFC, a missing file and a call with
// no arguments each fail with their own exit code.
TEST_P(AdminAlumnos, VerDiceCuandoNoHayAlumnosOCliente) {
  auto sin = Correr(CmdAlumnos, {"ver", "MASO451221PM4"});
  EXPECT_EQ(sin.codigo, 0);
  EXPECT_EQ(sin.out,
            "El cliente MASO451221PM4 no tiene alumnos; se dan de alta con zorbel-admin alumnos "
            "importar.\n");
  auto nadie = Correr(CmdAlumnos, {"ver", "AAAA010101AAA"});
  EXPECT_EQ(nadie.codigo, 1);
  EXPECT_EQ(nadie.err, "zorbel-admin: no hay cliente con RFC AAAA010101AAA\n");
  auto mal = Correr(CmdAlumnos, {"importar", (programa_ / "no-existe.csv").string()});
  EXPECT_EQ(mal.codigo, 1);
  EXPECT_EQ(Correr(CmdAlumnos, {}).codigo, 2);
}

// The suite runs on each of the three engines, and each test name ends with its engine.
INSTANTIATE_TEST_SUITE_P(Motores, AdminAlumnos, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::admin

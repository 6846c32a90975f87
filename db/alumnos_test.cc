// A school's students on every engine: stored under their customer,
// updated by customer and CURP, read back in order, and a batch with an
// unknown customer leaving nothing saved.
#include "db/alumnos.h"

#include <string>
#include <vector>

#include "db/contrato_bd_test.h"

namespace zorbel::db::prueba {
namespace {

class AlumnosBd : public ContratoBd {
 protected:
  int64_t IdCliente(const std::string& rfc) {
    return db_
        ->QueryOne("SELECT idcliente FROM clientes WHERE RTRIM(LTRIM(rfc)) = :rfc", {{"rfc", rfc}})
        ->StrictInt("idcliente");
  }
};

TEST_P(AlumnosBd, GuardarActualizarYLeerPorCliente) {
  const Alumno ana{"XOJI740919U48", "ANA XODAR", "PELA150312MDFRPNA9", "Primaria", "09PPR1", ""};
  const Alumno luis{"XOJI740919U48",       "LUIS XODAR", "MUNO100101HDFÑRS05",
                    "Profesional técnico", "R 2",        "MASO451221PM4"};
  Guardados g = GuardarAlumnos(*db_, {luis, ana});
  EXPECT_EQ(g.altas, 2);
  EXPECT_EQ(g.cambios, 0);
  // The same CURP again updates; the Ñ and the accent come back as stored.
  Alumno ana2 = ana;
  ana2.nivel = "Secundaria";
  ana2.rfcpago = "MASO451221PM4";
  g = GuardarAlumnos(*db_, {ana2});
  EXPECT_EQ(g.altas, 0);
  EXPECT_EQ(g.cambios, 1);
  const auto lista = AlumnosDelCliente(*db_, IdCliente("XOJI740919U48"));
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].nombre, "ANA XODAR");
  EXPECT_EQ(lista[0].nivel, "Secundaria");
  EXPECT_EQ(lista[0].rfcpago, "MASO451221PM4");
  EXPECT_EQ(lista[1].curp, "MUNO100101HDFÑRS05");
  EXPECT_EQ(lista[1].nivel, "Profesional técnico");
  EXPECT_EQ(lista[1].rfccliente, "XOJI740919U48");
  EXPECT_EQ(AlumnosDelRfc(*db_, " XOJI740919U48 ").size(), 2u);
  EXPECT_TRUE(AlumnosDelRfc(*db_, "AAAA010101AAA").empty());
  EXPECT_EQ(ClientesConRfc(*db_, "XOJI740919U48"), 1);
}

TEST_P(AlumnosBd, UnClienteQueNoExisteNoDejaNadaGuardado) {
  const Alumno bueno{"XOJI740919U48", "ANA", "PELA150312MDFRPNA9", "Primaria", "R1", ""};
  const Alumno malo{"AAAA010101AAA", "NADIE", "PELA150312MDFRPNB9", "Primaria", "R1", ""};
  EXPECT_THROW(GuardarAlumnos(*db_, {bueno, malo}), DbError);
  EXPECT_EQ(db_->QueryOne("SELECT COUNT(*) AS n FROM alumnos")->IntOr("n", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Motores, AlumnosBd, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba

// The pieces of the database layer that need no server: the dialect
// translation, the three read modes of a row and the connection messages.
#include "db/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "db/dialecto.h"

namespace zorbel::db {
namespace {

TEST(DialectoTest, TraduceNombresLimitesYMarcadores) {
  struct Caso {
    const char* sql;
    const char* sqlite;
    const char* postgresql;
    std::vector<std::string> nombres;
  } casos[] = {
      {"select * from [facturas detalles] where idfactura = :pIDFactura or x = :pIDFactura",
       "select * from facturas_detalles where idfactura = ?1 or x = ?1",
       "select * from facturas_detalles where idfactura = $1 or x = $1",
       {"pidfactura"}},
      {"SELECT TOP 1 porcentaje FROM [vista_porcentajes_anuales] WHERE ejercicio <= :e AND "
       "tipoporcentaje = :t ORDER BY ejercicio desc ",
       "SELECT  porcentaje FROM vista_porcentajes_anuales WHERE ejercicio <= ?1 AND "
       "tipoporcentaje = ?2 ORDER BY ejercicio desc LIMIT 1",
       "SELECT  porcentaje FROM vista_porcentajes_anuales WHERE ejercicio <= $1 AND "
       "tipoporcentaje = $2 ORDER BY ejercicio desc LIMIT 1",
       {"e", "t"}},
      {"SELECT a FROM dbo.vista_facturas_datos_completos WHERE b = 'x:y [z] TOP 3 dbo.w'",
       "SELECT a FROM vista_facturas_datos_completos WHERE b = 'x:y [z] TOP 3 dbo.w'",
       "SELECT a FROM vista_facturas_datos_completos WHERE b = 'x:y [z] TOP 3 dbo.w'",
       {}},
      {"SELECT 'O''X:' || :a::text, stop FROM [RFC]",
       "SELECT 'O''X:' || ?1::text, stop FROM rfc",
       "SELECT 'O''X:' || $1::text, stop FROM rfc",
       {"a"}},
  };
  for (const auto& c : casos) {
    std::vector<std::string> nombres;
    EXPECT_EQ(Dialecto(Motor::kSqlite).Traducir(c.sql, &nombres), c.sqlite);
    EXPECT_EQ(nombres, c.nombres);
    EXPECT_EQ(Dialecto(Motor::kPostgresql).Traducir(c.sql, &nombres), c.postgresql);
    EXPECT_EQ(nombres, c.nombres);
  }
  EXPECT_EQ(Dialecto::NombreFuncion("stpAltaFacturaMaestro;1"), "stpaltafacturamaestro");
}

TEST(DialectoTest, LigaLosValoresSegunElMotor) {
  Dialecto sqlite(Motor::kSqlite), pg(Motor::kPostgresql);
  EXPECT_EQ(sqlite.Ligar(util::Currency::FromDouble(12.5)).doble, 12.5);
  EXPECT_EQ(pg.Ligar(util::Currency::FromDouble(12.5)).texto, "12.5000");
  EXPECT_EQ(sqlite.Ligar(true).entero, 1);
  EXPECT_EQ(pg.Ligar(true).texto, "1");
  EXPECT_EQ(pg.Ligar(util::DateTime{2026, 1, 2, 3, 4, 5}).texto, "2026-01-02 03:04:05");
  EXPECT_TRUE(pg.Ligar(Value()).nulo);
  EXPECT_EQ(sqlite.Ligar(Value("texto")).texto, "texto");  // not taken for a bool
  EXPECT_EQ(TextoDoble(37.120000000000005), "37.12");
  EXPECT_EQ(TextoDoble(1160.0), "1160");
  EXPECT_EQ(TextoDoble(-0.0), "0");
}

Row Fila() {
  Row r;
  r.Add("IdEmpresa", "7");
  r.Add("nulo", std::nullopt);
  r.Add("texto", "abc");
  r.Add("decimal", "5.0");
  r.Add("grande", "3000000000");
  r.Add("tasa", "0.16");
  return r;
}

TEST(RowTest, LecturaEstricta) {
  Row r = Fila();
  EXPECT_EQ(r.StrictInt("idempresa"), 7);  // names match without regard to case
  EXPECT_EQ(r.StrictInt("decimal"), 5);
  EXPECT_DOUBLE_EQ(r.StrictDouble("tasa"), 0.16);
  try {
    r.Strict("nulo");
    FAIL();
  } catch (const DbError& e) {
    EXPECT_STREQ(e.what(), "La columna nulo no tiene valor (nulo).");
  }
  EXPECT_THROW(r.StrictInt("texto"), DbError);
  EXPECT_THROW(r.StrictInt("tasa"), DbError);
  EXPECT_THROW(r.StrictInt("grande"), DbError);
  EXPECT_THROW(r.StrictDouble("texto"), DbError);
  EXPECT_THROW(r.Strict("falta"), DbError);
}

TEST(RowTest, ComoTextoYProbada) {
  Row r = Fila();
  EXPECT_EQ(r.Text("nulo"), "");
  EXPECT_EQ(r.Text("texto"), "abc");
  EXPECT_TRUE(r.IsNull("nulo"));
  EXPECT_FALSE(r.IsNull("texto"));
  EXPECT_EQ(r.IntOr("nulo", -1), -1);
  EXPECT_EQ(r.IntOr("idempresa", -1), 7);
  EXPECT_EQ(r.DoubleOr("nulo", 2.5), 2.5);
  EXPECT_EQ(r.TextOr("nulo", "FEL"), "FEL");
  EXPECT_TRUE(r.Has("TEXTO"));
  EXPECT_FALSE(r.Has("falta"));
  EXPECT_THROW(r.IsNull("falta"), DbError);  // a misspelt column is not a null
}

util::Settings Ajustes() {
  util::Settings s;
  s.set_use_environment(false);
  return s;
}

TEST(OpenTest, MensajesClaros) {
  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "oracle");
  EXPECT_THROW(Open(s, "/tmp"), DbError);

  auto carpeta = std::filesystem::temp_directory_path() / "zorbel db sin archivo";
  std::filesystem::create_directories(carpeta);
  s.Set(util::setting::kBdMotor, "sqlite");
  s.Set(util::setting::kBdArchivo, "no existe.db");
  try {
    Open(s, carpeta.string());
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("bd crear"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(carpeta / "no existe.db"));
  // Creating works in a folder whose name has blanks.
  EXPECT_EQ(Open(s, carpeta.string(), Apertura::kCrear)->Engine(), "sqlite");
  EXPECT_TRUE(std::filesystem::exists(carpeta / "no existe.db"));
  std::filesystem::remove_all(carpeta);

  s.Set(util::setting::kBdMotor, "postgresql");
  EXPECT_THROW(Open(s, ""), DbError);  // no address
}

TEST(OpenTest, ServidorInalcanzableDentroDelTiempoDeEspera) {
  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "postgresql");
  // A blackhole address: the connection can only end by the time-out.
  s.Set(util::setting::kBdConexion, "host=10.255.255.1 port=5432 dbname=x user=y");
  s.Set(util::setting::kBdClave, "secreta'\\");
  s.Set(util::setting::kBdTiempoEspera, "2");
  auto inicio = std::chrono::steady_clock::now();
  try {
    Open(s, "");
    FAIL();
  } catch (const DbError& e) {
    std::string m = e.what();
    EXPECT_NE(m.find("No se pudo conectar con la base de datos PostgreSQL"), std::string::npos)
        << m;
    EXPECT_EQ(m.find("secreta"), std::string::npos) << m;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
}

// "en 40 segundos" was said of a refusal that came in 0.2 s.
TEST(MensajeSinConexionTest, NamesTheTimeOutOnlyWhenTheWaitReachedIt) {
  const std::string conexion = "host=h dbname=x password=secreta";
  struct Caso {
    int espera;
    double transcurrido;
    const char* mensaje;
  } casos[] = {
      {40, 0.2,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********): "
       "connection refused"},
      {40, 38.5,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********): "
       "connection refused"},
      {40, 39.1,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********) "
       "en 40 segundos: connection refused"},
      {2, 2.0,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********) "
       "en 2 segundos: connection refused"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(MensajeSinConexion(conexion, c.espera, c.transcurrido, " connection refused\n"),
              c.mensaje)
        << c.transcurrido;
  }
}

TEST(OpenTest, ConnectionValuesWithBlanksAndQuotesArriveWhole) {
  // A URI with every value percent-encoded (in libpq's order of options);
  // bd.clave replaces the setting's password and the program's time-out
  // any given.
  EXPECT_EQ(
      ConexionPostgresql("host=h port=5432 dbname='mi base' password=vieja connect_timeout=99", 7,
                         "dos  esp'\\"),
      "postgresql://?dbname=mi%20base&host=h&port=5432&connect_timeout=7&"
      "password=dos%20%20esp%27%5C");
  EXPECT_EQ(ConexionPostgresql("host=h password='a b'", 3, ""),
            "postgresql://?password=a%20b&host=h&connect_timeout=3");
  try {
    ConexionPostgresql("host=h password='se cre", 3, "");
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("bd.conexion"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("se cre"), std::string::npos) << e.what();
  }

  const char* pg = std::getenv("ZORBEL_TEST_PG");
  if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "ZORBEL_TEST_PG no está definido";
  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "postgresql");
  s.Set(util::setting::kBdConexion, std::string(pg) + " application_name='dos  esp \\' y \\\\'");
  s.Set(util::setting::kBdClave, "clave con espacios");
  auto bd = Open(s, "");
  EXPECT_EQ(bd->QueryOne("SELECT current_setting('application_name') AS a")->Strict("a"),
            "dos  esp ' y \\");
}

}  // namespace
}  // namespace zorbel::db

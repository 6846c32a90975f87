// The pieces of the database layer that need no server: the dialect
// translation, the three read modes of a row and the connection messages.
#include "db/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "db/contrato_bd_test.h"
#include "db/dialecto.h"
#include "db/procedimientos.h"
#include "db/soci_database.h"
#include "db/soci_incluir.h"
#include "util/socket_local.h"

// psqlODBC keeps the parameter names given to it (SQL_DESC_NAME) for good:
// the driver's leak, not this program's, when the leak checker runs.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:psqlodbcw.so\n";
}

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

// SQL Server through ODBC: TOP stays, texts join with "+", CAST types in its
// words, a "?" for every use of a name. PostgreSQL through ODBC: its own SQL
// with a "?" for every use.
TEST(DialectoTest, SqlServerYPostgresqlPorOdbc) {
  struct Caso {
    const char* sql;
    const char* sqlserver;
    const char* postgresql_odbc;
    std::vector<std::string> nombres;
  } casos[] = {
      {"SELECT TOP 1 porcentaje FROM [vista_porcentajes_anuales] WHERE ejercicio <= :e AND "
       "tipoporcentaje = :t OR :e = 0 ORDER BY ejercicio desc",
       "SELECT TOP 1 porcentaje FROM vista_porcentajes_anuales WHERE ejercicio <= ? AND "
       "tipoporcentaje = ? OR ? = 0 ORDER BY ejercicio desc",
       "SELECT  porcentaje FROM vista_porcentajes_anuales WHERE ejercicio <= ? AND "
       "tipoporcentaje = ? OR ? = 0 ORDER BY ejercicio desc LIMIT 1",
       {"e", "t", "e"}},
      {"SELECT x.xml LIKE '%' || f.uuid || '%' AS hay, 'a||b' AS t FROM dbo.[facturas xml] x",
       "SELECT x.xml LIKE '%' + f.uuid + '%' AS hay, 'a||b' AS t FROM facturas_xml x",
       "SELECT x.xml LIKE '%' || f.uuid || '%' AS hay, 'a||b' AS t FROM facturas_xml x",
       {}},
      {"SELECT CAST(:a AS text) AS a, CAST(:b AS timestamp) AS b, CAST(:c AS integer) AS c",
       "SELECT CAST(? AS nvarchar(max)) AS a, CAST(? AS datetime2) AS b, CAST(? AS integer) AS c",
       "SELECT CAST(? AS text) AS a, CAST(? AS timestamp) AS b, CAST(? AS integer) AS c",
       {"a", "b", "c"}},
  };
  for (const auto& c : casos) {
    std::vector<std::string> nombres;
    EXPECT_EQ(Dialecto(Motor::kSqlServer, Acceso::kOdbc).Traducir(c.sql, &nombres), c.sqlserver);
    EXPECT_EQ(nombres, c.nombres);
    EXPECT_EQ(Dialecto(Motor::kPostgresql, Acceso::kOdbc).Traducir(c.sql, &nombres),
              c.postgresql_odbc);
    EXPECT_EQ(nombres, c.nombres);
  }
  EXPECT_EQ(MotorOdbc("Microsoft SQL Server"), Motor::kSqlServer);
  EXPECT_EQ(MotorOdbc("PostgreSQL"), Motor::kPostgresql);
  EXPECT_EQ(MotorOdbc("MySQL"), std::nullopt);
}

TEST(DialectoTest, SqlServerLlamaAlProcedimientoPorNombreYLigaConTipo) {
  const Procedimiento* p = BuscarProcedimiento("stpActualizarFac;1");
  ASSERT_NE(p, nullptr);
  std::vector<std::string> nombres;
  EXPECT_EQ(Dialecto::LlamadaSqlServer(*p, &nombres), "{? = call dbo.stpActualizarFac(?, ?)}");
  EXPECT_EQ(nombres, (std::vector<std::string>{"@pIDFactura", "@pUUID"}));

  const Dialecto ss(Motor::kSqlServer, Acceso::kOdbc);
  // A date in the form every session language reads alike.
  EXPECT_EQ(ss.Ligar(util::DateTime{2026, 1, 2, 3, 4, 5}).texto, "2026-01-02T03:04:05");
  EXPECT_EQ(ss.Ligar(int64_t{7}).clase, Ligado::Clase::kEntero);
  EXPECT_EQ(ss.Ligar(true).entero, 1);
  EXPECT_EQ(ss.Ligar(util::Currency::FromDouble(12.5)).texto, "12.5000");  // exact
}

TEST(DialectoTest, UnScriptDeSqlServerSeCortaEnLasLineasGo) {
  EXPECT_EQ(LotesSqlServer("CREATE TABLE a (x INT);\nGO\nCREATE VIEW v AS\nSELECT 'GO' AS x;\n"
                           "  go \r\n\nGO\nGOTO fin;\nSELECT 1 AS go\nGO"),
            (std::vector<std::string>{"CREATE TABLE a (x INT);\n",
                                      "CREATE VIEW v AS\nSELECT 'GO' AS x;\n",
                                      "GOTO fin;\nSELECT 1 AS go\n"}));
  EXPECT_TRUE(LotesSqlServer("\nGO\n  \n").empty());
}

// Each parameter of calls sent together is one array: a text always in
// quotes (the text "NULL" stays a text, braces and commas stay inside), its
// quotes and backslashes escaped; a null bare (PostgreSQL's client sends
// numbers as text too).
TEST(DialectoTest, ArregloDeUnParametroDeVariasLlamadas) {
  const Dialecto pg(Motor::kPostgresql);
  std::vector<Ligado> v = {
      pg.Ligar(std::string("NULL")), pg.Ligar(Value()), pg.Ligar(std::string("a\"b\\c {d,e}")),
      pg.Ligar(int64_t{-7}),         pg.Ligar(0.1),     pg.Ligar(std::string())};
  std::vector<const Ligado*> p;
  for (const Ligado& l : v) p.push_back(&l);
  EXPECT_EQ(Dialecto::ArregloPostgresql(p), R"({"NULL",NULL,"a\"b\\c {d,e}","-7","0.1",""})");
  EXPECT_EQ(Dialecto::ArregloPostgresql({}), "{}");
  // The statement's text does not depend on the rows.
  const Procedimiento& proc = *BuscarProcedimiento("stpAltaFacturaXML;1");
  EXPECT_EQ(pg.LlamadasPostgresql(proc),
            "SELECT stpaltafacturaxml(CAST(ROW(u.c1, u.c2, u.c3) AS stpaltafacturaxml_parametros)) "
            "AS return_value FROM unnest(CAST($1 AS integer[]), CAST($2 AS text[]), CAST($3 AS "
            "text[])) WITH ORDINALITY AS u(c1, c2, c3, n) ORDER BY u.n");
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
  const std::string rechazo =
      "el servidor no aceptó la conexión; revise la dirección (host) y el puerto (port) de "
      "bd.conexion y que el servidor esté en marcha. Detalle: connection refused";
  const std::string sin_respuesta =
      "el servidor no respondió; revise la dirección (host) y el puerto de bd.conexion, que el "
      "servidor esté en marcha y que la red de este equipo lo alcance. Detalle: connection "
      "refused";
  struct Caso {
    int espera;
    double transcurrido;
    std::string mensaje;
  } casos[] = {
      {40, 0.2,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********): " +
           rechazo},
      {40, 38.5,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********): " +
           rechazo},
      {40, 39.1,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********) "
       "en 40 segundos: " +
           sin_respuesta},
      {2, 2.0,
       "No se pudo conectar con la base de datos PostgreSQL (host=h dbname=x password=********) "
       "en 2 segundos: " +
           sin_respuesta},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(MensajeSinConexion(conexion, c.espera, c.transcurrido, " connection refused\n"),
              c.mensaje)
        << c.transcurrido;
  }
}

// libpq's and the server's texts (in English, or in Spanish under a Spanish
// locale) behind SOCI's English sentence: the clerk reads what to check,
// and SOCI's sentence is gone.
TEST(MensajeSinConexionTest, SaysWhatToCheckForEachCause) {
  const std::string soci = "Cannot establish connection to the database.\n";
  struct Caso {
    const char* error;
    const char* causa;
  } casos[] = {
      {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the "
       "server running on that host and accepting TCP/IP connections?",
       "el servidor no aceptó la conexión; revise la dirección (host) y el puerto (port)"},
      {"falló la conexión al servidor en «127.0.0.1», puerto 1: Conexión rehusada",
       "el servidor no aceptó la conexión"},
      {"connection to server at \"h\", port 5432 failed: FATAL:  password authentication "
       "failed for user \"zorbel\"",
       "el servidor no aceptó el usuario o la clave; revise el usuario de bd.conexion y la clave "
       "de bd.clave"},
      {"connection to server at \"h\", port 5432 failed: fe_sendauth: no password supplied",
       "el servidor no aceptó el usuario o la clave"},
      {"connection to server at \"h\", port 5432 failed: FATAL:  role \"nadie\" does not exist",
       "el servidor no tiene el usuario (rol) que nombra bd.conexion"},
      {"connection to server at \"h\", port 5432 failed: FATAL:  database \"otra\" does not "
       "exist",
       "el servidor no tiene la base de datos que nombra bd.conexion"},
      {"could not translate host name \"servidro\" to address: Name or service not known",
       "no se encontró el servidor por su nombre; revise la dirección (host)"},
      {"connection to server at \"h\", port 5432 failed: FATAL:  no pg_hba.conf entry for host "
       "\"10.0.0.2\", user \"zorbel\", database \"zorbel\", no encryption",
       "el servidor no admite conexiones de este equipo"},
      {"FATAL:  sorry, too many clients already",
       "el servidor ya atiende todas las conexiones que admite"},
      {"FATAL:  algo que no se conoce",
       "el servidor rechazó la conexión; revise bd.conexion y "
       "bd.clave"},
      {"connection to server at \"h\", port 5432 failed: FATAL:  remaining connection slots are "
       "reserved",
       "el servidor ya atiende todas las conexiones que admite"},
      {"connection to server at \"h\", port 5432 failed: FATAL:  the database system is starting "
       "up",
       "el servidor está arrancando o deteniéndose"},
  };
  for (const auto& c : casos) {
    const std::string m = MensajeSinConexion("host=h", 40, 0.1, soci + c.error);
    EXPECT_EQ(m.rfind("No se pudo conectar con la base de datos PostgreSQL (host=h): ", 0), 0u)
        << m;
    EXPECT_NE(m.find(c.causa), std::string::npos) << m;
    EXPECT_EQ(m.find("Cannot"), std::string::npos) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

// A URI's password, in the user part or as a query parameter, is hidden as
// the keyword form's and ODBC's are; the rest of the text is kept.
TEST(OcultarClavesTest, HidesThePasswordOfEveryConnectionForm) {
  struct Caso {
    const char* texto;
    const char* visto;
  } casos[] = {
      {"postgresql://zorbel:SECRETO@127.0.0.1:1/db", "postgresql://zorbel:********@127.0.0.1:1/db"},
      {"postgres://zorbel:SECRETO@h", "postgres://zorbel:********@h"},
      {"(postgresql://zorbel:SE@CR/ETO@h/db)", "(postgresql://zorbel:********@h/db)"},
      {"postgresql://zorbel@h/db?password=SECRETO&sslmode=require",
       "postgresql://zorbel@h/db?password=********&sslmode=require"},
      {"postgresql:///db?host=h&Pass%77ord=SECRETO", "postgresql:///db?host=h&Pass%77ord=********"},
      {"PostgreSQL (postgresql://h/db?password=SECRETO): el servidor",
       "PostgreSQL (postgresql://h/db?password=********): el servidor"},
      {"host=h password=SECRETO dbname=x", "host=h password=******** dbname=x"},
      {"host=h password = 'SE CRE\\'TO' dbname=x", "host=h password = ******** dbname=x"},
      {"(host=h password=SE)CRETO)", "(host=h password=********)"},
      {"Driver=x;Uid=u;Password=SECRETO;Server=h", "Driver=x;Uid=u;Password=********;Server=h"},
      {"Driver=x;PWD={SE;CRE}}TO};Server=h", "Driver=x;PWD=********;Server=h"},
      // Nothing to hide.
      {"http://127.0.0.1:8089/timbrado", "http://127.0.0.1:8089/timbrado"},
      {"postgresql://zorbel@h:5432/db", "postgresql://zorbel@h:5432/db"},
      {"passfile=/home/z/.pgpass user=z", "passfile=/home/z/.pgpass user=z"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(OcultarClaves(c.texto), c.visto) << c.texto;
    // A message hidden once and shown again through it stays the same.
    EXPECT_EQ(OcultarClaves(OcultarClaves(c.texto)), c.visto) << c.texto;
  }
}

// A URI setting that fails: no password, no SOCI sentence.
TEST(OpenTest, UnaUriQueFallaNoMuestraLaClave) {
  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "postgresql");
  s.Set(util::setting::kBdTiempoEspera, "5");
  for (const char* uri : {"postgresql://zorbel:SECRETO@127.0.0.1:1/db",
                          "postgres://zorbel@127.0.0.1:1/db?password=SECRETO"}) {
    s.Set(util::setting::kBdConexion, uri);
    try {
      Open(s, "");
      ADD_FAILURE() << uri;
    } catch (const DbError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("No se pudo conectar con la base de datos PostgreSQL (postgres", 0), 0u)
          << m;
      EXPECT_NE(m.find("el servidor no aceptó la conexión"), std::string::npos) << m;
      EXPECT_EQ(m.find("SECRETO"), std::string::npos) << m;
      EXPECT_EQ(m.find("Cannot establish"), std::string::npos) << m;
    }
  }
}

TEST(OdbcTest, LaClaveDeBdClaveSustituyeLaDeLaConexion) {
  struct Caso {
    const char* conexion;
    const char* clave;
    const char* completa;
  } casos[] = {
      {"zorbel_sqlserver", "", "DSN=zorbel_sqlserver"},
      {"zorbel_sqlserver", "s3", "DSN=zorbel_sqlserver;PWD={s3};"},
      {"Driver={FreeTDS};Server=h;PWD=vieja;Uid=u", "nu}e;va",
       "Driver={FreeTDS};Server=h;Uid=u;PWD={nu}}e;va};"},
      {"Driver=x;Password={a;b}};c};Database=d;", "n", "Driver=x;Database=d;PWD={n};"},
      {"Driver=x;Pwd=vieja", "", "Driver=x;Pwd=vieja"},
      // psqlODBC: prepared on the server, no savepoint of its own around
      // each statement, unless the text says otherwise.
      {"Driver={PostgreSQL Unicode};Server=h", "",
       "Driver={PostgreSQL Unicode};Server=h;Protocol=7.4-0;UseServerSidePrepare=1;"},
      {"Driver=/usr/lib/psqlodbcw.so;Protocol=7.4-2;", "k",
       "Driver=/usr/lib/psqlodbcw.so;Protocol=7.4-2;UseServerSidePrepare=1;PWD={k};"},
      {"Driver={PostgreSQL Unicode(x64)};A1=7.4-1;useserversideprepare = 0", "",
       "Driver={PostgreSQL Unicode(x64)};A1=7.4-1;useserversideprepare = 0"},
  };
  for (const auto& c : casos) EXPECT_EQ(ConexionOdbc(c.conexion, c.clave), c.completa);
}

TEST(OdbcTest, LasClavesNoSeVenEnLosMensajes) {
  EXPECT_EQ(OcultarClaves("Driver=x;PWD=abc;Uid=u"), "Driver=x;PWD=********;Uid=u");
  EXPECT_EQ(OcultarClaves("Driver=x;pwd = {a;b}}c} ;Uid=u"), "Driver=x;pwd = ******** ;Uid=u");
  EXPECT_EQ(OcultarClaves("host=h password='a b' x"), "host=h password=******** x");
  EXPECT_EQ(OcultarClaves("Uid=u;Password={s;e}"), "Uid=u;Password=********");
}

// A server that does not answer, a driver that is not there, a DSN that does
// not exist: a Spanish message that says what to check, without the
// password.
TEST(OdbcTest, SinConexionLoDiceEnEspanolSinLaClave) {
  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "odbc");
  s.Set(util::setting::kBdClave, "secreta");
  struct Caso {
    std::string conexion;
    const char* causa;
  } casos[] = {
      {"Driver={Controlador que no existe};Server=h;PWD=otra", "no se pudo cargar el controlador"},
      {"dsn_que_no_existe", "no se encontró el origen de datos (DSN)"},
  };
  for (const auto& c : casos) {
    s.Set(util::setting::kBdConexion, c.conexion);
    try {
      Open(s, "");
      ADD_FAILURE() << c.conexion;
    } catch (const DbError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind("No se pudo conectar con la base de datos por ODBC (", 0), 0u) << m;
      EXPECT_NE(m.find(c.causa), std::string::npos) << m;
      EXPECT_EQ(m.find("secreta"), std::string::npos) << m;
      EXPECT_EQ(m.find("otra"), std::string::npos) << m;
    }
  }
  s.Set(util::setting::kBdConexion, "");
  EXPECT_THROW(Open(s, ""), DbError);
}

TEST(OdbcTest, FreeTdsAUnPuertoCerrado) {
  // A port that was free a moment ago: nothing listens there.
  std::string error;
  std::unique_ptr<util::Escucha> escucha = util::Escucha::Abrir(0, &error);
  ASSERT_NE(escucha, nullptr) << error;
  const int puerto = escucha->Puerto();
  escucha.reset();

  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "odbc");
  s.Set(util::setting::kBdConexion,
        "Driver={FreeTDS};Server=127.0.0.1;Port=" + std::to_string(puerto) +
            ";Database=zorbel;Uid=zorbel;TDS_Version=7.4");
  s.Set(util::setting::kBdClave, "secreta");
  try {
    Open(s, "");
    FAIL() << "connected to a closed port";
  } catch (const DbError& e) {
    const std::string m = e.what();
    if (m.find("no se pudo cargar el controlador") != std::string::npos) {
      GTEST_SKIP() << "el controlador FreeTDS no está registrado (paquete tdsodbc): " << m;
    }
    EXPECT_EQ(m.rfind("No se pudo conectar con la base de datos por ODBC (Driver={FreeTDS};"
                      "Server=127.0.0.1;Port=" +
                          std::to_string(puerto) +
                          ";Database=zorbel;Uid=zorbel;TDS_Version=7.4): el servidor no "
                          "respondió o rechazó la conexión; revise el servidor y el puerto",
                      0),
              0u)
        << m;
    EXPECT_EQ(m.find("secreta"), std::string::npos) << m;
  }
}

// SQL Server's procedure call through a real driver: psqlODBC reads the
// ODBC call escape and the parameters' names (SQL_DESC_NAME) as SQL Server's
// drivers do, and writes them into the call it sends, which the server's
// refusal quotes: the escape was understood, every parameter went by its
// name in declaration order (whatever the caller's order), integers as
// integers, and the failure is a database error of ours.
TEST(OdbcTest, LlamadaDeSqlServerPorElEscapeDeOdbcConNombres) {
  const char* pg = std::getenv("ZORBEL_TEST_PG");
  if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "ZORBEL_TEST_PG no está definido";
  prueba::SinRegistroDelControlador();
  auto sesion = std::make_unique<soci::session>();
  sesion->open(soci::odbc, prueba::ConexionOdbcDePrueba(pg, ""));
  SociDatabase bd(std::move(sesion), Dialecto(Motor::kSqlServer, Acceso::kOdbc));
  // Without the schema the server stops at its name, before the parameters.
  bd.Execute("CREATE SCHEMA IF NOT EXISTS dbo");
  try {
    bd.CallProcedure("stpActualizarFac;1", {{"pUUID", "ÁÉ-1"}, {"pIDFactura", int64_t{7}}});
    FAIL() << "the server has no such function";
  } catch (const DbError& e) {
    const std::string m = e.what();
    EXPECT_EQ(
        m.rfind("Error de la base de datos al llamar el procedimiento stpActualizarFac;1: ", 0), 0u)
        << m;
    EXPECT_NE(m.find("dbo.stpactualizarfac(@pIDFactura => bigint, @pUUID => "), std::string::npos)
        << m;
  }
  // The connection is usable after the failed call (its transaction ended).
  EXPECT_EQ(bd.QueryOne("SELECT 1 AS uno")->StrictInt("uno"), 1);
}

}  // namespace
}  // namespace zorbel::db

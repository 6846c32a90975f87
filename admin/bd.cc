// zorbel-admin bd crear [--demo]: creates the administrative database on the
// engine the settings name: empty, with the SAT catalogues the run reads, or,
// with --demo, with the demo company and a demo certificate and key in the
// program folder's "Cert" (made once per folder: a demo on a second engine
// uses the same ones). An existing database is never
// overwritten.
// zorbel-admin bd version: the schema version of the database and of the
// program. zorbel-admin bd migrar: brings the database to the program's.
// zorbel-admin bd sql [--motor sqlite|postgresql|sqlserver]: prints the
// schema's SQL (tables, views, procedures) of that engine, for a DBA to
// review or run; without --motor, the engine bd.motor names.
// zorbel-admin bd copiar --a sqlite|postgresql|odbc CONEXION: copies the
// database the settings name into another (db/copia.h), then audits the
// copy.
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <random>

#include "admin/comandos.h"
#include "crypto/demo_certificado.h"
#include "crypto/llave_abierta.h"
#include "crypto/resumen.h"
#include "crypto/x509_certificate.h"
#include "db/cancelacion.h"
#include "db/copia.h"
#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "db/instalacion.h"
#include "db/migracion.h"
#include "facturacion/clave_guardada.h"
#include "printing/disenos.h"
#include "util/clock.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

// Settings of the demo load (name=value in zorbel.ini, or ZORBEL_DEMO_...).
constexpr const char* kDemoRutaFacturas = "demo.ruta_facturas";
constexpr const char* kDemoUrlTimbrado = "demo.url_timbrado";
constexpr const char* kDemoUrlTimbradoResp = "demo.url_timbrado_resp";
constexpr const char* kDemoUsuarioPac = "demo.usuario_pac";
constexpr const char* kDemoClavePac = "demo.clave_pac";
constexpr const char* kDemoClaveLlave = "demo.clave_llave";

// The password of the target of `bd copiar` (secret, never printed).
constexpr const char* kCopiaClave = "copia.clave";
// `bd copiar`: copied, but the target's audit found violations.
constexpr int kSalidaCopiaConViolaciones = 8;

constexpr const char* kNumeroCertificadoDemo = "30001000000500003999";

// A password nobody has to type: the run reads it, enciphered, from the
// database.
std::string ClaveAlAzar() {
  static constexpr char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  std::random_device azar;
  std::uniform_int_distribution<size_t> d(0, sizeof kLetras - 2);
  std::string out;
  for (int i = 0; i < 16; ++i) out += kLetras[d(azar)];
  return out;
}

// True when the program folder already holds a demo certificate and key
// that open with `clave`, belong together and stay valid for a month: the
// demo of a second database (another engine) then uses them too, and the
// first keeps working.
bool CertificadoDemoUtil(const std::filesystem::path& cer, const std::filesystem::path& key,
                         const std::string& clave, const util::DateTime& hoy) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(cer, ec) || !std::filesystem::is_regular_file(key, ec)) {
    return false;
  }
  try {
    crypto::TX509Certificate certificado;
    certificado.LoadFromFile(cer);
    const crypto::LlaveAbierta llave = crypto::LlaveAbierta::Abrir(key, clave);
    const util::DateTime hasta = certificado.ValidTo();
    const auto fecha = [](const util::DateTime& d) {
      return d.year * 10000 + d.month * 100 + d.day;
    };
    const int un_mes = fecha({hoy.year + (hoy.month == 12 ? 1 : 0), hoy.month % 12 + 1, hoy.day});
    return llave.CorrespondeA(certificado) &&
           certificado.SerialNumberText() == kNumeroCertificadoDemo && fecha(hasta) > un_mes;
  } catch (const std::exception&) {
    return false;
  }
}

int CargarDemo(db::Database& bd, Contexto& ctx) {
  const auto& s = ctx.settings;
  // The key password comes from the installation's cipher key, so the same
  // program folder always gives the same one (see CertificadoDemoUtil).
  std::string clave_llave = s.Get(kDemoClaveLlave);
  if (clave_llave.empty()) {
    const std::string secreto = s.Get(util::setting::kClaveCifrado);
    clave_llave = secreto.empty() ? ClaveAlAzar() : crypto::ClaveDemoDerivada(secreto);
  }

  db::DatosDemo datos;
  datos.clavecsd = facturacion::CifrarClave(clave_llave, s.Get(util::setting::kClaveCifrado));
  datos.url_timbrado = s.Get(kDemoUrlTimbrado, "http://127.0.0.1:8089/timbrado");
  datos.url_timbrado_resp = s.Get(kDemoUrlTimbradoResp, datos.url_timbrado);
  datos.usuario_pac = s.Get(kDemoUsuarioPac, "demo");
  datos.clave_pac = s.Get(kDemoClavePac, "demo");
  datos.ruta_facturas = s.Get(kDemoRutaFacturas);
  datos.hoy = util::RealClock().Now();

  const auto carpeta = ctx.carpeta_programa / "Cert";
  std::filesystem::create_directories(carpeta);
  const auto cer = carpeta / util::RutaDeUtf8(datos.nomarchivocsd);
  const auto key = std::filesystem::path(cer).replace_extension(".key");
  const bool reutilizado = CertificadoDemoUtil(cer, key, clave_llave, datos.hoy);
  if (!reutilizado) {
    auto certificado = crypto::GenerarCertificadoDemo(db::kRfcDemo, db::kRazonSocialDemo,
                                                      kNumeroCertificadoDemo, clave_llave, 4 * 365);
    if (!util::WriteFileAtomic(cer, certificado.cer) ||
        !util::WriteFileAtomic(key, certificado.key)) {
      ctx.err << "zorbel-admin: no se pudo escribir el certificado en " << util::Utf8DeRuta(carpeta)
              << '\n';
      return 1;
    }
    util::MakePrivate(key);
  }
  db::CargarDemo(bd, datos);
  // The local PAC answers the SAT's status service too.
  db::FijarUrlConsultaEstado(bd, datos.url_timbrado);
  std::string error;
  if (!printing::InstalarDisenos(ctx.carpeta_programa, /*reemplazar=*/false, &error,
                                 printing::LogoDemo::instalar)) {
    ctx.err << "zorbel-admin: " << error << '\n';
    return 1;
  }
  ctx.out << "empresa: " << db::kRfcDemo << ' ' << db::kRazonSocialDemo << '\n'
          << "certificado: " << util::Utf8DeRuta(cer) << (reutilizado ? " (el que ya estaba)" : "")
          << '\n'
          << "numero de certificado: " << kNumeroCertificadoDemo << '\n'
          << "llave: " << util::Utf8DeRuta(key) << '\n'
          << "pac: Facturación Moderna " << datos.url_timbrado << '\n'
          << "disenos: " << util::Utf8DeRuta(ctx.carpeta_programa) << '\n';
  return 0;
}

// The SQLite file the settings name, when that is the engine.
std::optional<std::filesystem::path> ArchivoSqlite(const Contexto& ctx) {
  const std::string motor =
      util::ToLowerAscii(util::Trim(ctx.settings.Get(util::setting::kBdMotor, "sqlite")));
  if (!motor.empty() && motor != "sqlite") return std::nullopt;
  std::filesystem::path archivo =
      util::RutaDeUtf8(ctx.settings.Get(util::setting::kBdArchivo, "zorbel.db"));
  if (archivo.is_relative()) archivo = ctx.carpeta_programa / archivo;
  return archivo;
}

int Crear(bool demo, Contexto& ctx) {
  if (demo && ctx.settings.Get(util::setting::kClaveCifrado).empty()) {
    ctx.err << "zorbel-admin: falta el ajuste " << util::setting::kClaveCifrado
            << " (la clave con que se guarda la contraseña de la llave)\n";
    return 1;
  }
  if (!demo) {
    auto archivo = ArchivoSqlite(ctx);
    std::error_code ec;
    if (archivo && std::filesystem::exists(*archivo) &&
        std::filesystem::file_size(*archivo, ec) > 0) {
      ctx.err << "zorbel-admin: ya existe la base de datos " << util::Utf8DeRuta(*archivo)
              << "; no se sobrescribe\n";
      return 1;
    }
  }
  auto bd = db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa), db::Apertura::kCrear);
  // The database keeps the PAC password and the enciphered key password.
  if (auto archivo = ArchivoSqlite(ctx)) {
    util::MakePrivate(*archivo);
  }
  if (demo) {
    db::CrearEsquema(*bd);
  } else {
    db::CrearBaseVacia(*bd);
  }
  ctx.out << "motor: " << bd->Engine() << '\n' << "esquema: creado\n";
  if (demo) return CargarDemo(*bd, ctx);
  ctx.out << "version: " << db::VersionEsquema(*bd) << '\n' << "catalogos: SAT CFDI 4.0\n";
  // The series print with the shipped layouts unless the company brings its own.
  std::string error;
  if (!printing::InstalarDisenos(ctx.carpeta_programa, /*reemplazar=*/false, &error)) {
    ctx.err << "zorbel-admin: " << error << '\n';
    return 1;
  }
  ctx.out << "disenos: " << util::Utf8DeRuta(ctx.carpeta_programa) << '\n';
  return 0;
}

// The settings that open the target of `bd copiar`: its engine and
// connection, the password `copia.clave` (else, from a SQLite source, the
// `bd.clave` the program will use with the target), the same waiting time.
util::Settings AjustesDestino(const std::string& motor, const std::string& conexion,
                              const Contexto& ctx, bool origen_sqlite) {
  util::Settings a;
  a.set_use_environment(false);
  a.Set(util::setting::kBdMotor, motor);
  if (motor == "sqlite") {
    a.Set(util::setting::kBdArchivo, conexion);
  } else {
    a.Set(util::setting::kBdConexion, conexion);
    std::string clave = ctx.settings.Get(kCopiaClave);
    if (clave.empty() && origen_sqlite) clave = ctx.settings.Get(util::setting::kBdClave);
    if (!clave.empty()) a.Set(util::setting::kBdClave, clave);
  }
  if (auto espera = ctx.settings.Find(util::setting::kBdTiempoEspera)) {
    a.Set(util::setting::kBdTiempoEspera, *espera);
  }
  return a;
}

int Copiar(const Args& args, Contexto& ctx) {
  const auto uso = [&] {
    ctx.err << "uso: zorbel-admin bd copiar --a sqlite|postgresql|odbc CONEXION\n"
               "  (CONEXION: el archivo SQLite, o el texto de conexión como en bd.conexion)\n";
    return 2;
  };
  if (args.size() != 4 || args[1] != "--a") return uso();
  const std::string motor = util::ToLowerAscii(util::Trim(args[2]));
  const std::string conexion = util::Trim(args[3]);
  if (motor != "sqlite" && motor != "postgresql" && motor != "odbc") {
    ctx.err << "zorbel-admin: motor desconocido: " << args[2]
            << " (se admiten sqlite, postgresql y odbc)\n";
    return uso();
  }
  if (conexion.empty()) {
    ctx.err << "zorbel-admin: falta la conexión de la base de destino\n";
    return uso();
  }
  const auto origen_sqlite = ArchivoSqlite(ctx);
  util::Settings ajustes = AjustesDestino(motor, conexion, ctx, origen_sqlite.has_value());
  std::optional<std::filesystem::path> archivo_destino;
  if (motor == "sqlite") {
    archivo_destino = util::RutaDeUtf8(conexion);
    if (archivo_destino->is_relative()) archivo_destino = ctx.carpeta_programa / *archivo_destino;
    std::error_code ec;
    if (origen_sqlite && std::filesystem::weakly_canonical(*origen_sqlite, ec) ==
                             std::filesystem::weakly_canonical(*archivo_destino, ec)) {
      ctx.err << "zorbel-admin: la base de destino es la misma de origen ("
              << util::Utf8DeRuta(*archivo_destino) << "); no se copió nada\n";
      return 1;
    }
  }
  const std::string texto_destino =
      archivo_destino ? util::Utf8DeRuta(*archivo_destino) : db::OcultarClaves(conexion);
  bool archivo_nuevo = false;
  try {
    auto origen = db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    ctx.out << "origen: " << origen->Engine() << " ("
            << (origen_sqlite ? util::Utf8DeRuta(*origen_sqlite)
                              : db::OcultarClaves(ctx.settings.Get(util::setting::kBdConexion)))
            << ")\n";
    if (archivo_destino) {
      std::error_code ec;
      archivo_nuevo = !std::filesystem::exists(*archivo_destino, ec);
    }
    db::ResultadoCopia r;
    {
      std::unique_ptr<db::Database> destino;
      try {
        destino = db::Open(ajustes, util::Utf8DeRuta(ctx.carpeta_programa), db::Apertura::kCrear);
      } catch (const db::DbError& e) {
        throw db::DbError(std::string("la base de datos de destino: ") + e.what());
      }
      if (archivo_destino) {
        // The database keeps the PAC password and the enciphered key password.
        util::MakePrivate(*archivo_destino);
      }
      ctx.out << "destino: " << destino->Engine() << " (" << texto_destino << ")\n";
      r = db::CopiarBase(*origen, *destino);
    }
    ctx.out << "esquema: " << (r.esquema_creado ? "creado" : "el que ya tenía") << '\n'
            << "version: " << r.version << '\n';
    int64_t total = 0;
    for (const auto& [tabla, n] : r.filas) {
      ctx.out << "tabla " << tabla << ": " << n << '\n';
      total += n;
    }
    ctx.out << "copia: " << total << " filas de " << r.filas.size() << " tablas\n";
    if (r.pendientes > 0) {
      ctx.err << "zorbel-admin: aviso: " << r.pendientes
              << (r.pendientes == 1 ? " documento quedó" : " documentos quedaron")
              << " sin terminar; termínelos con zorbel-admin pendientes una vez que los "
                 "ajustes nombren la base de destino\n";
    }
    ctx.out << "auditoria de la base de destino:\n";
    Contexto destino_ctx{ajustes, ctx.carpeta_programa, ctx.in, ctx.out, ctx.err};
    const int auditoria = CmdAuditar({}, destino_ctx);
    ctx.out << "siguiente paso: deje de emitir con la base de origen y ponga en zorbel.ini "
               "bd.motor="
            << motor << " y " << (motor == "sqlite" ? "bd.archivo=" : "bd.conexion=")
            << (motor == "sqlite" ? conexion : db::OcultarClaves(conexion))
            << (motor == "sqlite" ? "" : " (la clave en bd.clave)") << '\n';
    if (auditoria != 0) {
      ctx.err << "zorbel-admin: la copia se hizo, pero la auditoría de la base de destino no "
                 "salió limpia; compárela con zorbel-admin auditar en la de origen\n";
      return kSalidaCopiaConViolaciones;
    }
    return 0;
  } catch (const db::DbError& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
  }
  // A SQLite file this command made and left without the copy goes away.
  if (archivo_nuevo && archivo_destino) {
    std::error_code ec;
    std::filesystem::remove(*archivo_destino, ec);
  }
  return 1;
}

}  // namespace

int Sql(const Args& args, Contexto& ctx) {
  std::string motor;
  if (args.size() == 3 && args[1] == "--motor") {
    motor = util::ToLowerAscii(args[2]);
  } else if (args.size() == 1) {
    motor = util::ToLowerAscii(util::Trim(ctx.settings.Get(util::setting::kBdMotor, "sqlite")));
    if (motor.empty()) motor = "sqlite";
  } else {
    ctx.err << "uso: zorbel-admin bd sql [--motor sqlite|postgresql|sqlserver]\n";
    return 2;
  }
  if (motor == "odbc") {
    ctx.err << "zorbel-admin: con bd.motor=odbc diga de qué servidor quiere el SQL: "
               "zorbel-admin bd sql --motor sqlserver (o postgresql)\n";
    return 2;
  }
  if (motor != "sqlite" && motor != "postgresql" && motor != "sqlserver") {
    ctx.err << "zorbel-admin: motor desconocido: " << motor
            << " (se admiten sqlite, postgresql y sqlserver)\n";
    return 2;
  }
  ctx.out << db::TextoEsquema(motor);
  return 0;
}

namespace {

// The shipped layouts a newer program brings into the program folder: a
// layout missing or left untouched since an older program installed it is
// written anew; an edited one is kept, the new one written beside it as
// NAME.nuevo for the company to carry its changes over. False when a file
// could not be written.
bool ActualizarDisenos(Contexto& ctx) {
  for (const printing::DisenoIncluido& d : printing::DisenosIncluidos()) {
    const auto destino = ctx.carpeta_programa / util::RutaDeUtf8(d.nombre);
    const std::optional<std::string> actual = util::ReadFile(destino);
    if (actual && *actual == d.texto) continue;
    const bool editado =
        actual && !printing::EsDisenoAnterior(d.nombre, crypto::Sha256Hex(*actual));
    auto escrito = destino;
    if (editado) escrito += util::RutaDeUtf8(".nuevo");
    if (!util::WriteFileAtomic(escrito, std::string(d.texto))) {
      ctx.err << "zorbel-admin: no se pudo escribir el diseño " << util::Utf8DeRuta(escrito)
              << ": revise los permisos de la carpeta del programa.\n";
      return false;
    }
    if (editado) {
      ctx.out << "diseno: " << d.nombre << " editado, se conserva\n";
      ctx.err << "zorbel-admin: aviso: el diseño " << d.nombre
              << " de la carpeta del programa fue editado y se conserva; el de esta versión "
                 "del programa se escribió como "
              << d.nombre << ".nuevo: compare los dos y lleve sus cambios al nuevo para "
              << "imprimir lo que esta versión agrega.\n";
    } else {
      ctx.out << "diseno: " << d.nombre << (actual ? " actualizado" : " instalado") << '\n';
    }
  }
  return true;
}

}  // namespace

int CmdBd(const Args& args, Contexto& ctx) {
  if (!args.empty() && args[0] == "sql") return Sql(args, ctx);
  if (!args.empty() && args[0] == "copiar") return Copiar(args, ctx);
  const bool demo = args.size() == 2 && args[0] == "crear" && args[1] == "--demo";
  const bool crear = args.size() == 1 && args[0] == "crear";
  const bool version = args.size() == 1 && args[0] == "version";
  const bool migrar = args.size() == 1 && args[0] == "migrar";
  if (!demo && !crear && !version && !migrar) {
    ctx.err << "uso: zorbel-admin bd crear [--demo] | bd version | bd migrar | bd sql [--motor "
               "sqlite|postgresql|sqlserver] | bd copiar --a sqlite|postgresql|odbc CONEXION\n";
    return 2;
  }
  try {
    if (demo || crear) return Crear(demo, ctx);
    auto bd = db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    if (version) {
      ctx.out << "motor: " << bd->Engine() << '\n'
              << "version: " << db::VersionEsquema(*bd) << '\n'
              << "version_programa: " << db::VersionActual() << '\n';
      return 0;
    }
    auto r = db::MigrarEsquema(*bd);
    ctx.out << "motor: " << bd->Engine() << '\n' << "version_anterior: " << r.desde << '\n';
    for (const auto* paso : r.aplicados) {
      ctx.out << "paso: " << paso->version << ' ' << paso->descripcion << '\n';
    }
    ctx.out << "version: " << r.hasta << '\n';
    return ActualizarDisenos(ctx) ? 0 : 1;
  } catch (const db::DbError& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
  } catch (const facturacion::ClaveGuardadaError& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
  }
  return 1;
}

}  // namespace zorbel::admin

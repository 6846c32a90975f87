#pragma once
// Settings of one installation: a "name=value" file in the program folder
// (zorbel.ini) with environment overrides. Names are dotted lower case
// ("bd.motor"); the environment variable of a name is ZORBEL_ followed by the
// name in upper case with dots turned into underscores (ZORBEL_BD_MOTOR).
//
// Secrets (passwords, the stored-password cipher key) are read like any other
// setting but are never printed: Dump() masks every name listed as secret.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zorbel::util {

class Settings {
 public:
  Settings() = default;

  // Reads `path` when it exists (a missing file is no error: every setting
  // has a default). Lines are "name=value"; blank lines and lines starting
  // with "#" or ";" are skipped; names and values are trimmed. Returns false
  // and sets `*err` when the file exists but cannot be read (only a regular
  // file of at most kMaxInputFileBytes is, util/file.h) or a line has no "=".
  bool LoadFile(const std::filesystem::path& path, std::string* err);

  // Sets a value as if read from the file (tests, command-line tools).
  void Set(const std::string& name, const std::string& value);

  // The value in force: the environment override, else the file's, else
  // `fallback`.
  std::string Get(const std::string& name, const std::string& fallback = "") const;
  std::optional<std::string> Find(const std::string& name) const;
  bool GetBool(const std::string& name, bool fallback) const;
  int GetInt(const std::string& name, int fallback) const;

  // The environment variable that overrides `name`.
  static std::string EnvName(const std::string& name);
  static bool IsSecret(const std::string& name);

  // "name=value" lines of the file's settings with secrets masked, for
  // `zorbel-admin` and diagnostics.
  std::string Dump() const;

  // When false, environment overrides are ignored (tests).
  void set_use_environment(bool use) { use_environment_ = use; }

 private:
  std::map<std::string, std::string> values_;
  bool use_environment_ = true;
};

// Names of the settings the program reads, in one place.
namespace setting {
// Database: "sqlite" (default), "postgresql" or "odbc" (SQL Server, or
// PostgreSQL, through ODBC).
inline constexpr const char* kBdMotor = "bd.motor";
// SQLite file, relative to the program folder (default "zorbel.db").
inline constexpr const char* kBdArchivo = "bd.archivo";
// PostgreSQL connection text ("host=127.0.0.1 port=5432 dbname=zorbel user=...");
// with "odbc", an ODBC connection string ("Driver=...;Server=...") or a DSN.
inline constexpr const char* kBdConexion = "bd.conexion";
// Password for the database connection, kept apart from the text above.
inline constexpr const char* kBdClave = "bd.clave";
// Seconds to wait for the database connection (default 40).
inline constexpr const char* kBdTiempoEspera = "bd.tiempo_espera";
// The 10-character key of the stored key-password cipher.
inline constexpr const char* kClaveCifrado = "clave.cifrado";
// Unattended answer to the zero-total question: "si" or "no" (default "no").
inline constexpr const char* kRespuestaFacturaEnCeros = "desatendido.factura_en_ceros";
// Seconds the stamping request may take (default 60).
inline constexpr const char* kTimbradoTiempoEspera = "timbrado.tiempo_espera";
// The external stamping program: its path, its arguments (";"-separated,
// with {sellado}, {carpeta}, {nombre}) and the seconds it may take.
inline constexpr const char* kTimbradoPrograma = "timbrado.programa";
inline constexpr const char* kTimbradoProgramaArgumentos = "timbrado.programa_argumentos";
inline constexpr const char* kTimbradoProgramaTiempo = "timbrado.programa_tiempo";
// Host of the SAT verification pages used in the QR code.
inline constexpr const char* kQrUrlVerificacion = "qr.url_verificacion";
// The issuer's time zone (an IANA name): every date the run writes into the
// CFDI or stores is its wall-clock time.
inline constexpr const char* kCfdiZonaHoraria = "cfdi.zona_horaria";
// The IVA of a global invoice's notes: "16", "8", "0" or "exento" (default:
// the company's rate).
inline constexpr const char* kGlobalIva = "global.iva";
// The company's CURP, which a natural person's export of goods carries
// (ComercioExterior's Emisor/@Curp); empty: none.
inline constexpr const char* kEmpresaCurp = "empresa.curp";
// The SAT's CFDI status service (ConsultaCFDIService) that `zorbel-admin
// estado` and the cancellations ask; default: the company's
// (empresas.urlconsultaestado), else the SAT's public address.
inline constexpr const char* kEstadoUrl = "estado.url";
// Seconds a question to the status service may take (default: the
// stamping request's, timbrado.tiempo_espera, then 60).
inline constexpr const char* kEstadoTiempoEspera = "estado.tiempo_espera";
}  // namespace setting

}  // namespace zorbel::util

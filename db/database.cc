#include "db/database.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

#include "db/soci_database.h"
#include "db/soci_incluir.h"
#include "util/strings.h"

namespace zorbel::db {

namespace {

std::string Bajas(std::string_view s) {
  return util::ToLowerAscii(s);
}

// A value of a connection URI: every byte but the unreserved ones as %XX.
void AgregarValorUri(std::string& uri, std::string_view v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : v) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
        b == '.' || b == '_' || b == '~') {
      uri += c;
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 0xF];
    }
  }
}

}  // namespace

std::string ConexionPostgresql(const std::string& conexion, int espera, const std::string& clave) {
  char* error = nullptr;
  PQconninfoOption* opciones = PQconninfoParse(conexion.c_str(), &error);
  if (error != nullptr) {
    // libpq's text may quote part of the setting, the password included.
    PQfreemem(error);
  }
  if (opciones == nullptr) {
    throw DbError(std::string("El ajuste ") + util::setting::kBdConexion +
                  " no tiene la forma de una conexión de PostgreSQL (clave=valor separados por "
                  "espacios, con los valores que llevan espacios entre comillas simples).");
  }
  // Every value percent-encoded in a URI: SOCI splits the text it is given at
  // blanks before libpq reads it, so a quoted value with a blank (a password
  // "a b") would reach libpq broken.
  std::string uri = "postgresql://?";
  bool primero = true;
  auto agregar = [&](const char* nombre, std::string_view valor) {
    if (!primero) uri += '&';
    primero = false;
    uri += nombre;
    uri += '=';
    AgregarValorUri(uri, valor);
  };
  for (const PQconninfoOption* o = opciones; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string_view nombre = o->keyword;
    // The time-out is the program's; bd.clave, when given, is the password.
    if (nombre == "connect_timeout" || (nombre == "password" && !clave.empty())) continue;
    agregar(o->keyword, o->val);
  }
  PQconninfoFree(opciones);
  agregar("connect_timeout", std::to_string(espera));
  if (!clave.empty()) agregar("password", clave);
  return uri;
}

namespace {}  // namespace

std::string OcultarClaves(const std::string& texto) {
  std::string out;
  const std::string bajas = Bajas(texto);
  size_t i = 0;
  while (i < texto.size()) {
    const size_t at = bajas.find("password", i);
    if (at == std::string::npos) break;
    size_t j = at + 8;
    while (j < texto.size() && texto[j] == ' ') ++j;
    if (j >= texto.size() || texto[j] != '=') {
      out.append(texto, i, j - i);
      i = j;
      continue;
    }
    ++j;
    while (j < texto.size() && texto[j] == ' ') ++j;
    out.append(texto, i, j - i);
    out += "********";
    // The value: quoted (with backslash escapes) or up to the next blank.
    if (j < texto.size() && texto[j] == '\'') {
      ++j;
      while (j < texto.size() && texto[j] != '\'') j += texto[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, texto.size());
    } else {
      while (j < texto.size() && texto[j] != ' ' && texto[j] != ')' && texto[j] != '"') ++j;
    }
    i = j;
  }
  out.append(texto, std::min(i, texto.size()), std::string::npos);
  return out;
}

namespace {

std::unique_ptr<Database> AbrirSqlite(const util::Settings& settings,
                                      const std::string& carpeta_programa, Apertura apertura,
                                      int espera) {
  std::filesystem::path archivo = settings.Get(util::setting::kBdArchivo, "zorbel.db");
  if (archivo.is_relative()) archivo = std::filesystem::path(carpeta_programa) / archivo;
  if (apertura == Apertura::kExistente && !std::filesystem::exists(archivo)) {
    throw DbError("No existe la base de datos " + archivo.string() +
                  "; créela con \"zorbel-admin bd crear\".");
  }
  std::string ruta = archivo.string();
  // The file holds the PAC's password: it is created readable by its owner
  // alone, as zorbel.ini is.
  std::error_code ec;
  if (!std::filesystem::exists(archivo, ec)) {
    const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  std::string escapada;
  for (char c : ruta) {
    if (c == '"' || c == '\\') escapada += '\\';
    escapada += c;
  }
  auto session = std::make_unique<soci::session>();
  try {
    session->open(soci::sqlite3, "db=\"" + escapada + "\" timeout=" + std::to_string(espera));
    *session << "PRAGMA foreign_keys = ON";
  } catch (const soci::soci_error& e) {
    throw DbError("No se pudo abrir la base de datos " + ruta + ": " + util::Trim(e.what()));
  }
  return std::make_unique<SociDatabase>(std::move(session), Motor::kSqlite, ruta + ".bloqueos");
}

}  // namespace

std::string MensajeSinConexion(const std::string& conexion, int espera, double transcurrido,
                               const std::string& error) {
  // libpq counts its time-out in whole seconds of the wall clock, so it may
  // end up to a second short of `espera`.
  const bool por_tiempo = transcurrido + 1 >= espera;
  // The message names the server, never the password.
  return OcultarClaves("No se pudo conectar con la base de datos PostgreSQL (" + conexion + ")" +
                       (por_tiempo ? " en " + std::to_string(espera) + " segundos" : "") + ": " +
                       util::Trim(error));
}

namespace {

std::unique_ptr<Database> AbrirPostgresql(const util::Settings& settings, int espera) {
  std::string conexion = util::Trim(settings.Get(util::setting::kBdConexion));
  if (conexion.empty()) {
    throw DbError(std::string("Falta el ajuste ") + util::setting::kBdConexion +
                  " con la dirección del servidor PostgreSQL.");
  }
  std::string clave = settings.Get(util::setting::kBdClave);
  std::string completa = ConexionPostgresql(conexion, espera, clave);
  ::explicit_bzero(clave.data(), clave.size());
  auto session = std::make_unique<soci::session>();
  const auto inicio = std::chrono::steady_clock::now();
  try {
    session->open(soci::postgresql, completa);
    ::explicit_bzero(completa.data(), completa.size());
  } catch (const soci::soci_error& e) {
    ::explicit_bzero(completa.data(), completa.size());
    const std::chrono::duration<double> transcurrido = std::chrono::steady_clock::now() - inicio;
    throw DbError(MensajeSinConexion(conexion, espera, transcurrido.count(), e.what()));
  }
  try {
    *session << "SET client_min_messages = warning";
  } catch (const soci::soci_error&) {
    // only quiets notices
  }
  return std::make_unique<SociDatabase>(std::move(session), Motor::kPostgresql);
}

}  // namespace

void Row::Add(std::string column, std::optional<std::string> text) {
  cols_.emplace_back(Bajas(column), std::move(text));
}

const std::optional<std::string>* Row::Find(const std::string& column) const {
  std::string name = Bajas(column);
  for (const auto& c : cols_) {
    if (c.first == name) return &c.second;
  }
  return nullptr;
}

bool Row::Has(const std::string& column) const {
  return Find(column) != nullptr;
}

bool Row::IsNull(const std::string& column) const {
  const auto* v = Find(column);
  if (v == nullptr) throw DbError("La consulta no tiene la columna " + column + ".");
  return !v->has_value();
}

std::string Row::Strict(const std::string& column) const {
  const auto* v = Find(column);
  if (v == nullptr) throw DbError("La consulta no tiene la columna " + column + ".");
  if (!v->has_value()) throw DbError("La columna " + column + " no tiene valor (nulo).");
  return **v;
}

int32_t Row::StrictInt(const std::string& column) const {
  std::string t = util::Trim(Strict(column));
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(t.c_str(), &end, 10);
  if (!t.empty() && end != nullptr && *end != '\0') {
    // "5.0" and the like: a whole number written as a decimal
    double d = std::strtod(t.c_str(), &end);
    if (*end != '\0' || std::nearbyint(d) != d || std::fabs(d) > 9e18) {
      throw DbError("La columna " + column + " no es un número entero: " + t + ".");
    }
    n = static_cast<long long>(d);
  } else if (t.empty() || errno == ERANGE) {
    throw DbError("La columna " + column + " no es un número entero: " + t + ".");
  }
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) {
    throw DbError("La columna " + column + " no cabe en un entero de 32 bits: " + t + ".");
  }
  return static_cast<int32_t>(n);
}

double Row::StrictDouble(const std::string& column) const {
  std::string t = util::Trim(Strict(column));
  char* end = nullptr;
  double d = std::strtod(t.c_str(), &end);
  if (t.empty() || *end != '\0') {
    throw DbError("La columna " + column + " no es un número: " + t + ".");
  }
  return d;
}

std::string Row::Text(const std::string& column) const {
  return TextOr(column, "");
}

int32_t Row::IntOr(const std::string& column, int32_t fallback) const {
  return IsNull(column) ? fallback : StrictInt(column);
}

double Row::DoubleOr(const std::string& column, double fallback) const {
  return IsNull(column) ? fallback : StrictDouble(column);
}

std::string Row::TextOr(const std::string& column, const std::string& fallback) const {
  return IsNull(column) ? fallback : **Find(column);
}

std::unique_ptr<Database> Open(const util::Settings& settings,
                               const std::string& carpeta_programa) {
  return Open(settings, carpeta_programa, Apertura::kExistente);
}

std::unique_ptr<Database> Open(const util::Settings& settings, const std::string& carpeta_programa,
                               Apertura apertura) {
  std::string motor = Bajas(util::Trim(settings.Get(util::setting::kBdMotor, "sqlite")));
  int espera = settings.GetInt(util::setting::kBdTiempoEspera, 40);
  if (espera <= 0) espera = 40;
  if (motor == "sqlite" || motor.empty()) {
    return AbrirSqlite(settings, carpeta_programa, apertura, espera);
  }
  if (motor == "postgresql") return AbrirPostgresql(settings, espera);
  throw DbError("Motor de base de datos desconocido en " + std::string(util::setting::kBdMotor) +
                ": " + motor + " (se admiten sqlite y postgresql).");
}

}  // namespace zorbel::db

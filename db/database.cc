#include "db/database.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>
#include <thread>

#include "db/motores_cargados.h"
#include "db/soci_database.h"
#include "db/soci_incluir.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::db {

namespace {

// Past the ODBC value in braces that starts at `abre` (its "{"): inside,
// "}}" stands for "}"; the text's end when it is never closed.
size_t FinDeLlaves(const std::string& texto, size_t abre) {
  size_t j = abre + 1;
  while (j < texto.size()) {
    if (texto[j] == '}') {
      if (j + 1 < texto.size() && texto[j + 1] == '}') {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return j;
}

std::string Bajas(std::string_view s) {
  return util::ToLowerAscii(s);
}

#ifdef ZORBEL_POSTGRESQL_NATIVO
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
#endif

}  // namespace

#ifdef ZORBEL_POSTGRESQL_NATIVO
std::string ConexionPostgresql(const std::string& conexion, int espera, const std::string& clave) {
  const BibliotecaPostgresql& pq = Postgresql();
  char* error = nullptr;
  PQconninfoOption* opciones = pq.PQconninfoParse(conexion.c_str(), &error);
  if (error != nullptr) {
    // libpq's text may quote part of the setting, the password included.
    pq.PQfreemem(error);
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
  pq.PQconninfoFree(opciones);
  agregar("connect_timeout", std::to_string(espera));
  if (!clave.empty()) agregar("password", clave);
  return uri;
}
#endif

namespace {

constexpr char kOculta[] = "********";

bool Blanco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool LetraDeNombre(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A URI's text with its %XX escapes read ("pass%77ord" is "password").
std::string SinEscapes(std::string_view t) {
  auto cifra = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 2 < t.size() && cifra(t[i + 1]) >= 0 && cifra(t[i + 2]) >= 0) {
      out += static_cast<char>(cifra(t[i + 1]) * 16 + cifra(t[i + 2]));
      i += 2;
    } else {
      out += t[i];
    }
  }
  return out;
}

// The end of an unquoted value that runs from `inicio` to `fin`, less the
// closing marks of the message around it: "(... password=x): " keeps its
// "):".
size_t SinCierres(const std::string& texto, size_t inicio, size_t fin) {
  auto cierre = [&](size_t i) { return texto[i] == ')' || texto[i] == '"'; };
  if (fin > inicio + 1 && std::string_view(":,.;").find(texto[fin - 1]) != std::string::npos &&
      cierre(fin - 2)) {
    --fin;
  }
  while (fin > inicio && cierre(fin - 1)) --fin;
  return fin;
}

// The passwords of URIs ("postgresql://usuario:CLAVE@host/...?password=CLAVE"):
// the text after the ':' of the user part, and the value of every query
// parameter that names the password, its name read with its escapes.
void ClavesDeUris(const std::string& texto, std::vector<std::pair<size_t, size_t>>* tapar) {
  for (size_t at = texto.find("://"); at != std::string::npos; at = texto.find("://", at + 3)) {
    const size_t inicio = at + 3;
    size_t fin = inicio;
    while (fin < texto.size() && !Blanco(texto[fin])) ++fin;
    size_t fin_autoridad = texto.find_first_of("?#", inicio);
    if (fin_autoridad == std::string::npos || fin_autoridad > fin) fin_autoridad = fin;
    // The last '@': a password written with a raw '@' or '/' is hidden whole.
    const size_t arroba = texto.rfind('@', fin_autoridad == 0 ? 0 : fin_autoridad - 1);
    if (arroba != std::string::npos && arroba >= inicio) {
      const size_t dos_puntos = texto.find(':', inicio);
      if (dos_puntos < arroba && dos_puntos + 1 < arroba)
        tapar->push_back({dos_puntos + 1, arroba});
    }
    if (fin_autoridad >= fin || texto[fin_autoridad] != '?') continue;
    size_t fin_consulta = texto.find('#', fin_autoridad);
    if (fin_consulta == std::string::npos || fin_consulta > fin) fin_consulta = fin;
    for (size_t i = fin_autoridad + 1; i < fin_consulta;) {
      size_t fin_par = texto.find('&', i);
      if (fin_par == std::string::npos || fin_par > fin_consulta) fin_par = fin_consulta;
      const size_t igual = texto.find('=', i);
      if (igual < fin_par) {
        const std::string nombre = util::ToLowerAscii(
            util::Trim(SinEscapes(std::string_view(texto).substr(i, igual - i))));
        const size_t hasta = fin_par == fin ? SinCierres(texto, igual + 1, fin_par) : fin_par;
        if (nombre == "password" && igual + 1 < hasta) tapar->push_back({igual + 1, hasta});
      }
      i = fin_par + 1;
    }
  }
}

// The values of libpq's "password=" and ODBC's "PWD=" and "Password=".
void ClavesDePalabras(const std::string& texto, std::vector<std::pair<size_t, size_t>>* tapar) {
  const std::string bajas = Bajas(texto);
  for (const std::string_view palabra : {std::string_view("password"), std::string_view("pwd")}) {
    for (size_t at = bajas.find(palabra); at != std::string::npos;
         at = bajas.find(palabra, at + 1)) {
      if (at > 0 && LetraDeNombre(texto[at - 1])) continue;
      size_t j = at + palabra.size();
      while (j < texto.size() && texto[j] == ' ') ++j;
      if (j >= texto.size() || texto[j] != '=') continue;
      ++j;
      while (j < texto.size() && texto[j] == ' ') ++j;
      const size_t inicio = j;
      const char antes = at > 0 ? texto[at - 1] : '\0';
      // A URI's query parameter ends at "&"; ODBC's pair at ";".
      const bool en_uri = antes == '?' || antes == '&';
      const bool odbc = palabra == "pwd" || antes == ';';
      if (j < texto.size() && texto[j] == '\'') {
        // libpq's quotes, with backslash escapes
        ++j;
        while (j < texto.size() && texto[j] != '\'') j += texto[j] == '\\' ? 2 : 1;
        j = std::min(j + 1, texto.size());
      } else if (j < texto.size() && texto[j] == '{') {
        j = FinDeLlaves(texto, j);
      } else {
        while (j < texto.size() && !Blanco(texto[j]) && !(odbc && texto[j] == ';') &&
               !(en_uri && (texto[j] == '&' || texto[j] == '#'))) {
          ++j;
        }
        j = SinCierres(texto, inicio, j);
      }
      if (j > inicio) tapar->push_back({inicio, j});
    }
  }
}

}  // namespace

std::string OcultarClaves(const std::string& texto) {
  std::vector<std::pair<size_t, size_t>> tapar;
  ClavesDeUris(texto, &tapar);
  ClavesDePalabras(texto, &tapar);
  std::sort(tapar.begin(), tapar.end());
  std::string out;
  size_t i = 0;
  for (size_t k = 0; k < tapar.size();) {
    size_t inicio = tapar[k].first, fin = tapar[k].second;
    // Overlapping spans are hidden as one.
    for (++k; k < tapar.size() && tapar[k].first <= fin; ++k) fin = std::max(fin, tapar[k].second);
    if (inicio < i) inicio = i;
    out.append(texto, i, inicio - i);
    out += kOculta;
    i = std::max(i, fin);
  }
  out.append(texto, std::min(i, texto.size()), std::string::npos);
  return out;
}

namespace {

// One "name=value" pair of an ODBC connection text, as written, and its
// name in lower case without blanks.
struct ParOdbc {
  std::string texto;
  std::string nombre;
  std::string valor;
};

std::vector<ParOdbc> ParesOdbc(const std::string& c) {
  std::vector<ParOdbc> pares;
  size_t i = 0;
  while (i < c.size()) {
    size_t fin = i;
    // A value in braces may hold ";".
    const size_t igual = c.find('=', i);
    size_t valor = igual == std::string::npos ? c.size() : igual + 1;
    while (valor < c.size() && c[valor] == ' ') ++valor;
    if (valor < c.size() && c[valor] == '{') {
      fin = c.find(';', FinDeLlaves(c, valor));
    } else {
      fin = c.find(';', i);
    }
    if (fin == std::string::npos) fin = c.size();
    ParOdbc par;
    par.texto = c.substr(i, fin - i);
    const size_t separa = std::min(par.texto.find('='), par.texto.size());
    par.nombre = Bajas(util::Trim(par.texto.substr(0, separa)));
    if (separa < par.texto.size()) par.valor = util::Trim(par.texto.substr(separa + 1));
    pares.push_back(std::move(par));
    i = fin + 1;
  }
  return pares;
}

bool TienePar(const std::vector<ParOdbc>& pares, std::initializer_list<const char*> nombres) {
  for (const ParOdbc& p : pares) {
    for (const char* n : nombres) {
      if (p.nombre == n) return true;
    }
  }
  return false;
}

// psqlODBC's settings that keep its work to one exchange per statement,
// for those the text does not set: statements prepared on the server
// (named, run again with new values), and a failure that leaves the
// transaction to the program, as PostgreSQL's own client does. By default
// the driver sets a savepoint before each statement of a transaction and
// releases it after, one more exchange per statement, and the release takes
// with it any savepoint the program set in between.
std::string AjustesPsqlOdbc(const std::vector<ParOdbc>& pares) {
  bool psqlodbc = false;
  for (const ParOdbc& p : pares) {
    const std::string driver = Bajas(p.valor);
    if (p.nombre == "driver" && (driver.find("postgres") != std::string::npos ||
                                 driver.find("psqlodbc") != std::string::npos)) {
      psqlodbc = true;
    }
  }
  std::string mas;
  if (!psqlodbc) return mas;
  if (!TienePar(pares, {"protocol", "a1"})) mas += "Protocol=7.4-0;";
  if (!TienePar(pares, {"useserversideprepare"})) mas += "UseServerSidePrepare=1;";
  return mas;
}

}  // namespace

std::string ConexionOdbc(const std::string& conexion, const std::string& clave) {
  std::string c = util::Trim(conexion);
  // A bare name is a data source of odbc.ini.
  if (c.find('=') == std::string::npos) c = "DSN=" + c;
  const std::vector<ParOdbc> pares = ParesOdbc(c);
  const std::string mas = AjustesPsqlOdbc(pares);
  if (clave.empty()) {
    if (mas.empty()) return c;
    return c + (c.back() == ';' ? "" : ";") + mas;
  }
  // bd.clave replaces any password the text carries.
  std::string out;
  for (const ParOdbc& p : pares) {
    if (p.nombre != "pwd" && p.nombre != "password" && !util::Trim(p.texto).empty()) {
      out += p.texto;
      out += ';';
    }
  }
  std::string escapada;
  for (const char ch : clave) {
    escapada += ch;
    if (ch == '}') escapada += '}';
  }
  return out + mas + "PWD={" + escapada + "};";
}

std::string MensajeSinConexionOdbc(const std::string& conexion, const std::string& estado,
                                   const std::string& error) {
  std::string causa;
  // unixODBC says 01000 when it cannot load the driver's library.
  if (estado == "IM002" || estado == "IM003" || estado == "01000") {
    causa =
        "no se encontró el origen de datos (DSN) o no se pudo cargar el controlador que nombra; "
        "revise el nombre del DSN o el Driver= de la conexión y que el controlador esté "
        "instalado";
  } else if (estado == "28000") {
    causa = "el servidor no aceptó el usuario o la clave; revise Uid= de la conexión y bd.clave";
  } else if (estado.rfind("08", 0) == 0 || estado == "HYT00" || estado == "HYT01") {
    causa =
        "el servidor no respondió o rechazó la conexión; revise el servidor y el puerto de la "
        "conexión y que el servidor esté en marcha";
  } else {
    causa = "el controlador ODBC rechazó la conexión";
  }
  const std::string detalle = DetalleDelMotor(error);
  return OcultarClaves("No se pudo conectar con la base de datos por ODBC (" +
                       OcultarClaves(conexion) + "): " + causa + "." +
                       (detalle.empty() ? "" : " Mensaje del controlador: " + detalle));
}

namespace {

// SOCI's libraries do not export the backends' type information, so the
// sanitizer's check of the downcast is switched off here.
__attribute__((no_sanitize("vptr"))) sqlite_api::sqlite3* ConexionDeSesionSqlite(soci::session& s) {
  return static_cast<soci::sqlite3_session_backend*>(s.get_backend())->conn_;
}

std::unique_ptr<Database> AbrirSqlite(const util::Settings& settings,
                                      const std::string& carpeta_programa, Apertura apertura,
                                      int espera) {
  std::filesystem::path archivo =
      util::RutaDeUtf8(settings.Get(util::setting::kBdArchivo, "zorbel.db"));
  if (archivo.is_relative()) archivo = util::RutaDeUtf8(carpeta_programa) / archivo;
  if (apertura == Apertura::kExistente && !std::filesystem::exists(archivo)) {
    throw DbError("No existe la base de datos " + util::Utf8DeRuta(archivo) +
                  "; créela con \"zorbel-admin bd crear\".");
  }
  // SQLite takes its file name in UTF-8 on every system.
  std::string ruta = util::Utf8DeRuta(archivo);
  // The file holds the PAC's password: it is created readable by its owner
  // alone, as zorbel.ini is.
  std::error_code ec;
  if (!std::filesystem::exists(archivo, ec)) util::CreatePrivateFile(archivo);
  std::string escapada;
  for (char c : ruta) {
    if (c == '"' || c == '\\') escapada += '\\';
    escapada += c;
  }
  if (std::filesystem::is_directory(archivo, ec)) {
    throw DbError("bd.archivo nombra la carpeta " + ruta +
                  ", no un archivo: nombre el archivo de la base de datos (zorbel.db).");
  }
  auto session = std::make_unique<soci::session>();
  try {
    session->open(soci::sqlite3, "db=\"" + escapada + "\" timeout=" + std::to_string(espera));
  } catch (const soci::soci_error&) {
    // SQLite says only "unable to open database file".
    if (!std::filesystem::is_directory(archivo.parent_path(), ec)) {
      throw DbError("No existe la carpeta " + util::Utf8DeRuta(archivo.parent_path()) +
                    " de la base de datos " + ruta + ": revise bd.archivo.");
    }
    throw DbError(MensajeSqlite(SQLITE_CANTOPEN, ruta));
  }
  sqlite_api::sqlite3* conn = ConexionDeSesionSqlite(*session);
  try {
    // A file that is not a database (or is damaged) is told apart here, by
    // the first read of its header, before anything else is asked of it.
    *session << "SELECT COUNT(*) FROM sqlite_master";
    *session << "PRAGMA foreign_keys = ON";
    // Every commit is synced before it returns (FULL), as before.
    *session << "PRAGMA synchronous = FULL";
  } catch (const soci::soci_error& e) {
    const int codigo = sqlite_api::sqlite3_errcode(conn) & 0xff;
    if (codigo == SQLITE_BUSY || codigo == SQLITE_LOCKED) throw DbOcupada();
    if (std::string m = MensajeSqlite(codigo, ruta); !m.empty()) throw DbError(m);
    throw DbError("No se pudo abrir la base de datos " + ruta + ": " + DetalleDelMotor(e.what()));
  }
  // A write-ahead log: a commit is one synced append to zorbel.db-wal
  // instead of a journal written, synced, the file written, synced and the
  // journal deleted (four syncs). The mode stays in the file; the last
  // connection to close folds the log back into zorbel.db and removes it.
  // While another process holds the file the switch waits for a later
  // opening: the rollback journal is just as safe, only slower. An empty
  // file is left as it is (switching writes its first page), so that it
  // stays a new database for "zorbel-admin bd crear".
  if (std::filesystem::file_size(archivo, ec) > 0 && !ec) {
    try {
      *session << "PRAGMA journal_mode = WAL";
    } catch (const soci::soci_error&) {
    }
  }
  return std::make_unique<SociDatabase>(std::move(session), Motor::kSqlite,
                                        util::RutaDeUtf8(ruta + ".bloqueos"));
}

}  // namespace

namespace {

bool Dice(const std::string& texto, std::initializer_list<const char*> frases) {
  for (const char* f : frases) {
    if (texto.find(f) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string DetalleDelMotor(const std::string& error) {
  std::string t = util::Trim(error);
  // SOCI's own sentences in front of the library's text say nothing more.
  for (const char* prefijo : {"Cannot establish connection to the database.",
                              "Cannot prepare statement.", "Connection failed.", "Fatal error."}) {
    if (util::StartsWith(t, prefijo)) t = util::Trim(t.substr(std::string_view(prefijo).size()));
  }
  // One line: libpq's hints come on lines of their own, after a tab.
  std::string out;
  for (const char c : t) {
    if (c == '\n' || c == '\r' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return util::Trim(out);
}

std::string MensajeSinConexion(const std::string& conexion, int espera, double transcurrido,
                               const std::string& error) {
  const std::string detalle = DetalleDelMotor(error);
  const std::string bajas = Bajas(detalle);
  // libpq counts its time-out in whole seconds of the wall clock, so it may
  // end up to a second short of `espera`.
  const bool por_tiempo =
      transcurrido + 1 >= espera || Dice(bajas, {"timeout expired", "tiempo de espera agotado"});
  // libpq's texts, and the server's, in English or (with a Spanish locale)
  // in Spanish.
  std::string causa;
  if (por_tiempo) {
    causa =
        "el servidor no respondió; revise la dirección (host) y el puerto de bd.conexion, que "
        "el servidor esté en marcha y que la red de este equipo lo alcance";
  } else if (Dice(bajas, {"password authentication failed", "no password supplied",
                          "authentication failed", "autentificación", "autenticación",
                          "no se entregó una contraseña"})) {
    causa =
        "el servidor no aceptó el usuario o la clave; revise el usuario de bd.conexion y la "
        "clave de bd.clave";
  } else if ((Dice(bajas, {"role \""}) && Dice(bajas, {"does not exist"})) ||
             Dice(bajas, {"no existe el rol"})) {
    causa =
        "el servidor no tiene el usuario (rol) que nombra bd.conexion; revise el usuario o "
        "pida al administrador del servidor que lo cree";
  } else if ((Dice(bajas, {"database \""}) && Dice(bajas, {"does not exist"})) ||
             Dice(bajas, {"no existe la base de datos"})) {
    causa =
        "el servidor no tiene la base de datos que nombra bd.conexion; revise su nombre "
        "(dbname) o pida al administrador del servidor que la cree";
  } else if (Dice(bajas, {"pg_hba.conf"})) {
    causa =
        "el servidor no admite conexiones de este equipo con ese usuario y esa base de datos; "
        "pida al administrador del servidor que las autorice";
  } else if (Dice(bajas, {"could not translate host name", "no se pudo traducir el nombre"})) {
    causa = "no se encontró el servidor por su nombre; revise la dirección (host) de bd.conexion";
  } else if (Dice(bajas, {"too many clients", "too many connections", "remaining connection slots",
                          "demasiados clientes", "ranuras de conexión"})) {
    causa =
        "el servidor ya atiende todas las conexiones que admite; inténtelo de nuevo en unos "
        "momentos";
  } else if (Dice(bajas,
                  {"starting up", "shutting down", "recovery mode", "iniciándose", "apagándose"})) {
    causa = "el servidor está arrancando o deteniéndose; inténtelo de nuevo en unos momentos";
  } else if (Dice(bajas, {"ssl"})) {
    causa =
        "no se pudo establecer la conexión cifrada (SSL) con el servidor; revise sslmode en "
        "bd.conexion";
  } else if (Dice(bajas, {"connection refused", "no route to host", "network is unreachable",
                          "server closed the connection", "rehusada", "rechazada", "no hay ruta",
                          "red es inalcanzable", "ha cerrado la conexión"})) {
    causa =
        "el servidor no aceptó la conexión; revise la dirección (host) y el puerto (port) de "
        "bd.conexion y que el servidor esté en marcha";
  } else {
    causa = "el servidor rechazó la conexión; revise bd.conexion y bd.clave";
  }
  // The message names the server, never the password.
  return OcultarClaves("No se pudo conectar con la base de datos PostgreSQL (" +
                       OcultarClaves(conexion) + ")" +
                       (por_tiempo ? " en " + std::to_string(espera) + " segundos" : "") + ": " +
                       causa + "." + (detalle.empty() ? "" : " Detalle: " + detalle));
}

namespace {

#ifdef ZORBEL_POSTGRESQL_NATIVO
std::unique_ptr<Database> AbrirPostgresql(const util::Settings& settings, int espera) {
  std::string conexion = util::Trim(settings.Get(util::setting::kBdConexion));
  if (conexion.empty()) {
    throw DbError(std::string("Falta el ajuste ") + util::setting::kBdConexion +
                  " con la dirección del servidor PostgreSQL.");
  }
  std::string clave = settings.Get(util::setting::kBdClave);
  std::string completa = ConexionPostgresql(conexion, espera, clave);
  util::BorrarSecreto(clave.data(), clave.size());
  const soci::backend_factory& motor = *Postgresql().fabrica;
  auto session = std::make_unique<soci::session>();
  const auto inicio = std::chrono::steady_clock::now();
  try {
    session->open(motor, completa);
    util::BorrarSecreto(completa.data(), completa.size());
  } catch (const soci::soci_error& e) {
    util::BorrarSecreto(completa.data(), completa.size());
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
#else
std::unique_ptr<Database> AbrirPostgresql(const util::Settings&, int) {
  throw DbError(
      std::string("En Windows PostgreSQL se usa a través de ODBC: ponga ") +
      util::setting::kBdMotor + "=odbc y en " + util::setting::kBdConexion +
      " la conexión del controlador psqlODBC (Driver={PostgreSQL Unicode(x64)};Server=...;"
      "Port=5432;Database=...;Uid=...).");
}
#endif

std::unique_ptr<Database> AbrirOdbc(const util::Settings& settings, int espera) {
  const std::string conexion = util::Trim(settings.Get(util::setting::kBdConexion));
  if (conexion.empty()) {
    throw DbError(std::string("Falta el ajuste ") + util::setting::kBdConexion +
                  " con la conexión ODBC (el nombre de un DSN o una cadena "
                  "Driver=...;Server=...;Database=...;Uid=...).");
  }
  std::string clave = settings.Get(util::setting::kBdClave);
  std::string completa = ConexionOdbc(conexion, clave);
  util::BorrarSecreto(clave.data(), clave.size());
  const soci::backend_factory& motor = *Odbc().fabrica;
  auto session = std::make_unique<soci::session>();
  try {
    session->open(motor, completa);
    util::BorrarSecreto(completa.data(), completa.size());
  } catch (const soci::odbc_soci_error& e) {
    util::BorrarSecreto(completa.data(), completa.size());
    throw DbError(MensajeSinConexionOdbc(conexion,
                                         reinterpret_cast<const char*>(e.odbc_error_code()),
                                         reinterpret_cast<const char*>(e.odbc_error_message())));
  } catch (const soci::soci_error& e) {
    util::BorrarSecreto(completa.data(), completa.size());
    throw DbError(MensajeSinConexionOdbc(conexion, "", e.what()));
  }
  auto bd = AbrirSesionOdbc(std::move(session));
  if (bd->Engine() == "sqlserver") {
    // A lock not granted within bd.tiempo_espera ends the statement (error
    // 1222, "ocupada") instead of waiting for ever. A number of the
    // program's, not a bound value: SET takes none.
    bd->Execute("SET LOCK_TIMEOUT " + std::to_string(espera * 1000));
  }
  return bd;
}

}  // namespace

// The SQL that an ODBC session speaks is the one of the server it reached,
// as the driver names it (SQL_DBMS_NAME).
// SOCI's libraries do not export the backends' type information, so the
// sanitizer's check of the downcast is switched off here.
static __attribute__((no_sanitize("vptr"))) SQLHDBC ConexionDeSesionOdbc(soci::session& s) {
  return static_cast<soci::odbc_session_backend*>(s.get_backend())->hdbc_;
}

std::unique_ptr<Database> AbrirSesionOdbc(std::unique_ptr<soci::session> session) {
  std::string nombre;
  {
    SQLCHAR texto[256] = {};
    SQLSMALLINT largo = 0;
    if (SQL_SUCCEEDED(Odbc().SQLGetInfoA(ConexionDeSesionOdbc(*session), SQL_DBMS_NAME, texto,
                                         sizeof texto, &largo))) {
      nombre = reinterpret_cast<const char*>(texto);
    }
  }
  const std::optional<Motor> motor = MotorOdbc(nombre);
  if (!motor) {
    throw DbError("La conexión ODBC llegó a un servidor \"" + nombre +
                  "\" que este programa no maneja; se admiten Microsoft SQL Server y "
                  "PostgreSQL.");
  }
  return std::make_unique<SociDatabase>(std::move(session), Dialecto(*motor, Acceso::kOdbc));
}

std::optional<Motor> MotorOdbc(const std::string& dbms) {
  const std::string n = Bajas(util::Trim(dbms));
  if (n == "microsoft sql server") return Motor::kSqlServer;
  if (n == "postgresql") return Motor::kPostgresql;
  return std::nullopt;
}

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

TomaFactura EsperarFactura(Database& bd, int32_t idfactura, const util::Settings& ajustes) {
  int espera = ajustes.GetInt(util::setting::kBdTiempoEspera, 40);
  if (espera <= 0) espera = 40;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(espera);
  TomaFactura toma = bd.TomarFactura(idfactura);
  while (!toma.bloqueo && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    toma = bd.TomarFactura(idfactura);
  }
  return toma;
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
  if (motor == "odbc") return AbrirOdbc(settings, espera);
  throw DbError("Motor de base de datos desconocido en " + std::string(util::setting::kBdMotor) +
                ": " + motor + " (se admiten sqlite, postgresql y odbc).");
}

std::vector<int32_t> Database::CallProcedureRows(const std::string& name,
                                                 const std::vector<Params>& filas) {
  std::vector<int32_t> codigos;
  codigos.reserve(filas.size());
  for (const Params& p : filas) codigos.push_back(CallProcedure(name, p));
  return codigos;
}

}  // namespace zorbel::db

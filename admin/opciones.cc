/*
 * Implements the shared helpers of the set-up commands: it reads "--name value" pairs into a map,
 * opens the settings' database only at the current schema, and checks master data, giving a reason
 * in Spanish or the empty text. The catalogue checks fetch a row with db::sat::Buscar and read it
 * by column position: 2 and 3 hold the "1" flags for natural and legal persons, 5 an end date, and
 * 6 the list of regimes a CFDI use admits. EnVigor compares that end date with today's date on the
 * real clock, so the same value can pass today and fail later.
 */
#include "admin/opciones.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <regex>

#include "db/catalogos_sat.h"
#include "db/migracion.h"
#include "facturacion/importes.h"
#include "util/clock.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

std::optional<Opciones> LeerOpciones(const Args& args, size_t desde,
                                     const std::vector<std::string_view>& permitidas,
                                     Contexto& ctx) {
  Opciones out;
  // Names sit at even offsets from `desde`, so the loop steps by two and each name is checked
  // before its value is looked at.
  for (size_t i = desde; i < args.size(); i += 2) {
    const std::string& a = args[i];
    if (!a.starts_with("--") ||
        std::find(permitidas.begin(), permitidas.end(), a.substr(2)) == permitidas.end()) {
      ctx.err << "zorbel-admin: opción desconocida: " << a << '\n';
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      ctx.err << "zorbel-admin: falta el valor de " << a << '\n';
      return std::nullopt;
    }
    // emplace leaves an existing entry untouched and reports false in .second, so a repeated name
    // is refused.
    if (!out.emplace(a.substr(2), args[i + 1]).second) {
      ctx.err << "zorbel-admin: " << a << " se dio dos veces\n";
      return std::nullopt;
    }
  }
  return out;
}

std::unique_ptr<db::Database> AbrirBdActual(Contexto& ctx) {
  auto bd = db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
  // Version 0 means the system tables are missing. A version newer than VersionActual is let
  // through.
  const int version = db::VersionEsquema(*bd);
  if (version == 0) {
    throw db::DbError(
        "La base de datos no tiene las tablas del sistema; créela con "
        "\"zorbel-admin bd crear\".");
  }
  if (version < db::VersionActual()) {
    throw db::DbError("La base de datos tiene la versión " + std::to_string(version) +
                      " del esquema; actualícela con \"zorbel-admin bd migrar\".");
  }
  return bd;
}

namespace {

// The RFC with "Ñ" written as one byte, so that positions count characters.
std::string UnByte(const std::string& s) {
  // "Ñ" takes two bytes in UTF-8, so replacing it with one byte makes size() count characters. The
  // RFC pattern's letter class includes "#", so an "Ñ" is still accepted as a letter.
  return util::ReplaceText(s, "Ñ", "#");
}

// Column `hasta` holds the end date as YYYY-MM-DD text, and a missing or empty column means no
// end. Text of that form sorts in date order, and a date equal to today still counts as in force.
// Example: the end "2022-12-31" against today "2024-05-01" compares lower, so the row is out of
// force.
bool EnVigor(const db::sat::Fila& f, size_t hasta) {
  if (hasta >= f.size() || f[hasta].empty()) return true;
  const auto hoy = util::RealClock().Now();
  // Eleven bytes hold the ten characters of the date and the terminating null.
  char texto[11];
  std::snprintf(texto, sizeof texto, "%04d-%02d-%02d", hoy.year, hoy.month, hoy.day);
  return f[hasta] >= texto;
}

}  // namespace

std::string TipoPersonaDeRfc(const std::string& rfc) {
  const size_t n = UnByte(util::Trim(rfc)).size();
  return n == 13 ? "Física" : n == 12 ? "Moral" : "";
}

std::string RevisarRfc(const std::string& rfc_dado) {
  const std::string rfc = UnByte(util::Trim(rfc_dado));
  // Group 1 holds the letters, 2 the year, 3 the month (01–12), and 4 the day. The homoclave is
  // two letters or digits, then a digit or "A".
  static const std::regex kForma(
      "([A-Z&#]{3,4})([0-9]{2})(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]");
  std::smatch m;
  if (rfc.size() != 12 && rfc.size() != 13) {
    return "el RFC \"" + util::Trim(rfc_dado) +
           "\" no tiene 12 caracteres (persona moral) ni 13 (persona física)";
  }
  if (!std::regex_match(rfc, m, kForma)) {
    return "el RFC \"" + util::Trim(rfc_dado) +
           "\" no tiene la forma del SAT (letras, fecha AAMMDD y homoclave)";
  }
  const int mes = std::stoi(m[3]);
  const int dia = std::stoi(m[4]);
  // February allows 29 because a two-digit year cannot tell leap years. The pattern keeps `mes`
  // within 1–12, so the index stays in range.
  static constexpr int kDias[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (dia > kDias[mes - 1]) {
    return "el RFC \"" + util::Trim(rfc_dado) + "\" tiene una fecha que no existe";
  }
  return "";
}

std::string RevisarCodigoPostal(const std::string& cp) {
  static const std::regex kForma("[0-9]{5}");
  return std::regex_match(cp, kForma) ? ""
                                      : "el código postal \"" + cp + "\" no tiene cinco dígitos";
}

std::string RevisarRegimen(const std::string& regimen, const std::string& tipo_persona) {
  const auto* f = db::sat::Buscar("regimenes_fiscales", regimen);
  if (f == nullptr || f->size() < 6) {
    return "el régimen fiscal \"" + regimen + "\" no está en el catálogo del SAT";
  }
  if (!EnVigor(*f, 5)) return "el régimen fiscal " + regimen + " ya no está vigente";
  const bool moral = tipo_persona == "Moral";
  // Column 2 is the flag for natural persons and column 3 the flag for legal persons. Any value
  // other than "1" refuses the regime.
  if ((*f)[moral ? 3 : 2] != "1") {
    return "el régimen fiscal " + regimen + " no es para personas " +
           (moral ? "morales" : "físicas");
  }
  return "";
}

std::string RevisarUso(const std::string& uso, const std::string& tipo_persona,
                       const std::string& regimen) {
  const auto* f = db::sat::Buscar("usos_cfdi", uso);
  if (f == nullptr || f->size() < 7) {
    return "el uso de CFDI \"" + uso + "\" no está en el catálogo del SAT";
  }
  const bool moral = tipo_persona == "Moral";
  if ((*f)[moral ? 3 : 2] != "1" || !EnVigor(*f, 5)) {
    return "el uso de CFDI " + uso + " no es para personas " + (moral ? "morales" : "físicas");
  }
  std::string lista = (*f)[6];
  // Spaces are dropped and the list wrapped in commas so that only whole entries match. Example:
  // "601, 603" becomes ",601,603,", and the regime "60" is not found in it.
  lista.erase(std::remove(lista.begin(), lista.end(), ' '), lista.end());
  lista = "," + lista + ",";
  if (lista.find("," + regimen + ",") == std::string::npos) {
    return "el régimen fiscal " + regimen + " no admite el uso de CFDI " + uso;
  }
  return "";
}

std::string RevisarClaveProdServ(const std::string& clave) {
  static const std::regex kForma("[0-9]{8}");
  return std::regex_match(clave, kForma)
             ? ""
             : "la clave de producto o servicio del SAT \"" + clave + "\" no tiene ocho dígitos";
}

std::string RevisarClaveUnidad(const std::string& clave) {
  const auto* f = db::sat::Buscar("claves_unidades", clave);
  if (f == nullptr) return "la clave de unidad \"" + clave + "\" no está en el catálogo del SAT";
  if (!EnVigor(*f, 5)) return "la clave de unidad " + clave + " ya no está vigente";
  return "";
}

std::string RevisarTextoCfdi(const std::string& valor, const std::string& que, size_t maximo) {
  std::string colapsado;
  // The value is trimmed first, so the only blanks left are inside it, and each run of them
  // becomes a single space. The length limit is then counted in UTF-8 characters over this
  // collapsed text.
  for (char c : util::Trim(valor)) {
    const bool blanco = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blanco && !colapsado.empty() && colapsado.back() == ' ') continue;
    colapsado += blanco ? ' ' : c;
  }
  if (colapsado.empty()) return "falta " + que;
  if (colapsado.find('|') != std::string::npos) {
    return que + " lleva \"|\", que el CFDI no admite (separa los datos de la cadena original)";
  }
  if (const size_t n = util::Utf8Length(colapsado); n > maximo) {
    return que + " tiene " + std::to_string(n) + " caracteres; el CFDI admite hasta " +
           std::to_string(maximo);
  }
  return "";
}

std::optional<util::ZonaHoraria> ZonaEmpresa(Contexto& ctx) {
  std::string error;
  std::optional<util::ZonaHoraria> zona = util::ZonaHoraria::Cargar(
      ctx.settings.Get(util::setting::kCfdiZonaHoraria, util::kZonaHorariaPredeterminada), &error);
  if (!zona) ctx.err << "zorbel-admin: " << error << '\n';
  return zona;
}

std::string RevisarPrecio(const std::string& escrito, util::Currency* valor) {
  const std::string precio = util::Trim(escrito);
  facturacion::FallaValor falla = facturacion::FallaValor::ninguna;
  const std::optional<double> v = facturacion::LeerValor(precio, false, &falla);
  const std::string cita = "el precio \"" + util::Citar(precio) + "\"";
  switch (falla) {
    case facturacion::FallaValor::ninguna:
      break;
    case facturacion::FallaValor::falta:
      return "falta el precio";
    case facturacion::FallaValor::no_es_numero:
      return cita +
             " no es un número: la coma sólo separa miles y los decimales van después del punto "
             "(1,234.50)";
    case facturacion::FallaValor::decimales:
      return cita + " tiene más de seis decimales";
    case facturacion::FallaValor::negativo:
      return cita + " es negativo";
  }
  // The catalogue keeps four decimals: a fifth or sixth that is not zero
  // would be rounded away unseen.
  if (const size_t punto = precio.find('.'); punto != std::string::npos) {
    // Trailing zeros are ignored. Example: in "12.345600" the point is at 2 and the last non-zero
    // digit at 6, which does not exceed 2+4, so the price passes. In "12.34561" the last digit is
    // at 7 and the price is refused.
    const size_t ultima = precio.find_last_not_of('0');
    if (ultima > punto + 4) {
      return cita + " tiene más de cuatro decimales, los que guarda el catálogo de productos";
    }
  }
  // `v` holds a value here because LeerValor reported no failure.
  if (*v >= 1e12) return cita + " pasa del máximo de 999,999,999,999.9999";
  *valor = util::Currency::FromDouble(*v);
  return "";
}

}  // namespace zorbel::admin

/*
 * Loads name=value lines into a sorted map and answers lookups from an environment override first,
 * then from the map. Values from the file are seen only after LoadFile; Set writes into the same
 * map. GetBool and GetInt parse the value found and return the given fallback when it is missing
 * or not understood. Dump prints the map with secret names masked.
 */
#include "util/settings.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "util/file.h"
#include "util/plataforma.h"
#include "util/strings.h"

namespace zorbel::util {

bool Settings::LoadFile(const std::filesystem::path& path, std::string* err) {
  std::error_code ec;
  // A missing file leaves the map unchanged and succeeds; an error from exists is treated the same
  // as a missing file.
  if (!std::filesystem::exists(path, ec)) return true;
  // Only a regular file of a bounded size: a FIFO or a device never blocks
  // nor floods the start of a program.
  std::string motivo;
  const std::optional<std::string> contenido = ReadInputFile(path, &motivo);
  if (!contenido) {
    *err = "No se pudo leer el archivo de configuración: " + motivo;
    return false;
  }
  std::istringstream in(*contenido);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A file saved by Windows Notepad starts with a UTF-8 byte order mark.
    if (number == 1 && StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
    std::string text = Trim(line);
    if (text.empty() || text[0] == '#' || text[0] == ';') continue;
    auto eq = text.find('=');
    if (eq == std::string::npos) {
      *err = "Línea " + std::to_string(number) + " de " + path.string() + " sin \"=\"";
      return false;
    }
    // Split at the first "=", so a value may itself contain "=": "a = b=c" gives name "a" and
    // value "b=c". A repeated name keeps its last value.
    values_[Trim(text.substr(0, eq))] = Trim(text.substr(eq + 1));
  }
  return true;
}

void Settings::Set(const std::string& name, const std::string& value) {
  values_[name] = value;
}

std::string Settings::EnvName(const std::string& name) {
  std::string env = "ZORBEL_";
  for (char c : name) {
    // bd.tiempo_espera becomes ZORBEL_BD_TIEMPO_ESPERA; a hyphen also becomes an underscore.
    if (c == '.' || c == '-')
      env += '_';
    else
      env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return env;
}

std::optional<std::string> Settings::Find(const std::string& name) const {
  if (use_environment_) {
    // The environment is asked first, so its value overrides the file's.
    if (std::optional<std::string> env = VariableDeEntorno(EnvName(name))) return env;
  }
  auto it = values_.find(name);
  if (it != values_.end()) return it->second;
  return std::nullopt;
}

std::string Settings::Get(const std::string& name, const std::string& fallback) const {
  return Find(name).value_or(fallback);
}

bool Settings::GetBool(const std::string& name, bool fallback) const {
  auto v = Find(name);
  if (!v) return fallback;
  std::string s = ToLowerAscii(Trim(*v));
  if (s == "si" || s == "sí" || s == "s" || s == "yes" || s == "true" || s == "1") return true;
  // Any other text, such as "quizá", gives the fallback rather than false.
  if (s == "no" || s == "n" || s == "false" || s == "0") return false;
  return fallback;
}

int Settings::GetInt(const std::string& name, int fallback) const {
  auto v = Find(name);
  if (!v) return fallback;
  try {
    // Parsed trimmed: stoi skips leading blanks, and a value from the
    // environment is not trimmed.
    std::string text = Trim(*v);
    size_t used = 0;
    int n = std::stoi(text, &used);
    // used must cover the whole text: "12abc" stops after 2 of its 5 characters and gives the
    // fallback.
    return used == text.size() ? n : fallback;
  } catch (...) {
    // stoi throws when there are no digits or the number is out of int range; both cases give the
    // fallback.
    return fallback;
  }
}

bool Settings::IsSecret(const std::string& name) {
  // Matched by substring, so both bd.clave and clave.cifrado count as secret.
  return name.find("clave") != std::string::npos || name.find("password") != std::string::npos;
}

std::string Settings::Dump() const {
  std::ostringstream out;
  for (const auto& [name, value] : values_) {
    // Get is used here, so an environment override is printed in place of the file's value.
    out << name << '=' << (IsSecret(name) ? "********" : Get(name)) << '\n';
  }
  return out.str();
}

}  // namespace zorbel::util

/*
 * Reads an XML input file and returns its bytes only when they are UTF-8; otherwise it returns a
 * message saying what was found. LeerXmlUtf8 checks in this order: a wide byte order mark, then
 * the encoding the declaration names (found by Declarada), then the first byte that is not UTF-8.
 * Only the first failure is reported.
 */
#include "admin/entrada_xml.h"

#include <algorithm>
#include <string_view>

#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::admin {

namespace {

// The encoding named in the XML declaration at the start, or empty.
std::string Declarada(std::string_view texto) {
  if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
  if (!texto.starts_with("<?xml")) return "";
  const std::string_view decl = texto.substr(0, texto.find("?>"));
  const size_t e = decl.find("encoding");
  if (e == std::string_view::npos) return "";
  // Without "?>" the search runs over the whole text. The value may be in single or double quotes
  // and must close with the same kind: encoding='windows-1252' gives windows-1252.
  const size_t comilla = decl.find_first_of("\"'", e);
  if (comilla == std::string_view::npos) return "";
  const size_t fin = decl.find(decl[comilla], comilla + 1);
  if (fin == std::string_view::npos) return "";
  return std::string(decl.substr(comilla + 1, fin - comilla - 1));
}

}  // namespace

std::optional<std::string> LeerXmlUtf8(const std::string& archivo, std::string* error) {
  std::optional<std::string> texto = util::ReadInputFile(util::RutaDeUtf8(archivo), error);
  if (!texto) return std::nullopt;
  const std::string debe = archivo + " debe ser XML en UTF-8 (la codificación del CFDI); ";
  if (std::string_view ancha = util::WideEncoding(*texto); !ancha.empty()) {
    *error = debe + "está en " + std::string(ancha);
    return std::nullopt;
  }
  const std::string declarada = Declarada(*texto);
  if (!declarada.empty() && util::ToLowerAscii(declarada) != "utf-8") {
    *error = debe + "declara encoding=\"" + declarada + "\"";
    return std::nullopt;
  }
  const size_t valido = util::ValidUtf8Prefix(*texto);
  if (valido < texto->size()) {
    const auto antes = texto->begin() + static_cast<std::ptrdiff_t>(valido);
    const long linea = 1 + std::count(texto->begin(), antes, '\n');
    *error = debe + "el renglón " + std::to_string(linea) +
             " tiene bytes que no son UTF-8 (¿Windows-1252 o ISO-8859-1?)";
    return std::nullopt;
  }
  return texto;
}

}  // namespace zorbel::admin

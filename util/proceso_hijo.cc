#include "util/proceso_hijo.h"

namespace zorbel::util {

namespace {

// One argument as the C runtime reads it back: inside quotes, backslashes
// are literal unless they precede a quote, where each pair stands for one
// backslash and an odd one escapes the quote.
void Citar(const std::string& arg, std::string* linea) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    *linea += arg;
    return;
  }
  *linea += '"';
  size_t barras = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++barras;
      continue;
    }
    // Before a quote the backslashes are doubled and one more escapes it.
    *linea += std::string(c == '"' ? barras * 2 + 1 : barras, '\\');
    barras = 0;
    *linea += c;
  }
  // Before the closing quote, doubled so that it closes.
  *linea += std::string(barras * 2, '\\');
  *linea += '"';
}

}  // namespace

std::string LineaDeOrdenesWindows(const std::vector<std::string>& args) {
  std::string linea;
  for (const std::string& arg : args) {
    if (!linea.empty()) linea += ' ';
    Citar(arg, &linea);
  }
  return linea;
}

}  // namespace zorbel::util

// The notation of the cadena sequences (see cadena_secuencias.h), parsed
// into a tree of Pasos.
#include <stdexcept>
#include <string>

#include "cfdi/cadena_secuencias.h"

namespace zorbel::cfdi::cadena_internal {

namespace {

bool EsEspacio(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool EsEspecial(char c) {
  return c == '[' || c == ']' || EsEspacio(c);
}

// Every notation fault ends here as a std::logic_error that gives the position and the first 60
// characters of the text.
[[noreturn]] void Falla(std::string_view texto, size_t pos, const char* que) {
  throw std::logic_error(std::string("cadena: ") + que + " en la posición " + std::to_string(pos) +
                         " de \"" + std::string(texto.substr(0, 60)) + "...\"");
}

// The path is split on '/'. An empty piece marks the next name as a descendant search: "//B/C"
// gives B with descendant true, then C with descendant false. Because the loop runs while i <=
// size, the last piece is read even when the path has no slash.
std::vector<PasoRuta> ParseRuta(std::string_view ruta) {
  std::vector<PasoRuta> pasos;
  bool descendant = false;
  size_t i = 0;
  while (i <= ruta.size()) {
    size_t slash = ruta.find('/', i);
    if (slash == std::string_view::npos) slash = ruta.size();
    std::string_view nombre = ruta.substr(i, slash - i);
    if (nombre.empty()) {
      descendant = true;  // "//"
    } else {
      pasos.push_back({std::string(nombre), descendant});
      descendant = false;
    }
    i = slash + 1;
  }
  return pasos;
}

// The names of '@' steps map to TablaId; -1 makes Uno fail with "tabla desconocida".
int TablaPorNombre(std::string_view nombre) {
  if (nombre == "complemento40") return kComplemento40;
  if (nombre == "complemento33") return kComplemento33;
  return -1;
}

// A recursive descent over t_, with i_ as the single cursor: Lista stops at ']' or the end, and
// Cuerpo consumes the brackets around a nested Lista.
class Parser {
 public:
  explicit Parser(std::string_view texto) : t_(texto) {}

  // If Lista stops before the end, it stopped at a ']' that has no opening '[', as in "A]".
  Secuencia Todo() {
    Secuencia s = Lista();
    if (i_ < t_.size()) Falla(t_, i_, "']' de más");
    return s;
  }

 private:
  void Espacios() {
    while (i_ < t_.size() && EsEspacio(t_[i_])) ++i_;
  }
  std::string_view Token() {
    size_t inicio = i_;
    while (i_ < t_.size() && !EsEspecial(t_[i_])) ++i_;
    return t_.substr(inicio, i_ - inicio);
  }
  Secuencia Cuerpo() {
    if (i_ >= t_.size() || t_[i_] != '[') Falla(t_, i_, "falta '['");
    ++i_;
    Secuencia s = Lista();
    if (i_ >= t_.size() || t_[i_] != ']') Falla(t_, i_, "falta ']'");
    ++i_;
    return s;
  }

  Secuencia Lista() {
    Secuencia s;
    for (;;) {
      Espacios();
      if (i_ >= t_.size() || t_[i_] == ']') return s;
      s.push_back(Uno());
    }
  }

  // The checks run in this order: the first character picks a condition or a table, "%" alone is
  // the built-in rule, and a '[' right after the token makes an each. Anything else must end in
  // '*' or '~'.
  Paso Uno() {
    size_t pos = i_;
    std::string_view tok = Token();
    if (tok.empty()) Falla(t_, pos, "se esperaba un nombre");
    Paso p;
    char c = tok.front();
    if (c == '?') {
      size_t igual = tok.find('=');
      if (igual == std::string_view::npos) Falla(t_, pos, "condición sin '='");
      p.tipo = Tipo::kIfEquals;
      // For "?A=V[...]" the name is the text between '?' and '=' (A), and the value is everything
      // after '=' (V).
      p.name = std::string(tok.substr(1, igual - 1));
      p.value = std::string(tok.substr(igual + 1));
      p.cuerpo = Cuerpo();
      return p;
    }
    if (c == '@') {
      p.tipo = Tipo::kComplements;
      p.tabla = TablaPorNombre(tok.substr(1));
      if (p.tabla < 0) Falla(t_, pos, "tabla desconocida");
      return p;
    }
    if (tok == "%") {
      p.tipo = Tipo::kBuiltin;
      return p;
    }
    // Token stops at '[', so in "Path[" the token is just the path and the bracket follows at
    // once.
    if (i_ < t_.size() && t_[i_] == '[') {
      p.tipo = Tipo::kEach;
      p.ruta = ParseRuta(tok);
      p.cuerpo = Cuerpo();
      return p;
    }
    char marca = tok.back();
    // A lone "*" or "~" is refused, because it has no name before the mark.
    if (tok.size() < 2 || (marca != '*' && marca != '~')) {
      Falla(t_, pos, "campo sin '*' ni '~'");
    }
    bool requerido = marca == '*';
    tok.remove_suffix(1);
    // Once the mark is removed, a leading '=' makes a text field; "=./X*" becomes a required text
    // with the path ".", "X".
    if (c == '=') {
      p.tipo = requerido ? Tipo::kTextRequired : Tipo::kTextOptional;
      p.ruta = ParseRuta(tok.substr(1));
      return p;
    }
    p.tipo = requerido ? Tipo::kRequired : Tipo::kOptional;
    p.name = std::string(tok);
    return p;
  }

  std::string_view t_;
  size_t i_ = 0;
};

}  // namespace

Secuencia ParseSecuencia(std::string_view texto) {
  return Parser(texto).Todo();
}

}  // namespace zorbel::cfdi::cadena_internal

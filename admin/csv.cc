#include "admin/csv.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::admin {

bool EsUtf8(const std::string& s) {
  return util::ValidUtf8Prefix(s) == s.size();
}

namespace {

// The file's lines as the reader counts them: at LF, CR LF or a lone CR.
template <typename F>
void CadaLinea(std::string_view texto, F&& f) {
  int linea = 1;
  size_t i = 0;
  while (i <= texto.size()) {
    size_t fin = texto.find_first_of("\r\n", i);
    if (fin == std::string_view::npos) fin = texto.size();
    f(linea++, texto.substr(i, fin - i));
    if (fin + 1 < texto.size() && texto[fin] == '\r' && texto[fin + 1] == '\n') ++fin;
    i = fin + 1;
  }
}

// "2, 5 y 9"; past ten lines, the first ten and how many more.
std::string Renglones(const std::vector<int>& lineas) {
  std::string out;
  const size_t mostrados = std::min<size_t>(lineas.size(), 10);
  for (size_t i = 0; i < mostrados; ++i) {
    if (i > 0) out += i + 1 == mostrados && lineas.size() <= 10 ? " y " : ", ";
    out += std::to_string(lineas[i]);
  }
  if (lineas.size() > 10) out += " y " + std::to_string(lineas.size() - 10) + " más";
  return out;
}

std::string Plural(const std::vector<int>& lineas) {
  return (lineas.size() == 1 ? "el renglón " : "los renglones ") + Renglones(lineas);
}

// Bytes that Windows-1252 leaves undefined.
bool IndefinidoEnCp1252(unsigned char b) {
  return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// A control character (C0 but tab and line ends, DEL, C1) in UTF-8 text:
// the CFDI, being XML, cannot carry it.
bool TieneControl(std::string_view linea) {
  for (size_t i = 0; i < linea.size(); ++i) {
    const auto c = static_cast<unsigned char>(linea[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < linea.size()) {
      const auto d = static_cast<unsigned char>(linea[i + 1]);
      if (d >= 0x80 && d <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> DecodificarCsv(const std::string& bruto, std::string* error) {
  if (std::string_view ancha = util::WideEncoding(bruto); !ancha.empty()) {
    *error = "el archivo está en " + std::string(ancha) +
             "; guárdelo como CSV en UTF-8 o en Windows-1252";
    return std::nullopt;
  }
  std::string texto;
  if (EsUtf8(bruto)) {
    texto = bruto;
  } else {
    // Not UTF-8 as a whole: a file whose other lines carry UTF-8 letters is
    // UTF-8 spoiled by some pasted lines, not Windows-1252.
    std::vector<int> no_utf8, indefinidos;
    bool hay_utf8 = false;
    CadaLinea(bruto, [&](int linea, std::string_view l) {
      if (!EsUtf8(std::string(l))) {
        no_utf8.push_back(linea);
        for (char c : l) {
          if (IndefinidoEnCp1252(static_cast<unsigned char>(c))) {
            indefinidos.push_back(linea);
            break;
          }
        }
      } else {
        for (char c : l) hay_utf8 = hay_utf8 || static_cast<unsigned char>(c) >= 0x80;
      }
    });
    if (hay_utf8) {
      *error = "el archivo está en UTF-8 salvo " + Plural(no_utf8) + ", que no " +
               (no_utf8.size() == 1 ? "es" : "son") + " UTF-8; guárdelo todo como UTF-8";
      return std::nullopt;
    }
    if (!indefinidos.empty()) {
      *error = "el archivo no es UTF-8 y " + Plural(indefinidos) + " " +
               (indefinidos.size() == 1 ? "tiene" : "tienen") +
               " bytes que no son caracteres de Windows-1252; guárdelo como UTF-8";
      return std::nullopt;
    }
    texto = util::Cp1252ToUtf8(bruto);
  }
  if (texto.starts_with("\xEF\xBB\xBF")) texto.erase(0, 3);
  std::vector<int> control;
  CadaLinea(texto, [&](int linea, std::string_view l) {
    if (TieneControl(l)) control.push_back(linea);
  });
  if (!control.empty()) {
    *error = Plural(control) + " " + (control.size() == 1 ? "tiene" : "tienen") +
             " caracteres de control (como NUL), que una factura no puede llevar";
    return std::nullopt;
  }
  return texto;
}

namespace {

// Reads the records of `texto` one at a time. A field is quoted only when its
// first character other than blanks is a quote; a quote anywhere else (1/2")
// is a plain character. A quoted field ends at a quote followed by blanks and
// then the separator, the line's end or the file's end; "" inside it is one
// quote.
class LectorCsv {
 public:
  LectorCsv(std::string_view texto, char sep) : texto_(texto), sep_(sep) {}

  bool Fin() const { return i_ >= texto_.size(); }

  // The next record (blank ones included: `hay_algo` false). A record whose
  // quoted field is not closed as above comes back with `error` set and
  // no fields; reading goes on at the line after the one where that
  // field's quote opened.
  RegistroCsv Siguiente(bool* hay_algo) {
    RegistroCsv r;
    r.linea = linea_;
    *hay_algo = false;
    while (true) {
      size_t j = i_;
      while (j < texto_.size() && (texto_[j] == ' ' || texto_[j] == '\t')) ++j;
      std::string campo;
      if (j < texto_.size() && texto_[j] == '"') {
        *hay_algo = true;
        if (!Entrecomillado(j, &campo)) {
          r.campos.clear();
          r.error =
              "unas comillas no se cierran: un campo entre comillas termina con "
              "comillas seguidas de \"" +
              std::string(1, sep_) +
              "\" o del fin del renglón, y una comilla dentro de él se escribe "
              "doble (\"\")";
          return r;
        }
      } else {
        while (i_ < texto_.size() && texto_[i_] != sep_ && texto_[i_] != '\r' &&
               texto_[i_] != '\n') {
          if (texto_[i_] != ' ' && texto_[i_] != '\t') *hay_algo = true;
          campo += texto_[i_++];
        }
      }
      r.campos.push_back(util::Trim(campo));
      if (i_ >= texto_.size()) return r;
      const char c = texto_[i_++];
      if (c == sep_) continue;
      if (c == '\r' && i_ < texto_.size() && texto_[i_] == '\n') ++i_;
      ++linea_;
      return r;
    }
  }

 private:
  // The quoted field whose quote is at `comilla`, into `campo`, leaving
  // i_ at the separator or line end after it. False when it is not closed:
  // i_ and linea_ then stand at the start of the line after the quote's.
  bool Entrecomillado(size_t comilla, std::string* campo) {
    const int linea_comilla = linea_;
    size_t k = comilla + 1;
    int linea = linea_;
    while (k < texto_.size()) {
      const char c = texto_[k];
      if (c == '"') {
        if (k + 1 < texto_.size() && texto_[k + 1] == '"') {
          *campo += '"';
          k += 2;
          continue;
        }
        size_t m = k + 1;
        while (m < texto_.size() && (texto_[m] == ' ' || texto_[m] == '\t')) ++m;
        if (m < texto_.size() && texto_[m] != sep_ && texto_[m] != '\r' && texto_[m] != '\n') {
          break;
        }
        i_ = m;
        linea_ = linea;
        return true;
      }
      if (c == '\n' || (c == '\r' && (k + 1 >= texto_.size() || texto_[k + 1] != '\n'))) ++linea;
      *campo += c;
      ++k;
    }
    size_t fin = texto_.find_first_of("\r\n", comilla);
    if (fin == std::string_view::npos) {
      fin = texto_.size();
    } else if (texto_[fin] == '\r' && fin + 1 < texto_.size() && texto_[fin + 1] == '\n') {
      ++fin;
    }
    i_ = fin + 1;
    linea_ = linea_comilla + 1;
    return false;
  }

  std::string_view texto_;
  char sep_;
  size_t i_ = 0;
  int linea_ = 1;
};

}  // namespace

std::optional<ArchivoCsv> LeerCsv(const std::string& bruto, std::string* error) {
  std::optional<std::string> decodificado = DecodificarCsv(bruto, error);
  if (!decodificado) return std::nullopt;
  const std::string texto = std::move(*decodificado);
  const size_t fin_encabezado = texto.find_first_of("\r\n");
  const char sep = texto.substr(0, fin_encabezado).find(';') != std::string::npos ? ';' : ',';

  std::vector<RegistroCsv> filas;
  LectorCsv lector(texto, sep);
  while (!lector.Fin()) {
    bool hay_algo = false;
    RegistroCsv r = lector.Siguiente(&hay_algo);
    if (hay_algo) filas.push_back(std::move(r));
  }
  if (filas.empty() || filas.front().linea != 1) {
    *error = "el archivo no tiene renglón de encabezado";
    return std::nullopt;
  }
  if (!filas.front().error.empty()) {
    *error = "el encabezado: " + filas.front().error;
    return std::nullopt;
  }
  ArchivoCsv out;
  for (auto& c : filas.front().campos) out.encabezado.push_back(util::ToLowerAscii(c));
  out.registros.assign(std::make_move_iterator(filas.begin() + 1),
                       std::make_move_iterator(filas.end()));
  return out;
}

}  // namespace zorbel::admin

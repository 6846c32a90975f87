#include "cfdi/regla_valor.h"

#include <libxml/xmlregexp.h>

#include <map>
#include <mutex>
#include <string>

namespace zorbel::cfdi {
namespace {

// Enumerations longer than this are named by their catalogue rather than
// listed in a message.
constexpr size_t kValoresQueSeListan = 20;

bool EsEspacio(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool EsDigito(char c) {
  return c >= '0' && c <= '9';
}

size_t CaracteresUtf8(std::string_view texto) {
  size_t n = 0;
  for (char c : texto) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The compiled XSD regular expressions, one per pattern text, kept for the
// life of the process. libxml2 compiles a pattern to an automaton that one
// thread at a time runs here.
class Patrones {
 public:
  // True/false as `texto` matches `patron` whole; nothing when the pattern
  // does not compile.
  int Coincide(std::string_view patron, std::string_view texto) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = compilados_.find(patron);
    if (it == compilados_.end()) {
      const std::string p(patron);
      it = compilados_.emplace(p, xmlRegexpCompile(reinterpret_cast<const xmlChar*>(p.c_str())))
               .first;
    }
    if (it->second == nullptr) return -1;
    const std::string t(texto);
    return xmlRegexpExec(it->second, reinterpret_cast<const xmlChar*>(t.c_str()));
  }

 private:
  std::mutex mu_;
  std::map<std::string, xmlRegexpPtr, std::less<>> compilados_;
};

Patrones& LosPatrones() {
  static Patrones* patrones = new Patrones();  // never destroyed: used until exit
  return *patrones;
}

// A decimal text taken apart: sign, integer digits without leading zeros,
// fraction digits without trailing zeros.
struct Partes {
  bool negativo = false;
  std::string_view entero, fraccion;
};

Partes Separa(std::string_view t) {
  Partes p;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    p.negativo = t[0] == '-';
    t.remove_prefix(1);
  }
  const size_t punto = t.find('.');
  p.entero = t.substr(0, punto);
  p.fraccion = punto == std::string_view::npos ? std::string_view() : t.substr(punto + 1);
  while (!p.entero.empty() && p.entero[0] == '0') p.entero.remove_prefix(1);
  while (!p.fraccion.empty() && p.fraccion.back() == '0') p.fraccion.remove_suffix(1);
  if (p.entero.empty() && p.fraccion.empty()) p.negativo = false;  // -0 is 0
  return p;
}

int CompararMagnitudes(const Partes& a, const Partes& b) {
  if (a.entero.size() != b.entero.size()) return a.entero.size() < b.entero.size() ? -1 : 1;
  if (int c = a.entero.compare(b.entero); c != 0) return c < 0 ? -1 : 1;
  if (int c = a.fraccion.compare(b.fraccion); c != 0) return c < 0 ? -1 : 1;
  return 0;
}

bool EsEntero(std::string_view t) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (t.empty()) return false;
  for (char c : t) {
    if (!EsDigito(c)) return false;
  }
  return true;
}

bool BaseEntera(std::string_view base) {
  return base == "xs:int" || base == "xs:integer" || base == "xs:long" || base == "xs:short" ||
         base == "xs:nonNegativeInteger" || base == "xs:positiveInteger" ||
         base == "xs:unsignedInt";
}
bool BaseNumerica(std::string_view base) {
  return base == "xs:decimal" || BaseEntera(base);
}

std::string Caracteres(long n) {
  return std::to_string(n) + (n == 1 ? " carácter" : " caracteres");
}

std::string Citado(std::string_view v) {
  return "«" + std::string(v) + "»";
}

}  // namespace

std::string ColapsarEspacios(std::string_view valor) {
  std::string out;
  bool espacio = false;
  for (char c : valor) {
    if (EsEspacio(c)) {
      espacio = !out.empty();
      continue;
    }
    if (espacio) out += ' ';
    espacio = false;
    out += c;
  }
  return out;
}

bool EsDecimalXsd(std::string_view t) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  bool digitos = false, punto = false;
  for (char c : t) {
    if (EsDigito(c)) {
      digitos = true;
    } else if (c == '.' && !punto) {
      punto = true;
    } else {
      return false;
    }
  }
  return digitos;
}

int CompararDecimales(std::string_view a, std::string_view b) {
  const Partes pa = Separa(a), pb = Separa(b);
  if (pa.negativo != pb.negativo) return pa.negativo ? -1 : 1;
  const int c = CompararMagnitudes(pa, pb);
  return pa.negativo ? -c : c;
}

std::string ProblemaDeValor(const ReglaValor& regla, std::string_view valor_dado) {
  const std::string nombre(regla.atributo);
  if (valor_dado.empty()) {
    if (regla.requerido) return "falta el atributo " + nombre + ", que el esquema del SAT pide";
    return {};
  }
  const std::string valor = regla.colapsa ? ColapsarEspacios(valor_dado) : std::string(valor_dado);
  const std::string atributo = "el atributo " + nombre;
  const bool numerico = BaseNumerica(regla.base);

  if (!regla.fijo.empty() && valor != regla.fijo) {
    return atributo + " debe valer " + Citado(regla.fijo) + " y vale " + Citado(valor);
  }
  if (numerico && !(BaseEntera(regla.base) ? EsEntero(valor) : EsDecimalXsd(valor))) {
    return atributo +
           (BaseEntera(regla.base) ? " no es un número entero (" : " no es un número (") +
           Citado(valor) + ")";
  }
  if (!regla.valores.empty()) {
    bool esta = false;
    for (std::string_view v : regla.valores) {
      if (numerico ? EsDecimalXsd(v) && CompararDecimales(v, valor) == 0 : v == valor) {
        esta = true;
        break;
      }
    }
    if (!esta) {
      std::string msg = "el valor " + Citado(valor) + " de " + nombre;
      if (regla.valores.size() > kValoresQueSeListan) {
        const std::string_view tipo = regla.tipo.substr(regla.tipo.find(':') + 1);
        return msg + " no es una clave del catálogo " + std::string(tipo);
      }
      msg += " no es uno de los del esquema: ";
      for (size_t i = 0; i < regla.valores.size(); ++i) {
        if (i > 0) msg += ", ";
        msg += regla.valores[i];
      }
      return msg;
    }
  }
  const long largo = static_cast<long>(CaracteresUtf8(valor));
  if (largo == 0 && regla.min_longitud > 0) {
    return atributo + " está en blanco y el esquema del SAT pide al menos " +
           Caracteres(regla.min_longitud);
  }
  const bool corto = regla.min_longitud >= 0 && largo < regla.min_longitud;
  const bool largo_de_mas = regla.max_longitud >= 0 && largo > regla.max_longitud;
  if (corto || largo_de_mas) {
    std::string pide;
    if (regla.min_longitud == regla.max_longitud) {
      pide = Caracteres(regla.min_longitud);
    } else if (regla.min_longitud >= 0 && regla.max_longitud >= 0) {
      pide = "de " + std::to_string(regla.min_longitud) + " a " + Caracteres(regla.max_longitud);
    } else if (corto) {
      pide = "al menos " + Caracteres(regla.min_longitud);
    } else {
      pide = "a lo más " + Caracteres(regla.max_longitud);
    }
    return atributo + " tiene " + Caracteres(largo) + " y el esquema del SAT pide " + pide;
  }
  if (numerico) {
    if (regla.digitos_fraccion >= 0) {
      const long decimales = static_cast<long>(Separa(valor).fraccion.size());
      if (decimales > regla.digitos_fraccion) {
        return atributo + " lleva " + std::to_string(decimales) +
               " decimales y el esquema del SAT admite a lo más " +
               std::to_string(regla.digitos_fraccion);
      }
    }
    if (!regla.min_inclusivo.empty() && CompararDecimales(valor, regla.min_inclusivo) < 0) {
      return atributo + " vale " + valor + " y el esquema del SAT pide al menos " +
             std::string(regla.min_inclusivo);
    }
    if (!regla.min_exclusivo.empty() && CompararDecimales(valor, regla.min_exclusivo) <= 0) {
      return atributo + " vale " + valor + " y el esquema del SAT pide más de " +
             std::string(regla.min_exclusivo);
    }
    if (!regla.max_inclusivo.empty() && CompararDecimales(valor, regla.max_inclusivo) > 0) {
      return atributo + " vale " + valor + " y el esquema del SAT pide a lo más " +
             std::string(regla.max_inclusivo);
    }
  }
  if (!regla.patron.empty()) {
    const int rc = LosPatrones().Coincide(regla.patron, valor);
    if (rc < 0) {
      return "el esquema del SAT da a " + nombre + " una forma que el programa no entiende (" +
             std::string(regla.patron) + ")";
    }
    if (rc == 0) {
      return atributo + " no tiene la forma que pide el esquema del SAT (" +
             std::string(regla.patron) + ")";
    }
  }
  return {};
}

}  // namespace zorbel::cfdi

#pragma once
// The sequences of the cadena original as data: which elements are visited,
// in which order, and which of their fields are written and how. Used by
// cadena.cc only; kept apart so that the sequences read as one table.
//
// Each sequence is written in a small notation, parsed once into a tree of
// `Paso`s:
//
//   Name        plain attribute: written when it carries a value
//   Name*       kept attribute: always written (empty position when absent)
//   Name+       written when its value, trimmed, is not empty
//   Name~       written when the attribute exists, even empty
//   Name#       integer attribute, written in decimal when it is one
//   Name^       integer attribute, written in decimal when greater than 0
//   =Path       text of the first element at Path, plain ("." = this one)
//   =Path*      the same, kept
//   Path[ ... ] the bracket once for every element at Path, in document
//               order; Path is a/b/c of local names, "//x" searches all
//               descendants, "*" is any element
//   ?Attr=V[ ... ]  the bracket when attribute Attr is exactly V
//   !Attr=V[ ... ]  the bracket when it is not
//   @tabla      every element child, by the complement table named

#include <string>
#include <string_view>
#include <vector>

namespace zorbel::cfdi::cadena_internal {

enum class Tipo {
  kPlain,
  kKept,
  kNoBlank,
  kPresent,
  kInteger,
  kPositiveInteger,
  kText,
  kTextKept,
  kEach,
  kIfEquals,
  kIfNotEquals,
  kComplements,
};

struct PasoRuta {
  std::string name;  // local name; "*" any element; "." this element
  bool descendant = false;
};

struct Paso {
  Tipo tipo = Tipo::kPlain;
  std::string name;            // attribute name (fields and conditions)
  std::string value;           // compared value of a condition
  std::vector<PasoRuta> ruta;  // kText*, kEach
  std::vector<Paso> cuerpo;    // kEach, kIf*
  int tabla = -1;              // kComplements: index into Tablas()
};

using Secuencia = std::vector<Paso>;

// One known complement: a child whose prefixed name contains `prueba` is
// walked with `secuencia`; it must be a `raiz` element (in namespace `ns`
// when that is not empty).
struct Complemento {
  std::string_view prueba;
  std::string_view raiz;
  std::string_view ns;
  const Secuencia* secuencia;
};

using TablaComplementos = std::vector<Complemento>;

enum TablaId { kComplemento40 = 0, kComplemento33 = 1, kComplementoConcepto = 2 };

const Secuencia& SecuenciaCfdi40();
const Secuencia& SecuenciaCfdi33();
const Secuencia& SecuenciaTimbre();
const TablaComplementos& Tabla(int id);

// Parses the notation above; throws std::logic_error on a malformed text
// (a programming fault in the tables, caught by the tests).
Secuencia ParseSecuencia(std::string_view texto);

}  // namespace zorbel::cfdi::cadena_internal

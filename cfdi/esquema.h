#pragma once
// XML Schema validation over the XML layer: a set of schema files held in
// memory is compiled once, then any number of documents are checked against
// it (one compiled schema may be used from several threads at once).
//
// The schema files never come from disk or network: every import and include
// is looked up by its path among the files given to Compilar, and anything
// else is refused.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/xml.h"

struct _xmlSchema;

namespace zorbel::cfdi::xml {

// One schema file: its path as imports name it, relative to the main file
// ("tdCFDI.xsd", "catalogos/catCFDI.xsd"), and its text.
struct ArchivoEsquema {
  std::string_view ruta;
  std::string_view texto;
};

// One violation found by Esquema::Validar.
struct ErrorEsquema {
  int linea = 0;                   // line of the offending element in the document
  std::string mensaje;             // the schema engine's message, one line
  const _xmlNode* nodo = nullptr;  // the offending element (compare with Element::raw())
  std::string atributo;            // the offending attribute's name; empty for the element
};

class Esquema {
 public:
  ~Esquema();
  Esquema(const Esquema&) = delete;
  Esquema& operator=(const Esquema&) = delete;

  // Compiles the schema whose main file is `principal`, one of `archivos`.
  // Returns null and sets `*error` (the first message of the schema engine)
  // when a file is missing or does not compile. The texts of `archivos` are
  // read only during the call.
  static std::unique_ptr<Esquema> Compilar(std::string_view principal,
                                           std::span<const ArchivoEsquema> archivos,
                                           std::string* error);

  // Every violation of `doc` against the schema, in document order; empty
  // when the document is valid. An inactive or empty document gives one
  // error at line 0.
  std::vector<ErrorEsquema> Validar(const Document& doc) const;

 private:
  explicit Esquema(_xmlSchema* schema) : schema_(schema) {}
  _xmlSchema* schema_;
};

// True when the whole of `texto` matches `patron`, an XML Schema regular
// expression (the form of the SAT's catalogue patterns); nothing when the
// pattern does not compile.
std::optional<bool> CoincideConPatron(std::string_view patron, std::string_view texto);

}  // namespace zorbel::cfdi::xml

#pragma once
// The sequences of the cadena original as data: which elements are visited,
// in which order, and which of their fields are written and how. Used by
// cadena.cc only; kept apart so that the sequences read as one table.
//
// The sequences of the documents and of every complement are generated from
// the SAT's published transform (cadena_plantillas.cc, by
// generar_plantillas.py): one template per element kind, identified by its
// namespace and local name. Each is written in a small notation, parsed on
// its first use into a tree of `Paso`s:
//
//   Name*       required attribute: always a field, empty when absent
//   Name~       optional attribute: a field when the attribute exists, even
//               when empty; nothing when absent
//   =Path*      string value of the first element at Path, required
//   =Path~      the same, a field only when such an element exists
//   Path[ ... ] the bracket once for every element at Path, in document
//               order; Path is a/b/c of local names, "//x" searches all
//               descendants, "." is this element
//   ?Attr=V[ ... ]  the bracket when attribute Attr is exactly V
//   @tabla      every element child, by the template of its namespace and
//               name in the table named (complemento40, complemento33)
//   %           what the transform does with an element no template knows:
//               its texts as they stand, its element children by the table

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::cfdi::cadena_internal {

enum class Tipo {
  kRequired,
  kOptional,
  kTextRequired,
  kTextOptional,
  kEach,
  kIfEquals,
  kComplements,
  kBuiltin,
};

struct PasoRuta {
  std::string name;  // local name; "*" any element; "." this element
  bool descendant = false;
};

struct Paso {
  Tipo tipo = Tipo::kRequired;
  std::string name;            // attribute name (fields and conditions)
  std::string value;           // compared value of a condition
  std::vector<PasoRuta> ruta;  // kText*, kEach
  std::vector<Paso> cuerpo;    // kEach, kIfEquals
  int tabla = -1;              // kComplements: index into Tablas()
};

using Secuencia = std::vector<Paso>;

// One template of the SAT's transform as generated: the element it matches
// and its sequence in the notation.
struct PlantillaTexto {
  std::string_view ns;
  std::string_view nombre;
  std::string_view secuencia;
};
extern const PlantillaTexto kPlantillas40[];
extern const size_t kNumPlantillas40;
extern const PlantillaTexto kPlantillas33[];
extern const size_t kNumPlantillas33;

// A template's sequence, parsed the first time it is used (thread-safe): a
// run parses only the templates of the elements its documents carry, not
// the hundreds of every complement.
class SecuenciaDiferida {
 public:
  explicit SecuenciaDiferida(std::string_view texto) : texto_(texto) {}
  // Only while the table is built, before any use.
  SecuenciaDiferida(SecuenciaDiferida&& otra) noexcept : texto_(otra.texto_) {}
  SecuenciaDiferida(const SecuenciaDiferida&) = delete;
  SecuenciaDiferida& operator=(const SecuenciaDiferida&) = delete;

  const Secuencia& Get() const;
  operator const Secuencia&() const { return Get(); }  // NOLINT: reads as the sequence
  // Whether Get() has parsed it already.
  bool Leida() const { return leida_.load(std::memory_order_acquire); }

 private:
  std::string_view texto_;
  mutable std::once_flag una_vez_;
  mutable std::atomic<bool> leida_{false};
  mutable Secuencia secuencia_;
};

// The same, parsed on use.
struct Plantilla {
  std::string_view ns;
  std::string_view nombre;
  SecuenciaDiferida secuencia;
};

// The templates of one version, the Comprobante's first.
using TablaPlantillas = std::vector<Plantilla>;

enum TablaId { kComplemento40 = 0, kComplemento33 = 1 };

// The template for an element of namespace `ns` and local name `nombre`;
// null when the transform has none.
const Secuencia* BuscaPlantilla(const TablaPlantillas& tabla, std::string_view ns,
                                std::string_view nombre);

const Secuencia& SecuenciaTimbre();
const TablaPlantillas& Tabla(int id);

// Parses the notation above; throws std::logic_error on a malformed text
// (a programming fault in the tables, caught by the tests).
Secuencia ParseSecuencia(std::string_view texto);

}  // namespace zorbel::cfdi::cadena_internal

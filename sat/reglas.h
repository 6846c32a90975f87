#pragma once
// The rule checks behind ValidarCfdi40, one family per file, sharing what
// they read of the document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/xml.h"
#include "sat/catalogos.h"
#include "sat/decimal.h"
#include "sat/validacion.h"
#include "util/clock.h"
#include "util/strings.h"

namespace zorbel::sat {

inline constexpr std::string_view kNsCfdi40 = "http://www.sat.gob.mx/cfd/4";
// The first day a CFDI 4.0 may bear.
inline constexpr std::string_view kInicioCfdi40 = "2022-01-01";

class Informe {
 public:
  void Error(std::string codigo, std::string mensaje, const cfdi::xml::Element& e = {},
             std::string atributo = {});
  void Aviso(std::string codigo, std::string mensaje);
  std::vector<Hallazgo>& hallazgos() { return hallazgos_; }

 private:
  std::vector<Hallazgo> hallazgos_;
};

// What every rule reads.
struct Contexto {
  const Catalogos& cat;
  cfdi::xml::Element comprobante;
  std::string tipo;                // TipoDeComprobante
  std::string fecha;               // Fecha as written
  int decimales = 2;               // of the Moneda (2 when the Moneda is unknown)
  bool comercio_exterior = false;  // a ComercioExterior complement is in Complemento
  const util::Clock* reloj = nullptr;
  bool sello = true;
  Informe& informe;

  // Rows of the catalogue in force on the document's Fecha (on the first
  // day of CFDI 4.0 for an earlier Fecha, which is told once, by itself).
  const Fila* Vigente(std::string_view tabla, std::string_view clave) const {
    return cat[tabla].Vigente(clave, FechaCatalogos());
  }
  std::string_view FechaCatalogos() const {
    return fecha < kInicioCfdi40 ? kInicioCfdi40 : std::string_view(fecha);
  }
};

// The attribute as a decimal; nothing when absent or not a number.
std::optional<Decimal> Numero(const cfdi::xml::Element& e, std::string_view atributo);
// "Concepto 2", "Comprobante", ...: how a message names the node.
std::string Nombre(const cfdi::xml::Element& e);
// An error when the attribute has more decimals than `maximo`.
void Decimales(Contexto& c, const cfdi::xml::Element& e, std::string_view atributo,
               std::string_view codigo, int maximo);

// 12 characters: a company (persona moral); 13: a person (persona física).
// Characters, not bytes: "Ñ" is one.
inline bool EsMoral(std::string_view rfc) {
  return util::Utf8Length(rfc) == 12;
}
inline constexpr std::string_view kRfcGenerico = "XAXX010101000";
inline constexpr std::string_view kRfcExtranjero = "XEXX010101000";

// True when c_TasaOCuota has a row in force for the tax (001, 002, 003),
// factor and direction that admits the rate.
bool TasaPermitida(const Contexto& c, std::string_view impuesto, std::string_view factor,
                   std::string_view tasa, bool traslado);

void ReglasComprobante(Contexto& c);
void ReglasEmisorReceptor(Contexto& c);
void ReglasConceptos(Contexto& c);
void ReglasImpuestos(Contexto& c);
void ReglasCertificado(Contexto& c);
// The payment receipt (type P, Pagos 2.0): CRP20xxx.
void ReglasPagos(Contexto& c);
// The foreign-trade complement (Comercio Exterior 2.0): CCE1xx.
void ReglasComercioExterior(Contexto& c);
// The private schools' complement on a tuition concept: IEDU-X*, IEDU-A1.
void ReglasIedu(Contexto& c);

// True when `clave` is a key of c_FraccionArancelaria (the schema holds the
// tariff codes to their form only).
bool EsFraccionArancelaria(std::string_view clave);

// The document's cce20:ComercioExterior in Complemento; null when none.
cfdi::xml::Element ComplementoComercioExterior(const cfdi::xml::Element& comprobante);

}  // namespace zorbel::sat

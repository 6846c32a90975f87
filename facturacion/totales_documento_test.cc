/*
 * Checks that NombreImpuesto names each tax by key, factor and rate, including withholdings, which
 * show no rate, and quotas trimmed to two decimals.
 */
#include "facturacion/totales_documento.h"

#include <gtest/gtest.h>

namespace zorbel::facturacion {
namespace {

// The rate text is expected to parse, because the result of Parse is dereferenced.
ImpuestoCfdi Impuesto(bool retencion, const char* clave, TipoFactor factor, const char* tasa) {
  ImpuestoCfdi i;
  i.retencion = retencion;
  i.Impuesto = clave;
  i.factor = factor;
  i.TasaOCuota = *util::Decimal::Parse(tasa);
  return i;
}

// The names a clerk reads beside each amount of the totals.
TEST(NombreImpuesto, PorImpuestoFactorYTasa) {
  struct Caso {
    ImpuestoCfdi impuesto;
    const char* nombre;
  };
  const Caso casos[] = {
      {Impuesto(false, "002", TipoFactor::tasa, "0.160000"), "IVA 16 %"},
      {Impuesto(false, "002", TipoFactor::tasa, "0"), "IVA 0 %"},
      {Impuesto(false, "002", TipoFactor::exento, "0"), "IVA exento"},
      {Impuesto(false, "003", TipoFactor::tasa, "0.265000"), "IEPS 26.5 %"},
      {Impuesto(false, "003", TipoFactor::cuota, "0.350000"), "IEPS cuota 0.35"},
      {Impuesto(false, "003", TipoFactor::cuota, "1.254300"), "IEPS cuota 1.2543"},
      {Impuesto(true, "002", TipoFactor::tasa, "0.106667"), "IVA retenido"},
      {Impuesto(true, "001", TipoFactor::tasa, "0.012500"), "ISR retenido"},
  };
  // Streams the expected name so that a failing case is identified in the output.
  for (const Caso& k : casos) EXPECT_EQ(NombreImpuesto(k.impuesto), k.nombre) << k.nombre;
}

}  // namespace
}  // namespace zorbel::facturacion

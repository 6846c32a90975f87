// The books against the SAT's status answer: which pairs are differences,
// of which kind, and what mends each.
#include "facturacion/auditoria_sat.h"

#include <gtest/gtest.h>

namespace zorbel::facturacion {
namespace {

stamping::EstadoCfdi Sat(const char* estado, const char* estatus = "") {
  stamping::EstadoCfdi e;
  e.respondio = true;
  e.codigo_estatus = "S - Comprobante obtenido satisfactoriamente.";
  e.estado = estado;
  e.estatus_cancelacion = estatus;
  return e;
}

stamping::EstadoCfdi NoEncontrado() {
  stamping::EstadoCfdi e;
  e.respondio = true;
  e.codigo_estatus = "N - 602: Comprobante no encontrado.";
  e.estado = "No Encontrado";
  return e;
}

DocumentoLibros Doc(const char* estado_cancelacion) {
  DocumentoLibros d;
  d.Folio = "A10";
  d.UUID = "6F3E1C2A-0B4D-4E5F-8A9B-1C2D3E4F5A6B";
  d.EstadoCancelacion = estado_cancelacion;
  d.FechaFactura = {2026, 11, 2, 10, 0, 0};
  return d;
}

TEST(CompararConSat, EachStateOfTheBooksAgainstEachAnswer) {
  const util::DateTime ahora{2026, 12, 13, 9, 0, 0};
  struct Caso {
    const char* libros;
    stamping::EstadoCfdi sat;
    std::optional<ClaseDiferencia> clase;  // nothing: they agree
    const char* remedio;                   // a text the mend must hold
  };
  const Caso casos[] = {
      {"vigente", Sat("Vigente"), std::nullopt, ""},
      {"vigente", Sat("Vigente", "Solicitud rechazada"), std::nullopt, ""},
      {"rechazada", Sat("Vigente", "Solicitud rechazada"), std::nullopt, ""},
      {"cancelada", Sat("Cancelado", "Cancelado sin aceptación"), std::nullopt, ""},
      {"en proceso", Sat("Vigente", "En proceso"), std::nullopt, ""},
      // A cancellation the books never recorded (a killed `cancelar`, or one
      // asked outside this program).
      {"vigente", Sat("Cancelado", "Cancelado sin aceptación"), ClaseDiferencia::cancelada_en_sat,
       "zorbel-admin cancelar A10 --motivo 02"},
      {"rechazada", Sat("Cancelado", "Plazo vencido"), ClaseDiferencia::cancelada_en_sat,
       "zorbel-admin cancelar A10"},
      {"vigente", Sat("Vigente", "En proceso"), ClaseDiferencia::en_proceso_en_sat,
       "zorbel-admin cancelar A10"},
      // Settled at the SAT while the books wait.
      {"en proceso", Sat("Cancelado", "Cancelado con aceptación"),
       ClaseDiferencia::cancelada_en_sat, "zorbel-admin pendientes --completar A10"},
      {"en proceso", Sat("Vigente"), ClaseDiferencia::sin_solicitud,
       "zorbel-admin pendientes --completar A10"},
      {"en proceso", Sat("Vigente", "Solicitud rechazada"), ClaseDiferencia::sin_solicitud,
       "zorbel-admin pendientes --completar A10"},
      // Cancelled here only: no command of ours mends it.
      {"cancelada", Sat("Vigente"), ClaseDiferencia::vigente_en_sat, "pregunte a su PAC"},
      {"cancelada", Sat("Vigente", "En proceso"), ClaseDiferencia::vigente_en_sat,
       "pregunte a su PAC"},
      {"vigente", NoEncontrado(), ClaseDiferencia::no_encontrada, "pregunte a su PAC"},
      {"cancelada", NoEncontrado(), ClaseDiferencia::no_encontrada, "pregunte a su PAC"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.libros) + " / " + c.sat.estado + " " + c.sat.estatus_cancelacion);
    const std::optional<DiferenciaSat> d = CompararConSat(Doc(c.libros), c.sat, ahora);
    ASSERT_EQ(d.has_value(), c.clase.has_value());
    if (!d) continue;
    EXPECT_EQ(d->clase, *c.clase);
    EXPECT_EQ(d->folio, "A10");
    EXPECT_EQ(d->en_libros, c.libros);
    EXPECT_NE(d->remedio.find(c.remedio), std::string::npos) << d->remedio;
    EXPECT_EQ(d->remedio.find("72 horas"), std::string::npos) << d->remedio;
  }
}

TEST(CompararConSat, RecentDocumentUnknownToTheSatSaysItMayStillCome) {
  DocumentoLibros d = Doc("vigente");
  d.FechaFactura = {2026, 12, 11, 10, 0, 0};
  const std::optional<DiferenciaSat> cerca =
      CompararConSat(d, NoEncontrado(), {2026, 12, 14, 9, 59, 59});
  ASSERT_TRUE(cerca);
  EXPECT_NE(cerca->remedio.find("menos de 72 horas"), std::string::npos);
  EXPECT_NE(cerca->en_sat.find("N - 602"), std::string::npos);
  const std::optional<DiferenciaSat> lejos =
      CompararConSat(d, NoEncontrado(), {2026, 12, 14, 10, 0, 0});
  ASSERT_TRUE(lejos);
  EXPECT_EQ(lejos->remedio.find("72 horas"), std::string::npos);
}

}  // namespace
}  // namespace zorbel::facturacion

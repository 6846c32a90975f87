// A student's data against the education complement's forms: the level as
// a clerk writes it, and the CURP and payer's RFC at their edges.
#include "facturacion/alumnos.h"

#include <gtest/gtest.h>

namespace zorbel::facturacion::alumnos {
namespace {

TEST(Alumnos, NivelDadoTomaLasPalabrasDelComplemento) {
  const struct {
    const char* dado;
    const char* nivel;  // empty: none of the five
  } casos[] = {
      {"primaria", "Primaria"},
      {"  PROFESIONAL   TECNICO ", "Profesional técnico"},
      {"Profesional Técnico", "Profesional técnico"},
      {"bachillerato o su equivalente", "Bachillerato o su equivalente"},
      {"Bachillerato", ""},
      {"Licenciatura", ""},
      {"", ""},
  };
  for (const auto& c : casos) EXPECT_EQ(NivelDado(c.dado), c.nivel) << c.dado;
  EXPECT_EQ(RevisarNivel("Profesional técnico"), "");
  EXPECT_NE(RevisarNivel("profesional técnico"), "");  // stored data is taken exactly
}

TEST(Alumnos, CurpYRfcDeQuienPaga) {
  const struct {
    const char* valor;
    bool curp_buena;
  } curps[] = {
      {"PELA150312MDFRPNA9", true},  {"MUNO100101HDFÑRS05", true},  // Ñ is one character of the 18
      {"PELA150312XDFRPNA9", true},                                 // sex X
      {"PELA150312MDFRPÑ9", false},                                 // 17 characters, 18 bytes
      {"P,LA150312MDFRPNA9", false},  // the schema's class admits a comma; not here
      {"PELA150312MDFRPN,9", false}, {"PBLA150312MDFRPNA9", false},  // second letter a vowel or X
      {"PELA152312MDFRPNA9", false},                                 // month's first digit 0 or 1
      {"PELA150312MDFRANA9", false},                                 // inner consonants
      {"PELA150312MDFRPNAA", false},                                 // last a digit
  };
  for (const auto& c : curps) EXPECT_EQ(RevisarCurp(c.valor).empty(), c.curp_buena) << c.valor;
  EXPECT_EQ(RevisarCurp(""), "falta la CURP del alumno");
  for (const char* bueno : {"", "XOJI740919U48", "EKU9003173C9", "Ñ&A010101AB1"}) {
    EXPECT_EQ(RevisarRfcPago(bueno), "") << bueno;
  }
  for (const char* malo : {"XOJI740919", "xoji740919u48", "XOJI742919U48", "XOJI740919U4-"}) {
    EXPECT_NE(RevisarRfcPago(malo), "") << malo;
  }
}

}  // namespace
}  // namespace zorbel::facturacion::alumnos

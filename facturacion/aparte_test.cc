// A step's work speaks through the run's messages; its step returns what it
// said and leaves the run's messages as they were.
#include "facturacion/aparte.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace zorbel::facturacion {
namespace {

TEST(AparteTest, WhatTheWorkSaysIsTheResultAndTheRunKeepsItsMessages) {
  RunState s;
  s.control.Mensajes = "previo ";
  s.control.HayError = true;

  Resultado r = Aparte(s, [&] { s.Agregar("aviso. "); });
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.mensaje, "aviso. ");

  r = Aparte(s, [&] {
    s.Fallo("falló. ");
    return true;  // HayError outweighs a true
  });
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, "falló. ");

  r = Aparte(s, [&] {
    s.Agregar("código. ");
    return int32_t{-128};
  });
  EXPECT_EQ(r.codigo, -128);
  EXPECT_EQ(r.mensaje, "código. ");

  EXPECT_EQ(Aparte(s, [] { return int32_t{41}; }).codigo, 41);

  EXPECT_THROW(Aparte(s,
                      [&] {
                        s.Fallo("a medias. ");
                        throw std::runtime_error("x");
                      }),
               std::runtime_error);
  // What it said before it threw stays for the failure log.
  EXPECT_EQ(s.control.Mensajes, "previo a medias. ");
  EXPECT_TRUE(s.control.HayError);
}

}  // namespace
}  // namespace zorbel::facturacion

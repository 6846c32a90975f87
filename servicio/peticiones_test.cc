// The bodies of the issuing requests read strictly, before anything is
// opened: each bad body is a PeticionMala with its code and a sentence that
// names the field.
#include "servicio/peticiones.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "servicio/json_lectura.h"

namespace zorbel::servicio {
namespace {

// One row of the table: the reader to run, the body it reads, and what the row expects back.
struct Caso {
  const char* nombre;
  std::function<void(const std::string&)> leer;
  const char* cuerpo;
  const char* codigo;  // nullptr: read well
  const char* dice;    // a piece of the sentence
};

// These wrappers drop each reader's result, so all four fit the table's single function type.
// Factura fixes the current year at 2026.
void Factura(const std::string& c) {
  LeerFactura(c, 2026);
}
void Pago(const std::string& c) {
  LeerPago(c);
}
void Nota(const std::string& c) {
  LeerNota(c);
}
void Cancelacion(const std::string& c) {
  LeerCancelacion(c);
}

// Each body must either be accepted, when codigo is nullptr, or raise PeticionMala with that code.
// Its sentence must contain `dice` and must hold no "--", since options have to come back renamed
// as fields.
TEST(PeticionesTest, LosCuerposMalosSeRechazanNombrandoElCampo) {
  // The export rows tell apart a required field the body lacks, which is falta_campo, from a
  // combination the command line refuses, which is campo_invalido. "exportación sin incoterm"
  // carries moneda and tipo_cambio so that only the incoterm is at fault. Nested field names come
  // back with their path, as in "lineas[0].iva" and "exportacion.pedimento".
  const Caso casos[] = {
      {"factura mínima", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":2,"precio":100.5}]})",
       nullptr, ""},
      {"no es JSON", Factura, R"({"cliente":)", "json_invalido", "JSON"},
      {"no es un objeto", Factura, R"([1,2])", "json_invalido", "objeto"},
      {"campo desconocido", Factura,
       R"({"cliente":{"rfc":"X"},"lineas":[{"clave":"P","cantidad":1,"precio":1}],"usos":"G03"})",
       "campo_desconocido", "usos"},
      {"desconocido anidado", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":1,"precio":1,"iva":16}]})",
       "campo_desconocido", "lineas[0].iva"},
      {"falta el rfc", Factura,
       R"({"cliente":{},"lineas":[{"clave":"P","cantidad":1,"precio":1}]})", "falta_campo",
       "cliente.rfc"},
      {"faltan las líneas", Factura, R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[]})",
       "falta_campo", "lineas"},
      {"tipo equivocado", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":1,"cantidad":1,"precio":1}]})",
       "campo_invalido", "lineas[0].clave"},
      {"cantidad que no es decimal", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":"1,5","precio":1}]})",
       "campo_invalido", "lineas[0].cantidad"},
      {"precio negativo", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":1,"precio":-1}]})",
       "campo_invalido", "lineas[0].precio"},
      {"barra en la clave", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P0/01","cantidad":1,"precio":1}]})",
       "campo_invalido", "\"/\""},
      {"punto y coma en el rfc", Factura,
       R"({"cliente":{"rfc":"XOJI;740919U48"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}]})",
       "campo_invalido", "cliente.rfc"},
      {"número de cliente no entero", Factura,
       R"({"cliente":{"rfc":"XAXX010101000","numero":"doce"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}]})",
       "campo_invalido", "cliente.numero"},
      {"método que no existe", Factura,
       R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"metodo":"XYZ"})",
       "campo_invalido", "metodo"},
      {"global sin periodicidad", Factura,
       R"({"cliente":{"rfc":"XAXX010101000"},"lineas":[{"clave":"1","cantidad":1,"precio":1}],"global":{"meses":"12"}})",
       "falta_campo", "global.periodicidad"},
      {"exportación sin clave", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"exportacion":{"incoterm":"FOB"}})",
       "falta_campo", "exportacion.clave"},
      {"exportación sin incoterm", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"moneda":"USD","tipo_cambio":"17.25","exportacion":{"clave":"02"}})",
       "campo_invalido", "exportacion.incoterm"},
      {"incoterm que no existe", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"exportacion":{"clave":"02","incoterm":"XYZ"}})",
       "campo_invalido", "exportacion.incoterm"},
      {"certificado de origen 2", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"exportacion":{"clave":"02","incoterm":"FOB","certificado_origen":2}})",
       "campo_invalido", "exportacion.certificado_origen"},
      {"en pesos sin los pesos por dólar", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"exportacion":{"clave":"02","incoterm":"FOB"}})",
       "campo_invalido", "exportacion.tipo_cambio_usd"},
      {"dato de exportación con clave 01", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"exportacion":{"clave":"01","observaciones":"x"}})",
       "campo_invalido", "exportacion.observaciones"},
      {"campo desconocido de la exportación", Factura,
       R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"P001","cantidad":1,"precio":1}],"exportacion":{"clave":"02","pedimento":"A1"}})",
       "campo_desconocido", "exportacion.pedimento"},
      {"pago", Pago, R"({"forma":"03","abonos":[{"folio":"A2","importe":"1000.00"}]})", nullptr,
       ""},
      {"pago sin abonos", Pago, R"({"forma":"03"})", "falta_campo", "abonos"},
      {"pago en forma 99", Pago, R"({"forma":"99","abonos":[{"folio":"A2","importe":1}]})",
       "campo_invalido", "99"},
      {"pago con fecha mala", Pago,
       R"({"forma":"03","fecha":"14/12/2026","abonos":[{"folio":"A2","importe":1}]})",
       "campo_invalido", "fecha"},
      {"pago en dólares sin tipo de cambio", Pago,
       R"({"forma":"03","moneda":"USD","abonos":[{"folio":"A2","importe":1}]})", "campo_invalido",
       "tipo_cambio"},
      {"nota de importe", Nota, R"({"folio":"A1","importe":"50.00","descripcion":"Bonificación"})",
       nullptr, ""},
      {"nota de líneas", Nota,
       R"({"folio":"A1","lineas":[{"clave":"P001","cantidad":1,"precio":100}]})", nullptr, ""},
      {"nota sin importe ni líneas", Nota, R"({"folio":"A1"})", "falta_campo", "importe"},
      {"nota con ambos", Nota,
       R"({"folio":"A1","importe":1,"lineas":[{"clave":"P001","cantidad":1,"precio":1}]})",
       "campo_invalido", "uno de los dos"},
      {"nota con descuento en sus líneas", Nota,
       R"({"folio":"A1","lineas":[{"clave":"P001","cantidad":1,"precio":1,"descuento":1}]})",
       "campo_desconocido", "lineas[0].descuento"},
      {"cancelación", Cancelacion, R"({"folio":"a3","motivo":"02"})", nullptr, ""},
      {"motivo que no existe", Cancelacion, R"({"folio":"A3","motivo":"05"})", "campo_invalido",
       "05"},
  };
  for (const Caso& c : casos) {
    // Names the row in any failure reported inside this iteration.
    SCOPED_TRACE(c.nombre);
    try {
      c.leer(c.cuerpo);
      // Reaching this line means the reader raised nothing, which only rows with a null codigo
      // expect.
      EXPECT_EQ(c.codigo, nullptr) << "se aceptó";
    } catch (const PeticionMala& e) {
      // An ASSERT returns from the whole test, so a body that should have been accepted stops the
      // table at its row. This also keeps the EXPECT_EQ below from comparing against a null
      // codigo.
      ASSERT_NE(c.codigo, nullptr) << e.codigo() << ": " << e.what();
      EXPECT_EQ(e.codigo(), c.codigo) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.dice), std::string::npos) << e.what();
      // Confirms ComoCampos rewrote every option name of the command line's sentence, including
      // the final "--" rule.
      EXPECT_EQ(std::string(e.what()).find("--"), std::string::npos) << e.what();
    }
  }
}

// Bodies that are accepted, checked field by field against the terms and requests they produce.
TEST(PeticionesTest, LaFacturaEsElArgumentoYLasOpcionesDeLaCorrida) {
  const PedidoFactura f = LeerFactura(
      R"({"cliente":{"rfc":"XAXX010101000","numero":12},
          "lineas":[{"clave":"P001","cantidad":"2","precio":"100.00","descuento":"10.00"},
                    {"clave":"P002","cantidad":0.1,"precio":1234.5678}],
          "uso":"S01","metodo":"PUE","forma":"01","condiciones":"Contado","serie":"A"})",
      2026);
  // Text values stay as sent ("100.00"), while JSON numbers come out as short decimals: 0.1
  // becomes "0.1" and 1234.5678 becomes "1234.5678". The second line has no discount, so it has
  // three fields.
  EXPECT_EQ(f.argumento, "XAXX010101000/P001;2;100.00;10.00/P002;0.1;1234.5678");
  EXPECT_EQ(f.terminos.uso, "S01");
  EXPECT_EQ(f.terminos.metodo, "PUE");
  EXPECT_EQ(f.terminos.forma, "01");
  EXPECT_EQ(f.terminos.condiciones, "Contado");
  EXPECT_EQ(f.terminos.serie, "A");
  // The integer 12 of cliente.numero reaches the terms as the text "12", through the "--cliente"
  // option.
  EXPECT_EQ(f.terminos.cliente, "12");
  const PedidoFactura e = LeerFactura(
      R"({"cliente":{"rfc":"XEXX010101000"},"lineas":[{"clave":"TEQ","cantidad":10,"precio":200}],
          "exportacion":{"clave":"02","incoterm":"FOB","certificado_origen":"1",
                         "num_certificado_origen":"CO-123456","exportador_confiable":"EC-9",
                         "observaciones":"Frágil","tipo_cambio_usd":"17.254300"}})",
      2026);
  EXPECT_EQ(e.terminos.exportacion, "02");
  EXPECT_EQ(e.terminos.incoterm, "FOB");
  EXPECT_EQ(e.terminos.certificado_origen, "1");
  EXPECT_EQ(e.terminos.num_certificado_origen, "CO-123456");
  EXPECT_EQ(e.terminos.exportador_confiable, "EC-9");
  EXPECT_EQ(e.terminos.observaciones, "Frágil");
  ASSERT_TRUE(e.terminos.tipo_cambio_usd);
  // The decimal "17.254300" comes back without its trailing zeros, as "17.2543".
  EXPECT_EQ(e.terminos.tipo_cambio_usd->Texto(), "17.2543");
  const facturacion::PedidoPago p = LeerPago(
      R"({"forma":"03","fecha":"2026-12-14T10:00:00","moneda":"usd","tipo_cambio":"17.25",
          "operacion":"123","abonos":[{"folio":"a2","importe":"1000.50"}],"sustituye":"p1"})");
  // "usd" was sent in lower case. The folio "a2" and sustituye "p1" also come back upper-cased.
  EXPECT_EQ(p.moneda, "USD");
  ASSERT_EQ(p.abonos.size(), 1u);
  EXPECT_EQ(p.abonos[0].folio, "A2");
  EXPECT_EQ(p.sustituye, "P1");
  ASSERT_TRUE(p.fecha);
  // The fecha "2026-12-14T10:00:00" is parsed into its parts, so its hour reads 10.
  EXPECT_EQ(p.fecha->hour, 10);
  const facturacion::PedidoNota n = LeerNota(
      R"({"folio":"a1","lineas":[{"clave":"P001","cantidad":1,"precio":100}],"relacion":"03"})");
  EXPECT_EQ(n.folio, "A1");
  // A credit note's lines use the same text as an invoice's, here with its price and without a
  // discount field.
  EXPECT_EQ(n.renglones, "P001;1;100");
  EXPECT_EQ(n.relacion, "03");
}

}  // namespace
}  // namespace zorbel::servicio

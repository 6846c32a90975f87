// The RFC, customer and header checks of the save.
#include "facturacion/validacion.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "facturacion/dobles_prueba.h"
#include "util/settings.h"

namespace zorbel::facturacion {
namespace {

using util::Currency;

// Messages are listed in the order ValidarRFC appends them, and the expected results concatenate
// them in that order.
constexpr const char* kLongitud = "La longitud del RFC no es correcta. ";
constexpr const char* kMes = "No es válida la parte del mes de la fecha. ";
constexpr const char* kDia = "No es válida la parte del día de la fecha. ";
constexpr const char* kNombre = "No es válida la parte de nombre. ";
constexpr const char* kFecha = "No es válida la parte de fecha. ";
constexpr const char* kHomoclave = "No es válida la parte de la homoclave. ";

// Each case expects ok exactly when the gathered message is empty. Trace for "EWE1702015U01" with
// no type: 13 characters make it a natural person's RFC. The name "EWE1" fails on "1", and the
// date "702015" gives month 20, which fails, and day 15, which passes against 31.
TEST(ValidarRFCTest, RulesByPersonType) {
  struct Caso {
    const char* tipo;
    const char* rfc;
    int anio;
    std::string mensajes;  // empty: valid
  };
  // An empty expected text means the RFC must pass.
  const std::string ok;
  // Trace for the "F" case: as a legal person's RFC, the name is "XOJ", the date "I74091" and the
  // homoclave "9U4". "I7" reads as year 0, "40" fails the month, "91" fails the day against 31,
  // and "I" fails the date part. The length 13 is not 12, while the name and homoclave pass.
  const std::vector<Caso> casos = {
      {"Física", "XOJI740919U48", 2025, ok},
      {"Física", "  XOJI740919U48 ", 2025, ok},
      {"Física", "XOJI740919U4", 2025, kLongitud},  // 12 characters
      {"Moral", "EWE1709045U01", 2025, kLongitud},  // 13 characters
      {"Moral", " EWE1709045U0", 2025, ok},         // the stored leading blank is trimmed
      // Only "Física" is a natural person: "F" cuts the legal person's parts.
      {"F", "XOJI740919U48", 2025, std::string(kLongitud) + kMes + kDia + kFecha},
      // Century: 99 is 1999 (not leap), 04 and 00 are 2004 and 2000 (leap), 05 is 2005.
      {"Física", "XOJI990229AB1", 2025, kDia},
      {"Física", "XOJI040229AB1", 2025, ok},
      {"Física", "XOJI050229AB1", 2025, kDia},
      {"Física", "XOJI000229AB1", 2025, ok},
      {"Física", "XOJI260229AB1", 2026, kDia},  // 26 in 2026 is 2026
      {"Física", "XOJI280229AB1", 2026, ok},    // 28 in 2026 is 1928, a leap year
      {"Física", "XOJI740431AB1", 2025, kDia},
      {"Física", "XOJI740001AB1", 2025, kMes},
      {"Física", "XOJI741331AB1", 2025, kMes},  // an invalid month allows 31 days
      {"Física", "XOJI741332AB1", 2025, std::string(kMes) + kDia},
      {"Física", "XOJI740900AB1", 2025, kDia},
      {"Física", "xoji740919U48", 2025, kNombre},  // lower case (the run upper-cases first)
      // Ñ is one character in two bytes and a name letter, like "&".
      {"Física", "ÑOJI740919U48", 2025, ok},
      {"Moral", " AÑO010101AB1", 2025, ok},
      {"", "AÑO010101AB1", 2025, ok},
      {"Física", "X&JI740919U48", 2025, ok},
      {"Física", "ñOJI740919U48", 2025, kNombre},
      {"Física", "XOJI74A919U48", 2025, std::string(kMes) + kFecha},
      {"Física", "XOJI740919U-8", 2025, kHomoclave},
      {"Física", "XOJI740919&u8", 2025, kHomoclave},
      // The homoclave is two letters or digits and a digit or "A".
      {"Física", "XOJI7409190AA", 2025, ok},
      {"Física", "XOJI740919U4B", 2025, kHomoclave},
      {"Física", "XOJI740919U&8", 2025, kHomoclave},
      {"Física", "XOJI740919UÑ8", 2025, kHomoclave},
      // A blank RFC is said as missing, not as every part wrong.
      {"Física", "", 2025, "Falta el RFC del cliente. "},
      {"Moral", " \t ", 2025, "Falta el RFC del cliente. "},
      // Parts are cut at fixed positions even when the length is wrong.
      {"Moral", "AB", 2025, std::string(kLongitud) + kMes + kDia},
      {"Moral", "ab-0101", 2025, std::string(kLongitud) + kDia + kNombre},
      // No type (no customer has the RFC): the length tells the form, and a
      // wrong date is said as such.
      {"", "XOJI741332AB1", 2025, std::string(kMes) + kDia},
      {"", "EWE170231U01", 2025, kDia},
      {"", "EWE1702015U01", 2025, std::string(kMes) + kNombre},
  };
  // Trace for "ab-0101" as a legal person: the name "ab-" fails, and the date "0101" gives year 1
  // and month 1. Its missing day reads as 0, so the length, day and name checks fail.
  for (const Caso& k : casos) {
    const Resultado r = ValidarRFC(k.tipo, k.rfc, k.anio);
    EXPECT_EQ(r.ok(), k.mensajes.empty()) << k.rfc;
    EXPECT_EQ(r.mensaje, k.mensajes) << k.rfc;
  }
}

// Lower case, including "ñ", is raised, while the legal person's leading blank, "&", digits and
// empty text come through unchanged.
TEST(RFCEnMayusculasTest, TakesTheSatsUpperCase) {
  const struct {
    const char* escrito;
    const char* rfc;
  } casos[] = {
      {"xoji740919u48", "XOJI740919U48"}, {"año010101ab1", "AÑO010101AB1"},
      {" ewe1709045u0", " EWE1709045U0"},  // the stored leading blank stays
      {"X&JI740919U48", "X&JI740919U48"}, {"", ""},
  };
  for (const auto& k : casos) EXPECT_EQ(RFCEnMayusculas(k.escrito), k.rfc) << k.escrito;
}

// Positions are fixed and untrimmed. In "EWE1709045U0" without its blank, "1" sits in position 4
// and only the name fails. "EWE170904U0" also shifts "U" into the date. In "xoji74o919U48", lower
// case fails the name and the letter "o" fails the date.
TEST(ValidarFormatoRFCTest, FixedLayoutOfThirteenPositions) {
  const std::string nombre =
      "La parte del nombre del RFC deben de ser solo letras para P. Física; Si es P. Moral debe "
      "agregar al inicio un espacio en blanco y 3 letras. ";
  const std::string fecha = "La parte del fecha del RFC no está correctamente capturada. ";
  const std::string homoclave = "La homoclave del RFC no debe contener espacios vacíos. ";
  struct Caso {
    const char* rfc;
    std::string texto;
  };
  for (const Caso& k : std::vector<Caso>{
           {" EWE1709045U0", ""},
           {"XOJI740919U48", ""},
           {"ÑOJI740919U48", ""},     // Ñ counts as one position
           {"EWE1709045U0", nombre},  // a legal person without its blank
           {"EWE170904U0", nombre + fecha},
           {"XOJI740919 48", homoclave},
           {"XOJI740919", ""},  // positions beyond the end are not blanks
           {"XOJ", nombre + fecha},
           {"", nombre + fecha},
           {"xoji74o919U48", nombre + fecha},
       }) {
    EXPECT_EQ(TextoFormatoRFC(k.rfc), k.texto) << k.rfc;
  }

  // The recording prompt shows the failed layout's text once and Mensajes stays empty. A passing
  // RFC shows nothing, so the count stays at one.
  PromptGrabado prompt;
  RunState s;
  s.cliente.RFCCliente = "EWE1709045U0";
  EXPECT_FALSE(ValidarFormatoRFC(s, prompt));
  EXPECT_EQ(prompt.mostrados, std::vector<std::string>{nombre});
  EXPECT_TRUE(s.control.Mensajes.empty());
  s.cliente.RFCCliente = " EWE1709045U0";
  EXPECT_TRUE(ValidarFormatoRFC(s, prompt));
  EXPECT_EQ(prompt.mostrados.size(), 1u);
}

// A customer that passes every check.
Cliente ClienteValido() {
  // The RFC keeps the leading blank of a legal person's stored RFC, so TextoFormatoRFC passes it.
  Cliente c;
  c.IDCliente = 2;
  c.NumCliente = "2";
  c.NomCliente = "ESCUELA WILSON ESQUIVEL";
  c.RFCCliente = " EWE1709045U0";
  c.TipoPersonaCliente = "M";
  c.CveRegimenCliente = "601";
  c.IDRegimenCliente = 3;
  c.CodigoPostalCliente = "65000";
  return c;
}

// A customer abroad with its residence and tax id.
void Extranjero(Corrida& c) {
  // Both foreign fields are filled, so ProblemaExtranjero finds nothing missing and the tax checks
  // are reached.
  c.estado.cliente.RFCCliente = "XEXX010101000";
  c.estado.cliente.ResidenciaFiscal = "USA";
  c.estado.cliente.NumRegIdTrib = "123456789";
}

// Three lines, the first and third with IVA.
std::vector<LineaFactura> LineasGravadas() {
  // Only the lines' IVA is set. The invoice-level IVA that triggers the refusal comes from the
  // run's importes.
  std::vector<LineaFactura> lineas(3);
  const char* claves[] = {"P001", "P002", "P003"};
  const char* descripciones[] = {"TORNILLO", "ARANDELA", "TUERCA"};
  for (size_t i = 0; i < 3; ++i) {
    lineas[i].Clave = claves[i];
    lineas[i].Descripcion = descripciones[i];
    if (i != 1) lineas[i].importes.IVA = Currency::FromInt(8);
  }
  return lineas;
}

// Each case changes one field of a valid customer. "numero vacío y sin nombre" breaks two fields
// and expects the number's message, from the earlier check.
TEST(ValidarClienteTest, FirstFailureWins) {
  struct Caso {
    const char* nombre;
    std::function<void(RunState&)> cambio;
    std::string mensaje;  // empty: valid
  };
  const std::vector<Caso> casos = {
      {"valido", [](RunState&) {}, ""},
      {"numero 0", [](RunState& s) { s.cliente.NumCliente = "0"; },
       "Debe capturar el número de cliente. "},
      {"numero vacío y sin nombre",
       [](RunState& s) {
         s.cliente.NumCliente = " ";
         s.cliente.NomCliente.clear();
       },
       "Debe capturar el número de cliente. "},
      {"numero no numérico", [](RunState& s) { s.cliente.NumCliente = "12a"; },
       "Debe capturar el número de cliente. "},
      {"RFC sin el blanco", [](RunState& s) { s.cliente.RFCCliente = "EWE1709045U0"; },
       "Error en el RFC del cliente. "},
      {"sin nombre", [](RunState& s) { s.cliente.NomCliente = "  "; },
       "Capture el nombre del cliente. "},
      {"sin régimen", [](RunState& s) { s.cliente.CveRegimenCliente = ""; },
       "Debe seleccionar el régimen fiscal del cliente. "},
      {"régimen sin id", [](RunState& s) { s.cliente.IDRegimenCliente = 0; },
       "Debe seleccionar el régimen fiscal del cliente. "},
      {"sin código postal", [](RunState& s) { s.cliente.CodigoPostalCliente = " "; },
       "Debe indicar el código postal del cliente. "},
      {"3.3 no pide régimen ni código postal",
       [](RunState& s) {
         // Under version "3.3", the regime id and postal code are not checked.
         s.constantes.Version = "3.3";
         s.cliente.IDRegimenCliente = 0;
         s.cliente.CodigoPostalCliente.clear();
       },
       ""},
  };
  for (const Caso& k : casos) {
    RunState s;
    s.cliente = ClienteValido();
    k.cambio(s);
    PromptGrabado prompt;
    // A fresh prompt for each case keeps shown texts from mixing across cases.
    EXPECT_EQ(ValidarCliente(s, prompt), k.mensaje) << k.nombre;
  }
}

class ValidarEncabezadoTest : public ::testing::Test {
 protected:
  // A run state that passes every header check: invoice 57 of series "A ".
  static Corrida Valida() {
    // The amounts are consistent (Importe and Subtotal 100, IVA 16, SubtotalAntRet and Total 116),
    // and the positive total keeps the zero-total question away. NumCtaPago, Observaciones, UUID
    // and CantidadPagada hold old values to show they are reset, and the number and series carry
    // blanks to show trimming.
    Corrida c;
    auto& s = c.estado;
    s.cliente = ClienteValido();
    s.empresa.LugarExpedicion = "42501";
    s.folio.Serie = "A ";
    auto& cat = s.catalogos;
    cat.IDCuentaIVA = 5;
    cat.CveFormaPago = "03";
    cat.CveMetodoPago = "PUE";
    cat.CveUsoCFDI = "G03";
    cat.CveExportacion = "01";
    cat.IDCatExportacion = 1;
    auto& imp = s.importes;
    imp.Importe = imp.Subtotal = Currency::FromInt(100);
    imp.IVA = Currency::FromInt(16);
    imp.SubtotalAntRet = imp.Total = Currency::FromInt(116);
    s.factura.NumCtaPago = "1234";
    s.factura.Observaciones = "x";
    s.emision.UUID = "viejo";
    s.factura.CantidadPagada = Currency::FromInt(3);
    c.numero_factura = " 57 ";
    c.fecha = {2026, 3, 9, 11, 0, 0};
    return c;
  }
};

// A valid header writes the number, folio and date, resets the old fields and asks nothing.
TEST_F(ValidarEncabezadoTest, ValidHeaderSetsTheInvoiceFields) {
  Corrida c = Valida();
  PromptGrabado prompt;
  const Resultado r = ValidarEncabezado(c, prompt);
  ASSERT_TRUE(r.ok()) << r.mensaje;
  const auto& f = c.estado.factura;
  EXPECT_EQ(f.NumFactura, 57);
  // The series "A " trimmed, plus 57.
  EXPECT_EQ(f.Folio, "A57");
  EXPECT_EQ(f.FechaFactura, (util::DateTime{2026, 3, 9, 11, 0, 0}));
  EXPECT_EQ(f.EstadoRegistro, "Pendiente de pago");
  EXPECT_EQ(f.CantidadPagada, Currency{});
  EXPECT_TRUE(f.NumCtaPago.empty());
  EXPECT_TRUE(f.Observaciones.empty());
  EXPECT_TRUE(c.estado.emision.UUID.empty());
  EXPECT_FALSE(f.FacturaEnCeros);
  EXPECT_TRUE(c.estado.control.Mensajes.empty());
  EXPECT_TRUE(prompt.preguntas.empty());
}

// Each case breaks one check of a valid header and expects that check's message. Folio stays empty
// because it is set only after every check passes.
TEST_F(ValidarEncabezadoTest, EachCheckRefusesWithItsMessage) {
  struct Caso {
    const char* nombre;
    std::function<void(Corrida&)> cambio;
    std::string mensaje;
  };
  using C = Corrida&;
  // The "sin cliente" message carries the RFC trimmed of its stored blank. "PUE con 99" uses " 99
  // " to show that forma is trimmed, and "PPD con 03" relies on forma 03 from Valida.
  const std::vector<Caso> casos = {
      {"sin cliente", [](C c) { c.estado.cliente.IDCliente = 0; },
       "No ha seleccionado correctamente al cliente. No hay un cliente con el RFC EWE1709045U0. "},
      {"sin cliente ni RFC",
       [](C c) {
         c.estado.cliente.IDCliente = 0;
         c.estado.cliente.RFCCliente = "  ";
       },
       "No ha seleccionado correctamente al cliente. "},
      {"sin cuenta de IVA", [](C c) { c.estado.catalogos.IDCuentaIVA = 0; },
       "Falta la cuenta de IVA. "},
      {"sin número", [](C c) { c.numero_factura = "  "; },
       "Debe estar seleccionado el número de la factura. "},
      {"número no entero", [](C c) { c.numero_factura = "5x"; },
       "El número de factura \"5x\" no es un número entero. "},
      {"PUE con 99", [](C c) { c.estado.catalogos.CveFormaPago = " 99 "; },
       "Si es pago en una sola exhibición debe especificar la forma de pago. "},
      {"PPD con 03", [](C c) { c.estado.catalogos.CveMetodoPago = "PPD"; },
       "La forma de pago debe ser: 99-Por definir cuando el método de pago sea: PPD-Pago en "
       "parcialidades o diferido. "},
      {"sin uso", [](C c) { c.estado.catalogos.CveUsoCFDI = " "; },
       "Debe indicar el uso que se le dará el CFDI. "},
      {"sin lugar", [](C c) { c.estado.empresa.LugarExpedicion.clear(); },
       "Debe indicar el código postal del lugar de expedición del CFDI. "},
      {"sin clave de exportación", [](C c) { c.estado.catalogos.CveExportacion.clear(); },
       "Debe indicar la clave de exportación. "},
      {"sin exportación", [](C c) { c.estado.catalogos.IDCatExportacion = 0; },
       "Debe indicar si tiene exportación. "},
      // A foreign customer: what it lacks first (no line mends it), then
      // the lines whose taxes a sale abroad does not carry, and the way out.
      {"extranjero sin residencia con IVA",
       [](C c) {
         // ProblemaExtranjero runs before the IVA check, so even with lines carrying IVA the
         // missing residence and tax id are reported, with the plural "impórtelos".
         c.estado.cliente.RFCCliente = "XEXX010101000";
         c.estado.lineas = LineasGravadas();
       },
       "Al cliente extranjero 2 (ESCUELA WILSON ESQUIVEL) le falta la residencia fiscal y el "
       "número de registro tributario de su país, que lleva la factura a un cliente con RFC "
       "XEXX010101000; impórtelos con zorbel-admin clientes importar, columnas "
       "residencia_fiscal (clave del país, p. ej. USA) y num_reg_id_trib, junto con rfc y "
       "numero 2. "},
      {"extranjero sin registro tributario",
       [](C c) {
         Extranjero(c);
         c.estado.cliente.NumRegIdTrib.clear();
       },
       "Al cliente extranjero 2 (ESCUELA WILSON ESQUIVEL) le falta el número de registro "
       "tributario de su país, que lleva la factura a un cliente con RFC XEXX010101000; "
       "impórtelo con zorbel-admin clientes importar, columnas residencia_fiscal (clave del "
       "país, p. ej. USA) y num_reg_id_trib, junto con rfc y numero 2. "},
      {"extranjero con IVA",
       [](C c) {
         Extranjero(c);
         c.estado.lineas = LineasGravadas();
       },
       "Una venta a un cliente extranjero (RFC XEXX010101000) no lleva IVA, y los renglones 1 "
       "(P001 TORNILLO) y 3 (P003 TUERCA) lo llevan: para esa venta use un producto con iva 0 o "
       "exento (columna iva de zorbel-admin productos importar). "},
      {"extranjero con retención",
       [](C c) {
         auto& imp = c.estado.importes;
         Extranjero(c);
         c.estado.lineas = LineasGravadas();
         c.estado.lineas[1].importes.RetISR = Currency::FromInt(16);
         imp.IVA = Currency{};
         imp.RetISR = Currency::FromInt(16);
         imp.SubtotalAntRet = Currency::FromInt(100);
       },
       "Una venta a un cliente extranjero (RFC XEXX010101000) no lleva retenciones, y el "
       "renglón 2 (P002 ARANDELA) las lleva: para esa venta use un producto sin retenciones "
       "(columnas ret_iva y ret_isr de zorbel-admin productos importar). "},
      {"subtotal", [](C c) { c.estado.importes.Importe = Currency::FromInt(99); },
       "Las operaciones no concuerdan. "},
      {"antes de retenciones",
       [](C c) { c.estado.importes.SubtotalAntRet = Currency::FromInt(100); },
       "Las operaciones no concuerdan. "},
      {"total", [](C c) { c.estado.importes.Total = Currency::FromDouble(116.01); },
       "Las operaciones no concuerdan. "},
      {"tipo de factura", [](C c) { c.estado.catalogos.IDTipoFac = 0; },
       "Debe estar seleccionado el tipo de comprobante. "},
      {"cliente", [](C c) { c.estado.cliente.NomCliente.clear(); },
       "Capture el nombre del cliente. "},
  };
  for (const Caso& k : casos) {
    Corrida c = Valida();
    k.cambio(c);
    PromptGrabado prompt;
    // Importe 99 against Subtotal 100, SubtotalAntRet 100 against 116, and Total 116.01 each break
    // one equation of the totals check.
    const Resultado r = ValidarEncabezado(c, prompt);
    EXPECT_FALSE(r.ok()) << k.nombre;
    EXPECT_EQ(r.mensaje, k.mensaje) << k.nombre;
    EXPECT_TRUE(c.estado.factura.Folio.empty()) << k.nombre;
  }
}

// Under version "3.3", PPD with forma 03 passes and no export data is needed, but forma 99 with
// PUE is refused in any version.
TEST_F(ValidarEncabezadoTest, PaymentRulesDependOnTheVersion) {
  Corrida c = Valida();
  c.estado.constantes.Version = "3.3";
  c.estado.catalogos.CveMetodoPago = "PPD";
  c.estado.catalogos.CveExportacion.clear();
  c.estado.catalogos.IDCatExportacion = 0;
  PromptGrabado prompt;
  EXPECT_TRUE(ValidarEncabezado(c, prompt).ok());

  // Reassigning starts again from a valid state, and the same prompt is reused because no question
  // is asked.
  c = Valida();
  c.estado.constantes.Version = "3.3";
  c.estado.catalogos.CveFormaPago = "99";
  const Resultado r = ValidarEncabezado(c, prompt);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, "Si es pago en una sola exhibición debe especificar la forma de pago. ");
}

TEST_F(ValidarEncabezadoTest, ZeroTotalAsksAndNoEndsTheSave) {
  // Zeroing every amount keeps the totals equations true, so the zero-total question is reached.
  auto en_ceros = [] {
    Corrida c = Valida();
    auto& imp = c.estado.importes;
    imp.Importe = imp.Subtotal = imp.IVA = imp.SubtotalAntRet = imp.Total = Currency{};
    return c;
  };
  Corrida c = en_ceros();
  // This prompt does not answer Sí, so the save is refused with the general text because the run
  // has no lines.
  PromptGrabado no;
  const Resultado r = ValidarEncabezado(c, no);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje,
            "La factura no se generó porque su total es cero: revise la cantidad y el precio de "
            "sus renglones. ");
  // The prompt double records the title, the question and the setting key that answers when no one
  // is there, and omision holds the default, No.
  EXPECT_EQ(no.preguntas,
            std::vector<std::string>{
                "Confirmación|El Total de la factura está en ceros, ¿Desea continuar?|" +
                std::string(util::setting::kRespuestaFacturaEnCeros)});
  EXPECT_EQ(no.omision, Respuesta::no);

  c = en_ceros();
  PromptGrabado si;
  si.respuesta = Respuesta::si;
  // Answering Sí accepts the zero total and marks the state "Factura en ceros".
  ASSERT_TRUE(ValidarEncabezado(c, si).ok());
  EXPECT_TRUE(c.estado.factura.FacturaEnCeros);
  EXPECT_EQ(c.estado.factura.EstadoRegistro, "Factura en ceros");

  // The refusal names the lines that add nothing, by row and key.
  const struct {
    std::vector<std::pair<std::string, int>> lineas;  // key, total
    std::string filas;
  } casos[] = {
      {{{"P001", 0}}, "del renglón 1 (P001). "},
      {{{"P001", 0}, {" ", 0}, {"P003 ", 0}}, "de los renglones 1 (P001), 2 y 3 (P003). "},
      {{{"P001", 5}, {"P002", 0}}, "del renglón 2 (P002). "},
  };
  // Second case: keys "P001", " " and "P003 ", all with zero totals, give row 1 (P001), row 2 with
  // no key, and row 3 (P003) with its blank trimmed. Third case: row 1's total of 5 is above zero,
  // so it is left out.
  for (const auto& k : casos) {
    // Each case starts from a zero-total run, so only the appended lines' own totals decide which
    // rows are named.
    c = en_ceros();
    for (const auto& [clave, total] : k.lineas) {
      LineaFactura l;
      l.Clave = clave;
      l.importes.Total = Currency::FromInt(total);
      c.estado.lineas.push_back(l);
    }
    EXPECT_EQ(ValidarEncabezado(c, no).mensaje,
              "La factura no se generó porque su total es cero: revise la cantidad y el precio " +
                  k.filas);
  }

  // The accepted zero total does not carry over to the next invoice.
  Corrida siguiente = Valida();
  // Set as if a previous invoice had been accepted at zero. The reset at the start clears it, so a
  // positive total gives "Pendiente de pago".
  siguiente.estado.factura.FacturaEnCeros = true;
  ASSERT_TRUE(ValidarEncabezado(siguiente, no).ok());
  EXPECT_EQ(siguiente.estado.factura.EstadoRegistro, "Pendiente de pago");
}

}  // namespace
}  // namespace zorbel::facturacion

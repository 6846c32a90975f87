// The terms of an invoice: which one wins, what the SAT's rules refuse, and
// the step over the demo company's database (series, customer number, the
// catalogue ids the records store).
#include "facturacion/terminos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/consultas.h"
#include "facturacion/dobles_prueba.h"
#include "facturacion/etapas_bd.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;
using util::Decimal;

// Builds a customer with only the regime, the person type and the three usual terms set; RFC,
// number and name stay at Cliente's defaults unless a test sets them afterwards. An empty use,
// method or form means the customer has none of its own, so ElegirTerminos falls through to the
// seed for that term.
Cliente ClienteDe(const std::string& regimen, const std::string& tipo, const std::string& uso = "",
                  const std::string& metodo = "", const std::string& forma = "") {
  Cliente k;
  k.CveRegimenCliente = regimen;
  k.TipoPersonaCliente = tipo;
  k.UsoCFDIHabitual = uso;
  k.MetodoPagoHabitual = metodo;
  k.FormaPagoHabitual = forma;
  return k;
}

// Each case gives the terms asked for, the customer and the four keys expected. In case 2 nothing
// is asked for, so the customer's usual PPD is taken, and its usual form 04 gives way to 99
// because no form was asked for. In case 3 the usual " G01 " is trimmed to G01, the empty usual
// method falls to the seed's PUE, and the usual form 04 survives because the method is PUE.
TEST(TerminosTest, OptionWinsOverTheUsualWhichWinsOverTheSeed) {
  const struct {
    Terminos pedidos;
    Cliente cliente;
    std::string uso, metodo, forma, moneda;
  } casos[] = {
      {{}, ClienteDe("612", "Física"), "G03", "PUE", "03", "MXN"},
      {{}, ClienteDe("612", "Física", "G01", "PPD", "04"), "G01", "PPD", "99", "MXN"},
      {{}, ClienteDe("612", "Física", " G01 ", "", "04"), "G01", "PUE", "04", "MXN"},
      {{.uso = "I04", .metodo = "PUE", .forma = "28", .moneda = "USD"},
       ClienteDe("612", "Física", "G01", "PPD", "04"),
       "I04",
       "PUE",
       "28",
       "USD"},
      // PPD asked for: 99 unless a form is asked for too (then checked).
      {{.metodo = "PPD"}, ClienteDe("612", "Física", "", "", "03"), "G03", "PPD", "99", "MXN"},
      {{.metodo = "PPD", .forma = "03"}, ClienteDe("612", "Física"), "G03", "PPD", "03", "MXN"},
  };
  // Only the four keys are compared here; the conditions and the exchange rate of these cases are
  // not checked in this loop.
  for (const auto& c : casos) {
    const TerminosElegidos t = ElegirTerminos(c.pedidos, c.cliente);
    EXPECT_EQ(t.uso, c.uso);
    EXPECT_EQ(t.metodo, c.metodo);
    EXPECT_EQ(t.forma, c.forma);
    EXPECT_EQ(t.moneda, c.moneda);
  }
  // The general public's RFC takes S01, the only use its document admits.
  Cliente publico = ClienteDe("616", "Física");
  publico.RFCCliente = "XAXX010101000";
  EXPECT_EQ(ElegirTerminos({}, publico).uso, "S01");
  EXPECT_TRUE(RevisarTerminos(ElegirTerminos({}, publico), publico).ok());
  // uso_de_la_semilla is set only when neither an option nor the customer gives a use; a usual G01
  // clears it.
  EXPECT_TRUE(ElegirTerminos({}, ClienteDe("612", "Física")).uso_de_la_semilla);
  EXPECT_FALSE(ElegirTerminos({}, ClienteDe("612", "Física", "G01")).uso_de_la_semilla);
}

// Each case runs ElegirTerminos and then RevisarTerminos on the same customer, so the seed and
// usual defaults are checked as a run would check them. Every message ends in ". ", so several
// failures simply join into one string.
TEST(TerminosTest, TheSatRulesRefuseWithTheirCodes) {
  const Cliente fisica612 = ClienteDe("612", "Física");
  const Cliente publico = ClienteDe("616", "Física");
  const Cliente moral601 = ClienteDe("601", "Moral");
  // The rates are parsed from text; "1.000" below shows that a rate equal to one with trailing
  // zeros still counts as 1 and is refused for USD.
  const auto tc = [](const char* t) { return Decimal::Parse(t); };
  const struct {
    Terminos pedidos;
    Cliente cliente;
    std::string mensaje;  // empty: accepted
  } casos[] = {
      {{}, fisica612, ""},
      {{.uso = "S01"}, publico, ""},
      {{.moneda = "USD", .tipo_cambio = tc("17.2543")}, fisica612, ""},
      {{.moneda = "MXN", .tipo_cambio = tc("1")}, fisica612, ""},
      {{.metodo = "PPD"}, moral601, ""},
      // No regime known: the customer's own checks say so.
      {{.uso = "D01"}, ClienteDe("", "Moral"), ""},
      {{.uso = "X99"},
       fisica612,
       "CFDI40160: El uso del CFDI \"X99\" no está en el catálogo del SAT. "},
      {{.uso = "D01"},
       moral601,
       "CFDI40161: El uso del CFDI D01 no se admite para un cliente persona moral del régimen "
       "fiscal 601; los usos que admite son: G01, G02, G03, I01, I02, I03, I04, I05, I06, I07, "
       "I08, S01. "},
      {{},
       publico,
       "CFDI40161: El uso del CFDI G03 (Gastos en general), el que se toma cuando no se indica "
       "otro, no se admite para un cliente persona física del régimen fiscal 616; indique el uso "
       "de la factura, uno de: G02, S01. "},
      {{.metodo = "PPD", .forma = "03"},
       fisica612,
       "CFDI40105: Con método de pago PPD (parcialidades o diferido) la forma de pago debe ser 99 "
       "(Por definir), no 03. "},
      {{.forma = "99"},
       fisica612,
       "Con método de pago PUE (una sola exhibición) la forma de pago no puede ser 99 (Por "
       "definir): indique cómo se pagó (por ejemplo 01 efectivo, 03 transferencia). "},
      {{.moneda = "USD"},
       fisica612,
       "CFDI40115: Una factura en USD necesita el tipo de cambio del día (pesos por unidad de "
       "USD). "},
      {{.moneda = "USD", .tipo_cambio = tc("1.000")},
       fisica612,
       "El tipo de cambio de USD no puede ser 1: indique el tipo de cambio del día (pesos por "
       "unidad de USD). "},
      {{.tipo_cambio = tc("17.5")},
       fisica612,
       "CFDI40114: Una factura en MXN no lleva otro tipo de cambio que 1; quite el tipo de cambio "
       "17.5 o indique la moneda de la factura. "},
      {{.moneda = "EUR", .tipo_cambio = tc("0")},
       fisica612,
       "CFDI40117: El tipo de cambio debe ser mayor que cero. "},
      // Every rule is evaluated.
      {{.uso = "X99", .metodo = "PPD", .forma = "01", .moneda = "ZZZ"},
       fisica612,
       "CFDI40160: El uso del CFDI \"X99\" no está en el catálogo del SAT. CFDI40105: Con método "
       "de pago PPD (parcialidades o diferido) la forma de pago debe ser 99 (Por definir), no 01. "
       "CFDI40113: La moneda \"ZZZ\" no está en el catálogo del SAT. "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    // ok() is compared with the emptiness of the expected message, so each case also fixes that a
    // result is ok exactly when it carries no message.
    const Resultado r = RevisarTerminos(ElegirTerminos(c.pedidos, c.cliente), c.cliente);
    EXPECT_EQ(r.ok(), c.mensaje.empty());
    EXPECT_EQ(r.mensaje, c.mensaje);
  }
}

// CP01 and CN01 are the uses of payment receipts and payroll: never an
// invoice's, whether asked for or the customer's usual one (an older
// database's), and never offered among the uses a regime admits; a receipt
// keeps CP01.
TEST(TerminosTest, TheUsesOfReceiptsAndPayrollAreNoInvoices) {
  // Number, RFC and name are set because the refusal of a usual use names the customer as number,
  // RFC and name in parentheses, and it points to the import column where that usual use is
  // changed.
  Cliente habitual = ClienteDe("601", "Moral", "CP01");
  habitual.NumCliente = "7";
  habitual.RFCCliente = "CMA850101AB1";
  habitual.NomCliente = "COMERCIAL MAYA";
  const struct {
    Terminos pedidos;
    Cliente cliente;
    bool recibo;
    std::string mensaje;  // empty: accepted
  } casos[] = {
      {{.uso = "CP01"},
       ClienteDe("601", "Moral"),
       false,
       "El uso del CFDI CP01 (Pagos) es el de los recibos de pago, no el de una factura: indique "
       "otro uso para la factura (uno de: G01, G02, G03, I01, I02, I03, I04, I05, I06, I07, I08, "
       "S01). "},
      {{.uso = "CN01"},
       ClienteDe("605", "Física"),
       false,
       "El uso del CFDI CN01 (Nómina) es el de los recibos de nómina, no el de una factura: "
       "indique otro uso para la factura (uno de: D01, D02, D03, D04, D05, D06, D07, D08, D09, "
       "D10, S01). "},
      {{},
       habitual,
       false,
       "El uso del CFDI habitual del cliente 7 CMA850101AB1 (COMERCIAL MAYA), CP01 (Pagos), es "
       "el de los recibos de pago, no el de una factura: indique otro uso para la factura (uno "
       "de: G01, G02, G03, I01, I02, I03, I04, I05, I06, I07, I08, S01), o cambie el uso habitual "
       "del cliente en la columna uso_cfdi de zorbel-admin clientes importar. "},
      {{.uso = "G01"}, habitual, false, ""},  // a use asked for wins over the usual one
      {{.uso = "CP01"}, ClienteDe("601", "Moral"), true, ""},
  };
  // The third argument says whether the document is a payment receipt: only with it true, in the
  // last case, is CP01 accepted.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.mensaje);
    const Resultado r = RevisarTerminos(ElegirTerminos(c.pedidos, c.cliente), c.cliente, c.recibo);
    EXPECT_EQ(r.mensaje, c.mensaje);
  }
  // The list for 616 is the same one named in the seed-use refusal above. The list for 605 has the
  // D uses and S01 but no CN01, since UsosAdmitidos never offers the uses of other documents.
  EXPECT_EQ(UsosAdmitidos("616", true), "G02, S01");
  EXPECT_EQ(UsosAdmitidos("605", true), "D01, D02, D03, D04, D05, D06, D07, D08, D09, D10, S01");
}

// ProblemaOpcion sees the value as given: "g03" is refused here although LeerLlamada would
// upper-case it first. A rate with six decimals passes while seven, zero, a negative number or
// exponent notation fail. A customer number with a letter fails, and 1001 characters of conditions
// are refused.
TEST(TerminosTest, OptionValuesAreCheckedAlone) {
  const struct {
    std::string opcion, valor;
    bool bien;
  } casos[] = {
      {"uso", "G03", true},
      {"uso", "g03", false},
      {"uso", "", false},
      {"uso", "CP01", false},  // the payment receipts'
      {"uso", "CN01", false},  // payroll's
      {"metodo", "PPD", true},
      {"metodo", "PPX", false},
      {"forma", "99", true},
      {"forma", "3", false},
      {"moneda", "USD", true},
      {"moneda", "DLS", false},
      {"tipo-cambio", "17.254311", true},
      {"tipo-cambio", "17.2543111", false},  // seven decimals
      {"tipo-cambio", "0", false},
      {"tipo-cambio", "-1", false},
      {"tipo-cambio", "1e2", false},
      {"cliente", "12", true},
      {"cliente", "12a", false},
      {"serie", "B", true},
      {"condiciones", "30 días", true},
      {"condiciones", std::string(1001, 'x'), false},
  };
  for (const auto& c : casos) {
    const std::string problema = ProblemaOpcion(c.opcion, c.valor);
    EXPECT_EQ(problema.empty(), c.bien) << c.opcion << " " << c.valor << ": " << problema;
    if (!c.bien) {
      // Every refusal starts with the option's name with its dashes and a colon, so a sentence
      // joined with others still says which option it is about.
      EXPECT_TRUE(problema.starts_with("--" + c.opcion + ": ")) << problema;
    }
  }
  // A value echoed back is cut and shows its control characters.
  EXPECT_EQ(ProblemaOpcion("forma", "0\x1B" + std::string(100000, '3')),
            "--forma: \"0\\x1B" + std::string(58, '3') +
                "…\" no es una forma de pago del catálogo del SAT (por ejemplo 01 efectivo, 03 "
                "transferencia, 99 por definir).");
  // XXX answers 0 from its catalogue entry, so the fallback of 2 for a currency with no decimals
  // listed is not what answers for it.
  EXPECT_EQ(DecimalesDeMoneda("MXN"), 2);
  EXPECT_EQ(DecimalesDeMoneda("XXX"), 0);
}

TEST(TerminosTest, TheCommandLineGivesTheTermsOrSaysWhatIsWrong) {
  // The argument sits between options and both the "--opcion valor" and "--opcion=valor" forms are
  // mixed. Keys come back upper-cased (g01, ppd, usd) and the series is trimmed, while the
  // conditions keep their spaces as typed.
  LlamadaCorrida l = LeerLlamada({"--uso", "g01", "--metodo=ppd", "R/A;1;1", "--moneda", "usd",
                                  "--tipo-cambio=17.5", "--condiciones", " 30 días ", "--serie",
                                  " B ", "--cliente", "9", "--forma", "99"});
  EXPECT_EQ(l.problema, "");
  EXPECT_EQ(l.argumento, "R/A;1;1");
  EXPECT_EQ(l.terminos.uso, "G01");
  EXPECT_EQ(l.terminos.metodo, "PPD");
  EXPECT_EQ(l.terminos.forma, "99");
  EXPECT_EQ(l.terminos.moneda, "USD");
  EXPECT_EQ(l.terminos.tipo_cambio, Decimal::Parse("17.5"));
  EXPECT_EQ(l.terminos.condiciones, " 30 días ");
  EXPECT_EQ(l.terminos.serie, "B");
  EXPECT_EQ(l.terminos.cliente, "9");

  // Each bad call has a single problem. An empty value after "=" counts as a missing value,
  // "--usos" is unknown rather than taken as a prefix of --uso, and a rate with seven decimals is
  // refused even when the currency is given.
  const std::pair<std::vector<std::string>, std::string> malas[] = {
      {{"--uso"}, "--uso: falta el valor."},
      {{"R/A;1;1", "--uso"}, "--uso: falta el valor."},
      {{"--uso=", "R/A;1;1"}, "--uso: falta el valor."},
      {{"--usos", "G01", "R/A;1;1"}, "opción desconocida: --usos"},
      {{"--uso", "G01", "--uso", "G03", "R/A;1;1"}, "--uso: la opción se dio más de una vez."},
      {{"--uso", "G01", "R/A;1;1", "R/B;1;1"}, "se espera un solo argumento (entre comillas)"},
      {{"--uso", "G01"}, "falta el argumento de la factura (entre comillas)"},
      {{"--tipo-cambio", "17.5", "R/A;1;1"},
       "--tipo-cambio: indique también la moneda de la factura con --moneda."},
      {{"--moneda", "USD", "--tipo-cambio", "17.1234567", "R/A;1;1"},
       "--tipo-cambio: se espera un número mayor que cero con a lo más seis decimales (por "
       "ejemplo 17.254300), no \"17.1234567\"."},
      {{"--metodo", "PPX", "R/A;1;1"},
       "--metodo: se espera PUE (una sola exhibición) o PPD (parcialidades o diferido), no "
       "\"PPX\"."},
  };
  // These calls pass no current year, so the year checks are skipped here.
  for (const auto& [args, problema] : malas) EXPECT_EQ(LeerLlamada(args).problema, problema);
}

TEST(TerminosTest, GlobalOptionsAreCheckedTogether) {
  const char* kNotas = "XAXX010101000/5001;1;431.03/5002;1;86.21";
  // With current year 2026, "--global 1" becomes 01, "--meses=3" becomes 03, and "--anio" is taken
  // as "--año" with the previous year 2025.
  LlamadaCorrida l = LeerLlamada({"--global", "1", "--meses=3", "--anio", "2025", kNotas}, 2026);
  EXPECT_EQ(l.problema, "");
  EXPECT_EQ(l.terminos.global, "01");
  EXPECT_EQ(l.terminos.meses, "03");
  EXPECT_EQ(l.terminos.anio, "2025");
  // Periodicity 05 takes the bimester 18, here given with the "--año=" form and the current year.
  EXPECT_EQ(LeerLlamada({"--global", "05", "--meses", "18", "--año=2026", kNotas}, 2026).problema,
            "");

  // The refusals check the options together. Months 13 to 18 go only with 05 and 05 needs one of
  // them; the year must be 2026 or 2025 and have four digits; --meses and --año need --global, and
  // both spellings of the year count as one option. A global invoice must be to XAXX010101000/ and
  // must not change the use, the method or add conditions.
  const std::pair<std::vector<std::string>, std::string> malas[] = {
      {{"--global", "06", kNotas},
       "--global: se espera la periodicidad de la factura global: 01 diaria, 02 semanal, 03 "
       "quincenal, 04 mensual o 05 bimestral, no \"06\"."},
      {{"--global", "04", "--meses", "19", kNotas},
       "--meses: se espera el mes de las ventas, 01 (enero) a 12 (diciembre), o con la "
       "periodicidad 05 el bimestre, 13 (enero-febrero) a 18 (noviembre-diciembre), no \"19\"."},
      {{"--global", "04", "--meses", "13", kNotas},
       "--meses: se espera el mes, 01 a 12; los bimestres 13 a 18 son sólo de la periodicidad 05 "
       "(bimestral), no \"13\"."},
      {{"--global", "05", "--meses", "12", kNotas},
       "--meses: con la periodicidad 05 (bimestral) se espera el bimestre, 13 (enero-febrero) a "
       "18 (noviembre-diciembre), no \"12\"."},
      {{"--global", "05", kNotas},
       "--global 05: indique el bimestre con --meses, 13 (enero-febrero) a 18 "
       "(noviembre-diciembre)."},
      {{"--global", "01", "--año", "2024", kNotas},
       "--año: la factura global es del año en curso (2026) o del anterior (2025), no 2024."},
      {{"--global", "01", "--año", "2027", kNotas},
       "--año: la factura global es del año en curso (2026) o del anterior (2025), no 2027."},
      {{"--global", "01", "--año", "26", kNotas},
       "--año: se espera el año de las ventas con cuatro cifras, no \"26\"."},
      {{"--meses", "03", kNotas}, "--meses: se usa con --global PERIODICIDAD."},
      {{"--anio", "2026", kNotas}, "--año: se usa con --global PERIODICIDAD."},
      {{"--global", "01", "--anio", "2026", "--año", "2026", kNotas},
       "--año: la opción se dio más de una vez."},
      {{"--global", "01", "EKU9003173C9/5001;1;10"},
       "--global: la factura global es a público en general: el argumento empieza con "
       "XAXX010101000/, no con EKU9003173C9/."},
      {{"--global", "01", "--uso", "G03", kNotas},
       "--uso: la factura global lleva el uso S01 (sin efectos fiscales), no G03."},
      {{"--global", "01", "--metodo", "PPD", kNotas},
       "--metodo: la factura global se paga en una sola exhibición (PUE), no PPD."},
      {{"--global", "01", "--condiciones", "contado", kNotas},
       "--condiciones: la factura global no lleva condiciones de pago."},
      // A note's own IVA is one of the setting's values.
      {{"--global", "01", "XAXX010101000/5001;1;10/5003|15;1;20"},
       "--global: La nota 2 (5003) lleva el IVA \"15\": su IVA se escribe tras el número: "
       "NOTA|16, NOTA|8, NOTA|0 o NOTA|exento (por ejemplo 5003|0;1;150)."},
  };
  // The current year 2026 is passed so that the year cases above are checked.
  for (const auto& [args, problema] : malas) {
    EXPECT_EQ(LeerLlamada(args, 2026).problema, problema);
  }
  // Notes that name their IVA; outside a global invoice the key is a product's.
  EXPECT_EQ(
      LeerLlamada({"--global", "01", "XAXX010101000/5003|0;1;150/5003|16;1;86.21"}, 2026).problema,
      "");
  EXPECT_EQ(LeerLlamada({"XOJI740919U48/P|15;1;10"}, 2026).problema, "");
}

// In a global invoice the customer's usual G03 and PPD are ignored in favour of S01 and PUE. The
// form is 01 when neither an option nor the customer gives one, the customer's usual 04 when it
// has one, and an asked-for 28 wins over both.
TEST(TerminosTest, GlobalTermsArePueS01AndTheFormAskedForElseCash) {
  Terminos p;
  p.global = "01";
  TerminosElegidos t = ElegirTerminos(p, ClienteDe("616", "F", "G03", "PPD", ""));
  EXPECT_EQ(t.uso, "S01");
  EXPECT_EQ(t.metodo, "PUE");
  EXPECT_EQ(t.forma, "01");
  EXPECT_EQ(ElegirTerminos(p, ClienteDe("616", "F", "", "", "04")).forma, "04");
  p.forma = "28";
  EXPECT_EQ(ElegirTerminos(p, ClienteDe("616", "F", "", "", "04")).forma, "28");
}

// The period of the run's global invoice and what keeps a run to the
// general public from being issued.
TEST(TerminosTest, GlobalPeriodDefaultsToTheDateAndItsRefusalsNameTheRule) {
  // Builds a run dated 9 March 2026 to the public's RFC, under a company of regime 601, with one
  // note of quantity 1, so each case below changes only what it tests.
  auto corrida = [](const std::string& global, const std::string& nombre) {
    Corrida c;
    c.fecha = {2026, 3, 9, 10, 30, 0};
    c.terminos.global = global;
    c.estado.cliente.RFCCliente = "XAXX010101000";
    c.estado.cliente.NomCliente = nombre;
    c.estado.empresa.CveRegimenEmpresa = "601";
    LineaFactura l;
    l.Clave = "5001";
    l.Cantidad = "1";
    c.estado.lineas = {l};
    return c;
  };
  // No months or year are asked for, so periodicity 04 takes month 03 and year 2026 from c.fecha.
  Corrida c = corrida("04", "PUBLICO EN GENERAL");
  EXPECT_EQ(PonerPeriodoGlobal(c), "");
  EXPECT_EQ(c.estado.global.Periodicidad, "04");
  EXPECT_EQ(c.estado.global.Meses, "03");
  EXPECT_EQ(c.estado.global.Anio, 2026);
  // Bimesters count from 13 for January-February, so March and April give 14. Regime 621 is set
  // first because 05 is refused for any other regime.
  c = corrida("05", "PUBLICO EN GENERAL");
  c.estado.empresa.CveRegimenEmpresa = "621";
  EXPECT_EQ(PonerPeriodoGlobal(c), "");
  EXPECT_EQ(c.estado.global.Meses, "14");  // March is in March-April

  // A single sale to the public's RFC with the buyer's own name is an
  // ordinary invoice; with the name PUBLICO EN GENERAL it is a global one.
  c = corrida("", "JUAN PEREZ");
  // The same RFC with a buyer's own name and no --global is an ordinary invoice: no refusal, and
  // the global period is cleared.
  EXPECT_EQ(PonerPeriodoGlobal(c), "");
  EXPECT_EQ(c.estado.global.Periodicidad, "");
  // The name is trimmed before it is compared, so the spaces do not save it from CFDI40130. rfind
  // at position 0 is a starts-with test, because the message goes on past the quoted part.
  c = corrida("", " PUBLICO EN GENERAL ");
  EXPECT_EQ(PonerPeriodoGlobal(c).rfind("CFDI40130: Una factura a PUBLICO EN GENERAL (RFC "
                                        "XAXX010101000) es una factura global de las ventas al "
                                        "público de un periodo: emítala con --global PERIODICIDAD",
                                        0),
            0u);

  // 13 is a valid bimester, so the only refusal left is the company's regime 601 (CFDI40132).
  c = corrida("05", "PUBLICO EN GENERAL");
  c.terminos.meses = "13";
  EXPECT_EQ(PonerPeriodoGlobal(c),
            "CFDI40132: La periodicidad 05 (bimestral) es sólo del régimen fiscal 621 "
            "(Incorporación Fiscal) y el de la empresa es 601; use otra periodicidad. ");
  // The allowed years come from the run's date c.fecha, here 2026 or 2025, so 2024 is refused
  // (CFDI40136).
  c = corrida("01", "PUBLICO EN GENERAL");
  c.terminos.anio = "2024";
  EXPECT_EQ(PonerPeriodoGlobal(c),
            "CFDI40136: La factura global es del año de su fecha (2026) o del anterior, no de "
            "2024. ");
  // Both failures are reported in one string: the note with quantity 2, named with its row, and
  // the setting global.iva "15". This shows every check is evaluated, not only the first to fail.
  c = corrida("01", "PUBLICO EN GENERAL");
  c.estado.lineas[0].Cantidad = "2";
  c.terminos.global_iva = "15";
  EXPECT_EQ(PonerPeriodoGlobal(c),
            "En la factura global cada nota va con cantidad 1 y su importe antes de impuestos "
            "(NOTA;1;IMPORTE); la nota \"5001\" tiene cantidad 2. Fila: 1. El ajuste global.iva "
            "(el IVA de las notas de la factura global) vale \"15\"; se espera 16, 8, 0 o "
            "exento. ");
  // A note's own IVA that no list gave (typed in the window's note number).
  c = corrida("01", "PUBLICO EN GENERAL");
  // The note number carries an IVA of 15 that no list offered. PonerNotas keeps 5001 as the number
  // and the IVA as typed, and PonerPeriodoGlobal then refuses it, naming the note's position and
  // number. PerfilGlobal("16") is dereferenced because 16 is one of the values it accepts.
  c.estado.lineas[0].Clave = "5001|15";
  PonerNotas(c.estado.lineas, *PerfilGlobal("16"), 41);
  EXPECT_EQ(PonerPeriodoGlobal(c),
            "La nota 1 (5001) lleva el IVA \"15\": su IVA se escribe tras el número: NOTA|16, "
            "NOTA|8, NOTA|0 o NOTA|exento (por ejemplo 5003|0;1;150). ");
}

// This one constant is both the database's encryption setting and the key that encrypts the demo's
// CSD password, so the demo's stored key can be read back with the run's settings.
constexpr const char* kClaveCifrado = "Zk3pQ9xW2m";

// The step over the demo company: its series A, its customers.
class TerminosBdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and a counter kept across the fixture's tests, so
    // neither parallel test processes nor successive tests in one process share a database.
    static int n = 0;
    carpeta_ =
        fs::temp_directory_path() /
        ("zorbel_terminos_" + std::to_string(util::IdDeEsteProceso()) + "_" + std::to_string(n++));
    fs::create_directories(carpeta_);
    ajustes_.set_use_environment(false);
    ajustes_.Set(util::setting::kBdMotor, "sqlite");
    ajustes_.Set(util::setting::kBdArchivo, "admin.db");
    ajustes_.Set(util::setting::kClaveCifrado, kClaveCifrado);
    // The database is created empty, given its schema, and then filled with the demo company dated
    // the same day as the fixture's fixed clock.
    bd_ = db::Open(ajustes_, carpeta_.string(), db::Apertura::kCrear);
    db::CrearEsquema(*bd_);
    db::DatosDemo demo;
    demo.clavecsd = CifrarClave("12345678a", kClaveCifrado);
    demo.ruta_facturas = (carpeta_ / "Facturas").string();
    demo.hoy = util::DateTime{2026, 3, 9, 10, 30, 15};
    db::CargarDemo(*bd_, demo);
    // A second active series and an inactive one.
    for (const char* serie : {"B", "VIEJA"}) {
      bd_->Execute(
          "INSERT INTO empresas_folios (idempresa, idpac, tipocomprobante, nomcomprobante, "
          "numaprobacion, ejercicioaprobacion, folioinicial, foliofinal, serie, fecha, "
          "nomarchivorave, nomarchivocbb, fechainicio, fechafinal, version, addenda, usuariofel, "
          "passfel, nomcedula, userid, userpass, ruta, idregimen, tiporegimenisr, claveempresa, "
          "idsucursal, esprueba, activo) SELECT idempresa, idpac, tipocomprobante, "
          "nomcomprobante, numaprobacion, ejercicioaprobacion, folioinicial, foliofinal, :serie, "
          "fecha, nomarchivorave, nomarchivocbb, fechainicio, fechafinal, version, addenda, "
          "usuariofel, passfel, nomcedula, userid, userpass, ruta, idregimen, tiporegimenisr, "
          "claveempresa, idsucursal, esprueba, :activo FROM empresas_folios WHERE serie = 'A'",
          {{"serie", std::string(serie)}, {"activo", int64_t{serie[0] == 'B' ? 1 : 0}}});
    }
    // A second customer of the foreigners' RFC, number 9.
    bd_->Execute(
        "INSERT INTO clientes (numcliente, rfc, nomcliente, tipopersona, idcuentacontable, "
        "idcuentafluctuacion, idcatregimenfiscal, domicilio, numexterior, numinterior, colonia, "
        "codigopostal, codigopostalstr, localidad, delegacion, estado, pais, tel1, email) "
        "SELECT 9, rfc, 'OTRO EXTRANJERO', tipopersona, idcuentacontable, idcuentafluctuacion, "
        "idcatregimenfiscal, domicilio, numexterior, numinterior, colonia, codigopostal, "
        "codigopostalstr, localidad, delegacion, estado, pais, tel1, email FROM clientes "
        "WHERE rfc = 'XEXX010101000'");
  }
  void TearDown() override {
    // The database is released before the folder is removed, so its file is closed when it is
    // deleted.
    bd_.reset();
    fs::remove_all(carpeta_);
  }

  // The loads and the lookup of the customer, then the step.
  Resultado Aplicar(const std::string& rfc) {
    EtapasBD etapas(*bd_, ajustes_, prompt_, reloj_, cripto_, util::ZonaHoraria::Utc());
    c_.estado.constantes.CarpetaPrograma = carpeta_.string() + "/";
    c_.rfc_cliente = rfc;
    etapas.CargarEmpresa(c_);
    etapas.CargarCatalogos(c_);
    etapas.BuscarCliente(c_, rfc);
    return etapas.AplicarTerminos(c_);
  }

  fs::path carpeta_;
  util::Settings ajustes_;
  std::unique_ptr<db::Database> bd_;
  PromptGrabado prompt_;
  // The clock is fixed on the demo's date, so "today" is the same day for the loads and for the
  // steps.
  util::FixedClock reloj_{util::DateTime{2026, 3, 9, 11, 0, 0}};
  CriptoFija cripto_;
  Corrida c_;
};

TEST_F(TerminosBdTest, TheSeedsTermsAreTodaysAndTheChosenOnesCarryTheirIds) {
  // The first run asks for nothing: it keeps the seed's catalogue entries, their ids are saved,
  // and the series falls to A.
  ASSERT_TRUE(Aplicar("XOJI740919U48").ok());
  const Catalogos seed = c_.estado.catalogos;
  EXPECT_EQ(seed.CveMetodoPago, "PUE");
  EXPECT_EQ(seed.CveFormaPago, "03");
  EXPECT_EQ(seed.CveUsoCFDI, "G03");
  EXPECT_EQ(seed.CveMoneda, "MXN");
  EXPECT_EQ(seed.DecimalesMoneda, 2);
  EXPECT_FALSE(seed.TipoCambioMoneda);
  EXPECT_EQ(c_.estado.folio.Serie, "A");

  c_ = Corrida{};
  // PPD is asked for without a form, so the form becomes 99. The ids differing from the seed's
  // show that each chosen key was looked up in its catalogue and stored with its own id, not just
  // the key's text.
  c_.terminos = {.uso = "G01",
                 .metodo = "PPD",
                 .moneda = "USD",
                 .condiciones = "30 días",
                 .serie = "B",
                 .tipo_cambio = Decimal::Parse("17.25")};
  const Resultado r = Aplicar("XOJI740919U48");
  ASSERT_TRUE(r.ok()) << r.mensaje;
  const Catalogos& k = c_.estado.catalogos;
  EXPECT_EQ(c_.estado.folio.Serie, "B");
  EXPECT_EQ(k.CveMetodoPago, "PPD");
  EXPECT_EQ(k.DescMetodoPago, "Pago en parcialidades o diferido");
  EXPECT_NE(k.IDCatMetodoPago, seed.IDCatMetodoPago);
  EXPECT_EQ(k.CveFormaPago, "99");
  EXPECT_EQ(k.DescFormaPago, "Por definir");
  EXPECT_GT(k.IDCatFormaPago, 0);
  EXPECT_EQ(k.CveUsoCFDI, "G01");
  EXPECT_NE(k.IDCatUsoCFDI, seed.IDCatUsoCFDI);
  EXPECT_EQ(k.CondicionesPago, "30 días");
  EXPECT_EQ(k.TipoCambioMoneda, Decimal::Parse("17.25"));
}

TEST_F(TerminosBdTest, AnInactiveOrUnknownSeriesIsRefusedNamingTheActiveOnes) {
  // VIEJA exists but is inactive and Z does not exist; both get the same refusal, which lists the
  // active series A and B from SetUp.
  for (const char* serie : {"VIEJA", "Z"}) {
    c_ = Corrida{};
    c_.terminos.serie = serie;
    const Resultado r = Aplicar("XOJI740919U48");
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.mensaje, "La serie \"" + std::string(serie) +
                             "\" no existe o no está activa para la empresa; las series activas "
                             "son: A, B. ");
  }
}

TEST_F(TerminosBdTest, TheCustomerNumberChoosesAmongThoseOfTheRfc) {
  // Number 9 picks the second customer of the foreigners' RFC instead of the demo's own; S01 is
  // asked for so the use check does not get in the way.
  c_.terminos = {.uso = "S01", .cliente = "9"};
  ASSERT_TRUE(Aplicar("XEXX010101000").ok());
  EXPECT_EQ(c_.estado.cliente.NomCliente, "OTRO EXTRANJERO");

  // Number 1 is a customer of another RFC.
  c_ = Corrida{};
  c_.terminos = {.uso = "S01", .cliente = "1"};
  const Resultado r = Aplicar("XEXX010101000");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje,
            "No hay un cliente con el número 1 y el RFC XEXX010101000; revise el número del "
            "cliente. ");
}

TEST(TerminosTest, ExportOptionsAreCheckedAloneAndTogether) {
  // Reading "2" gives 02 and "fob" gives FOB, and the certificate of origin defaults to "0". An
  // export of 01 is dropped to empty, so no export data is written for it.
  const std::string kArg = "XEXX010101000/TEQ;1;12.50";
  LlamadaCorrida l = LeerLlamada({"--exportacion", "2", "--incoterm", "fob", "--moneda", "USD",
                                  "--tipo-cambio", "17.25", "--observaciones", "EMBARQUE 1", kArg});
  EXPECT_EQ(l.problema, "");
  EXPECT_EQ(l.terminos.exportacion, "02");
  EXPECT_EQ(l.terminos.incoterm, "FOB");
  EXPECT_EQ(l.terminos.certificado_origen, "0");
  EXPECT_EQ(l.terminos.observaciones, "EMBARQUE 1");
  // 01 is the default: no export.
  EXPECT_EQ(LeerLlamada({"--exportacion", "01", kArg}).terminos.exportacion, "");
  const std::vector<std::string> usd = {"--moneda", "USD", "--tipo-cambio", "17.25"};
  // Adds a USD currency with its rate and the argument to each bad call, so every refusal below is
  // read for a USD invoice. In that case --tipo-cambio-usd is refused, because the invoice's own
  // rate already gives the pesos per dollar.
  auto con = [&](std::vector<std::string> a) {
    a.insert(a.end(), usd.begin(), usd.end());
    a.push_back(kArg);
    return LeerLlamada(a).problema;
  };
  const struct {
    std::vector<std::string> args;
    const char* dicho;
  } malas[] = {
      {{"--exportacion", "03"}, "la clave 03 (exportación temporal) no se emite aquí"},
      {{"--exportacion", "04"}, "la clave 04 (definitiva con clave distinta de A1)"},
      {{"--exportacion", "05"}, "se espera 01 (no es exportación) o 02"},
      {{"--exportacion", "02"}, "indique el término de comercio internacional con --incoterm"},
      {{"--exportacion", "02", "--incoterm", "DDU"}, "\"DDU\" no es un Incoterm del catálogo"},
      {{"--incoterm", "FOB"}, "--incoterm: es un dato de la exportación de mercancías"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--certificado-origen", "1"},
       "indique el folio del certificado de origen"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--num-certificado-origen", "CO-123456"},
       "va sólo con --certificado-origen 1"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--certificado-origen", "2"},
       "se espera 1 (la factura sirve de certificado de origen) o 0"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--num-certificado-origen", "CO1"},
       "tiene de 6 a 40 caracteres"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--tipo-cambio-usd", "17"},
       "en una factura en USD los pesos por dólar son el tipo de cambio de la factura"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--tipo-cambio-usd", "0"},
       "--tipo-cambio-usd: se espera los pesos por dólar"},
      {{"--exportacion", "02", "--incoterm", "FOB", "--global", "01"}, "(CCE106)"},
  };
  for (const auto& m : malas) {
    SCOPED_TRACE(m.dicho);
    // Only a part of each message is matched, and the whole problem is printed when it is missing.
    // The export with --global is refused with the code CCE106.
    EXPECT_NE(con(m.args).find(m.dicho), std::string::npos) << con(m.args);
  }
  // In MXN or EUR the dollar's rate is needed.
  EXPECT_NE(LeerLlamada({"--exportacion", "02", "--incoterm", "FOB", kArg})
                .problema.find("la factura en MXN necesita los pesos por dólar del día"),
            std::string::npos);
  EXPECT_EQ(LeerLlamada({"--exportacion", "02", "--incoterm", "FOB", "--moneda", "EUR",
                         "--tipo-cambio", "18.9", "--tipo-cambio-usd", "17.2", kArg})
                .problema,
            "");
}

}  // namespace
}  // namespace zorbel::facturacion

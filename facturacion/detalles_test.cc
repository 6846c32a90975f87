// The lines of a stored header: line checks, line records and postings, and
// the messages a failed line leaves.
#include "facturacion/detalles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "facturacion/bd_falsa.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/grid.h"

namespace zorbel::facturacion {
namespace {

using util::Currency;

// Each test fills c_ with lines through Fila, runs GuardarDetalles against the fake database bd_,
// and reads back the recorded events and sendings.
class GuardarDetallesTest : public ::testing::Test {
 public:  // the case tables call the helpers through the base
  void SetUp() override {
    auto& s = c_.estado;
    s.empresa.IDEmpresa = 1;
    // Invoice 57 is the id carried by the closing UPDATE in Nombres().
    s.factura.IDFactura = 57;
    s.factura.FechaFactura = {2026, 3, 9, 11, 0, 0};
    s.contabilidad.NumMovimiento = 9;
    // Any RFC other than the foreign one puts the lines under the domestic rule that a line with
    // tax must carry IVA; the leading space is kept as given.
    s.cliente.RFCCliente = " EWE1709045U0";
    // Account 40 receives each IVA posting; a line with IVA while this id is 0 fails its check.
    s.catalogos.IDCuentaIVA = 40;
    s.catalogos.PorcentajeIVA = Currency::FromInt(16);
  }
  // A line as the run leaves it after the product lookup and CalcularTotales
  // (figures as shown; an empty one is zero, an empty id is 0).
  int Fila(const std::string& cantidad, const std::string& precio, const std::string& subtotal,
           const std::string& iva, const std::string& total, const std::string& id_producto = "7",
           const std::string& id_cuenta = "50") {
    // Empty or unreadable figures become 0 through LeerNumero's value_or.
    auto dinero = [](const std::string& t) {
      return Currency::FromDouble(LeerNumero(t).value_or(0));
    };
    // An empty id becomes 0, which the checks treat as not chosen; a non-numeric one makes
    // std::stoi throw.
    auto entero = [](const std::string& t) { return t.empty() ? 0 : std::stoi(t); };
    LineaFactura l;
    l.Clave = "P001";
    // Trailing spaces here, and those around the unit below, are expected gone in the stored
    // record (pDescripcion, pUniMedProducto).
    l.Descripcion = "CONSULTORÍA EN SISTEMAS (HORA)  ";
    l.Cantidad = cantidad;
    l.Precio = precio;
    l.IDProducto = entero(id_producto);
    l.IDCuentaVentas = entero(id_cuenta);
    l.IDCatProdServ = 11;
    l.IDCatClaveUnidad = 12;
    l.NomUnidad = " Hora ";
    l.importes.Cantidad = dinero(cantidad);
    l.importes.PrecioUnitario = LeerNumero(precio).value_or(0);
    l.importes.Importe = l.importes.Subtotal = dinero(subtotal);
    l.importes.IVA = dinero(iva);
    l.importes.Total = dinero(total);
    // For FilaNormal: 301.00 + 48.16 = 349.16, the pSubtotalAntRet checked in the first test.
    l.importes.SubtotalAntRet = l.importes.Subtotal + l.importes.IVA;
    c_.estado.lineas.push_back(l);
    // The 1-based row number, the same k that the line checks report as "Fila: k".
    return static_cast<int>(c_.estado.lineas.size());
  }
  // 2 × 150.50 = 301.00, plus 16 % IVA of 48.16, gives 349.16; such a line posts twice, a sales
  // credit and an IVA credit.
  int FilaNormal() { return Fila("2", "150.50", "301.00", "48.16", "349.16"); }

  std::vector<std::string> Nombres() const {
    std::vector<std::string> out;
    for (const auto& e : bd_.eventos) {
      // Procedure calls show their name and pTipoMovimiento; every other event is taken to be the
      // invoice UPDATE and shows its idfactura. std::get throws if a parameter holds another type.
      if (e.clase == BdFalsa::Evento::Clase::procedimiento) {
        out.push_back(e.texto + " " + std::get<std::string>(e.Param("pTipoMovimiento")));
      } else {
        out.push_back("UPDATE " + std::to_string(std::get<int64_t>(e.Param("idfactura"))));
      }
    }
    return out;
  }

  // GuardarDetalles over the lines; its result stays in r_.
  bool Guardar() {
    // The comprobante is built from the same run state at the invoice date, so its concepts follow
    // the lines in order.
    r_ = GuardarDetalles(bd_, c_.estado,
                         ComprobanteDeLaCorrida(c_.estado, c_.estado.factura.FechaFactura));
    return r_.ok();
  }

  BdFalsa bd_;
  Corrida c_;
  Resultado r_;
};

TEST_F(GuardarDetallesTest, TheLinesAreStoredTogetherThenPostedTogetherThenMarked) {
  FilaNormal();
  // A zero total returns from RevisarLinea before the IVA and account checks: the line is stored
  // but adds no posting, so three records yield four postings.
  Fila("1", "0", "", "", "");  // a zero line needs no IVA and posts nothing
  FilaNormal();
  ASSERT_TRUE(Guardar()) << r_.mensaje;
  EXPECT_EQ(Nombres(), (std::vector<std::string>{
                           "stpAltaFacturaDetalle;1 Salida",
                           "stpAltaFacturaDetalle;1 Salida",
                           "stpAltaFacturaDetalle;1 Salida",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "UPDATE 57",
                       }));
  // Two sendings whatever the lines: the records, then the postings.
  EXPECT_EQ(bd_.envios, (std::vector<std::pair<std::string, size_t>>{
                            {"stpAltaFacturaDetalle;1", 3}, {"stpAltaContabilidad;1", 4}}));
  // Event 0 is the first line's record; events 3 and 4 are its sales and IVA postings.
  const auto& detalle = bd_.eventos.at(0);
  EXPECT_EQ(std::get<std::string>(detalle.Param("pDescripcion")), "CONSULTORÍA EN SISTEMAS (HORA)");
  EXPECT_EQ(std::get<std::string>(detalle.Param("pUniMedProducto")), "Hora");
  EXPECT_EQ(std::get<int64_t>(detalle.Param("pIDProducto")), 7);
  EXPECT_EQ(std::get<int64_t>(detalle.Param("pIDCuentaContable")), 50);
  EXPECT_EQ(std::get<int64_t>(detalle.Param("pIDCatProdServ")), 11);
  EXPECT_EQ(std::get<int64_t>(detalle.Param("pIDCatClaveUnidad")), 12);
  EXPECT_EQ(std::get<double>(detalle.Param("pPrecioUnitario")), 150.5);
  EXPECT_EQ(std::get<Currency>(detalle.Param("pCantidad")), Currency::FromInt(2));
  EXPECT_EQ(std::get<Currency>(detalle.Param("pImporte")), Currency::FromInt(301));
  EXPECT_EQ(std::get<Currency>(detalle.Param("pSubtotalAntRet")), Currency::FromDouble(349.16));
  EXPECT_EQ(std::get<Currency>(detalle.Param("pTotalPagar")), Currency::FromDouble(349.16));
  EXPECT_EQ(std::get<Currency>(bd_.eventos.at(3).Param("pImporte")), Currency::FromInt(301));
  EXPECT_EQ(std::get<Currency>(bd_.eventos.at(4).Param("pImporte")), Currency::FromDouble(48.16));
  // The IVA posting goes to the IDCuentaIVA set in SetUp.
  EXPECT_EQ(std::get<int64_t>(bd_.eventos.at(4).Param("pIDCuentaContable")), 40);
}

TEST_F(GuardarDetallesTest, LineChecksStopAtTheFirstFailingRow) {
  struct Caso {
    const char* nombre;
    std::function<void(GuardarDetallesTest&)> filas;
    std::string mensaje;
    size_t lineas_guardadas;
  };
  using T = GuardarDetallesTest&;
  // Each case builds its rows on a fresh run and gives the exact message and how many detail
  // records reached the database.
  const std::vector<Caso> casos = {
      {"sin producto",
       [](T t) {
         t.FilaNormal();
         // IDProducto 0 with key P001 still set gives the message that names the key; row 1 passed
         // first, so one record is stored.
         t.Fila("", "", "", "", "", "0", "50");  // a key no product has
       },
       "No existe el producto con la clave \"P001\". Fila: 2. ", 1},
      {"sin cuenta de ventas", [](T t) { t.Fila("1", "10", "10.00", "1.60", "11.60", "7", ""); },
       "No está seleccionada la subcuenta de ventas. Fila: 1. ", 0},
      {"sin IVA", [](T t) { t.Fila("1", "0.03", "0.03", "0.00", "0.03"); },
       "Este producto debe tener IVA, verifique. ", 0},
      {"sin cuenta de IVA",
       [](T t) {
         t.c_.estado.catalogos.IDCuentaIVA = 0;
         t.FilaNormal();
       },
       "No está seleccionada la subcuenta de IVA, verifique. ", 0},
      {"extranjero con IVA",
       [](T t) {
         t.c_.estado.cliente.RFCCliente = "XEXX010101000";
         t.FilaNormal();
       },
       "Este producto debe estar exento de IVA, verifique. ", 0},
  };
  for (const Caso& k : casos) {
    // Events are cleared, c_ is rebuilt and SetUp refills its defaults, so each case starts from
    // the same run state.
    bd_.eventos.clear();
    c_ = Corrida{};
    SetUp();
    k.filas(*this);
    EXPECT_FALSE(Guardar()) << k.nombre;
    EXPECT_EQ(r_.mensaje, k.mensaje) << k.nombre;
    size_t lineas = 0;
    // The comparison adds 1 for each detail record call, counting the records the database
    // received.
    for (const auto& e : bd_.Llamadas()) lineas += e.texto == "stpAltaFacturaDetalle;1";
    EXPECT_EQ(lineas, k.lineas_guardadas) << k.nombre;
  }
}

// A line whose product's profile says it has no IVA (0 %, exempt, not an
// object of tax) is stored; a profile with IVA still needs it, and each
// other tax it carries needs its own account.
TEST_F(GuardarDetallesTest, LinesWithoutIvaByTheirProfilePassAndOtherTaxesNeedAccounts) {
  struct Caso {
    const char* nombre;
    std::function<void(LineaFactura&, Catalogos&)> poner;
    std::string mensaje;  // empty: stored
  };
  // Each case starts from a 100.00 line without IVA and changes only its profile, its taxes or the
  // catalog accounts.
  const std::vector<Caso> casos = {
      {"0 %", [](LineaFactura& l, Catalogos&) { l.perfil.TasaIVA = util::Decimal(); }, ""},
      {"exento", [](LineaFactura& l, Catalogos&) { l.perfil.IVAExento = true; }, ""},
      {"no objeto", [](LineaFactura& l, Catalogos&) { l.perfil.ObjetoImp = "01"; }, ""},
      {"16 % sin IVA",
       [](LineaFactura& l, Catalogos&) { l.perfil.TasaIVA = util::Decimal::Parse("0.16"); },
       "Este producto debe tener IVA, verifique. "},
      {"IEPS sin cuenta",
       [](LineaFactura& l, Catalogos&) {
         // Exempt, so the IVA rule passes and the unset IEPS account is the first check to fail.
         l.perfil.IVAExento = true;
         l.importes.IEPS = Currency::FromInt(8);
       },
       "No está seleccionada la subcuenta de IEPS, verifique. "},
      {"IVA retenido sin cuenta",
       [](LineaFactura& l, Catalogos& k) {
         l.perfil.IVAExento = true;
         l.importes.RetIVA = Currency::FromInt(1);
         // Only the retained-IVA account is left unset, so its message is the one expected; the
         // next case mirrors this for ISR.
         k.IDCuentaRetISR = 3;
       },
       "No está seleccionada la subcuenta de IVA retenido, verifique. "},
      {"ISR retenido sin cuenta",
       [](LineaFactura& l, Catalogos& k) {
         l.perfil.IVAExento = true;
         l.importes.RetISR = Currency::FromInt(1);
         k.IDCuentaRetIVA = 3;
       },
       "No está seleccionada la subcuenta de ISR retenido, verifique. "},
  };
  for (const Caso& k : casos) {
    bd_.eventos.clear();
    c_ = Corrida{};
    SetUp();
    Fila("1", "100", "100.00", "", "100.00");
    k.poner(c_.estado.lineas[0], c_.estado.catalogos);
    // Stored exactly when no message is expected.
    EXPECT_EQ(Guardar(), k.mensaje.empty()) << k.nombre;
    EXPECT_EQ(r_.mensaje, k.mensaje) << k.nombre;
  }
}

TEST_F(GuardarDetallesTest, ForeignCustomerLineWithoutIvaIsStoredAndPosted) {
  // The foreign RFC takes the branch that forbids IVA; with none, the line is stored with a single
  // sales posting and the invoice is marked.
  c_.estado.cliente.RFCCliente = "XEXX010101000";
  Fila("1", "100", "100.00", "", "100.00");
  ASSERT_TRUE(Guardar()) << r_.mensaje;
  EXPECT_EQ(Nombres(), (std::vector<std::string>{"stpAltaFacturaDetalle;1 Salida",
                                                 "stpAltaContabilidad;1 Abono", "UPDATE 57"}));
}

TEST_F(GuardarDetallesTest, RefusedLineRecordEndsWithItsMessage) {
  FilaNormal();
  FilaNormal();
  FilaNormal();
  bd_.Retornar("stpAltaFacturaDetalle;1", 1);
  bd_.Retornar("stpAltaFacturaDetalle;1", -7);
  bd_.Retornar("stpAltaContabilidad;1", -404);  // line 1, sales credit
  EXPECT_FALSE(Guardar());
  // What line 1's postings said, then the refusal; the lines after the
  // refused one are not posted (the save is undone anyway).
  EXPECT_EQ(r_.mensaje,
            "No se pudo registrar el movimiento de contabilidad en la BD. "
            "No se guardó el movimiento de abono a la subcuenta de ventas. "
            "Error desconocido. No se registró el detalle de la factura. ");
  EXPECT_EQ(bd_.envios, (std::vector<std::pair<std::string, size_t>>{
                            {"stpAltaFacturaDetalle;1", 3}, {"stpAltaContabilidad;1", 2}}));
}

// Regression: the wrappers of a later line clear Mensajes, which lost what a
// failed posting had said; the log then told only "Errores en el detalle".
TEST_F(GuardarDetallesTest, FailedPostingMessagesSurviveALaterLine) {
  FilaNormal();
  FilaNormal();
  FilaNormal();
  bd_.Retornar("stpAltaContabilidad;1", -404);  // line 1, sales credit
  bd_.Retornar("stpAltaContabilidad;1", 1);     // line 1, IVA credit
  bd_.Retornar("stpAltaContabilidad;1", 1);     // line 2, sales credit
  bd_.Retornar("stpAltaContabilidad;1", -401);  // line 2, IVA credit
  // The result fails only after the last line: every line's record and postings were made, and the
  // texts of the two failed postings are joined in order.
  EXPECT_FALSE(Guardar());
  EXPECT_FALSE(r_.ok());
  EXPECT_EQ(r_.mensaje,
            "No se pudo registrar el movimiento de contabilidad en la BD. "
            "No se guardó el movimiento de abono a la subcuenta de ventas. "
            "El parámetro pImporte debe ser mayor a 0 (cero). "
            "No se guardó el movimiento de abono al iva. ");
  // Every line is still stored and posted; line 3's postings all succeeded,
  // so the invoice is marked.
  EXPECT_EQ(Nombres(), (std::vector<std::string>{
                           "stpAltaFacturaDetalle;1 Salida",
                           "stpAltaFacturaDetalle;1 Salida",
                           "stpAltaFacturaDetalle;1 Salida",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "stpAltaContabilidad;1 Abono",
                           "UPDATE 57",
                       }));
}

TEST_F(GuardarDetallesTest, FailedPostingThenFailedCheckKeepsBoth) {
  FilaNormal();
  Fila("1", "10", "10.00", "1.60", "11.60", "0");
  bd_.Retornar("stpAltaContabilidad;1", -404);
  EXPECT_FALSE(Guardar());
  EXPECT_EQ(r_.mensaje,
            "No se pudo registrar el movimiento de contabilidad en la BD. "
            "No se guardó el movimiento de abono a la subcuenta de ventas. "
            "No existe el producto con la clave \"P001\". Fila: 2. ");
}

}  // namespace
}  // namespace zorbel::facturacion

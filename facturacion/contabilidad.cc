/*
 * Turns an invoice into accounting postings and records them through the stpAltaContabilidad
 * procedure, and also builds the postings of a payment. AsientosDelConcepto builds one concept's
 * sales credit and its tax entries, converted to pesos by EnPesos. AsientosDeLaFactura runs it
 * over every concept and derives the customer charge as credits minus debits, refusing figures
 * that miss the converted Total by more than the rounding allows. AltaCargoCliente records that
 * charge, while AbonosDetalles sends every concept's entries in one batch and maps the first
 * refused entry back to its concept. A credit note (egreso) swaps Cargo and Abono throughout.
 * ParteCobrada prorates what a payment covers, and AsientosDelCobro turns that into bank,
 * customer, IVA and gain-or-loss entries.
 */
#include "facturacion/contabilidad.h"

#include <limits>
#include <string_view>

#include "db/consultas.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/registros.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;
using util::Decimal;

// The rate the amounts are converted at: none for MXN (or no rate).
std::optional<Decimal> TipoCambioDeLosAsientos(const Comprobante& c) {
  const std::optional<Decimal>& tc = c.condiciones.TipoCambio;
  // A missing, zero or negative rate counts as no rate, so the amounts are only rounded to the
  // cent by EnPesos.
  if (c.condiciones.Moneda == "MXN" || !tc || *tc <= Decimal{}) return std::nullopt;
  return tc;
}

// Wide enough for an amount times a rate (four decimals times six).
__extension__ typedef __int128 Entero128;

// Half away from zero: `n` / `d` for d > 0.
int64_t Dividir(Entero128 n, int64_t d) {
  // Adds or subtracts half the divisor before the truncating division, so halves go away from
  // zero. For example, 150/100 gives 2, -150/100 gives -2 and 149/100 gives 1.
  const Entero128 q = (n < 0 ? n - d / 2 : n + d / 2) / d;
  return static_cast<int64_t>(q);
}

// An exchange rate as the postings' column keeps it: four decimals.
Currency CuatroDecimales(Decimal tc) {
  // Drops two of the rate's six decimals with rounding: raw 17123456 (17.123456) becomes 171235
  // (17.1235).
  return Currency::FromRaw(Dividir(tc.raw(), 100));
}

// Maps a tax to the account slot it posts to. Withheld 002 and 001 go to retained IVA and ISR,
// transferred 003 goes to IEPS, and transferred 002 goes to IVA, split by rate. Any other code has
// no slot and makes AsientosDelConcepto fail.
std::optional<Partida> PartidaDelImpuesto(const ImpuestoCfdi& i) {
  if (i.retencion) {
    if (i.Impuesto == "002") return Partida::ret_iva;
    if (i.Impuesto == "001") return Partida::ret_isr;
    return std::nullopt;
  }
  if (i.Impuesto == "003") return Partida::ieps;
  if (i.Impuesto != "002") return std::nullopt;
  // Only a rate of exactly raw 80000 (0.08 at six decimals) posts to the 8 % account. Every other
  // IVA rate, zero included, uses the general one.
  return i.TasaOCuota == Decimal::FromRaw(80000) ? Partida::iva8 : Partida::iva;
}

// Ventas gives 0 because the sales account is taken from each concept's record, not from the
// invoice.
int32_t CuentaDe(const RegistroComprobante& f, Partida p) {
  switch (p) {
    case Partida::iva:
      return f.IDCuentaIVA;
    case Partida::iva8:
      return f.IDCuentaIVA8;
    case Partida::ieps:
      return f.IDCuentaIEPS;
    case Partida::ret_iva:
      return f.IDCuentaRetIVA;
    case Partida::ret_isr:
      return f.IDCuentaRetISR;
    case Partida::cliente:
      return f.IDCuentaCliente;
    case Partida::ventas:
      break;
  }
  return 0;
}

// The message of a tax whose account the chart lacks.
std::string FaltaCuenta(Partida p) {
  // Only the tax entries reach this message; cliente and ventas leave the account name empty.
  const char* cuenta = "";
  switch (p) {
    case Partida::iva:
      cuenta = "IVA trasladado al 16 % (IVA POR COBRAR, 16)";
      break;
    case Partida::iva8:
      cuenta = "IVA trasladado al 8 % (IVA POR COBRAR, 8)";
      break;
    case Partida::ieps:
      cuenta = "IEPS trasladado";
      break;
    case Partida::ret_iva:
      cuenta = "IVA retenido por cobrar";
      break;
    case Partida::ret_isr:
      cuenta = "ISR retenido por cobrar";
      break;
    case Partida::cliente:
    case Partida::ventas:
      break;
  }
  return std::string("Falta la subcuenta contable de ") + cuenta +
         ": déla de alta en el catálogo de cuentas (zorbel-admin bd migrar agrega las que"
         " faltan) y vuelva a facturar. ";
}

// The suffix that AbonosDetalles appends to a refused entry's message. Cliente falls through to
// the customer-charge text after the switch.
std::string NoSeGuardo(Partida p) {
  switch (p) {
    case Partida::ventas:
      return "No se guardó el movimiento de abono a la subcuenta de ventas. ";
    case Partida::iva:
      return "No se guardó el movimiento de abono al iva. ";
    case Partida::iva8:
      return "No se guardó el movimiento de abono al iva al 8 %. ";
    case Partida::ieps:
      return "No se guardó el movimiento de abono al ieps. ";
    case Partida::ret_iva:
      return "No se guardó el movimiento de cargo al iva retenido. ";
    case Partida::ret_isr:
      return "No se guardó el movimiento de cargo al isr retenido. ";
    case Partida::cliente:
      break;
  }
  return "No se guardó el movimiento de cargo al cliente. ";
}

// A credit note undoes a sale: its postings go the other way.
const char* Sentido(const Comprobante& c, const char* de_la_venta) {
  if (c.tipo != TipoDeComprobante::egreso) return de_la_venta;
  // Compared by content rather than by pointer. The result always points to a string literal, so
  // it outlives the call.
  return std::string_view(de_la_venta) == "Cargo" ? "Abono" : "Cargo";
}

// The postings of one concept of `c`: its sales credit, then its taxes with
// an amount. A tax without an account sets `error` and ends it.
std::vector<AsientoFactura> AsientosDelConcepto(const Comprobante& c, const ConceptoCfdi& concepto,
                                                std::string* error) {
  const RegistroComprobante& f = c.registro;
  const RegistroConcepto& r = concepto.registro;
  const std::optional<Decimal> tc = TipoCambioDeLosAsientos(c);
  // The postings' exchange rate: the invoice's or, in MXN, what it always was.
  const Currency tc_asientos = tc ? CuatroDecimales(*tc) : f.TipoCambio;
  std::vector<AsientoFactura> lista;
  // The sale base is the amount less its discount, converted and rounded to the cent. A zero or
  // negative base posts no sales entry.
  const Currency base = EnPesos(concepto.Importe - concepto.Descuento.value_or(Currency{}), tc);
  if (base > Currency{}) {
    lista.push_back({Partida::ventas, Asiento{Sentido(c, "Abono"), r.IDCuentaVentas, base,
                                              r.PorcentajeIVA, tc_asientos}});
  }
  for (const ImpuestoCfdi& i : concepto.impuestos) {
    const Currency importe = EnPesos(i.Importe.value_or(Currency{}), tc);
    // A tax whose amount is zero after rounding is skipped before its code is checked, so an
    // unmapped tax with no amount is not an error.
    if (importe <= Currency{}) continue;
    const std::optional<Partida> partida = PartidaDelImpuesto(i);
    if (!partida) {
      *error = "El impuesto " + i.Impuesto + (i.retencion ? " retenido" : " trasladado") +
               " no tiene cuenta contable, verifique. ";
      // Returning an empty list with the error discards the entries already built for this
      // concept.
      return {};
    }
    const int32_t cuenta = CuentaDe(f, *partida);
    // An account id of 0 or less means the chart lacks that subcuenta.
    if (cuenta <= 0) {
      *error = FaltaCuenta(*partida);
      return {};
    }
    // Withheld taxes go on the side opposite to transferred ones, and tax entries carry no IVA
    // percentage.
    lista.push_back(
        {*partida,
         Asiento{Sentido(c, i.retencion ? "Cargo" : "Abono"), cuenta, importe, {}, tc_asientos}});
  }
  return lista;
}

}  // namespace

// Rounds to the cent but keeps the four-decimal raw scale. Without a rate, raw 12345 (1.2345)
// becomes 123 cents, stored as 12300.
Currency EnPesos(Currency importe, std::optional<Decimal> tipo_cambio) {
  if (!tipo_cambio) {
    return Currency::FromRaw(Dividir(importe.raw(), 100) * 100);
  }
  // Four decimals times six: ten; to the cent.
  const Entero128 producto = static_cast<Entero128>(importe.raw()) * tipo_cambio->raw();
  // Goes from ten decimals down to two, then back to four. For example, 10.0000 USD (raw 100000)
  // at 17.500000 (raw 17500000) gives 1750000000000, which divides to 17500 cents and is stored as
  // 1750000 (175.0000).
  return Currency::FromRaw(Dividir(producto, 100000000) * 100);
}

// Returns the number after the last recorded movement. No row, a null or a 0 start the numbering
// at 1, and the largest int32 throws instead of wrapping around.
int32_t SiguienteMovimiento(db::Database& bd) {
  std::optional<db::Row> fila = bd.QueryOne(db::sql::kUltimoMovimiento);
  if (!fila || fila->IsNull("nummovimiento")) return 1;
  int32_t ultimo = fila->StrictInt("nummovimiento");
  if (ultimo == 0) return 1;
  if (ultimo == std::numeric_limits<int32_t>::max()) {
    throw db::DbError("Se agotó la numeración de movimientos de contabilidad");
  }
  return ultimo + 1;
}

LlamadaProcedimiento LlamadaAltaContabilidad(const PolizaCfdi& k, const Asiento& a) {
  // The overload without an invoice: id 0 leaves the second document reference blank.
  return LlamadaAltaContabilidad(k, a, 0);
}

LlamadaProcedimiento LlamadaAltaContabilidad(const PolizaCfdi& k, const Asiento& a,
                                             int32_t id_factura) {
  LlamadaProcedimiento l;
  l.procedimiento = "stpAltaContabilidad;1";
  l.Poner("pIDEmpresa", Entero(k.IDEmpresa));
  l.Poner("pNumMovimiento", Entero(k.NumMovimiento));
  l.Poner("pTipoMovimiento", Texto(a.TipoMovimiento));
  l.Poner("pIDCuentaContable", Entero(a.IDCuentaContable));
  l.Poner("pImporte", Dinero(a.Importe));
  // The posting's document is always the poliza's invoice; id_factura only fills the second
  // reference, typed Fac when it is above 0.
  l.Poner("pIDDocumento", Entero(k.IDFactura));
  l.Poner("pDocumento", Texto("Fac"));
  l.Poner("pIDDocumentoRef", Entero(0));
  l.Poner("pDocumentoRef", Texto(""));
  l.Poner("pTipoPoliza", Texto(k.TipoPoliza));
  l.Poner("pNumPoliza", Entero(k.NumPoliza));
  l.Poner("pFecha", FechaHora(k.FechaFactura));
  l.Poner("pEjercicio", Entero(k.Ejercicio));
  l.Poner("pMes", Entero(k.Mes));
  l.Poner("pIDRFC", Entero(k.IDRFC));
  l.Poner("pDescripcion", Texto(k.DescripcionPoliza));
  l.Poner("pPorcIVA", Dinero(a.PorcIVA));
  l.Poner("pEsExenta", Logico(false));
  l.Poner("pNumDocumento", Texto(""));
  l.Poner("pNumDocumentoRef", Texto(""));
  l.Poner("pIDPoliza", Entero(0));
  l.Poner("pIDPolizaDet", Entero(0));
  l.Poner("pIDPolizaDoc", Entero(0));
  l.Poner("pReferencia", Texto(""));
  l.Poner("pTipoCambio", Dinero(a.TipoCambio));
  l.Poner("pDocumentoDet", Texto(""));
  l.Poner("pIDDocumentoDet", Entero(0));
  l.Poner("pIDDocumentoRef2", Entero(id_factura), Verificar::no);
  l.Poner("pDocumentoRef2", Texto(id_factura > 0 ? "Fac" : ""));
  l.verificados.push_back("pIDDocumentoRef2");
  l.Poner("pUsuario", Texto(k.Usuario));
  // Pairs the procedure's return codes with the message for each; desconocido is the text for any
  // code not listed.
  l.codigos = {
      {-400, "El parámetro pIDCuentaContable debe ser mayor a 0 (cero). "},
      {-401, "El parámetro pImporte debe ser mayor a 0 (cero). "},
      {-402, "El parámetro pTipoMovimiento no debe estar vacío. "},
      {-403, "El parámetro pNumMovimiento debe ser mayor a 0 (cero). "},
      {-404, "No se pudo registrar el movimiento de contabilidad en la BD. "},
  };
  l.desconocido = "Error desconocido. No se registró correctamente el movimiento. ";
  return l;
}

Resultado AltaContabilidad(db::Database& bd, const RunState& s, const Asiento& a) {
  // Takes the poliza fields from the run state instead of from an invoice record.
  return Llamar(bd, LlamadaAltaContabilidad(PolizaDeLaCorrida(s), a));
}

AsientosFactura AsientosDeLaFactura(const Comprobante& c) {
  const std::optional<util::Decimal> tc = TipoCambioDeLosAsientos(c);
  AsientosFactura out;
  // Debits and credits of the lines, and how many amounts were rounded.
  util::Currency debe, haber;
  // Starts at 1 for the rounding of the converted Total itself, then adds one per posting. For
  // example, two concepts with three postings between them give 4, a tolerance of 200 raw units,
  // or two cents.
  int64_t redondeos = 1;
  for (const ConceptoCfdi& concepto : c.conceptos) {
    // The concept's slot is added before it is built, so out.conceptos stays aligned with
    // c.conceptos up to a failing concept, whose list is left empty.
    std::vector<AsientoFactura>& lista = out.conceptos.emplace_back();
    lista = AsientosDelConcepto(c, concepto, &out.error);
    if (!out.error.empty()) return out;
    for (const AsientoFactura& a : lista) {
      ++redondeos;
      (a.asiento.TipoMovimiento == Sentido(c, "Cargo") ? debe : haber) += a.asiento.Importe;
    }
  }
  // The charge balances the lines. It is the converted Total up to the
  // half cent each rounding may be off (nothing in MXN); anything beyond is
  // figures that do not add up, which no posting may hide.
  const util::Currency cargo = haber - debe;
  const util::Currency diferencia = cargo - EnPesos(c.Total, tc);
  const util::Currency tolerancia = util::Currency::FromRaw(50 * redondeos);
  const bool cuadra = tc ? diferencia <= tolerancia && util::Currency{} - diferencia <= tolerancia
                         : diferencia == util::Currency{};
  if (!cuadra) {
    out.error = "Los importes de la factura no cuadran: el total " + c.Total.ToText() +
                " no es la suma de las líneas más sus traslados menos sus retenciones. ";
    return out;
  }
  // The charge uses the invoice rate at four decimals, or zero in pesos. The concept entries
  // differ: in pesos they fall back to the record's TipoCambio.
  const util::Currency tc_cargo = tc ? CuatroDecimales(*tc) : util::Currency{};
  out.cargo = Asiento{Sentido(c, "Cargo"), c.registro.IDCuentaCliente, cargo, {}, tc_cargo};
  return out;
}

// A failure to build the postings returns that error with code 0 before touching the database. A
// charge of zero or less posts nothing and returns a default result.
Resultado AltaCargoCliente(db::Database& bd, const Comprobante& c) {
  const AsientosFactura asientos = AsientosDeLaFactura(c);
  if (!asientos.error.empty()) return Resultado{0, asientos.error};
  if (asientos.cargo.Importe <= util::Currency{}) return Resultado{};  // nothing to charge
  return Llamar(bd, LlamadaAltaContabilidad(c.registro.poliza, asientos.cargo));
}

Resultado AbonosDetalle(db::Database& bd, const Comprobante& c, const ConceptoCfdi& concepto) {
  // The single-concept form, so its entries go through the same batch call and log update.
  return AbonosDetalles(bd, c, {&concepto}).front();
}

std::vector<Resultado> AbonosDetalles(db::Database& bd, const Comprobante& c,
                                      const std::vector<const ConceptoCfdi*>& conceptos) {
  const RegistroComprobante& f = c.registro;
  // One result per concept, in the given order. A concept whose entries cannot be built gets its
  // error here and contributes no calls.
  std::vector<Resultado> out(conceptos.size());
  // Every concept's entries in one list; concept k's from desde[k] to desde[k + 1].
  std::vector<LlamadaProcedimiento> llamadas;
  std::vector<Partida> partidas;
  // For example, concept 0 with two entries, a failing concept 1 and concept 2 with one entry give
  // desde = {0, 2, 2, 3}.
  std::vector<size_t> desde;
  for (size_t k = 0; k < conceptos.size(); ++k) {
    desde.push_back(llamadas.size());
    std::string error;
    const std::vector<AsientoFactura> lista = AsientosDelConcepto(c, *conceptos[k], &error);
    if (!error.empty()) {
      out[k] = Resultado{0, error};
      continue;
    }
    for (const AsientoFactura& a : lista) {
      llamadas.push_back(LlamadaAltaContabilidad(f.poliza, a.asiento));
      partidas.push_back(a.partida);
    }
  }
  // The closing bound, so that desde[k + 1] exists for the last concept.
  desde.push_back(llamadas.size());
  // Every entry goes in a single LlamarVarias call, and hechos lines up with llamadas and partidas
  // by index.
  const std::vector<Resultado> hechos = LlamarVarias(bd, llamadas);
  bool alguno = false;
  for (size_t k = 0; k < conceptos.size(); ++k) {
    if (!out[k].ok()) continue;
    // The first entry refused is the concept's result.
    for (size_t i = desde[k]; i < desde[k + 1] && out[k].ok(); ++i) {
      if (!hechos[i].ok())
        out[k] = Resultado{hechos[i].codigo, hechos[i].mensaje + NoSeGuardo(partidas[i])};
    }
    alguno = alguno || out[k].ok();
  }
  // The invoice's log number is updated once, and only if at least one concept had all of its
  // entries accepted.
  if (alguno) ActualizarNumLog(bd, f.IDFactura, 3);
  return out;
}

PendienteDeCobro ParteCobrada(const PendienteDeCobro& pendiente, util::Currency pagado,
                              util::Currency saldo_anterior) {
  // Scales the pending amounts by the share of the previous balance that this payment covers. A
  // payment of the whole balance or more, or a balance of zero or less, returns everything
  // unchanged, which also keeps the division from seeing zero.
  if (pagado >= saldo_anterior || saldo_anterior <= util::Currency{}) return pendiente;
  // pendiente × pagado / saldo_anterior, in cents.
  const auto parte = [&](util::Currency v) {
    const Entero128 n = static_cast<Entero128>(v.raw()) * pagado.raw();
    // The extra factor of 100 makes the quotient come out in cents. For example, pending 116.00
    // (raw 1160000) times paid 58.00 (raw 580000) over a balance of 116.00 gives 5800 cents,
    // stored as 580000.
    const Entero128 d = static_cast<Entero128>(saldo_anterior.raw()) * 100;
    const Entero128 q = (n < 0 ? n - d / 2 : n + d / 2) / d;
    return util::Currency::FromRaw(static_cast<int64_t>(q) * 100);
  };
  return {parte(pendiente.cliente), parte(pendiente.iva16), parte(pendiente.iva8)};
}

std::vector<AsientoCobro> AsientosDelCobro(util::Currency banco,
                                           const std::vector<DocumentoCobrado>& documentos,
                                           const CuentasCobro& cuentas,
                                           util::Currency tipo_cambio) {
  // Order of the entries: a bank charge first, then for each document a customer credit and a move
  // of each IVA rate from its por cobrar to its cobrado account, then the gap as gain or loss.
  // Every entry carries the same exchange rate.
  std::vector<AsientoCobro> out;
  const auto poner = [&](PartidaCobro p, const char* tipo, int32_t cuenta, util::Currency importe,
                         int32_t id_factura) {
    // Zero or negative amounts post nothing. This drops absent taxes and lets at most one of the
    // two gain and loss calls below take effect.
    if (importe <= util::Currency{}) return;
    out.push_back({p, Asiento{tipo, cuenta, importe, {}, tipo_cambio}, id_factura});
  };
  // The bank entry and the gain or loss entries carry invoice id 0, while document entries carry
  // their own invoice.
  poner(PartidaCobro::banco, "Cargo", cuentas.banco, banco, 0);
  util::Currency clientes;
  for (const DocumentoCobrado& d : documentos) {
    clientes += d.parte.cliente;
    poner(PartidaCobro::cliente, "Abono", cuentas.cliente, d.parte.cliente, d.IDFactura);
    poner(PartidaCobro::iva16, "Cargo", cuentas.iva16_por_cobrar, d.parte.iva16, d.IDFactura);
    poner(PartidaCobro::iva16, "Abono", cuentas.iva16_cobrado, d.parte.iva16, d.IDFactura);
    poner(PartidaCobro::iva8, "Cargo", cuentas.iva8_por_cobrar, d.parte.iva8, d.IDFactura);
    poner(PartidaCobro::iva8, "Abono", cuentas.iva8_cobrado, d.parte.iva8, d.IDFactura);
  }
  // Positive when the bank got more than the customer parts. For example, bank 1000.00 against
  // parts of 990.00 credits 10.00 to utilidad, the reverse case charges 10.00 to perdida, and an
  // exact match posts neither.
  const util::Currency diferencia = banco - clientes;
  poner(PartidaCobro::utilidad, "Abono", cuentas.utilidad, diferencia, 0);
  poner(PartidaCobro::perdida, "Cargo", cuentas.perdida, util::Currency{} - diferencia, 0);
  return out;
}

}  // namespace zorbel::facturacion

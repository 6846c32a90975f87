/*
 * Sums a comprobante's taxes the way the document writes them: the invoice's per-line taxes into
 * its summary, a paid document's taxes prorated by the amount paid, a payment's ImpuestosP from
 * its documents, and a receipt's Totales in MXN from ImpuestosDelPago. Groups are found by a
 * linear scan and kept in the order they first appear. Payment figures are handled as 128-bit
 * integers at twelve or eighteen decimals and rounded once, half away from zero, through Dividir.
 */
#include "facturacion/comprobante.h"

#include <optional>

namespace zorbel::facturacion {

const char* Clave(TipoDeComprobante tipo) {
  switch (tipo) {
    case TipoDeComprobante::ingreso:
      return "I";
    case TipoDeComprobante::egreso:
      return "E";
    case TipoDeComprobante::pago:
      return "P";
  }
  // Reached only by a value outside the enumerators, which gets an empty key.
  return "";
}

const char* Clave(TipoFactor factor) {
  switch (factor) {
    case TipoFactor::tasa:
      return "Tasa";
    case TipoFactor::cuota:
      return "Cuota";
    case TipoFactor::exento:
      return "Exento";
  }
  return "";
}

namespace {

// Transfers sum per tax, factor and rate; withholdings per tax alone.
bool MismoGrupo(const ImpuestoCfdi& a, const ImpuestoCfdi& b) {
  if (a.retencion != b.retencion || a.Impuesto != b.Impuesto) return false;
  // Withholdings group per tax alone, so their factor and rate never split a group.
  return a.retencion || (a.factor == b.factor && a.TasaOCuota == b.TasaOCuota);
}

void Sumar(std::optional<util::Currency>* total, const std::optional<util::Currency>& importe) {
  if (!importe) return;
  *total = total->value_or(util::Currency()) + *importe;
}

}  // namespace

ImpuestosComprobante ImpuestosDelComprobante(const std::vector<ConceptoCfdi>& conceptos) {
  ImpuestosComprobante out;
  for (const ConceptoCfdi& c : conceptos) {
    for (const ImpuestoCfdi& i : c.impuestos) {
      ImpuestoCfdi* grupo = nullptr;
      for (ImpuestoCfdi& g : out.lineas) {
        // Grouping is an equality of fields, and a line is appended only when nothing matches, so
        // at most one group matches.
        if (MismoGrupo(g, i)) grupo = &g;
      }
      if (grupo == nullptr) {
        // A new group keeps its first line's factor and rate; for a withholding these are the
        // values the group carries.
        out.lineas.push_back(i);
      } else {
        grupo->Base += i.Base;
        // An absent Importe (exempt) adds nothing, so a group of only exempt lines stays without
        // an amount.
        Sumar(&grupo->Importe, i.Importe);
      }
      // The totals count only amounts that exist, so a total stays absent when no line has one.
      Sumar(i.retencion ? &out.TotalImpuestosRetenidos : &out.TotalImpuestosTrasladados, i.Importe);
    }
  }
  return out;
}

namespace {

__extension__ using i128 = __int128;  // GCC and Clang

// n / d rounded half away from zero (d > 0).
int64_t Dividir(i128 n, i128 d) {
  // Example: n=5, d=2 gives q=12 and r=12/4=3, so 2.5 becomes 3; n=-5 gives -3.
  const i128 q = (n < 0 ? -n : n) * 2 + d;
  const i128 r = q / (2 * d);
  return static_cast<int64_t>(n < 0 ? -r : r);
}

// A figure of six decimals divided by an equivalence (times 10^10), kept
// with twelve decimals for the sums.
i128 EntreEquivalencia(util::Decimal v, int64_t equivalencia) {
  // Six decimals times 10^6 times 10^10, divided by the equivalence, which also carries 10^10,
  // leaves twelve decimals; an equivalence of kEquivalenciaUno returns v.raw() times 10^6.
  return Dividir(static_cast<i128>(v.raw()) * 1000000 * kEquivalenciaUno, equivalencia);
}

util::Decimal SeisDecimales(i128 doce) {
  return util::Decimal::FromRaw(Dividir(doce, 1000000));
}

bool MismoGrupoPago(const ImpuestoPagoCfdi& a, const ImpuestoPagoCfdi& b) {
  if (a.retencion != b.retencion || a.Impuesto != b.Impuesto) return false;
  return a.retencion || (a.factor == b.factor && a.TasaOCuota == b.TasaOCuota);
}

}  // namespace

std::vector<ImpuestoPagoCfdi> ImpuestosDelDocumentoPagado(
    const std::vector<ImpuestoPagoCfdi>& impuestos, util::Currency total, util::Currency pagado) {
  std::vector<ImpuestoPagoCfdi> out;
  // A total of zero or less gives no taxes, and the division below never sees a zero divisor.
  if (total.raw() <= 0) return out;
  for (const ImpuestoPagoCfdi& i : impuestos) {
    ImpuestoPagoCfdi dr = i;
    dr.Base = util::Decimal::FromRaw(
        Dividir(static_cast<i128>(i.Base.raw()) * pagado.raw(), static_cast<i128>(total.raw())));
    dr.Importe.reset();
    if (i.factor != TipoFactor::exento) {
      // The prorated base times the rate has twelve decimals; dividing by kUnidad returns six.
      // Example: 50 at 0.16 gives 8.000000.
      dr.Importe = util::Decimal::FromRaw(
          Dividir(static_cast<i128>(dr.Base.raw()) * i.TasaOCuota.raw(), util::Decimal::kUnidad));
    }
    out.push_back(dr);
  }
  return out;
}

std::vector<ImpuestoPagoCfdi> ImpuestosDelPago(const PagoCfdi& pago) {
  struct Grupo {
    ImpuestoPagoCfdi impuesto;
    i128 base = 0, importe = 0;
    bool con_importe = false;
  };
  std::vector<Grupo> grupos;
  for (const DocumentoPagado& d : pago.documentos) {
    for (const ImpuestoPagoCfdi& i : d.impuestos) {
      Grupo* g = nullptr;
      for (Grupo& x : grupos) {
        if (MismoGrupoPago(x.impuesto, i)) g = &x;
      }
      if (g == nullptr) {
        // The first document's tax is the group's template, and its sums start at zero.
        grupos.push_back(Grupo{i});
        g = &grupos.back();
      }
      // Sums stay at twelve decimals so only the final sum is rounded, not each document's share.
      g->base += EntreEquivalencia(i.Base, d.Equivalencia);
      if (i.Importe) {
        g->importe += EntreEquivalencia(*i.Importe, d.Equivalencia);
        // A group gets an Importe only if some member had one, so exempt-only groups write none.
        g->con_importe = true;
      }
    }
  }
  std::vector<ImpuestoPagoCfdi> out;
  // Withholdings first, as the document writes them.
  for (bool retencion : {true, false}) {
    for (const Grupo& g : grupos) {
      if (g.impuesto.retencion != retencion) continue;
      ImpuestoPagoCfdi p = g.impuesto;
      p.Base = SeisDecimales(g.base);
      p.Importe.reset();
      if (g.con_importe) p.Importe = SeisDecimales(g.importe);
      out.push_back(p);
    }
  }
  return out;
}

TotalesPagosCfdi TotalesDeLosPagos(const std::vector<PagoCfdi>& pagos) {
  // Sums with twelve decimals times the payment's rate, per total.
  i128 ret_iva = 0, ret_isr = 0, ret_ieps = 0, base16 = 0, iva16 = 0, base8 = 0, iva8 = 0,
       base0 = 0, iva0 = 0, exento = 0, monto = 0;
  bool h_ret_iva = false, h_ret_isr = false, h_ret_ieps = false, h16 = false, h8 = false,
       h0 = false, hexento = false;
  const util::Decimal tasa16 = util::Decimal::FromRaw(160000);
  const util::Decimal tasa8 = util::Decimal::FromRaw(80000);
  for (const PagoCfdi& p : pagos) {
    // The payment's rate has six decimals, so each sum below carries eighteen decimals.
    const i128 tc = p.TipoCambioP.raw();
    // Monto has four decimals: times 10^8 gives twelve.
    monto += static_cast<i128>(p.Monto.raw()) * 100000000 * tc;
    for (const ImpuestoPagoCfdi& i : ImpuestosDelPago(p)) {
      const i128 base = static_cast<i128>(i.Base.raw()) * 1000000 * tc;
      const i128 importe =
          static_cast<i128>(i.Importe.value_or(util::Decimal()).raw()) * 1000000 * tc;
      if (i.retencion) {
        if (i.Impuesto == "002") ret_iva += importe, h_ret_iva = true;
        if (i.Impuesto == "001") ret_isr += importe, h_ret_isr = true;
        if (i.Impuesto == "003") ret_ieps += importe, h_ret_ieps = true;
        continue;
      }
      // Only IVA transfers reach the totals. Below, a rate that is not 16 %, 8 % or 0 reaches no
      // total.
      if (i.Impuesto != "002") continue;
      if (i.factor == TipoFactor::exento) {
        exento += base, hexento = true;
      } else if (i.TasaOCuota == tasa16) {
        base16 += base, iva16 += importe, h16 = true;
      } else if (i.TasaOCuota == tasa8) {
        base8 += base, iva8 += importe, h8 = true;
      } else if (i.TasaOCuota == util::Decimal()) {
        base0 += base, iva0 += importe, h0 = true;
      }
    }
  }
  // The sums carry twelve decimals times six of the rate: eighteen.
  const auto pesos = [](i128 v) {
    // Dividing by 10^16 leaves two decimals, and times 100 gives Currency's four. Example: 350
    // held as 350×10^18 becomes 35000, then 3500000, which is 350.0000.
    return util::Currency::FromRaw(
        static_cast<int64_t>(Dividir(v, static_cast<i128>(10000000000000000LL))) * 100);
  };
  TotalesPagosCfdi t;
  t.MontoTotalPagos = pesos(monto);
  // The presence flags, not the sums, decide each optional total, so a total of zero is still
  // written.
  if (h_ret_iva) t.TotalRetencionesIVA = pesos(ret_iva);
  if (h_ret_isr) t.TotalRetencionesISR = pesos(ret_isr);
  if (h_ret_ieps) t.TotalRetencionesIEPS = pesos(ret_ieps);
  if (h16) t.TotalTrasladosBaseIVA16 = pesos(base16), t.TotalTrasladosImpuestoIVA16 = pesos(iva16);
  if (h8) t.TotalTrasladosBaseIVA8 = pesos(base8), t.TotalTrasladosImpuestoIVA8 = pesos(iva8);
  if (h0) t.TotalTrasladosBaseIVA0 = pesos(base0), t.TotalTrasladosImpuestoIVA0 = pesos(iva0);
  if (hexento) t.TotalTrasladosBaseIVAExento = pesos(exento);
  return t;
}

}  // namespace zorbel::facturacion

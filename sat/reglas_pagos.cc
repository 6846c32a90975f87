// The payment receipt: a type P Comprobante with its Pagos 2.0 complement.
// The receipt's own fixed values (CRP201xx) and the complement's sums,
// balances, currencies, bank data and taxes (CRP202xx).
#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

inline constexpr std::string_view kNsPagos20 = "http://www.sat.gob.mx/Pagos20";

// Tests whether `v` equals one of `opciones` by plain, case-sensitive string comparison; an empty
// list gives false.
bool Es(std::string_view v, std::initializer_list<std::string_view> opciones) {
  for (auto o : opciones) {
    if (v == o) return true;
  }
  return false;
}

// Builds 10^n by repeated multiplication; any n ≤ 0 gives 1, so a negative exponent never divides.
// Callers keep n small enough for Entero, e.g. 17 or 20 at most here.
Entero Potencia10(int n) {
  Entero p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// A value as written, exactly: `n` / 10^`d`. EquivalenciaDR has up to ten
// decimals, more than Decimal holds.
struct Exacto {
  // The written digits with the decimal point removed, e.g. "12.50" gives n = 1250 and d = 2;
  // trailing zeros stay in both.
  Entero n = 0;
  // Count of digits written after the point, zeros included, so "1.0" has d = 1 and "1" has d = 0.
  int d = 0;
};

// Unsigned decimals of at most 18 integer digits and 12 decimals.
std::optional<Exacto> LeerExacto(std::string_view t) {
  // Trace of "12.50": the integer loop makes n = 12 with two digits, the point is skipped, and the
  // decimal loop makes n = 1250 with d = 2. ".5" is accepted as n = 5, d = 1; signs, exponents and
  // spaces are not digits, so they are rejected.
  Exacto x;
  size_t i = 0;
  int enteros = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    x.n = x.n * 10 + (t[i++] - '0');
    // Checked after the digit is added, so the nineteenth integer digit fails; leading zeros count
    // as digits.
    if (++enteros > 18) return std::nullopt;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      x.n = x.n * 10 + (t[i++] - '0');
      if (++x.d > 12) return std::nullopt;
    }
    // A point with no digits after it, as in "12.", is rejected.
    if (x.d == 0) return std::nullopt;
  }
  // Any character left over, such as a sign, a second point or an exponent, fails; so does text
  // with no digits at all, such as "" or ".".
  if (i != t.size() || (enteros == 0 && x.d == 0)) return std::nullopt;
  return x;
}

// An absent attribute and an unreadable one both give nothing, so callers that must tell them
// apart also ask HasAttribute.
std::optional<Exacto> Exact(const Element& e, std::string_view atributo) {
  const auto t = e.FindAttribute(atributo);
  return t ? LeerExacto(*t) : std::nullopt;
}

// Units of 10^-kEscala: the converted amounts are summed in them.
constexpr int kEscala = 12;

// a / e in units of 10^-kEscala, truncated; nothing when too large or e = 0.
std::optional<Entero> Cociente(const Exacto& a, const Exacto& e) {
  // Worked case: ImpPagado 100.00 (n 10000, d 2) over EquivalenciaDR 20.5 (n 205, d 1) gives exp =
  // 12 + 1 − 2 = 11, num = 10^15, den = 205, and the quotient 4878048780487 is 4.878048780487.
  // Both values are unsigned, so truncation only ever rounds down.
  if (e.n == 0 || a.n >= Potencia10(20)) return std::nullopt;
  // a.n·10^(kEscala + e.d − a.d) / e.n
  const int exp = kEscala + e.d - a.d;
  Entero num = a.n;
  Entero den = e.n;
  if (exp >= 0) {
    // __builtin_mul_overflow stores the product and returns true when it does not fit, and then no
    // quotient is given.
    if (__builtin_mul_overflow(num, Potencia10(exp), &num)) return std::nullopt;
  } else {
    den *= Potencia10(-exp);
  }
  return num / den;
}

// A Decimal (millionths) in units of 10^-kEscala.
Entero EnEscala(const Decimal& d) {
  // Shifts millionths up by six places, e.g. 1.5 is 1500000 millionths and becomes 1.5·10^12
  // units.
  return d.millonesimas * Potencia10(kEscala - 6);
}

// Half-up rounding of `v` (units of 10^-kEscala, v ≥ 0) to `n` decimals, as
// a Decimal.
Decimal RedondearEscala(Entero v, int n) {
  // Adds half a step before dividing, so halves round up. Example: v = 4878048780487 with n = 2
  // gives paso = 10^10 and r = 488, returned as 4.88 with 4880000 millionths. Valid for n from 0
  // to 6.
  const Entero paso = Potencia10(kEscala - n);
  const Entero r = (v + paso / 2) / paso;
  return {r * Potencia10(6 - n), n};
}

// `v` (units of 10^-kEscala) with at least two decimals and at most six,
// trailing zeros beyond the second dropped: "8000.00", "8000.001".
std::string TextoCorto(Entero v) {
  // Example: 8000.001 prints as "8000.001000" and loses three zeros; 8000 prints as "8000.000000"
  // and stops at "8000.00" once the third character from the end is the point. The size guard
  // keeps short strings intact.
  std::string t = Texto(RedondearEscala(v, 6), 6);
  while (t.size() > 3 && t.back() == '0' && t[t.size() - 3] != '.') t.pop_back();
  return t;
}

// The receipt names its nodes short: "Pago 2", "Pago 1/DoctoRelacionado 3",
// "Pago 1/DoctoRelacionado 1/TrasladoDR 1", "Pago 1/TrasladoP 1".
int Indice(const Element& e) {
  // Counts, from 1, the siblings before `e` that have the same local name; siblings with other
  // names are skipped and namespaces are not compared. Three Pago siblings number 1, 2 and 3.
  int i = 1;
  const std::string local = e.LocalName();
  // Stops on reaching `e` itself, so only earlier siblings count.
  for (Element s = e.Parent().FirstChildElement(); s && !(s == e); s = s.NextSiblingElement()) {
    if (s.LocalName() == local) ++i;
  }
  return i;
}

// Walks from `e` up to, but not including, the Pagos node and prepends each level, so the
// outermost node comes first. If there is no Pagos ancestor, the walk ends where Parent yields an
// empty element.
std::string NombrePago(const Element& e) {
  std::string nombre;
  for (Element n = e; n && n.LocalName() != "Pagos"; n = n.Parent()) {
    const std::string local = n.LocalName();
    if (Es(local, {"ImpuestosDR", "TrasladosDR", "RetencionesDR", "ImpuestosP", "TrasladosP",
                   "RetencionesP"})) {
      // The wrapper nodes occur once per parent, so they are left out of the path and only the
      // repeated nodes are shown.
      continue;
    }
    // Totales occurs only once and is named without an index.
    const std::string parte = local == "Totales" ? local : local + " " + std::to_string(Indice(n));
    nombre = nombre.empty() ? parte : parte + "/" + nombre;
  }
  return nombre;
}

// Checks a single Pagos node. Pago accumulates MXN sums and flags in the fields below, and Totales
// reads them afterwards, so Revisar runs the payments first and Totales last. The object keeps a
// reference to the Contexto and must not outlive it.
class Recibo {
 public:
  Recibo(Contexto& c, const Element& pagos) : c_(c), pagos_(pagos) {}
  void Revisar();

 private:
  // Every message is prefixed with the node path from NombrePago, e.g. "Pago 2: ...", and the
  // element and attribute are passed on to the report.
  void Error(std::string_view codigo, const Element& e, std::string_view atributo,
             const std::string& mensaje) {
    c_.informe.Error(std::string(codigo), NombrePago(e) + ": " + mensaje, e, std::string(atributo));
  }
  // Decimals of the currency (2 when it is not in c_Moneda).
  int DecimalesDe(std::string_view moneda) const {
    // The catalogue's "decimales" column is read as a Decimal and its integer part is taken, e.g.
    // "2" is 2000000 millionths, which gives 2; a missing row or an unreadable column falls back
    // to 2.
    if (const Fila* f = c_.cat["cfdi_40_monedas"].Buscar(moneda)) {
      if (const auto d = LeerDecimal((*f)["decimales"])) {
        return static_cast<int>(d->millonesimas / 1000000);
      }
    }
    return 2;
  }
  void MasDecimales(std::string_view codigo, const Element& e, std::string_view atributo,
                    int maximo) {
    // Only a readable value with too many decimals is reported; absent or malformed text is left
    // alone. Written trailing zeros count, so "10.500" has 3 decimals and fails when the maximum
    // is 2.
    const auto x = Exact(e, atributo);
    if (!x || x->d <= maximo) return;
    Error(codigo, e, atributo,
          std::string(atributo) + " " + e.GetAttribute(atributo) + " tiene " +
              std::to_string(x->d) + " decimales; la moneda admite " + std::to_string(maximo) +
              ".");
  }
  void Pago(const Element& pago);
  void Bancarios(const Element& pago);
  void Documento(const Element& dr, const std::string& moneda_p);
  void ImpuestosDocumento(const Element& dr);
  // False when the line breaks a rule of its keys: the payment's sums are
  // then not compared.
  bool ImpuestoDR(const Element& e, bool traslado);
  void ImpuestosPago(const Element& pago);
  void Totales();

  Contexto& c_;
  Element pagos_;
  // Per combination ("002|Tasa|0.160000", "002|Exento", retention "001"),
  // the payment's taxes in MXN (units of 10^-kEscala) for Totales.
  std::map<std::string, Entero> bases_mxn_, importes_mxn_, retenciones_mxn_;
  // Set by ImpuestosPago when any RetencionP, any IVA TrasladoP, or any non-exempt IVA TrasladoP
  // appears; Totales uses them for its presence rules.
  bool retencion_p_ = false, traslado_iva_ = false, traslado_iva_no_exento_ = false;
  // Sum of Monto × TipoCambioP over the payments, as millionths × millionths, which is units of
  // 10^-12 pesos.
  Entero montos_mxn_ = 0;
  // Cleared when some payment has no usable Monto or rate, or when its summary has an invalid key;
  // Totales then skips the value comparisons, but its presence rules still run.
  bool totales_calculables_ = true;
  // Reset for each payment; cleared by ImpuestosDocumento when a document's tax line breaks a key
  // rule, and ImpuestosPago then skips its sum comparisons for that payment.
  bool impuestos_legibles_ = true;  // of the payment being checked
};

// "002|Tasa|0.160000" of a TrasladoDR / TrasladoP (suffix "DR" or "P").
std::string Grupo(const Element& e, std::string_view s) {
  // Example: ImpuestoDR 002, TipoFactorDR Tasa and TasaOCuotaDR "0.16" give "002|Tasa|0.160000".
  // Writing the rate with six decimals makes "0.16" and "0.160000" share a key; an unreadable rate
  // stays in the key as written. Exento has no rate part.
  const std::string sufijo(s);
  std::string clave =
      e.GetAttribute("Impuesto" + sufijo) + "|" + e.GetAttribute("TipoFactor" + sufijo);
  if (e.GetAttribute("TipoFactor" + sufijo) != "Exento") {
    const auto tasa = Numero(e, "TasaOCuota" + sufijo);
    clave += "|" + (tasa ? Texto(*tasa, 6) : e.GetAttribute("TasaOCuota" + sufijo));
  }
  return clave;
}

void Recibo::Revisar() {
  // Only Pago children in the same namespace as Pagos are taken; Totales comes after the loop
  // because it needs every payment's sums.
  for (const Element& pago : pagos_.ChildrenSameNs("Pago")) Pago(pago);
  Totales();
}

void Recibo::Pago(const Element& pago) {
  // Reads the payment's own keys and rate, converts each related document's ImpPagado into the
  // payment currency to compare with Monto, and finally checks the tax summary. Along the way it
  // adds to the MXN sums that Totales uses.
  const std::string forma = pago.GetAttribute("FormaDePagoP");
  const std::string moneda = pago.GetAttribute("MonedaP");
  if (forma == "99") {
    Error("CRP20212", pago, "FormaDePagoP",
          "FormaDePagoP no puede ser 99 (Por definir): indique la forma en que se recibió el "
          "pago.");
  }
  if (moneda == "XXX") {
    Error("CRP20213", pago, "MonedaP", "MonedaP no puede ser XXX: indique la moneda del pago.");
  }
  const auto tc_texto = pago.FindAttribute("TipoCambioP");
  const std::optional<Decimal> tc_escrito = tc_texto ? LeerDecimal(*tc_texto) : std::nullopt;
  // The rate the totals take: a peso is a peso, whatever is written.
  Entero tc = 0;
  if (moneda == "MXN") {
    tc = 1000000;
  } else if (tc_escrito) {
    tc = tc_escrito->millonesimas;
  }
  if (moneda == "MXN") {
    // With MXN, any written rate other than exactly 1 is reported, including unreadable text;
    // "1.000000" passes because the comparison is on millionths.
    if (tc_texto && (!tc_escrito || tc_escrito->millonesimas != 1000000)) {
      Error("CRP20215", pago, "TipoCambioP",
            "con MonedaP MXN el TipoCambioP debe ser 1 y es " + *tc_texto + ".");
    }
  } else if (moneda != "XXX") {
    if (!tc_texto) {
      Error("CRP20214", pago, "TipoCambioP",
            "con MonedaP " + moneda + " el TipoCambioP es obligatorio.");
    } else {
      // A written rate for a foreign currency gets only a notice, because the published daily rate
      // is not available here.
      c_.informe.Aviso("CRP20216", NombrePago(pago) + ": el TipoCambioP " + *tc_texto + " de " +
                                       moneda +
                                       " no se compara con el tipo de cambio publicado del día "
                                       "(dato que solo tiene el PAC).");
    }
  }
  const int dec_p = DecimalesDe(moneda);
  const auto monto = Exact(pago, "Monto");
  // The value is unsigned, so n ≤ 0 means zero; a negative Monto does not parse and is not
  // reported here.
  if (monto && monto->n <= 0) {
    Error("CRP20218", pago, "Monto", "el Monto debe ser mayor que cero.");
  }
  // With XXX the catalogue has no useful decimal count, so the decimal rule is skipped.
  if (moneda != "XXX") MasDecimales("CRP20219", pago, "Monto", dec_p);
  // Example: Monto 100.00 USD at TipoCambioP 17.5 adds 100000000 × 17500000 = 1.75·10^15, which is
  // 1750 pesos in units of 10^-12.
  if (const auto m = Numero(pago, "Monto"); m && tc > 0) {
    montos_mxn_ += m->millonesimas * tc;
  } else {
    totales_calculables_ = false;
  }
  Bancarios(pago);

  // The related documents, and the payment's amount against what they say
  // was paid.
  impuestos_legibles_ = true;
  const std::vector<Element> documentos = pago.ChildrenSameNs("DoctoRelacionado");
  // misma_moneda stays true while every readable document is in the payment's currency;
  // convertibles turns false when any document cannot be converted, and then Monto is not
  // compared.
  bool misma_moneda = true, convertibles = true;
  Entero suma_misma = 0;  // units of 10^-kEscala
  Entero suma_convertida = 0;
  for (const Element& dr : documentos) {
    Documento(dr, moneda);
    const auto pagado = Exact(dr, "ImpPagado");
    const std::string moneda_dr = dr.GetAttribute("MonedaDR");
    if (!pagado) {
      convertibles = false;
      continue;
    }
    if (moneda_dr != moneda) misma_moneda = false;
    // A document in the payment's currency is taken at exactly 1, whatever EquivalenciaDR it
    // carries; Documento checks that value separately.
    const auto eq =
        moneda_dr == moneda ? std::optional<Exacto>(Exacto{1, 0}) : Exact(dr, "EquivalenciaDR");
    // ImpPagado / EquivalenciaDR, in units of 10^-12 of the payment's currency.
    const auto q = eq ? Cociente(*pagado, *eq) : std::nullopt;
    if (!q) {
      convertibles = false;
      continue;
    }
    suma_convertida += *q;
    if (moneda_dr == moneda) suma_misma += *q;
  }
  // Monto is compared only when it is readable, every document converted, and there is at least
  // one document.
  if (monto && convertibles && !documentos.empty()) {
    // Monto in units of 10^-12, e.g. "150.5" (n 1505, d 1) becomes 1505·10^11.
    const Entero monto_e = monto->n * Potencia10(kEscala - monto->d);
    if (misma_moneda) {
      // Only a sum larger than Monto is an error; a smaller sum passes.
      if (suma_misma > monto_e) {
        Error("CRP20217", pago, "Monto",
              "la suma de ImpPagado de los documentos (" + TextoCorto(suma_misma) +
                  ") es mayor que el Monto " + pago.GetAttribute("Monto") + ".");
      }
    } else {
      const Entero paso = Potencia10(kEscala - dec_p);
      // Truncates the converted sum to the currency's decimals, e.g. with 2 decimals 100.004999
      // becomes 100.00, so an excess smaller than one cent does not trigger the bounds check.
      const Entero s = suma_convertida / paso * paso;
      if (s > monto_e) {
        // The bounds of each document's share: ImpPagado and EquivalenciaDR
        // each moved by half a unit of their last decimal (and 10^-16).
        Entero inferior = 0, superior = 0;
        bool calculable = true;
        for (const Element& dr : documentos) {
          const auto pagado = Exact(dr, "ImpPagado");
          const bool misma = dr.GetAttribute("MonedaDR") == moneda;
          auto eq = misma ? std::optional<Exacto>(Exacto{1, 0}) : Exact(dr, "EquivalenciaDR");
          // Bounds are worked in 17 decimals; when a document's digits reach 10^17, or a value is
          // missing, the bounds are not worked out and nothing is reported.
          if (!pagado || !eq || pagado->n >= Potencia10(17)) {
            calculable = false;
            break;
          }
          // A document in the payment's currency counts with ten decimals.
          if (misma && documentos.size() > 1) eq = Exacto{Potencia10(10), 10};
          constexpr int k = 17;
          const Entero ip = pagado->n * Potencia10(k - pagado->d);
          const Entero e = eq->n * Potencia10(k - eq->d);
          // Half a unit of the last written decimal, in units of 10^-17, e.g. 0.005 for a value
          // with two decimals.
          const Entero medio_ip = 5 * Potencia10(k - 1 - pagado->d);
          const Entero medio_e = 5 * Potencia10(k - 1 - eq->d);
          const Entero pizca = 10;  // 10^-16
          const Entero escala = Potencia10(dec_p);
          const Entero den_inf = e + medio_e - pizca;
          // An equivalence written as a single unit with no decimals, as in "1", would give zero
          // here, so the window is not worked out.
          const Entero den_sup = e - medio_e;
          if (den_sup <= 0) {
            calculable = false;
            break;
          }
          // Smallest ImpPagado over largest equivalence, truncated, in units of 10^-dec_p.
          // Example: ImpPagado 100.00 and EquivalenciaDR 0.05 with dec_p 2 give 99.995 / 0.055,
          // which is 181809, i.e. 1818.09.
          inferior += (ip - medio_ip) * escala / den_inf;
          const Entero num_sup = (ip + medio_ip - pizca) * escala;
          // Largest ImpPagado over smallest equivalence, rounded up: in the same example 100.005 /
          // 0.045 gives 222234, i.e. 2222.34, so any Monto from 1818.09 to 2222.34 passes.
          superior += num_sup / den_sup + (num_sup % den_sup != 0 ? 1 : 0);
        }
        // Monto in units of 10^-dec_p, truncated; extra decimals are reported by CRP20219.
        const Entero m = monto->n * Potencia10(dec_p) / Potencia10(monto->d);
        // The error needs both conditions: the truncated sum exceeds Monto and Monto lies outside
        // the window.
        if (calculable && (m < inferior || m > superior)) {
          Error("CRP20276", pago, "Monto",
                "el Monto " + pago.GetAttribute("Monto") +
                    " no corresponde a los ImpPagado convertidos con su EquivalenciaDR (suma " +
                    Texto(RedondearEscala(suma_convertida, dec_p), dec_p) +
                    "; con el redondeo se admite de " +
                    Texto({inferior * Potencia10(6 - dec_p), dec_p}, dec_p) + " a " +
                    Texto({superior * Potencia10(6 - dec_p), dec_p}, dec_p) + ").");
        }
      }
    }
  }
  ImpuestosPago(pago);
}

void Recibo::Bancarios(const Element& pago) {
  const std::string forma = pago.GetAttribute("FormaDePagoP");
  // Vigente gives the currently valid catalogue row for the key, or null.
  const Fila* f = c_.Vigente("cfdi_40_formas_pago", forma);
  if (f == nullptr || forma == "99") return;  // the schema, or CRP20212, tells
  const std::string nombre = forma + " (" + std::string((*f)["texto"]) + ")";
  auto no_permitido = [&](std::string_view codigo, std::string_view atributo,
                          std::string_view columna) {
    // Returns true only when it reports; the caller uses this to skip the pattern check of an
    // attribute that is already rejected. An absent attribute, or a row whose column is marked,
    // passes.
    if (!pago.HasAttribute(atributo) || f->Marca(columna)) return false;
    Error(codigo, pago, atributo,
          std::string(atributo) + " no debe existir con FormaDePagoP " + nombre + ".");
    return true;
  };
  // Checks the attribute against the catalogue's pattern; with no value or an empty pattern there
  // is nothing to check.
  auto patron = [&](std::string_view codigo, std::string_view atributo, std::string_view columna) {
    const auto valor = pago.FindAttribute(atributo);
    const std::string p((*f)[columna]);
    if (!valor || p.empty()) return;
    bool cumple = false;
    try {
      // std::regex uses the ECMAScript grammar by default, and regex_match needs the whole value
      // to match; the group makes an alternation in the pattern apply to the whole value.
      cumple = std::regex_match(*valor, std::regex("(?:" + p + ")"));
    } catch (const std::regex_error&) {
      return;  // a pattern of the catalogue this engine does not read
    }
    if (!cumple) {
      Error(codigo, pago, atributo,
            std::string(atributo) + " " + *valor + " no tiene la forma que pide FormaDePagoP " +
                nombre + " (" + p + ").");
    }
  };
  no_permitido("CRP20221", "RfcEmisorCtaOrd", "permite_banco_ordenante_rfc");
  if (const auto rfc = pago.FindAttribute("RfcEmisorCtaOrd")) {
    // The foreign RFC requires the foreign bank's name; any other RFC gets only a notice.
    if (*rfc == kRfcExtranjero) {
      if (!pago.HasAttribute("NomBancoOrdExt")) {
        Error("CRP20223", pago, "NomBancoOrdExt",
              "con RfcEmisorCtaOrd XEXX010101000 (banco extranjero) el NomBancoOrdExt es "
              "obligatorio.");
      }
    } else {
      c_.informe.Aviso("CRP20222", NombrePago(pago) + ": el RfcEmisorCtaOrd " + *rfc +
                                       " no se busca en la lista de RFC inscritos del SAT (dato "
                                       "que solo tiene el PAC).");
    }
  }
  if (!no_permitido("CRP20224", "CtaOrdenante", "permite_cuenta_ordenante")) {
    patron("CRP20225", "CtaOrdenante", "patron_cuenta_ordenante");
  }
  no_permitido("CRP20227", "RfcEmisorCtaBen", "permite_banco_beneficiario_rfc");
  if (!no_permitido("CRP20228", "CtaBeneficiario", "permite_cuenta_beneficiario")) {
    patron("CRP20226", "CtaBeneficiario", "patron_cuenta_beneficiario");
  }
  // Read before TipoCadPago's own rule, so the three companions are still checked when TipoCadPago
  // is itself reported.
  const bool cadena = pago.HasAttribute("TipoCadPago");
  no_permitido("CRP20229", "TipoCadPago", "permite_tipo_cadena_pago");
  const struct {
    std::string_view atributo, obligatorio, prohibido;
  } kCompanias[] = {{"CertPago", "CRP20230", "CRP20231"},
                    {"CadPago", "CRP20232", "CRP20233"},
                    {"SelloPago", "CRP20234", "CRP20235"}};
  // All or nothing: with TipoCadPago each of the three is required, and without it each is
  // forbidden; each is reported under its own code.
  for (const auto& k : kCompanias) {
    const bool hay = pago.HasAttribute(k.atributo);
    if (cadena && !hay) {
      Error(k.obligatorio, pago, k.atributo,
            std::string(k.atributo) + " es obligatorio cuando existe TipoCadPago.");
    } else if (!cadena && hay) {
      Error(k.prohibido, pago, k.atributo,
            std::string(k.atributo) + " no debe existir sin TipoCadPago.");
    }
  }
}

// Checks one related document: currency and equivalence, balance arithmetic, the ObjetoImpDR key
// against the ImpuestosDR node, and which taxes each object key admits.
void Recibo::Documento(const Element& dr, const std::string& moneda_p) {
  const std::string moneda = dr.GetAttribute("MonedaDR");
  if (moneda == "XXX") {
    Error("CRP20236", dr, "MonedaDR",
          "MonedaDR no puede ser XXX: indique la moneda del documento pagado.");
  }
  const auto eq = dr.FindAttribute("EquivalenciaDR");
  if (moneda != moneda_p && !eq) {
    Error("CRP20237", dr, "EquivalenciaDR",
          "la EquivalenciaDR es obligatoria: el documento está en " + moneda + " y el pago en " +
              moneda_p + ".");
  } else if (moneda == moneda_p && eq) {
    const auto x = LeerExacto(*eq);
    // Exactly 1 in any writing: "1", "1.0" and "1.0000000000" have n = 10^d; "1.5" or unreadable
    // text is reported.
    if (!x || x->n != Potencia10(x->d)) {
      Error("CRP20238", dr, "EquivalenciaDR",
            "con MonedaDR igual a MonedaP (" + moneda + ") la EquivalenciaDR debe ser 1 y es " +
                *eq + ".");
    }
  }
  int dec = DecimalesDe(moneda);
  const auto ant = Exact(dr, "ImpSaldoAnt");
  const auto pagado = Exact(dr, "ImpPagado");
  if (ant && ant->n <= 0)
    Error("CRP20239", dr, "ImpSaldoAnt", "ImpSaldoAnt debe ser mayor que cero.");
  // With XXX the currency gives no decimal count; six, the precision of a Decimal, is used, so
  // only more than six decimals are reported.
  if (moneda == "XXX") dec = 6;  // told by CRP20236
  MasDecimales("CRP20240", dr, "ImpSaldoAnt", dec);
  if (pagado && pagado->n <= 0)
    Error("CRP20241", dr, "ImpPagado", "ImpPagado debe ser mayor que cero.");
  MasDecimales("CRP20242", dr, "ImpPagado", dec);
  MasDecimales("CRP20243", dr, "ImpSaldoInsoluto", dec);
  const auto a = Numero(dr, "ImpSaldoAnt");
  const auto p = Numero(dr, "ImpPagado");
  const auto i = Numero(dr, "ImpSaldoInsoluto");
  if (a && p && i) {
    // Example: ImpSaldoAnt 1000.00 and ImpPagado 400.50 expect 599.50, printed with the largest of
    // the currency's and the operands' decimal counts.
    const Decimal esperado = *a - *p;
    const int d = std::max({dec, a->decimales, p->decimales});
    // A negative expected balance gets the overpayment message in place of a mismatch.
    if (i->millonesimas < 0 || esperado.millonesimas < 0) {
      Error("CRP20244", dr, "ImpSaldoInsoluto",
            "ImpSaldoInsoluto no puede ser negativo: se pagó más que el saldo anterior "
            "(ImpSaldoAnt " +
                dr.GetAttribute("ImpSaldoAnt") + ", ImpPagado " + dr.GetAttribute("ImpPagado") +
                ").");
    } else if (*i != esperado) {
      Error("CRP20244", dr, "ImpSaldoInsoluto",
            "ImpSaldoInsoluto " + dr.GetAttribute("ImpSaldoInsoluto") +
                " no es ImpSaldoAnt − ImpPagado (" + Texto(esperado, d) + ").");
    }
  }
  const std::string objeto = dr.GetAttribute("ObjetoImpDR");
  const Element impuestos = dr.FirstChildSameNs("ImpuestosDR");
  // Only a valid key goes on to the node rules; 06, 07 and 08 are in neither list, so with them
  // the node may or may not be present.
  if (c_.Vigente("cfdi_40_objetos_impuestos", objeto) == nullptr) {
    Error("CRP20245", dr, "ObjetoImpDR",
          "ObjetoImpDR (" + objeto + ") no es una clave vigente del catálogo c_ObjetoImp.");
  } else if (objeto == "02" && !impuestos) {
    Error("CRP20246", dr, "ObjetoImpDR", "con ObjetoImpDR 02 debe existir el nodo ImpuestosDR.");
  } else if (Es(objeto, {"01", "03", "04", "05"}) && impuestos) {
    Error("CRP20247", dr, "ObjetoImpDR",
          "con ObjetoImpDR " + objeto + " no debe existir el nodo ImpuestosDR.");
  }
  // Runs whenever the node exists, even when its presence was just reported.
  if (impuestos) ImpuestosDocumento(dr);
  // IVA and IEPS outside the object keys that exclude them.
  if (Es(objeto, {"06", "07", "08"})) {
    bool iva = false, ieps_traslado = false, ieps_no_admitido = false;
    if (impuestos) {
      for (const Element& t :
           impuestos.FirstChildSameNs("TrasladosDR").ChildrenSameNs("TrasladoDR")) {
        const std::string imp = t.GetAttribute("ImpuestoDR");
        iva = iva || imp == "002";
        if (imp == "003") {
          ieps_traslado = true;
          if (objeto != "07") ieps_no_admitido = true;
        }
      }
      for (const Element& r :
           impuestos.FirstChildSameNs("RetencionesDR").ChildrenSameNs("RetencionDR")) {
        const std::string imp = r.GetAttribute("ImpuestoDR");
        iva = iva || imp == "002";
        if (imp == "003" && objeto != "07") ieps_no_admitido = true;
      }
    }
    // At most one of the two errors is given for a document.
    if (objeto == "07" && (iva || !ieps_traslado)) {
      Error("CRP20279", dr, "ObjetoImpDR",
            "con ObjetoImpDR 07 no puede haber IVA (002) y debe haber un TrasladoDR de IEPS "
            "(003).");
    } else if (objeto != "07" && (iva || ieps_no_admitido)) {
      Error("CRP20278", dr, "ObjetoImpDR",
            "con ObjetoImpDR " + objeto +
                " no puede haber traslados ni retenciones de IVA (002) "
                "ni de IEPS (003).");
    }
  }
}

void Recibo::ImpuestosDocumento(const Element& dr) {
  const Element impuestos = dr.FirstChildSameNs("ImpuestosDR");
  const Element traslados = impuestos.FirstChildSameNs("TrasladosDR");
  const Element retenciones = impuestos.FirstChildSameNs("RetencionesDR");
  // The node is reported when empty, but its lines are still checked.
  if (!traslados && !retenciones) {
    Error("CRP20248", dr, "", "el nodo ImpuestosDR debe tener TrasladosDR, RetencionesDR o ambos.");
  }
  for (const Element& r : retenciones.ChildrenSameNs("RetencionDR")) {
    // One failing line in any document of the payment makes its tax sums unreadable for
    // ImpuestosPago.
    if (!ImpuestoDR(r, false)) impuestos_legibles_ = false;
  }
  for (const Element& t : traslados.ChildrenSameNs("TrasladoDR")) {
    if (!ImpuestoDR(t, true)) impuestos_legibles_ = false;
  }
}

// Order: base, tax key, factor key, the Exento rules, required fields, catalogue rate, then
// ImporteDR against base × rate. The first key failure returns false; an ImporteDR mismatch
// returns true, so the line is still summed.
bool Recibo::ImpuestoDR(const Element& e, bool traslado) {
  const std::string impuesto = e.GetAttribute("ImpuestoDR");
  const std::string factor = e.GetAttribute("TipoFactorDR");
  const auto base = Numero(e, "BaseDR");
  // Only a readable base is tested here; one that is absent or unreadable goes on unchecked.
  if (base && base->millonesimas <= 0) {
    Error(traslado ? "CRP20255" : "CRP20249", e, "BaseDR", "BaseDR debe ser mayor que cero.");
    return false;
  }
  if (c_.Vigente("cfdi_40_impuestos", impuesto) == nullptr) {
    Error(traslado ? "CRP20256" : "CRP20250", e, "ImpuestoDR",
          "ImpuestoDR (" + impuesto + ") no es una clave vigente del catálogo c_Impuesto.");
    return false;
  }
  if (c_.Vigente("cfdi_40_tipos_factores", factor) == nullptr) {
    Error(traslado ? "CRP20257" : "CRP20251", e, "TipoFactorDR",
          "TipoFactorDR (" + factor + ") no es una clave vigente del catálogo c_TipoFactor.");
    return false;
  }
  const auto tasa = e.FindAttribute("TasaOCuotaDR");
  const bool hay_importe = e.HasAttribute("ImporteDR");
  if (!traslado && factor == "Exento") {
    Error("CRP20252", e, "TipoFactorDR", "una retención no puede tener TipoFactorDR Exento.");
    return false;
  }
  if (traslado && factor == "Exento") {
    if (tasa || hay_importe) {
      Error("CRP20258", e, "TipoFactorDR",
            "con TipoFactorDR Exento no deben existir TasaOCuotaDR ni ImporteDR.");
      return false;
    }
    // An exempt transfer has no rate or amount, so its base is not compared with anything.
    return true;
  }
  if (traslado && (!tasa || !hay_importe)) {
    Error("CRP20259", e, "TipoFactorDR",
          "con TipoFactorDR " + factor + " son obligatorios TasaOCuotaDR e ImporteDR.");
    return false;
  }
  if (!tasa) return true;  // a retention: the schema requires it
  if (!TasaPermitida(c_, impuesto, factor, *tasa, traslado)) {
    Error(traslado ? "CRP20260" : "CRP20253", e, "TasaOCuotaDR",
          "TasaOCuotaDR " + *tasa + " no está en el catálogo c_TasaOCuota para el impuesto " +
              impuesto + " con TipoFactorDR " + factor + ".");
    return false;
  }
  const auto t = LeerDecimal(*tasa);
  const auto importe = Numero(e, "ImporteDR");
  // If the base, rate or amount cannot be read, the arithmetic is skipped and the line counts as
  // valid.
  if (!base || !t || !importe) return true;
  // The accepted range comes from VentanaProducto for base × rate at the ImporteDR's own decimals,
  // and the message prints those bounds.
  const auto v = VentanaProducto(*base, *t, true, importe->decimales);
  if (v && !v->Contiene(*importe)) {
    Error(traslado ? "CRP20261" : "CRP20254", e, "ImporteDR",
          "ImporteDR " + e.GetAttribute("ImporteDR") + " no corresponde a BaseDR × TasaOCuotaDR (" +
              "se admite de " + Texto(v->inferior, importe->decimales) + " a " +
              Texto(v->superior, importe->decimales) + ").");
  }
  return true;
}

// The payment's tax summary against its documents' taxes, each converted to
// the payment's currency with its EquivalenciaDR.
void Recibo::ImpuestosPago(const Element& pago) {
  // base and importe are in units of 10^-12 of the payment's currency; terminos counts the lines
  // summed and sets the tolerance.
  struct Suma {
    Entero base = 0, importe = 0;
    int terminos = 0;
    bool exento = false;
  };
  std::map<std::string, Suma> traslados, retenciones;
  // Starts false when any document line broke a key rule, so no sum is compared for this payment.
  bool calculable = impuestos_legibles_;
  const std::string moneda_p = pago.GetAttribute("MonedaP");
  for (const Element& dr : pago.ChildrenSameNs("DoctoRelacionado")) {
    const Element imp = dr.FirstChildSameNs("ImpuestosDR");
    if (!imp) continue;
    const auto eq = dr.GetAttribute("MonedaDR") == moneda_p ? std::optional<Exacto>(Exacto{1, 0})
                                                            : Exact(dr, "EquivalenciaDR");
    // An absent attribute adds 0; one that is present but cannot be read or converted adds 0 and
    // stops the comparisons.
    auto convertido = [&](const Element& e, std::string_view atributo) -> Entero {
      const auto x = Exact(e, atributo);
      const auto q = x && eq ? Cociente(*x, *eq) : std::nullopt;
      if (e.HasAttribute(atributo) && !q) calculable = false;
      return q ? *q : 0;
    };
    for (const Element& t : imp.FirstChildSameNs("TrasladosDR").ChildrenSameNs("TrasladoDR")) {
      // Grouped by the Grupo key, so lines written "0.16" and "0.160000" add together.
      Suma& s = traslados[Grupo(t, "DR")];
      s.base += convertido(t, "BaseDR");
      s.importe += convertido(t, "ImporteDR");
      s.exento = t.GetAttribute("TipoFactorDR") == "Exento";
      ++s.terminos;
    }
    for (const Element& r : imp.FirstChildSameNs("RetencionesDR").ChildrenSameNs("RetencionDR")) {
      // Retentions are grouped by tax only.
      Suma& s = retenciones[r.GetAttribute("ImpuestoDR")];
      s.importe += convertido(r, "ImporteDR");
      ++s.terminos;
    }
  }
  const Element resumen = pago.FirstChildSameNs("ImpuestosP");
  // The rate for the MXN totals: 1 for MXN, otherwise TipoCambioP; without it the summary values
  // are not added.
  const auto tc = pago.GetAttribute("MonedaP") == "MXN"
                      ? std::optional<Decimal>(Decimal{1000000, 0})
                      : Numero(pago, "TipoCambioP");
  if (!tc) totales_calculables_ = false;

  // Each converted sum may be off by the rounding of each term to six
  // decimals, up or down.
  auto cuadra = [&](const Element& e, std::string_view atributo, const Suma& s, Entero esperado) {
    const auto v = Numero(e, atributo);
    if (!v || !calculable) return true;
    const Entero dif = EnEscala(*v) - esperado;
    const Entero tolerancia = Potencia10(kEscala - 6) * std::max(1, s.terminos);
    return -tolerancia < dif && dif < tolerancia;
  };
  auto como_texto = [](Entero v) { return Texto(RedondearEscala(v, 6), 6); };

  // Retenciones.
  std::set<std::string> vistos;
  for (const Element& r : resumen.FirstChildSameNs("RetencionesP").ChildrenSameNs("RetencionP")) {
    // Set for every RetencionP, including invalid ones, so the presence rule in Totales applies.
    retencion_p_ = true;
    const std::string imp = r.GetAttribute("ImpuestoP");
    if (c_.Vigente("cfdi_40_impuestos", imp) == nullptr) {
      Error("CRP20262", r, "ImpuestoP",
            "ImpuestoP (" + imp + ") no es una clave vigente del catálogo c_Impuesto.");
      calculable = false;
      totales_calculables_ = false;
      continue;
    }
    // Repeated taxes after the first are reported and skipped: they are neither compared nor added
    // to the MXN sums.
    if (!vistos.insert(imp).second) {
      Error("CRP20263", r, "ImpuestoP",
            "hay más de una RetencionP del impuesto " + imp + ": debe haber una por impuesto.");
      continue;
    }
    const auto it = retenciones.find(imp);
    // A tax that the documents do not carry sums to zero, so any ImporteP above 0.000001 fails.
    const Suma s = it == retenciones.end() ? Suma{} : it->second;
    if (!cuadra(r, "ImporteP", s, s.importe)) {
      Error("CRP20265", r, "ImporteP",
            "ImporteP " + r.GetAttribute("ImporteP") +
                " no es la suma de los ImporteDR retenidos del impuesto " + imp +
                " convertidos con su EquivalenciaDR (" + como_texto(s.importe) + ").");
    }
    if (const auto v = Numero(r, "ImporteP"); v && tc) {
      // Adds the summary's own ImporteP times the rate, in units of 10^-12 pesos, for each tax.
      retenciones_mxn_[imp] += v->millonesimas * tc->millonesimas;
    }
  }
  for (const auto& [imp, s] : retenciones) {
    // A tax the documents carry but the summary lacks is reported only while the sums are
    // comparable.
    if (calculable && vistos.count(imp) == 0) {
      Error("CRP20265", pago, "",
            "falta la RetencionP del impuesto " + imp + " (" + como_texto(s.importe) +
                "): los documentos pagados tienen esa retención.");
    }
  }

  // Traslados.
  vistos.clear();
  for (const Element& t : resumen.FirstChildSameNs("TrasladosP").ChildrenSameNs("TrasladoP")) {
    const std::string imp = t.GetAttribute("ImpuestoP");
    const std::string factor = t.GetAttribute("TipoFactorP");
    if (c_.Vigente("cfdi_40_impuestos", imp) == nullptr) {
      Error("CRP20270", t, "ImpuestoP",
            "ImpuestoP (" + imp + ") no es una clave vigente del catálogo c_Impuesto.");
      calculable = false;
      totales_calculables_ = false;
      continue;
    }
    const auto tasa = t.FindAttribute("TasaOCuotaP");
    // Exento has no rate; an absent rate is left to the schema.
    if (factor != "Exento" && tasa && !TasaPermitida(c_, imp, factor, *tasa, true)) {
      Error("CRP20272", t, "TasaOCuotaP",
            "TasaOCuotaP " + *tasa + " no está en el catálogo c_TasaOCuota para el impuesto " +
                imp + " con TipoFactorP " + factor + ".");
      calculable = false;
      totales_calculables_ = false;
      continue;
    }
    const std::string grupo = Grupo(t, "P");
    // Duplicates are found by the full key, so two TrasladoP of IVA at different rates are both
    // allowed.
    if (!vistos.insert(grupo).second) {
      Error("CRP20271", t, "ImpuestoP",
            "hay más de un TrasladoP de " + grupo +
                ": debe haber uno por impuesto, tipo de factor y tasa.");
      continue;
    }
    if (imp == "002") {
      traslado_iva_ = true;
      if (factor != "Exento") traslado_iva_no_exento_ = true;
    }
    const auto it = traslados.find(grupo);
    const Suma s = it == traslados.end() ? Suma{} : it->second;
    // An exempt summary line is compared on BaseP only, against the BaseDR of the documents'
    // exempt lines.
    if (factor == "Exento") {
      if (tasa || t.HasAttribute("ImporteP")) {
        Error("CRP20266", t, "TipoFactorP",
              "con TipoFactorP Exento solo van BaseP, ImpuestoP y TipoFactorP.");
      }
      if (!cuadra(t, "BaseP", s, s.base)) {
        Error("CRP20269", t, "BaseP",
              "BaseP " + t.GetAttribute("BaseP") +
                  " no es la suma de los BaseDR exentos convertidos con su EquivalenciaDR (" +
                  como_texto(s.base) + ").");
      }
    } else {
      if (!cuadra(t, "BaseP", s, s.base)) {
        Error("CRP20268", t, "BaseP",
              "BaseP " + t.GetAttribute("BaseP") + " no es la suma de los BaseDR de " + grupo +
                  " convertidos con su EquivalenciaDR (" + como_texto(s.base) + ").");
      }
      if (!cuadra(t, "ImporteP", s, s.importe)) {
        Error("CRP20274", t, "ImporteP",
              "ImporteP " + t.GetAttribute("ImporteP") + " no es la suma de los ImporteDR de " +
                  grupo + " convertidos con su EquivalenciaDR (" + como_texto(s.importe) + ").");
      }
    }
    // Bases and amounts in pesos are added by group key; an exempt group has no ImporteP, so only
    // its base is added.
    if (tc) {
      if (const auto b = Numero(t, "BaseP"))
        bases_mxn_[grupo] += b->millonesimas * tc->millonesimas;
      if (const auto i = Numero(t, "ImporteP")) {
        importes_mxn_[grupo] += i->millonesimas * tc->millonesimas;
      }
    }
  }
  for (const auto& [grupo, s] : traslados) {
    // A group the documents carry but the summary lacks is reported against the Pago node.
    if (calculable && vistos.count(grupo) == 0) {
      Error("CRP20268", pago, "",
            "falta el TrasladoP de " + grupo + " (BaseP " + como_texto(s.base) +
                "): los documentos pagados tienen ese traslado.");
    }
  }
}

// Totales: each total in MXN, the payments' values × TipoCambioP rounded to
// cents. A total for which there is no data may be absent.
void Recibo::Totales() {
  // Compares each peso total with the sums built by Pago and ImpuestosPago; its presence rules
  // depend only on the flags, but its value rules need totales_calculables_.
  const Element totales = pagos_.FirstChildSameNs("Totales");
  if (!totales) return;  // the schema requires it
  auto revisa = [&](std::string_view codigo, std::string_view atributo, Entero esperado,
                    bool hay_datos) {
    const auto v = Numero(totales, atributo);
    if (!totales_calculables_) return;
    // Rounded half up to cents, e.g. 1750.005 pesos becomes 1750.01, then compared with the
    // written value.
    const Decimal e = RedondearEscala(esperado, 2);
    if (!v) {
      if (hay_datos) {
        Error(codigo, totales, atributo,
              std::string(atributo) + " falta y debe ser " + Texto(e, 2) + ".");
      }
      return;
    }
    if (*v != e) {
      Error(codigo, totales, atributo,
            std::string(atributo) + " " + totales.GetAttribute(atributo) +
                " no es la suma de los pagos en pesos (" + Texto(e, 2) + ").");
    }
  };
  // Whether any total of each family is written; used both by the presence rules and to decide
  // when a single missing total is reported.
  const bool alguna_retencion_total = totales.HasAttribute("TotalRetencionesIVA") ||
                                      totales.HasAttribute("TotalRetencionesISR") ||
                                      totales.HasAttribute("TotalRetencionesIEPS");
  const bool alguna_base_total = totales.HasAttribute("TotalTrasladosBaseIVA16") ||
                                 totales.HasAttribute("TotalTrasladosBaseIVA8") ||
                                 totales.HasAttribute("TotalTrasladosBaseIVA0") ||
                                 totales.HasAttribute("TotalTrasladosBaseIVAExento");
  const bool algun_impuesto_total = totales.HasAttribute("TotalTrasladosImpuestoIVA16") ||
                                    totales.HasAttribute("TotalTrasladosImpuestoIVA8") ||
                                    totales.HasAttribute("TotalTrasladosImpuestoIVA0");
  if (retencion_p_ && !alguna_retencion_total) {
    Error("CRP20264", totales, "",
          "hay retenciones en los pagos y falta TotalRetencionesIVA, TotalRetencionesISR o "
          "TotalRetencionesIEPS.");
  }
  if (traslado_iva_ && !alguna_base_total) {
    Error("CRP20267", totales, "",
          "hay traslados de IVA en los pagos y falta TotalTrasladosBaseIVA16, "
          "TotalTrasladosBaseIVA8, TotalTrasladosBaseIVA0 o TotalTrasladosBaseIVAExento.");
  }
  if (traslado_iva_no_exento_ && !algun_impuesto_total) {
    Error("CRP20273", totales, "",
          "hay traslados de IVA en los pagos y falta TotalTrasladosImpuestoIVA16, "
          "TotalTrasladosImpuestoIVA8 o TotalTrasladosImpuestoIVA0.");
  }
  auto en = [](const std::map<std::string, Entero>& m, const std::string& clave) {
    const auto it = m.find(clave);
    return std::make_pair(it == m.end() ? Entero{0} : it->second, it != m.end());
  };
  // Each total names its map and key; the keys use Grupo's six-decimal form, so only IVA at 16, 8
  // and 0 percent and exempt IVA are looked up, and other groups are not totalled.
  const struct {
    std::string_view codigo, atributo;
    const std::map<std::string, Entero>* mapa;
    std::string clave;
    bool presencia;  // a missing total with data is the presence rule's when none is there
  } kTotales[] = {
      {"CRP20201", "TotalRetencionesIVA", &retenciones_mxn_, "002", alguna_retencion_total},
      {"CRP20202", "TotalRetencionesISR", &retenciones_mxn_, "001", alguna_retencion_total},
      {"CRP20203", "TotalRetencionesIEPS", &retenciones_mxn_, "003", alguna_retencion_total},
      {"CRP20204", "TotalTrasladosBaseIVA16", &bases_mxn_, "002|Tasa|0.160000", alguna_base_total},
      {"CRP20205", "TotalTrasladosImpuestoIVA16", &importes_mxn_, "002|Tasa|0.160000",
       algun_impuesto_total},
      {"CRP20206", "TotalTrasladosBaseIVA8", &bases_mxn_, "002|Tasa|0.080000", alguna_base_total},
      {"CRP20207", "TotalTrasladosImpuestoIVA8", &importes_mxn_, "002|Tasa|0.080000",
       algun_impuesto_total},
      {"CRP20208", "TotalTrasladosBaseIVA0", &bases_mxn_, "002|Tasa|0.000000", alguna_base_total},
      {"CRP20209", "TotalTrasladosImpuestoIVA0", &importes_mxn_, "002|Tasa|0.000000",
       algun_impuesto_total},
      {"CRP20210", "TotalTrasladosBaseIVAExento", &bases_mxn_, "002|Exento", alguna_base_total},
  };
  for (const auto& t : kTotales) {
    const auto [valor, hay] = en(*t.mapa, t.clave);
    // Example: payments with IVA at 16 percent and no base total at all give only CRP20267, not
    // CRP20204 as well.
    revisa(t.codigo, t.atributo, valor, hay && t.presencia);
  }
  // MontoTotalPagos is always expected while the totals can be worked out.
  revisa("CRP20211", "MontoTotalPagos", montos_mxn_, true);
}

// The receipt's own fixed values.
void Comprobante(Contexto& c, bool con_complemento) {
  const Element& comp = c.comprobante;
  auto error = [&](std::string_view codigo, const Element& e, std::string_view atributo,
                   const std::string& mensaje) {
    c.informe.Error(std::string(codigo), mensaje, e, std::string(atributo));
  };
  // With type P but no complement these checks still run, with con_complemento false.
  if (con_complemento && c.tipo != "P") {
    error("CRP20101", comp, "TipoDeComprobante",
          "Con el complemento de pagos el TipoDeComprobante debe ser P y es " + c.tipo + ".");
  }
  if (comp.GetAttribute("Exportacion") != "01") {
    error("CRP20102", comp, "Exportacion",
          "Un recibo de pago lleva Exportacion 01 y este lleva " +
              comp.GetAttribute("Exportacion") + ".");
  }
  // Passes when the value is absent or unreadable; only a readable nonzero value is reported.
  auto cero = [&](const Element& e, std::string_view codigo, std::string_view atributo,
                  const std::string& quien) {
    const auto v = Numero(e, atributo);
    if (v && v->millonesimas != 0) {
      error(codigo, e, atributo,
            quien + ": en un recibo de pago " + std::string(atributo) + " debe ser 0 y es " +
                e.GetAttribute(atributo) + ".");
    }
  };
  // Any presence is reported, whatever the value.
  auto ausente = [&](const Element& e, std::string_view codigo, std::string_view atributo,
                     const std::string& quien) {
    if (e.HasAttribute(atributo)) {
      error(codigo, e, atributo,
            quien + ": en un recibo de pago no debe existir " + std::string(atributo) + " (" +
                e.GetAttribute(atributo) + ").");
    }
  };
  cero(comp, "CRP20103", "SubTotal", "Comprobante");
  if (comp.GetAttribute("Moneda") != "XXX") {
    error("CRP20104", comp, "Moneda",
          "Un recibo de pago lleva Moneda XXX y este lleva " + comp.GetAttribute("Moneda") + ".");
  }
  ausente(comp, "CRP20105", "FormaPago", "Comprobante");
  ausente(comp, "CRP20106", "MetodoPago", "Comprobante");
  ausente(comp, "CRP20107", "CondicionesDePago", "Comprobante");
  ausente(comp, "CRP20108", "Descuento", "Comprobante");
  ausente(comp, "CRP20109", "TipoCambio", "Comprobante");
  cero(comp, "CRP20110", "Total", "Comprobante");
  // The SAT's filling guide gives a receipt the use "Pagos", but no rule of
  // the error matrices asks for it and the SAT stamps receipts with other
  // uses: a note, not an error.
  const Element receptor = comp.FirstChildSameNs("Receptor");
  if (receptor && receptor.GetAttribute("UsoCFDI") != "CP01") {
    c.informe.Aviso("CRP20999",
                    "Receptor: la guía de llenado pide UsoCFDI CP01 (Pagos) en un recibo de pago "
                    "y este lleva " +
                        receptor.GetAttribute("UsoCFDI") + "; el PAC lo acepta.");
  }

  const Element conceptos = comp.FirstChildSameNs("Conceptos");
  const std::vector<Element> lista =
      conceptos ? conceptos.ChildrenSameNs("Concepto") : std::vector<Element>();
  // With no Conceptos node the error is placed on the Comprobante; with any count other than one
  // the concept rules are skipped.
  if (lista.size() != 1) {
    error("CRP20111", conceptos ? conceptos : comp, "",
          "Un recibo de pago lleva exactamente un Concepto y este lleva " +
              std::to_string(lista.size()) + ".");
    return;
  }
  const Element& k = lista[0];
  const std::string quien = "Concepto";
  // Any child node other than ACuentaTerceros is reported, and Impuestos gets its own code.
  for (const Element& h : k.Children()) {
    const std::string local = h.LocalName();
    if (local == "Impuestos") {
      error("CRP20123", h, "", "Concepto: en un recibo de pago no debe existir el nodo Impuestos.");
    } else if (local != "ACuentaTerceros") {
      error("CRP20112", h, "",
            "Concepto: en un recibo de pago el concepto no lleva el nodo " + local +
                " (solo puede llevar ACuentaTerceros).");
    }
  }
  auto igual = [&](std::string_view codigo, std::string_view atributo, std::string_view valor) {
    if (k.GetAttribute(atributo) != valor) {
      error(codigo, k, atributo,
            "Concepto: en un recibo de pago " + std::string(atributo) + " debe ser \"" +
                std::string(valor) + "\" y es \"" + k.GetAttribute(atributo) + "\".");
    }
  };
  igual("CRP20113", "ClaveProdServ", "84111506");
  ausente(k, "CRP20114", "NoIdentificacion", quien);
  // Unlike cero, an absent or unreadable Cantidad is reported as well.
  if (const auto cantidad = Numero(k, "Cantidad"); !cantidad || cantidad->millonesimas != 1000000) {
    error("CRP20115", k, "Cantidad",
          "Concepto: en un recibo de pago Cantidad debe ser 1 y es " + k.GetAttribute("Cantidad") +
              ".");
  }
  igual("CRP20116", "ClaveUnidad", "ACT");
  ausente(k, "CRP20117", "Unidad", quien);
  igual("CRP20118", "Descripcion", "Pago");
  cero(k, "CRP20119", "ValorUnitario", quien);
  cero(k, "CRP20120", "Importe", quien);
  ausente(k, "CRP20121", "Descuento", quien);
  igual("CRP20122", "ObjetoImp", "01");
}

}  // namespace

// Collects Pagos nodes, matched by namespace and local name, from every Complemento. Then it
// checks the receipt's fixed values and, when there is at least one, the first Pagos node.
void ReglasPagos(Contexto& c) {
  std::vector<Element> pagos;
  for (const Element& comp : c.comprobante.ChildrenSameNs("Complemento")) {
    for (const Element& h : comp.Children()) {
      if (h.NamespaceUri() == kNsPagos20 && h.LocalName() == "Pagos") pagos.push_back(h);
    }
  }
  // Neither a complement nor type P: these rules do not apply.
  if (pagos.empty() && c.tipo != "P") return;
  Comprobante(c, !pagos.empty());
  // No complement ends the checks; with several, the error is given and only the first is checked.
  if (pagos.size() != 1) {
    c.informe.Error("CRP20999",
                    pagos.empty()
                        ? "Un comprobante de tipo P debe llevar el complemento de pagos 2.0 "
                          "(pago20:Pagos) en Complemento."
                        : "El comprobante lleva " + std::to_string(pagos.size()) +
                              " complementos de pagos 2.0; debe llevar uno solo.",
                    c.comprobante);
    if (pagos.empty()) return;
  }
  Recibo(c, pagos[0]).Revisar();
}

}  // namespace zorbel::sat

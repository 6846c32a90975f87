/*
 * Reads a stored CFDI 4.0 invoice into what a credit note needs, and checks a note against it.
 * LeerConceptosFacturados reads each concept's key, quantity, price, base net of discount and tax
 * profile, using PerfilDelConcepto. RepartirImporte takes that result and splits a note's amount
 * over the concepts, grouped by profile. ProblemaLineasDeLaFactura takes it as well and checks a
 * note's lines per key. It subtracts the `devuelto` map that CantidadesDevueltas sums from earlier
 * notes. Figures are raw integers, and a Decimal's raw value is 100 times a Currency's raw value
 * for the same figure, which Dinero and PrecioMaximo rely on.
 */
#include "facturacion/notas_credito.h"

#include <algorithm>
#include <tuple>

#include "cfdi/cfd.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;
using util::Decimal;
using util::Trim;

// A 128-bit integer, so that the product of two raw figures (units times base, base times unit)
// does not overflow int64_t before it is divided back down.
__extension__ using i128 = __int128;  // GCC and Clang

std::string Atributo(const cfdi::xml::Element& e, std::string_view nombre) {
  // A missing attribute reads as empty text, and callers treat that as absent: a blank Descuento
  // means zero, a blank ObjetoImp means 01, and a blank key is left out of what was sold.
  return e.FindAttribute(nombre).value_or("");
}

// A figure of the document as money: rounded half up to four decimals.
std::optional<Currency> Dinero(const std::string& texto) {
  const std::optional<Decimal> d = Decimal::Parse(Trim(texto));
  // Negative figures are refused as well as unreadable ones, so an accepted Importe or Descuento
  // is never below zero.
  if (!d || d->raw() < 0) return std::nullopt;
  // A Decimal raw has two more digits than a Currency raw, so adding 50 before dividing by 100
  // rounds half up: 12.345650 becomes 12.3457, and 12.345649 becomes 12.3456.
  return Currency::FromRaw((d->raw() + 50) / 100);
}

// The profile of one concept from its tax lines; why not, or empty.
std::string PerfilDelConcepto(const cfdi::xml::Element& c, PerfilImpuestos* p) {
  p->ObjetoImp = Atributo(c, "ObjetoImp");
  if (p->ObjetoImp.empty()) p->ObjetoImp = "01";
  // Only object 02 reads its tax lines; any other value yields a profile holding just ObjetoImp,
  // with no error.
  if (p->ObjetoImp != "02") return {};
  const cfdi::xml::Element impuestos = c.FirstChildSameNs("Impuestos");
  bool iva = false;
  if (impuestos) {
    // Transfers are read first, then withholdings. A missing group is skipped, and a missing
    // Impuestos leaves no IVA, which is refused below.
    for (const char* grupo : {"Traslados", "Retenciones"}) {
      const bool retencion = std::string_view(grupo) == "Retenciones";
      const cfdi::xml::Element g = impuestos.FirstChildSameNs(grupo);
      if (!g) continue;
      for (const cfdi::xml::Element& i : g.ChildrenSameNs(retencion ? "Retencion" : "Traslado")) {
        const std::string impuesto = Atributo(i, "Impuesto");
        const std::string factor = Atributo(i, "TipoFactor");
        // An exempt IVA transfer has no rate, so it is handled before the rate check; it marks the
        // profile exempt and counts as its IVA.
        if (!retencion && impuesto == "002" && factor == "Exento") {
          p->IVAExento = iva = true;
          continue;
        }
        const std::optional<Decimal> tasa = Decimal::Parse(Atributo(i, "TasaOCuota"));
        // Any other tax line must be a readable rate of type Tasa. A Cuota, or an exempt tax other
        // than transferred IVA, returns a reason naming the tax code and factor.
        if (factor != "Tasa" || !tasa) {
          return "tiene un impuesto " + impuesto + " de tipo " + factor +
                 " que una nota de crédito no sabe reflejar";
        }
        // Each tax code maps to one field of the profile; a second line of the same tax overwrites
        // the first.
        if (!retencion && impuesto == "002") {
          p->TasaIVA = *tasa;
          iva = true;
        } else if (!retencion && impuesto == "003") {
          p->TasaIEPS = *tasa;
        } else if (retencion && impuesto == "002") {
          p->TasaRetIVA = *tasa;
        } else if (retencion && impuesto == "001") {
          p->TasaRetISR = *tasa;
        } else {
          return "tiene un impuesto " + impuesto + " que una nota de crédito no sabe reflejar";
        }
      }
    }
  }
  // A concept of object 02 must carry IVA, either exempt or at a rate.
  if (!iva) return "es objeto de impuesto (02) y no tiene IVA";
  return {};
}

// An order of the profiles that does not depend on the invoice's lines.
auto Orden(const PerfilImpuestos& p) {
  // An absent rate orders as −1, before any rate including 0, so a missing rate and a rate of 0
  // compare differently.
  const auto tasa = [](const std::optional<Decimal>& t) { return t ? t->raw() : -1; };
  // Compared field by field: the ObjetoImp text, then not-exempt before exempt, then the rates.
  // Among 0 %, 16 % and exempt IVA, 0 % comes first and exempt comes last.
  return std::make_tuple(p.ObjetoImp, p.IVAExento, tasa(p.TasaIVA), tasa(p.TasaIEPS),
                         tasa(p.TasaRetIVA), tasa(p.TasaRetISR));
}

// A line's figure as typed, when it is a number.
std::optional<Decimal> Cifra(const std::string& texto) {
  const std::string t = Trim(texto);
  // Blank text counts as no number, and callers skip that line's check.
  return t.empty() ? std::nullopt : Decimal::Parse(t);
}

// What the invoice sold of one product key.
struct Vendido {
  Decimal cantidad;
  Currency base;
  PerfilImpuestos perfil;
  // The largest price a line may carry: the base over the quantity,
  // truncated to six decimals.
  Decimal PrecioMaximo() const {
    // When no quantity was sold the limit is zero, so any positive price on that key is refused.
    if (cantidad.raw() <= 0) return Decimal();
    // Currency raw times 100 is the base as a Decimal raw. Multiplying by kUnidad before dividing
    // by the quantity's raw keeps the quotient in Decimal units, truncated. Bread sold 2 for a
    // base of 18 gives 9, and ten uniforms for 4500 give 450.
    return Decimal::FromRaw(static_cast<int64_t>(static_cast<i128>(base.raw()) * 100 *
                                                 Decimal::kUnidad / cantidad.raw()));
  }
};

}  // namespace

std::optional<std::vector<ConceptoFacturado>> LeerConceptosFacturados(const std::string& xml,
                                                                      std::string* problema) {
  cfdi::TCFD cfd(cfdi::kCfdi40);
  // The XML must load and be CFDI 4.0; otherwise the reason is set and nothing is returned.
  if (!cfd.LoadXML(xml) || cfd.VersionCode() != cfdi::kCfdi40) {
    *problema = "no se pudo leer su XML guardado. ";
    return std::nullopt;
  }
  const cfdi::xml::Element root = cfd.Root().Element();
  std::vector<ConceptoFacturado> conceptos;
  // Concepts are numbered from 1 in document order, for the messages shown to the user.
  int numero = 0;
  for (const cfdi::xml::Element& c :
       root.FirstChildSameNs("Conceptos").ChildrenSameNs("Concepto")) {
    ++numero;
    ConceptoFacturado k;
    k.Clave = Trim(Atributo(c, "NoIdentificacion"));
    const std::optional<Decimal> cantidad = Decimal::Parse(Atributo(c, "Cantidad"));
    const std::optional<Decimal> precio = Decimal::Parse(Atributo(c, "ValorUnitario"));
    const std::optional<Currency> importe = Dinero(Atributo(c, "Importe"));
    // Without a Descuento the discount is zero. A Descuento that is present must read as money, or
    // the concept fails like any other unreadable figure.
    const std::string texto_descuento = Atributo(c, "Descuento");
    const std::optional<Currency> descuento =
        texto_descuento.empty() ? Currency() : Dinero(texto_descuento);
    if (!cantidad || !precio || !importe || !descuento) {
      *problema = "no se pudieron leer las cifras de su concepto " + std::to_string(numero) + ". ";
      return std::nullopt;
    }
    k.Cantidad = *cantidad;
    k.ValorUnitario = *precio;
    // Two units at 500 with Importe 1000.00 and Descuento 100.00 give a base of 900.
    k.Base = *importe - *descuento;
    // The first concept whose taxes cannot form a profile stops the read. Its message gives the
    // concept's number and, when present, its key: "su concepto 2 (TIE) …".
    if (std::string m = PerfilDelConcepto(c, &k.perfil); !m.empty()) {
      *problema = "su concepto " + std::to_string(numero) +
                  (k.Clave.empty() ? std::string() : " (" + k.Clave + ")") + " " + m + ". ";
      return std::nullopt;
    }
    conceptos.push_back(std::move(k));
  }
  return conceptos;
}

std::vector<ParteNota> RepartirImporte(const std::vector<ConceptoFacturado>& conceptos,
                                       Currency importe, int decimales) {
  // One group per distinct profile: its summed base, its share in units of the currency's last
  // digit, and the remainder of the exact proportional share.
  struct Grupo {
    PerfilImpuestos perfil;
    i128 base = 0;
    int64_t partes = 0;  // in the currency's last digit
    i128 resto = 0;
  };
  std::vector<Grupo> grupos;
  i128 bases = 0;
  for (const ConceptoFacturado& k : conceptos) {
    // Concepts with a zero or negative base take no share and add nothing to the total.
    if (k.Base <= Currency()) continue;
    bases += k.Base.raw();
    // The linear search keeps groups in first-seen order; the value-only sorts below erase that
    // order.
    auto g = std::find_if(grupos.begin(), grupos.end(),
                          [&](const Grupo& x) { return x.perfil == k.perfil; });
    if (g == grupos.end()) {
      grupos.push_back({k.perfil});
      g = grupos.end() - 1;
    }
    g->base += k.Base.raw();
  }
  // With no positive base there is nothing to divide by.
  if (bases == 0) return {};
  int64_t paso = 1;  // four-decimal units of the currency's last digit
  // decimales is clamped to 0..4, and paso is 10 raised to the number of digits the currency lacks
  // below four: 2 decimals give 100 (a cent), 0 decimals give 10000.
  for (int d = std::clamp(decimales, 0, 4); d < 4; ++d) paso *= 10;
  // Any fraction of importe below the last digit is dropped, so 100 at 2 decimals is 10000 cents.
  const int64_t unidades = importe.raw() / paso;
  int64_t repartido = 0;
  for (Grupo& g : grupos) {
    // Each share is the floor of units × base / total base. Three bases of 10 over 10000 cents
    // give 3333 each with remainder 10, which leaves one cent.
    const i128 n = static_cast<i128>(unidades) * g.base;
    g.partes = static_cast<int64_t>(n / bases);
    g.resto = n % bases;
    repartido += g.partes;
  }
  // The units left, one each to the largest remainders.
  std::sort(grupos.begin(), grupos.end(), [](const Grupo& a, const Grupo& b) {
    // Ties on remainder go to the larger base, then to Orden, so the result depends only on the
    // groups' values and not on the concepts' order.
    if (a.resto != b.resto) return a.resto > b.resto;
    if (a.base != b.base) return a.base > b.base;
    return Orden(a.perfil) < Orden(b.perfil);
  });
  // The summed floors fall short by fewer units than there are groups, so each group gets at most
  // one unit; the modulo only keeps the index in range. In the three-way example, the cent goes to
  // 0 % IVA, which comes first by Orden.
  for (size_t i = 0; repartido < unidades; i = (i + 1) % grupos.size(), ++repartido) {
    ++grupos[i].partes;
  }
  std::sort(grupos.begin(), grupos.end(), [](const Grupo& a, const Grupo& b) {
    // The output lists the largest share first, and equal shares by Orden.
    if (a.partes != b.partes) return a.partes > b.partes;
    return Orden(a.perfil) < Orden(b.perfil);
  });
  std::vector<ParteNota> partes;
  for (const Grupo& g : grupos) {
    // Shares are scaled from last-digit units back to Currency raw, and groups left at zero are
    // dropped.
    if (g.partes > 0) partes.push_back({g.perfil, Currency::FromRaw(g.partes * paso)});
  }
  return partes;
}

std::map<std::string, Decimal> CantidadesDevueltas(const std::vector<std::string>& xmls) {
  std::map<std::string, Decimal> devuelto;
  for (const std::string& xml : xmls) {
    cfdi::TCFD cfd(cfdi::kCfdi40);
    // An XML that does not load is skipped silently, and no CFDI version is compared here.
    if (!cfd.LoadXML(xml)) continue;
    const cfdi::xml::Element root = cfd.Root().Element();
    for (const cfdi::xml::Element& c :
         root.FirstChildSameNs("Conceptos").ChildrenSameNs("Concepto")) {
      const std::optional<Decimal> cantidad = Decimal::Parse(Atributo(c, "Cantidad"));
      // Concepts with an unreadable Cantidad are skipped. The key is trimmed, so keys that differ
      // only in spaces add together, and a missing key sums under empty text.
      if (cantidad) {
        Decimal& d = devuelto[Trim(Atributo(c, "NoIdentificacion"))];
        // A new key starts from a default Decimal, used as zero in the rest of this file; two
        // notes returning 1.5 each give 3.
        d = d + *cantidad;
      }
    }
  }
  return devuelto;
}

std::string ProblemaLineasDeLaFactura(const std::vector<ConceptoFacturado>& conceptos,
                                      const std::map<std::string, Decimal>& devuelto,
                                      const std::string& folio, bool devolucion,
                                      std::vector<LineaFactura>* lineas,
                                      std::vector<std::optional<PerfilImpuestos>>* perfiles) {
  std::map<std::string, Vendido> vendido;
  for (const ConceptoFacturado& k : conceptos) {
    // A concept without a key cannot be named by a line; repeated keys add their quantity and
    // base.
    if (k.Clave.empty()) continue;
    auto [it, nuevo] = vendido.try_emplace(k.Clave);
    if (nuevo) it->second.perfil = k.perfil;
    it->second.cantidad = it->second.cantidad + k.Cantidad;
    it->second.base += k.Base;
  }
  std::string m;
  std::map<std::string, Decimal> pedido;  // what the lines so far ask of each key
  // perfiles is rebuilt with one entry per line, in line order, so callers can index it alongside
  // lineas.
  perfiles->clear();
  for (size_t i = 0; i < lineas->size(); ++i) {
    LineaFactura& l = (*lineas)[i];
    const std::string renglon = "El renglón " + std::to_string(i + 1);
    const std::string clave = Trim(l.Clave);
    const auto v = vendido.find(clave);
    // A key the invoice did not sell gets no profile. Only a return reports it; other notes keep
    // the line as it is.
    if (v == vendido.end()) {
      perfiles->push_back(std::nullopt);
      if (!devolucion) continue;
      m += renglon + " (" + clave + ") no es un producto de la factura " + folio +
           ": una devolución solo acredita lo que la factura vendió. ";
      continue;
    }
    perfiles->push_back(v->second.perfil);
    const Decimal maximo = v->second.PrecioMaximo();
    // A blank price is filled in place with the invoice's net unit price, so the caller's lines
    // change.
    if (Trim(l.Precio).empty()) l.Precio = maximo.Texto();
    // An unreadable price gets no message here. A line can report both a price problem and a
    // quantity problem.
    if (const std::optional<Decimal> precio = Cifra(l.Precio); precio && *precio > maximo) {
      m += renglon + " (" + clave + ") lo acredita a " + precio->Texto() +
           ", más que el precio de " + maximo.Texto() + " al que la factura " + folio +
           " lo vendió. ";
    }
    const std::optional<Decimal> cantidad = Cifra(l.Cantidad);
    if (!cantidad) continue;  // the totals say why
    // pedido accumulates per key across lines, so the limit applies to the running sum and not to
    // each line alone.
    Decimal& ya = pedido[clave];
    ya = ya + *cantidad;
    const auto d = devuelto.find(clave);
    const Decimal antes = d == devuelto.end() ? Decimal() : d->second;
    // What is left is the quantity sold less earlier returns. With 10 sold and 2 returned, lines
    // of 5 and then 4 fail at 9 > 8, and the message adds the running 9.
    const Decimal queda = v->second.cantidad - antes;
    if (ya > queda) {
      m +=
          renglon + " (" + clave + ") acredita " + cantidad->Texto() +
          (ya == *cantidad ? std::string() : " (" + ya.Texto() + " con los renglones anteriores)") +
          ", más de lo que queda por acreditar de la factura " + folio + ": vendió " +
          v->second.cantidad.Texto() +
          (antes.raw() > 0 ? ", sus devoluciones anteriores acreditaron " + antes.Texto() +
                                 ", quedan " + queda.Texto()
                           : std::string()) +
          ". ";
    }
  }
  // Messages from all lines are joined, each ending in ". "; an empty result means every line
  // passed.
  return m;
}

}  // namespace zorbel::facturacion

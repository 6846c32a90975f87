// The report parameters of the printed invoice: the Comprobante, the amount
// in words and legends, issuer and receiver, taxes, the invoice and company
// records, the payment method and the stamp.
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "db/cancelacion.h"
#include "db/catalogos_sat.h"
#include "db/consultas_impresion.h"
#include "db/database.h"
#include "printing/cfdpdf.h"
#include "printing/formatos.h"
#include "util/atexto.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::printing {

namespace {

using cfdi::xml::Element;

// An amount of the document; one too large to be printed, or no number at
// all, is an error rather than a zero on paper.
Decimal Importe(const std::string& texto, std::string_view nombre) {
  return ImporteImprimible(texto, nombre);
}

// Rounded half away from zero to four decimals, the precision of the sums.
Decimal Redondea4(Decimal d) {
  // Works on the magnitude so rounding goes away from zero for negatives too. Adding 50 micros and
  // dropping the last two digits rounds to four decimals: 1.23455 is 1234550 micros, plus 50 gives
  // 1234600, divided by 100 gives 12346, times 100 gives 1234600, which is 1.2346; -1.23455
  // likewise becomes -1.2346.
  int64_t m = d.micros < 0 ? -d.micros : d.micros;
  m = (m + 50) / 100 * 100;
  return Decimal{d.micros < 0 ? -m : m};
}

// "###,###,###": a whole number with thousands separated; nothing for 0.
std::string Entero(Decimal d) {
  std::string s = FormatoDecimal(d, 0, 0);
  // Only the exact text "0" is blanked; any other formatted value, a negative one included, is
  // returned as formatted.
  return s == "0" ? std::string() : s;
}

// The shortest decimal form of a value rounded to four decimals (1.5, 0).
std::string DecimalCorto(Decimal d) {
  // The thousands separators are stripped, so an interest rate of 1234.5 reads "1234.5" and not
  // "1,234.5".
  return util::ReplaceText(FormatoDecimal(Redondea4(d), 0, 4), ",", "");
}

std::string DosDigitos(int n) {
  // Only 0 to 9 get a leading zero: 7 gives "07" and 12 gives "12"; a negative number such as -3
  // is left as "-3".
  return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

int64_t EnteroDe(const std::string& texto) {
  // Keeps the whole part by integer division of the micros, which truncates toward zero: "12.9"
  // gives 12 and "-2.5" gives -2.
  return LeerNumero(texto).micros / 1000000;
}

// Trimmed and, when not empty, padded on the left with "0" to five characters.
std::string CodigoPostal(const std::string& cp) {
  std::string s = util::Trim(cp);
  if (s.empty()) return s;
  // The length is counted in UTF-8 characters, not bytes. "4560" becomes "04560"; a code of five
  // or more characters is returned unchanged.
  size_t n = util::Utf8Length(s);
  return n < 5 ? std::string(5 - n, '0') + s : s;
}

// A column of a record row; empty for a missing row, column or null.
std::string Texto(const std::optional<db::Row>& fila, const char* columna) {
  return fila && fila->Has(columna) ? fila->Text(columna) : std::string();
}

std::vector<Element> Hijos(const Element& padre, std::string_view nombre) {
  // Children of the first child named `nombre` in the parent's namespace. A null parent or a
  // missing child gives an empty list, so callers can loop without checks.
  Element e = padre ? padre.FirstChildSameNs(nombre) : Element();
  return e ? e.Children() : std::vector<Element>();
}

// The names of the keys of c_Periodicidad and c_Meses; empty for another.
std::string NombrePeriodicidad(const std::string& clave) {
  static const char* const kNombres[] = {"Diario", "Semanal", "Quincenal", "Mensual", "Bimestral"};
  // Only a key of exactly two characters is read, so "03" gives 3 and "Quincenal", while "3" or
  // "003" give 0 and an empty name; text atoi cannot read also gives 0.
  const int n = clave.size() == 2 ? std::atoi(clave.c_str()) : 0;
  return n >= 1 && n <= 5 ? kNombres[n - 1] : "";
}

std::string NombreMeses(const std::string& clave) {
  static const char* const kNombres[] = {"Enero",
                                         "Febrero",
                                         "Marzo",
                                         "Abril",
                                         "Mayo",
                                         "Junio",
                                         "Julio",
                                         "Agosto",
                                         "Septiembre",
                                         "Octubre",
                                         "Noviembre",
                                         "Diciembre",
                                         "Enero-Febrero",
                                         "Marzo-Abril",
                                         "Mayo-Junio",
                                         "Julio-Agosto",
                                         "Septiembre-Octubre",
                                         "Noviembre-Diciembre"};
  // Same two-character rule as the periodicity: "13" gives "Enero-Febrero", "18" the last pair,
  // and anything outside 1 to 18 gives an empty name.
  const int n = clave.size() == 2 ? std::atoi(clave.c_str()) : 0;
  return n >= 1 && n <= 18 ? kNombres[n - 1] : "";
}

// Decimals of a currency in the SAT's catalogue (c_Moneda); 2 for pesos, for
// no currency and for one the catalogue lacks.
int DecimalesMoneda(const std::string& moneda) {
  if (moneda.empty() || moneda == "MXN") return 2;
  // Column 2 of the catalogue row holds the number of decimals. A row that is missing, short or
  // has a blank column keeps the default of 2.
  const db::sat::Fila* f = db::sat::Buscar("monedas", moneda);
  if (!f || f->size() < 3 || (*f)[2].empty()) return 2;
  const int n = std::atoi((*f)[2].c_str());
  // Values outside 0 to 6 fall back to 2. A catalogue value of 0 is kept, and ImporteEnLetras then
  // drops the cents fraction.
  return n >= 0 && n <= 6 ? n : 2;
}

// Upper case of a catalogue name, its Spanish accented letters included.
std::string Mayusculas(const std::string& s) {
  // ToUpperAscii leaves multibyte letters alone, so the accented lower-case forms are replaced
  // afterwards: "dólares" first becomes "DóLARES" and then "DÓLARES".
  std::string out = util::ToUpperAscii(s);
  for (const auto& [min, may] : std::initializer_list<std::pair<const char*, const char*>>{
           {"á", "Á"}, {"é", "É"}, {"í", "Í"}, {"ó", "Ó"}, {"ú", "Ú"}, {"ñ", "Ñ"}, {"ü", "Ü"}}) {
    out = util::ReplaceText(out, min, may);
  }
  return out;
}

// The name of a code in a SAT catalogue; empty when it is not there.
std::string NombreCatalogo(std::string_view catalogo, const std::string& clave) {
  // A blank key returns empty without a lookup. Otherwise the trimmed key is looked up, and column
  // 1 of the row is the name.
  if (util::Trim(clave).empty()) return {};
  const db::sat::Fila* f = db::sat::Buscar(catalogo, util::Trim(clave));
  return f && f->size() > 1 ? (*f)[1] : std::string();
}

// The folio ("A12") of our customer document of `uuid`; empty when none.
std::string FolioDeUuid(db::Database* bd, const std::string& uuid) {
  // Without a connection or with a blank UUID there is no query, so the folio is empty.
  if (!bd || util::Trim(uuid).empty()) return {};
  const std::optional<db::Row> r =
      bd->QueryOne(db::sql::kFacturaClientePorUuid, {{"uuid", util::Trim(uuid)}});
  if (!r) return {};
  // A null invoice number leaves only the trimmed series, so serie " A " with number 12 gives
  // "A12", and a null number gives "A".
  const std::string numero =
      r->IsNull("numfactura") ? "" : std::to_string(r->IntOr("numfactura", 0));
  return util::Trim(r->Text("serie")) + numero;
}

// No country, or Mexico in any of the ways a record writes it.
bool EsMexico(const std::string& pais) {
  // The comparison runs on the trimmed, upper-cased text, so "mex", "Mexico" and "México" all
  // match, and so does an empty or blank country.
  const std::string p = Mayusculas(util::Trim(pais));
  return p.empty() || p == "MEX" || p == "MEXICO" || p == "MÉXICO";
}

}  // namespace

std::string FechaImpresa(std::string_view fecha) {
  std::string f = util::Trim(std::string(fecha));
  // Only text shaped like "YYYY-MM-DD" followed by "T" or a space and at least eight more
  // characters is reformatted. The output keeps the date, a space and the eight characters of the
  // time, dropping any fraction or zone after them. Other text comes back trimmed but otherwise
  // unchanged.
  if (f.size() >= 19 && f[4] == '-' && f[7] == '-' && (f[10] == 'T' || f[10] == ' ')) {
    return f.substr(0, 10) + " " + f.substr(11, 8);
  }
  return f;
}

std::string ImporteEnLetras(double importe, const std::string& moneda, int decimales) {
  std::string letras = util::CantidadEnLetras(importe);
  // The pesos text is used as written. For other currencies the code below edits the words
  // "PESOS", "/100 " and "M.N.", if that text contains them.
  if (moneda.empty() || moneda == "MXN") return letras;
  static const std::map<std::string, std::string> kNombres = {{"USD", "DÓLARES"},
                                                              {"EUR", "EUROS"},
                                                              {"JPY", "YENES"},
                                                              {"CAD", "DÓLARES CANADIENSES"},
                                                              {"GBP", "LIBRAS ESTERLINAS"},
                                                              {"CHF", "FRANCOS SUIZOS"}};
  const auto it = kNombres.find(moneda);
  // A currency outside the fixed map takes its upper-cased catalogue name. If the catalogue lacks
  // it too, "PESOS" is removed, and the next two replacements clean up the double space and "( "
  // that this leaves.
  const std::string nombre =
      it != kNombres.end() ? it->second : Mayusculas(NombreCatalogo("monedas", moneda));
  letras = util::ReplaceText(letras, "PESOS", nombre);
  letras = util::ReplaceText(letras, "  ", " ");
  letras = util::ReplaceText(letras, "( ", "(");
  if (decimales == 0) {
    // "... YENES 00/100 M.N.)": a currency without cents has no fraction.
    const size_t barra = letras.find("/100 ");
    // Erases the seven characters " 00/100" that end just before the space, so "YENES 00/100
    // M.N.)" becomes "YENES M.N.)" and then, after the last replacement, "YENES JPY)". The barra
    // >= 3 check keeps the start of the erase inside the string.
    if (barra != std::string::npos && barra >= 3) letras.erase(barra - 3, 7);
  }
  return util::ReplaceText(letras, "M.N.", moneda);
}

std::string TPDFEngine::Monto(Decimal d) const {
  // decimales_ comes from the currency and is set at the start of ParametrosComprobante, so any
  // amount formatted before that call uses whatever value it held. The third argument is never
  // below 2.
  return FormatoDecimal(d, decimales_, decimales_ > 2 ? decimales_ : 2);
}

void TPDFEngine::ParametrosComprobante(bool v40) {
  const Element c = ComprobanteCopia.Element();
  auto atributo = [&](const char* a) { return c.GetAttribute(a); };
  // This is set first because every Monto call below formats with it.
  decimales_ = DecimalesMoneda(util::Trim(atributo("Moneda")));
  // Table A.
  for (const char* a :
       {"Version", "Serie", "Folio", "Sello", "NoCertificado", "Certificado", "CondicionesDePago",
        "TipoCambio", "Moneda", "Confirmacion", "TipoDeComprobante", "LugarExpedicion"}) {
    // These attributes are copied as they appear in the XML, with no trimming or lookup.
    PonerParametro(a, atributo(a));
  }
  PonerParametro("Fecha", FechaImpresa(atributo("Fecha")));
  if (v40) {
    // v40 chooses the attribute spelling. Older documents use lower camel case (formaDePago,
    // metodoDePago) and carry a discount reason.
    PonerParametro("FormaPago", atributo("FormaPago"));
  } else {
    PonerParametro("FormaDePago", atributo("formaDePago"));
    PonerParametro("MotivoDescuento", atributo("motivoDescuento"));
  }
  PonerParametro("Subtotal", Monto(Importe(atributo("SubTotal"), "SubTotal")));
  const Decimal descuento = Importe(atributo("Descuento"), "Descuento");
  PonerParametro("Descuento", Monto(descuento));
  // The discount's line of the totals, empty when there is none.
  PonerParametro("DescuentoTotal", descuento.micros == 0 ? "" : Monto(descuento));
  PonerParametro("Total", Monto(Importe(atributo("Total"), "Total")));
  // The keys are passed on with both spellings. ParametrosRegistros or ParametrosNombres later
  // turns them into names.
  PonerParametro("CveMetodoPago", atributo("MetodoPago"));
  PonerParametro("CveFormaPago", atributo("FormaPago"));
  PonerParametro("CveMetodoDePago", atributo("metodoDePago"));
  if (v40) PonerParametro("CveExportacion", atributo("Exportacion"));
  Element relacionados = c.FirstChildSameNs("CfdiRelacionados");
  // Only the first CfdiRelacionados group's type goes here; ParametrosRelacionados prints the
  // types of the other groups in their own lines.
  PonerParametro("TipoRelacion", relacionados ? relacionados.GetAttribute("TipoRelacion") : "");
  // CFDIRel and CFDIRelMas: ParametrosRelacionados.
  if (v40) {
    // A global invoice's period, with the catalogues' names.
    const Element global = c.FirstChildSameNs("InformacionGlobal");
    const std::string periodicidad = global ? global.GetAttribute("Periodicidad") : "";
    const std::string meses = global ? global.GetAttribute("Meses") : "";
    // Key followed by name, e.g. "04" becomes "04 Mensual". The trim removes the trailing space
    // when the key has no name, so "07" stays "07". Without InformacionGlobal all three parameters
    // are empty.
    PonerParametro("GlobalPeriodicidad",
                   global ? util::Trim(periodicidad + " " + NombrePeriodicidad(periodicidad)) : "");
    PonerParametro("GlobalMeses", global ? util::Trim(meses + " " + NombreMeses(meses)) : "");
    PonerParametro("GlobalAnio", global ? global.GetAttribute("Año") : "");
  }

  // Table B.
  const std::string moneda = atributo("Moneda");
  // The total is read with LeerNumero, not Importe, so this line has no error path of its own.
  PonerParametro("TotalTxt", ImporteEnLetras(ComoDouble(LeerNumero(atributo("Total"))),
                                             util::Trim(moneda), decimales_));
  // One legend, only where it is right: an invoice in another currency to a
  // customer in Mexico, who settles it in pesos. A credit note is not paid,
  // and a customer abroad pays in the invoice's currency.
  const Element cliente = c.FirstChildSameNs("Receptor");
  // The receiver counts as foreign when it declares a fiscal residence or uses the generic foreign
  // RFC. Case and surrounding blanks are ignored for the RFC.
  const bool extranjero =
      cliente && (!util::Trim(cliente.GetAttribute("ResidenciaFiscal")).empty() ||
                  util::ToUpperAscii(util::Trim(cliente.GetAttribute("Rfc"))) == "XEXX010101000");
  const std::string tipo = util::ToUpperAscii(util::Trim(atributo("TipoDeComprobante")));
  const std::string m = util::Trim(moneda);
  // All conditions must hold: a currency other than MXN or XXX, an income document (type "I"), and
  // a receiver that is not foreign.
  PonerParametro("LeyendaDOF", !m.empty() && m != "MXN" && m != "XXX" && tipo == "I" && !extranjero
                                   ? kLeyendaDOF
                                   : "");

  // Table C.
  const Element emisor = c.FirstChildSameNs("Emisor");
  const Element receptor = c.FirstChildSameNs("Receptor");
  // The lookup is null-safe, so a document without Emisor or Receptor gives empty parameters
  // instead of failing.
  auto de = [](const Element& e, const char* a) { return e ? e.GetAttribute(a) : std::string(); };
  PonerParametro("EmisorRFC", de(emisor, "Rfc"));
  PonerParametro("EmisorNombre", de(emisor, "Nombre"));
  PonerParametro("CveRegimen", de(emisor, "RegimenFiscal"));
  if (v40) PonerParametro("FacAtrAdquirente", de(emisor, "FacAtrAdquirente"));
  PonerParametro("ReceptorRFC", de(receptor, "Rfc"));
  PonerParametro("ReceptorNombre", de(receptor, "Nombre"));
  if (v40) {
    PonerParametro("DomFiscalReceptor", de(receptor, "DomicilioFiscalReceptor"));
    PonerParametro("RegimenFiscalReceptor", de(receptor, "RegimenFiscalReceptor"));
  }
  ParametrosReceptorExtranjero(receptor);
  PonerParametro("CveUsoCFDI", de(receptor, "UsoCFDI"));
}

// A receiver resident abroad: its country (key and the SAT's name) and its
// tax id there.
void TPDFEngine::ParametrosReceptorExtranjero(const cfdi::xml::Element& receptor) {
  // A receiver in Mexico has no ResidenciaFiscal, so all three parameters end up empty.
  const std::string pais = receptor ? receptor.GetAttribute("ResidenciaFiscal") : std::string();
  PonerParametro("ResidenciaFiscal", pais);
  const db::sat::Fila* fila = pais.empty() ? nullptr : db::sat::Buscar("paises", pais);
  // The catalogue name is shown in parentheses. A country missing from "paises", or a row without
  // a name column, leaves it empty.
  PonerParametro("NomResidenciaFiscal", fila && fila->size() > 1 ? "(" + (*fila)[1] + ")" : "");
  PonerParametro("NumRegIdTrib", receptor ? receptor.GetAttribute("NumRegIdTrib") : std::string());
}

void TPDFEngine::ParametrosImpuestos() {
  // Table D.
  const Element c = ComprobanteCopia.Element();
  const Element impuestos = c.FirstChildSameNs("Impuestos");
  // The attribute's label, e.g. "Retencion Importe", goes with the value so a bad amount can be
  // traced to its element.
  auto importe = [](const Element& e) {
    return Importe(e.GetAttribute("Importe"), e.LocalName() + " Importe");
  };
  std::optional<Decimal> ret_isr, ret_iva;
  int n = 0;
  // Each list is numbered from 0 in document order, giving RImpuesto0, RImpuesto1 and so on, with
  // TImpuesto numbered the same way below.
  for (const Element& r : Hijos(impuestos, "Retenciones")) {
    const std::string k = std::to_string(n++);
    PonerParametro("RImpuesto" + k, r.GetAttribute("Impuesto"));
    PonerParametro("RTasa" + k, "(retencion)");
    PonerParametro("RImporte" + k, Monto(importe(r)));
    // If several retentions share a key, the last one sets the total for that tax.
    if (r.GetAttribute("Impuesto") == "001") ret_isr = importe(r);
    if (r.GetAttribute("Impuesto") == "002") ret_iva = importe(r);
  }
  // An absent retention prints as the formatted zero, not as an empty text.
  PonerParametro("RetISR", FormatoImporte(ret_isr.value_or(Decimal{})));
  PonerParametro("RetIVA", FormatoImporte(ret_iva.value_or(Decimal{})));
  Decimal ieps, iva, iva0, iva16;
  n = 0;
  for (const Element& t : Hijos(impuestos, "Traslados")) {
    const std::string k = std::to_string(n++);
    const std::string clave = t.GetAttribute("Impuesto");
    // The rate is scaled by 100 in micros to give a percentage: TasaOCuota "0.160000" is 160000
    // micros, times 100 is 16000000, which is 16 and prints as "16%".
    const Decimal tasa{LeerNumero(t.GetAttribute("TasaOCuota")).micros * 100};
    PonerParametro("TImpuesto" + k, clave);
    // An exempt transfer has neither rate nor amount.
    const bool exento = t.GetAttribute("TipoFactor") == "Exento";
    const std::string por_ciento = Entero(tasa);  // empty for 0
    // A zero rate makes Entero return empty, so "0" is put back to print "0%".
    PonerParametro("TTasa" + k, exento ? "exento" : (por_ciento.empty() ? "0" : por_ciento) + "%");
    PonerParametro("TImporte" + k, exento ? "" : Monto(importe(t)));
    // The sums add terms already rounded to four decimals, so they match the precision of the
    // document's totals.
    const Decimal termino = Redondea4(importe(t));
    if (clave == "003") ieps += termino;
    if (clave == "002") {
      iva += termino;
      // Only 0% and exactly 16% have their own sums. Any other IVA rate, such as 8%, counts only
      // in the IVA total.
      const Decimal tasa4 = Redondea4(tasa);
      if (tasa4.micros == 0) iva0 += termino;
      if (tasa4.micros == 16 * 1000000) iva16 += termino;
    }
  }
  // The subtotal and discount are read with LeerNumero and rounded like the tax terms, so the
  // combined lines below use the same precision.
  const Decimal subtotal = Redondea4(LeerNumero(c.GetAttribute("SubTotal")));
  const Decimal descuento = Redondea4(LeerNumero(c.GetAttribute("Descuento")));
  PonerParametro("IEPS", FormatoImporte(ieps));
  PonerParametro("SubtotalIEPS", FormatoImporte(subtotal + ieps));
  PonerParametro("SubtotalDescto", FormatoImporte(subtotal + descuento));
  PonerParametro("IVA", FormatoImporte(iva));
  PonerParametro("IVA0", FormatoImporte(iva0));
  PonerParametro("IVA16", FormatoImporte(iva16));
  PonerParametro("SubAntRet", FormatoImporte(subtotal + iva));
}

void TPDFEngine::ParametrosRegistros(int64_t id_factura, const util::DateTime& fecha,
                                     bool ocultar_receptor, const DatosSinRegistro& sin,
                                     const std::optional<db::Row>& empresa) {
  // Table E: the invoice record, or the fallback texts.
  const bool con_registro = id_factura > 0 && cnnAdministrativo;
  std::string metodo_registro;
  if (con_registro) {
    // A field of a missing row reads as the empty text (or 0).
    const std::optional<db::Row> f =
        cnnAdministrativo->QueryOne(db::sql::kFacturasCompl, {{"pIDFactura", id_factura}});
    auto t = [&](const char* col) { return Texto(f, col); };
    auto entero = [&](const char* col) { return std::to_string(EnteroDe(t(col))); };
    // The number of payment days prints as a whole number, and as empty when it is zero.
    PonerParametro("DiasPago", Entero(LeerNumero(t("diascondpago"))));
    PonerParametro("NomRegimen", t("nomregimen"));
    PonerParametro("NomRegimenCte", t("nomregimencte"));
    PonerParametro("NomUsoCFDI", t("nomusocfdi"));
    PonerParametro("NomFormaPago", t("nomformapago"));
    PonerParametro("NomMetodoPago", t("nommetodopago"));
    PonerParametro("NomExportacion", t("nomexportacion"));
    PonerParametro("NomTipoComprobante", t("tipocomprobante"));
    PonerParametro("NomTipoRelacion", t("desctiporelacion"));
    PonerParametro("ClaveProdServ", "");
    PonerParametro("ClaveUnidad", "");
    PonerParametro("NomUnidad", "");
    PonerParametro("ReceptorCalle", t("domiciliocliente"));
    PonerParametro("ReceptorNoExterior", t("numextcliente"));
    PonerParametro("ReceptorNoInterior", t("numintcliente"));
    PonerParametro("ReceptorColonia", t("coloniacliente"));
    PonerParametro("ReceptorLocalidad", t("localidadcliente"));
    PonerParametro("ReceptorReferencia", "");
    PonerParametro("ReceptorMunicipio", t("delegacioncte"));
    PonerParametro("ReceptorEstado", t("estadocliente"));
    const std::string pais = t("paiscliente");
    // Only these four exact spellings become "MÉXICO"; "MEXICO", "MEX" or any other value passes
    // through as stored.
    const bool mexico =
        pais == "México" || pais == "méxico" || pais == "Mexico" || pais == "mexico";
    PonerParametro("ReceptorPais", mexico ? "MÉXICO" : pais);
    PonerParametro("ReceptorCodigoPostal", t("cpclientestr"));
    const std::string estado = util::ToUpperAscii(util::Trim(t("estadofactura")));
    // The mark is only ever set here, never cleared. The receiver masking below and
    // ParametrosSustitucion both test for it with HasParam.
    if (estado == "CANCELADO" || estado == "CANCELADA") PonerParametro("Cancelado", "CANCELADA");
    // When the SAT cancelled it, under the mark, in the form of every date
    // of the document.
    const std::string cancelada = util::Trim(t("fechacancelacion"));
    if (!cancelada.empty()) PonerParametro("FechaCancelacion", FechaImpresa(cancelada));
    PonerParametro("Ejercicio", entero("ejercicio"));
    // The month and day are whole numbers padded to two digits, so a stored "3" prints as "03".
    PonerParametro("Mes", DosDigitos(static_cast<int>(EnteroDe(t("mes")))));
    PonerParametro("Dia", DosDigitos(static_cast<int>(EnteroDe(t("dia")))));
    PonerParametro("NomMes", t("nommes"));
    PonerParametro("CveMes", t("cvemes"));
    PonerParametro("NomMesVenc", t("nommesvenc"));
    PonerParametro("TelCte", t("tel1cte"));
    PonerParametro("EmailCte", t("emailcte"));
    PonerParametro("DiaVenc", entero("diavenc"));
    PonerParametro("EjercicioVenc", entero("ejerciciovenc"));
    // An interest rate of "1.50" prints as "1.5", and one of 0 as "0".
    PonerParametro("PorcInt", DecimalCorto(LeerNumero(t("porcinteres"))));
    PonerParametro("OrdenCompra", t("ordencompra"));
    PonerParametro("NumRequisicion", t("numrequisicion"));
    PonerParametro("NumProvCompra", t("numproveedorcompra"));
    PonerParametro("NumPredial", t("numpredial"));
    PonerParametro("Ubicacion", t("ubicacion"));
    PonerParametro("FormaPagoFac", t("formapagofac"));
    PonerParametro("Observaciones", t("observaciones"));
    // Kept for the payment method line (Table G) at the end of this method.
    metodo_registro = t("metodopago");
  } else {
    PonerParametro("NomRegimen", sin.NomRegimen);
    PonerParametro("NomRegimenCte", sin.NomRegimenCte);
    PonerParametro("NomUsoCFDI", sin.NomUsoCFDI);
    PonerParametro("NomFormaPago", sin.NomFormaPago);
    PonerParametro("NomMetodoPago", sin.NomMetodoPago);
    PonerParametro("NomExportacion", sin.NomExportacion);
    PonerParametro("NomTipoComprobante", sin.NomTipoComprobante);
    PonerParametro("ClaveProdServ", sin.ClaveProdServ);
    PonerParametro("ClaveUnidad", sin.ClaveUnidad);
    PonerParametro("NomUnidad", sin.NomUnidad);
    PonerParametro("ReceptorCalle", sin.ReceptorCalle);
    PonerParametro("ReceptorNoExterior", sin.ReceptorNoExterior);
    PonerParametro("ReceptorNoInterior", sin.ReceptorNoInterior);
    PonerParametro("ReceptorColonia", sin.ReceptorColonia);
    PonerParametro("ReceptorLocalidad", sin.ReceptorLocalidad);
    PonerParametro("ReceptorReferencia", "");
    PonerParametro("ReceptorMunicipio", sin.ReceptorMunicipio);
    PonerParametro("ReceptorEstado", sin.ReceptorEstado);
    PonerParametro("ReceptorPais", sin.ReceptorPais);
    // Here the postal code is padded. The record path prints cpclientestr as stored.
    PonerParametro("ReceptorCodigoPostal", CodigoPostal(sin.ReceptorCodigoPostal));
    // Without a record, the date comes from the `fecha` argument and the due date fields print as
    // zeros or empty.
    PonerParametro("Ejercicio", std::to_string(fecha.year));
    PonerParametro("Mes", DosDigitos(fecha.month));
    PonerParametro("Dia", DosDigitos(fecha.day));
    PonerParametro("NomMes", "");
    PonerParametro("CveMes", "");
    PonerParametro("NomMesVenc", "");
    PonerParametro("TelCte", sin.TelCte);
    PonerParametro("EmailCte", sin.EmailCte);
    PonerParametro("DiaVenc", "0");
    PonerParametro("EjercicioVenc", "0");
    PonerParametro("PorcInt", "0");
    PonerParametro("OrdenCompra", sin.OrdenCompra);
    PonerParametro("NumRequisicion", sin.NumRequisicion);
    PonerParametro("NumProvCompra", sin.NumProvCompra);
    PonerParametro("NumPredial", sin.NumPredial);
    PonerParametro("Ubicacion", sin.Ubicacion);
    PonerParametro("FormaPagoFac", "");
    PonerParametro("Observaciones", sin.Observaciones);
  }
  // This must follow the cancellation check above. It also masks the receiver when a "Cancelado"
  // parameter was already set before this call.
  if (ocultar_receptor && RvReport.HasParam("Cancelado")) {
    PonerParametro("ReceptorRFC", "-");
    PonerParametro("ReceptorNombre", "Cancelado");
  }

  // Table F: the issuer's address. Ours from the company record; another
  // issuer's from the document, which carries none (a CFDI 3.3 or 4.0
  // names its issuer by RFC, name and regime only); the fallback texts
  // without a connection.
  if (empresa || cnnAdministrativo) {
    const std::optional<db::Row>& e = empresa;
    PonerParametro("EmisorCalle", Texto(e, "calle"));
    PonerParametro("EmisorNoExterior", Texto(e, "numexterior"));
    PonerParametro("EmisorNoInterior", Texto(e, "numinterior"));
    PonerParametro("EmisorColonia", Texto(e, "colonia"));
    PonerParametro("EmisorLocalidad", Texto(e, "localidad"));
    PonerParametro("EmisorMunicipio", Texto(e, "delegacion"));
    PonerParametro("EmisorEstado", Texto(e, "estado"));
    PonerParametro("EmisorPais", Texto(e, "pais"));
    PonerParametro("EmisorCodigoPostal", CodigoPostal(Texto(e, "codigopostal")));
  } else {
    PonerParametro("EmisorCalle", sin.EmisorCalle);
    PonerParametro("EmisorNoExterior", sin.EmisorNoExterior);
    PonerParametro("EmisorNoInterior", sin.EmisorNoInterior);
    PonerParametro("EmisorColonia", sin.EmisorColonia);
    PonerParametro("EmisorLocalidad", sin.EmisorLocalidad);
    PonerParametro("EmisorMunicipio", sin.EmisorMunicipio);
    PonerParametro("EmisorEstado", sin.EmisorEstado);
    PonerParametro("EmisorPais", sin.EmisorPais);
    PonerParametro("EmisorCodigoPostal", CodigoPostal(sin.EmisorCodigoPostal));
  }
  // The reference is cleared only on the fallback path; with a record, its existing value is left
  // in place.
  if (!con_registro) PonerParametro("EmisorReferencia", "");

  // Table G.
  const std::string a = ComprobanteCopia.GetAttribute("metodoDePago");
  // The document's key and the record's text are joined unless they are equal: "PUE" and "PUE"
  // give "PUE", and both empty give "". When the document has no metodoDePago attribute, the
  // result is a space followed by the record's text.
  PonerParametro("MetodoDePago", a == metodo_registro ? a : a + " " + metodo_registro);
}

void TPDFEngine::ParametrosTimbre(const cfdi::TCFD& cfd) {
  // Table H.
  const std::optional<cfdi::DatosTimbre> tfd = cfd.LeerTimbre();
  // A document without a stamp sets none of these parameters, so any values already in the report
  // stay as they are.
  if (!tfd) return;
  PonerParametro("UUID", tfd->UUID);
  PonerParametro("FechaTimbrado", FechaImpresa(tfd->FechaTimbrado));
  PonerParametro("RfcProvCertif", tfd->RfcProvCertif);
  PonerParametro("Leyenda", tfd->Leyenda);
  PonerParametro("selloSAT", tfd->SelloSAT);
  PonerParametro("noCertificadoSAT", tfd->NoCertificadoSAT);
  PonerParametro("selloCFD", tfd->SelloCFD);
}

void TPDFEngine::ParametrosNombres() {
  struct Nombre {
    const char* parametro;
    const char* clave;
    const char* catalogo;
  };
  for (const Nombre& n : {Nombre{"NomRegimen", "CveRegimen", "regimenes_fiscales"},
                          Nombre{"NomRegimenCte", "RegimenFiscalReceptor", "regimenes_fiscales"},
                          Nombre{"NomUsoCFDI", "CveUsoCFDI", "usos_cfdi"},
                          Nombre{"NomFormaPago", "CveFormaPago", "formas_pago"},
                          Nombre{"NomMetodoPago", "CveMetodoPago", "metodos_pago"},
                          Nombre{"NomExportacion", "CveExportacion", "exportaciones"},
                          Nombre{"NomTipoRelacion", "TipoRelacion", "tipos_relaciones"}}) {
    // A name already set and not blank, such as one ParametrosRegistros took from the record, is
    // kept. This call must therefore follow that one and ParametrosComprobante, which sets the
    // keys.
    if (RvReport.HasParam(n.parametro) && !util::Trim(RvReport.Param(n.parametro)).empty()) {
      continue;
    }
    // A key parameter that was never set, such as CveExportacion on a pre-4.0 document, leaves its
    // name untouched.
    if (!RvReport.HasParam(n.clave)) continue;
    PonerParametro(n.parametro, NombreCatalogo(n.catalogo, RvReport.Param(n.clave)));
  }
}

// Each related document on its own line, with our folio beside its UUID:
// "11111111-... (folio A12)".
void TPDFEngine::ParametrosRelacionados() {
  const Element c = ComprobanteCopia.Element();
  auto uuid_folio = [&](const Element& r) {
    const std::string uuid = r.GetAttribute("UUID");
    // Each UUID costs one query. With no connection, only the UUID is shown.
    const std::string folio = FolioDeUuid(cnnAdministrativo, uuid);
    return folio.empty() ? uuid : uuid + " (folio " + folio + ")";
  };
  std::string rel, mas;
  bool primero = true;
  // The first group's documents go to CFDIRel, one per line. Each later group becomes one line of
  // CFDIRelMas, e.g. "Tipo de relación 07 <name>: uuid1, uuid2 (folio A12)"; when the type has no
  // catalogue name, the name is left out.
  for (const Element& grupo : c.ChildrenSameNs("CfdiRelacionados")) {
    if (primero) {
      for (const Element& r : grupo.ChildrenSameNs("CfdiRelacionado")) {
        rel += (rel.empty() ? "" : "\n") + uuid_folio(r);
      }
      primero = false;
      continue;
    }
    const std::string tipo = grupo.GetAttribute("TipoRelacion");
    std::string linea = "Tipo de relación " + tipo;
    if (const std::string nombre = NombreCatalogo("tipos_relaciones", tipo); !nombre.empty()) {
      linea += " " + nombre;
    }
    linea += ":";
    bool primero_del_grupo = true;
    for (const Element& r : grupo.ChildrenSameNs("CfdiRelacionado")) {
      linea += (primero_del_grupo ? " " : ", ") + uuid_folio(r);
      primero_del_grupo = false;
    }
    mas += (mas.empty() ? "" : "\n") + linea;
  }
  PonerParametro("CFDIRel", rel);
  PonerParametro("CFDIRelMas", mas);
}

// A document cancelled because another replaced it (reason 01) names that
// one: its UUID and, when it is ours, its folio.
void TPDFEngine::ParametrosSustitucion(int64_t id_factura) {
  // The cancellation mark is needed, so this must run after ParametrosRegistros. Without a
  // connection, a positive id or the mark, nothing is set.
  if (!cnnAdministrativo || id_factura <= 0 || !RvReport.HasParam("Cancelado")) return;
  const std::optional<db::Row> r =
      cnnAdministrativo->QueryOne(db::sql::kCancelacionFactura, {{"idfactura", id_factura}});
  // Only reason "01" names a replacement. A missing row or any other reason leaves SustituidaPor
  // unset.
  if (!r || util::Trim(Texto(r, "motivocancelacion")) != "01") return;
  // The UUID is upper-cased before the folio lookup and for printing.
  const std::string uuid = util::ToUpperAscii(util::Trim(Texto(r, "uuidsustitucion")));
  if (uuid.empty()) return;
  const std::string folio = FolioDeUuid(cnnAdministrativo, uuid);
  PonerParametro("SustituidaPor", folio.empty() ? uuid : uuid + " (folio " + folio + ")");
}

// The line under the street: colonia, locality, municipality, state and,
// abroad, country; what is empty is left out, so a foreign
// address without colonia keeps its city and state.
void TPDFEngine::ParametrosDomicilios() {
  auto p = [&](const std::string& n) {
    // A parameter that was never set reads as empty, so a missing field drops out of the line.
    return RvReport.HasParam(n) ? util::Trim(RvReport.Param(n)) : std::string();
  };
  for (const std::string quien : {"Receptor", "Emisor"}) {
    std::vector<std::string> partes;
    // Empty parts are skipped, and so is any part equal to one already added, ignoring ASCII case.
    // A locality and municipality with the same name print once.
    auto agrega = [&](const std::string& parte) {
      if (parte.empty()) return;
      for (const std::string& ya : partes) {
        if (util::ToUpperAscii(ya) == util::ToUpperAscii(parte)) return;
      }
      partes.push_back(parte);
    };
    // The prefix is part of the text that agrega compares, so a colonia never matches the locality
    // that follows it.
    if (const std::string col = p(quien + "Colonia"); !col.empty()) agrega("Col. " + col);
    agrega(p(quien + "Localidad"));
    agrega(p(quien + "Municipio"));
    agrega(p(quien + "Estado"));
    std::string pais = p(quien + "Pais");
    const std::string residencia = p("ResidenciaFiscal");
    // ResidenciaFiscal belongs to the receiver only, so this replacement never applies to the
    // issuer.
    if (quien == "Receptor" && EsMexico(pais) && !residencia.empty() && residencia != "MEX") {
      // A customer abroad stored with the default country: its residence's.
      pais = db::sat::NombrePais(residencia);
    }
    // The issuer's country is always added when it is not empty, Mexico included; the receiver's
    // only when it is not Mexico.
    if (quien == "Emisor") {
      agrega(pais);
    } else if (!EsMexico(pais)) {
      // A customer abroad: its country (the postal code its record holds
      // is the place of issue, as the SAT asks, not one of its address).
      agrega(pais);
    }
    std::string lugar;
    // The parts are joined with ", " in the order they were added, and an address with no parts
    // gives an empty line.
    for (const std::string& parte : partes) lugar += (lugar.empty() ? "" : ", ") + parte;
    PonerParametro(quien + "Lugar", lugar);
  }
}

}  // namespace zorbel::printing

// The report parameters of the printed invoice: the Comprobante, the amount
// in words and legends, issuer and receiver, taxes, the invoice and company
// records, the payment method and the stamp.
#include <cstdlib>
#include <optional>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"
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
  int64_t m = d.micros < 0 ? -d.micros : d.micros;
  m = (m + 50) / 100 * 100;
  return Decimal{d.micros < 0 ? -m : m};
}

// "###,###,###": a whole number with thousands separated; nothing for 0.
std::string Entero(Decimal d) {
  std::string s = FormatoDecimal(d, 0, 0);
  return s == "0" ? std::string() : s;
}

// The shortest decimal form of a value rounded to four decimals (1.5, 0).
std::string DecimalCorto(Decimal d) {
  return util::ReplaceText(FormatoDecimal(Redondea4(d), 0, 4), ",", "");
}

std::string DosDigitos(int n) {
  return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n);
}

int64_t EnteroDe(const std::string& texto) {
  return LeerNumero(texto).micros / 1000000;
}

// Trimmed and, when not empty, padded on the left with "0" to five characters.
std::string CodigoPostal(const std::string& cp) {
  std::string s = util::Trim(cp);
  if (s.empty()) return s;
  size_t n = util::Utf8Length(s);
  return n < 5 ? std::string(5 - n, '0') + s : s;
}

// A column of a record row; empty for a missing row, column or null.
std::string Texto(const std::optional<db::Row>& fila, const char* columna) {
  return fila && fila->Has(columna) ? fila->Text(columna) : std::string();
}

std::vector<Element> Hijos(const Element& padre, std::string_view nombre) {
  Element e = padre ? padre.FirstChildSameNs(nombre) : Element();
  return e ? e.Children() : std::vector<Element>();
}

// The names of the keys of c_Periodicidad and c_Meses; empty for another.
std::string NombrePeriodicidad(const std::string& clave) {
  static const char* const kNombres[] = {"Diario", "Semanal", "Quincenal", "Mensual", "Bimestral"};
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
  const int n = clave.size() == 2 ? std::atoi(clave.c_str()) : 0;
  return n >= 1 && n <= 18 ? kNombres[n - 1] : "";
}

}  // namespace

void TPDFEngine::ParametrosComprobante(bool v40) {
  const Element c = ComprobanteCopia.Element();
  auto atributo = [&](const char* a) { return c.GetAttribute(a); };
  // Table A.
  for (const char* a :
       {"Version", "Serie", "Folio", "Sello", "NoCertificado", "Certificado", "CondicionesDePago",
        "TipoCambio", "Moneda", "Confirmacion", "TipoDeComprobante", "LugarExpedicion"}) {
    PonerParametro(a, atributo(a));
  }
  PonerParametro("Fecha", util::ReplaceAll("  ", "T", atributo("Fecha")));
  if (v40) {
    PonerParametro("FormaPago", atributo("FormaPago"));
  } else {
    PonerParametro("FormaDePago", atributo("formaDePago"));
    PonerParametro("MotivoDescuento", atributo("motivoDescuento"));
  }
  PonerParametro("Subtotal", FormatoImporte(Importe(atributo("SubTotal"), "SubTotal")));
  PonerParametro("Descuento", FormatoImporte(Importe(atributo("Descuento"), "Descuento")));
  PonerParametro("Total", FormatoImporte(Importe(atributo("Total"), "Total")));
  PonerParametro("CveMetodoPago", atributo("MetodoPago"));
  PonerParametro("CveFormaPago", atributo("FormaPago"));
  PonerParametro("CveMetodoDePago", atributo("metodoDePago"));
  if (v40) PonerParametro("CveExportacion", atributo("Exportacion"));
  Element relacionados = c.FirstChildSameNs("CfdiRelacionados");
  PonerParametro("TipoRelacion", relacionados ? relacionados.GetAttribute("TipoRelacion") : "");
  std::string uuids;
  if (relacionados) {
    for (const Element& r : relacionados.ChildrenSameNs("CfdiRelacionado")) {
      uuids += r.GetAttribute("UUID");
    }
  }
  PonerParametro("CFDIRel", uuids);
  // Further groups of related documents (4.0 allows one per relation
  // type), one line each.
  std::string mas;
  bool primero = true;
  for (const Element& grupo : c.ChildrenSameNs("CfdiRelacionados")) {
    if (primero) {
      primero = false;
      continue;
    }
    std::string linea = "Tipo de relación " + grupo.GetAttribute("TipoRelacion") + ":";
    for (const Element& r : grupo.ChildrenSameNs("CfdiRelacionado")) {
      linea += " " + r.GetAttribute("UUID");
    }
    mas += (mas.empty() ? "" : "\n") + linea;
  }
  PonerParametro("CFDIRelMas", mas);
  if (v40) {
    // A global invoice's period, with the catalogues' names.
    const Element global = c.FirstChildSameNs("InformacionGlobal");
    const std::string periodicidad = global ? global.GetAttribute("Periodicidad") : "";
    const std::string meses = global ? global.GetAttribute("Meses") : "";
    PonerParametro("GlobalPeriodicidad",
                   global ? util::Trim(periodicidad + " " + NombrePeriodicidad(periodicidad)) : "");
    PonerParametro("GlobalMeses", global ? util::Trim(meses + " " + NombreMeses(meses)) : "");
    PonerParametro("GlobalAnio", global ? global.GetAttribute("Año") : "");
  }

  // Table B.
  const std::string moneda = atributo("Moneda");
  std::string letras = util::CantidadEnLetras(ComoDouble(LeerNumero(atributo("Total"))));
  if (moneda != "MXN" && !moneda.empty()) {
    // Dollars are named, as the invoice's stored words name them; other
    // currencies go by their code alone.
    letras = util::ReplaceText(letras, "PESOS ", moneda == "USD" ? "DÓLARES " : "");
    letras = util::ReplaceText(letras, "M.N.", moneda);
  }
  PonerParametro("TotalTxt", letras);
  PonerParametro("LeyendaDOF", moneda == "MXN" ? "" : kLeyendaDOF);
  if (moneda == "USD") PonerParametro("LeyendaDlls", kLeyendaDlls);

  // Table C.
  const Element emisor = c.FirstChildSameNs("Emisor");
  const Element receptor = c.FirstChildSameNs("Receptor");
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
  const std::string pais = receptor ? receptor.GetAttribute("ResidenciaFiscal") : std::string();
  PonerParametro("ResidenciaFiscal", pais);
  const db::sat::Fila* fila = pais.empty() ? nullptr : db::sat::Buscar("paises", pais);
  PonerParametro("NomResidenciaFiscal", fila && fila->size() > 1 ? "(" + (*fila)[1] + ")" : "");
  PonerParametro("NumRegIdTrib", receptor ? receptor.GetAttribute("NumRegIdTrib") : std::string());
}

void TPDFEngine::ParametrosImpuestos() {
  // Table D.
  const Element c = ComprobanteCopia.Element();
  const Element impuestos = c.FirstChildSameNs("Impuestos");
  auto importe = [](const Element& e) {
    return Importe(e.GetAttribute("Importe"), e.LocalName() + " Importe");
  };
  std::optional<Decimal> ret_isr, ret_iva;
  int n = 0;
  for (const Element& r : Hijos(impuestos, "Retenciones")) {
    const std::string k = std::to_string(n++);
    PonerParametro("RImpuesto" + k, r.GetAttribute("Impuesto"));
    PonerParametro("RTasa" + k, "(retencion)");
    PonerParametro("RImporte" + k, FormatoImporte(importe(r)));
    if (r.GetAttribute("Impuesto") == "001") ret_isr = importe(r);
    if (r.GetAttribute("Impuesto") == "002") ret_iva = importe(r);
  }
  PonerParametro("RetISR", FormatoImporte(ret_isr.value_or(Decimal{})));
  PonerParametro("RetIVA", FormatoImporte(ret_iva.value_or(Decimal{})));
  Decimal ieps, iva, iva0, iva16;
  n = 0;
  for (const Element& t : Hijos(impuestos, "Traslados")) {
    const std::string k = std::to_string(n++);
    const std::string clave = t.GetAttribute("Impuesto");
    const Decimal tasa{LeerNumero(t.GetAttribute("TasaOCuota")).micros * 100};
    PonerParametro("TImpuesto" + k, clave);
    // An exempt transfer has neither rate nor amount.
    const bool exento = t.GetAttribute("TipoFactor") == "Exento";
    const std::string por_ciento = Entero(tasa);  // empty for 0
    PonerParametro("TTasa" + k, exento ? "exento" : (por_ciento.empty() ? "0" : por_ciento) + "%");
    PonerParametro("TImporte" + k, exento ? "" : FormatoImporte(importe(t)));
    const Decimal termino = Redondea4(importe(t));
    if (clave == "003") ieps += termino;
    if (clave == "002") {
      iva += termino;
      const Decimal tasa4 = Redondea4(tasa);
      if (tasa4.micros == 0) iva0 += termino;
      if (tasa4.micros == 16 * 1000000) iva16 += termino;
    }
  }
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
    const bool mexico =
        pais == "México" || pais == "méxico" || pais == "Mexico" || pais == "mexico";
    PonerParametro("ReceptorPais", mexico ? "MÉXICO" : pais);
    PonerParametro("ReceptorCodigoPostal", t("cpclientestr"));
    const std::string estado = util::ToUpperAscii(util::Trim(t("estadofactura")));
    if (estado == "CANCELADO" || estado == "CANCELADA") PonerParametro("Cancelado", "CANCELADA");
    // When the SAT cancelled it ("aaaa-mm-dd hh:mm:ss" as stored), shown
    // "dd/mm/aaaa hh:mm:ss" under the mark.
    const std::string cancelada = util::Trim(t("fechacancelacion"));
    if (!cancelada.empty() && cancelada.size() >= 10) {
      PonerParametro("FechaCancelacion",
                     cancelada.substr(8, 2) + "/" + cancelada.substr(5, 2) + "/" +
                         cancelada.substr(0, 4) +
                         (cancelada.size() >= 19 ? " " + cancelada.substr(11, 8) : std::string()));
    }
    PonerParametro("Ejercicio", entero("ejercicio"));
    PonerParametro("Mes", DosDigitos(static_cast<int>(EnteroDe(t("mes")))));
    PonerParametro("Dia", DosDigitos(static_cast<int>(EnteroDe(t("dia")))));
    PonerParametro("NomMes", t("nommes"));
    PonerParametro("CveMes", t("cvemes"));
    PonerParametro("NomMesVenc", t("nommesvenc"));
    PonerParametro("TelCte", t("tel1cte"));
    PonerParametro("EmailCte", t("emailcte"));
    PonerParametro("DiaVenc", entero("diavenc"));
    PonerParametro("EjercicioVenc", entero("ejerciciovenc"));
    PonerParametro("PorcInt", DecimalCorto(LeerNumero(t("porcinteres"))));
    PonerParametro("OrdenCompra", t("ordencompra"));
    PonerParametro("NumRequisicion", t("numrequisicion"));
    PonerParametro("NumProvCompra", t("numproveedorcompra"));
    PonerParametro("NumPredial", t("numpredial"));
    PonerParametro("Ubicacion", t("ubicacion"));
    PonerParametro("FormaPagoFac", t("formapagofac"));
    PonerParametro("Observaciones", t("observaciones"));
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
    PonerParametro("ReceptorCodigoPostal", CodigoPostal(sin.ReceptorCodigoPostal));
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
  if (!con_registro) PonerParametro("EmisorReferencia", "");

  // Table G.
  const std::string a = ComprobanteCopia.GetAttribute("metodoDePago");
  PonerParametro("MetodoDePago", a == metodo_registro ? a : a + " " + metodo_registro);
}

void TPDFEngine::ParametrosTimbre(const cfdi::TCFD& cfd) {
  // Table H.
  const std::optional<cfdi::DatosTimbre> tfd = cfd.LeerTimbre();
  if (!tfd) return;
  PonerParametro("UUID", tfd->UUID);
  PonerParametro("FechaTimbrado", tfd->FechaTimbrado);
  PonerParametro("RfcProvCertif", tfd->RfcProvCertif);
  PonerParametro("Leyenda", tfd->Leyenda);
  PonerParametro("selloSAT", tfd->SelloSAT);
  PonerParametro("noCertificadoSAT", tfd->NoCertificadoSAT);
  PonerParametro("selloCFD", tfd->SelloCFD);
}

}  // namespace zorbel::printing

/*
 * Builds the ComercioExterior complement for an export run and gathers every reason it cannot be
 * issued as sentences in one string. ComercioExteriorDeLaCorrida fills the header fields and
 * checks the exchange rates and the issuer's CURP. It builds both addresses and checks them
 * against the SAT catalogues through the Problema helpers, then groups the invoice lines into
 * merchandises by product key. The arithmetic multiplies the raw fixed-point integers of Currency
 * (10^-4) and Decimal (10^-6) in 128-bit integers and rounds once with DividirRedondeando.
 * ProblemaComercioExterior runs the same build and keeps only the sentences.
 */
#include "facturacion/comercio_exterior.h"

#include <cstdint>
#include <map>

#include "cfdi/esquema.h"
#include "facturacion/emision_texto.h"
#include "sat/catalogos.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;
using util::Decimal;
using util::Trim;

// Wide enough for the product of two 64-bit raw values, such as importe × tipo_cambio, which can
// pass the int64 range before the division.
__extension__ using Entero128 = __int128;  // GCC and Clang

// Decimal's raw unit (10^6) and Currency's (10^4).
constexpr int64_t kUnidadDecimal = 1000000;
constexpr int64_t kUnidadMoneda = 10000;

// n / d rounded half away from zero (d > 0).
Entero128 DividirRedondeando(Entero128 n, Entero128 d) {
  // Rounds the magnitude, then restores the sign: n = −7, d = 2 gives q = 8 and a result of −4, so
  // −3.5 rounds to −4.
  const Entero128 q = (n < 0 ? -n : n) + d / 2;
  return n < 0 ? -(q / d) : q / d;
}

const sat::Tabla& Tabla(const char* nombre) {
  return sat::Catalogos::Sat()[nombre];
}

// True when the catalogue `nombre` (c_Estado, c_Municipio, c_Localidad) has
// a row whose columns `clave` and `de` are `valor` and `dueno`.
bool Existe(const char* nombre, const char* clave, std::string_view valor, const char* de,
            std::string_view dueno) {
  // Scans the whole catalogue on every call; a row matches only when both columns equal the given
  // values.
  for (const sat::Fila& f : Tabla(nombre).Filas()) {
    if (f[clave] == valor && f[de] == dueno) return true;
  }
  return false;
}

bool PaisConEstados(std::string_view pais) {
  // A country counts as having states only when c_Estado lists at least one row for it, and
  // ProblemaDomicilioExtranjero checks the state key only then.
  for (const sat::Fila& f : Tabla("cfdi_40_estados").Filas()) {
    if (f["pais"] == pais) return true;
  }
  return false;
}

// A few keys of the country's states, for the sentences ("TX, CA, NY").
std::string EjemplosDeEstados(std::string_view pais) {
  if (pais == "USA") return "TX, CA, NY";
  if (pais == "CAN") return "ON, QC, BC";
  // MEX and every country other than USA and CAN get the Mexican examples.
  return "JAL, NLE, DIF";
}

bool SoloDigitos(std::string_view t, size_t n) {
  if (t.size() != n) return false;
  for (char ch : t) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// The concept of a service: unit E48 or customs unit 99.
bool EsServicio(const LineaFactura& l) {
  // Either test alone makes a service, even when the other unit names goods.
  return Trim(l.ClaveUnidad) == kClaveUnidadServicio ||
         Trim(l.complemento.UnidadAduana) == kUnidadAduanaServicio;
}

// "producto CLAVE (DESCRIPCION) del renglón N", for "el …" or "del …".
std::string NombreDeLinea(const LineaFactura& l, size_t i) {
  // i is zero-based and shown one-based; the parentheses are left out when the quoted description
  // is empty.
  const std::string clave = util::Citar(Trim(l.Clave));
  const std::string descripcion = util::Citar(Trim(l.Descripcion));
  return "producto " + clave + (descripcion.empty() ? "" : " (" + descripcion + ")") +
         " del renglón " + std::to_string(i + 1);
}

DomicilioCce DomicilioEmisor(const Empresa& e) {
  DomicilioCce d;
  // Free-text parts pass through LimpiarTexto, while catalogue keys are only trimmed, so they are
  // compared exactly as written.
  d.Calle = LimpiarTexto(Trim(e.Calle));
  d.NumeroExterior = LimpiarTexto(Trim(e.NumExterior));
  d.NumeroInterior = LimpiarTexto(Trim(e.NumInterior));
  d.Colonia = Trim(e.CveColonia);
  d.Localidad = Trim(e.CveLocalidad);
  d.Municipio = Trim(e.CveMunicipio);
  d.Estado = Trim(e.CveEstado);
  // The issuer's country is fixed to MEX, and its postal code is the expedition place.
  d.Pais = "MEX";
  d.CodigoPostal = Trim(e.LugarExpedicion);
  return d;
}

DomicilioCce DomicilioReceptor(const Cliente& k) {
  DomicilioCce d;
  d.Calle = LimpiarTexto(Trim(k.DomicilioCliente));
  d.NumeroExterior = LimpiarTexto(Trim(k.NumExteriorCliente));
  d.NumeroInterior = LimpiarTexto(Trim(k.NumInteriorCliente));
  d.Colonia = LimpiarTexto(Trim(k.ColoniaCliente));
  d.Localidad = LimpiarTexto(Trim(k.LocalidadCliente));
  d.Municipio = LimpiarTexto(Trim(k.DelegacionCliente));
  d.Estado = LimpiarTexto(Trim(k.EstadoCliente));
  // Every receiver part is treated as free text, and the country is the customer's fiscal
  // residence.
  d.Pais = Trim(k.ResidenciaFiscal);
  d.CodigoPostal = Trim(k.CodigoPostalTexto);
  return d;
}

}  // namespace

Currency ValorDolares(Currency importe, Decimal tipo_cambio, Decimal tipo_cambio_usd) {
  // A non-positive dollar rate yields zero instead of a division by it.
  if (tipo_cambio_usd <= Decimal()) return Currency();
  // importe × 10^4 · tc × 10^6 / (usd × 10^6) = importe in 10^-4; cents: / 100.
  const Entero128 n = static_cast<Entero128>(importe.raw()) * tipo_cambio.raw();
  const Entero128 d = static_cast<Entero128>(tipo_cambio_usd.raw()) * (kUnidadMoneda / 100);
  // Example: 100.00 (raw 1,000,000) at rate 1 (raw 1,000,000) and 20 pesos per dollar (raw
  // 20,000,000) gives n = 10^12 and d = 2·10^9, so 500 cents, stored as raw 50,000, that is 5.00.
  return Currency::FromRaw(static_cast<int64_t>(DividirRedondeando(n, d)) * 100);
}

Decimal CantidadAduana(Decimal cantidad, Decimal factor) {
  // 10^6 · 10^6 → thousandths: / 10^9, then back to 10^6.
  const Entero128 n = static_cast<Entero128>(cantidad.raw()) * factor.raw();
  // Example: 2.5 units (raw 2,500,000) times factor 0.3333 (raw 333,300) is 833,250,000,000;
  // divided by 10^9 it rounds to 833, so raw 833,000, that is 0.833.
  return Decimal::FromRaw(static_cast<int64_t>(DividirRedondeando(n, 1000000000)) * 1000);
}

Decimal ValorUnitarioAduana(Currency valor_dolares, Decimal cantidad_aduana) {
  if (cantidad_aduana <= Decimal()) return Decimal();
  // (valor × 10^4 / 10^4) / (cantidad × 10^6 / 10^6), in 10^-6.
  const Entero128 n = static_cast<Entero128>(valor_dolares.raw()) * kUnidadDecimal * 100;
  // Example: 5.00 dollars (raw 50,000) gives n = 5·10^12; over 0.833 (raw 833,000) it rounds to
  // 6,002,401, that is 6.002401.
  return Decimal::FromRaw(static_cast<int64_t>(DividirRedondeando(n, cantidad_aduana.raw())));
}

Currency TotalUSD(const std::vector<MercanciaCce>& mercancias) {
  Currency t;
  // Sums the already rounded per-merchandise values, so the total equals the sum of the written
  // values.
  for (const MercanciaCce& m : mercancias) t += m.ValorDolares;
  return t;
}

std::optional<Decimal> TipoCambioDeLaCorrida(const RunState& e) {
  std::string moneda = util::ToUpperAscii(Trim(e.catalogos.CveMoneda));
  // A blank currency is taken as MXN, and the comparison ignores ASCII case.
  if (moneda.empty()) moneda = "MXN";
  if (moneda == "MXN") return Decimal::FromInt(1);
  // Absent when the run has no rate for a foreign currency; ComercioExteriorDeLaCorrida reports
  // that case.
  return e.catalogos.TipoCambioMoneda;
}

std::string ProblemaDomicilioExtranjero(const DomicilioCce& d) {
  std::string m;
  if (d.Calle.empty()) m += "falta la calle (columna calle); ";
  // At most one state clause is added: missing, not in c_Estado for a country that has states
  // there, or over 30 characters.
  if (d.Estado.empty()) {
    m += "falta el estado (columna estado); ";
  } else if (PaisConEstados(d.Pais) &&
             !Existe("cfdi_40_estados", "estado", d.Estado, "pais", d.Pais)) {
    m += "el estado \"" + util::Citar(d.Estado) + "\" no es una clave de c_Estado de " + d.Pais +
         " (por ejemplo " + EjemplosDeEstados(d.Pais) + ") (CCE139); ";
  } else if (util::Utf8Length(d.Estado) > 30) {
    m += "el estado admite a lo más 30 caracteres; ";
  }
  if (d.CodigoPostal.empty()) {
    m += "falta el código postal (columna codigo_postal) (CCE140); ";
  } else if (util::Utf8Length(d.CodigoPostal) > 12 ||
             d.CodigoPostal.find('|') != std::string::npos) {
    m += "el código postal \"" + util::Citar(d.CodigoPostal) +
         "\" tiene más de 12 caracteres o lleva \"|\"; ";
  } else if (const sat::Fila* p = Tabla("cfdi_40_paises").Buscar(d.Pais)) {
    const std::string patron((*p)["patron_codigo_postal"]);
    if (!patron.empty() && cfdi::xml::CoincideConPatron(patron, d.CodigoPostal) == false) {
      m += "el código postal " + util::Citar(d.CodigoPostal) + " no tiene la forma de los de " +
           d.Pais + " (" + patron + ") (CCE140); ";
    }
  }
  // Abroad, colonia, localidad and municipio are only length-checked, never looked up.
  for (const auto& [texto, nombre] : {std::pair{&d.Colonia, "colonia"},
                                      {&d.Localidad, "localidad"},
                                      {&d.Municipio, "municipio"}}) {
    if (util::Utf8Length(*texto) > 120) {
      m += std::string("la ") + nombre + " admite a lo más 120 caracteres; ";
    }
  }
  if (util::Utf8Length(d.Calle) > 100) m += "la calle admite a lo más 100 caracteres; ";
  return m;
}

std::string ProblemaClavesDomicilio(const std::string& estado, const std::string& municipio,
                                    const std::string& localidad, const std::string& colonia) {
  std::string m;
  // Municipio and localidad are looked up only under a state that exists for MEX, so a bad state
  // yields one clause instead of three.
  const bool estado_bueno =
      !estado.empty() && Existe("cfdi_40_estados", "estado", estado, "pais", "MEX");
  if (!estado.empty() && !estado_bueno) {
    m += "la clave de estado \"" + util::Citar(estado) +
         "\" no es de c_Estado de México (por ejemplo JAL, NLE, DIF) (CCE126); ";
  }
  if (!municipio.empty() && estado_bueno &&
      !Existe("cfdi_40_municipios", "municipio", municipio, "estado", estado)) {
    m += "la clave de municipio \"" + util::Citar(municipio) +
         "\" no es de c_Municipio del estado " + estado + " (tres cifras) (CCE127); ";
  }
  if (!localidad.empty() && estado_bueno &&
      !Existe("cfdi_40_localidades", "localidad", localidad, "estado", estado)) {
    m += "la clave de localidad \"" + util::Citar(localidad) +
         "\" no es de c_Localidad del estado " + estado + " (dos cifras) (CCE128); ";
  }
  // Checks form only (four digits), with no catalogue lookup.
  if (!colonia.empty() && !SoloDigitos(colonia, 4)) {
    m += "la clave de colonia \"" + util::Citar(colonia) +
         "\" no es una clave de c_Colonia (cuatro cifras) (CCE129); ";
  }
  if ((!municipio.empty() || !localidad.empty()) && estado.empty()) {
    m += "las claves de municipio y localidad son las de un estado: dé también --cve-estado; ";
  }
  return m;
}

std::string ProblemaDomicilioEmisor(const DomicilioCce& d) {
  std::string m;
  if (d.Calle.empty()) m += "falta la calle (--calle); ";
  if (d.Estado.empty()) {
    m += "falta la clave del estado (--cve-estado, c_Estado, por ejemplo JAL) (CCE126); ";
  }
  if (d.Municipio.empty()) {
    m += "falta la clave del municipio (--cve-municipio, c_Municipio, tres cifras) (CCE127); ";
  }
  // With no state, municipio and localidad are passed empty, so the missing-state clause is not
  // followed by the "dé también --cve-estado" one; a missing localidad is not reported.
  m += ProblemaClavesDomicilio(d.Estado, d.Estado.empty() ? "" : d.Municipio,
                               d.Estado.empty() ? "" : d.Localidad, d.Colonia);
  if (util::Utf8Length(d.Calle) > 100) m += "la calle admite a lo más 100 caracteres; ";
  return m;
}

std::optional<ComercioExteriorCfdi> ComercioExteriorDeLaCorrida(const RunState& e,
                                                                std::string* problemas) {
  const ExportacionPedida& x = e.exportacion;
  // Any other Clave, including an empty one, means no complement and nothing appended.
  if (x.Clave != "02") return std::nullopt;
  // problemas must not be null; sentences are appended, so text already in it is kept.
  std::string& m = *problemas;
  ComercioExteriorCfdi c;
  // Defaults to "0" when empty and is not trimmed, so the CCE118 check matches only an exact "1".
  c.CertificadoOrigen = x.CertificadoOrigen.empty() ? "0" : x.CertificadoOrigen;
  c.NumCertificadoOrigen = Trim(x.NumCertificadoOrigen);
  c.NumeroExportadorConfiable = Trim(x.NumeroExportadorConfiable);
  c.Incoterm = Trim(x.Incoterm);
  c.Observaciones = LimpiarTexto(Trim(x.Observaciones));
  if (c.Incoterm.empty()) {
    m += "CCE120: La exportación definitiva (02) lleva el término de comercio internacional: "
         "indíquelo con --incoterm (por ejemplo FOB, CIF, EXW, DAP). ";
  }
  if (c.CertificadoOrigen == "1" && c.NumCertificadoOrigen.empty()) {
    m += "CCE118: Con --certificado-origen 1 indique el folio del certificado con "
         "--num-certificado-origen. ";
  }

  // The exchange rates of the formulas.
  const std::optional<Decimal> tc = TipoCambioDeLaCorrida(e);
  // The dollar rate goes into the complement only when positive; otherwise the merchandise values
  // below are not computed.
  if (!x.TipoCambioUSD || *x.TipoCambioUSD <= Decimal()) {
    m += "La exportación necesita los pesos por dólar del día (TipoCambioUSD): indíquelos con "
         "--tipo-cambio-usd N, o facture en USD con --moneda USD --tipo-cambio N. ";
  } else {
    c.TipoCambioUSD = *x.TipoCambioUSD;
  }
  if (!tc) m += "La factura de exportación necesita el tipo de cambio de su moneda. ";

  // The issuer: a natural person (13 characters) carries its CURP.
  const std::string rfc_emisor = Trim(e.empresa.RFCEmpresa);
  // A 13-character RFC marks a natural person, whose CURP is then required and checked against the
  // pattern; other RFCs leave CurpEmisor unset.
  if (util::Utf8Length(rfc_emisor) == 13) {
    c.CurpEmisor = Trim(x.CurpEmisor);
    if (c.CurpEmisor.empty()) {
      m += "CCE124: La empresa es persona física (RFC " + rfc_emisor +
           ") y su factura de exportación lleva su CURP: escríbala en el ajuste empresa.curp "
           "(zorbel.ini). ";
    } else if (cfdi::xml::CoincideConPatron(
                   "[A-Z][AEIOUX][A-Z]{2}[0-9]{2}(0[1-9]|1[0-2])(0[1-9]|[12][0-9]|3[01])[MH]"
                   "([AC-HJ-NPQ-TV-Z]{2})[B-DF-HJ-NP-TV-Z]{3}[0-9A-Z][0-9]",
                   c.CurpEmisor) == false) {
      m += "El ajuste empresa.curp (\"" + util::Citar(c.CurpEmisor) +
           "\") no tiene la forma de una CURP (18 caracteres). ";
    }
  }
  c.emisor = DomicilioEmisor(e.empresa);
  if (std::string p = ProblemaDomicilioEmisor(c.emisor); !p.empty()) {
    // Drops the last clause's "; " so the sentence can go on with its own "; complételo"; this
    // relies on every clause ending with "; ".
    p.resize(p.size() - 2);
    m += "El domicilio de la empresa, que lleva la factura de exportación con las claves de los "
         "catálogos del SAT, está incompleto: " +
         p + "; complételo con zorbel-admin empresa fijar. ";
  }

  // The receiver: a foreign one carries its tax id and its address.
  const std::string rfc = Trim(e.cliente.RFCCliente);
  // Only this RFC gets a receiver address and tax id in the complement; the public-in-general RFC
  // is refused, and any other RFC gets neither.
  if (rfc == "XEXX010101000") {
    c.NumRegIdTrib = Trim(e.cliente.NumRegIdTrib);
    c.receptor = DomicilioReceptor(e.cliente);
    const std::string quien = "del cliente extranjero " + Trim(e.cliente.NumCliente) + " (" +
                              Trim(e.cliente.NomCliente) + ")";
    if (c.receptor->Pais.empty() || c.receptor->Pais == "MEX") {
      // Said by the foreign customer's own checks (residence, CFDI40152).
    } else if (std::string p = ProblemaDomicilioExtranjero(*c.receptor); !p.empty()) {
      p.resize(p.size() - 2);
      m += "El domicilio " + quien + " está incompleto para la factura de exportación: " + p +
           "; complételo con zorbel-admin clientes importar (columnas calle, numero_exterior, "
           "municipio, estado, codigo_postal). ";
    }
    if (!c.NumeroExportadorConfiable.empty()) {
      const sat::Fila* pais = Tabla("cfdi_40_paises").Buscar(c.receptor->Pais);
      // The trusted exporter number needs the receiver's country in c_Pais with the European Union
      // among its groupings; a country missing from the catalogue fails too.
      if (!pais || (*pais)["agrupaciones"].find("Unión Europea") == std::string_view::npos) {
        m += "CCE119: El número de exportador confiable es sólo de las exportaciones a la Unión "
             "Europea; el país del cliente es " +
             c.receptor->Pais + ": quite --exportador-confiable. ";
      }
    }
  } else if (rfc == "XAXX010101000") {
    m += "CCE107: Una exportación no es una venta al público en general (XAXX010101000): "
         "facture al cliente extranjero (XEXX010101000) o a su RFC. ";
  } else if (!c.NumeroExportadorConfiable.empty()) {
    m += "CCE119: El número de exportador confiable es sólo de las exportaciones a la Unión "
         "Europea; quite --exportador-confiable. ";
  }

  // The merchandises: one per product key, in the order the keys first
  // show, with the sums of their lines.
  struct Suma {
    // Position of this key's merchandise in c.mercancias, which keeps first-appearance order
    // although the map iterates in key order.
    size_t indice;
    Currency importe;
    Entero128 cantidad_por_factor;  // Σ quantity × factor, in 10^-12
  };
  std::map<std::string, Suma> por_clave;
  // Each line reports at most one problem, the first failing check, and a line with a problem adds
  // nothing to any sum.
  for (size_t i = 0; i < e.lineas.size(); ++i) {
    const LineaFactura& l = e.lineas[i];
    const std::string clave = Trim(l.Clave);
    const DatosComplementoProducto& d = l.complemento;
    const bool servicio = EsServicio(l);
    if (clave.empty()) {
      m += "CCE151: Cada concepto de la factura de exportación lleva la clave de su producto; el "
           "renglón " +
           std::to_string(i + 1) + " no tiene. ";
      continue;
    }
    if (!servicio && Trim(d.FraccionArancelaria).empty()) {
      m += "CCE160: Falta la fracción arancelaria del " + NombreDeLinea(l, i) +
           ", que lleva una exportación de mercancías: dé las columnas fraccion_arancelaria, "
           "unidad_aduana y factor_aduana con zorbel-admin productos importar (un servicio va "
           "con la unidad E48 o la unidad de aduana 99, sin fracción). ";
      continue;
    }
    if (servicio && !Trim(d.FraccionArancelaria).empty()) {
      m += "CCE159: El " + NombreDeLinea(l, i) +
           " es un servicio (unidad E48 o unidad de aduana 99) y no lleva fracción "
           "arancelaria; quítela con zorbel-admin productos importar. ";
      continue;
    }
    if (!servicio && Trim(d.UnidadAduana).empty()) {
      m += "Falta la unidad de aduana (c_UnidadAduana, la de la tarifa de su fracción) del " +
           NombreDeLinea(l, i) +
           ": dé la columna unidad_aduana con zorbel-admin productos "
           "importar. ";
      continue;
    }
    if (Trim(d.FraccionArancelaria) == kFraccionMuestras) {
      m += "La fracción " + std::string(kFraccionMuestras) + " (muestras y muestrarios) del " +
           NombreDeLinea(l, i) +
           " se valúa contra los descuentos de sus conceptos (CCE163, CCE164), que este "
           "programa no calcula; no se emite. ";
      continue;
    }
    // A missing factor counts as one customs unit per unit sold.
    const Decimal factor = d.FactorAduana.value_or(Decimal::FromInt(1));
    const Decimal cantidad = Decimal::FromCurrency(l.importes.Cantidad);
    // The first line of a key creates the merchandise and fixes its tariff code and customs unit;
    // later lines with that key only add to the sums.
    auto [it, nueva] = por_clave.try_emplace(clave, Suma{c.mercancias.size(), {}, 0});
    if (nueva) {
      MercanciaCce merc;
      merc.NoIdentificacion = clave;
      merc.FraccionArancelaria = servicio ? "" : Trim(d.FraccionArancelaria);
      // Every service gets customs unit 99 and no tariff code, even when only unit E48 marked it
      // as a service.
      merc.UnidadAduana = servicio ? kUnidadAduanaServicio : Trim(d.UnidadAduana);
      c.mercancias.push_back(merc);
    }
    it->second.importe += l.importes.Importe;
    it->second.cantidad_por_factor += static_cast<Entero128>(cantidad.raw()) * factor.raw();
  }
  for (auto& [clave, s] : por_clave) {
    MercanciaCce& merc = c.mercancias[s.indice];
    // Rounded once from the summed products, not per line: two lines of 1 unit at factor 0.0004
    // sum to 0.0008 and give 0.001, where rounding each line would give 0.
    merc.CantidadAduana = Decimal::FromRaw(
        static_cast<int64_t>(DividirRedondeando(s.cantidad_por_factor, 1000000000)) * 1000);
    // Computed only when the invoice rate is known and the dollar rate is positive; the unit value
    // below then follows from it.
    if (tc && x.TipoCambioUSD && *x.TipoCambioUSD > Decimal()) {
      merc.ValorDolares = ValorDolares(s.importe, *tc, *x.TipoCambioUSD);
    }
    merc.ValorUnitarioAduana = ValorUnitarioAduana(merc.ValorDolares, merc.CantidadAduana);
    // Raw 1000 is 0.001, the smallest quantity that three decimals can write.
    if (merc.CantidadAduana < Decimal::FromRaw(1000)) {
      m += "La cantidad en unidades de aduana del producto " + util::Citar(clave) + " es " +
           merc.CantidadAduana.Texto() +
           "; debe ser al menos 0.001 (revise la cantidad o su factor_aduana). ";
    }
    // A zero value is reported only for goods and only when both rates are present, since a
    // missing rate already has its own sentence.
    if (merc.UnidadAduana != kUnidadAduanaServicio && merc.ValorDolares <= Currency() && tc &&
        x.TipoCambioUSD) {
      m += "CCE168: El valor en dólares del producto " + util::Citar(clave) +
           " es cero; una mercancía exportada tiene valor. ";
    }
  }
  c.TotalUSD = TotalUSD(c.mercancias);
  return c;
}

std::string ProblemaComercioExterior(const RunState& e) {
  std::string m;
  // The built complement is discarded; a run that is not an export appends nothing, so the result
  // is empty.
  ComercioExteriorDeLaCorrida(e, &m);
  return m;
}

}  // namespace zorbel::facturacion

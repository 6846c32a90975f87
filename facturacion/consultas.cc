/*
 * Loads a billing run's master data from the administrative database into the run state: the
 * company with its active folio series, the catalogue defaults or the chosen terms, the customer,
 * the product, the stamp balance, the IVA rate and invoice numbers. Every query binds its values
 * and reads only the first row. The anonymous-namespace helpers Lectura, Exigir, Tasa and
 * LeerCatalogo turn a null in a required column, or a missing row, into a db::DbError that names
 * the column and view. CargarEmpresa must run before the numbering and catalogue functions, which
 * bind the IDEmpresa, IDEmpresaFolio and Serie it fills.
 */
#include "facturacion/consultas.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "db/consultas.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/procedimiento.h"
#include "facturacion/terminos.h"
#include "util/decimal.h"
#include "util/ruta.h"
#include "util/strings.h"

// The SQL below is the same on every engine: no first-row limit (QueryOne
// reads the first row) and no bracketed names; values are always bound.

namespace zorbel::facturacion {

namespace {

// Strict reads of one row that name the column and where it came from.
class Lectura {
 public:
  // Holds a reference to the row, so a Lectura must not outlive the db::Row it reads; `origen` is
  // only used in error messages.
  Lectura(const db::Row& fila, const char* origen) : fila_(fila), origen_(origen) {}

  std::string Texto(const std::string& col) const {
    Exigir(col);
    return fila_.Strict(col);
  }
  int32_t Entero(const std::string& col) const {
    Exigir(col);
    return fila_.StrictInt(col);
  }
  // A null column throws a db::DbError naming both the column and the view, which ends the run; a
  // non-null empty text passes.
  void Exigir(const std::string& col) const {
    if (fila_.IsNull(col)) {
      throw db::DbError("Falta el valor de la columna " + col + " en " + origen_ + ". ");
    }
  }

 private:
  const db::Row& fila_;
  std::string origen_;
};

// The first row, or an error saying what is missing.
db::Row Exigir(std::optional<db::Row> fila, const std::string& falta) {
  // A query that found no row arrives here as an empty optional; `falta` becomes the whole error
  // message.
  if (!fila) throw db::DbError(falta);
  return std::move(*fila);
}

// A postal code stored in a numeric column loses its leading zero.
std::string CincoCaracteres(const std::string& cp) {
  std::string t = util::Trim(cp);
  // Counts characters rather than bytes, so "1234" becomes "01234" while "12345", or any length
  // other than four, is returned trimmed but otherwise unchanged.
  return util::Utf8Length(t) == 4 ? "0" + t : t;
}

std::string ConExtension(const std::string& nombre, const std::string& ext) {
  // Goes through std::filesystem::path so that non-ASCII names survive; "empresa.cer" gives
  // "empresa.key", and a name without an extension, such as "empresa", gets ".key" appended.
  std::filesystem::path p = util::RutaDeUtf8(nombre);
  p.replace_extension(util::RutaDeUtf8(ext));
  return util::Utf8DeRuta(p);
}

// Wraps a string as a bound db::Value, so keys containing quotes or semicolons are matched
// literally.
db::Value Txt(const std::string& v) {
  return v;
}

// A stored rate ("0.160000"); absent when null or empty. A stored text that
// is not a rate is an error that names its column.
std::optional<util::Decimal> Tasa(const db::Row& fila, const char* col) {
  // Trimmed text, so a null or all-blank column returns nothing rather than failing to parse.
  const std::string texto = util::Trim(fila.Text(col));
  if (texto.empty()) return std::nullopt;
  auto tasa = util::Decimal::Parse(texto);
  // Zero is accepted as a rate ("0.000000"); only unparsable or negative text is rejected.
  if (!tasa || *tasa < util::Decimal()) {
    throw db::DbError("El valor \"" + texto + "\" de la columna " + col +
                      " en vista_productos_datos_completos no es una tasa. ");
  }
  return tasa;
}

PerfilImpuestos LeerPerfil(const db::Row& fila) {
  PerfilImpuestos f;
  f.ObjetoImp = util::Trim(fila.Text("objetoimp"));
  f.IVAExento = fila.IntOr("ivaexento", 0) == 1;
  // An exempt product never reads tasaiva, so TasaIVA keeps the value of a freshly built
  // PerfilImpuestos even if the column holds a rate.
  if (!f.IVAExento) f.TasaIVA = Tasa(fila, "tasaiva");
  f.TasaIEPS = Tasa(fila, "tasaieps");
  f.TasaRetIVA = Tasa(fila, "tasaretiva");
  f.TasaRetISR = Tasa(fila, "tasaretisr");
  return f;
}

DatosComplementoProducto LeerDatosComplemento(const db::Row& fila) {
  DatosComplementoProducto d;
  d.Colegiatura = fila.IntOr("colegiatura", 0) == 1;
  d.FraccionArancelaria = util::Trim(fila.Text("fraccionarancelaria"));
  d.UnidadAduana = util::Trim(fila.Text("unidadaduana"));
  const std::string factor = util::Trim(fila.Text("factoraduana"));
  if (!factor.empty()) {
    d.FactorAduana = util::Decimal::Parse(factor);
    // Unlike a tax rate, zero is rejected here: "0" and "-1" both throw, while "1.5" is kept.
    if (!d.FactorAduana || *d.FactorAduana <= util::Decimal()) {
      throw db::DbError("El valor \"" + factor +
                        "\" de la columna factoraduana en vista_productos_datos_completos no es "
                        "una cantidad mayor que cero. ");
    }
  }
  return d;
}

}  // namespace

void CargarEmpresa(db::Database& bd, const std::string& clave_cifrado, RunState& s,
                   const std::string& serie) {
  // Fills s.empresa in the first block and s.folio after it; the block scope lets the second part
  // reuse the names kVista, fila and l.
  auto& e = s.empresa;
  {
    static constexpr const char* kVista = "vista_empresas_datos_completos";
    const db::Row fila =
        Exigir(bd.QueryOne(db::sql::kEmpresa),
               "No hay ninguna empresa registrada (vista_empresas_datos_completos). ");
    Lectura l(fila, kVista);
    e.IDEmpresa = l.Entero("idempresa");
    e.IDCatRegimenFiscal = l.Entero("idcatregimenfiscal");
    e.RFCEmpresa = l.Texto("rfcempresa");
    e.RazonSocial = l.Texto("razonsocial");
    e.CveRegimenEmpresa = l.Texto("cveregimen");
    // These columns are only required to be non-null; numinterior may still be an empty string,
    // and the cve* columns read below are not checked, so a null there becomes empty.
    for (const char* col : {"codigopostal", "tipopersona", "nomregimen", "calle", "numexterior",
                            "numinterior", "colonia", "localidad", "estado"}) {
      l.Exigir(col);
    }
    e.LugarExpedicion = CincoCaracteres(fila.Text("codigopostal"));
    e.Calle = util::Trim(fila.Text("calle"));
    e.NumExterior = util::Trim(fila.Text("numexterior"));
    e.NumInterior = util::Trim(fila.Text("numinterior"));
    e.CveEstado = util::Trim(fila.Text("cveestado"));
    e.CveMunicipio = util::Trim(fila.Text("cvemunicipio"));
    e.CveLocalidad = util::Trim(fila.Text("cvelocalidad"));
    e.CveColonia = util::Trim(fila.Text("cvecolonia"));
    e.NomArchivoCSD = fila.Text("nomarchivocsd");
    std::string guardada = util::Trim(fila.Text("clavecsd"));
    // An empty stored password skips DescifrarClave entirely; otherwise a password that cannot be
    // decrypted throws from there.
    e.ClaveLlaveGuardada = guardada.empty() ? "" : DescifrarClave(guardada, clave_cifrado);
    e.NomArchivoLlave = ConExtension(e.NomArchivoCSD, ".key");
  }

  static constexpr const char* kVista = "vista_empresas_folios";
  // The series asked for when it is active; otherwise the default one (the
  // terms' check refuses the run, naming the active ones).
  std::optional<db::Row> pedida;
  // A blank or all-space `serie` is treated as not given, and the default series query runs
  // instead.
  if (!util::Trim(serie).empty()) {
    pedida = bd.QueryOne(db::sql::kEmpresaFolioActivoPorSerie,
                         {{"idempresa", Entero(e.IDEmpresa)},
                          {"nomcomprobante", Txt(s.constantes.NomComprobante)},
                          {"version", Txt(s.constantes.Version)},
                          {"tipocomprobante", Txt(s.constantes.TipoComprobante)},
                          {"serie", Txt(util::Trim(serie))}});
  }
  // The default query only runs when the requested series was not found active; the error text
  // differs for non-"Ingreso" types, which suggest adding a series with a --tipo flag.
  const db::Row fila =
      Exigir(pedida ? std::move(pedida)
                    : bd.QueryOne(db::sql::kEmpresaFolio,
                                  {{"idempresa", Entero(e.IDEmpresa)},
                                   {"nomcomprobante", Txt(s.constantes.NomComprobante)},
                                   {"version", Txt(s.constantes.Version)},
                                   {"tipocomprobante", Txt(s.constantes.TipoComprobante)}}),
             s.constantes.TipoComprobante != "Ingreso"
                 ? "No hay una serie de folios activa de tipo \"" + s.constantes.TipoComprobante +
                       "\" para la empresa " + std::to_string(e.IDEmpresa) +
                       "; active una con: zorbel-admin serie activar SERIE, o agregue una con: "
                       "zorbel-admin serie agregar SERIE --tipo " +
                       s.constantes.TipoComprobante + " --url URL --usuario USUARIO. "
                 : "No hay una serie de folios activa de \"" + s.constantes.NomComprobante +
                       "\" versión " + s.constantes.Version + " (" + s.constantes.TipoComprobante +
                       ") para la empresa " + std::to_string(e.IDEmpresa) +
                       " (vista_empresas_folios); active una con: zorbel-admin serie activar "
                       "SERIE. ");
  Lectura l(fila, kVista);
  auto& f = s.folio;
  f.IDEmpresaFolio = l.Entero("idempresafolio");
  // Required non-null although the value is not stored; the same applies to nomarchivocbb below.
  l.Exigir("cveregimen");
  std::string rave = fila.Text("nomarchivorave");
  // A blank value leaves NomArchivoRave as it was, instead of overwriting it with spaces.
  if (!util::Trim(rave).empty()) f.NomArchivoRave = rave;
  f.TipoComprobante = fila.Text("tipocomprobante");
  f.NomCedula = fila.Text("nomcedula");
  // A null approval number or year becomes the text "0".
  f.NumAprobacion = std::to_string(fila.IntOr("numaprobacion", 0));
  f.EjercicioAprobacion = std::to_string(fila.IntOr("ejercicioaprobacion", 0));
  f.Serie = fila.Text("serie");
  f.IDPac = fila.IntOr("idpac", 0);
  f.NomPac = fila.Text("nompac");
  // An empty PAC name falls back to "FEL".
  if (util::Trim(f.NomPac).empty()) f.NomPac = "FEL";
  f.UserID = fila.Text("userid");
  f.UserPass = fila.Text("userpass");
  f.URLTimbrado = fila.Text("urltimbrado");
  f.URLTimbradoResp = fila.Text("urltimbradoresp");
  f.RutaFacturas = fila.Text("ruta");
  if (util::Trim(f.RutaFacturas).empty()) {
    // Without a stored path, invoices go to the FAC folder under the program folder.
    f.RutaFacturas = util::Utf8DeRuta(util::RutaDeUtf8(s.constantes.CarpetaPrograma) / "FAC");
  }
  std::error_code ec;
  // The error_code overloads never throw, so a failed check or creation is silently ignored here.
  if (!std::filesystem::is_directory(util::RutaDeUtf8(f.RutaFacturas), ec)) {
    // A failure shows later as the "No existe el directorio" pre-check.
    std::filesystem::create_directory(util::RutaDeUtf8(f.RutaFacturas), ec);
  }
  l.Exigir("nomarchivocbb");
  f.EstimuloFronterizo = fila.IntOr("estimulofrontera", 0) == 1;
}

int32_t UltimoNumeroFactura(db::Database& bd, const RunState& s, const std::string& serie) {
  auto fila =
      bd.QueryOne(db::sql::kUltimoNumeroFactura, {{"idempresa", Entero(s.empresa.IDEmpresa)},
                                                  {"serie", Txt(serie)},
                                                  {"tipofactura", Txt("Cliente")}});
  // No row, or a series with no invoices yet, both count as 0, so the next number becomes 1.
  if (!fila || fila->IsNull("numfactura")) return 0;
  int32_t n = fila->StrictInt("numfactura");
  // A stored zero or negative number is also reported as 0.
  return n > 0 ? n : 0;
}

int32_t SiguienteNumeroFactura(db::Database& bd, const RunState& s) {
  const auto fila = bd.QueryOne(db::sql::kSiguienteNumeroFactura,
                                {{"idempresafolio", Entero(s.folio.IDEmpresaFolio)},
                                 {"idempresa", Entero(s.empresa.IDEmpresa)},
                                 {"serie", Txt(s.folio.Serie)},
                                 {"tipofactura", Txt("Cliente")}});
  // Only a positive value from the series query is used; 0, a null or no row falls back to the
  // last stored number plus one, e.g. last 41 gives 42.
  if (fila && fila->IntOr("siguiente", 0) > 0) return fila->IntOr("siguiente", 0);
  // No series row: one above the last number stored.
  return UltimoNumeroFactura(bd, s, s.folio.Serie) + 1;
}

void TomarNumeroFactura(db::Database& bd, Corrida& c) {
  auto& s = c.estado;
  // Only these two engine names take an explicit lock; any other engine reads the next number
  // directly.
  if (bd.Engine() == "postgresql" || bd.Engine() == "sqlserver") {
    bd.QueryOne(bd.Engine() == "postgresql" ? db::sql::kBloquearNumeracion
                                            : db::sql::kBloquearNumeracionSqlServer,
                {{"clase", int64_t{db::sql::kClaseBloqueoNumeracion}},
                 {"idempresa", Entero(s.empresa.IDEmpresa)}});
  }
  const int32_t siguiente = SiguienteNumeroFactura(bd, s);
  // When the number already held is at least the next free one, nothing changes; e.g. holding 42
  // with 42 free keeps it, while 43 free moves the invoice to 43.
  if (s.factura.NumFactura >= siguiente) return;
  s.factura.NumFactura = siguiente;
  // The folio is the trimmed series followed by the number, e.g. series "A" and 43 give "A43".
  s.factura.Folio = util::Trim(s.folio.Serie) + std::to_string(s.factura.NumFactura);
  c.numero_factura = std::to_string(s.factura.NumFactura);
}

util::Currency PorcentajeAnual(db::Database& bd, const std::string& tipo, int ejercicio) {
  auto fila = bd.QueryOne(db::sql::kPorcentajeAnual,
                          {{"ejercicio", Entero(ejercicio)}, {"tipoporcentaje", Txt(tipo)}});
  // −1 marks a missing year rate, so callers can tell it apart from a real zero rate.
  if (!fila || fila->IsNull("porcentaje")) return util::Currency::FromInt(-1);
  return util::Currency::FromDouble(fila->StrictDouble("porcentaje"));
}

namespace {

// One catalogue row by its key: the id tested, the texts strict.
struct Catalogo {
  // Each pointer names the query, the view used in messages, the key to bind and the columns to
  // read as id, key and description.
  const char* sql;
  const char* vista;
  const char* clave;
  const char* id;
  const char* cve;
  const char* descripcion;  // nullptr when not kept
};

void LeerCatalogo(db::Database& bd, const Catalogo& k, int32_t* id, std::string* cve,
                  std::string* descripcion) {
  auto fila = bd.QueryOne(k.sql, {{"clave", Txt(k.clave)}});
  // A missing row or a null id leaves the id 0 and clears the texts, so a previous lookup leaves
  // nothing behind.
  if (!fila || fila->IsNull(k.id)) {
    *id = 0;
    cve->clear();
    if (descripcion) descripcion->clear();
    return;
  }
  Lectura l(*fila, k.vista);
  *id = l.Entero(k.id);
  *cve = l.Texto(k.cve);
  // The description pointer and column must both be set or both be null; the callers pass them in
  // pairs.
  if (descripcion) *descripcion = l.Texto(k.descripcion);
}

}  // namespace

void CargarCatalogos(db::Database& bd, Corrida& c, int ejercicio) {
  auto& s = c.estado;
  auto& k = s.catalogos;
  // The invoice type id is fixed at 1, not read from a catalogue.
  k.IDTipoFac = 1;
  // A missing rate for the year stores −1 here rather than failing.
  k.PorcentajeIVA = PorcentajeAnual(bd, "IVA", ejercicio);
  // Numbers are counted within the series the invoices are stored under,
  // from its starting folio.
  c.numero_factura = std::to_string(SiguienteNumeroFactura(bd, s));

  // Fixed default keys for method, form, use, export and tax object; PonerTerminos later replaces
  // the first three with the chosen ones.
  LeerCatalogo(bd,
               {db::sql::kMetodoPago, "vista_cat_metodopago", "PUE", "idcatmetodopago",
                "cvemetodopago", "descripcion"},
               &k.IDCatMetodoPago, &k.CveMetodoPago, &k.DescMetodoPago);
  LeerCatalogo(bd,
               {db::sql::kFormaPago, "vista_cat_formapago", "03", "idcatformapago", "cveformapago",
                "descripcion"},
               &k.IDCatFormaPago, &k.CveFormaPago, &k.DescFormaPago);
  // Conditions and the discount reason are cleared so that no earlier value survives into this
  // run.
  k.CondicionesPago.clear();
  k.ClaveTipoDeComprobante = "I";
  k.MotivoDescuento.clear();
  LeerCatalogo(
      bd, {db::sql::kUsoCFDI, "vista_cat_usocfdi", "G03", "idcatusocfdi", "cveusocfdi", nullptr},
      &k.IDCatUsoCFDI, &k.CveUsoCFDI, nullptr);
  LeerCatalogo(bd,
               {db::sql::kExportacion, "vista_cat_exportacion", "01", "idcatexportacion",
                "cveexportacion", nullptr},
               &k.IDCatExportacion, &k.CveExportacion, nullptr);
  LeerCatalogo(
      bd,
      {db::sql::kObjetoImp, "vista_cat_objetoimp", "02", "idcatobjetoimp", "cveobjetoimp", nullptr},
      &k.IDCatObjetoImp, &k.CveObjetoImp, nullptr);

  // Each ledger account is looked up by its major account name and detail; a missing account gives
  // 0 without an error.
  auto cuenta = [&bd](const char* mayor, const char* detalle) {
    auto fila = bd.QueryOne(db::sql::kCuentaIVA, {{"mayor", Txt(mayor)}, {"cuenta", Txt(detalle)}});
    return fila ? fila->IntOr("idcuentacontable", 0) : 0;
  };
  k.IDCuentaIVA = cuenta("IVA POR COBRAR", "16");
  k.IDCuentaIVA8 = cuenta("IVA POR COBRAR", "8");
  k.IDCuentaIEPS = cuenta("IEPS POR COBRAR", "001");
  k.IDCuentaRetIVA = cuenta("IVA RETENIDO", "001");
  k.IDCuentaRetISR = cuenta("ISR RETENIDO", "001");
}

bool HaySaldoTimbres(db::Database& bd, RunState& s) {
  auto fila = bd.QueryOne(db::sql::kTimbres);
  auto& t = s.timbres;
  if (!fila || fila->IsNull("idempresatimbre")) {
    t.IDEmpresaTimbre = 0;
    t.SaldoTimbres = 0;
  } else {
    Lectura l(*fila, "vista_empresas_timbres");
    t.IDEmpresaTimbre = l.Entero("idempresatimbre");
    t.SaldoTimbres = l.Entero("saldo");
  }
  // A package with a zero balance counts as no balance, just as a missing one does.
  return t.IDEmpresaTimbre > 0 && t.SaldoTimbres > 0;
}

std::optional<db::Row> BuscarClientePorNumero(db::Database& bd, const std::string& rfc,
                                              const std::string& numero) {
  const std::string n = util::Trim(numero);
  // At most nine digits keeps std::stoi within int32 (999999999 fits), and signs, spaces inside or
  // letters return nothing without querying.
  if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return bd.QueryOne(db::sql::kClientePorNumero,
                     {{"rfc", Txt(util::Trim(rfc))}, {"numcliente", Entero(std::stoi(n))}});
}

std::string SeriesActivas(db::Database& bd, const RunState& s) {
  std::string series;
  // All matching rows are joined, e.g. "A, B"; no active series gives an empty string.
  for (const db::Row& fila : bd.Query(db::sql::kSeriesActivas,
                                      {{"idempresa", Entero(s.empresa.IDEmpresa)},
                                       {"nomcomprobante", Txt(s.constantes.NomComprobante)},
                                       {"version", Txt(s.constantes.Version)},
                                       {"tipocomprobante", Txt(s.constantes.TipoComprobante)}})) {
    if (!series.empty()) series += ", ";
    series += util::Trim(fila.Text("serie"));
  }
  return series;
}

Resultado PonerTerminos(db::Database& bd, Corrida& c, const TerminosElegidos& t) {
  auto& k = c.estado.catalogos;
  std::string faltan;
  // Accumulates one message per missing key instead of stopping, so a single failure reports the
  // method, the form and the use together.
  const auto leer = [&](const Catalogo& cat, int32_t* id, std::string* cve,
                        std::string* descripcion, const char* que) {
    LeerCatalogo(bd, cat, id, cve, descripcion);
    if (*id <= 0) {
      faltan += std::string(que) + " " + cat.clave +
                " no está en el catálogo de la base de datos (" + cat.vista + "). ";
    }
  };
  leer({db::sql::kMetodoPago, "vista_cat_metodopago", t.metodo.c_str(), "idcatmetodopago",
        "cvemetodopago", "descripcion"},
       &k.IDCatMetodoPago, &k.CveMetodoPago, &k.DescMetodoPago, "El método de pago");
  leer({db::sql::kFormaPago, "vista_cat_formapago", t.forma.c_str(), "idcatformapago",
        "cveformapago", "descripcion"},
       &k.IDCatFormaPago, &k.CveFormaPago, &k.DescFormaPago, "La forma de pago");
  leer({db::sql::kUsoCFDI, "vista_cat_usocfdi", t.uso.c_str(), "idcatusocfdi", "cveusocfdi",
        nullptr},
       &k.IDCatUsoCFDI, &k.CveUsoCFDI, nullptr, "El uso del CFDI");
  k.CondicionesPago = t.condiciones;
  k.CveMoneda = t.moneda;
  k.DecimalesMoneda = DecimalesDeMoneda(t.moneda);
  // For the national currency the exchange rate is cleared, whatever value the terms carried.
  k.TipoCambioMoneda = t.moneda == kMonedaNacional ? std::nullopt : t.tipo_cambio;
  // A definitive export of goods: key 02 of the export catalogue and the
  // complement's data; otherwise the catalogue's default (01) stays.
  ExportacionPedida& x = c.estado.exportacion;
  // Reset on every call, so a run that switches back from export keeps no complement data.
  x = ExportacionPedida{};
  if (c.terminos.exportacion == "02") {
    // A missing 02 key in the catalogue is added to the same failure message as the other terms.
    leer({db::sql::kExportacion, "vista_cat_exportacion", "02", "idcatexportacion",
          "cveexportacion", nullptr},
         &k.IDCatExportacion, &k.CveExportacion, nullptr, "La clave de exportación");
    x.Clave = "02";
    x.Incoterm = c.terminos.incoterm;
    x.CertificadoOrigen =
        c.terminos.certificado_origen.empty() ? "0" : c.terminos.certificado_origen;
    x.NumCertificadoOrigen = c.terminos.num_certificado_origen;
    x.NumeroExportadorConfiable = c.terminos.exportador_confiable;
    x.Observaciones = c.terminos.observaciones;
    // When the invoice is already in USD its own exchange rate doubles as the USD rate.
    x.TipoCambioUSD = t.moneda == "USD" ? t.tipo_cambio : c.terminos.tipo_cambio_usd;
    x.CurpEmisor = util::ToUpperAscii(util::Trim(c.terminos.curp_emisor));
  } else if (util::Trim(k.CveExportacion) != "01") {
    leer({db::sql::kExportacion, "vista_cat_exportacion", "01", "idcatexportacion",
          "cveexportacion", nullptr},
         &k.IDCatExportacion, &k.CveExportacion, nullptr, "La clave de exportación");
  }
  // Returns failure with code 0 and the collected text; an empty result means success.
  if (!faltan.empty()) return {0, faltan};
  return {};
}

void BuscarCliente(db::Database& bd, Corrida& c, const std::string& rfc) {
  auto& s = c.estado;
  auto& k = s.cliente;
  // Cleared on every call and only filled when the RFC has more than one customer.
  k.ClientesDelRfc.clear();
  std::optional<db::Row> fila;
  if (c.terminos.cliente.empty()) {
    // An RFC several customers share names none of them: they are listed.
    std::vector<db::Row> filas = bd.Query(db::sql::kCliente, {{"rfc", Txt(util::Trim(rfc))}});
    if (filas.size() > 1) {
      for (const db::Row& f : filas) {
        k.ClientesDelRfc.push_back(std::to_string(f.IntOr("numcliente", 0)) + " " +
                                   util::Trim(f.Text("nomcliente")));
      }
    }
    // Even with several matches the first row is loaded, and the list above is left for the caller
    // to report.
    if (!filas.empty()) fila = std::move(filas.front());
  } else {
    // With a customer number asked for, a malformed number finds nobody and the fields stay
    // unchanged.
    fila = BuscarClientePorNumero(bd, rfc, c.terminos.cliente);
  }
  if (fila && !fila->IsNull("idcliente")) {
    Lectura l(*fila, "vista_clientes_datos_completos");
    k.IDCliente = l.Entero("idcliente");
    k.NumCliente = l.Texto("numcliente");
    k.NomCliente = l.Texto("nomcliente");
    k.IDCuentaCliente = l.Entero("idcuentacontable");
    l.Exigir("idcuentafluctuacion");
    k.RFCCliente = l.Texto("rfc");
    k.TipoPersonaCliente = l.Texto("tipopersona");
    k.CodigoPostalCliente = l.Texto("codigopostalstr");
    k.CveRegimenCliente = l.Texto("cveregimen");
    k.IDRegimenCliente = l.Entero("idregimen");
    // Every customer that is found resets the use to "G03", whatever its usual use is.
    s.catalogos.CveUsoCFDI = "G03";
    k.DomicilioCliente = l.Texto("domicilio");
    k.ColoniaCliente = l.Texto("colonia");
    k.LocalidadCliente = l.Texto("localidad");
    k.DelegacionCliente = l.Texto("delegacion");
    k.EstadoCliente = l.Texto("estado");
    k.NumExteriorCliente = util::Trim(fila->Text("numexterior"));
    k.NumInteriorCliente = util::Trim(fila->Text("numinterior"));
    k.CodigoPostalTexto = util::Trim(fila->Text("codigopostalstr"));
    l.Exigir("pais");
    k.CPCliente = l.Entero("codigopostal");
    // The strict text read above is padded afterwards, so "1234" is stored as "01234".
    k.CodigoPostalCliente = CincoCaracteres(k.CodigoPostalCliente);
    k.UsoCFDIHabitual = util::Trim(fila->Text("usocfdi"));
    k.FormaPagoHabitual = util::Trim(fila->Text("formapago"));
    k.MetodoPagoHabitual = util::Trim(fila->Text("metodopago"));
    k.ResidenciaFiscal = util::Trim(fila->Text("residenciafiscal"));
    k.NumRegIdTrib = util::Trim(fila->Text("numregidtrib"));
    // Students are reloaded for each customer found, so a customer without any ends up with an
    // empty list.
    k.Alumnos.clear();
    for (const db::Row& a :
         bd.Query(db::sql::kAlumnosDelCliente, {{"idcliente", int64_t{k.IDCliente}}})) {
      k.Alumnos.push_back({a.TextOr("nombre", ""), util::Trim(a.TextOr("curp", "")),
                           util::Trim(a.TextOr("nivel", "")), util::Trim(a.TextOr("rvoe", "")),
                           util::Trim(a.TextOr("rfcpago", ""))});
    }
  }
  // Runs even when no customer was found, using whatever RFCCliente already held; a missing record
  // gives 0.
  auto registro = bd.QueryOne(db::sql::kRfc, {{"rfc", Txt(util::Trim(k.RFCCliente))}});
  k.IDRFC = registro ? registro->IntOr("idrfc", 0) : 0;
}

bool BuscarProducto(db::Database& bd, Corrida& c, const std::string& clave) {
  auto& p = c.estado.producto;
  p.Descripcion.clear();
  // A key no product has carries no taxes of an earlier product.
  p.perfil = PerfilImpuestos{};
  p.complemento = DatosComplementoProducto{};
  auto fila = bd.QueryOne(db::sql::kProducto, {{"clave", Txt(util::Trim(clave))}});
  if (fila && !fila->IsNull("idproducto")) {
    Lectura l(*fila, "vista_productos_datos_completos");
    p.IDProducto = l.Entero("idproducto");
    l.Exigir("numproducto");
    p.ClaveProducto = l.Texto("claveproducto");
    p.Descripcion = l.Texto("descripcion");
    p.IDCatProdServ = l.Entero("idcatalogoprodserv");
    p.ClaveProdServ = l.Texto("claveprodserv");
    p.IDCatClaveUnidad = l.Entero("idcatclaveunidad");
    p.ClaveUnidad = l.Texto("claveunidad");
    p.NomUnidad = l.Texto("nomunidad");
    p.IDCuentaVentas = l.Entero("idcuentacontable");
    p.perfil = LeerPerfil(*fila);
    p.complemento = LeerDatosComplemento(*fila);
  }
  // An account of 0 or below falls back to the general VENTAS account, or to 0 when that is
  // missing too.
  if (p.IDCuentaVentas <= 0) {
    auto ventas = bd.QueryOne(db::sql::kCuentaVentasGeneral, {{"mayor", Txt("VENTAS")}});
    p.IDCuentaVentas = ventas ? ventas->IntOr("idcuentacontable", 0) : 0;
  }
  // A product that is not found is not an error here; callers recognise it by the empty
  // Descripcion.
  return true;
}

std::string SimboloMoneda(db::Database& bd, const std::string& tipo) {
  auto fila = bd.QueryOne(db::sql::kMoneda, {{"tipomoneda", Txt(tipo)}});
  // A missing currency, or a null symbol, gives an empty string.
  return fila ? fila->TextOr("simbolo", "") : std::string();
}

}  // namespace zorbel::facturacion

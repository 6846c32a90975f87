/*
 * Reads and writes the master data of the company with the lowest idempresa: the company and its
 * certificate, its invoice series with their PAC rows, stamp packages, customers (mirrored into
 * the rfc table) and products. Writes touching several rows run in one Transaccion. Customer and
 * product batches look up catalogue ids before the transaction opens, so an unknown key throws
 * before anything is written. Existing rows are found by trimmed key and updated; others are
 * inserted with the next free number. Reads go through the vista_*_datos_completos views, and
 * product search filters the whole list in memory.
 */
#include "db/maestros.h"

#include <algorithm>
#include <map>
#include <utility>

#include "util/strings.h"

namespace zorbel::db {

namespace {

// Converts a postal code for the numeric column. Any non-digit, a blank included, gives 0, and
// empty text also gives 0. "01000" gives 1000, losing its leading zero, which CincoDigitos
// restores on reading.
int64_t CodigoPostal(const std::string& cp) {
  int64_t n = 0;
  for (char c : cp) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Restores a leading zero lost by the numeric column: "1000" becomes "01000", and any other length
// is returned trimmed as it is.
std::string CincoDigitos(const std::string& cp) {
  std::string t = util::Trim(cp);
  return t.size() == 4 ? "0" + t : t;
}

// Series, stamp and certificate operations all use the lowest idempresa. With no company row, MIN
// is null and the error names the command that creates one.
int64_t IdEmpresa(Database& db) {
  auto r = db.QueryOne("SELECT MIN(idempresa) AS id FROM empresas");
  if (!r || r->IsNull("id")) {
    throw DbError("No hay empresa; dé sus datos con \"zorbel-admin empresa fijar\".");
  }
  return r->StrictInt("id");
}

// Returns the lowest catalogue id of a regimen code, or nothing when the code is unknown.
std::optional<int64_t> IdRegimen(Database& db, const std::string& cve) {
  auto r = db.QueryOne(
      "SELECT MIN(idcatregimenfiscal) AS id FROM cat_regimenfiscal WHERE cveregimen = :c",
      {{"c", cve}});
  if (!r || r->IsNull("id")) return std::nullopt;
  return r->StrictInt("id");
}

// An empty text is stored as null.
Value TextoONulo(const std::string& texto) {
  if (texto.empty()) return std::monostate{};
  return texto;
}

// Returns one past the maximum the query names n; an empty table gives a null MAX and therefore 1.
int64_t Siguiente(Database& db, const char* sql) {
  auto r = db.QueryOne(sql);
  return (r ? r->IntOr("n", 0) : 0) + 1;
}

// The customer columns read from the view; LeerCliente reads exactly these names.
constexpr const char kSelectCliente[] =
    "SELECT numcliente, rfc, nomcliente, tipopersona, cveregimen, codigopostalstr, domicilio,"
    " numexterior, numinterior, colonia, localidad, delegacion, estado, pais, tel1, email,"
    " usocfdi, formapago, metodopago, residenciafiscal, numregidtrib"
    " FROM vista_clientes_datos_completos";

Cliente LeerCliente(const Row& r) {
  Cliente c;
  c.numcliente = r.IntOr("numcliente", 0);
  c.rfc = r.Text("rfc");
  c.nomcliente = r.Text("nomcliente");
  c.tipopersona = r.Text("tipopersona");
  c.cveregimen = r.Text("cveregimen");
  c.codigopostal = r.Text("codigopostalstr");
  c.domicilio = r.Text("domicilio");
  c.numexterior = r.Text("numexterior");
  c.numinterior = r.Text("numinterior");
  c.colonia = r.Text("colonia");
  c.localidad = r.Text("localidad");
  c.delegacion = r.Text("delegacion");
  c.estado = r.Text("estado");
  c.pais = r.Text("pais");
  c.tel1 = r.Text("tel1");
  c.email = r.Text("email");
  c.usocfdi = r.Text("usocfdi");
  c.formapago = r.Text("formapago");
  c.metodopago = r.Text("metodopago");
  c.residenciafiscal = r.Text("residenciafiscal");
  c.numregidtrib = r.Text("numregidtrib");
  return c;
}

// The product columns read from the view; LeerProducto reads exactly these names.
constexpr const char kSelectProducto[] =
    "SELECT numproducto, claveproducto, descripcion, claveprodserv, claveunidad, precio,"
    " objetoimp, tasaiva, ivaexento, tasaieps, tasaretiva, tasaretisr, colegiatura,"
    " fraccionarancelaria, unidadaduana, factoraduana"
    " FROM vista_productos_datos_completos";

// The flags are true only when stored as 1, so the null that GuardarProductos writes for false
// reads back as false. The price passes through a double.
Producto LeerProducto(const Row& r) {
  Producto p;
  p.numproducto = r.IntOr("numproducto", 0);
  p.claveproducto = r.Text("claveproducto");
  p.descripcion = r.Text("descripcion");
  p.claveprodserv = r.Text("claveprodserv");
  p.claveunidad = r.Text("claveunidad");
  p.precio = util::Currency::FromDouble(r.DoubleOr("precio", 0));
  p.perfil.objetoimp = r.Text("objetoimp");
  p.perfil.tasaiva = r.Text("tasaiva");
  p.perfil.ivaexento = r.IntOr("ivaexento", 0) == 1;
  p.perfil.tasaieps = r.Text("tasaieps");
  p.perfil.tasaretiva = r.Text("tasaretiva");
  p.perfil.tasaretisr = r.Text("tasaretisr");
  p.complemento.colegiatura = r.IntOr("colegiatura", 0) == 1;
  p.complemento.fraccionarancelaria = r.Text("fraccionarancelaria");
  p.complemento.unidadaduana = r.Text("unidadaduana");
  p.complemento.factoraduana = r.Text("factoraduana");
  return p;
}

}  // namespace

// Only the first company by idempresa is read. The certificate key itself is not returned, only
// whether a non-blank one is stored.
std::optional<Empresa> LeerEmpresa(Database& db) {
  auto r = db.QueryOne(
      "SELECT rfcempresa, razonsocial, nombrecorto, cveregimen, tipopersona, codigopostal,"
      " calle, numexterior, numinterior, colonia, localidad, delegacion, estado, pais, email,"
      " nomarchivocsd, clavecsd, cveestado, cvemunicipio, cvelocalidad, cvecolonia"
      " FROM vista_empresas_datos_completos ORDER BY idempresa");
  if (!r) return std::nullopt;
  Empresa e;
  e.rfc = r->Text("rfcempresa");
  e.razonsocial = r->Text("razonsocial");
  e.nombrecorto = r->Text("nombrecorto");
  e.cveregimen = r->Text("cveregimen");
  e.tipopersona = r->Text("tipopersona");
  e.codigopostal = CincoDigitos(r->Text("codigopostal"));
  e.calle = r->Text("calle");
  e.numexterior = r->Text("numexterior");
  e.numinterior = r->Text("numinterior");
  e.colonia = r->Text("colonia");
  e.localidad = r->Text("localidad");
  e.delegacion = r->Text("delegacion");
  e.estado = r->Text("estado");
  e.pais = r->Text("pais");
  e.email = r->Text("email");
  e.cveestado = r->Text("cveestado");
  e.cvemunicipio = r->Text("cvemunicipio");
  e.cvelocalidad = r->Text("cvelocalidad");
  e.cvecolonia = r->Text("cvecolonia");
  e.nomarchivocsd = r->Text("nomarchivocsd");
  e.tiene_clave = !util::Trim(r->Text("clavecsd")).empty();
  return e;
}

// The regimen is resolved before the transaction opens, so an unknown code throws with nothing
// written. Inside the transaction the lowest company row is updated if one exists; otherwise a row
// is inserted with an empty certificate name and key, so repeated saves keep a single company.
void GuardarEmpresa(Database& db, const Empresa& e) {
  auto regimen = IdRegimen(db, e.cveregimen);
  if (!regimen) throw DbError("El régimen " + e.cveregimen + " no está en el catálogo.");
  Params p = {{"rfc", e.rfc},
              {"razon", e.razonsocial},
              {"corto", e.nombrecorto},
              {"regimen", *regimen},
              {"tipo", e.tipopersona},
              {"cp", CodigoPostal(e.codigopostal)},
              {"calle", e.calle},
              {"numext", e.numexterior},
              {"numint", e.numinterior},
              {"colonia", e.colonia},
              {"localidad", e.localidad},
              {"delegacion", e.delegacion},
              {"estado", e.estado},
              {"pais", e.pais},
              {"email", e.email},
              {"cveestado", e.cveestado},
              {"cvemunicipio", e.cvemunicipio},
              {"cvelocalidad", e.cvelocalidad},
              {"cvecolonia", e.cvecolonia}};
  Transaccion t(db);
  auto r = db.QueryOne("SELECT MIN(idempresa) AS id FROM empresas");
  if (r && !r->IsNull("id")) {
    // The id is appended only on the update path, whose WHERE clause needs it.
    p.push_back({"id", int64_t{r->StrictInt("id")}});
    db.Execute(
        "UPDATE empresas SET rfcempresa = :rfc, razonsocial = :razon, nombrecorto = :corto,"
        " idcatregimenfiscal = :regimen, tipopersona = :tipo, codigopostal = :cp,"
        " calle = :calle, numexterior = :numext, numinterior = :numint, colonia = :colonia,"
        " localidad = :localidad, delegacion = :delegacion, estado = :estado, pais = :pais,"
        " email = :email, cveestado = :cveestado, cvemunicipio = :cvemunicipio,"
        " cvelocalidad = :cvelocalidad, cvecolonia = :cvecolonia WHERE idempresa = :id",
        p);
  } else {
    db.Execute(
        "INSERT INTO empresas (rfcempresa, razonsocial, nombrecorto, idcatregimenfiscal,"
        " tipopersona, codigopostal, calle, numexterior, numinterior, colonia, localidad,"
        " delegacion, estado, pais, email, nomarchivocsd, clavecsd, cveestado, cvemunicipio,"
        " cvelocalidad, cvecolonia) VALUES (:rfc, :razon, :corto, :regimen, :tipo, :cp, :calle,"
        " :numext, :numint, :colonia, :localidad, :delegacion, :estado, :pais, :email, '', '',"
        " :cveestado, :cvemunicipio, :cvelocalidad, :cvecolonia)",
        p);
  }
  t.Commit();
}

// Runs a single UPDATE outside any transaction; it throws through IdEmpresa when there is no
// company.
void GuardarCertificado(Database& db, const std::string& nomarchivocsd,
                        const std::string& clave_guardada) {
  const int64_t id = IdEmpresa(db);
  db.Execute("UPDATE empresas SET nomarchivocsd = :nom, clavecsd = :clave WHERE idempresa = :id",
             {{"nom", nomarchivocsd}, {"clave", clave_guardada}, {"id", id}});
}

// Returns nothing when the code is not in the catalogue; otherwise returns the stored person type.
std::optional<std::string> TipoPersonaRegimen(Database& db, const std::string& cveregimen) {
  auto r = db.QueryOne("SELECT tipopersona FROM cat_regimenfiscal WHERE cveregimen = :c",
                       {{"c", cveregimen}});
  if (!r) return std::nullopt;
  return r->Text("tipopersona");
}

bool ExisteClaveUnidad(Database& db, const std::string& clave) {
  return db
      .QueryOne("SELECT idcatclaveunidad FROM cat_claveunidad WHERE claveunidad = :c",
                {{"c", clave}})
      .has_value();
}

// Refuses a series name already used by a version 4.0 'Factura CFD' row of this company, whatever
// its document type. It then adds a new PAC row numbered one past the highest numpac and a folio
// row pointing to it, all in one transaction; the folio range ends at 999999999 and every date
// takes hoy.
void AgregarSerie(Database& db, const Serie& s, const util::DateTime& hoy) {
  Transaccion t(db);
  const int64_t empresa = IdEmpresa(db);
  if (db.QueryOne("SELECT idempresafolio FROM empresas_folios WHERE idempresa = :e AND"
                  " serie = :s AND nomcomprobante = 'Factura CFD' AND version = '4.0'",
                  {{"e", empresa}, {"s", s.serie}})) {
    throw DbError("La serie \"" + s.serie + "\" ya existe; no se agregó nada.");
  }
  const int64_t numpac = Siguiente(db, "SELECT MAX(numpac) AS n FROM pacs");
  db.Execute(
      "INSERT INTO pacs (nompac, numpac, numautpac, urltimbrado, urltimbradoresp, aplicacion)"
      " VALUES (:nom, :num, '', :url, :url2, '')",
      {{"nom", s.nompac}, {"num", numpac}, {"url", s.urltimbrado}, {"url2", s.urltimbradoresp}});
  // The folio row finds its PAC through the numpac just inserted; if that number repeats,
  // MAX(idpac) picks the newest row.
  db.Execute(
      "INSERT INTO empresas_folios (idempresa, idpac, tipocomprobante, nomcomprobante,"
      " numaprobacion, ejercicioaprobacion, folioinicial, foliofinal, serie, fecha,"
      " nomarchivorave, nomarchivocbb, fechainicio, fechafinal, version, addenda, usuariofel,"
      " passfel, nomcedula, userid, userpass, ruta, idregimen, tiporegimenisr, claveempresa,"
      " idsucursal, esprueba, activo, estimulofrontera) VALUES (:empresa, (SELECT MAX(idpac)"
      " FROM pacs WHERE numpac = :numpac), :tipo, 'Factura CFD', 0, 0, :inicial, 999999999,"
      " :serie, :hoy, :rave, '', :hoy, :hoy, '4.0', '', '', '', '', :usuario, :clave, :ruta, 0,"
      " '', '', 0, 0, :activo, :estimulo)",
      {{"empresa", empresa},
       {"numpac", numpac},
       {"tipo", s.tipocomprobante},
       {"inicial", s.folioinicial},
       {"serie", s.serie},
       {"hoy", hoy},
       {"rave", s.nomarchivorave},
       {"usuario", s.userid},
       {"clave", s.userpass},
       {"ruta", s.ruta},
       {"activo", int64_t{s.activo ? 1 : 0}},
       {"estimulo", int64_t{s.estimulofrontera ? 1 : 0}}});
  t.Commit();
}

// Checks that the series exists before updating, so an unknown name throws instead of quietly
// changing no row.
void FijarEstimuloFrontera(Database& db, const std::string& serie, bool estimulo) {
  Transaccion t(db);
  const int64_t empresa = IdEmpresa(db);
  const Params p = {{"e", empresa}, {"s", serie}};
  const char* const kDeLaSerie =
      " WHERE idempresa = :e AND serie = :s AND nomcomprobante = 'Factura CFD' AND version = '4.0'";
  if (!db.QueryOne(std::string("SELECT idempresafolio FROM empresas_folios") + kDeLaSerie, p)) {
    throw DbError("No hay una serie \"" + serie + "\"; no se cambió nada.");
  }
  Params q = p;
  q.push_back({"estimulo", int64_t{estimulo ? 1 : 0}});
  db.Execute(std::string("UPDATE empresas_folios SET estimulofrontera = :estimulo") + kDeLaSerie,
             q);
  t.Commit();
}

namespace {

// Selects one company's version 4.0 invoice series by name, bound with :e and :s.
constexpr const char kDeLaSerie[] =
    " WHERE idempresa = :e AND serie = :s AND nomcomprobante = 'Factura CFD' AND version = '4.0'";

}  // namespace

// A blank or null type counts as 'Ingreso', and folioinicial is raised to at least 1. ultimo is
// the highest number issued electronically to customers, or 0 when none. Example: a stored
// folioinicial of 0 with numbers 1 to 37 issued gives folioinicial 1 and ultimo 37.
std::optional<EstadoSerie> LeerEstadoSerie(Database& db, const std::string& serie) {
  const int64_t empresa = IdEmpresa(db);
  const Params p = {{"e", empresa}, {"s", serie}};
  auto r = db.QueryOne(std::string("SELECT COALESCE(NULLIF(RTRIM(LTRIM(tipocomprobante)), ''),"
                                   " 'Ingreso') AS tipo, activo, folioinicial"
                                   " FROM empresas_folios") +
                           kDeLaSerie,
                       p);
  if (!r) return std::nullopt;
  EstadoSerie e;
  e.tipo = r->Text("tipo");
  e.activo = r->IntOr("activo", 0) == 1;
  e.folioinicial = std::max(1, r->IntOr("folioinicial", 1));
  auto u = db.QueryOne(
      "SELECT MAX(numfactura) AS ultimo FROM facturas WHERE eselectronica = 1"
      " AND idempresa = :e AND serie = :s AND tipofactura = 'Cliente'",
      p);
  e.ultimo = u ? std::max(0, u->IntOr("ultimo", 0)) : 0;
  return e;
}

// Returns the active series of one document type, ordered by name, with a blank type counting as
// 'Ingreso'.
std::vector<std::string> SeriesActivas(Database& db, const std::string& tipo) {
  std::vector<std::string> series;
  for (const Row& r :
       db.Query("SELECT serie FROM empresas_folios WHERE idempresa = :e AND activo = 1"
                " AND nomcomprobante = 'Factura CFD' AND version = '4.0'"
                " AND COALESCE(NULLIF(RTRIM(LTRIM(tipocomprobante)), ''), 'Ingreso') = :t"
                " ORDER BY serie",
                {{"e", IdEmpresa(db)}, {"t", tipo}})) {
    series.push_back(r.Text("serie"));
  }
  return series;
}

// Checks that the series exists before updating, so an unknown name throws rather than changing
// nothing.
void ActivarSerie(Database& db, const std::string& serie, bool activa) {
  Transaccion t(db);
  const Params p = {{"e", IdEmpresa(db)}, {"s", serie}};
  if (!db.QueryOne(std::string("SELECT idempresafolio FROM empresas_folios") + kDeLaSerie, p)) {
    throw DbError("No hay una serie \"" + serie + "\"; no se cambió nada.");
  }
  Params q = p;
  q.push_back({"activo", int64_t{activa ? 1 : 0}});
  db.Execute(std::string("UPDATE empresas_folios SET activo = :activo") + kDeLaSerie, q);
  t.Commit();
}

// The new start must exceed the last number issued, which is read in the same transaction. With
// ultimo 37, a start of 37 is refused and 38 is accepted.
void FijarFolioInicial(Database& db, const std::string& serie, int64_t folio) {
  Transaccion t(db);
  const std::optional<EstadoSerie> e = LeerEstadoSerie(db, serie);
  if (!e) throw DbError("No hay una serie \"" + serie + "\"; no se cambió nada.");
  if (folio <= e->ultimo) {
    throw DbError("La serie " + serie + " ya usó los números hasta el " +
                  std::to_string(e->ultimo) + " (folio " + serie + std::to_string(e->ultimo) +
                  "): el folio inicial debe ser mayor que " + std::to_string(e->ultimo) +
                  ", un número usado no se vuelve a emitir; no se cambió nada.");
  }
  db.Execute(std::string("UPDATE empresas_folios SET folioinicial = :folio") + kDeLaSerie,
             {{"e", IdEmpresa(db)}, {"s", serie}, {"folio", folio}});
  t.Commit();
}

// Lists every series of the lowest company ordered by name. The PAC password is not selected, so
// userpass stays empty.
std::vector<Serie> Series(Database& db) {
  std::vector<Serie> out;
  for (const auto& r :
       db.Query("SELECT serie, tipocomprobante, ruta, nomarchivorave, nompac, urltimbrado,"
                " urltimbradoresp, userid, folioinicial, activo, estimulofrontera"
                " FROM vista_empresas_folios"
                " WHERE idempresa = (SELECT MIN(idempresa) FROM empresas) ORDER BY serie")) {
    Serie s;
    s.serie = r.Text("serie");
    s.tipocomprobante = r.Text("tipocomprobante");
    s.ruta = r.Text("ruta");
    s.nomarchivorave = r.Text("nomarchivorave");
    s.nompac = r.Text("nompac");
    s.urltimbrado = r.Text("urltimbrado");
    s.urltimbradoresp = r.Text("urltimbradoresp");
    s.userid = r.Text("userid");
    s.folioinicial = r.IntOr("folioinicial", 0);
    s.activo = r.IntOr("activo", 0) == 1;
    s.estimulofrontera = r.IntOr("estimulofrontera", 0) == 1;
    out.push_back(std::move(s));
  }
  return out;
}

// Each call inserts one package marked as paid, whose balance starts equal to its folios.
void AgregarTimbres(Database& db, int64_t folios, const util::DateTime& hoy,
                    const std::string& autorizadopor) {
  const int64_t empresa = IdEmpresa(db);
  db.Execute(
      "INSERT INTO empresas_timbres (idempresa, folios, fechaagregado, pagado, numfactura,"
      " autorizadopor, saldo) VALUES (:e, :n, :hoy, 1, 0, :quien, :n)",
      {{"e", empresa}, {"n", folios}, {"hoy", hoy}, {"quien", autorizadopor}});
}

// Totals run over every row of empresas_timbres. With no rows, COUNT gives 0 and the null sums
// fall back to 0.
Timbres SaldoTimbres(Database& db) {
  auto r = db.QueryOne(
      "SELECT COUNT(*) AS paquetes, SUM(folios) AS comprados, SUM(saldo) AS saldo"
      " FROM empresas_timbres");
  Timbres t;
  if (r) {
    t.paquetes = r->IntOr("paquetes", 0);
    t.comprados = r->IntOr("comprados", 0);
    t.saldo = r->IntOr("saldo", 0);
  }
  return t;
}

namespace {

// Each row's id by its key with blanks trimmed (the first row of a key
// that appears twice): one pass over the table instead of a scan of it
// for every imported row.
std::map<std::string, int64_t> IdsPorClave(Database& db, const std::string& sql) {
  std::map<std::string, int64_t> out;
  for (const Row& r : db.Query(sql)) out.emplace(util::Trim(r.Text("clave")), r.StrictInt("id"));
  return out;
}

// Throws naming the catalogue when the key has no id. The key is looked up as given, while the
// map's keys are trimmed.
int64_t IdDe(const std::map<std::string, int64_t>& ids, const std::string& clave, const char* que) {
  auto it = ids.find(clave);
  if (it == ids.end())
    throw DbError("La clave " + clave + " no está en el catálogo de " + que + ".");
  return it->second;
}

// Every row's id by its key with blanks trimmed, from a query giving
// `id` and `clave`: several rows may share one key.
using IdsDeClave = std::multimap<std::string, int64_t>;
IdsDeClave FilasPorClave(Database& db, const char* sql) {
  IdsDeClave ids;
  for (const Row& r : db.Query(sql)) ids.emplace(util::Trim(r.Text("clave")), r.StrictInt("id"));
  return ids;
}

// Runs `sql` once for every row of `clave` in `ids`, with `params` and the
// row's :id bound. False when the key has no row.
bool ActualizarCadaFila(Database& db, const IdsDeClave& ids, const std::string& clave,
                        const char* sql, const Params& params) {
  // Every row sharing the key is updated, each with its own :id bound on a copy of the parameters.
  auto [de, hasta] = ids.equal_range(clave);
  for (auto it = de; it != hasta; ++it) {
    Params q = params;
    q.push_back({"id", it->second});
    db.Execute(sql, q);
  }
  return de != hasta;
}

}  // namespace

// Only the two generic RFCs count, after trimming; customers under them are told apart by number.
bool EsRfcGenerico(const std::string& rfc) {
  const std::string r = util::Trim(rfc);
  return r == "XAXX010101000" || r == "XEXX010101000";
}

// Every regimen is resolved first, so an unknown one throws before the transaction opens and
// nothing of the batch is written. Each customer, in order, then updates every row matching its
// key or inserts a new row, and its name and type are mirrored into the rfc table. Returns how
// many rows were inserted (altas) and updated (cambios).
Guardados GuardarClientes(Database& db, const std::vector<Cliente>& clientes) {
  // Prepared before the transaction, so that the write lock is held only
  // for the writes themselves.
  const auto regimenes =
      IdsPorClave(db,
                  "SELECT cveregimen AS clave, MIN(idcatregimenfiscal) AS id FROM cat_regimenfiscal"
                  " GROUP BY cveregimen");
  std::vector<Params> filas;
  filas.reserve(clientes.size());
  for (const auto& c : clientes) {
    // The last five parameters must stay uso, forma, metodo, residencia and numregidtrib in this
    // order, because the update below slices them by position from the end.
    filas.push_back({{"rfc", c.rfc},
                     {"nombre", c.nomcliente},
                     {"tipo", c.tipopersona},
                     {"regimen", IdDe(regimenes, c.cveregimen, "regímenes fiscales")},
                     {"domicilio", c.domicilio},
                     {"numext", c.numexterior},
                     {"numint", c.numinterior},
                     {"colonia", c.colonia},
                     {"cp", CodigoPostal(c.codigopostal)},
                     {"cpstr", c.codigopostal},
                     {"localidad", c.localidad},
                     {"delegacion", c.delegacion},
                     {"estado", c.estado},
                     {"pais", c.pais},
                     {"tel", c.tel1},
                     {"email", c.email},
                     {"uso", TextoONulo(c.usocfdi)},
                     {"forma", TextoONulo(c.formapago)},
                     {"metodo", TextoONulo(c.metodopago)},
                     {"residencia", TextoONulo(c.residenciafiscal)},
                     {"numregidtrib", TextoONulo(c.numregidtrib)}});
  }
  Guardados g;
  Transaccion t(db);
  auto cuenta = db.QueryOne(
      "SELECT MIN(idcuentacontable) AS id FROM cuentas_contables WHERE nomctamayorfijo ="
      " 'CLIENTES' AND esctamayor = 0");
  // The id is 0 when the chart has no CLIENTES detail account.
  const int64_t idcuenta = cuenta ? cuenta->IntOr("id", 0) : 0;
  int64_t siguiente = Siguiente(db, "SELECT MAX(numcliente) AS n FROM clientes");
  // Every row of an RFC is updated, as the update by the trimmed RFC did.
  IdsDeClave existentes;
  // A customer of an RFC several share is also found by RFC and number.
  for (const Row& r : db.Query("SELECT idcliente, numcliente, rfc FROM clientes")) {
    const std::string rfc = util::Trim(r.Text("rfc"));
    existentes.emplace(rfc, r.StrictInt("idcliente"));
    // Generic RFCs are also keyed as RFC plus '#' plus number, for example XAXX010101000#7, so one
    // such customer can be updated alone.
    if (EsRfcGenerico(rfc)) {
      existentes.emplace(rfc + "#" + std::to_string(r.IntOr("numcliente", 0)),
                         r.StrictInt("idcliente"));
    }
  }
  // Both maps are read once, before the loop, so a customer inserted earlier in this batch is not
  // found by a later entry with the same key.
  const IdsDeClave en_rfc = FilasPorClave(db, "SELECT idrfc AS id, rfc AS clave FROM rfc");
  for (size_t i = 0; i < clientes.size(); ++i) {
    const Cliente& c = clientes[i];
    Params& p = filas[i];
    const std::string rfc = util::Trim(c.rfc);
    // A generic RFC with a number targets that one customer; without a number, the plain RFC key
    // updates every customer sharing it.
    const std::string clave =
        EsRfcGenerico(rfc) && c.numcliente > 0 ? rfc + "#" + std::to_string(c.numcliente) : rfc;
    // Without its terms or its residence abroad the update leaves the stored
    // ones (and binds none).
    std::string sql =
        "UPDATE clientes SET rfc = :rfc, nomcliente = :nombre, tipopersona = :tipo,"
        " idcatregimenfiscal = :regimen, domicilio = :domicilio, numexterior = :numext,"
        " numinterior = :numint, colonia = :colonia, codigopostal = :cp,"
        " codigopostalstr = :cpstr, localidad = :localidad, delegacion = :delegacion,"
        " estado = :estado, pais = :pais, tel1 = :tel, email = :email";
    // q takes p without its five optional trailing parameters. The range end()-5 to end()-2 holds
    // the three terms, and end()-2 to end() holds the residence pair.
    Params q(p.begin(), p.end() - 5);
    if (c.con_terminos) {
      sql += ", usocfdi = :uso, formapago = :forma, metodopago = :metodo";
      q.insert(q.end(), p.end() - 5, p.end() - 2);
    }
    if (c.con_residencia) {
      sql += ", residenciafiscal = :residencia, numregidtrib = :numregidtrib";
      q.insert(q.end(), p.end() - 2, p.end());
    }
    sql += " WHERE idcliente = :id";
    if (ActualizarCadaFila(db, existentes, clave, sql.c_str(), q)) {
      ++g.cambios;
    } else {
      // A given number is kept; otherwise the next free number is used and advanced, so new
      // customers in one batch get consecutive numbers.
      p.push_back({"num", c.numcliente > 0 ? c.numcliente : siguiente++});
      p.push_back({"cuenta", idcuenta});
      db.Execute(
          "INSERT INTO clientes (numcliente, rfc, nomcliente, tipopersona, idcuentacontable,"
          " idcuentafluctuacion, idcatregimenfiscal, domicilio, numexterior, numinterior,"
          " colonia, codigopostal, codigopostalstr, localidad, delegacion, estado, pais, tel1,"
          " email, usocfdi, formapago, metodopago, residenciafiscal, numregidtrib) VALUES (:num,"
          " :rfc, :nombre, :tipo, :cuenta, 0, :regimen, :domicilio, :numext, :numint, :colonia,"
          " :cp, :cpstr, :localidad, :delegacion, :estado, :pais, :tel, :email, :uso, :forma,"
          " :metodo, :residencia, :numregidtrib)",
          p);
      ++g.altas;
    }
    // The rfc table is matched by the trimmed RFC but stores the RFC as given.
    Params r = {{"rfc", c.rfc}, {"nombre", c.nomcliente}, {"tipo", c.tipopersona}};
    if (!ActualizarCadaFila(db, en_rfc, rfc,
                            "UPDATE rfc SET rfc = :rfc, nombre = :nombre, tipopersona = :tipo"
                            " WHERE idrfc = :id",
                            r)) {
      db.Execute("INSERT INTO rfc (nombre, rfc, tipopersona) VALUES (:nombre, :rfc, :tipo)", r);
    }
  }
  t.Commit();
  return g;
}

// Every unit id is resolved before the transaction opens, so an unknown unit throws with nothing
// written. Inside the transaction, product-service keys missing from cat_prodserv are added with
// an empty description, then each product is updated by its trimmed key or inserted.
Guardados GuardarProductos(Database& db, const std::vector<Producto>& productos) {
  // Prepared before the transaction, so that the write lock is held only
  // for the writes themselves.
  const auto unidades =
      IdsPorClave(db,
                  "SELECT claveunidad AS clave, MIN(idcatclaveunidad) AS id FROM cat_claveunidad"
                  " GROUP BY claveunidad");
  const char* const kProdServ =
      "SELECT claveprodserv AS clave, MIN(idcatalogoprodserv) AS id FROM cat_prodserv"
      " GROUP BY claveprodserv";
  auto prodservs = IdsPorClave(db, kProdServ);
  std::vector<int64_t> idunidad;
  idunidad.reserve(productos.size());
  for (const auto& pr : productos) {
    idunidad.push_back(IdDe(unidades, pr.claveunidad, "unidades"));
  }
  Guardados g;
  Transaccion t(db);
  bool nuevas = false;
  for (const auto& pr : productos) {
    if (prodservs.contains(pr.claveprodserv)) continue;
    db.Execute("INSERT INTO cat_prodserv (claveprodserv, descripcion) VALUES (:c, '')",
               {{"c", pr.claveprodserv}});
    // The placeholder id 0 stops the same new key from being inserted twice in one batch; the map
    // is re-read afterwards to get the real ids.
    prodservs.emplace(pr.claveprodserv, 0);
    nuevas = true;
  }
  if (nuevas) prodservs = IdsPorClave(db, kProdServ);
  int64_t siguiente = Siguiente(db, "SELECT MAX(numproducto) AS n FROM productos");
  const IdsDeClave existentes =
      FilasPorClave(db, "SELECT idproducto AS id, claveproducto AS clave FROM productos");
  for (size_t i = 0; i < productos.size(); ++i) {
    const Producto& pr = productos[i];
    Params p = {{"clave", pr.claveproducto},
                {"desc", pr.descripcion},
                {"prodserv", IdDe(prodservs, pr.claveprodserv, "productos y servicios")},
                {"unidad", idunidad[i]},
                {"precio", pr.precio}};
    const PerfilProducto& f = pr.perfil;
    const ComplementoProducto& k = pr.complemento;
    // Empty texts and false flags are bound as null, so a false ivaexento or colegiatura is stored
    // as null rather than 0.
    const Params perfil = {{"objeto", TextoONulo(f.objetoimp)},
                           {"iva", TextoONulo(f.tasaiva)},
                           {"exento", f.ivaexento ? Value{int64_t{1}} : Value{}},
                           {"ieps", TextoONulo(f.tasaieps)},
                           {"retiva", TextoONulo(f.tasaretiva)},
                           {"retisr", TextoONulo(f.tasaretisr)}};
    const Params complemento = {{"colegiatura", k.colegiatura ? Value{int64_t{1}} : Value{}},
                                {"fraccion", TextoONulo(k.fraccionarancelaria)},
                                {"unidadaduana", TextoONulo(k.unidadaduana)},
                                {"factoraduana", TextoONulo(k.factoraduana)}};
    // An update writes the profile and the complement data only when the
    // import gave them.
    std::string set =
        "UPDATE productos SET descripcion = :desc, idcatalogoprodserv = :prodserv,"
        " idcatclaveunidad = :unidad, precio = :precio";
    Params actualizar = p;
    if (pr.con_perfil) {
      set +=
          ", objetoimp = :objeto, tasaiva = :iva, ivaexento = :exento, tasaieps = :ieps,"
          " tasaretiva = :retiva, tasaretisr = :retisr";
      actualizar.insert(actualizar.end(), perfil.begin(), perfil.end());
    }
    if (pr.con_complemento) {
      set +=
          ", colegiatura = :colegiatura, fraccionarancelaria = :fraccion,"
          " unidadaduana = :unidadaduana, factoraduana = :factoraduana";
      actualizar.insert(actualizar.end(), complemento.begin(), complemento.end());
    }
    if (ActualizarCadaFila(db, existentes, util::Trim(pr.claveproducto),
                           (set + " WHERE idproducto = :id").c_str(), actualizar)) {
      ++g.cambios;
    } else {
      // A new product always gets the profile and complement columns, null where empty, whatever
      // con_perfil and con_complemento say.
      p.insert(p.end(), perfil.begin(), perfil.end());
      p.insert(p.end(), complemento.begin(), complemento.end());
      // A given number is kept; otherwise the next free number is used and advanced for each
      // product inserted.
      p.push_back({"num", pr.numproducto > 0 ? pr.numproducto : siguiente++});
      db.Execute(
          "INSERT INTO productos (numproducto, claveproducto, descripcion, idcatalogoprodserv,"
          " idcatclaveunidad, idcuentacontable, precio, objetoimp, tasaiva, ivaexento, tasaieps,"
          " tasaretiva, tasaretisr, colegiatura, fraccionarancelaria, unidadaduana,"
          " factoraduana) VALUES (:num, :clave, :desc, :prodserv, :unidad, 0, :precio, :objeto,"
          " :iva, :exento, :ieps, :retiva, :retisr, :colegiatura, :fraccion, :unidadaduana,"
          " :factoraduana)",
          p);
      ++g.altas;
    }
  }
  t.Commit();
  return g;
}

std::vector<Cliente> Clientes(Database& db) {
  std::vector<Cliente> out;
  // Rows are ordered by number, then by id when numbers are equal.
  for (const auto& r : db.Query(std::string(kSelectCliente) + " ORDER BY numcliente, idcliente")) {
    out.push_back(LeerCliente(r));
  }
  return out;
}

std::optional<Cliente> BuscarCliente(Database& db, const std::string& rfc) {
  // Both sides are trimmed, so a stored ' EWE1709045U0' matches a search for 'EWE1709045U0'.
  auto r = db.QueryOne(std::string(kSelectCliente) + " WHERE RTRIM(LTRIM(rfc)) = :rfc",
                       {{"rfc", util::Trim(rfc)}});
  if (!r) return std::nullopt;
  return LeerCliente(*r);
}

std::vector<Producto> Productos(Database& db) {
  std::vector<Producto> out;
  for (const auto& r :
       db.Query(std::string(kSelectProducto) + " ORDER BY numproducto, idproducto")) {
    out.push_back(LeerProducto(r));
  }
  return out;
}

std::optional<Producto> BuscarProducto(Database& db, const std::string& clave) {
  auto r = db.QueryOne(std::string(kSelectProducto) + " WHERE RTRIM(LTRIM(claveproducto)) = :c",
                       {{"c", util::Trim(clave)}});
  if (!r) return std::nullopt;
  return LeerProducto(*r);
}

namespace {

// Lower case without the Spanish accents, for a search that ignores both.
std::string SinAcentos(const std::string& texto) {
  // Each accented letter is replaced by its plain letter before lower-casing, so 'CONSULTORÍA'
  // becomes 'consultoria'.
  static constexpr const char* kLetras[][2] = {
      {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ü", "u"}, {"ñ", "n"},
      {"Á", "a"}, {"É", "e"}, {"Í", "i"}, {"Ó", "o"}, {"Ú", "u"}, {"Ü", "u"}, {"Ñ", "n"}};
  std::string out = texto;
  for (const auto& par : kLetras) out = util::ReplaceText(out, par[0], par[1]);
  return util::ToLowerAscii(out);
}

}  // namespace

// Loads every product and then filters the list in memory.
std::vector<Producto> BuscarProductosPorTexto(Database& db, const std::string& texto, size_t limite,
                                              bool* mas) {
  return FiltrarProductos(Productos(db), texto, limite, mas);
}

// The search is split into words at blanks and tabs. A product matches when every word occurs in
// its key plus description, ignoring accents and case, and empty text matches every product.
// Results follow trimmed-key order and stop at limite. When mas is given, it tells whether a
// further match existed: with limite 2 and three matches, two are returned and *mas is true;
// limite 0 returns none, with *mas true if anything matched.
std::vector<Producto> FiltrarProductos(std::vector<Producto> todos, const std::string& texto,
                                       size_t limite, bool* mas) {
  std::vector<std::string> palabras;
  {
    const std::string buscado = SinAcentos(texto);
    size_t i = 0;
    while (i < buscado.size()) {
      const size_t fin = buscado.find_first_of(" \t", i);
      const std::string palabra = buscado.substr(i, fin == std::string::npos ? fin : fin - i);
      if (!palabra.empty()) palabras.push_back(palabra);
      if (fin == std::string::npos) break;
      i = fin + 1;
    }
  }
  std::vector<Producto> out;
  if (mas) *mas = false;
  // Products are sorted by trimmed key, so the cut-off at limite keeps the lowest keys.
  std::sort(todos.begin(), todos.end(), [](const Producto& a, const Producto& b) {
    return util::Trim(a.claveproducto) < util::Trim(b.claveproducto);
  });
  for (Producto& p : todos) {
    const std::string donde = SinAcentos(p.claveproducto + " " + p.descripcion);
    bool todas = true;
    for (const std::string& w : palabras) todas = todas && donde.find(w) != std::string::npos;
    if (!todas) continue;
    // The limit is checked only once another match is found, so *mas becomes true exactly when a
    // match beyond limite exists.
    if (out.size() == limite) {
      if (mas) *mas = true;
      break;
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace zorbel::db

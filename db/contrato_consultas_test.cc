// Contract suite, lookups: the views and tables the run and the printing read,
// queried with the texts of the administrative database's own dialect, give
// the same rows on every engine.
#include <gmock/gmock.h>

#include "db/consultas.h"
#include "db/consultas_pagos.h"
#include "db/contrato_bd_test.h"
#include "db/maestros.h"

namespace zorbel::db::prueba {
namespace {

// The company and series lookups are sent as written, with TOP 1, bracketed names and named
// parameters, so each engine's layer has to accept that dialect and give back the same row.
TEST_P(ContratoBd, EmpresaYSerieActiva) {
  auto e = db_->QueryOne(
      "SELECT TOP 1 idempresa, razonsocial, nombrecorto, rfcempresa, calle, numexterior, "
      "numinterior, colonia, codigopostal, localidad, estado, pais, email, idcatregimenfiscal, "
      "cveregimen, nomregimen, tipopersona, nomarchivocsd, clavecsd "
      "FROM vista_empresas_datos_completos ORDER BY idempresa ");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->StrictInt("idempresa"), 1);
  EXPECT_EQ(e->Strict("rfcempresa"), "EKU9003173C9");
  EXPECT_EQ(e->Strict("codigopostal"), "42501");
  EXPECT_EQ(e->Strict("cveregimen"), "601");
  EXPECT_EQ(e->Strict("nomregimen"), "General de Ley Personas Morales");
  EXPECT_EQ(e->Text("numinterior"), "");
  EXPECT_EQ(e->Strict("nomarchivocsd"), "demo.cer");
  EXPECT_EQ(e->Strict("clavecsd"), "AAAAAA==");

  // The three named parameters are bound by name. The id goes in as a 64-bit integer and the other
  // two as text, so the match on idempresa is numeric and the others are text comparisons.
  auto f = db_->QueryOne(
      "SELECT idempresafolio, tipocomprobante, numaprobacion, ejercicioaprobacion, serie, fecha, "
      "nomarchivorave, nomarchivocbb, version, nomcedula, idpac, nompac, userid, userpass, "
      "urltimbrado, urltimbradoresp, ruta, esprueba, cveregimen, descripcion "
      "FROM [vista_empresas_folios] WHERE idempresa = :id AND nomcomprobante = :nom "
      "AND version = :ver AND activo = 1 ORDER BY serie ",
      {{"id", int64_t{1}}, {"nom", "Factura CFD"}, {"ver", "4.0"}});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Strict("serie"), "A");
  EXPECT_EQ(f->Strict("nompac"), "Facturación Moderna");
  EXPECT_EQ(f->Strict("urltimbrado"), "http://127.0.0.1:8089/timbrado");
  EXPECT_EQ(f->Strict("urltimbradoresp"), "http://127.0.0.1:8089/timbrado2");
  EXPECT_EQ(f->Strict("fecha"), "2026-03-09 10:30:15");
  EXPECT_EQ(f->Strict("nomarchivocbb"), "");
  EXPECT_EQ(f->IntOr("numaprobacion", -1), 0);
  EXPECT_EQ(f->Text("ruta"), "");

  // A second active series with a lower serie wins.
  db_->Execute(
      "INSERT INTO empresas_folios (idempresa, idpac, nomcomprobante, serie, version, activo, "
      "nomarchivocbb) VALUES (1, 1, 'Factura CFD', '0', '4.0', 1, '')");
  auto g = db_->QueryOne(
      "SELECT serie FROM vista_empresas_folios WHERE idempresa = 1 AND activo = 1 ORDER BY serie");
  EXPECT_EQ(g->Strict("serie"), "0");
}

// Each case holds a lookup query, the key bound to :c, the column to read and its expected text.
// Numeric ids are compared through Strict as text, so the id of 03 must read back as "3".
TEST_P(ContratoBd, CatalogosYCuentas) {
  struct Caso {
    const char* sql;
    const char* clave;
    const char* columna;
    const char* esperado;
  } casos[] = {
      {"SELECT idcatmetodopago, cvemetodopago, descripcion FROM vista_cat_metodopago "
       "WHERE cvemetodopago = :c",
       "PUE", "descripcion", "Pago en una sola exhibición"},
      {"SELECT idcatformapago, cveformapago, descripcion FROM vista_cat_formapago "
       "WHERE cveformapago = :c",
       "03", "idcatformapago", "3"},
      {"SELECT idcatusocfdi, cveusocfdi, descripcion FROM vista_cat_usocfdi "
       "WHERE cveusocfdi = :c",
       "G03", "idcatusocfdi", "2"},
      {"SELECT idcatexportacion, cveexportacion, descripcion FROM vista_cat_exportacion "
       "WHERE cveexportacion = :c",
       "01", "idcatexportacion", "1"},
      {"SELECT idcatobjetoimp, numobjetoimp, cveobjetoimp, nomobjetoimp FROM vista_cat_objetoimp "
       "WHERE cveobjetoimp = :c",
       "02", "numobjetoimp", "2"},
      {"SELECT idmoneda, nummoneda, tipomoneda, descripcion, simbolo FROM vista_monedas "
       "WHERE tipomoneda = :c",
       "Pesos", "simbolo", "M.N."},
  };
  // The query text is streamed into each failure message, so a failing case names its own view.
  for (const auto& c : casos) {
    auto r = db_->QueryOne(c.sql, {{"c", std::string(c.clave)}});
    ASSERT_TRUE(r) << c.sql;
    EXPECT_EQ(r->Strict(c.columna), c.esperado) << c.sql;
  }
  // An unknown key yields no row at all, and QueryOne's result then tests false.
  EXPECT_FALSE(db_->QueryOne(casos[0].sql, {{"c", "XYZ"}}));

  // The account is found by the fixed names of its major account and subaccount. esctamayor = 0
  // keeps the major account's own row out of the match.
  auto iva = db_->QueryOne(
      "SELECT idcuentacontable FROM vista_cuentas_contables WHERE nomctamayorfijo = :m "
      "AND esctamayor = 0 AND nomcuentafijo = :f",
      {{"m", "IVA POR COBRAR"}, {"f", "16"}});
  ASSERT_TRUE(iva);
  EXPECT_EQ(iva->StrictInt("idcuentacontable"), 6);
  // posicion = 1 selects the first subaccount under VENTAS. Its id must come out as 2 on every
  // engine.
  auto ventas = db_->QueryOne(
      "SELECT idcuentacontable FROM vista_cuentas_contables WHERE nomctamayorfijo = :m "
      "AND posicion = 1 AND esctamayor = 0 ",
      {{"m", "VENTAS"}});
  EXPECT_EQ(ventas->StrictInt("idcuentacontable"), 2);
}

TEST_P(ContratoBd, PorcentajeAnualEsElMasRecienteNoPosterior) {
  // The rate in force is the row with the highest year not after the asked one. Asking for 2026
  // gives 16, and asking for 2009 gives the 15 stored for that year. In text form that must read
  // "15", with no decimal part.
  const std::string sql =
      "SELECT TOP 1 porcentaje FROM [vista_porcentajes_anuales] WHERE ejercicio <= :e "
      "AND tipoporcentaje = :t ORDER BY ejercicio desc ";
  EXPECT_EQ(db_->QueryOne(sql, {{"e", int64_t{2026}}, {"t", "IVA"}})->StrictDouble("porcentaje"),
            16.0);
  EXPECT_EQ(db_->QueryOne(sql, {{"e", int64_t{2009}}, {"t", "IVA"}})->Strict("porcentaje"), "15");
  // No IVA row exists at or before 2008, and no ISR rows exist at all, so both lookups return
  // nothing.
  EXPECT_FALSE(db_->QueryOne(sql, {{"e", int64_t{2008}}, {"t", "IVA"}}));
  EXPECT_FALSE(db_->QueryOne(sql, {{"e", int64_t{2026}}, {"t", "ISR"}}));
}

TEST_P(ContratoBd, ClientesPorRfcRecortado) {
  // Trimming the stored column lets a clean key match an rfc kept with blanks around it, as the
  // leading-blank row checked below shows.
  const std::string sql =
      "SELECT TOP 1 idcliente, numcliente, rfc, nomcliente, codigopostalstr, tipopersona, "
      "idcuentacontable, idcuentafluctuacion, cveregimen, idregimen, domicilio, numexterior, "
      "numinterior, colonia, codigopostal, localidad, delegacion, estado, pais "
      "FROM vista_clientes_datos_completos WHERE RTRIM(LTRIM(rfc)) = :rfc";
  auto moral = db_->QueryOne(sql, {{"rfc", "EWE1709045U0"}});
  ASSERT_TRUE(moral);
  EXPECT_EQ(moral->Strict("rfc"), " EWE1709045U0");  // stored with its leading blank
  EXPECT_EQ(moral->Strict("cveregimen"), "601");
  EXPECT_EQ(moral->StrictInt("idcuentacontable"), 4);
  auto cuatro = db_->QueryOne(sql, {{"rfc", "MASO451221PM4"}});
  // The same postal code is read both as text and as an integer, and both must give 1000.
  EXPECT_EQ(cuatro->Strict("codigopostalstr"), "1000");
  EXPECT_EQ(cuatro->StrictInt("codigopostal"), 1000);
  EXPECT_TRUE(db_->QueryOne(sql, {{"rfc", "XEXX010101000"}}));
  EXPECT_TRUE(db_->QueryOne(sql, {{"rfc", "XAXX010101000"}}));
  // The quote-laden value is bound as a parameter rather than spliced into the text, so it is
  // compared literally and matches no rfc.
  EXPECT_FALSE(db_->QueryOne(sql, {{"rfc", "' OR '1'='1"}}));

  // The bracketed table name and the reversed order of LTRIM and RTRIM must be accepted as well,
  // with the same trimmed match.
  auto r = db_->QueryOne(
      "SELECT idrfc, nombre, rfc, tipopersona FROM [rfc] WHERE LTRIM(RTRIM(rfc)) = :rfc",
      {{"rfc", "EWE1709045U0"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->StrictInt("idrfc"), 2);
}

TEST_P(ContratoBd, ProductosYClavesConComillas) {
  const std::string sql =
      "SELECT idproducto, numproducto, claveproducto, descripcion, idcatalogoprodserv, "
      "claveprodserv, descprodserv, idcatclaveunidad, claveunidad, nomunidad, idcuentacontable "
      "FROM vista_productos_datos_completos WHERE RTRIM(LTRIM(claveproducto)) = :clave";
  auto p = db_->QueryOne(sql, {{"clave", "P001"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Strict("claveprodserv"), "81111500");
  EXPECT_EQ(p->Strict("claveunidad"), "E48");
  EXPECT_EQ(p->Strict("nomunidad"), "Unidad de servicio");
  EXPECT_EQ(p->StrictInt("idcuentacontable"), 2);
  // A product with no ledger account reads back 0, not a missing value, so StrictInt succeeds.
  EXPECT_EQ(db_->QueryOne(sql, {{"clave", "P003"}})->StrictInt("idcuentacontable"), 0);
  // The seed data holds 12 products. Each of the four odd keys below adds one, giving the 16
  // checked at the end.
  EXPECT_EQ(Contar("productos"), 12);

  // Keys holding quotes, semicolons or SQL text are looked up literally.
  for (const char* clave : {"O'X", "A;B", "x' OR '1'='1", "'; DELETE FROM productos; --"}) {
    EXPECT_FALSE(db_->QueryOne(sql, {{"clave", std::string(clave)}})) << clave;
    db_->Execute(
        "INSERT INTO productos (numproducto, claveproducto, descripcion, idcatalogoprodserv, "
        "idcatclaveunidad, idcuentacontable) VALUES (99, :clave, 'RARO', 1, 1, 0)",
        {{"clave", std::string(clave)}});
    auto raro = db_->QueryOne(sql, {{"clave", std::string(clave)}});
    ASSERT_TRUE(raro) << clave;
    EXPECT_EQ(raro->Strict("claveproducto"), clave);
  }
  EXPECT_EQ(Contar("productos"), 16);
}

// A connection may keep a statement from one run to the next: each run
// takes its own values (nulls and changing kinds included), a transaction
// rolled back leaves it usable, and so does a run the engine refused.
TEST_P(ContratoBd, UnaSentenciaRepetidaTomaLosValoresDeCadaVez) {
  // One insert text serves every run, so a connection that keeps it prepared must rebind every
  // parameter each time, even when a value's kind changes.
  const std::string alta =
      "INSERT INTO productos (numproducto, claveproducto, descripcion, idcatalogoprodserv, "
      "idcatclaveunidad, idcuentacontable, precio) VALUES (:n, :clave, :d, 1, 1, :cuenta, :precio)";
  // Alta returns Execute's count of affected rows, which must be 1 for each insert.
  auto Alta = [&](int64_t n) {
    // Every third without description; the account alternates between
    // null, an integer and a flag.
    const Value d = n % 3 == 0 ? Value{} : Value{"desc " + std::to_string(n)};
    // The account depends on n % 3. A remainder of 0 gives null, 1 gives n itself (n=4 stores 4),
    // and 2 gives true, which reads back as 1 (n=5 stores 1).
    const Value cuenta = n % 3 == 0 ? Value{} : n % 3 == 1 ? Value{n} : Value{true};
    return db_->Execute(alta, {{"n", 1000 + n},
                               {"clave", "R" + std::to_string(n)},
                               {"d", d},
                               {"cuenta", cuenta},
                               {"precio", util::Currency::FromRaw(n * 12345)}});
  };
  const std::string busca =
      "SELECT numproducto, descripcion FROM productos WHERE claveproducto = :c";
  auto Busca = [&](int64_t n) { return db_->QueryOne(busca, {{"c", "R" + std::to_string(n)}}); };
  for (int64_t n = 0; n < 30; ++n) {
    EXPECT_EQ(Alta(n), 1);
    auto f = Busca(n);
    ASSERT_TRUE(f) << n;
    EXPECT_EQ(f->StrictInt("numproducto"), 1000 + n);
    // Every third row must read back null for descripcion, even though the previous run bound text
    // into the same slot.
    EXPECT_EQ(f->IsNull("descripcion"), n % 3 == 0) << n;
  }
  // Rows 30 to 39 are visible inside the transaction. The rollback must remove them and still
  // leave the kept statements able to run.
  db_->Begin();
  for (int64_t n = 30; n < 40; ++n) {
    Alta(n);
    EXPECT_TRUE(Busca(n)) << n;
  }
  db_->Rollback();
  for (int64_t n = 30; n < 40; ++n) EXPECT_FALSE(Busca(n)) << n;
  // Inserts after the rollback reuse the same statement and must each affect one row.
  for (int64_t n = 40; n < 45; ++n) EXPECT_EQ(Alta(n), 1);
  EXPECT_EQ(Busca(41)->StrictInt("numproducto"), 1041);

  // A computed column reads each run's value, whatever the first run gave
  // (an integer, nothing, a fraction).
  const std::string mayor = "SELECT MAX(precio) AS m FROM productos WHERE numproducto = :n";
  // The order 0, -1, 1, 2, 41 makes the first run give a zero, the next a null, and later ones
  // fractions. Each run must still be read with its own type.
  for (const int64_t n : {int64_t{0}, int64_t{-1}, int64_t{1}, int64_t{2}, int64_t{41}}) {
    const auto m = db_->QueryOne(mayor, {{"n", 1000 + n}});
    ASSERT_TRUE(m);
    if (n < 0) {
      EXPECT_TRUE(m->IsNull("m"));
      continue;
    }
    // Both sides go through Currency text, so engines that render the same amount with different
    // float digits still compare equal.
    EXPECT_EQ(util::Currency::FromDouble(std::stod(m->Strict("m"))).ToText(),
              util::Currency::FromRaw(n * 12345).ToText())
        << n;
  }

  const std::string saldo = "UPDATE empresas_timbres SET saldo = :saldo";
  // The CHECK makes the engine refuse -1. The same statement is then reused with 7, and every row
  // must end up at 7.
  EXPECT_THROW(db_->Execute(saldo, {{"saldo", int64_t{-1}}}), DbError);  // CHECK (saldo >= 0)
  EXPECT_GT(db_->Execute(saldo, {{"saldo", int64_t{7}}}), 0);
  // Contar with a condition counts the rows where saldo is not 7, which must be none.
  EXPECT_EQ(Contar("empresas_timbres", "saldo <> 7"), 0);

  const auto filas = db_->Query(
      "SELECT numproducto, claveproducto, descripcion, idcuentacontable, precio FROM productos "
      "WHERE numproducto >= 1000 ORDER BY numproducto");
  // 35 rows come from 30 committed (0 to 29) plus 5 after the rollback (40 to 44). The rolled-back
  // 30 to 39 must be absent.
  ASSERT_EQ(filas.size(), 35u);
  for (const Row& f : filas) {
    const int64_t n = f.StrictInt("numproducto") - 1000;
    EXPECT_TRUE(n < 30 || n >= 40) << n;
    EXPECT_EQ(f.Strict("claveproducto"), "R" + std::to_string(n));
    if (n % 3 == 0) {
      EXPECT_TRUE(f.IsNull("descripcion")) << n;
      EXPECT_TRUE(f.IsNull("idcuentacontable")) << n;
    } else {
      EXPECT_EQ(f.Strict("descripcion"), "desc " + std::to_string(n));
      EXPECT_EQ(f.StrictInt("idcuentacontable"), n % 3 == 1 ? n : 1);
    }
    EXPECT_EQ(util::Currency::FromDouble(std::stod(f.Strict("precio"))).ToText(),
              util::Currency::FromRaw(n * 12345).ToText())
        << n;
  }
}

// The package used is the oldest by fechaagregado among those with a positive balance. Once every
// balance is zero, nothing qualifies.
TEST_P(ContratoBd, PaqueteDeTimbresMasAntiguoConSaldo) {
  const std::string sql =
      "SELECT TOP 1 idempresatimbre, folios, fechaagregado, pagado, numfactura, autorizadopor, "
      "saldo FROM [vista_empresas_timbres] WHERE saldo > 0 ORDER BY fechaagregado ";
  auto t = db_->QueryOne(sql);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->StrictInt("idempresatimbre"), 1);
  EXPECT_EQ(t->StrictInt("saldo"), 100);
  db_->Execute("UPDATE empresas_timbres SET saldo = 0");
  EXPECT_FALSE(db_->QueryOne(sql));
}

TEST_P(ContratoBd, SiguienteMovimientoSobreTodaLaTabla) {
  // The query has no filter, so the next movement number is taken over the whole ledger table. On
  // an empty table MAX gives null.
  const std::string sql = "select max(nummovimiento) as nummovimiento from contabilidad";
  EXPECT_TRUE(db_->QueryOne(sql)->IsNull("nummovimiento"));
  int32_t f = Maestro(*db_, 1);
  ASSERT_GT(f, 0);
  // After one master and one entry, the maximum movement number across the table must read 7.
  ASSERT_GT(Asiento(f, "Cargo", 4, 232, 7), 0);
  EXPECT_EQ(db_->QueryOne(sql)->StrictInt("nummovimiento"), 7);
}

TEST_P(ContratoBd, VistaDeFacturasParaImprimir) {
  // A client invoice numbered 15 in series A is created with the payment form, method and
  // observations that the print view must echo back.
  int32_t f = Maestro(*db_, 15, "A", "Cliente",
                      {{"pObservaciones", "SIN OBSERVACIONES"},
                       {"pFormaPagoFac", "PUE"},
                       {"pMetodoPago", "Transferencia"}});
  ASSERT_GT(f, 0);
  auto v = db_->QueryOne(
      "SELECT estadofactura, diascondpago, porcinteres, diavenc, ejercicio, mes, dia, nommes, "
      "cvemes, tel1cte, emailcte, ejerciciovenc, mesvenc, nommesvenc, ordencompra, "
      "numrequisicion, numproveedorcompra, numpredial, ubicacion, formapagofac, metodopago, "
      "nomregimen, nomregimencte, nomusocfdi, nomformapago, nommetodopago, desctiporelacion, "
      "nomexportacion, tipocomprobante, observaciones, domiciliocliente, numextcliente, "
      "numintcliente, coloniacliente, localidadcliente, estadocliente, cpclientestr, "
      "delegacioncte, paiscliente FROM dbo.vista_facturas_datos_completos "
      "WHERE idfactura = :pIDFactura",
      {{"pIDFactura", int64_t{f}}});
  ASSERT_TRUE(v);
  EXPECT_EQ(v->Strict("estadofactura"), "Pendiente de pago");
  EXPECT_EQ(v->StrictInt("diascondpago"), 30);
  EXPECT_EQ(v->StrictInt("ejercicio"), 2026);
  EXPECT_EQ(v->StrictInt("mes"), 3);
  EXPECT_EQ(v->StrictInt("dia"), 9);
  EXPECT_EQ(v->Strict("nommes"), "MARZO");
  EXPECT_EQ(v->Strict("cvemes"), "MAR");
  EXPECT_EQ(v->StrictInt("diavenc"), 8);  // 9 March + 30 days
  // The due fields come from the invoice date plus diascondpago. Here they cross into the next
  // month, so mesvenc is 4 while mes is 3, within the same year.
  EXPECT_EQ(v->StrictInt("mesvenc"), 4);
  EXPECT_EQ(v->StrictInt("ejerciciovenc"), 2026);
  EXPECT_EQ(v->Strict("nommesvenc"), "ABRIL");
  EXPECT_EQ(v->Strict("porcinteres"), "0");
  EXPECT_EQ(v->Strict("nomregimen"), "General de Ley Personas Morales");
  EXPECT_EQ(v->Strict("nomregimencte"),
            "Personas Físicas con Actividades Empresariales y Profesionales");
  EXPECT_EQ(v->Strict("nomusocfdi"), "Gastos en general");
  EXPECT_EQ(v->Strict("nomformapago"), "Transferencia electrónica de fondos");
  EXPECT_EQ(v->Strict("nommetodopago"), "Pago en una sola exhibición");
  // The invoice has no relation type, so the view's joined description is null rather than empty.
  EXPECT_TRUE(v->IsNull("desctiporelacion"));
  EXPECT_EQ(v->Strict("nomexportacion"), "No aplica");
  EXPECT_EQ(v->Strict("tipocomprobante"), "Ingreso");
  EXPECT_EQ(v->Strict("observaciones"), "SIN OBSERVACIONES");
  EXPECT_EQ(v->Strict("formapagofac"), "PUE");
  EXPECT_EQ(v->Strict("metodopago"), "Transferencia");
  EXPECT_EQ(v->Strict("numextcliente"), "10");
  EXPECT_EQ(v->Strict("cpclientestr"), "88965");
  EXPECT_EQ(v->Strict("delegacioncte"), "REYNOSA");
  EXPECT_EQ(v->Strict("paiscliente"), "México");
  EXPECT_EQ(v->Strict("ordencompra"), "");
  // An id 1000 above the created invoice does not exist, so the view returns no row.
  EXPECT_FALSE(
      db_->QueryOne("SELECT idfactura FROM vista_facturas_datos_completos "
                    "WHERE idfactura = :id",
                    {{"id", int64_t{f + 1000}}}));

  auto e = db_->QueryOne(
      "SELECT calle, numexterior, numinterior, colonia, localidad, estado, codigopostal, "
      "delegacion, pais FROM vista_empresas_datos_completos WHERE idempresa = :pIDEmpresa",
      {{"pIDEmpresa", int64_t{1}}});
  EXPECT_EQ(e->Strict("delegacion"), "PACHUCA DE SOTO");
  EXPECT_EQ(e->Strict("pais"), "México");
}

// A schema that stops half-way leaves nothing and the connection usable.
TEST_P(ContratoBd, EsquemaTodoONada) {
  // A second schema creation on a connection that already has one must fail.
  EXPECT_THROW(CrearEsquema(*db_), DbError);  // already there
  util::Settings otra = ajustes_;
  const std::string esquema = nombre_ + "_b";
  // Server engines get a fresh named schema, created through the admin connection. SQLite gets a
  // separate file instead.
  if (GetParam() != "sqlite") {
    admin_->Execute("CREATE SCHEMA " + esquema);
    otra.Set(util::setting::kBdConexion, Conexion(esquema));
  } else {
    otra.Set(util::setting::kBdArchivo, "otra.db");
  }
  {
    auto db = Open(otra, carpeta_.string(), Apertura::kCrear);
    // The pre-made table collides with a table of the schema, so creation fails part way. Nothing
    // of the schema may remain, and the existing table must stay readable with its 0 rows.
    db->Execute("CREATE TABLE meses (x INTEGER)");  // in the way of the schema's own
    EXPECT_THROW(CrearEsquema(*db), DbError);
    EXPECT_FALSE(TieneEsquema(*db));
    EXPECT_EQ(db->QueryOne("SELECT COUNT(*) AS n FROM meses")->StrictInt("n"), 0);
  }
  // The extra server schema is dropped with everything in it, so later runs can create it again.
  if (GetParam() != "sqlite") admin_->Execute("DROP SCHEMA " + esquema + " CASCADE");
}

// A series numbers from its starting folio and never issues a number twice:
// the next is one above the last stored, never below the starting folio,
// and the starting folio is never moved onto a used number.
TEST_P(ContratoBd, NumeracionDesdeElFolioInicialSinRepetir) {
  const auto id = db_->QueryOne("SELECT idempresafolio FROM empresas_folios WHERE serie = 'A'");
  ASSERT_TRUE(id);
  // The lambda returns -2 when the query gives no row and IntOr's fallback -1 when siguiente
  // cannot be read, so neither case looks like a real folio.
  const auto siguiente = [&] {
    const auto r = db_->QueryOne(sql::kSiguienteNumeroFactura,
                                 {{"idempresafolio", int64_t{id->StrictInt("idempresafolio")}},
                                  {"idempresa", int64_t{1}},
                                  {"serie", "A"},
                                  {"tipofactura", "Cliente"}});
    return r ? r->IntOr("siguiente", -1) : -2;
  };
  EXPECT_EQ(siguiente(), 1);
  // With no invoices issued yet, raising the starting folio to 500 makes 500 the next number.
  FijarFolioInicial(*db_, "A", 500);
  EXPECT_EQ(siguiente(), 500);
  // Issuing number 500 makes the next one 501, since the next is always one above the last stored.
  ASSERT_GT(Maestro(*db_, 500), 0);
  EXPECT_EQ(siguiente(), 501);
  EXPECT_EQ(LeerEstadoSerie(*db_, "A")->ultimo, 500);
  EXPECT_EQ(LeerEstadoSerie(*db_, "A")->Siguiente(), 501);
  // Both 1 and 500 are at or below the last used number, 500, so each move is refused with a
  // message naming that last number.
  for (int64_t usado : {1, 500}) {
    try {
      FijarFolioInicial(*db_, "A", usado);
      ADD_FAILURE() << "a starting folio of " << usado << " was taken";
    } catch (const DbError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("ya usó los números hasta el 500 (folio A500)"));
    }
  }
  // The refused moves must leave the starting folio at 500.
  EXPECT_EQ(LeerEstadoSerie(*db_, "A")->folioinicial, 500);
  // 900 is above every used number, so the move is accepted and 900 becomes the next folio.
  FijarFolioInicial(*db_, "A", 900);
  EXPECT_EQ(siguiente(), 900);
  // Series Z does not exist, so setting its start fails and no state can be read for it.
  EXPECT_THROW(FijarFolioInicial(*db_, "Z", 900), DbError);
  EXPECT_FALSE(LeerEstadoSerie(*db_, "Z"));
}

// The active series are counted per kind of document; a series without a
// kind is an invoices' one; of several active, the lowest name is the run's.
TEST_P(ContratoBd, SeriesActivasPorTipo) {
  // The demo's credit-note series NC is active beside the invoices' A.
  db_->Execute(
      "INSERT INTO empresas_folios (idempresa, idpac, nomcomprobante, serie, version, activo, "
      "nomarchivocbb) VALUES (1, 1, 'Factura CFD', 'B', '4.0', 0, '')");
  using V = std::vector<std::string>;
  // Only A counts for Ingreso, because the B just inserted is inactive and NC belongs to Egreso.
  EXPECT_EQ(SeriesActivas(*db_, "Ingreso"), V{"A"});
  EXPECT_EQ(SeriesActivas(*db_, "Egreso"), V{"NC"});
  // The lambda asks kEmpresaFolio for the series of one document kind and returns "(ninguna)" when
  // no active series matches.
  const auto de = [&](const char* tipo) {
    const auto r = db_->QueryOne(sql::kEmpresaFolio, {{"idempresa", int64_t{1}},
                                                      {"nomcomprobante", "Factura CFD"},
                                                      {"version", "4.0"},
                                                      {"tipocomprobante", tipo}});
    return r ? r->Text("serie") : "(ninguna)";
  };
  EXPECT_EQ(de("Egreso"), "NC");
  ActivarSerie(*db_, "B", true);
  EXPECT_EQ(SeriesActivas(*db_, "Ingreso"), (V{"A", "B"}));
  // B was inserted without a document kind, and its state must still report Ingreso.
  EXPECT_EQ(LeerEstadoSerie(*db_, "B")->tipo, "Ingreso");
  // With both A and B active, the lower name, A, is chosen. Deactivating A then hands the run to
  // B.
  EXPECT_EQ(de("Ingreso"), "A");
  ActivarSerie(*db_, "A", false);
  EXPECT_EQ(de("Ingreso"), "B");
  ActivarSerie(*db_, "B", false);
  // With no Ingreso series left active the lookup finds nothing, while NC for Egreso is untouched.
  EXPECT_EQ(de("Ingreso"), "(ninguna)");
  EXPECT_EQ(de("Egreso"), "NC");
  EXPECT_THROW(ActivarSerie(*db_, "Z", true), DbError);
}

// A balance counts the receipts and credit notes in force only: a
// cancelled one is not counted, one still in issuance is counted apart (so
// that nothing is paid twice meanwhile), and receipts and notes are no rows
// of their own.
TEST_P(ContratoBd, SaldoCuentaSoloRecibosYNotasVigentes) {
  // The method of payment is filled by a subquery on key PPD, so the balance view must report PPD
  // for the invoice.
  const char* kAlta =
      "INSERT INTO facturas (idfactura, tipofactura, tipocomprobante, serie, numfactura,"
      " totalpagar, uuid, estadoemision, estadoregistro, idfacturaoriginal, idcatmetodopago)"
      " VALUES (:id, 'Cliente', :tipo, :serie, :num, :total, :uuid, :estado, :registro, :original,"
      " (SELECT idcatmetodopago FROM cat_metodopago WHERE cvemetodopago = 'PPD'))";
  // Each document row carries its kind, series, stamp uuid, issuance state, registration state,
  // total and the invoice it relates to, where 0 means none.
  struct Doc {
    int64_t id;
    const char* tipo;
    const char* serie;
    const char* uuid;
    const char* estado;
    const char* registro;
    const char* total;
    int64_t original;
  } docs[] = {
      {101, "Ingreso", "A", "U-F", "terminada", "Pendiente de pago", "1160", 0},
      {102, "Pago", "P", "U-R1", "terminada", "Recibo de pago", "0", 0},
      {103, "Pago", "P", "U-R2", "terminada", "Recibo de pago", "0", 0},
      {104, "Pago", "P", "", "sellada", "Recibo de pago", "0", 0},
      {105, "Egreso", "NC", "U-N1", "terminada", "Pendiente de pago", "116", 101},
      {106, "Egreso", "NC", "", "sellada", "Pendiente de pago", "50", 101},
  };
  for (const Doc& d : docs) {
    // The document id also serves as its number, and the total goes through Currency from its text
    // form.
    db_->Execute(kAlta, {{"id", d.id},
                         {"tipo", std::string(d.tipo)},
                         {"serie", std::string(d.serie)},
                         {"num", d.id},
                         {"total", util::Currency::FromDouble(std::stod(d.total))},
                         {"uuid", std::string(d.uuid)},
                         {"estado", std::string(d.estado)},
                         {"registro", std::string(d.registro)},
                         {"original", d.original}});
  }
  // Receipt 103 is cancelled, so its payment of 100 must not count toward the balance.
  db_->Execute("INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (103, 'cancelada')");
  // Of the payments 500, 100 and 50, only receipt 102's 500 is both in force and stamped. 103 is
  // cancelled and 104 has no uuid yet.
  for (auto [recibo, pagado] :
       {std::pair{int64_t{102}, 500.0}, {int64_t{103}, 100.0}, {int64_t{104}, 50.0}}) {
    db_->Execute(
        "INSERT INTO facturas_pagos (idfactura, idfacturadocumento, numparcialidad, imppagado)"
        " VALUES (:r, 101, 1, :p)",
        {{"r", recibo}, {"p", util::Currency::FromDouble(pagado)}});
  }
  auto s = db_->QueryOne(
      "SELECT vigente, cvemetodopago, pagado, acreditado, parcialidades, enemision"
      " FROM vista_saldos_facturas WHERE idfactura = 101");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->StrictInt("vigente"), 1);
  EXPECT_EQ(s->Strict("cvemetodopago"), "PPD");
  // pagado is 500 from 102 alone, and acreditado is 116 from note 105. The sealed note 106 (50)
  // and receipt 104 are instead counted in enemision, which gives 2.
  EXPECT_DOUBLE_EQ(s->StrictDouble("pagado"), 500.0);
  EXPECT_DOUBLE_EQ(s->StrictDouble("acreditado"), 116.0);
  EXPECT_EQ(s->StrictInt("parcialidades"), 1);
  EXPECT_EQ(s->StrictInt("enemision"), 2);
  // Receipts and credit notes must not appear as rows of their own, so the view holds invoice 101
  // only.
  auto otros =
      db_->QueryOne("SELECT COUNT(*) AS n FROM vista_saldos_facturas WHERE idfactura <> 101");
  EXPECT_EQ(otros->StrictInt("n"), 0);
}

// The returns that count against an invoice's lines are its notes of
// relation 03 in force: not a cancelled one, not one still unstamped, not a
// note of another relation.
TEST_P(ContratoBd, DevolucionesVigentesDeUnaFactura) {
  // Two relation types are added with fixed ids, 9001 for key 01 and 9003 for key 03, which the
  // documents below point at.
  db_->Execute(
      "INSERT INTO cat_tiporelacion (idcattiporelacion, cvetiporelacion) VALUES (9001, '01'),"
      " (9003, '03')");
  struct Doc {
    int64_t id;
    const char* tipo;
    const char* uuid;
    int64_t relacion, original;
  } docs[] = {
      {201, "Ingreso", "U-F", 0, 0},       // the invoice
      {202, "Egreso", "U-D1", 9003, 201},  // a return in force
      {203, "Egreso", "U-D2", 9003, 201},  // cancelled
      {204, "Egreso", "", 9003, 201},      // not stamped
      {205, "Egreso", "U-B", 9001, 201},   // a discount, not a return
      {206, "Egreso", "U-D3", 9003, 207},  // another invoice's
      {207, "Ingreso", "U-G", 0, 0},
      {208, "Egreso", "U-D4", 9003, 201},  // its cancellation refused: in force
  };
  // Each document gets its own XML row, tagged with its id, so the result below can be checked by
  // which XML comes back.
  for (const Doc& d : docs) {
    db_->Execute(
        "INSERT INTO facturas (idfactura, tipofactura, tipocomprobante, serie, numfactura, uuid,"
        " idcattiporelacion, idfacturaoriginal) VALUES (:id, 'Cliente', :tipo, 'X', :id, :uuid,"
        " :relacion, :original)",
        {{"id", d.id},
         {"tipo", std::string(d.tipo)},
         {"uuid", std::string(d.uuid)},
         {"relacion", d.relacion},
         {"original", d.original}});
    db_->Execute("INSERT INTO facturas_xml (idfactura, xml) VALUES (:id, :xml)",
                 {{"id", d.id}, {"xml", "<x" + std::to_string(d.id) + "/>"}});
  }
  db_->Execute("INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (203, 'cancelada')");
  // A refused cancellation leaves note 208 in force, while 203's completed cancellation removes
  // it.
  db_->Execute("INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (208, 'rechazada')");
  std::vector<std::string> xmls;
  // Of the six notes, only 202 and 208 are relation 03, stamped, tied to invoice 201 and not
  // cancelled. They must come back in that order.
  for (const Row& r : db_->Query(sql::kDevolucionesVigentes, {{"idfactura", int64_t{201}}})) {
    xmls.push_back(r.Text("xml"));
  }
  EXPECT_EQ(xmls, (std::vector<std::string>{"<x202/>", "<x208/>"}));
}

// Each engine name becomes both the fixture's parameter and the suffix of every test's name.
INSTANTIATE_TEST_SUITE_P(Motores, ContratoBd, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba

#pragma once
// The queries of the issuing run, by name. Every value is a ":name"
// parameter bound at the call; the texts are written so that both engines
// take them as they are (the first row is read by QueryOne, no "TOP 1").

namespace zorbel::db::sql {

inline constexpr const char kEmpresa[] =
    "SELECT idempresa, razonsocial, nombrecorto, rfcempresa, calle, numexterior,"
    " numinterior, colonia, codigopostal, localidad, estado, pais, email,"
    " idcatregimenfiscal, cveregimen, nomregimen, tipopersona, nomarchivocsd,"
    " clavecsd, cveestado, cvemunicipio, cvelocalidad, cvecolonia"
    " FROM vista_empresas_datos_completos ORDER BY idempresa";

// The columns and conditions of the active series of the company's
// documents of one kind and version (kEmpresaFolio, kEmpresaFolioActivoPorSerie).
// The kind of document a series numbers (empresas_folios.tipocomprobante):
// credit notes ("Egreso") and payment receipts ("Pago"); any other value,
// or none, is an invoices' series ("Ingreso"), as the series written before
// they had a kind, and those another program spelt its own way.
#define ZORBEL_SQL_TIPO_SERIE                                     \
  "CASE WHEN RTRIM(LTRIM(tipocomprobante)) IN ('Egreso', 'Pago')" \
  " THEN RTRIM(LTRIM(tipocomprobante)) ELSE 'Ingreso' END"
#define ZORBEL_SQL_EMPRESA_FOLIO                                                          \
  "SELECT idempresafolio, tipocomprobante, numaprobacion, ejercicioaprobacion,"           \
  " folioinicial, foliofinal, serie, fecha, nomarchivorave, nomarchivocbb, fechainicio,"  \
  " fechafinal, version, addenda, usuariofel, passfel, nomcedula, idpac, nompac, numpac," \
  " numautpac, userid, userpass, aplicacion, urltimbrado, urltimbradoresp, ruta,"         \
  " idregimen, tiporegimenisr, claveempresa, idsucursal, esprueba, idcatregimenfiscal,"   \
  " cveregimen, descripcion, estimulofrontera FROM vista_empresas_folios"                 \
  " WHERE idempresa = :idempresa AND nomcomprobante = :nomcomprobante"                    \
  " AND version = :version AND activo = 1 AND " ZORBEL_SQL_TIPO_SERIE " = :tipocomprobante"

// Several active series of one kind: the one of the lowest name, as ever.
inline constexpr const char kEmpresaFolio[] = ZORBEL_SQL_EMPRESA_FOLIO " ORDER BY serie";

// The next number of a series: one above the last one stored under its name,
// and never below its starting folio (folioinicial; 1 when it has none).
inline constexpr const char kSiguienteNumeroFactura[] =
    "SELECT CASE WHEN u.ultimo IS NOT NULL AND u.ultimo >= i.inicial THEN u.ultimo + 1"
    " ELSE i.inicial END AS siguiente"
    " FROM (SELECT CASE WHEN folioinicial IS NULL OR folioinicial < 1 THEN 1"
    " ELSE folioinicial END AS inicial FROM empresas_folios"
    " WHERE idempresafolio = :idempresafolio) i"
    " CROSS JOIN (SELECT MAX(numfactura) AS ultimo FROM facturas WHERE eselectronica = 1"
    " AND idempresa = :idempresa AND serie = :serie AND tipofactura = :tipofactura) u";

inline constexpr const char kUltimoNumeroFactura[] =
    "SELECT MAX(numfactura) AS numfactura FROM facturas WHERE eselectronica = 1"
    " AND idempresa = :idempresa AND serie = :serie AND tipofactura = :tipofactura";

// PostgreSQL and SQL Server (SQLite's write lock does it already): the
// numbering of a company's invoices is held by one
// transaction at a time, until it ends.
inline constexpr int kClaseBloqueoNumeracion = 2010;
inline constexpr const char kBloquearNumeracion[] =
    "SELECT 1 AS bloqueado FROM (SELECT pg_advisory_xact_lock(CAST(:clase AS integer),"
    " CAST(:idempresa AS integer))) l";
// The same on SQL Server: an application lock of the transaction.
inline constexpr const char kBloquearNumeracionSqlServer[] =
    "SET NOCOUNT ON; DECLARE @recurso nvarchar(255) = CONCAT(SCHEMA_NAME(), N' numeracion ',"
    " :clase, N' ', :idempresa); DECLARE @r int; EXEC @r = sp_getapplock @Resource = @recurso,"
    " @LockMode = 'Exclusive', @LockOwner = 'Transaction'; SELECT @r AS bloqueado";

inline constexpr const char kPorcentajeAnual[] =
    "SELECT porcentaje FROM vista_porcentajes_anuales WHERE ejercicio <= :ejercicio"
    " AND tipoporcentaje = :tipoporcentaje ORDER BY ejercicio DESC";

inline constexpr const char kMetodoPago[] =
    "SELECT idcatmetodopago, cvemetodopago, descripcion FROM vista_cat_metodopago"
    " WHERE cvemetodopago = :clave";

inline constexpr const char kFormaPago[] =
    "SELECT idcatformapago, cveformapago, descripcion FROM vista_cat_formapago"
    " WHERE cveformapago = :clave";

inline constexpr const char kUsoCFDI[] =
    "SELECT idcatusocfdi, cveusocfdi, descripcion FROM vista_cat_usocfdi"
    " WHERE cveusocfdi = :clave";

inline constexpr const char kExportacion[] =
    "SELECT idcatexportacion, cveexportacion, descripcion FROM vista_cat_exportacion"
    " WHERE cveexportacion = :clave";

inline constexpr const char kObjetoImp[] =
    "SELECT idcatobjetoimp, numobjetoimp, cveobjetoimp, nomobjetoimp"
    " FROM vista_cat_objetoimp WHERE cveobjetoimp = :clave";

inline constexpr const char kCuentaIVA[] =
    "SELECT idcuentacontable FROM vista_cuentas_contables WHERE nomctamayorfijo = :mayor"
    " AND esctamayor = 0 AND nomcuentafijo = :cuenta";

inline constexpr const char kTimbres[] =
    "SELECT idempresatimbre, folios, fechaagregado, pagado, numfactura, autorizadopor, saldo"
    " FROM vista_empresas_timbres WHERE saldo > 0 ORDER BY fechaagregado, idempresatimbre";

// The customers of an RFC (kCliente, kClientePorNumero).
#define ZORBEL_SQL_CLIENTE                                                                     \
  "SELECT idcliente, numcliente, rfc, nomcliente, codigopostalstr, tipopersona,"               \
  " idcuentacontable, idcuentafluctuacion, cveregimen, idregimen, domicilio, numexterior,"     \
  " numinterior, colonia, codigopostal, localidad, delegacion, estado, pais, usocfdi,"         \
  " formapago, metodopago, residenciafiscal, numregidtrib FROM vista_clientes_datos_completos" \
  " WHERE RTRIM(LTRIM(rfc)) = :rfc"

inline constexpr const char kCliente[] = ZORBEL_SQL_CLIENTE;

inline constexpr const char kRfc[] =
    "SELECT idrfc, nombre, rfc, tipopersona FROM rfc WHERE LTRIM(RTRIM(rfc)) = :rfc";

inline constexpr const char kProducto[] =
    "SELECT idproducto, numproducto, claveproducto, descripcion, idcatalogoprodserv,"
    " claveprodserv, descprodserv, idcatclaveunidad, claveunidad, nomunidad, idcuentacontable,"
    " objetoimp, tasaiva, ivaexento, tasaieps, tasaretiva, tasaretisr, colegiatura,"
    " fraccionarancelaria, unidadaduana, factoraduana"
    " FROM vista_productos_datos_completos WHERE RTRIM(LTRIM(claveproducto)) = :clave";

inline constexpr const char kCuentaVentasGeneral[] =
    "SELECT idcuentacontable FROM vista_cuentas_contables WHERE nomctamayorfijo = :mayor"
    " AND posicion = 1 AND esctamayor = 0";

inline constexpr const char kMoneda[] =
    "SELECT idmoneda, nummoneda, tipomoneda, descripcion, simbolo FROM vista_monedas"
    " WHERE tipomoneda = :tipomoneda";

inline constexpr const char kEmpresaPorID[] =
    "SELECT razonsocial, rfcempresa, calle, numexterior, numinterior, delegacion, colonia,"
    " localidad, estado, codigopostal FROM vista_empresas_datos_completos"
    " WHERE idempresa = :pIDEmpresa";

inline constexpr const char kActualizarNumLog[] =
    "UPDATE facturas SET numlog = :numlog WHERE idfactura = :idfactura";

inline constexpr const char kUltimoMovimiento[] =
    "select max(nummovimiento) as nummovimiento from contabilidad";

// The IVA of the stored lines of an invoice by rate: lines with a positive
// rate grouped by rate, then the zero-rate and exempt lines.
inline constexpr const char kTasasIVAFac[] =
    "select porcentajeiva, sum(iva) as iva, sum(subtotal) as subtotal, estasacero, esexenta"
    " from facturas_detalles"
    " where idfactura = :pIDFactura and porcentajeiva > 0"
    " group by porcentajeiva, estasacero, esexenta"
    " UNION"
    " select porcentajeiva, sum(iva) as iva, sum(subtotal) as subtotal, estasacero, esexenta"
    " from facturas_detalles"
    " where idfactura = :pIDFactura and porcentajeiva = 0 and (estasacero = 1 or esexenta = 1)"
    " group by porcentajeiva, estasacero, esexenta";

// --- Where the issuance of an invoice stands (estadoemision) ---------------

inline constexpr const char kMarcarEstadoEmision[] =
    "UPDATE facturas SET estadoemision = :estado WHERE idfactura = :idfactura";

// The stamp is registered by one run only: the one whose statement moves the
// invoice from sealed to stamped (one row affected).
inline constexpr const char kTomarRegistroTimbre[] =
    "UPDATE facturas SET estadoemision = 'timbrada'"
    " WHERE idfactura = :idfactura AND estadoemision = 'sellada'";

inline constexpr const char kEstadoEmisionFactura[] =
    "SELECT estadoemision, uuid FROM facturas WHERE idfactura = :idfactura";

// Another invoice that already holds the fiscal folio.
inline constexpr const char kUuidDeOtraFactura[] =
    "SELECT idfactura, serie, numfactura FROM facturas"
    " WHERE UPPER(uuid) = UPPER(:uuid) AND idfactura <> :idfactura";

// The stamp reserved when the invoice was sealed gets the stamp's date.
inline constexpr const char kFechaTimbreReservado[] =
    "UPDATE empresas_timbres_det SET fechatimbre = :fechatimbre"
    " WHERE documento = 'Fac' AND iddocumento = :idfactura";

// The invoices left sealed or stamped but unfinished, oldest first.
inline constexpr const char kFacturasPendientes[] =
    "SELECT idfactura, idempresa, serie, numfactura, estadoemision, fechafactura, uuid,"
    " tipocomprobante FROM facturas WHERE tipofactura = 'Cliente'"
    " AND estadoemision IN ('sellada', 'timbrada') ORDER BY idfactura";

// One customer invoice by its folio (series and number).
inline constexpr const char kFacturaPorFolio[] =
    "SELECT idfactura, idempresa, serie, numfactura, estadoemision, fechafactura, uuid,"
    " tipocomprobante FROM facturas WHERE tipofactura = 'Cliente' AND serie = :serie"
    " AND numfactura = :numfactura ORDER BY idfactura";

inline constexpr const char kXMLFactura[] =
    "SELECT nomarchivoxml, xml FROM facturas_xml WHERE idfactura = :idfactura";

// The folio series of an invoice, for finishing it later.
inline constexpr const char kEmpresaFolioPorSerie[] =
    "SELECT idempresafolio, idpac, nompac, userid, userpass, urltimbrado, urltimbradoresp, ruta,"
    " serie, nomarchivorave, nomcedula, version FROM vista_empresas_folios WHERE idempresa = "
    ":idempresa AND serie = :serie"
    " ORDER BY activo DESC, idempresafolio";

// The active series of the company's invoices of one kind and version, by
// its name: the columns of kEmpresaFolio.
inline constexpr const char kEmpresaFolioActivoPorSerie[] =
    ZORBEL_SQL_EMPRESA_FOLIO " AND RTRIM(LTRIM(serie)) = :serie";

// The names of the company's active series of one kind and version, of
// the run's kind of document.
inline constexpr const char kSeriesActivas[] =
    "SELECT serie FROM vista_empresas_folios WHERE idempresa = :idempresa"
    " AND nomcomprobante = :nomcomprobante AND version = :version AND activo = 1"
    " AND " ZORBEL_SQL_TIPO_SERIE " = :tipocomprobante ORDER BY serie";

// The customer of one number among those that share an RFC: the columns of
// kCliente.
inline constexpr const char kClientePorNumero[] =
    ZORBEL_SQL_CLIENTE " AND numcliente = :numcliente";

// The students of a customer (their tuition invoices carry one), by name.
inline constexpr const char kAlumnosDelCliente[] =
    "SELECT a.nombre, a.curp, a.nivel, a.rvoe, a.rfcpago, c.rfc FROM alumnos a"
    " JOIN clientes c ON c.idcliente = a.idcliente WHERE a.idcliente = :idcliente"
    " ORDER BY a.nombre, a.curp";

inline constexpr const char kPaqueteTimbresReservado[] =
    "SELECT idempresatimbre FROM empresas_timbres_det"
    " WHERE documento = 'Fac' AND iddocumento = :idfactura";

}  // namespace zorbel::db::sql

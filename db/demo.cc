#include "db/demo.h"

#include "db/catalogos_sat.h"
#include "db/instalacion.h"

namespace zorbel::db {

namespace {

struct Cliente {
  const char* rfc;  // as stored
  const char* nombre;
  const char* tipopersona;
  const char* regimen;
  int64_t cp;
  const char* cpstr;
  const char* domicilio;
  const char* colonia;
  const char* localidad;
  const char* delegacion;
  const char* estado;
  const char* pais;
};

constexpr Cliente kClientes[] = {
    {"XOJI740919U48", "INGRID XODAR JIMENEZ", "Física", "612", 88965, "88965", "CALLE PINO 12",
     "DEL VALLE", "REYNOSA", "REYNOSA", "TAMAULIPAS", "México"},
    {" EWE1709045U0", "ESCUELA WILSON ESQUIVEL", "Moral", "601", 65000, "65000", "AV. JUAREZ 1500",
     "CENTRO", "MONTERREY", "MONTERREY", "NUEVO LEÓN", "México"},
    {"XEXX010101000", "CLIENTE EXTRANJERO DEMO", "Física", "616", 42501, "42501",
     "1200 MAIN STREET", "DOWNTOWN", "HOUSTON", "HARRIS", "TEXAS", "ESTADOS UNIDOS"},
    {"XAXX010101000", "PUBLICO EN GENERAL", "Física", "616", 42501, "42501", "CONOCIDO", "CENTRO",
     "PACHUCA", "PACHUCA DE SOTO", "HIDALGO", "México"},
    {"MASO451221PM4", "MARIA OLIVIA MARTINEZ SAGAZ", "Física", "612", 1000, "1000",
     "CALLE ALTAVISTA 45", "SAN ANGEL", "CIUDAD DE MÉXICO", "ALVARO OBREGON", "CIUDAD DE MÉXICO",
     "México"},
};

struct Producto {
  const char* clave;
  const char* descripcion;
  const char* prodserv;
  const char* unidad;
  double precio;
  bool cuenta_propia;  // false: the run takes the general sales account
};

constexpr Producto kProductos[] = {
    {"P001", "CONSULTORÍA EN SISTEMAS (HORA)", "81111500", "E48", 150.50, true},
    {"P002", "SOPORTE TÉCNICO MENSUAL", "81112300", "E48", 99.00, true},
    {"P003", "LICENCIA DE SOFTWARE ANUAL", "43232408", "E48", 1200.00, false},
    {"P004", "CURSO DE CAPACITACIÓN", "86101700", "ACT", 2500.00, true},
    {"P005", "COMPUTADORA PORTÁTIL", "43211503", "H87", 15999.99, true},
    {"P006", "MONITOR 24 PULGADAS", "43211902", "H87", 3200.00, false},
    {"P007", "TECLADO INALÁMBRICO", "43211706", "H87", 450.00, true},
    {"P008", "PAPEL BOND CARTA (CAJA)", "14111507", "H87", 890.00, true},
    {"P009", "CAFÉ EN GRANO (KILOGRAMO)", "50201706", "KGM", 320.00, true},
    {"P010", "SERVICIO DE FACTURACIÓN", "84111506", "E48", 1.00, true},
    {"P011", "MANTENIMIENTO PREVENTIVO", "81112200", "ACT", 780.00, false},
    {"P012", "ARRENDAMIENTO DE EQUIPO", "80131500", "E48", 5000.00, true},
};

constexpr const char* kCatalogos[] = {
    "INSERT INTO cat_regimenfiscal (cveregimen, descripcion, tipopersona) VALUES "
    "('601', 'General de Ley Personas Morales', 'M'), "
    "('605', 'Sueldos y Salarios e Ingresos Asimilados a Salarios', 'F'), "
    "('612', 'Personas Físicas con Actividades Empresariales y Profesionales', 'F'), "
    "('616', 'Sin obligaciones fiscales', 'A'), "
    "('626', 'Régimen Simplificado de Confianza', 'A')",
    "INSERT INTO cat_metodopago (cvemetodopago, descripcion) VALUES "
    "('PUE', 'Pago en una sola exhibición'), ('PPD', 'Pago en parcialidades o diferido')",
    "INSERT INTO cat_formapago (cveformapago, descripcion) VALUES "
    "('01', 'Efectivo'), ('02', 'Cheque nominativo'), ('03', 'Transferencia electrónica de "
    "fondos'), ('04', 'Tarjeta de crédito'), ('28', 'Tarjeta de débito'), ('99', 'Por definir')",
    "INSERT INTO cat_usocfdi (cveusocfdi, descripcion) VALUES "
    "('G01', 'Adquisición de mercancías'), ('G03', 'Gastos en general'), "
    "('S01', 'Sin efectos fiscales'), ('CP01', 'Pagos')",
    "INSERT INTO cat_exportacion (cveexportacion, descripcion) VALUES "
    "('01', 'No aplica'), ('02', 'Definitiva con clave A1')",
    "INSERT INTO cat_objetoimp (numobjetoimp, cveobjetoimp, nomobjetoimp) VALUES "
    "(1, '01', 'No objeto de impuesto.'), (2, '02', 'Sí objeto de impuesto.'), "
    "(3, '03', 'Sí objeto del impuesto y no obligado al desglose.')",
    "INSERT INTO cat_tiporelacion (cvetiporelacion, descripcion) VALUES "
    "('01', 'Nota de crédito de los documentos relacionados'), "
    "('04', 'Sustitución de los CFDI previos')",
    "INSERT INTO cat_claveunidad (claveunidad, nombre) VALUES "
    "('E48', 'Unidad de servicio'), ('H87', 'Pieza'), ('ACT', 'Actividad'), "
    "('KGM', 'Kilogramo')",
    "INSERT INTO monedas (nummoneda, tipomoneda, descripcion, simbolo) VALUES "
    "(1, 'Pesos', 'PESO MEXICANO', 'M.N.'), (2, 'Dólares', 'DÓLAR AMERICANO', 'USD')",
    "INSERT INTO porcentajes_anuales (tipoporcentaje, ejercicio, porcentaje) VALUES "
    "('IVA', 2009, 15), ('IVA', 2010, 16)",
    "INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, "
    "esctamayor, posicion) VALUES "
    "('4100', 'VENTAS', 'VENTAS', '', 1, 0), "
    "('4100-001', 'VENTAS NACIONALES', 'VENTAS', '001', 0, 1), "
    "('1105', 'CLIENTES', 'CLIENTES', '', 1, 0), "
    "('1105-001', 'CLIENTES NACIONALES', 'CLIENTES', '001', 0, 1), "
    "('1180', 'IVA POR COBRAR', 'IVA POR COBRAR', '', 1, 0), "
    "('1180-016', 'IVA POR COBRAR 16%', 'IVA POR COBRAR', '16', 0, 1)",
};

constexpr const char* kCuentaVentas =
    "(SELECT idcuentacontable FROM cuentas_contables WHERE nomctamayorfijo = 'VENTAS' "
    "AND esctamayor = 0)";
constexpr const char* kCuentaClientes =
    "(SELECT idcuentacontable FROM cuentas_contables WHERE nomctamayorfijo = 'CLIENTES' "
    "AND esctamayor = 0)";

}  // namespace

void CargarDemo(Database& db, const DatosDemo& d) {
  if (db.QueryOne("SELECT idempresa FROM empresas")) {
    throw DbError("La base de datos ya tiene una empresa; no se cargó la empresa de demostración.");
  }
  Transaccion t(db);
  for (const char* sql : kCatalogos) db.Execute(sql);
  sat::CompletarCatalogos(db);
  AgregarCuentasImpuestos(db);
  db.Execute(
      "INSERT INTO empresas (razonsocial, nombrecorto, rfcempresa, calle, numexterior, "
      "numinterior, colonia, codigopostal, localidad, delegacion, estado, pais, email, "
      "idcatregimenfiscal, tipopersona, nomarchivocsd, clavecsd) VALUES (:razon, 'KEMPER', "
      ":rfc, 'AV. DE LOS MAESTROS', '120', '', 'CENTRO', 42501, 'PACHUCA', 'PACHUCA DE SOTO', "
      "'HIDALGO', 'México', 'facturacion@example.com', (SELECT idcatregimenfiscal FROM "
      "cat_regimenfiscal WHERE cveregimen = '601'), 'M', :csd, :clave)",
      {{"razon", std::string(kRazonSocialDemo)},
       {"rfc", std::string(kRfcDemo)},
       {"csd", d.nomarchivocsd},
       {"clave", d.clavecsd}});
  db.Execute(
      "INSERT INTO pacs (nompac, numpac, numautpac, urltimbrado, urltimbradoresp, aplicacion) "
      "VALUES ('Facturación Moderna', 1, '', :url, :url2, '')",
      {{"url", d.url_timbrado}, {"url2", d.url_timbrado_resp}});
  db.Execute(
      "INSERT INTO empresas_folios (idempresa, idpac, tipocomprobante, nomcomprobante, "
      "numaprobacion, ejercicioaprobacion, folioinicial, foliofinal, serie, fecha, "
      "nomarchivorave, nomarchivocbb, fechainicio, fechafinal, version, addenda, usuariofel, "
      "passfel, nomcedula, userid, userpass, ruta, idregimen, tiporegimenisr, claveempresa, "
      "idsucursal, esprueba, activo) VALUES ((SELECT MIN(idempresa) FROM empresas), "
      "(SELECT MIN(idpac) FROM pacs), 'Ingreso', 'Factura CFD', 0, 0, 1, 999999, 'A', :hoy, "
      "'FacturaV40.rav', '', :hoy, :hoy, '4.0', '', '', '', 'cedula.png', :usuario, :clave, "
      ":ruta, 0, '', '', 0, 1, 1)",
      {{"hoy", d.hoy},
       {"usuario", d.usuario_pac},
       {"clave", d.clave_pac},
       {"ruta", d.ruta_facturas}});
  db.Execute(
      "INSERT INTO empresas_timbres (idempresa, folios, fechaagregado, pagado, numfactura, "
      "autorizadopor, saldo) VALUES ((SELECT MIN(idempresa) FROM empresas), 100, :hoy, 1, 0, "
      "'DEMO', 100)",
      {{"hoy", d.hoy}});
  int64_t num = 1;
  for (const auto& c : kClientes) {
    db.Execute(std::string("INSERT INTO clientes (numcliente, rfc, nomcliente, tipopersona, "
                           "idcuentacontable, idcuentafluctuacion, idcatregimenfiscal, "
                           "domicilio, numexterior, numinterior, colonia, codigopostal, "
                           "codigopostalstr, localidad, delegacion, estado, pais, tel1, email) "
                           "VALUES (:num, :rfc, :nombre, :tipo, ") +
                   kCuentaClientes +
                   ", 0, (SELECT idcatregimenfiscal FROM cat_regimenfiscal WHERE "
                   "cveregimen = :regimen), :domicilio, '10', '', :colonia, :cp, :cpstr, "
                   ":localidad, :delegacion, :estado, :pais, '', '')",
               {{"num", num++},
                {"rfc", std::string(c.rfc)},
                {"nombre", std::string(c.nombre)},
                {"tipo", std::string(c.tipopersona)},
                {"regimen", std::string(c.regimen)},
                {"domicilio", std::string(c.domicilio)},
                {"colonia", std::string(c.colonia)},
                {"cp", c.cp},
                {"cpstr", std::string(c.cpstr)},
                {"localidad", std::string(c.localidad)},
                {"delegacion", std::string(c.delegacion)},
                {"estado", std::string(c.estado)},
                {"pais", std::string(c.pais)}});
    db.Execute("INSERT INTO rfc (nombre, rfc, tipopersona) VALUES (:nombre, :rfc, :tipo)",
               {{"nombre", std::string(c.nombre)},
                {"rfc", std::string(c.rfc)},
                {"tipo", std::string(c.tipopersona)}});
  }
  num = 1;
  for (const auto& p : kProductos) {
    db.Execute("INSERT INTO cat_prodserv (claveprodserv, descripcion) VALUES (:clave, :desc)",
               {{"clave", std::string(p.prodserv)}, {"desc", std::string(p.descripcion)}});
    db.Execute(std::string(
                   "INSERT INTO productos (numproducto, claveproducto, descripcion, "
                   "idcatalogoprodserv, idcatclaveunidad, idcuentacontable, precio) VALUES "
                   "(:num, :clave, :desc, (SELECT MAX(idcatalogoprodserv) FROM cat_prodserv), "
                   "(SELECT idcatclaveunidad FROM cat_claveunidad WHERE claveunidad = :unidad), ") +
                   (p.cuenta_propia ? kCuentaVentas : "0") + ", :precio)",
               {{"num", num++},
                {"clave", std::string(p.clave)},
                {"desc", std::string(p.descripcion)},
                {"unidad", std::string(p.unidad)},
                {"precio", util::Currency::FromDouble(p.precio)}});
  }
  t.Commit();
}

}  // namespace zorbel::db

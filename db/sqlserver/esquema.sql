-- Reference administrative database (sqlserver). Written by db/generar_sql.py:
-- edit the lists there and run it again rather than editing this file.
CREATE TABLE cat_regimenfiscal (
  idcatregimenfiscal INT IDENTITY(1,1) PRIMARY KEY,
  cveregimen NVARCHAR(MAX),
  descripcion NVARCHAR(MAX),
  tipopersona NVARCHAR(MAX)
);
GO
CREATE TABLE empresas (
  idempresa INT IDENTITY(1,1) PRIMARY KEY,
  razonsocial NVARCHAR(MAX),
  nombrecorto NVARCHAR(MAX),
  rfcempresa NVARCHAR(MAX),
  calle NVARCHAR(MAX),
  numexterior NVARCHAR(MAX),
  numinterior NVARCHAR(MAX),
  colonia NVARCHAR(MAX),
  codigopostal INT,
  localidad NVARCHAR(MAX),
  delegacion NVARCHAR(MAX),
  estado NVARCHAR(MAX),
  pais NVARCHAR(MAX),
  email NVARCHAR(MAX),
  idcatregimenfiscal INT,
  tipopersona NVARCHAR(MAX),
  nomarchivocsd NVARCHAR(MAX),
  clavecsd NVARCHAR(MAX),
  urlconsultaestado NVARCHAR(MAX),
  cveestado NVARCHAR(MAX),
  cvemunicipio NVARCHAR(MAX),
  cvelocalidad NVARCHAR(MAX),
  cvecolonia NVARCHAR(MAX)
);
GO
CREATE TABLE pacs (
  idpac INT IDENTITY(1,1) PRIMARY KEY,
  nompac NVARCHAR(MAX),
  numpac INT,
  numautpac NVARCHAR(MAX),
  urltimbrado NVARCHAR(MAX),
  urltimbradoresp NVARCHAR(MAX),
  aplicacion NVARCHAR(MAX)
);
GO
CREATE TABLE empresas_folios (
  idempresafolio INT IDENTITY(1,1) PRIMARY KEY,
  idempresa INT,
  idpac INT,
  tipocomprobante NVARCHAR(MAX),
  nomcomprobante NVARCHAR(MAX),
  numaprobacion INT,
  ejercicioaprobacion INT,
  folioinicial INT,
  foliofinal INT,
  serie NVARCHAR(MAX),
  fecha DATETIME2,
  nomarchivorave NVARCHAR(MAX),
  nomarchivocbb NVARCHAR(MAX),
  fechainicio DATETIME2,
  fechafinal DATETIME2,
  version NVARCHAR(MAX),
  addenda NVARCHAR(MAX),
  usuariofel NVARCHAR(MAX),
  passfel NVARCHAR(MAX),
  nomcedula NVARCHAR(MAX),
  userid NVARCHAR(MAX),
  userpass NVARCHAR(MAX),
  ruta NVARCHAR(MAX),
  idregimen INT,
  tiporegimenisr NVARCHAR(MAX),
  claveempresa NVARCHAR(MAX),
  idsucursal INT,
  esprueba SMALLINT,
  activo SMALLINT,
  estimulofrontera SMALLINT
);
GO
CREATE TABLE empresas_timbres (
  idempresatimbre INT IDENTITY(1,1) PRIMARY KEY,
  idempresa INT,
  folios INT,
  fechaagregado DATETIME2,
  pagado SMALLINT,
  numfactura INT,
  autorizadopor NVARCHAR(MAX),
  saldo INT CHECK (saldo >= 0)
);
GO
CREATE TABLE empresas_timbres_det (
  idempresatimbredet INT IDENTITY(1,1) PRIMARY KEY,
  idempresatimbre INT,
  idempresa INT,
  documento NVARCHAR(450),
  iddocumento INT,
  fechatimbre DATETIME2,
  usuario NVARCHAR(MAX)
);
GO
CREATE TABLE porcentajes_anuales (
  idporcentajeanual INT IDENTITY(1,1) PRIMARY KEY,
  tipoporcentaje NVARCHAR(MAX),
  ejercicio INT,
  porcentaje NUMERIC(19,4)
);
GO
CREATE TABLE monedas (
  idmoneda INT IDENTITY(1,1) PRIMARY KEY,
  nummoneda INT,
  tipomoneda NVARCHAR(MAX),
  descripcion NVARCHAR(MAX),
  simbolo NVARCHAR(MAX)
);
GO
CREATE TABLE cat_metodopago (
  idcatmetodopago INT IDENTITY(1,1) PRIMARY KEY,
  cvemetodopago NVARCHAR(MAX),
  descripcion NVARCHAR(MAX)
);
GO
CREATE TABLE cat_formapago (
  idcatformapago INT IDENTITY(1,1) PRIMARY KEY,
  cveformapago NVARCHAR(MAX),
  descripcion NVARCHAR(MAX)
);
GO
CREATE TABLE cat_usocfdi (
  idcatusocfdi INT IDENTITY(1,1) PRIMARY KEY,
  cveusocfdi NVARCHAR(MAX),
  descripcion NVARCHAR(MAX)
);
GO
CREATE TABLE cat_exportacion (
  idcatexportacion INT IDENTITY(1,1) PRIMARY KEY,
  cveexportacion NVARCHAR(MAX),
  descripcion NVARCHAR(MAX)
);
GO
CREATE TABLE cat_objetoimp (
  idcatobjetoimp INT IDENTITY(1,1) PRIMARY KEY,
  numobjetoimp INT,
  cveobjetoimp NVARCHAR(MAX),
  nomobjetoimp NVARCHAR(MAX)
);
GO
CREATE TABLE cat_tiporelacion (
  idcattiporelacion INT IDENTITY(1,1) PRIMARY KEY,
  cvetiporelacion NVARCHAR(MAX),
  descripcion NVARCHAR(MAX)
);
GO
CREATE TABLE cat_prodserv (
  idcatalogoprodserv INT IDENTITY(1,1) PRIMARY KEY,
  claveprodserv NVARCHAR(MAX),
  descripcion NVARCHAR(MAX)
);
GO
CREATE TABLE cat_claveunidad (
  idcatclaveunidad INT IDENTITY(1,1) PRIMARY KEY,
  claveunidad NVARCHAR(MAX),
  nombre NVARCHAR(MAX)
);
GO
CREATE TABLE cuentas_contables (
  idcuentacontable INT IDENTITY(1,1) PRIMARY KEY,
  numcuenta NVARCHAR(MAX),
  nomcuenta NVARCHAR(MAX),
  nomctamayorfijo NVARCHAR(MAX),
  nomcuentafijo NVARCHAR(MAX),
  esctamayor SMALLINT,
  posicion INT
);
GO
CREATE TABLE clientes (
  idcliente INT IDENTITY(1,1) PRIMARY KEY,
  numcliente INT,
  rfc NVARCHAR(MAX),
  nomcliente NVARCHAR(MAX),
  tipopersona NVARCHAR(MAX),
  idcuentacontable INT,
  idcuentafluctuacion INT,
  idcatregimenfiscal INT,
  domicilio NVARCHAR(MAX),
  numexterior NVARCHAR(MAX),
  numinterior NVARCHAR(MAX),
  colonia NVARCHAR(MAX),
  codigopostal INT,
  codigopostalstr NVARCHAR(MAX),
  localidad NVARCHAR(MAX),
  delegacion NVARCHAR(MAX),
  estado NVARCHAR(MAX),
  pais NVARCHAR(MAX),
  tel1 NVARCHAR(MAX),
  email NVARCHAR(MAX),
  usocfdi NVARCHAR(MAX),
  formapago NVARCHAR(MAX),
  metodopago NVARCHAR(MAX),
  residenciafiscal NVARCHAR(MAX),
  numregidtrib NVARCHAR(MAX)
);
GO
CREATE TABLE productos (
  idproducto INT IDENTITY(1,1) PRIMARY KEY,
  numproducto INT,
  claveproducto NVARCHAR(MAX),
  descripcion NVARCHAR(MAX),
  idcatalogoprodserv INT,
  idcatclaveunidad INT,
  idcuentacontable INT,
  precio NUMERIC(19,4),
  objetoimp NVARCHAR(MAX),
  tasaiva NVARCHAR(MAX),
  ivaexento SMALLINT,
  tasaieps NVARCHAR(MAX),
  tasaretiva NVARCHAR(MAX),
  tasaretisr NVARCHAR(MAX),
  colegiatura SMALLINT,
  fraccionarancelaria NVARCHAR(MAX),
  unidadaduana NVARCHAR(MAX),
  factoraduana NVARCHAR(MAX)
);
GO
CREATE TABLE alumnos (
  idalumno INT IDENTITY(1,1) PRIMARY KEY,
  idcliente INT NOT NULL REFERENCES clientes (idcliente),
  nombre NVARCHAR(MAX),
  curp NVARCHAR(450) NOT NULL,
  nivel NVARCHAR(MAX),
  rvoe NVARCHAR(MAX),
  rfcpago NVARCHAR(MAX)
);
GO
CREATE TABLE rfc (
  idrfc INT IDENTITY(1,1) PRIMARY KEY,
  nombre NVARCHAR(MAX),
  rfc NVARCHAR(MAX),
  tipopersona NVARCHAR(MAX)
);
GO
CREATE TABLE meses (
  mes INT PRIMARY KEY,
  nommes NVARCHAR(MAX),
  cvemes NVARCHAR(MAX)
);
GO
CREATE TABLE esquema_version (
  version INT PRIMARY KEY,
  descripcion NVARCHAR(MAX),
  aplicada DATETIME2
);
GO
CREATE TABLE facturas (
  idfactura INT IDENTITY(1,1) PRIMARY KEY,
  idempresa INT,
  razonsocial NVARCHAR(MAX),
  rfcempresa NVARCHAR(MAX),
  domempresa NVARCHAR(MAX),
  numextempresa NVARCHAR(MAX),
  numintempresa NVARCHAR(MAX),
  delempresa NVARCHAR(MAX),
  colempresa NVARCHAR(MAX),
  cpempresa INT,
  localidadempresa NVARCHAR(MAX),
  estadoempresa NVARCHAR(MAX),
  idsucursal INT,
  numsucursal INT,
  nomsucursal NVARCHAR(MAX),
  domiciliosuc NVARCHAR(MAX),
  coloniasuc NVARCHAR(MAX),
  cpsucursal INT,
  localidadsuc NVARCHAR(MAX),
  estadosuc NVARCHAR(MAX),
  idcliente INT,
  numcliente INT,
  nomcliente NVARCHAR(MAX),
  rfccliente NVARCHAR(MAX),
  domiciliocliente NVARCHAR(MAX),
  coloniacliente NVARCHAR(MAX),
  delcliente NVARCHAR(MAX),
  cpcliente INT,
  localidadcliente NVARCHAR(MAX),
  estadocliente NVARCHAR(MAX),
  idproveedor INT,
  numproveedor INT,
  nomproveedor NVARCHAR(MAX),
  rfcproveedor NVARCHAR(MAX),
  domicilioproveedor NVARCHAR(MAX),
  coloniaproveedor NVARCHAR(MAX),
  cpproveedor INT,
  localidadproveedor NVARCHAR(MAX),
  estadoproveedor NVARCHAR(MAX),
  idvendedor INT,
  numvendedor INT,
  nomvendedor NVARCHAR(MAX),
  tipopago NVARCHAR(MAX),
  tipofactura NVARCHAR(450),
  prefijo NVARCHAR(MAX),
  numfactura INT,
  idmoneda INT,
  fechafactura DATETIME2,
  diascondpago NUMERIC(19,4),
  diascondentrega NUMERIC(19,4),
  diasprontopago NUMERIC(19,4),
  descprontopago NUMERIC(19,4),
  porciva NUMERIC(19,4),
  tieneretenciones SMALLINT,
  porcretiva NUMERIC(19,4),
  porcretisr NUMERIC(19,4),
  importe NUMERIC(19,4),
  importedescto NUMERIC(19,4),
  subtotal NUMERIC(19,4),
  iva NUMERIC(19,4),
  subtotalantret NUMERIC(19,4),
  retiva NUMERIC(19,4),
  retisr NUMERIC(19,4),
  totalpagar NUMERIC(19,4),
  formapago NVARCHAR(MAX),
  estadoregistro NVARCHAR(MAX),
  totalpagarletra NVARCHAR(MAX),
  idmonedapago INT,
  tipocambio NUMERIC(19,4),
  fluctuacion NUMERIC(19,4),
  clasificacionfac NVARCHAR(MAX),
  cantidadpagada NUMERIC(19,4),
  ajustecantidad NUMERIC(19,4),
  mermas NUMERIC(19,4),
  fletes NUMERIC(19,4),
  ieps NUMERIC(19,4),
  idfacturaoriginal INT,
  idtipofac INT,
  idrfc INT,
  idcuentacontable INT,
  version NVARCHAR(MAX),
  serie NVARCHAR(450),
  ejaprobacion INT,
  numaprobacion INT,
  numcertificado NVARCHAR(MAX),
  tipocomprobante NVARCHAR(MAX),
  sello NVARCHAR(MAX),
  certificado NVARCHAR(MAX),
  cadenaoriginal NVARCHAR(MAX),
  eselectronica SMALLINT,
  formapagofac NVARCHAR(MAX),
  condpago NVARCHAR(MAX),
  motivodescto NVARCHAR(MAX),
  metodopago NVARCHAR(MAX),
  numctapago NVARCHAR(MAX),
  lugarexp NVARCHAR(MAX),
  uuid NVARCHAR(450) COLLATE Latin1_General_CI_AS,
  observaciones NVARCHAR(MAX),
  tipoaddenda NVARCHAR(MAX),
  usuario NVARCHAR(MAX),
  idcatregimen INT,
  idcatusocfdi INT,
  idcatformapago INT,
  idcatmetodopago INT,
  confirmacion NVARCHAR(MAX),
  residenciafiscal NVARCHAR(MAX),
  numregidtrib INT,
  tienecfdirel SMALLINT,
  idcattiporelacion INT,
  idcatexportacion INT,
  numlog INT DEFAULT 0,
  fecharegistro DATETIME2 DEFAULT GETDATE(),
  diavencimiento INT,
  porcinteres NUMERIC(19,4) DEFAULT 0,
  ordencompra NVARCHAR(MAX) DEFAULT '',
  numrequisicion NVARCHAR(MAX) DEFAULT '',
  numproveedorcompra NVARCHAR(MAX) DEFAULT '',
  numpredial NVARCHAR(MAX) DEFAULT '',
  ubicacion NVARCHAR(MAX) DEFAULT '',
  estadoemision NVARCHAR(450) NOT NULL DEFAULT 'guardada'
);
GO
CREATE TABLE facturas_detalles (
  idfacturadetalle INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT NOT NULL REFERENCES facturas (idfactura),
  idproducto INT,
  descripcion NVARCHAR(MAX),
  preciounitario FLOAT,
  cantidad NUMERIC(19,4),
  importe NUMERIC(19,4),
  importedescto NUMERIC(19,4),
  subtotal NUMERIC(19,4),
  porcentajeiva NUMERIC(19,4),
  iva NUMERIC(19,4),
  subtotalantret NUMERIC(19,4),
  tieneretenciones SMALLINT,
  porcentajeretiva NUMERIC(19,4),
  porcentajeretisr NUMERIC(19,4),
  retiva NUMERIC(19,4),
  retisr NUMERIC(19,4),
  porcentajeieps NUMERIC(19,4),
  ieps NUMERIC(19,4),
  totalpagar NUMERIC(19,4),
  tipomovimiento NVARCHAR(MAX),
  idcuentacontable INT,
  fecharegistro DATETIME2,
  usuario NVARCHAR(MAX),
  unimedproducto NVARCHAR(MAX),
  idactivo INT,
  idfacturaorig INT,
  numproducto INT,
  idcuentaiva INT,
  idcuentaretiva INT,
  idcuentaretisr INT,
  idproveedorext INT,
  numrecepcion NVARCHAR(MAX),
  idcatprodserv INT,
  idcatclaveunidad INT,
  esexenta SMALLINT,
  estasacero SMALLINT,
  idcatobjimp INT
);
GO
CREATE TABLE facturas_timbrado (
  idfacturatimbrado INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT NOT NULL REFERENCES facturas (idfactura),
  idpac INT,
  idempresafolio INT,
  version NVARCHAR(MAX),
  uuid NVARCHAR(MAX),
  fechatimbrado NVARCHAR(MAX),
  sellocfd NVARCHAR(MAX),
  nocertificadosat NVARCHAR(MAX),
  sellosat NVARCHAR(MAX),
  usuario NVARCHAR(MAX)
);
GO
CREATE TABLE facturas_xml (
  idfacturaxml INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT NOT NULL REFERENCES facturas (idfactura),
  nomarchivoxml NVARCHAR(MAX),
  xml NVARCHAR(MAX)
);
GO
CREATE TABLE contabilidad (
  idcontabilidad INT IDENTITY(1,1) PRIMARY KEY,
  idempresa INT,
  nummovimiento INT,
  tipomovimiento NVARCHAR(MAX),
  idcuentacontable INT,
  importe NUMERIC(19,4),
  iddocumento INT,
  documento NVARCHAR(450),
  iddocumentoref INT,
  documentoref NVARCHAR(MAX),
  tipopoliza NVARCHAR(MAX),
  numpoliza INT,
  fecha DATETIME2,
  ejercicio INT,
  mes INT,
  idrfc INT,
  descripcion NVARCHAR(MAX),
  porciva NUMERIC(19,4),
  esexenta SMALLINT,
  numdocumento NVARCHAR(MAX),
  numdocumentoref NVARCHAR(MAX),
  idpoliza INT,
  idpolizadet INT,
  idpolizadoc INT,
  referencia NVARCHAR(MAX),
  tipocambio NUMERIC(19,4),
  documentodet NVARCHAR(MAX),
  iddocumentodet INT,
  iddocumentoref2 INT,
  documentoref2 NVARCHAR(MAX),
  usuario NVARCHAR(MAX)
);
GO
CREATE TABLE facturas_pagos (
  idfacturapago INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT NOT NULL REFERENCES facturas (idfactura),
  idfacturadocumento INT NOT NULL REFERENCES facturas (idfactura),
  numparcialidad INT,
  monedadr NVARCHAR(MAX),
  equivalenciadr NVARCHAR(MAX),
  impsaldoant NUMERIC(19,4),
  imppagado NUMERIC(19,4),
  impsaldoinsoluto NUMERIC(19,4),
  impacreditado NUMERIC(19,4),
  fechapago DATETIME2,
  formadepagop NVARCHAR(MAX),
  monedap NVARCHAR(MAX),
  tipocambiop NVARCHAR(MAX),
  monto NUMERIC(19,4)
);
GO
CREATE TABLE facturas_cancelacion (
  idfacturacancelacion INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT NOT NULL REFERENCES facturas (idfactura),
  estado NVARCHAR(MAX) NOT NULL,
  motivo NVARCHAR(MAX),
  uuidsustitucion NVARCHAR(MAX),
  fechasolicitud DATETIME2,
  fechacancelacion DATETIME2,
  acuse NVARCHAR(MAX)
);
GO
CREATE TABLE cheques (
  idcheque INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT REFERENCES facturas (idfactura),
  importe NUMERIC(19,4)
);
GO
CREATE TABLE depositos (
  iddeposito INT IDENTITY(1,1) PRIMARY KEY,
  idfactura INT REFERENCES facturas (idfactura),
  importe NUMERIC(19,4)
);
GO
CREATE TABLE idempotencia (
  ididempotencia INT IDENTITY(1,1) PRIMARY KEY,
  clave NVARCHAR(450) NOT NULL,
  huella NVARCHAR(MAX) NOT NULL,
  ruta NVARCHAR(MAX),
  estado NVARCHAR(MAX) NOT NULL,
  idfactura INT,
  folio NVARCHAR(MAX),
  estado_http INT,
  respuesta NVARCHAR(MAX),
  creada DATETIME2,
  terminada DATETIME2
);
GO
CREATE UNIQUE INDEX facturas_numero_cliente ON facturas (idempresa, serie, tipofactura, numfactura) WHERE tipofactura = 'Cliente';
GO
CREATE UNIQUE INDEX facturas_numero_proveedor ON facturas (idempresa, idproveedor, serie, tipofactura, numfactura) WHERE tipofactura = 'Proveedor';
GO
CREATE UNIQUE INDEX facturas_xml_factura ON facturas_xml (idfactura);
GO
CREATE UNIQUE INDEX facturas_uuid ON facturas (uuid) WHERE uuid IS NOT NULL AND uuid <> '';
GO
CREATE INDEX facturas_estadoemision ON facturas (estadoemision);
GO
CREATE INDEX empresas_timbres_det_documento ON empresas_timbres_det (documento, iddocumento);
GO
CREATE INDEX facturas_detalles_factura ON facturas_detalles (idfactura);
GO
CREATE INDEX facturas_timbrado_factura ON facturas_timbrado (idfactura);
GO
CREATE INDEX cheques_factura ON cheques (idfactura);
GO
CREATE INDEX depositos_factura ON depositos (idfactura);
GO
CREATE INDEX contabilidad_documento ON contabilidad (documento, iddocumento);
GO
CREATE INDEX contabilidad_movimiento ON contabilidad (nummovimiento);
GO
CREATE UNIQUE INDEX idempotencia_clave ON idempotencia (clave);
GO
CREATE UNIQUE INDEX alumnos_cliente_curp ON alumnos (idcliente, curp);
GO
CREATE VIEW vista_empresas_datos_completos AS
SELECT e.idempresa, e.razonsocial, e.nombrecorto, e.rfcempresa, e.calle, e.numexterior,
       e.numinterior, e.colonia, e.codigopostal, e.localidad, e.delegacion, e.estado, e.pais,
       e.email, e.idcatregimenfiscal, r.cveregimen, r.descripcion AS nomregimen, e.tipopersona,
       e.nomarchivocsd, e.clavecsd, e.cveestado, e.cvemunicipio, e.cvelocalidad, e.cvecolonia
  FROM empresas e LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = e.idcatregimenfiscal;
GO
CREATE VIEW vista_empresas_folios AS
SELECT f.idempresafolio, f.idempresa, f.tipocomprobante, f.nomcomprobante, f.numaprobacion,
       f.ejercicioaprobacion, f.folioinicial, f.foliofinal, f.serie, f.fecha, f.nomarchivorave,
       f.nomarchivocbb, f.fechainicio, f.fechafinal, f.version, f.addenda, f.usuariofel,
       f.passfel, f.nomcedula, f.idpac, p.nompac, p.numpac, p.numautpac, f.userid, f.userpass,
       p.aplicacion, p.urltimbrado, p.urltimbradoresp, f.ruta, f.idregimen, f.tiporegimenisr,
       f.claveempresa, f.idsucursal, f.esprueba, f.activo, e.idcatregimenfiscal, r.cveregimen,
       r.descripcion, f.estimulofrontera
  FROM empresas_folios f
  JOIN empresas e ON e.idempresa = f.idempresa
  LEFT JOIN pacs p ON p.idpac = f.idpac
  LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = e.idcatregimenfiscal;
GO
CREATE VIEW vista_empresas_timbres AS
SELECT idempresatimbre, idempresa, folios, fechaagregado, pagado, numfactura, autorizadopor, saldo
  FROM empresas_timbres;
GO
CREATE VIEW vista_porcentajes_anuales AS
SELECT idporcentajeanual, tipoporcentaje, ejercicio, porcentaje FROM porcentajes_anuales;
GO
CREATE VIEW vista_monedas AS
SELECT idmoneda, nummoneda, tipomoneda, descripcion, simbolo FROM monedas;
GO
CREATE VIEW vista_cat_metodopago AS
SELECT idcatmetodopago, cvemetodopago, descripcion FROM cat_metodopago;
GO
CREATE VIEW vista_cat_formapago AS
SELECT idcatformapago, cveformapago, descripcion FROM cat_formapago;
GO
CREATE VIEW vista_cat_usocfdi AS
SELECT idcatusocfdi, cveusocfdi, descripcion FROM cat_usocfdi;
GO
CREATE VIEW vista_cat_exportacion AS
SELECT idcatexportacion, cveexportacion, descripcion FROM cat_exportacion;
GO
CREATE VIEW vista_cat_objetoimp AS
SELECT idcatobjetoimp, numobjetoimp, cveobjetoimp, nomobjetoimp FROM cat_objetoimp;
GO
CREATE VIEW vista_cuentas_contables AS
SELECT idcuentacontable, numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion
  FROM cuentas_contables;
GO
CREATE VIEW vista_clientes_datos_completos AS
SELECT c.idcliente, c.numcliente, c.rfc, c.nomcliente, c.codigopostalstr, c.tipopersona,
       c.idcuentacontable, c.idcuentafluctuacion, r.cveregimen, c.idcatregimenfiscal AS idregimen,
       r.descripcion AS nomregimen, c.domicilio, c.numexterior, c.numinterior, c.colonia,
       c.codigopostal, c.localidad, c.delegacion, c.estado, c.pais, c.tel1, c.email, c.usocfdi,
       c.formapago, c.metodopago, c.residenciafiscal, c.numregidtrib
  FROM clientes c LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = c.idcatregimenfiscal;
GO
CREATE VIEW vista_productos_datos_completos AS
SELECT p.idproducto, p.numproducto, p.claveproducto, p.descripcion, p.idcatalogoprodserv,
       s.claveprodserv, s.descripcion AS descprodserv, p.idcatclaveunidad, u.claveunidad,
       u.nombre AS nomunidad, p.idcuentacontable, p.precio, p.objetoimp, p.tasaiva, p.ivaexento,
       p.tasaieps, p.tasaretiva, p.tasaretisr, p.colegiatura, p.fraccionarancelaria,
       p.unidadaduana, p.factoraduana
  FROM productos p
  LEFT JOIN cat_prodserv s ON s.idcatalogoprodserv = p.idcatalogoprodserv
  LEFT JOIN cat_claveunidad u ON u.idcatclaveunidad = p.idcatclaveunidad;
GO
CREATE VIEW vista_facturas_datos_completos AS
SELECT f.idfactura, f.idempresa, f.numfactura, f.serie, f.fechafactura, f.uuid,
       CASE WHEN fc.estado = 'cancelada' THEN 'CANCELADA' ELSE f.estadoregistro END
         AS estadofactura, f.diascondpago, f.porcinteres,
       DAY(DATEADD(DAY, CAST(f.diascondpago AS INT), f.fechafactura)) AS diavenc, YEAR(DATEADD(DAY, CAST(f.diascondpago AS INT), f.fechafactura)) AS ejerciciovenc,
       MONTH(DATEADD(DAY, CAST(f.diascondpago AS INT), f.fechafactura)) AS mesvenc, mv.nommes AS nommesvenc,
       YEAR(f.fechafactura) AS ejercicio, MONTH(f.fechafactura) AS mes,
       DAY(f.fechafactura) AS dia, m.nommes, m.cvemes,
       c.tel1 AS tel1cte, c.email AS emailcte, f.ordencompra, f.numrequisicion,
       f.numproveedorcompra, f.numpredial, f.ubicacion, f.formapagofac, f.metodopago,
       re.descripcion AS nomregimen, rc.descripcion AS nomregimencte,
       u.descripcion AS nomusocfdi, fp.descripcion AS nomformapago,
       mp.descripcion AS nommetodopago, tr.descripcion AS desctiporelacion,
       ex.descripcion AS nomexportacion, f.tipocomprobante, f.observaciones,
       f.domiciliocliente, c.numexterior AS numextcliente, c.numinterior AS numintcliente,
       f.coloniacliente, f.localidadcliente, f.estadocliente, c.codigopostalstr AS cpclientestr,
       f.delcliente AS delegacioncte, c.pais AS paiscliente, f.rfccliente, f.nomcliente,
       f.subtotal, f.iva, f.totalpagar, f.totalpagarletra,
       COALESCE(fc.estado, 'vigente') AS estadocancelacion, fc.fechacancelacion
  FROM facturas f
  LEFT JOIN facturas_cancelacion fc ON fc.idfactura = f.idfactura
  LEFT JOIN clientes c ON c.idcliente = f.idcliente
  LEFT JOIN meses m ON m.mes = MONTH(f.fechafactura)
  LEFT JOIN meses mv ON mv.mes = MONTH(DATEADD(DAY, CAST(f.diascondpago AS INT), f.fechafactura))
  LEFT JOIN cat_regimenfiscal re ON re.idcatregimenfiscal = f.idcatregimen
  LEFT JOIN cat_regimenfiscal rc ON rc.idcatregimenfiscal = c.idcatregimenfiscal
  LEFT JOIN cat_usocfdi u ON u.idcatusocfdi = f.idcatusocfdi
  LEFT JOIN cat_formapago fp ON fp.idcatformapago = f.idcatformapago
  LEFT JOIN cat_metodopago mp ON mp.idcatmetodopago = f.idcatmetodopago
  LEFT JOIN cat_tiporelacion tr ON tr.idcattiporelacion = f.idcattiporelacion
  LEFT JOIN cat_exportacion ex ON ex.idcatexportacion = f.idcatexportacion;
GO
CREATE VIEW vista_pagos_vigentes AS
SELECT p.idfacturapago, p.idfactura, p.idfacturadocumento, p.numparcialidad, p.monedadr,
       p.equivalenciadr, p.impsaldoant, p.imppagado, p.impsaldoinsoluto, p.impacreditado,
       p.fechapago, p.formadepagop, p.monedap, p.tipocambiop, p.monto,
       r.serie AS serierecibo, r.numfactura AS numrecibo
  FROM facturas_pagos p JOIN facturas r ON r.idfactura = p.idfactura
 WHERE (COALESCE(r.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx WHERE cx.idfactura = r.idfactura AND cx.estado = 'cancelada'));
GO
CREATE VIEW vista_saldos_facturas AS
SELECT f.idfactura, f.idempresa, f.idcliente, f.rfccliente, f.nomcliente, f.serie, f.numfactura,
       f.uuid, f.fechafactura, f.totalpagar, f.estadoemision, f.estadoregistro,
       m.cvemetodopago, CASE WHEN (COALESCE(f.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx WHERE cx.idfactura = f.idfactura AND cx.estado = 'cancelada')) THEN 1 ELSE 0 END AS vigente,
       COALESCE((SELECT SUM(p.imppagado) FROM vista_pagos_vigentes p
                  WHERE p.idfacturadocumento = f.idfactura), 0) AS pagado,
       COALESCE((SELECT SUM(n.totalpagar) FROM facturas n
                  WHERE n.idfacturaoriginal = f.idfactura AND n.tipocomprobante = 'Egreso'
                    AND (COALESCE(n.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx WHERE cx.idfactura = n.idfactura AND cx.estado = 'cancelada'))), 0) AS acreditado,
       (SELECT COUNT(*) FROM vista_pagos_vigentes p
         WHERE p.idfacturadocumento = f.idfactura) AS parcialidades,
       (SELECT COUNT(*) FROM facturas r
         WHERE COALESCE(r.uuid, '') = '' AND r.estadoemision IN ('sellada', 'timbrada')
           AND ((r.idfacturaoriginal = f.idfactura AND r.tipocomprobante = 'Egreso')
             OR r.idfactura IN (SELECT p.idfactura FROM facturas_pagos p
                                 WHERE p.idfacturadocumento = f.idfactura))) AS enemision
  FROM facturas f
  LEFT JOIN cat_metodopago m ON m.idcatmetodopago = f.idcatmetodopago
 WHERE f.tipofactura = 'Cliente'
   AND COALESCE(f.tipocomprobante, 'Ingreso') NOT IN ('Egreso', 'Pago');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (1, 'ENERO', 'ENE');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (2, 'FEBRERO', 'FEB');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (3, 'MARZO', 'MAR');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (4, 'ABRIL', 'ABR');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (5, 'MAYO', 'MAY');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (6, 'JUNIO', 'JUN');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (7, 'JULIO', 'JUL');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (8, 'AGOSTO', 'AGO');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (9, 'SEPTIEMBRE', 'SEP');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (10, 'OCTUBRE', 'OCT');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (11, 'NOVIEMBRE', 'NOV');
GO
INSERT INTO meses (mes, nommes, cvemes) VALUES (12, 'DICIEMBRE', 'DIC');
GO
INSERT INTO esquema_version (version, descripcion, aplicada) VALUES (11, 'esquema creado', GETDATE());
GO

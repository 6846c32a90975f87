-- Reference administrative database (sqlite). Written by db/generar_sql.py:
-- edit the lists there and run it again rather than editing this file.

CREATE TABLE cat_regimenfiscal (
  idcatregimenfiscal INTEGER PRIMARY KEY,
  cveregimen TEXT,
  descripcion TEXT,
  tipopersona TEXT
);

CREATE TABLE empresas (
  idempresa INTEGER PRIMARY KEY,
  razonsocial TEXT,
  nombrecorto TEXT,
  rfcempresa TEXT,
  calle TEXT,
  numexterior TEXT,
  numinterior TEXT,
  colonia TEXT,
  codigopostal INTEGER,
  localidad TEXT,
  delegacion TEXT,
  estado TEXT,
  pais TEXT,
  email TEXT,
  idcatregimenfiscal INTEGER,
  tipopersona TEXT,
  nomarchivocsd TEXT,
  clavecsd TEXT,
  urlconsultaestado TEXT,
  cveestado TEXT,
  cvemunicipio TEXT,
  cvelocalidad TEXT,
  cvecolonia TEXT
);

CREATE TABLE pacs (
  idpac INTEGER PRIMARY KEY,
  nompac TEXT,
  numpac INTEGER,
  numautpac TEXT,
  urltimbrado TEXT,
  urltimbradoresp TEXT,
  aplicacion TEXT
);

CREATE TABLE empresas_folios (
  idempresafolio INTEGER PRIMARY KEY,
  idempresa INTEGER,
  idpac INTEGER,
  tipocomprobante TEXT,
  nomcomprobante TEXT,
  numaprobacion INTEGER,
  ejercicioaprobacion INTEGER,
  folioinicial INTEGER,
  foliofinal INTEGER,
  serie TEXT,
  fecha TIMESTAMP,
  nomarchivorave TEXT,
  nomarchivocbb TEXT,
  fechainicio TIMESTAMP,
  fechafinal TIMESTAMP,
  version TEXT,
  addenda TEXT,
  usuariofel TEXT,
  passfel TEXT,
  nomcedula TEXT,
  userid TEXT,
  userpass TEXT,
  ruta TEXT,
  idregimen INTEGER,
  tiporegimenisr TEXT,
  claveempresa TEXT,
  idsucursal INTEGER,
  esprueba SMALLINT,
  activo SMALLINT,
  estimulofrontera SMALLINT
);

CREATE TABLE empresas_timbres (
  idempresatimbre INTEGER PRIMARY KEY,
  idempresa INTEGER,
  folios INTEGER,
  fechaagregado TIMESTAMP,
  pagado SMALLINT,
  numfactura INTEGER,
  autorizadopor TEXT,
  saldo INTEGER CHECK (saldo >= 0)
);

CREATE TABLE empresas_timbres_det (
  idempresatimbredet INTEGER PRIMARY KEY,
  idempresatimbre INTEGER,
  idempresa INTEGER,
  documento TEXT,
  iddocumento INTEGER,
  fechatimbre TIMESTAMP,
  usuario TEXT
);

CREATE TABLE porcentajes_anuales (
  idporcentajeanual INTEGER PRIMARY KEY,
  tipoporcentaje TEXT,
  ejercicio INTEGER,
  porcentaje NUMERIC(19,4)
);

CREATE TABLE monedas (
  idmoneda INTEGER PRIMARY KEY,
  nummoneda INTEGER,
  tipomoneda TEXT,
  descripcion TEXT,
  simbolo TEXT
);

CREATE TABLE cat_metodopago (
  idcatmetodopago INTEGER PRIMARY KEY,
  cvemetodopago TEXT,
  descripcion TEXT
);

CREATE TABLE cat_formapago (
  idcatformapago INTEGER PRIMARY KEY,
  cveformapago TEXT,
  descripcion TEXT
);

CREATE TABLE cat_usocfdi (
  idcatusocfdi INTEGER PRIMARY KEY,
  cveusocfdi TEXT,
  descripcion TEXT
);

CREATE TABLE cat_exportacion (
  idcatexportacion INTEGER PRIMARY KEY,
  cveexportacion TEXT,
  descripcion TEXT
);

CREATE TABLE cat_objetoimp (
  idcatobjetoimp INTEGER PRIMARY KEY,
  numobjetoimp INTEGER,
  cveobjetoimp TEXT,
  nomobjetoimp TEXT
);

CREATE TABLE cat_tiporelacion (
  idcattiporelacion INTEGER PRIMARY KEY,
  cvetiporelacion TEXT,
  descripcion TEXT
);

CREATE TABLE cat_prodserv (
  idcatalogoprodserv INTEGER PRIMARY KEY,
  claveprodserv TEXT,
  descripcion TEXT
);

CREATE TABLE cat_claveunidad (
  idcatclaveunidad INTEGER PRIMARY KEY,
  claveunidad TEXT,
  nombre TEXT
);

CREATE TABLE cuentas_contables (
  idcuentacontable INTEGER PRIMARY KEY,
  numcuenta TEXT,
  nomcuenta TEXT,
  nomctamayorfijo TEXT,
  nomcuentafijo TEXT,
  esctamayor SMALLINT,
  posicion INTEGER
);

CREATE TABLE clientes (
  idcliente INTEGER PRIMARY KEY,
  numcliente INTEGER,
  rfc TEXT,
  nomcliente TEXT,
  tipopersona TEXT,
  idcuentacontable INTEGER,
  idcuentafluctuacion INTEGER,
  idcatregimenfiscal INTEGER,
  domicilio TEXT,
  numexterior TEXT,
  numinterior TEXT,
  colonia TEXT,
  codigopostal INTEGER,
  codigopostalstr TEXT,
  localidad TEXT,
  delegacion TEXT,
  estado TEXT,
  pais TEXT,
  tel1 TEXT,
  email TEXT,
  usocfdi TEXT,
  formapago TEXT,
  metodopago TEXT,
  residenciafiscal TEXT,
  numregidtrib TEXT
);

CREATE TABLE productos (
  idproducto INTEGER PRIMARY KEY,
  numproducto INTEGER,
  claveproducto TEXT,
  descripcion TEXT,
  idcatalogoprodserv INTEGER,
  idcatclaveunidad INTEGER,
  idcuentacontable INTEGER,
  precio NUMERIC(19,4),
  objetoimp TEXT,
  tasaiva TEXT,
  ivaexento SMALLINT,
  tasaieps TEXT,
  tasaretiva TEXT,
  tasaretisr TEXT,
  colegiatura SMALLINT,
  fraccionarancelaria TEXT,
  unidadaduana TEXT,
  factoraduana TEXT
);

CREATE TABLE alumnos (
  idalumno INTEGER PRIMARY KEY,
  idcliente INTEGER NOT NULL REFERENCES clientes (idcliente),
  nombre TEXT,
  curp TEXT NOT NULL,
  nivel TEXT,
  rvoe TEXT,
  rfcpago TEXT
);

CREATE TABLE rfc (
  idrfc INTEGER PRIMARY KEY,
  nombre TEXT,
  rfc TEXT,
  tipopersona TEXT
);

CREATE TABLE meses (
  mes INTEGER PRIMARY KEY,
  nommes TEXT,
  cvemes TEXT
);

CREATE TABLE esquema_version (
  version INTEGER PRIMARY KEY,
  descripcion TEXT,
  aplicada TIMESTAMP
);

CREATE TABLE facturas (
  idfactura INTEGER PRIMARY KEY,
  idempresa INTEGER,
  razonsocial TEXT,
  rfcempresa TEXT,
  domempresa TEXT,
  numextempresa TEXT,
  numintempresa TEXT,
  delempresa TEXT,
  colempresa TEXT,
  cpempresa INTEGER,
  localidadempresa TEXT,
  estadoempresa TEXT,
  idsucursal INTEGER,
  numsucursal INTEGER,
  nomsucursal TEXT,
  domiciliosuc TEXT,
  coloniasuc TEXT,
  cpsucursal INTEGER,
  localidadsuc TEXT,
  estadosuc TEXT,
  idcliente INTEGER,
  numcliente INTEGER,
  nomcliente TEXT,
  rfccliente TEXT,
  domiciliocliente TEXT,
  coloniacliente TEXT,
  delcliente TEXT,
  cpcliente INTEGER,
  localidadcliente TEXT,
  estadocliente TEXT,
  idproveedor INTEGER,
  numproveedor INTEGER,
  nomproveedor TEXT,
  rfcproveedor TEXT,
  domicilioproveedor TEXT,
  coloniaproveedor TEXT,
  cpproveedor INTEGER,
  localidadproveedor TEXT,
  estadoproveedor TEXT,
  idvendedor INTEGER,
  numvendedor INTEGER,
  nomvendedor TEXT,
  tipopago TEXT,
  tipofactura TEXT,
  prefijo TEXT,
  numfactura INTEGER,
  idmoneda INTEGER,
  fechafactura TIMESTAMP,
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
  formapago TEXT,
  estadoregistro TEXT,
  totalpagarletra TEXT,
  idmonedapago INTEGER,
  tipocambio NUMERIC(19,4),
  fluctuacion NUMERIC(19,4),
  clasificacionfac TEXT,
  cantidadpagada NUMERIC(19,4),
  ajustecantidad NUMERIC(19,4),
  mermas NUMERIC(19,4),
  fletes NUMERIC(19,4),
  ieps NUMERIC(19,4),
  idfacturaoriginal INTEGER,
  idtipofac INTEGER,
  idrfc INTEGER,
  idcuentacontable INTEGER,
  version TEXT,
  serie TEXT,
  ejaprobacion INTEGER,
  numaprobacion INTEGER,
  numcertificado TEXT,
  tipocomprobante TEXT,
  sello TEXT,
  certificado TEXT,
  cadenaoriginal TEXT,
  eselectronica SMALLINT,
  formapagofac TEXT,
  condpago TEXT,
  motivodescto TEXT,
  metodopago TEXT,
  numctapago TEXT,
  lugarexp TEXT,
  uuid TEXT,
  observaciones TEXT,
  tipoaddenda TEXT,
  usuario TEXT,
  idcatregimen INTEGER,
  idcatusocfdi INTEGER,
  idcatformapago INTEGER,
  idcatmetodopago INTEGER,
  confirmacion TEXT,
  residenciafiscal TEXT,
  numregidtrib INTEGER,
  tienecfdirel SMALLINT,
  idcattiporelacion INTEGER,
  idcatexportacion INTEGER,
  numlog INTEGER DEFAULT 0,
  fecharegistro TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  diavencimiento INTEGER,
  porcinteres NUMERIC(19,4) DEFAULT 0,
  ordencompra TEXT DEFAULT '',
  numrequisicion TEXT DEFAULT '',
  numproveedorcompra TEXT DEFAULT '',
  numpredial TEXT DEFAULT '',
  ubicacion TEXT DEFAULT '',
  estadoemision TEXT NOT NULL DEFAULT 'guardada'
);

CREATE TABLE facturas_detalles (
  idfacturadetalle INTEGER PRIMARY KEY,
  idfactura INTEGER NOT NULL REFERENCES facturas (idfactura),
  idproducto INTEGER,
  descripcion TEXT,
  preciounitario DOUBLE PRECISION,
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
  tipomovimiento TEXT,
  idcuentacontable INTEGER,
  fecharegistro TIMESTAMP,
  usuario TEXT,
  unimedproducto TEXT,
  idactivo INTEGER,
  idfacturaorig INTEGER,
  numproducto INTEGER,
  idcuentaiva INTEGER,
  idcuentaretiva INTEGER,
  idcuentaretisr INTEGER,
  idproveedorext INTEGER,
  numrecepcion TEXT,
  idcatprodserv INTEGER,
  idcatclaveunidad INTEGER,
  esexenta SMALLINT,
  estasacero SMALLINT,
  idcatobjimp INTEGER
);

CREATE TABLE facturas_timbrado (
  idfacturatimbrado INTEGER PRIMARY KEY,
  idfactura INTEGER NOT NULL REFERENCES facturas (idfactura),
  idpac INTEGER,
  idempresafolio INTEGER,
  version TEXT,
  uuid TEXT,
  fechatimbrado TEXT,
  sellocfd TEXT,
  nocertificadosat TEXT,
  sellosat TEXT,
  usuario TEXT
);

CREATE TABLE facturas_xml (
  idfacturaxml INTEGER PRIMARY KEY,
  idfactura INTEGER NOT NULL REFERENCES facturas (idfactura),
  nomarchivoxml TEXT,
  xml TEXT
);

CREATE TABLE contabilidad (
  idcontabilidad INTEGER PRIMARY KEY,
  idempresa INTEGER,
  nummovimiento INTEGER,
  tipomovimiento TEXT,
  idcuentacontable INTEGER,
  importe NUMERIC(19,4),
  iddocumento INTEGER,
  documento TEXT,
  iddocumentoref INTEGER,
  documentoref TEXT,
  tipopoliza TEXT,
  numpoliza INTEGER,
  fecha TIMESTAMP,
  ejercicio INTEGER,
  mes INTEGER,
  idrfc INTEGER,
  descripcion TEXT,
  porciva NUMERIC(19,4),
  esexenta SMALLINT,
  numdocumento TEXT,
  numdocumentoref TEXT,
  idpoliza INTEGER,
  idpolizadet INTEGER,
  idpolizadoc INTEGER,
  referencia TEXT,
  tipocambio NUMERIC(19,4),
  documentodet TEXT,
  iddocumentodet INTEGER,
  iddocumentoref2 INTEGER,
  documentoref2 TEXT,
  usuario TEXT
);

CREATE TABLE facturas_pagos (
  idfacturapago INTEGER PRIMARY KEY,
  idfactura INTEGER NOT NULL REFERENCES facturas (idfactura),
  idfacturadocumento INTEGER NOT NULL REFERENCES facturas (idfactura),
  numparcialidad INTEGER,
  monedadr TEXT,
  equivalenciadr TEXT,
  impsaldoant NUMERIC(19,4),
  imppagado NUMERIC(19,4),
  impsaldoinsoluto NUMERIC(19,4),
  impacreditado NUMERIC(19,4),
  fechapago TIMESTAMP,
  formadepagop TEXT,
  monedap TEXT,
  tipocambiop TEXT,
  monto NUMERIC(19,4)
);

CREATE TABLE facturas_cancelacion (
  idfacturacancelacion INTEGER PRIMARY KEY,
  idfactura INTEGER NOT NULL REFERENCES facturas (idfactura),
  estado TEXT NOT NULL,
  motivo TEXT,
  uuidsustitucion TEXT,
  fechasolicitud TIMESTAMP,
  fechacancelacion TIMESTAMP,
  acuse TEXT
);

CREATE TABLE cheques (
  idcheque INTEGER PRIMARY KEY,
  idfactura INTEGER REFERENCES facturas (idfactura),
  importe NUMERIC(19,4)
);

CREATE TABLE depositos (
  iddeposito INTEGER PRIMARY KEY,
  idfactura INTEGER REFERENCES facturas (idfactura),
  importe NUMERIC(19,4)
);

CREATE TABLE idempotencia (
  ididempotencia INTEGER PRIMARY KEY,
  clave TEXT NOT NULL,
  huella TEXT NOT NULL,
  ruta TEXT,
  estado TEXT NOT NULL,
  idfactura INTEGER,
  folio TEXT,
  estado_http INTEGER,
  respuesta TEXT,
  creada TIMESTAMP,
  terminada TIMESTAMP
);

CREATE UNIQUE INDEX facturas_numero_cliente ON facturas (idempresa, serie, tipofactura, numfactura) WHERE tipofactura = 'Cliente';

CREATE UNIQUE INDEX facturas_numero_proveedor ON facturas (idempresa, idproveedor, serie, tipofactura, numfactura) WHERE tipofactura = 'Proveedor';

CREATE UNIQUE INDEX facturas_xml_factura ON facturas_xml (idfactura);

CREATE UNIQUE INDEX facturas_uuid ON facturas (UPPER(uuid)) WHERE uuid IS NOT NULL AND uuid <> '';

CREATE INDEX facturas_estadoemision ON facturas (estadoemision);

CREATE UNIQUE INDEX facturas_cancelacion_factura ON facturas_cancelacion (idfactura);

CREATE INDEX empresas_timbres_det_documento ON empresas_timbres_det (documento, iddocumento);

CREATE INDEX facturas_detalles_factura ON facturas_detalles (idfactura);

CREATE INDEX facturas_timbrado_factura ON facturas_timbrado (idfactura);

CREATE INDEX facturas_pagos_factura ON facturas_pagos (idfactura);

CREATE INDEX cheques_factura ON cheques (idfactura);

CREATE INDEX depositos_factura ON depositos (idfactura);

CREATE INDEX facturas_pagos_documento ON facturas_pagos (idfacturadocumento);

CREATE INDEX contabilidad_documento ON contabilidad (documento, iddocumento);

CREATE INDEX contabilidad_movimiento ON contabilidad (nummovimiento);

CREATE UNIQUE INDEX idempotencia_clave ON idempotencia (clave);

CREATE UNIQUE INDEX alumnos_cliente_curp ON alumnos (idcliente, curp);

CREATE VIEW vista_empresas_datos_completos AS
SELECT e.idempresa, e.razonsocial, e.nombrecorto, e.rfcempresa, e.calle, e.numexterior,
       e.numinterior, e.colonia, e.codigopostal, e.localidad, e.delegacion, e.estado, e.pais,
       e.email, e.idcatregimenfiscal, r.cveregimen, r.descripcion AS nomregimen, e.tipopersona,
       e.nomarchivocsd, e.clavecsd, e.cveestado, e.cvemunicipio, e.cvelocalidad, e.cvecolonia
  FROM empresas e LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = e.idcatregimenfiscal;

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

CREATE VIEW vista_empresas_timbres AS
SELECT idempresatimbre, idempresa, folios, fechaagregado, pagado, numfactura, autorizadopor, saldo
  FROM empresas_timbres;

CREATE VIEW vista_porcentajes_anuales AS
SELECT idporcentajeanual, tipoporcentaje, ejercicio, porcentaje FROM porcentajes_anuales;

CREATE VIEW vista_monedas AS
SELECT idmoneda, nummoneda, tipomoneda, descripcion, simbolo FROM monedas;

CREATE VIEW vista_cat_metodopago AS
SELECT idcatmetodopago, cvemetodopago, descripcion FROM cat_metodopago;

CREATE VIEW vista_cat_formapago AS
SELECT idcatformapago, cveformapago, descripcion FROM cat_formapago;

CREATE VIEW vista_cat_usocfdi AS
SELECT idcatusocfdi, cveusocfdi, descripcion FROM cat_usocfdi;

CREATE VIEW vista_cat_exportacion AS
SELECT idcatexportacion, cveexportacion, descripcion FROM cat_exportacion;

CREATE VIEW vista_cat_objetoimp AS
SELECT idcatobjetoimp, numobjetoimp, cveobjetoimp, nomobjetoimp FROM cat_objetoimp;

CREATE VIEW vista_cuentas_contables AS
SELECT idcuentacontable, numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion
  FROM cuentas_contables;

CREATE VIEW vista_clientes_datos_completos AS
SELECT c.idcliente, c.numcliente, c.rfc, c.nomcliente, c.codigopostalstr, c.tipopersona,
       c.idcuentacontable, c.idcuentafluctuacion, r.cveregimen, c.idcatregimenfiscal AS idregimen,
       r.descripcion AS nomregimen, c.domicilio, c.numexterior, c.numinterior, c.colonia,
       c.codigopostal, c.localidad, c.delegacion, c.estado, c.pais, c.tel1, c.email, c.usocfdi,
       c.formapago, c.metodopago, c.residenciafiscal, c.numregidtrib
  FROM clientes c LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = c.idcatregimenfiscal;

CREATE VIEW vista_productos_datos_completos AS
SELECT p.idproducto, p.numproducto, p.claveproducto, p.descripcion, p.idcatalogoprodserv,
       s.claveprodserv, s.descripcion AS descprodserv, p.idcatclaveunidad, u.claveunidad,
       u.nombre AS nomunidad, p.idcuentacontable, p.precio, p.objetoimp, p.tasaiva, p.ivaexento,
       p.tasaieps, p.tasaretiva, p.tasaretisr, p.colegiatura, p.fraccionarancelaria,
       p.unidadaduana, p.factoraduana
  FROM productos p
  LEFT JOIN cat_prodserv s ON s.idcatalogoprodserv = p.idcatalogoprodserv
  LEFT JOIN cat_claveunidad u ON u.idcatclaveunidad = p.idcatclaveunidad;

CREATE VIEW vista_facturas_datos_completos AS
SELECT f.idfactura, f.idempresa, f.numfactura, f.serie, f.fechafactura, f.uuid,
       CASE WHEN fc.estado = 'cancelada' THEN 'CANCELADA' ELSE f.estadoregistro END
         AS estadofactura, f.diascondpago, f.porcinteres,
       CAST(strftime('%d', date(f.fechafactura, '+' || CAST(CAST(f.diascondpago AS INTEGER) AS TEXT) || ' days')) AS INTEGER) AS diavenc, CAST(strftime('%Y', date(f.fechafactura, '+' || CAST(CAST(f.diascondpago AS INTEGER) AS TEXT) || ' days')) AS INTEGER) AS ejerciciovenc,
       CAST(strftime('%m', date(f.fechafactura, '+' || CAST(CAST(f.diascondpago AS INTEGER) AS TEXT) || ' days')) AS INTEGER) AS mesvenc, mv.nommes AS nommesvenc,
       CAST(strftime('%Y', f.fechafactura) AS INTEGER) AS ejercicio, CAST(strftime('%m', f.fechafactura) AS INTEGER) AS mes,
       CAST(strftime('%d', f.fechafactura) AS INTEGER) AS dia, m.nommes, m.cvemes,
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
  LEFT JOIN meses m ON m.mes = CAST(strftime('%m', f.fechafactura) AS INTEGER)
  LEFT JOIN meses mv ON mv.mes = CAST(strftime('%m', date(f.fechafactura, '+' || CAST(CAST(f.diascondpago AS INTEGER) AS TEXT) || ' days')) AS INTEGER)
  LEFT JOIN cat_regimenfiscal re ON re.idcatregimenfiscal = f.idcatregimen
  LEFT JOIN cat_regimenfiscal rc ON rc.idcatregimenfiscal = c.idcatregimenfiscal
  LEFT JOIN cat_usocfdi u ON u.idcatusocfdi = f.idcatusocfdi
  LEFT JOIN cat_formapago fp ON fp.idcatformapago = f.idcatformapago
  LEFT JOIN cat_metodopago mp ON mp.idcatmetodopago = f.idcatmetodopago
  LEFT JOIN cat_tiporelacion tr ON tr.idcattiporelacion = f.idcattiporelacion
  LEFT JOIN cat_exportacion ex ON ex.idcatexportacion = f.idcatexportacion;

CREATE VIEW vista_pagos_vigentes AS
SELECT p.idfacturapago, p.idfactura, p.idfacturadocumento, p.numparcialidad, p.monedadr,
       p.equivalenciadr, p.impsaldoant, p.imppagado, p.impsaldoinsoluto, p.impacreditado,
       p.fechapago, p.formadepagop, p.monedap, p.tipocambiop, p.monto,
       r.serie AS serierecibo, r.numfactura AS numrecibo
  FROM facturas_pagos p JOIN facturas r ON r.idfactura = p.idfactura
 WHERE (COALESCE(r.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx WHERE cx.idfactura = r.idfactura AND cx.estado = 'cancelada'));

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

INSERT INTO meses (mes, nommes, cvemes) VALUES (1, 'ENERO', 'ENE');

INSERT INTO meses (mes, nommes, cvemes) VALUES (2, 'FEBRERO', 'FEB');

INSERT INTO meses (mes, nommes, cvemes) VALUES (3, 'MARZO', 'MAR');

INSERT INTO meses (mes, nommes, cvemes) VALUES (4, 'ABRIL', 'ABR');

INSERT INTO meses (mes, nommes, cvemes) VALUES (5, 'MAYO', 'MAY');

INSERT INTO meses (mes, nommes, cvemes) VALUES (6, 'JUNIO', 'JUN');

INSERT INTO meses (mes, nommes, cvemes) VALUES (7, 'JULIO', 'JUL');

INSERT INTO meses (mes, nommes, cvemes) VALUES (8, 'AGOSTO', 'AGO');

INSERT INTO meses (mes, nommes, cvemes) VALUES (9, 'SEPTIEMBRE', 'SEP');

INSERT INTO meses (mes, nommes, cvemes) VALUES (10, 'OCTUBRE', 'OCT');

INSERT INTO meses (mes, nommes, cvemes) VALUES (11, 'NOVIEMBRE', 'NOV');

INSERT INTO meses (mes, nommes, cvemes) VALUES (12, 'DICIEMBRE', 'DIC');

INSERT INTO esquema_version (version, descripcion, aplicada) VALUES (11, 'esquema creado', CURRENT_TIMESTAMP);

-- Reference administrative database (postgresql, procedures). Written by db/generar_sql.py:
-- edit the lists there and run it again rather than editing this file.

CREATE TYPE stpaltafacturamaestro_parametros AS (
  pidempresa integer,
  prazonsocial text,
  prfcempresa text,
  pdomempresa text,
  pnumextempresa text,
  pnumintempresa text,
  pdelempresa text,
  pcolempresa text,
  pcpempresa integer,
  plocalidadempresa text,
  pestadoempresa text,
  pidsucursal integer,
  pnumsucursal integer,
  pnomsucursal text,
  pdomiciliosuc text,
  pcoloniasuc text,
  pcpsucursal integer,
  plocalidadsuc text,
  pestadosuc text,
  pidcliente integer,
  pnumcliente integer,
  pnomcliente text,
  prfccliente text,
  pdomiciliocliente text,
  pcoloniacliente text,
  pdelcliente text,
  pcpcliente integer,
  plocalidadcliente text,
  pestadocliente text,
  pidproveedor integer,
  pnumproveedor integer,
  pnomproveedor text,
  prfcproveedor text,
  pdomicilioproveedor text,
  pcoloniaproveedor text,
  pcpproveedor integer,
  plocalidadproveedor text,
  pestadoproveedor text,
  pidvendedor integer,
  pnumvendedor integer,
  pnomvendedor text,
  ptipopago text,
  ptipofactura text,
  pprefijo text,
  pnumfactura integer,
  pidmoneda integer,
  pfechafactura timestamp,
  pdiascondpago numeric,
  pdiascondentrega numeric,
  pdiasprontopago numeric,
  pdescprontopago numeric,
  pporciva numeric,
  ptieneretenciones boolean,
  pporcretiva numeric,
  pporcretisr numeric,
  pimporte numeric,
  pimportedescto numeric,
  psubtotal numeric,
  piva numeric,
  psubtotalantret numeric,
  pretiva numeric,
  pretisr numeric,
  ptotalpagar numeric,
  pformapago text,
  pestadoregistro text,
  ptotalpagarletra text,
  pidmonedapago integer,
  ptipocambio numeric,
  pfluctuacion numeric,
  pclasificacionfac text,
  pcantidadpagada numeric,
  pajustecantidad numeric,
  pmermas numeric,
  pfletes numeric,
  pieps numeric,
  pidfacturaoriginal integer,
  pidtipofac integer,
  pidrfc integer,
  pidcuentacontable integer,
  pversion text,
  pserie text,
  pejaprobacion integer,
  pnumaprobacion integer,
  pnumcertificado text,
  ptipocomprobante text,
  psello text,
  pcertificado text,
  pcadenaoriginal text,
  peselectronica boolean,
  pformapagofac text,
  pcondpago text,
  pmotivodescto text,
  pmetodopago text,
  pnumctapago text,
  plugarexp text,
  puuid text,
  pobservaciones text,
  ptipoaddenda text,
  pusuario text,
  pidcatregimen integer,
  pidcatusocfdi integer,
  pidcatformapago integer,
  pidcatmetodopago integer,
  pconfirmacion text,
  presidenciafiscal text,
  pnumregidtrib integer,
  ptienecfdirel boolean,
  pidcattiporelacion integer,
  pidcatexportacion integer);

CREATE FUNCTION stpaltafacturamaestro(arg stpaltafacturamaestro_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidempresa integer := arg.pidempresa;
  prazonsocial text := arg.prazonsocial;
  prfcempresa text := arg.prfcempresa;
  pdomempresa text := arg.pdomempresa;
  pnumextempresa text := arg.pnumextempresa;
  pnumintempresa text := arg.pnumintempresa;
  pdelempresa text := arg.pdelempresa;
  pcolempresa text := arg.pcolempresa;
  pcpempresa integer := arg.pcpempresa;
  plocalidadempresa text := arg.plocalidadempresa;
  pestadoempresa text := arg.pestadoempresa;
  pidsucursal integer := arg.pidsucursal;
  pnumsucursal integer := arg.pnumsucursal;
  pnomsucursal text := arg.pnomsucursal;
  pdomiciliosuc text := arg.pdomiciliosuc;
  pcoloniasuc text := arg.pcoloniasuc;
  pcpsucursal integer := arg.pcpsucursal;
  plocalidadsuc text := arg.plocalidadsuc;
  pestadosuc text := arg.pestadosuc;
  pidcliente integer := arg.pidcliente;
  pnumcliente integer := arg.pnumcliente;
  pnomcliente text := arg.pnomcliente;
  prfccliente text := arg.prfccliente;
  pdomiciliocliente text := arg.pdomiciliocliente;
  pcoloniacliente text := arg.pcoloniacliente;
  pdelcliente text := arg.pdelcliente;
  pcpcliente integer := arg.pcpcliente;
  plocalidadcliente text := arg.plocalidadcliente;
  pestadocliente text := arg.pestadocliente;
  pidproveedor integer := arg.pidproveedor;
  pnumproveedor integer := arg.pnumproveedor;
  pnomproveedor text := arg.pnomproveedor;
  prfcproveedor text := arg.prfcproveedor;
  pdomicilioproveedor text := arg.pdomicilioproveedor;
  pcoloniaproveedor text := arg.pcoloniaproveedor;
  pcpproveedor integer := arg.pcpproveedor;
  plocalidadproveedor text := arg.plocalidadproveedor;
  pestadoproveedor text := arg.pestadoproveedor;
  pidvendedor integer := arg.pidvendedor;
  pnumvendedor integer := arg.pnumvendedor;
  pnomvendedor text := arg.pnomvendedor;
  ptipopago text := arg.ptipopago;
  ptipofactura text := arg.ptipofactura;
  pprefijo text := arg.pprefijo;
  pnumfactura integer := arg.pnumfactura;
  pidmoneda integer := arg.pidmoneda;
  pfechafactura timestamp := arg.pfechafactura;
  pdiascondpago numeric := arg.pdiascondpago;
  pdiascondentrega numeric := arg.pdiascondentrega;
  pdiasprontopago numeric := arg.pdiasprontopago;
  pdescprontopago numeric := arg.pdescprontopago;
  pporciva numeric := arg.pporciva;
  ptieneretenciones boolean := arg.ptieneretenciones;
  pporcretiva numeric := arg.pporcretiva;
  pporcretisr numeric := arg.pporcretisr;
  pimporte numeric := arg.pimporte;
  pimportedescto numeric := arg.pimportedescto;
  psubtotal numeric := arg.psubtotal;
  piva numeric := arg.piva;
  psubtotalantret numeric := arg.psubtotalantret;
  pretiva numeric := arg.pretiva;
  pretisr numeric := arg.pretisr;
  ptotalpagar numeric := arg.ptotalpagar;
  pformapago text := arg.pformapago;
  pestadoregistro text := arg.pestadoregistro;
  ptotalpagarletra text := arg.ptotalpagarletra;
  pidmonedapago integer := arg.pidmonedapago;
  ptipocambio numeric := arg.ptipocambio;
  pfluctuacion numeric := arg.pfluctuacion;
  pclasificacionfac text := arg.pclasificacionfac;
  pcantidadpagada numeric := arg.pcantidadpagada;
  pajustecantidad numeric := arg.pajustecantidad;
  pmermas numeric := arg.pmermas;
  pfletes numeric := arg.pfletes;
  pieps numeric := arg.pieps;
  pidfacturaoriginal integer := arg.pidfacturaoriginal;
  pidtipofac integer := arg.pidtipofac;
  pidrfc integer := arg.pidrfc;
  pidcuentacontable integer := arg.pidcuentacontable;
  pversion text := arg.pversion;
  pserie text := arg.pserie;
  pejaprobacion integer := arg.pejaprobacion;
  pnumaprobacion integer := arg.pnumaprobacion;
  pnumcertificado text := arg.pnumcertificado;
  ptipocomprobante text := arg.ptipocomprobante;
  psello text := arg.psello;
  pcertificado text := arg.pcertificado;
  pcadenaoriginal text := arg.pcadenaoriginal;
  peselectronica boolean := arg.peselectronica;
  pformapagofac text := arg.pformapagofac;
  pcondpago text := arg.pcondpago;
  pmotivodescto text := arg.pmotivodescto;
  pmetodopago text := arg.pmetodopago;
  pnumctapago text := arg.pnumctapago;
  plugarexp text := arg.plugarexp;
  puuid text := arg.puuid;
  pobservaciones text := arg.pobservaciones;
  ptipoaddenda text := arg.ptipoaddenda;
  pusuario text := arg.pusuario;
  pidcatregimen integer := arg.pidcatregimen;
  pidcatusocfdi integer := arg.pidcatusocfdi;
  pidcatformapago integer := arg.pidcatformapago;
  pidcatmetodopago integer := arg.pidcatmetodopago;
  pconfirmacion text := arg.pconfirmacion;
  presidenciafiscal text := arg.presidenciafiscal;
  pnumregidtrib integer := arg.pnumregidtrib;
  ptienecfdirel boolean := arg.ptienecfdirel;
  pidcattiporelacion integer := arg.pidcattiporelacion;
  pidcatexportacion integer := arg.pidcatexportacion;
BEGIN
  IF pidmoneda IS NULL OR NOT EXISTS (SELECT 1 FROM monedas WHERE idmoneda = pidmoneda) THEN
    RETURN -109;
  END IF;
  IF ptipofactura IS NULL OR ptipofactura NOT IN ('Cliente', 'Proveedor') THEN
    RETURN -130;
  END IF;
  IF ptipofactura = 'Cliente' AND EXISTS (SELECT 1 FROM facturas
      WHERE idempresa = pidempresa AND serie = COALESCE(pserie, '')
        AND tipofactura = 'Cliente' AND numfactura = pnumfactura) THEN
    RETURN -128;
  END IF;
  IF ptipofactura = 'Proveedor' AND EXISTS (SELECT 1 FROM facturas
      WHERE idempresa = pidempresa AND idproveedor = pidproveedor
        AND serie = COALESCE(pserie, '') AND tipofactura = 'Proveedor'
        AND numfactura = pnumfactura) THEN
    RETURN -129;
  END IF;
  -- A run that drew the same number at the same time waits here for the
  -- first one's commit and then stores nothing.
  INSERT INTO facturas (idempresa, razonsocial, rfcempresa, domempresa, numextempresa, numintempresa, delempresa, colempresa, cpempresa, localidadempresa, estadoempresa, idsucursal, numsucursal, nomsucursal, domiciliosuc, coloniasuc, cpsucursal, localidadsuc, estadosuc, idcliente, numcliente, nomcliente, rfccliente, domiciliocliente, coloniacliente, delcliente, cpcliente, localidadcliente, estadocliente, idproveedor, numproveedor, nomproveedor, rfcproveedor, domicilioproveedor, coloniaproveedor, cpproveedor, localidadproveedor, estadoproveedor, idvendedor, numvendedor, nomvendedor, tipopago, tipofactura, prefijo, numfactura, idmoneda, fechafactura, diascondpago, diascondentrega, diasprontopago, descprontopago, porciva, tieneretenciones, porcretiva, porcretisr, importe, importedescto, subtotal, iva, subtotalantret, retiva, retisr, totalpagar, formapago, estadoregistro, totalpagarletra, idmonedapago, tipocambio, fluctuacion, clasificacionfac, cantidadpagada, ajustecantidad, mermas, fletes, ieps, idfacturaoriginal, idtipofac, idrfc, idcuentacontable, version, serie, ejaprobacion, numaprobacion, numcertificado, tipocomprobante, sello, certificado, cadenaoriginal, eselectronica, formapagofac, condpago, motivodescto, metodopago, numctapago, lugarexp, uuid, observaciones, tipoaddenda, usuario, idcatregimen, idcatusocfdi, idcatformapago, idcatmetodopago, confirmacion, residenciafiscal, numregidtrib, tienecfdirel, idcattiporelacion, idcatexportacion) VALUES (pidempresa, prazonsocial, prfcempresa, pdomempresa, pnumextempresa, pnumintempresa, pdelempresa, pcolempresa, pcpempresa, plocalidadempresa, pestadoempresa, pidsucursal, pnumsucursal, pnomsucursal, pdomiciliosuc, pcoloniasuc, pcpsucursal, plocalidadsuc, pestadosuc, pidcliente, pnumcliente, pnomcliente, prfccliente, pdomiciliocliente, pcoloniacliente, pdelcliente, pcpcliente, plocalidadcliente, pestadocliente, pidproveedor, pnumproveedor, pnomproveedor, prfcproveedor, pdomicilioproveedor, pcoloniaproveedor, pcpproveedor, plocalidadproveedor, pestadoproveedor, pidvendedor, pnumvendedor, pnomvendedor, ptipopago, ptipofactura, pprefijo, pnumfactura, pidmoneda, pfechafactura, pdiascondpago, pdiascondentrega, pdiasprontopago, pdescprontopago, pporciva, CAST(ptieneretenciones AS integer), pporcretiva, pporcretisr, pimporte, pimportedescto, psubtotal, piva, psubtotalantret, pretiva, pretisr, ptotalpagar, pformapago, pestadoregistro, ptotalpagarletra, pidmonedapago, ptipocambio, pfluctuacion, pclasificacionfac, pcantidadpagada, pajustecantidad, pmermas, pfletes, pieps, pidfacturaoriginal, pidtipofac, pidrfc, pidcuentacontable, pversion, COALESCE(pserie, ''), pejaprobacion, pnumaprobacion, pnumcertificado, ptipocomprobante, psello, pcertificado, pcadenaoriginal, CAST(peselectronica AS integer), pformapagofac, pcondpago, pmotivodescto, pmetodopago, pnumctapago, plugarexp, puuid, pobservaciones, ptipoaddenda, pusuario, pidcatregimen, pidcatusocfdi, pidcatformapago, pidcatmetodopago, pconfirmacion, presidenciafiscal, pnumregidtrib, CAST(ptienecfdirel AS integer), pidcattiporelacion, pidcatexportacion)
    ON CONFLICT DO NOTHING RETURNING idfactura INTO vid;
  IF vid IS NULL THEN
    RETURN CASE WHEN ptipofactura = 'Cliente' THEN -128 ELSE -129 END;
  END IF;
  RETURN vid;
EXCEPTION WHEN not_null_violation OR check_violation OR foreign_key_violation THEN
  RETURN -131;
END;
$$;

CREATE TYPE stpaltafacturadetalle_parametros AS (
  pidfactura integer,
  pidproducto integer,
  pdescripcion text,
  ppreciounitario double precision,
  pcantidad numeric,
  pimporte numeric,
  pimportedescto numeric,
  psubtotal numeric,
  pporcentajeiva numeric,
  piva numeric,
  psubtotalantret numeric,
  ptieneretenciones boolean,
  pporcentajeretiva numeric,
  pporcentajeretisr numeric,
  pretiva numeric,
  pretisr numeric,
  pporcentajeieps numeric,
  pieps numeric,
  ptotalpagar numeric,
  ptipomovimiento text,
  pidcuentacontable integer,
  pfecharegistro timestamp,
  pusuario text,
  punimedproducto text,
  pidactivo integer,
  pidfacturaorig integer,
  pnumproducto integer,
  pidcuentaiva integer,
  pidcuentaretiva integer,
  pidcuentaretisr integer,
  pidproveedorext integer,
  pnumrecepcion text,
  pidcatprodserv integer,
  pidcatclaveunidad integer,
  pesexenta boolean,
  pestasacero boolean,
  pidcatobjimp integer);

CREATE FUNCTION stpaltafacturadetalle(arg stpaltafacturadetalle_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidfactura integer := arg.pidfactura;
  pidproducto integer := arg.pidproducto;
  pdescripcion text := arg.pdescripcion;
  ppreciounitario double precision := arg.ppreciounitario;
  pcantidad numeric := arg.pcantidad;
  pimporte numeric := arg.pimporte;
  pimportedescto numeric := arg.pimportedescto;
  psubtotal numeric := arg.psubtotal;
  pporcentajeiva numeric := arg.pporcentajeiva;
  piva numeric := arg.piva;
  psubtotalantret numeric := arg.psubtotalantret;
  ptieneretenciones boolean := arg.ptieneretenciones;
  pporcentajeretiva numeric := arg.pporcentajeretiva;
  pporcentajeretisr numeric := arg.pporcentajeretisr;
  pretiva numeric := arg.pretiva;
  pretisr numeric := arg.pretisr;
  pporcentajeieps numeric := arg.pporcentajeieps;
  pieps numeric := arg.pieps;
  ptotalpagar numeric := arg.ptotalpagar;
  ptipomovimiento text := arg.ptipomovimiento;
  pidcuentacontable integer := arg.pidcuentacontable;
  pfecharegistro timestamp := arg.pfecharegistro;
  pusuario text := arg.pusuario;
  punimedproducto text := arg.punimedproducto;
  pidactivo integer := arg.pidactivo;
  pidfacturaorig integer := arg.pidfacturaorig;
  pnumproducto integer := arg.pnumproducto;
  pidcuentaiva integer := arg.pidcuentaiva;
  pidcuentaretiva integer := arg.pidcuentaretiva;
  pidcuentaretisr integer := arg.pidcuentaretisr;
  pidproveedorext integer := arg.pidproveedorext;
  pnumrecepcion text := arg.pnumrecepcion;
  pidcatprodserv integer := arg.pidcatprodserv;
  pidcatclaveunidad integer := arg.pidcatclaveunidad;
  pesexenta boolean := arg.pesexenta;
  pestasacero boolean := arg.pestasacero;
  pidcatobjimp integer := arg.pidcatobjimp;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = pidfactura) THEN
    RETURN -133;
  END IF;
  INSERT INTO facturas_detalles (idfactura, idproducto, descripcion, preciounitario, cantidad, importe, importedescto, subtotal, porcentajeiva, iva, subtotalantret, tieneretenciones, porcentajeretiva, porcentajeretisr, retiva, retisr, porcentajeieps, ieps, totalpagar, tipomovimiento, idcuentacontable, fecharegistro, usuario, unimedproducto, idactivo, idfacturaorig, numproducto, idcuentaiva, idcuentaretiva, idcuentaretisr, idproveedorext, numrecepcion, idcatprodserv, idcatclaveunidad, esexenta, estasacero, idcatobjimp) VALUES (pidfactura, pidproducto, pdescripcion, ppreciounitario, pcantidad, pimporte, pimportedescto, psubtotal, pporcentajeiva, piva, psubtotalantret, CAST(ptieneretenciones AS integer), pporcentajeretiva, pporcentajeretisr, pretiva, pretisr, pporcentajeieps, pieps, ptotalpagar, ptipomovimiento, pidcuentacontable, pfecharegistro, pusuario, COALESCE(punimedproducto, ''), pidactivo, pidfacturaorig, pnumproducto, pidcuentaiva, pidcuentaretiva, pidcuentaretisr, pidproveedorext, pnumrecepcion, pidcatprodserv, pidcatclaveunidad, CAST(pesexenta AS integer), CAST(pestasacero AS integer), pidcatobjimp) RETURNING idfacturadetalle INTO vid;
  RETURN vid;
EXCEPTION WHEN not_null_violation OR check_violation OR foreign_key_violation THEN
  RETURN -133;
END;
$$;

CREATE TYPE stpaltafacturatimbrado_parametros AS (
  pidfactura integer,
  pidpac integer,
  pidempresafolio integer,
  pversion text,
  puuid text,
  pfechatimbrado text,
  psellocfd text,
  pnocertificadosat text,
  psellosat text,
  pusuario text);

CREATE FUNCTION stpaltafacturatimbrado(arg stpaltafacturatimbrado_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidfactura integer := arg.pidfactura;
  pidpac integer := arg.pidpac;
  pidempresafolio integer := arg.pidempresafolio;
  pversion text := arg.pversion;
  puuid text := arg.puuid;
  pfechatimbrado text := arg.pfechatimbrado;
  psellocfd text := arg.psellocfd;
  pnocertificadosat text := arg.pnocertificadosat;
  psellosat text := arg.psellosat;
  pusuario text := arg.pusuario;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = pidfactura) THEN
    RETURN -133;
  END IF;
  INSERT INTO facturas_timbrado (idfactura, idpac, idempresafolio, version, uuid, fechatimbrado, sellocfd, nocertificadosat, sellosat, usuario) VALUES (pidfactura, pidpac, pidempresafolio, pversion, puuid, pfechatimbrado, psellocfd, pnocertificadosat, psellosat, pusuario) RETURNING idfacturatimbrado INTO vid;
  RETURN vid;
END;
$$;

CREATE TYPE stpaltafacturaxml_parametros AS (
  pidfactura integer,
  pnomarchivoxml text,
  pxml text);

CREATE FUNCTION stpaltafacturaxml(arg stpaltafacturaxml_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidfactura integer := arg.pidfactura;
  pnomarchivoxml text := arg.pnomarchivoxml;
  pxml text := arg.pxml;
BEGIN
  PERFORM 1 FROM facturas WHERE idfactura = pidfactura FOR UPDATE;
  IF NOT FOUND THEN
    RETURN -1;
  END IF;
  DELETE FROM facturas_xml WHERE idfactura = pidfactura;
  INSERT INTO facturas_xml (idfactura, nomarchivoxml, xml) VALUES (pidfactura, pnomarchivoxml, pxml) RETURNING idfacturaxml INTO vid;
  RETURN vid;
END;
$$;

CREATE TYPE stpactualizarfac_parametros AS (
  pidfactura integer,
  puuid text);

CREATE FUNCTION stpactualizarfac(arg stpactualizarfac_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidfactura integer := arg.pidfactura;
  puuid text := arg.puuid;
BEGIN
  UPDATE facturas SET uuid = puuid WHERE idfactura = pidfactura;
  IF NOT FOUND THEN
    RETURN -101;
  END IF;
  RETURN pidfactura;
END;
$$;

CREATE TYPE stpaltaempresastimbresdet_parametros AS (
  pidempresatimbre integer,
  pidempresa integer,
  pdocumento text,
  piddocumento integer,
  pfechatimbre timestamp,
  pusuario text);

CREATE FUNCTION stpaltaempresastimbresdet(arg stpaltaempresastimbresdet_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidempresatimbre integer := arg.pidempresatimbre;
  pidempresa integer := arg.pidempresa;
  pdocumento text := arg.pdocumento;
  piddocumento integer := arg.piddocumento;
  pfechatimbre timestamp := arg.pfechatimbre;
  pusuario text := arg.pusuario;
BEGIN
  -- The balance falls by one in the same statement that tests it, so two
  -- runs never spend the last stamp twice.
  UPDATE empresas_timbres SET saldo = saldo - 1
   WHERE idempresatimbre = pidempresatimbre AND saldo > 0;
  IF NOT FOUND THEN
    IF EXISTS (SELECT 1 FROM empresas_timbres WHERE idempresatimbre = pidempresatimbre) THEN
      RETURN -142;
    END IF;
    RETURN -141;
  END IF;
  INSERT INTO empresas_timbres_det (idempresatimbre, idempresa, documento, iddocumento, fechatimbre, usuario) VALUES (pidempresatimbre, pidempresa, pdocumento, piddocumento, pfechatimbre, pusuario)
    RETURNING idempresatimbredet INTO vid;
  RETURN vid;
END;
$$;

CREATE TYPE stpeliminarfacturaerror_parametros AS (
  pidfactura integer);

CREATE FUNCTION stpeliminarfacturaerror(arg stpeliminarfacturaerror_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidfactura integer := arg.pidfactura;
BEGIN
  -- The lock keeps a cheque or deposit from being tied to the invoice while
  -- it is removed.
  PERFORM 1 FROM facturas WHERE idfactura = pidfactura FOR UPDATE;
  IF NOT FOUND THEN
    RETURN -1;
  END IF;
  -- A stamped invoice exists at the SAT: it is never removed.
  IF EXISTS (SELECT 1 FROM facturas WHERE idfactura = pidfactura
      AND (COALESCE(uuid, '') <> '' OR estadoemision IN ('timbrada', 'terminada'))) THEN
    RETURN -801;
  END IF;
  IF EXISTS (SELECT 1 FROM cheques WHERE idfactura = pidfactura) THEN
    RETURN -800;
  END IF;
  IF EXISTS (SELECT 1 FROM depositos WHERE idfactura = pidfactura) THEN
    RETURN -799;
  END IF;
  -- The stamp reserved for the invoice goes back to its package.
  UPDATE empresas_timbres t SET saldo = saldo + (SELECT count(*) FROM empresas_timbres_det d
      WHERE d.idempresatimbre = t.idempresatimbre AND d.documento = 'Fac'
        AND d.iddocumento = pidfactura)
   WHERE idempresatimbre IN (SELECT idempresatimbre FROM empresas_timbres_det
      WHERE documento = 'Fac' AND iddocumento = pidfactura);
  DELETE FROM empresas_timbres_det WHERE documento = 'Fac' AND iddocumento = pidfactura;
  DELETE FROM contabilidad WHERE documento = 'Fac' AND iddocumento = pidfactura;
  DELETE FROM facturas_detalles WHERE idfactura = pidfactura;
  DELETE FROM facturas_pagos WHERE idfactura = pidfactura;
  DELETE FROM facturas_xml WHERE idfactura = pidfactura;
  DELETE FROM facturas_timbrado WHERE idfactura = pidfactura;
  DELETE FROM facturas WHERE idfactura = pidfactura;
  RETURN pidfactura;
END;
$$;

CREATE TYPE stpaltacontabilidad_parametros AS (
  pidempresa integer,
  pnummovimiento integer,
  ptipomovimiento text,
  pidcuentacontable integer,
  pimporte numeric,
  piddocumento integer,
  pdocumento text,
  piddocumentoref integer,
  pdocumentoref text,
  ptipopoliza text,
  pnumpoliza integer,
  pfecha timestamp,
  pejercicio integer,
  pmes integer,
  pidrfc integer,
  pdescripcion text,
  pporciva numeric,
  pesexenta boolean,
  pnumdocumento text,
  pnumdocumentoref text,
  pidpoliza integer,
  pidpolizadet integer,
  pidpolizadoc integer,
  preferencia text,
  ptipocambio numeric,
  pdocumentodet text,
  piddocumentodet integer,
  piddocumentoref2 integer,
  pdocumentoref2 text,
  pusuario text);

CREATE FUNCTION stpaltacontabilidad(arg stpaltacontabilidad_parametros)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
  pidempresa integer := arg.pidempresa;
  pnummovimiento integer := arg.pnummovimiento;
  ptipomovimiento text := arg.ptipomovimiento;
  pidcuentacontable integer := arg.pidcuentacontable;
  pimporte numeric := arg.pimporte;
  piddocumento integer := arg.piddocumento;
  pdocumento text := arg.pdocumento;
  piddocumentoref integer := arg.piddocumentoref;
  pdocumentoref text := arg.pdocumentoref;
  ptipopoliza text := arg.ptipopoliza;
  pnumpoliza integer := arg.pnumpoliza;
  pfecha timestamp := arg.pfecha;
  pejercicio integer := arg.pejercicio;
  pmes integer := arg.pmes;
  pidrfc integer := arg.pidrfc;
  pdescripcion text := arg.pdescripcion;
  pporciva numeric := arg.pporciva;
  pesexenta boolean := arg.pesexenta;
  pnumdocumento text := arg.pnumdocumento;
  pnumdocumentoref text := arg.pnumdocumentoref;
  pidpoliza integer := arg.pidpoliza;
  pidpolizadet integer := arg.pidpolizadet;
  pidpolizadoc integer := arg.pidpolizadoc;
  preferencia text := arg.preferencia;
  ptipocambio numeric := arg.ptipocambio;
  pdocumentodet text := arg.pdocumentodet;
  piddocumentodet integer := arg.piddocumentodet;
  piddocumentoref2 integer := arg.piddocumentoref2;
  pdocumentoref2 text := arg.pdocumentoref2;
  pusuario text := arg.pusuario;
BEGIN
  IF pidcuentacontable IS NULL OR pidcuentacontable <= 0 THEN
    RETURN -400;
  END IF;
  IF pimporte IS NULL OR pimporte <= 0 THEN
    RETURN -401;
  END IF;
  IF ptipomovimiento IS NULL OR btrim(ptipomovimiento, E' \t\r\n') = '' THEN
    RETURN -402;
  END IF;
  IF pnummovimiento IS NULL OR pnummovimiento <= 0 THEN
    RETURN -403;
  END IF;
  INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable, importe, iddocumento, documento, iddocumentoref, documentoref, tipopoliza, numpoliza, fecha, ejercicio, mes, idrfc, descripcion, porciva, esexenta, numdocumento, numdocumentoref, idpoliza, idpolizadet, idpolizadoc, referencia, tipocambio, documentodet, iddocumentodet, iddocumentoref2, documentoref2, usuario) VALUES (pidempresa, pnummovimiento, ptipomovimiento, pidcuentacontable, pimporte, piddocumento, pdocumento, piddocumentoref, pdocumentoref, ptipopoliza, pnumpoliza, pfecha, pejercicio, pmes, pidrfc, pdescripcion, pporciva, CAST(pesexenta AS integer), pnumdocumento, pnumdocumentoref, pidpoliza, pidpolizadet, pidpolizadoc, preferencia, ptipocambio, pdocumentodet, piddocumentodet, piddocumentoref2, pdocumentoref2, pusuario) RETURNING idcontabilidad INTO vid;
  RETURN vid;
EXCEPTION WHEN not_null_violation OR check_violation OR foreign_key_violation THEN
  RETURN -404;
END;
$$;

-- Reference administrative database (postgresql, procedures). Written by db/generar_sql.py:
-- edit the lists there and run it again rather than editing this file.

CREATE FUNCTION stpaltafacturamaestro(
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
  pidcatexportacion integer)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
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

CREATE FUNCTION stpaltafacturadetalle(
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
  pidcatobjimp integer)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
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

CREATE FUNCTION stpaltafacturatimbrado(
  pidfactura integer,
  pidpac integer,
  pidempresafolio integer,
  pversion text,
  puuid text,
  pfechatimbrado text,
  psellocfd text,
  pnocertificadosat text,
  psellosat text,
  pusuario text)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = pidfactura) THEN
    RETURN -133;
  END IF;
  INSERT INTO facturas_timbrado (idfactura, idpac, idempresafolio, version, uuid, fechatimbrado, sellocfd, nocertificadosat, sellosat, usuario) VALUES (pidfactura, pidpac, pidempresafolio, pversion, puuid, pfechatimbrado, psellocfd, pnocertificadosat, psellosat, pusuario) RETURNING idfacturatimbrado INTO vid;
  RETURN vid;
END;
$$;

CREATE FUNCTION stpaltafacturaxml(
  pidfactura integer,
  pnomarchivoxml text,
  pxml text)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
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

CREATE FUNCTION stpactualizarfac(
  pidfactura integer,
  puuid text)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
BEGIN
  UPDATE facturas SET uuid = puuid WHERE idfactura = pidfactura;
  IF NOT FOUND THEN
    RETURN -101;
  END IF;
  RETURN pidfactura;
END;
$$;

CREATE FUNCTION stpaltaempresastimbresdet(
  pidempresatimbre integer,
  pidempresa integer,
  pdocumento text,
  piddocumento integer,
  pfechatimbre timestamp,
  pusuario text)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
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

CREATE FUNCTION stpeliminarfacturaerror(
  pidfactura integer)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
BEGIN
  -- The lock keeps a cheque or deposit from being tied to the invoice while
  -- it is removed.
  PERFORM 1 FROM facturas WHERE idfactura = pidfactura FOR UPDATE;
  IF NOT FOUND THEN
    RETURN -1;
  END IF;
  IF EXISTS (SELECT 1 FROM cheques WHERE idfactura = pidfactura) THEN
    RETURN -800;
  END IF;
  IF EXISTS (SELECT 1 FROM depositos WHERE idfactura = pidfactura) THEN
    RETURN -799;
  END IF;
  DELETE FROM contabilidad WHERE documento = 'Fac' AND iddocumento = pidfactura;
  DELETE FROM facturas_detalles WHERE idfactura = pidfactura;
  DELETE FROM facturas_xml WHERE idfactura = pidfactura;
  DELETE FROM facturas_timbrado WHERE idfactura = pidfactura;
  DELETE FROM facturas WHERE idfactura = pidfactura;
  RETURN pidfactura;
END;
$$;

CREATE FUNCTION stpaltacontabilidad(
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
  pusuario text)
RETURNS integer LANGUAGE plpgsql AS $$
#variable_conflict use_column
DECLARE
  vid integer;
BEGIN
  IF pidcuentacontable IS NULL OR pidcuentacontable <= 0 THEN
    RETURN -400;
  END IF;
  IF pimporte IS NULL OR pimporte <= 0 THEN
    RETURN -401;
  END IF;
  IF ptipomovimiento IS NULL OR btrim(ptipomovimiento) = '' THEN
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

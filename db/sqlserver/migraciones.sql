-- Reference administrative database (sqlserver, migration steps). Written by db/generar_sql.py:
-- edit the lists there and run it again rather than editing this file.
-- Step 2: registro de la versión del esquema
CREATE TABLE esquema_version (version INT PRIMARY KEY, descripcion NVARCHAR(MAX), aplicada DATETIME2);
GO
-- Step 3: estado de la emisión de cada factura
ALTER TABLE facturas ADD estadoemision NVARCHAR(450) NOT NULL DEFAULT 'guardada';
GO
UPDATE facturas SET estadoemision = 'terminada';
GO
ALTER TABLE facturas ALTER COLUMN uuid NVARCHAR(450) COLLATE Latin1_General_CI_AS;
GO
CREATE UNIQUE INDEX facturas_uuid ON facturas (uuid) WHERE uuid IS NOT NULL AND uuid <> '';
GO
CREATE INDEX facturas_estadoemision ON facturas (estadoemision);
GO
CREATE INDEX empresas_timbres_det_documento ON empresas_timbres_det (documento, iddocumento);
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaMaestro
  @pIDEmpresa INT = NULL,
  @pRazonSocial NVARCHAR(MAX) = NULL,
  @pRFCEmpresa NVARCHAR(MAX) = NULL,
  @pDomEmpresa NVARCHAR(MAX) = NULL,
  @pNumExtEmpresa NVARCHAR(MAX) = NULL,
  @pNumIntEmpresa NVARCHAR(MAX) = NULL,
  @pDelEmpresa NVARCHAR(MAX) = NULL,
  @pColEmpresa NVARCHAR(MAX) = NULL,
  @pCPEmpresa INT = NULL,
  @pLocalidadEmpresa NVARCHAR(MAX) = NULL,
  @pEstadoEmpresa NVARCHAR(MAX) = NULL,
  @pIDSucursal INT = NULL,
  @pNumSucursal INT = NULL,
  @pNomSucursal NVARCHAR(MAX) = NULL,
  @pDomicilioSuc NVARCHAR(MAX) = NULL,
  @pColoniaSuc NVARCHAR(MAX) = NULL,
  @pCPSucursal INT = NULL,
  @pLocalidadSuc NVARCHAR(MAX) = NULL,
  @pEstadoSuc NVARCHAR(MAX) = NULL,
  @pIDCliente INT = NULL,
  @pNumCliente INT = NULL,
  @pNomCliente NVARCHAR(MAX) = NULL,
  @pRFCCliente NVARCHAR(MAX) = NULL,
  @pDomicilioCliente NVARCHAR(MAX) = NULL,
  @pColoniaCliente NVARCHAR(MAX) = NULL,
  @pDelCliente NVARCHAR(MAX) = NULL,
  @pCPCliente INT = NULL,
  @pLocalidadCliente NVARCHAR(MAX) = NULL,
  @pEstadoCliente NVARCHAR(MAX) = NULL,
  @pIDProveedor INT = NULL,
  @pNumProveedor INT = NULL,
  @pNomProveedor NVARCHAR(MAX) = NULL,
  @pRFCProveedor NVARCHAR(MAX) = NULL,
  @pDomicilioProveedor NVARCHAR(MAX) = NULL,
  @pColoniaProveedor NVARCHAR(MAX) = NULL,
  @pCPProveedor INT = NULL,
  @pLocalidadProveedor NVARCHAR(MAX) = NULL,
  @pEstadoProveedor NVARCHAR(MAX) = NULL,
  @pIDVendedor INT = NULL,
  @pNumVendedor INT = NULL,
  @pNomVendedor NVARCHAR(MAX) = NULL,
  @pTipoPago NVARCHAR(MAX) = NULL,
  @pTipoFactura NVARCHAR(MAX) = NULL,
  @pPrefijo NVARCHAR(MAX) = NULL,
  @pNumFactura INT = NULL,
  @pIDMoneda INT = NULL,
  @pFechaFactura DATETIME2 = NULL,
  @pDiasCondPago NUMERIC(19,4) = NULL,
  @pDiasCondEntrega NUMERIC(19,4) = NULL,
  @pDiasProntoPago NUMERIC(19,4) = NULL,
  @pDescprontoPago NUMERIC(19,4) = NULL,
  @pPorcIVA NUMERIC(19,4) = NULL,
  @pTieneRetenciones SMALLINT = NULL,
  @pPorcRetIVA NUMERIC(19,4) = NULL,
  @pPorcRetISR NUMERIC(19,4) = NULL,
  @pImporte NUMERIC(19,4) = NULL,
  @pImporteDescto NUMERIC(19,4) = NULL,
  @pSubtotal NUMERIC(19,4) = NULL,
  @pIVA NUMERIC(19,4) = NULL,
  @pSubtotalAntRet NUMERIC(19,4) = NULL,
  @pRetIVA NUMERIC(19,4) = NULL,
  @pRetISR NUMERIC(19,4) = NULL,
  @pTotalPagar NUMERIC(19,4) = NULL,
  @pFormaPago NVARCHAR(MAX) = NULL,
  @pEstadoRegistro NVARCHAR(MAX) = NULL,
  @pTotalPagarLetra NVARCHAR(MAX) = NULL,
  @pIDMonedaPago INT = NULL,
  @pTipoCambio NUMERIC(19,4) = NULL,
  @pFluctuacion NUMERIC(19,4) = NULL,
  @pClasificacionFac NVARCHAR(MAX) = NULL,
  @pCantidadPagada NUMERIC(19,4) = NULL,
  @pAjusteCantidad NUMERIC(19,4) = NULL,
  @pMermas NUMERIC(19,4) = NULL,
  @pFletes NUMERIC(19,4) = NULL,
  @pIEPS NUMERIC(19,4) = NULL,
  @pIDFacturaOriginal INT = NULL,
  @pIDTipoFac INT = NULL,
  @pIDRFC INT = NULL,
  @pIDCuentaContable INT = NULL,
  @pVersion NVARCHAR(MAX) = NULL,
  @pSerie NVARCHAR(MAX) = NULL,
  @pEjAprobacion INT = NULL,
  @pNumAprobacion INT = NULL,
  @pNumCertificado NVARCHAR(MAX) = NULL,
  @pTipoComprobante NVARCHAR(MAX) = NULL,
  @pSello NVARCHAR(MAX) = NULL,
  @pCertificado NVARCHAR(MAX) = NULL,
  @pCadenaOriginal NVARCHAR(MAX) = NULL,
  @pEsElectronica SMALLINT = NULL,
  @pFormaPagoFac NVARCHAR(MAX) = NULL,
  @pCondPago NVARCHAR(MAX) = NULL,
  @pMotivoDescto NVARCHAR(MAX) = NULL,
  @pMetodoPago NVARCHAR(MAX) = NULL,
  @pNumctaPago NVARCHAR(MAX) = NULL,
  @pLugarExp NVARCHAR(MAX) = NULL,
  @pUUID NVARCHAR(MAX) = NULL,
  @pObservaciones NVARCHAR(MAX) = NULL,
  @pTipoAddenda NVARCHAR(MAX) = NULL,
  @pUsuario NVARCHAR(MAX) = NULL,
  @pIDCatRegimen INT = NULL,
  @pIDCatUsoCFDI INT = NULL,
  @pIDCatFormaPago INT = NULL,
  @pIDCatMetodoPago INT = NULL,
  @pConfirmacion NVARCHAR(MAX) = NULL,
  @pResidenciaFiscal NVARCHAR(MAX) = NULL,
  @pNumRegIDTrib INT = NULL,
  @pTieneCFDIRel SMALLINT = NULL,
  @pIDCatTipoRelacion INT = NULL,
  @pIDCatExportacion INT = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF @pIDMoneda IS NULL OR NOT EXISTS (SELECT 1 FROM monedas WHERE idmoneda = @pIDMoneda)
    RETURN -109;
  IF @pTipoFactura IS NULL OR @pTipoFactura NOT IN ('Cliente', 'Proveedor')
    RETURN -130;
  -- The key range stays locked until the end of the transaction: a run that
  -- draws the same number at the same time waits here, then finds it taken.
  IF @pTipoFactura = 'Cliente' AND EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK)
      WHERE idempresa = @pIDEmpresa AND serie = COALESCE(@pSerie, '')
        AND tipofactura = 'Cliente' AND numfactura = @pNumFactura)
    RETURN -128;
  IF @pTipoFactura = 'Proveedor' AND EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK)
      WHERE idempresa = @pIDEmpresa AND idproveedor = @pIDProveedor
        AND serie = COALESCE(@pSerie, '') AND tipofactura = 'Proveedor'
        AND numfactura = @pNumFactura)
    RETURN -129;
  BEGIN TRY
    INSERT INTO facturas (idempresa, razonsocial, rfcempresa, domempresa, numextempresa, numintempresa, delempresa, colempresa, cpempresa, localidadempresa, estadoempresa, idsucursal, numsucursal, nomsucursal, domiciliosuc, coloniasuc, cpsucursal, localidadsuc, estadosuc, idcliente, numcliente, nomcliente, rfccliente, domiciliocliente, coloniacliente, delcliente, cpcliente, localidadcliente, estadocliente, idproveedor, numproveedor, nomproveedor, rfcproveedor, domicilioproveedor, coloniaproveedor, cpproveedor, localidadproveedor, estadoproveedor, idvendedor, numvendedor, nomvendedor, tipopago, tipofactura, prefijo, numfactura, idmoneda, fechafactura, diascondpago, diascondentrega, diasprontopago, descprontopago, porciva, tieneretenciones, porcretiva, porcretisr, importe, importedescto, subtotal, iva, subtotalantret, retiva, retisr, totalpagar, formapago, estadoregistro, totalpagarletra, idmonedapago, tipocambio, fluctuacion, clasificacionfac, cantidadpagada, ajustecantidad, mermas, fletes, ieps, idfacturaoriginal, idtipofac, idrfc, idcuentacontable, version, serie, ejaprobacion, numaprobacion, numcertificado, tipocomprobante, sello, certificado, cadenaoriginal, eselectronica, formapagofac, condpago, motivodescto, metodopago, numctapago, lugarexp, uuid, observaciones, tipoaddenda, usuario, idcatregimen, idcatusocfdi, idcatformapago, idcatmetodopago, confirmacion, residenciafiscal, numregidtrib, tienecfdirel, idcattiporelacion, idcatexportacion) VALUES (@pIDEmpresa, @pRazonSocial, @pRFCEmpresa, @pDomEmpresa, @pNumExtEmpresa, @pNumIntEmpresa, @pDelEmpresa, @pColEmpresa, @pCPEmpresa, @pLocalidadEmpresa, @pEstadoEmpresa, @pIDSucursal, @pNumSucursal, @pNomSucursal, @pDomicilioSuc, @pColoniaSuc, @pCPSucursal, @pLocalidadSuc, @pEstadoSuc, @pIDCliente, @pNumCliente, @pNomCliente, @pRFCCliente, @pDomicilioCliente, @pColoniaCliente, @pDelCliente, @pCPCliente, @pLocalidadCliente, @pEstadoCliente, @pIDProveedor, @pNumProveedor, @pNomProveedor, @pRFCProveedor, @pDomicilioProveedor, @pColoniaProveedor, @pCPProveedor, @pLocalidadProveedor, @pEstadoProveedor, @pIDVendedor, @pNumVendedor, @pNomVendedor, @pTipoPago, @pTipoFactura, @pPrefijo, @pNumFactura, @pIDMoneda, @pFechaFactura, @pDiasCondPago, @pDiasCondEntrega, @pDiasProntoPago, @pDescprontoPago, @pPorcIVA, @pTieneRetenciones, @pPorcRetIVA, @pPorcRetISR, @pImporte, @pImporteDescto, @pSubtotal, @pIVA, @pSubtotalAntRet, @pRetIVA, @pRetISR, @pTotalPagar, @pFormaPago, @pEstadoRegistro, @pTotalPagarLetra, @pIDMonedaPago, @pTipoCambio, @pFluctuacion, @pClasificacionFac, @pCantidadPagada, @pAjusteCantidad, @pMermas, @pFletes, @pIEPS, @pIDFacturaOriginal, @pIDTipoFac, @pIDRFC, @pIDCuentaContable, @pVersion, COALESCE(@pSerie, ''), @pEjAprobacion, @pNumAprobacion, @pNumCertificado, @pTipoComprobante, @pSello, @pCertificado, @pCadenaOriginal, @pEsElectronica, @pFormaPagoFac, @pCondPago, @pMotivoDescto, @pMetodoPago, @pNumctaPago, @pLugarExp, @pUUID, @pObservaciones, @pTipoAddenda, @pUsuario, @pIDCatRegimen, @pIDCatUsoCFDI, @pIDCatFormaPago, @pIDCatMetodoPago, @pConfirmacion, @pResidenciaFiscal, @pNumRegIDTrib, @pTieneCFDIRel, @pIDCatTipoRelacion, @pIDCatExportacion);
    SET @vid = SCOPE_IDENTITY();
  END TRY
  BEGIN CATCH
    IF ERROR_NUMBER() IN (2601, 2627)
      RETURN CASE WHEN @pTipoFactura = 'Cliente' THEN -128 ELSE -129 END;
    IF ERROR_NUMBER() IN (515, 547)
      RETURN -131;
    THROW;
  END CATCH;
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaDetalle
  @pIDFactura INT = NULL,
  @pIDProducto INT = NULL,
  @pDescripcion NVARCHAR(MAX) = NULL,
  @pPrecioUnitario FLOAT = NULL,
  @pCantidad NUMERIC(19,4) = NULL,
  @pImporte NUMERIC(19,4) = NULL,
  @pImporteDescto NUMERIC(19,4) = NULL,
  @pSubtotal NUMERIC(19,4) = NULL,
  @pPorcentajeIVA NUMERIC(19,4) = NULL,
  @pIVA NUMERIC(19,4) = NULL,
  @pSubtotalAntRet NUMERIC(19,4) = NULL,
  @pTieneRetenciones SMALLINT = NULL,
  @pPorcentajeRetIVA NUMERIC(19,4) = NULL,
  @pPorcentajeRetISR NUMERIC(19,4) = NULL,
  @pRetIVA NUMERIC(19,4) = NULL,
  @pRetISR NUMERIC(19,4) = NULL,
  @pPorcentajeIEPS NUMERIC(19,4) = NULL,
  @pIEPS NUMERIC(19,4) = NULL,
  @pTotalPagar NUMERIC(19,4) = NULL,
  @pTipoMovimiento NVARCHAR(MAX) = NULL,
  @pIDCuentaContable INT = NULL,
  @pFechaRegistro DATETIME2 = NULL,
  @pUsuario NVARCHAR(MAX) = NULL,
  @pUniMedProducto NVARCHAR(MAX) = NULL,
  @pIDActivo INT = NULL,
  @pIDFacturaOrig INT = NULL,
  @pNumProducto INT = NULL,
  @pIDCuentaIVA INT = NULL,
  @pIDCuentaRetIVA INT = NULL,
  @pIDCuentaRetISR INT = NULL,
  @pIDProveedorExt INT = NULL,
  @pNumRecepcion NVARCHAR(MAX) = NULL,
  @pIDCatProdServ INT = NULL,
  @pIDCatClaveUnidad INT = NULL,
  @pEsExenta SMALLINT = NULL,
  @pEsTasaCero SMALLINT = NULL,
  @pIDCatObjImp INT = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = @pIDFactura)
    RETURN -133;
  BEGIN TRY
    INSERT INTO facturas_detalles (idfactura, idproducto, descripcion, preciounitario, cantidad, importe, importedescto, subtotal, porcentajeiva, iva, subtotalantret, tieneretenciones, porcentajeretiva, porcentajeretisr, retiva, retisr, porcentajeieps, ieps, totalpagar, tipomovimiento, idcuentacontable, fecharegistro, usuario, unimedproducto, idactivo, idfacturaorig, numproducto, idcuentaiva, idcuentaretiva, idcuentaretisr, idproveedorext, numrecepcion, idcatprodserv, idcatclaveunidad, esexenta, estasacero, idcatobjimp) VALUES (@pIDFactura, @pIDProducto, @pDescripcion, @pPrecioUnitario, @pCantidad, @pImporte, @pImporteDescto, @pSubtotal, @pPorcentajeIVA, @pIVA, @pSubtotalAntRet, @pTieneRetenciones, @pPorcentajeRetIVA, @pPorcentajeRetISR, @pRetIVA, @pRetISR, @pPorcentajeIEPS, @pIEPS, @pTotalPagar, @pTipoMovimiento, @pIDCuentaContable, @pFechaRegistro, @pUsuario, COALESCE(@pUniMedProducto, ''), @pIDActivo, @pIDFacturaOrig, @pNumProducto, @pIDCuentaIVA, @pIDCuentaRetIVA, @pIDCuentaRetISR, @pIDProveedorExt, @pNumRecepcion, @pIDCatProdServ, @pIDCatClaveUnidad, @pEsExenta, @pEsTasaCero, @pIDCatObjImp);
    SET @vid = SCOPE_IDENTITY();
  END TRY
  BEGIN CATCH
    IF ERROR_NUMBER() IN (515, 547)
      RETURN -133;
    THROW;
  END CATCH;
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaTimbrado
  @pIDFactura INT = NULL,
  @pIDPac INT = NULL,
  @pIDEmpresaFolio INT = NULL,
  @pVersion NVARCHAR(MAX) = NULL,
  @pUUID NVARCHAR(MAX) = NULL,
  @pFechaTimbrado NVARCHAR(MAX) = NULL,
  @pSelloCFD NVARCHAR(MAX) = NULL,
  @pNoCertificadoSAT NVARCHAR(MAX) = NULL,
  @pSelloSAT NVARCHAR(MAX) = NULL,
  @pUsuario NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = @pIDFactura)
    RETURN -133;
  INSERT INTO facturas_timbrado (idfactura, idpac, idempresafolio, version, uuid, fechatimbrado, sellocfd, nocertificadosat, sellosat, usuario) VALUES (@pIDFactura, @pIDPac, @pIDEmpresaFolio, @pVersion, @pUUID, @pFechaTimbrado, @pSelloCFD, @pNoCertificadoSAT, @pSelloSAT, @pUsuario);
  SET @vid = SCOPE_IDENTITY();
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaXML
  @pIDFactura INT = NULL,
  @pNomArchivoXML NVARCHAR(MAX) = NULL,
  @pXML NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF NOT EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK) WHERE idfactura = @pIDFactura)
    RETURN -1;
  DELETE FROM facturas_xml WHERE idfactura = @pIDFactura;
  INSERT INTO facturas_xml (idfactura, nomarchivoxml, xml) VALUES (@pIDFactura, @pNomArchivoXML, @pXML);
  SET @vid = SCOPE_IDENTITY();
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpActualizarFac
  @pIDFactura INT = NULL,
  @pUUID NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  UPDATE facturas SET uuid = @pUUID WHERE idfactura = @pIDFactura;
  IF @@ROWCOUNT = 0
    RETURN -101;
  RETURN @pIDFactura;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaEmpresasTimbresDet
  @pIDEmpresaTimbre INT = NULL,
  @pIDEmpresa INT = NULL,
  @pDocumento NVARCHAR(MAX) = NULL,
  @pIDDocumento INT = NULL,
  @pFechaTimbre DATETIME2 = NULL,
  @pUsuario NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  -- The balance falls by one in the same statement that tests it, so two
  -- runs never spend the last stamp twice.
  UPDATE empresas_timbres SET saldo = saldo - 1
   WHERE idempresatimbre = @pIDEmpresaTimbre AND saldo > 0;
  IF @@ROWCOUNT = 0
  BEGIN
    IF EXISTS (SELECT 1 FROM empresas_timbres WHERE idempresatimbre = @pIDEmpresaTimbre)
      RETURN -142;
    RETURN -141;
  END;
  INSERT INTO empresas_timbres_det (idempresatimbre, idempresa, documento, iddocumento, fechatimbre, usuario) VALUES (@pIDEmpresaTimbre, @pIDEmpresa, @pDocumento, @pIDDocumento, @pFechaTimbre, @pUsuario);
  SET @vid = SCOPE_IDENTITY();
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpEliminarFacturaError
  @pIDFactura INT = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  -- The lock keeps a cheque or deposit from being tied to the invoice while
  -- it is removed.
  IF NOT EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK) WHERE idfactura = @pIDFactura)
    RETURN -1;
  -- A stamped invoice exists at the SAT: it is never removed.
  IF EXISTS (SELECT 1 FROM facturas WHERE idfactura = @pIDFactura
      AND (COALESCE(uuid, '') <> '' OR estadoemision IN ('timbrada', 'terminada')))
    RETURN -801;
  IF EXISTS (SELECT 1 FROM cheques WHERE idfactura = @pIDFactura)
    RETURN -800;
  IF EXISTS (SELECT 1 FROM depositos WHERE idfactura = @pIDFactura)
    RETURN -799;
  -- The stamp reserved for the invoice goes back to its package.
  UPDATE t SET saldo = saldo + (SELECT COUNT(*) FROM empresas_timbres_det d
      WHERE d.idempresatimbre = t.idempresatimbre AND d.documento = 'Fac'
        AND d.iddocumento = @pIDFactura)
    FROM empresas_timbres t
   WHERE t.idempresatimbre IN (SELECT idempresatimbre FROM empresas_timbres_det
      WHERE documento = 'Fac' AND iddocumento = @pIDFactura);
  DELETE FROM empresas_timbres_det WHERE documento = 'Fac' AND iddocumento = @pIDFactura;
  DELETE FROM contabilidad WHERE documento = 'Fac' AND iddocumento = @pIDFactura;
  DELETE FROM facturas_detalles WHERE idfactura = @pIDFactura;
  DELETE FROM facturas_xml WHERE idfactura = @pIDFactura;
  DELETE FROM facturas_timbrado WHERE idfactura = @pIDFactura;
  DELETE FROM facturas WHERE idfactura = @pIDFactura;
  RETURN @pIDFactura;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaContabilidad
  @pIDEmpresa INT = NULL,
  @pNumMovimiento INT = NULL,
  @pTipoMovimiento NVARCHAR(MAX) = NULL,
  @pIDCuentaContable INT = NULL,
  @pImporte NUMERIC(19,4) = NULL,
  @pIDDocumento INT = NULL,
  @pDocumento NVARCHAR(MAX) = NULL,
  @pIDDocumentoRef INT = NULL,
  @pDocumentoRef NVARCHAR(MAX) = NULL,
  @pTipoPoliza NVARCHAR(MAX) = NULL,
  @pNumPoliza INT = NULL,
  @pFecha DATETIME2 = NULL,
  @pEjercicio INT = NULL,
  @pMes INT = NULL,
  @pIDRFC INT = NULL,
  @pDescripcion NVARCHAR(MAX) = NULL,
  @pPorcIVA NUMERIC(19,4) = NULL,
  @pEsExenta SMALLINT = NULL,
  @pNumDocumento NVARCHAR(MAX) = NULL,
  @pNumDocumentoRef NVARCHAR(MAX) = NULL,
  @pIDPoliza INT = NULL,
  @pIDPolizaDet INT = NULL,
  @pIDPolizaDoc INT = NULL,
  @pReferencia NVARCHAR(MAX) = NULL,
  @pTipoCambio NUMERIC(19,4) = NULL,
  @pDocumentoDet NVARCHAR(MAX) = NULL,
  @pIDDocumentoDet INT = NULL,
  @pIDDocumentoRef2 INT = NULL,
  @pDocumentoRef2 NVARCHAR(MAX) = NULL,
  @pUsuario NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF @pIDCuentaContable IS NULL OR @pIDCuentaContable <= 0
    RETURN -400;
  IF @pImporte IS NULL OR @pImporte <= 0
    RETURN -401;
  IF @pTipoMovimiento IS NULL OR LTRIM(RTRIM(REPLACE(REPLACE(REPLACE(@pTipoMovimiento,
      CHAR(9), ''), CHAR(13), ''), CHAR(10), ''))) = ''
    RETURN -402;
  IF @pNumMovimiento IS NULL OR @pNumMovimiento <= 0
    RETURN -403;
  BEGIN TRY
    INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable, importe, iddocumento, documento, iddocumentoref, documentoref, tipopoliza, numpoliza, fecha, ejercicio, mes, idrfc, descripcion, porciva, esexenta, numdocumento, numdocumentoref, idpoliza, idpolizadet, idpolizadoc, referencia, tipocambio, documentodet, iddocumentodet, iddocumentoref2, documentoref2, usuario) VALUES (@pIDEmpresa, @pNumMovimiento, @pTipoMovimiento, @pIDCuentaContable, @pImporte, @pIDDocumento, @pDocumento, @pIDDocumentoRef, @pDocumentoRef, @pTipoPoliza, @pNumPoliza, @pFecha, @pEjercicio, @pMes, @pIDRFC, @pDescripcion, @pPorcIVA, @pEsExenta, @pNumDocumento, @pNumDocumentoRef, @pIDPoliza, @pIDPolizaDet, @pIDPolizaDoc, @pReferencia, @pTipoCambio, @pDocumentoDet, @pIDDocumentoDet, @pIDDocumentoRef2, @pDocumentoRef2, @pUsuario);
    SET @vid = SCOPE_IDENTITY();
  END TRY
  BEGIN CATCH
    IF ERROR_NUMBER() IN (515, 547)
      RETURN -404;
    THROW;
  END CATCH;
  RETURN @vid;
END;
GO
-- Step 4: UUID en mayúsculas y único sin distinguir mayúsculas
UPDATE facturas SET uuid = UPPER(uuid) WHERE uuid <> UPPER(uuid) COLLATE Latin1_General_BIN2;
GO
UPDATE facturas_timbrado SET uuid = UPPER(uuid) WHERE uuid <> UPPER(uuid) COLLATE Latin1_General_BIN2;
GO
-- Step 5: términos de los clientes, impuestos de los productos y cuentas de otros impuestos
ALTER TABLE clientes ADD usocfdi NVARCHAR(MAX);
GO
ALTER TABLE clientes ADD formapago NVARCHAR(MAX);
GO
ALTER TABLE clientes ADD metodopago NVARCHAR(MAX);
GO
ALTER TABLE productos ADD objetoimp NVARCHAR(MAX);
GO
ALTER TABLE productos ADD tasaiva NVARCHAR(MAX);
GO
ALTER TABLE productos ADD ivaexento SMALLINT;
GO
ALTER TABLE productos ADD tasaieps NVARCHAR(MAX);
GO
ALTER TABLE productos ADD tasaretiva NVARCHAR(MAX);
GO
ALTER TABLE productos ADD tasaretisr NVARCHAR(MAX);
GO
ALTER TABLE empresas_folios ADD estimulofrontera SMALLINT;
GO
DROP VIEW IF EXISTS vista_empresas_folios;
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
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1180-008', 'IVA POR COBRAR 8%', 'IVA POR COBRAR', '8', 0, 2 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IVA POR COBRAR' AND nomcuentafijo = '8' AND esctamayor = 0);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1185', 'IEPS POR COBRAR', 'IEPS POR COBRAR', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IEPS POR COBRAR' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1185-001', 'IEPS POR COBRAR', 'IEPS POR COBRAR', '001', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IEPS POR COBRAR' AND nomcuentafijo = '001' AND esctamayor = 0);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1190', 'IVA RETENIDO', 'IVA RETENIDO', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IVA RETENIDO' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1190-001', 'IVA RETENIDO POR CLIENTES', 'IVA RETENIDO', '001', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IVA RETENIDO' AND nomcuentafijo = '001' AND esctamayor = 0);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1195', 'ISR RETENIDO', 'ISR RETENIDO', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'ISR RETENIDO' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1195-001', 'ISR RETENIDO POR CLIENTES', 'ISR RETENIDO', '001', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'ISR RETENIDO' AND nomcuentafijo = '001' AND esctamayor = 0);
GO
-- Step 6: residencia fiscal y número de registro tributario de los clientes extranjeros
ALTER TABLE clientes ADD residenciafiscal NVARCHAR(MAX);
GO
ALTER TABLE clientes ADD numregidtrib NVARCHAR(MAX);
GO
DROP VIEW IF EXISTS vista_clientes_datos_completos;
GO
CREATE VIEW vista_clientes_datos_completos AS
SELECT c.idcliente, c.numcliente, c.rfc, c.nomcliente, c.codigopostalstr, c.tipopersona,
       c.idcuentacontable, c.idcuentafluctuacion, r.cveregimen, c.idcatregimenfiscal AS idregimen,
       r.descripcion AS nomregimen, c.domicilio, c.numexterior, c.numinterior, c.colonia,
       c.codigopostal, c.localidad, c.delegacion, c.estado, c.pais, c.tel1, c.email, c.usocfdi,
       c.formapago, c.metodopago, c.residenciafiscal, c.numregidtrib
  FROM clientes c LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = c.idcatregimenfiscal;
GO
-- Step 7: documentos pagados de los recibos de pago y saldos de las facturas
CREATE TABLE facturas_pagos (idfacturapago INT IDENTITY(1,1) PRIMARY KEY, idfactura INT NOT NULL REFERENCES facturas (idfactura), idfacturadocumento INT NOT NULL REFERENCES facturas (idfactura), numparcialidad INT, monedadr NVARCHAR(MAX), equivalenciadr NVARCHAR(MAX), impsaldoant NUMERIC(19,4), imppagado NUMERIC(19,4), impsaldoinsoluto NUMERIC(19,4), impacreditado NUMERIC(19,4), fechapago DATETIME2, formadepagop NVARCHAR(MAX), monedap NVARCHAR(MAX), tipocambiop NVARCHAR(MAX), monto NUMERIC(19,4));
GO
CREATE INDEX facturas_pagos_factura ON facturas_pagos (idfactura);
GO
CREATE INDEX facturas_pagos_documento ON facturas_pagos (idfacturadocumento);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1102', 'BANCOS', 'BANCOS', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'BANCOS' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '1102-001', 'BANCOS NACIONALES', 'BANCOS', '001', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'BANCOS' AND nomcuentafijo = '001' AND esctamayor = 0);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '2170', 'IVA COBRADO', 'IVA COBRADO', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IVA COBRADO' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '2170-016', 'IVA COBRADO 16%', 'IVA COBRADO', '16', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IVA COBRADO' AND nomcuentafijo = '16' AND esctamayor = 0);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '2170-008', 'IVA COBRADO 8%', 'IVA COBRADO', '8', 0, 2 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'IVA COBRADO' AND nomcuentafijo = '8' AND esctamayor = 0);
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaMaestro
  @pIDEmpresa INT = NULL,
  @pRazonSocial NVARCHAR(MAX) = NULL,
  @pRFCEmpresa NVARCHAR(MAX) = NULL,
  @pDomEmpresa NVARCHAR(MAX) = NULL,
  @pNumExtEmpresa NVARCHAR(MAX) = NULL,
  @pNumIntEmpresa NVARCHAR(MAX) = NULL,
  @pDelEmpresa NVARCHAR(MAX) = NULL,
  @pColEmpresa NVARCHAR(MAX) = NULL,
  @pCPEmpresa INT = NULL,
  @pLocalidadEmpresa NVARCHAR(MAX) = NULL,
  @pEstadoEmpresa NVARCHAR(MAX) = NULL,
  @pIDSucursal INT = NULL,
  @pNumSucursal INT = NULL,
  @pNomSucursal NVARCHAR(MAX) = NULL,
  @pDomicilioSuc NVARCHAR(MAX) = NULL,
  @pColoniaSuc NVARCHAR(MAX) = NULL,
  @pCPSucursal INT = NULL,
  @pLocalidadSuc NVARCHAR(MAX) = NULL,
  @pEstadoSuc NVARCHAR(MAX) = NULL,
  @pIDCliente INT = NULL,
  @pNumCliente INT = NULL,
  @pNomCliente NVARCHAR(MAX) = NULL,
  @pRFCCliente NVARCHAR(MAX) = NULL,
  @pDomicilioCliente NVARCHAR(MAX) = NULL,
  @pColoniaCliente NVARCHAR(MAX) = NULL,
  @pDelCliente NVARCHAR(MAX) = NULL,
  @pCPCliente INT = NULL,
  @pLocalidadCliente NVARCHAR(MAX) = NULL,
  @pEstadoCliente NVARCHAR(MAX) = NULL,
  @pIDProveedor INT = NULL,
  @pNumProveedor INT = NULL,
  @pNomProveedor NVARCHAR(MAX) = NULL,
  @pRFCProveedor NVARCHAR(MAX) = NULL,
  @pDomicilioProveedor NVARCHAR(MAX) = NULL,
  @pColoniaProveedor NVARCHAR(MAX) = NULL,
  @pCPProveedor INT = NULL,
  @pLocalidadProveedor NVARCHAR(MAX) = NULL,
  @pEstadoProveedor NVARCHAR(MAX) = NULL,
  @pIDVendedor INT = NULL,
  @pNumVendedor INT = NULL,
  @pNomVendedor NVARCHAR(MAX) = NULL,
  @pTipoPago NVARCHAR(MAX) = NULL,
  @pTipoFactura NVARCHAR(MAX) = NULL,
  @pPrefijo NVARCHAR(MAX) = NULL,
  @pNumFactura INT = NULL,
  @pIDMoneda INT = NULL,
  @pFechaFactura DATETIME2 = NULL,
  @pDiasCondPago NUMERIC(19,4) = NULL,
  @pDiasCondEntrega NUMERIC(19,4) = NULL,
  @pDiasProntoPago NUMERIC(19,4) = NULL,
  @pDescprontoPago NUMERIC(19,4) = NULL,
  @pPorcIVA NUMERIC(19,4) = NULL,
  @pTieneRetenciones SMALLINT = NULL,
  @pPorcRetIVA NUMERIC(19,4) = NULL,
  @pPorcRetISR NUMERIC(19,4) = NULL,
  @pImporte NUMERIC(19,4) = NULL,
  @pImporteDescto NUMERIC(19,4) = NULL,
  @pSubtotal NUMERIC(19,4) = NULL,
  @pIVA NUMERIC(19,4) = NULL,
  @pSubtotalAntRet NUMERIC(19,4) = NULL,
  @pRetIVA NUMERIC(19,4) = NULL,
  @pRetISR NUMERIC(19,4) = NULL,
  @pTotalPagar NUMERIC(19,4) = NULL,
  @pFormaPago NVARCHAR(MAX) = NULL,
  @pEstadoRegistro NVARCHAR(MAX) = NULL,
  @pTotalPagarLetra NVARCHAR(MAX) = NULL,
  @pIDMonedaPago INT = NULL,
  @pTipoCambio NUMERIC(19,4) = NULL,
  @pFluctuacion NUMERIC(19,4) = NULL,
  @pClasificacionFac NVARCHAR(MAX) = NULL,
  @pCantidadPagada NUMERIC(19,4) = NULL,
  @pAjusteCantidad NUMERIC(19,4) = NULL,
  @pMermas NUMERIC(19,4) = NULL,
  @pFletes NUMERIC(19,4) = NULL,
  @pIEPS NUMERIC(19,4) = NULL,
  @pIDFacturaOriginal INT = NULL,
  @pIDTipoFac INT = NULL,
  @pIDRFC INT = NULL,
  @pIDCuentaContable INT = NULL,
  @pVersion NVARCHAR(MAX) = NULL,
  @pSerie NVARCHAR(MAX) = NULL,
  @pEjAprobacion INT = NULL,
  @pNumAprobacion INT = NULL,
  @pNumCertificado NVARCHAR(MAX) = NULL,
  @pTipoComprobante NVARCHAR(MAX) = NULL,
  @pSello NVARCHAR(MAX) = NULL,
  @pCertificado NVARCHAR(MAX) = NULL,
  @pCadenaOriginal NVARCHAR(MAX) = NULL,
  @pEsElectronica SMALLINT = NULL,
  @pFormaPagoFac NVARCHAR(MAX) = NULL,
  @pCondPago NVARCHAR(MAX) = NULL,
  @pMotivoDescto NVARCHAR(MAX) = NULL,
  @pMetodoPago NVARCHAR(MAX) = NULL,
  @pNumctaPago NVARCHAR(MAX) = NULL,
  @pLugarExp NVARCHAR(MAX) = NULL,
  @pUUID NVARCHAR(MAX) = NULL,
  @pObservaciones NVARCHAR(MAX) = NULL,
  @pTipoAddenda NVARCHAR(MAX) = NULL,
  @pUsuario NVARCHAR(MAX) = NULL,
  @pIDCatRegimen INT = NULL,
  @pIDCatUsoCFDI INT = NULL,
  @pIDCatFormaPago INT = NULL,
  @pIDCatMetodoPago INT = NULL,
  @pConfirmacion NVARCHAR(MAX) = NULL,
  @pResidenciaFiscal NVARCHAR(MAX) = NULL,
  @pNumRegIDTrib INT = NULL,
  @pTieneCFDIRel SMALLINT = NULL,
  @pIDCatTipoRelacion INT = NULL,
  @pIDCatExportacion INT = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF @pIDMoneda IS NULL OR NOT EXISTS (SELECT 1 FROM monedas WHERE idmoneda = @pIDMoneda)
    RETURN -109;
  IF @pTipoFactura IS NULL OR @pTipoFactura NOT IN ('Cliente', 'Proveedor')
    RETURN -130;
  -- The key range stays locked until the end of the transaction: a run that
  -- draws the same number at the same time waits here, then finds it taken.
  IF @pTipoFactura = 'Cliente' AND EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK)
      WHERE idempresa = @pIDEmpresa AND serie = COALESCE(@pSerie, '')
        AND tipofactura = 'Cliente' AND numfactura = @pNumFactura)
    RETURN -128;
  IF @pTipoFactura = 'Proveedor' AND EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK)
      WHERE idempresa = @pIDEmpresa AND idproveedor = @pIDProveedor
        AND serie = COALESCE(@pSerie, '') AND tipofactura = 'Proveedor'
        AND numfactura = @pNumFactura)
    RETURN -129;
  BEGIN TRY
    INSERT INTO facturas (idempresa, razonsocial, rfcempresa, domempresa, numextempresa, numintempresa, delempresa, colempresa, cpempresa, localidadempresa, estadoempresa, idsucursal, numsucursal, nomsucursal, domiciliosuc, coloniasuc, cpsucursal, localidadsuc, estadosuc, idcliente, numcliente, nomcliente, rfccliente, domiciliocliente, coloniacliente, delcliente, cpcliente, localidadcliente, estadocliente, idproveedor, numproveedor, nomproveedor, rfcproveedor, domicilioproveedor, coloniaproveedor, cpproveedor, localidadproveedor, estadoproveedor, idvendedor, numvendedor, nomvendedor, tipopago, tipofactura, prefijo, numfactura, idmoneda, fechafactura, diascondpago, diascondentrega, diasprontopago, descprontopago, porciva, tieneretenciones, porcretiva, porcretisr, importe, importedescto, subtotal, iva, subtotalantret, retiva, retisr, totalpagar, formapago, estadoregistro, totalpagarletra, idmonedapago, tipocambio, fluctuacion, clasificacionfac, cantidadpagada, ajustecantidad, mermas, fletes, ieps, idfacturaoriginal, idtipofac, idrfc, idcuentacontable, version, serie, ejaprobacion, numaprobacion, numcertificado, tipocomprobante, sello, certificado, cadenaoriginal, eselectronica, formapagofac, condpago, motivodescto, metodopago, numctapago, lugarexp, uuid, observaciones, tipoaddenda, usuario, idcatregimen, idcatusocfdi, idcatformapago, idcatmetodopago, confirmacion, residenciafiscal, numregidtrib, tienecfdirel, idcattiporelacion, idcatexportacion) VALUES (@pIDEmpresa, @pRazonSocial, @pRFCEmpresa, @pDomEmpresa, @pNumExtEmpresa, @pNumIntEmpresa, @pDelEmpresa, @pColEmpresa, @pCPEmpresa, @pLocalidadEmpresa, @pEstadoEmpresa, @pIDSucursal, @pNumSucursal, @pNomSucursal, @pDomicilioSuc, @pColoniaSuc, @pCPSucursal, @pLocalidadSuc, @pEstadoSuc, @pIDCliente, @pNumCliente, @pNomCliente, @pRFCCliente, @pDomicilioCliente, @pColoniaCliente, @pDelCliente, @pCPCliente, @pLocalidadCliente, @pEstadoCliente, @pIDProveedor, @pNumProveedor, @pNomProveedor, @pRFCProveedor, @pDomicilioProveedor, @pColoniaProveedor, @pCPProveedor, @pLocalidadProveedor, @pEstadoProveedor, @pIDVendedor, @pNumVendedor, @pNomVendedor, @pTipoPago, @pTipoFactura, @pPrefijo, @pNumFactura, @pIDMoneda, @pFechaFactura, @pDiasCondPago, @pDiasCondEntrega, @pDiasProntoPago, @pDescprontoPago, @pPorcIVA, @pTieneRetenciones, @pPorcRetIVA, @pPorcRetISR, @pImporte, @pImporteDescto, @pSubtotal, @pIVA, @pSubtotalAntRet, @pRetIVA, @pRetISR, @pTotalPagar, @pFormaPago, @pEstadoRegistro, @pTotalPagarLetra, @pIDMonedaPago, @pTipoCambio, @pFluctuacion, @pClasificacionFac, @pCantidadPagada, @pAjusteCantidad, @pMermas, @pFletes, @pIEPS, @pIDFacturaOriginal, @pIDTipoFac, @pIDRFC, @pIDCuentaContable, @pVersion, COALESCE(@pSerie, ''), @pEjAprobacion, @pNumAprobacion, @pNumCertificado, @pTipoComprobante, @pSello, @pCertificado, @pCadenaOriginal, @pEsElectronica, @pFormaPagoFac, @pCondPago, @pMotivoDescto, @pMetodoPago, @pNumctaPago, @pLugarExp, @pUUID, @pObservaciones, @pTipoAddenda, @pUsuario, @pIDCatRegimen, @pIDCatUsoCFDI, @pIDCatFormaPago, @pIDCatMetodoPago, @pConfirmacion, @pResidenciaFiscal, @pNumRegIDTrib, @pTieneCFDIRel, @pIDCatTipoRelacion, @pIDCatExportacion);
    SET @vid = SCOPE_IDENTITY();
  END TRY
  BEGIN CATCH
    IF ERROR_NUMBER() IN (2601, 2627)
      RETURN CASE WHEN @pTipoFactura = 'Cliente' THEN -128 ELSE -129 END;
    IF ERROR_NUMBER() IN (515, 547)
      RETURN -131;
    THROW;
  END CATCH;
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaDetalle
  @pIDFactura INT = NULL,
  @pIDProducto INT = NULL,
  @pDescripcion NVARCHAR(MAX) = NULL,
  @pPrecioUnitario FLOAT = NULL,
  @pCantidad NUMERIC(19,4) = NULL,
  @pImporte NUMERIC(19,4) = NULL,
  @pImporteDescto NUMERIC(19,4) = NULL,
  @pSubtotal NUMERIC(19,4) = NULL,
  @pPorcentajeIVA NUMERIC(19,4) = NULL,
  @pIVA NUMERIC(19,4) = NULL,
  @pSubtotalAntRet NUMERIC(19,4) = NULL,
  @pTieneRetenciones SMALLINT = NULL,
  @pPorcentajeRetIVA NUMERIC(19,4) = NULL,
  @pPorcentajeRetISR NUMERIC(19,4) = NULL,
  @pRetIVA NUMERIC(19,4) = NULL,
  @pRetISR NUMERIC(19,4) = NULL,
  @pPorcentajeIEPS NUMERIC(19,4) = NULL,
  @pIEPS NUMERIC(19,4) = NULL,
  @pTotalPagar NUMERIC(19,4) = NULL,
  @pTipoMovimiento NVARCHAR(MAX) = NULL,
  @pIDCuentaContable INT = NULL,
  @pFechaRegistro DATETIME2 = NULL,
  @pUsuario NVARCHAR(MAX) = NULL,
  @pUniMedProducto NVARCHAR(MAX) = NULL,
  @pIDActivo INT = NULL,
  @pIDFacturaOrig INT = NULL,
  @pNumProducto INT = NULL,
  @pIDCuentaIVA INT = NULL,
  @pIDCuentaRetIVA INT = NULL,
  @pIDCuentaRetISR INT = NULL,
  @pIDProveedorExt INT = NULL,
  @pNumRecepcion NVARCHAR(MAX) = NULL,
  @pIDCatProdServ INT = NULL,
  @pIDCatClaveUnidad INT = NULL,
  @pEsExenta SMALLINT = NULL,
  @pEsTasaCero SMALLINT = NULL,
  @pIDCatObjImp INT = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = @pIDFactura)
    RETURN -133;
  BEGIN TRY
    INSERT INTO facturas_detalles (idfactura, idproducto, descripcion, preciounitario, cantidad, importe, importedescto, subtotal, porcentajeiva, iva, subtotalantret, tieneretenciones, porcentajeretiva, porcentajeretisr, retiva, retisr, porcentajeieps, ieps, totalpagar, tipomovimiento, idcuentacontable, fecharegistro, usuario, unimedproducto, idactivo, idfacturaorig, numproducto, idcuentaiva, idcuentaretiva, idcuentaretisr, idproveedorext, numrecepcion, idcatprodserv, idcatclaveunidad, esexenta, estasacero, idcatobjimp) VALUES (@pIDFactura, @pIDProducto, @pDescripcion, @pPrecioUnitario, @pCantidad, @pImporte, @pImporteDescto, @pSubtotal, @pPorcentajeIVA, @pIVA, @pSubtotalAntRet, @pTieneRetenciones, @pPorcentajeRetIVA, @pPorcentajeRetISR, @pRetIVA, @pRetISR, @pPorcentajeIEPS, @pIEPS, @pTotalPagar, @pTipoMovimiento, @pIDCuentaContable, @pFechaRegistro, @pUsuario, COALESCE(@pUniMedProducto, ''), @pIDActivo, @pIDFacturaOrig, @pNumProducto, @pIDCuentaIVA, @pIDCuentaRetIVA, @pIDCuentaRetISR, @pIDProveedorExt, @pNumRecepcion, @pIDCatProdServ, @pIDCatClaveUnidad, @pEsExenta, @pEsTasaCero, @pIDCatObjImp);
    SET @vid = SCOPE_IDENTITY();
  END TRY
  BEGIN CATCH
    IF ERROR_NUMBER() IN (515, 547)
      RETURN -133;
    THROW;
  END CATCH;
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaTimbrado
  @pIDFactura INT = NULL,
  @pIDPac INT = NULL,
  @pIDEmpresaFolio INT = NULL,
  @pVersion NVARCHAR(MAX) = NULL,
  @pUUID NVARCHAR(MAX) = NULL,
  @pFechaTimbrado NVARCHAR(MAX) = NULL,
  @pSelloCFD NVARCHAR(MAX) = NULL,
  @pNoCertificadoSAT NVARCHAR(MAX) = NULL,
  @pSelloSAT NVARCHAR(MAX) = NULL,
  @pUsuario NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF NOT EXISTS (SELECT 1 FROM facturas WHERE idfactura = @pIDFactura)
    RETURN -133;
  INSERT INTO facturas_timbrado (idfactura, idpac, idempresafolio, version, uuid, fechatimbrado, sellocfd, nocertificadosat, sellosat, usuario) VALUES (@pIDFactura, @pIDPac, @pIDEmpresaFolio, @pVersion, @pUUID, @pFechaTimbrado, @pSelloCFD, @pNoCertificadoSAT, @pSelloSAT, @pUsuario);
  SET @vid = SCOPE_IDENTITY();
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaFacturaXML
  @pIDFactura INT = NULL,
  @pNomArchivoXML NVARCHAR(MAX) = NULL,
  @pXML NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF NOT EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK) WHERE idfactura = @pIDFactura)
    RETURN -1;
  DELETE FROM facturas_xml WHERE idfactura = @pIDFactura;
  INSERT INTO facturas_xml (idfactura, nomarchivoxml, xml) VALUES (@pIDFactura, @pNomArchivoXML, @pXML);
  SET @vid = SCOPE_IDENTITY();
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpActualizarFac
  @pIDFactura INT = NULL,
  @pUUID NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  UPDATE facturas SET uuid = @pUUID WHERE idfactura = @pIDFactura;
  IF @@ROWCOUNT = 0
    RETURN -101;
  RETURN @pIDFactura;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaEmpresasTimbresDet
  @pIDEmpresaTimbre INT = NULL,
  @pIDEmpresa INT = NULL,
  @pDocumento NVARCHAR(MAX) = NULL,
  @pIDDocumento INT = NULL,
  @pFechaTimbre DATETIME2 = NULL,
  @pUsuario NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  -- The balance falls by one in the same statement that tests it, so two
  -- runs never spend the last stamp twice.
  UPDATE empresas_timbres SET saldo = saldo - 1
   WHERE idempresatimbre = @pIDEmpresaTimbre AND saldo > 0;
  IF @@ROWCOUNT = 0
  BEGIN
    IF EXISTS (SELECT 1 FROM empresas_timbres WHERE idempresatimbre = @pIDEmpresaTimbre)
      RETURN -142;
    RETURN -141;
  END;
  INSERT INTO empresas_timbres_det (idempresatimbre, idempresa, documento, iddocumento, fechatimbre, usuario) VALUES (@pIDEmpresaTimbre, @pIDEmpresa, @pDocumento, @pIDDocumento, @pFechaTimbre, @pUsuario);
  SET @vid = SCOPE_IDENTITY();
  RETURN @vid;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpEliminarFacturaError
  @pIDFactura INT = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  -- The lock keeps a cheque or deposit from being tied to the invoice while
  -- it is removed.
  IF NOT EXISTS (SELECT 1 FROM facturas WITH (UPDLOCK, HOLDLOCK) WHERE idfactura = @pIDFactura)
    RETURN -1;
  -- A stamped invoice exists at the SAT: it is never removed.
  IF EXISTS (SELECT 1 FROM facturas WHERE idfactura = @pIDFactura
      AND (COALESCE(uuid, '') <> '' OR estadoemision IN ('timbrada', 'terminada')))
    RETURN -801;
  IF EXISTS (SELECT 1 FROM cheques WHERE idfactura = @pIDFactura)
    RETURN -800;
  IF EXISTS (SELECT 1 FROM depositos WHERE idfactura = @pIDFactura)
    RETURN -799;
  -- The stamp reserved for the invoice goes back to its package.
  UPDATE t SET saldo = saldo + (SELECT COUNT(*) FROM empresas_timbres_det d
      WHERE d.idempresatimbre = t.idempresatimbre AND d.documento = 'Fac'
        AND d.iddocumento = @pIDFactura)
    FROM empresas_timbres t
   WHERE t.idempresatimbre IN (SELECT idempresatimbre FROM empresas_timbres_det
      WHERE documento = 'Fac' AND iddocumento = @pIDFactura);
  DELETE FROM empresas_timbres_det WHERE documento = 'Fac' AND iddocumento = @pIDFactura;
  DELETE FROM contabilidad WHERE documento = 'Fac' AND iddocumento = @pIDFactura;
  DELETE FROM facturas_detalles WHERE idfactura = @pIDFactura;
  DELETE FROM facturas_xml WHERE idfactura = @pIDFactura;
  DELETE FROM facturas_timbrado WHERE idfactura = @pIDFactura;
  DELETE FROM facturas WHERE idfactura = @pIDFactura;
  RETURN @pIDFactura;
END;
GO
CREATE OR ALTER PROCEDURE dbo.stpAltaContabilidad
  @pIDEmpresa INT = NULL,
  @pNumMovimiento INT = NULL,
  @pTipoMovimiento NVARCHAR(MAX) = NULL,
  @pIDCuentaContable INT = NULL,
  @pImporte NUMERIC(19,4) = NULL,
  @pIDDocumento INT = NULL,
  @pDocumento NVARCHAR(MAX) = NULL,
  @pIDDocumentoRef INT = NULL,
  @pDocumentoRef NVARCHAR(MAX) = NULL,
  @pTipoPoliza NVARCHAR(MAX) = NULL,
  @pNumPoliza INT = NULL,
  @pFecha DATETIME2 = NULL,
  @pEjercicio INT = NULL,
  @pMes INT = NULL,
  @pIDRFC INT = NULL,
  @pDescripcion NVARCHAR(MAX) = NULL,
  @pPorcIVA NUMERIC(19,4) = NULL,
  @pEsExenta SMALLINT = NULL,
  @pNumDocumento NVARCHAR(MAX) = NULL,
  @pNumDocumentoRef NVARCHAR(MAX) = NULL,
  @pIDPoliza INT = NULL,
  @pIDPolizaDet INT = NULL,
  @pIDPolizaDoc INT = NULL,
  @pReferencia NVARCHAR(MAX) = NULL,
  @pTipoCambio NUMERIC(19,4) = NULL,
  @pDocumentoDet NVARCHAR(MAX) = NULL,
  @pIDDocumentoDet INT = NULL,
  @pIDDocumentoRef2 INT = NULL,
  @pDocumentoRef2 NVARCHAR(MAX) = NULL,
  @pUsuario NVARCHAR(MAX) = NULL
AS
BEGIN
  SET NOCOUNT ON;
  DECLARE @vid INT;
  IF @pIDCuentaContable IS NULL OR @pIDCuentaContable <= 0
    RETURN -400;
  IF @pImporte IS NULL OR @pImporte <= 0
    RETURN -401;
  IF @pTipoMovimiento IS NULL OR LTRIM(RTRIM(REPLACE(REPLACE(REPLACE(@pTipoMovimiento,
      CHAR(9), ''), CHAR(13), ''), CHAR(10), ''))) = ''
    RETURN -402;
  IF @pNumMovimiento IS NULL OR @pNumMovimiento <= 0
    RETURN -403;
  BEGIN TRY
    INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable, importe, iddocumento, documento, iddocumentoref, documentoref, tipopoliza, numpoliza, fecha, ejercicio, mes, idrfc, descripcion, porciva, esexenta, numdocumento, numdocumentoref, idpoliza, idpolizadet, idpolizadoc, referencia, tipocambio, documentodet, iddocumentodet, iddocumentoref2, documentoref2, usuario) VALUES (@pIDEmpresa, @pNumMovimiento, @pTipoMovimiento, @pIDCuentaContable, @pImporte, @pIDDocumento, @pDocumento, @pIDDocumentoRef, @pDocumentoRef, @pTipoPoliza, @pNumPoliza, @pFecha, @pEjercicio, @pMes, @pIDRFC, @pDescripcion, @pPorcIVA, @pEsExenta, @pNumDocumento, @pNumDocumentoRef, @pIDPoliza, @pIDPolizaDet, @pIDPolizaDoc, @pReferencia, @pTipoCambio, @pDocumentoDet, @pIDDocumentoDet, @pIDDocumentoRef2, @pDocumentoRef2, @pUsuario);
    SET @vid = SCOPE_IDENTITY();
  END TRY
  BEGIN CATCH
    IF ERROR_NUMBER() IN (515, 547)
      RETURN -404;
    THROW;
  END CATCH;
  RETURN @vid;
END;
GO
-- Step 8: cancelación de facturas
CREATE TABLE facturas_cancelacion (idfacturacancelacion INT IDENTITY(1,1) PRIMARY KEY, idfactura INT NOT NULL REFERENCES facturas (idfactura), estado NVARCHAR(MAX) NOT NULL, motivo NVARCHAR(MAX), uuidsustitucion NVARCHAR(MAX), fechasolicitud DATETIME2, fechacancelacion DATETIME2, acuse NVARCHAR(MAX));
GO
CREATE UNIQUE INDEX facturas_cancelacion_factura ON facturas_cancelacion (idfactura);
GO
ALTER TABLE empresas ADD urlconsultaestado NVARCHAR(MAX);
GO
DROP VIEW IF EXISTS vista_facturas_datos_completos;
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
DROP VIEW IF EXISTS vista_pagos_vigentes;
GO
CREATE VIEW vista_pagos_vigentes AS
SELECT p.idfacturapago, p.idfactura, p.idfacturadocumento, p.numparcialidad, p.monedadr,
       p.equivalenciadr, p.impsaldoant, p.imppagado, p.impsaldoinsoluto, p.impacreditado,
       p.fechapago, p.formadepagop, p.monedap, p.tipocambiop, p.monto,
       r.serie AS serierecibo, r.numfactura AS numrecibo
  FROM facturas_pagos p JOIN facturas r ON r.idfactura = p.idfactura
 WHERE (COALESCE(r.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx WHERE cx.idfactura = r.idfactura AND cx.estado = 'cancelada'));
GO
DROP VIEW IF EXISTS vista_saldos_facturas;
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
-- Step 9: cuentas de utilidad y pérdida cambiaria
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '7010', 'UTILIDAD CAMBIARIA', 'UTILIDAD CAMBIARIA', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'UTILIDAD CAMBIARIA' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '7010-001', 'UTILIDAD CAMBIARIA', 'UTILIDAD CAMBIARIA', '001', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'UTILIDAD CAMBIARIA' AND nomcuentafijo = '001' AND esctamayor = 0);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '7020', 'PERDIDA CAMBIARIA', 'PERDIDA CAMBIARIA', '', 1, 0 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'PERDIDA CAMBIARIA' AND nomcuentafijo = '' AND esctamayor = 1);
GO
INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, esctamayor, posicion) SELECT '7020-001', 'PERDIDA CAMBIARIA', 'PERDIDA CAMBIARIA', '001', 0, 1 WHERE NOT EXISTS (SELECT 1 FROM cuentas_contables WHERE nomctamayorfijo = 'PERDIDA CAMBIARIA' AND nomcuentafijo = '001' AND esctamayor = 0);
GO
-- Step 10: claves de idempotencia del servicio
CREATE TABLE idempotencia (ididempotencia INT IDENTITY(1,1) PRIMARY KEY, clave NVARCHAR(450) NOT NULL, huella NVARCHAR(MAX) NOT NULL, ruta NVARCHAR(MAX), estado NVARCHAR(MAX) NOT NULL, idfactura INT, folio NVARCHAR(MAX), estado_http INT, respuesta NVARCHAR(MAX), creada DATETIME2, terminada DATETIME2);
GO
CREATE UNIQUE INDEX idempotencia_clave ON idempotencia (clave);
GO
-- Step 11: alumnos, colegiaturas y datos de comercio exterior
CREATE TABLE alumnos (idalumno INT IDENTITY(1,1) PRIMARY KEY, idcliente INT NOT NULL REFERENCES clientes (idcliente), nombre NVARCHAR(MAX), curp NVARCHAR(450) NOT NULL, nivel NVARCHAR(MAX), rvoe NVARCHAR(MAX), rfcpago NVARCHAR(MAX));
GO
CREATE UNIQUE INDEX alumnos_cliente_curp ON alumnos (idcliente, curp);
GO
ALTER TABLE productos ADD colegiatura SMALLINT;
GO
ALTER TABLE productos ADD fraccionarancelaria NVARCHAR(MAX);
GO
ALTER TABLE productos ADD unidadaduana NVARCHAR(MAX);
GO
ALTER TABLE productos ADD factoraduana NVARCHAR(MAX);
GO
ALTER TABLE empresas ADD cveestado NVARCHAR(MAX);
GO
ALTER TABLE empresas ADD cvemunicipio NVARCHAR(MAX);
GO
ALTER TABLE empresas ADD cvelocalidad NVARCHAR(MAX);
GO
ALTER TABLE empresas ADD cvecolonia NVARCHAR(MAX);
GO
DROP VIEW IF EXISTS vista_productos_datos_completos;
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
DROP VIEW IF EXISTS vista_empresas_datos_completos;
GO
CREATE VIEW vista_empresas_datos_completos AS
SELECT e.idempresa, e.razonsocial, e.nombrecorto, e.rfcempresa, e.calle, e.numexterior,
       e.numinterior, e.colonia, e.codigopostal, e.localidad, e.delegacion, e.estado, e.pais,
       e.email, e.idcatregimenfiscal, r.cveregimen, r.descripcion AS nomregimen, e.tipopersona,
       e.nomarchivocsd, e.clavecsd, e.cveestado, e.cvemunicipio, e.cvelocalidad, e.cvecolonia
  FROM empresas e LEFT JOIN cat_regimenfiscal r ON r.idcatregimenfiscal = e.idcatregimenfiscal;
GO

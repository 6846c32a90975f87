-- Reference administrative database (sqlserver, procedures). Written by db/generar_sql.py:
-- edit the lists there and run it again rather than editing this file.
CREATE PROCEDURE dbo.stpAltaFacturaMaestro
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
CREATE PROCEDURE dbo.stpAltaFacturaDetalle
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
CREATE PROCEDURE dbo.stpAltaFacturaTimbrado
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
CREATE PROCEDURE dbo.stpAltaFacturaXML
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
CREATE PROCEDURE dbo.stpActualizarFac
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
CREATE PROCEDURE dbo.stpAltaEmpresasTimbresDet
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
CREATE PROCEDURE dbo.stpEliminarFacturaError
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
CREATE PROCEDURE dbo.stpAltaContabilidad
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

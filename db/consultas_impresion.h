#pragma once
// The queries of the printed invoice, by name. Values are ":name"
// parameters bound at the call.

namespace zorbel::db::sql {

// The invoice record (`qryFacturasCompl`); bind :pIDFactura.
inline constexpr const char kFacturasCompl[] =
    "SELECT estadofactura, diascondpago, porcinteres, diavenc, ejercicio, mes, dia, nommes,"
    " cvemes, tel1cte, emailcte, ejerciciovenc, mesvenc, nommesvenc, ordencompra,"
    " numrequisicion, numproveedorcompra, numpredial, ubicacion, formapagofac, metodopago,"
    " nomregimen, nomregimencte, nomusocfdi, nomformapago, nommetodopago, desctiporelacion,"
    " nomexportacion, tipocomprobante, observaciones, domiciliocliente, numextcliente,"
    " numintcliente, coloniacliente, localidadcliente, estadocliente, cpclientestr,"
    " delegacioncte, paiscliente, fechacancelacion FROM vista_facturas_datos_completos"
    " WHERE idfactura = :pIDFactura";

// What identifies an invoice record, to tell whether a document is that
// invoice's; bind :idfactura.
inline constexpr const char kIdentidadFactura[] =
    "SELECT serie, numfactura, rfcempresa, rfccliente, uuid FROM facturas"
    " WHERE idfactura = :idfactura";

// The issuer company record (`qryEmpresasporID`) and its RFC, which tells
// our documents from other issuers'; bind :pIDEmpresa.
inline constexpr const char kEmpresasPorID[] =
    "SELECT rfcempresa, calle, numexterior, numinterior, colonia, localidad, estado, codigopostal,"
    " delegacion, pais FROM vista_empresas_datos_completos WHERE idempresa = :pIDEmpresa";

// The invoice record of a stamp, its UUID in any case; bind :uuid.
inline constexpr const char kFacturaPorUuid[] =
    "SELECT idfactura FROM facturas WHERE UPPER(uuid) = UPPER(:uuid)";

// The customer invoice record of a folio (its series and number); bind
// :serie and :numfactura.
inline constexpr const char kIdFacturaPorFolio[] =
    "SELECT idfactura FROM facturas WHERE tipofactura = 'Cliente'"
    " AND TRIM(COALESCE(serie, '')) = :serie AND numfactura = :numfactura";

// The name of a payment form (`NombreFormaPago`); bind :cveformapago.
inline constexpr const char kFormaPagoPorClave[] =
    "SELECT idcatformapago, descripcion FROM vista_cat_formapago"
    " WHERE cveformapago = :cveformapago";

// Catalogue names of the document's codes, for a reprint without an invoice
// record; bind :clave.
inline constexpr const char kNombreUsoCFDI[] =
    "SELECT descripcion FROM vista_cat_usocfdi WHERE cveusocfdi = :clave";
inline constexpr const char kNombreMetodoPago[] =
    "SELECT descripcion FROM vista_cat_metodopago WHERE cvemetodopago = :clave";
inline constexpr const char kNombreExportacion[] =
    "SELECT descripcion FROM vista_cat_exportacion WHERE cveexportacion = :clave";
inline constexpr const char kNombreRegimen[] =
    "SELECT descripcion FROM cat_regimenfiscal WHERE cveregimen = :clave";

}  // namespace zorbel::db::sql

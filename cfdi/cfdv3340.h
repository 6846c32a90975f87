#pragma once
// cfdv3340: the typed binding of the invoice document (`Comprobante`) for
// every version the system knows: CFD 2.0 and 2.2, CFDI 3.0, 3.2, 3.3 and
// 4.0. Where versions spell an attribute differently (`version` up to 3.2,
// `Version` from 3.3) each spelling has its own accessor pair; the caller
// picks the one of the document's version.
//
// Accessor rules (see cfdi/xml_node.h): a getter of an absent attribute adds
// it empty; setters skip empty values except where marked "_W"; a child is
// created on first reach, appended, in the parent's prefix and namespace.
// `IXML...` names the handle type that callers hold; it is the node class.

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi {

inline constexpr std::string_view kNsCfd2 = "http://www.sat.gob.mx/cfd/2";
inline constexpr std::string_view kNsCfdi3 = "http://www.sat.gob.mx/cfd/3";
inline constexpr std::string_view kNsCfdi4 = "http://www.sat.gob.mx/cfd/4";

// Address attributes shared by DomicilioFiscal, ExpedidoEn and Domicilio.
class TXMLT_UbicacionBase : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(calle)
  ZORBEL_XML_ATTR(noExterior)
  ZORBEL_XML_ATTR(noInterior)
  ZORBEL_XML_ATTR(colonia)
  ZORBEL_XML_ATTR(localidad)
  ZORBEL_XML_ATTR(referencia)
  ZORBEL_XML_ATTR(municipio)
  ZORBEL_XML_ATTR(estado)
  ZORBEL_XML_ATTR(pais)
  ZORBEL_XML_ATTR(codigoPostal)
};

class TXMLT_UbicacionFiscal : public TXMLT_UbicacionBase {
 public:
  using TXMLT_UbicacionBase::TXMLT_UbicacionBase;
};

class TXMLT_Ubicacion : public TXMLT_UbicacionBase {
 public:
  using TXMLT_UbicacionBase::TXMLT_UbicacionBase;
};

class TXMLInformacionGlobal : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(Periodicidad)
  ZORBEL_XML_ATTR(Meses)
  ZORBEL_XML_INT_W_AS(Ano, "Año")
  ZORBEL_XML_ATTR_W(Anio)
};

class TXMLCfdiRelacionado : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(UUID)
};

class TXMLCfdiRelacionados : public TXMLNodeCollection<TXMLCfdiRelacionado> {
 public:
  ZORBEL_XML_ITEMS(TXMLCfdiRelacionados, "CfdiRelacionado")
  ZORBEL_XML_ATTR_W(TipoRelacion)
};
using TXMLCfdiRelacionadosList = TXMLNodeList<TXMLCfdiRelacionados>;

class TXMLRegimenFiscal : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(Regimen)
};
using TXMLRegimenFiscalList = TXMLNodeList<TXMLRegimenFiscal>;

class TXMLEmisor : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(rfc)
  ZORBEL_XML_ATTR(Rfc)
  ZORBEL_XML_ATTR(nombre)
  ZORBEL_XML_ATTR(Nombre)
  ZORBEL_XML_ATTR(RegimenFiscal)
  ZORBEL_XML_ATTR(FacAtrAdquirente)
  ZORBEL_XML_CHILD(TXMLT_UbicacionFiscal, DomicilioFiscal)
  ZORBEL_XML_CHILD(TXMLT_Ubicacion, ExpedidoEn)
  ZORBEL_XML_LIST(TXMLRegimenFiscalList, RegimenFiscal)
};

class TXMLReceptor : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(rfc)
  ZORBEL_XML_ATTR(Rfc)
  ZORBEL_XML_ATTR(nombre)
  ZORBEL_XML_ATTR(Nombre)
  ZORBEL_XML_ATTR(DomicilioFiscalReceptor)
  ZORBEL_XML_ATTR(ResidenciaFiscal)
  ZORBEL_XML_ATTR(NumRegIdTrib)
  ZORBEL_XML_ATTR(RegimenFiscalReceptor)
  ZORBEL_XML_ATTR(UsoCFDI)
  ZORBEL_XML_CHILD(TXMLT_Ubicacion, Domicilio)
};

// Taxes of one concept.
class TXMLImpuestoCBase : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(Base)
  ZORBEL_XML_ATTR(Impuesto)
  ZORBEL_XML_ATTR(TipoFactor)
  ZORBEL_XML_ATTR(TasaOCuota)
  ZORBEL_XML_ATTR(Importe)
};

class TXMLTrasladoC : public TXMLImpuestoCBase {
 public:
  using TXMLImpuestoCBase::TXMLImpuestoCBase;
};

class TXMLRetencionC : public TXMLImpuestoCBase {
 public:
  using TXMLImpuestoCBase::TXMLImpuestoCBase;
};

class TXMLTrasladosC : public TXMLNodeCollection<TXMLTrasladoC> {
 public:
  ZORBEL_XML_ITEMS(TXMLTrasladosC, "Traslado")
};

class TXMLRetencionesC : public TXMLNodeCollection<TXMLRetencionC> {
 public:
  ZORBEL_XML_ITEMS(TXMLRetencionesC, "Retencion")
};

class TXMLImpuestosC : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLTrasladosC, Traslados)
  ZORBEL_XML_CHILD(TXMLRetencionesC, Retenciones)
};

class TXMLACuentaTerceros : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(RfcACuentaTerceros)
  ZORBEL_XML_ATTR(NombreACuentaTerceros)
  ZORBEL_XML_ATTR(RegimenFiscalACuentaTerceros)
  ZORBEL_XML_ATTR(DomicilioFiscalACuentaTerceros)
};

class TXMLT_InformacionAduanera : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(numero)
  ZORBEL_XML_ATTR(fecha)
  ZORBEL_XML_ATTR(aduana)
  ZORBEL_XML_ATTR_W(NumeroPedimento)
};
using TXMLT_InformacionAduaneraList = TXMLNodeList<TXMLT_InformacionAduanera>;

class TXMLCuentaPredial : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(Numero)
};
using TXMLCuentaPredialList = TXMLNodeList<TXMLCuentaPredial>;

class TXMLParte : public TXMLNodeCollection<TXMLT_InformacionAduanera> {
 public:
  ZORBEL_XML_ITEMS(TXMLParte, "InformacionAduanera")
  ZORBEL_XML_ATTR(Cantidad)
  ZORBEL_XML_ATTR(Unidad)
  ZORBEL_XML_ATTR(ClaveProdServ)
  ZORBEL_XML_ATTR(NoIdentificacion)
  ZORBEL_XML_ATTR(Descripcion)
  ZORBEL_XML_ATTR(ValorUnitario)
  ZORBEL_XML_ATTR(Importe)
};
using TXMLParteList = TXMLNodeList<TXMLParte>;

// Plain containers: complements and addenda are placed in them as children.
class TXMLComplemento : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
};

class TXMLAddenda : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
};

class TXMLComplementoConcepto : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
};

class TXMLConcepto : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(cantidad)
  ZORBEL_XML_ATTR(Cantidad)
  ZORBEL_XML_ATTR(unidad)
  ZORBEL_XML_ATTR(Unidad)
  ZORBEL_XML_ATTR(ClaveUnidad)
  ZORBEL_XML_ATTR(ClaveProdServ)
  ZORBEL_XML_ATTR(noIdentificacion)
  ZORBEL_XML_ATTR(NoIdentificacion)
  ZORBEL_XML_ATTR(descripcion)
  ZORBEL_XML_ATTR(Descripcion)
  ZORBEL_XML_ATTR(valorUnitario)
  ZORBEL_XML_ATTR(ValorUnitario)
  ZORBEL_XML_ATTR(importe)
  ZORBEL_XML_ATTR(Importe)
  ZORBEL_XML_ATTR(Descuento)
  ZORBEL_XML_ATTR(ObjetoImp)
  ZORBEL_XML_CHILD(TXMLImpuestosC, Impuestos)
  ZORBEL_XML_CHILD(TXMLACuentaTerceros, ACuentaTerceros)
  ZORBEL_XML_CHILD(TXMLCuentaPredial, CuentaPredial)
  ZORBEL_XML_CHILD(TXMLComplementoConcepto, ComplementoConcepto)
  ZORBEL_XML_LIST(TXMLT_InformacionAduaneraList, InformacionAduanera)
  ZORBEL_XML_LIST(TXMLCuentaPredialList, CuentaPredial)
  ZORBEL_XML_LIST(TXMLParteList, Parte)
};

class TXMLConceptos : public TXMLNodeCollection<TXMLConcepto> {
 public:
  ZORBEL_XML_ITEMS(TXMLConceptos, "Concepto")
};

// Taxes of the whole document.
class TXMLRetencion : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(impuesto)
  ZORBEL_XML_ATTR(Impuesto)
  ZORBEL_XML_ATTR(importe)
  ZORBEL_XML_ATTR(Importe)
};

class TXMLTraslado : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(impuesto)
  ZORBEL_XML_ATTR(Base)
  ZORBEL_XML_ATTR(Impuesto)
  ZORBEL_XML_ATTR_W(TipoFactor)
  ZORBEL_XML_ATTR_W(TasaOCuota)
  ZORBEL_XML_ATTR(tasa)
  ZORBEL_XML_ATTR(importe)
  ZORBEL_XML_ATTR(Importe)
};

class TXMLRetenciones : public TXMLNodeCollection<TXMLRetencion> {
 public:
  ZORBEL_XML_ITEMS(TXMLRetenciones, "Retencion")
};

class TXMLTraslados : public TXMLNodeCollection<TXMLTraslado> {
 public:
  ZORBEL_XML_ITEMS(TXMLTraslados, "Traslado")
};

class TXMLImpuestos : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(totalImpuestosRetenidos)
  ZORBEL_XML_ATTR(TotalImpuestosRetenidos)
  ZORBEL_XML_ATTR(totalImpuestosTrasladados)
  ZORBEL_XML_ATTR(TotalImpuestosTrasladados)
  ZORBEL_XML_CHILD(TXMLRetenciones, Retenciones)
  ZORBEL_XML_CHILD(TXMLTraslados, Traslados)
};

class TXMLComprobante : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR(version)
  ZORBEL_XML_ATTR(Version)
  ZORBEL_XML_ATTR(serie)
  ZORBEL_XML_ATTR(Serie)
  ZORBEL_XML_ATTR(folio)
  ZORBEL_XML_ATTR(Folio)
  ZORBEL_XML_ATTR(fecha)
  ZORBEL_XML_ATTR(Fecha)
  ZORBEL_XML_ATTR(sello)
  ZORBEL_XML_ATTR(Sello)
  ZORBEL_XML_INT(NoAprobacion)
  ZORBEL_XML_INT(AnoAprobacion)
  ZORBEL_XML_ATTR(formaDePago)
  ZORBEL_XML_ATTR(FormaPago)
  ZORBEL_XML_ATTR(noCertificado)
  ZORBEL_XML_ATTR(NoCertificado)
  ZORBEL_XML_ATTR(certificado)
  ZORBEL_XML_ATTR(Certificado)
  ZORBEL_XML_ATTR(condicionesDePago)
  ZORBEL_XML_ATTR(CondicionesDePago)
  ZORBEL_XML_ATTR(subTotal)
  ZORBEL_XML_ATTR(SubTotal)
  ZORBEL_XML_ATTR(descuento)
  ZORBEL_XML_ATTR(Descuento)
  ZORBEL_XML_ATTR(motivoDescuento)
  ZORBEL_XML_ATTR(TipoCambio)
  ZORBEL_XML_ATTR(Moneda)
  ZORBEL_XML_ATTR(total)
  ZORBEL_XML_ATTR(Total)
  ZORBEL_XML_ATTR(tipoDeComprobante)
  ZORBEL_XML_ATTR(TipoDeComprobante)
  ZORBEL_XML_ATTR(Exportacion)
  ZORBEL_XML_ATTR(metodoDePago)
  ZORBEL_XML_ATTR(MetodoPago)
  ZORBEL_XML_ATTR(LugarExpedicion)
  ZORBEL_XML_ATTR(Confirmacion)
  ZORBEL_XML_ATTR(NumCtaPago)
  ZORBEL_XML_ATTR(FolioFiscalOrig)
  ZORBEL_XML_ATTR(SerieFolioFiscalOrig)
  ZORBEL_XML_ATTR(FechaFolioFiscalOrig)
  ZORBEL_XML_ATTR(MontoFolioFiscalOrig)
  ZORBEL_XML_CHILD(TXMLInformacionGlobal, InformacionGlobal)
  ZORBEL_XML_CHILD(TXMLCfdiRelacionados, CfdiRelacionados)
  ZORBEL_XML_CHILD(TXMLEmisor, Emisor)
  ZORBEL_XML_CHILD(TXMLReceptor, Receptor)
  ZORBEL_XML_CHILD(TXMLConceptos, Conceptos)
  ZORBEL_XML_CHILD(TXMLImpuestos, Impuestos)
  ZORBEL_XML_CHILD(TXMLComplemento, Complemento)
  ZORBEL_XML_CHILD(TXMLAddenda, Addenda)
  ZORBEL_XML_LIST(TXMLCfdiRelacionadosList, CfdiRelacionados)
};

using IXMLComprobante = TXMLComprobante;
using IXMLInformacionGlobal = TXMLInformacionGlobal;
using IXMLCfdiRelacionados = TXMLCfdiRelacionados;
using IXMLCfdiRelacionadosList = TXMLCfdiRelacionadosList;
using IXMLCfdiRelacionado = TXMLCfdiRelacionado;
using IXMLEmisor = TXMLEmisor;
using IXMLRegimenFiscal = TXMLRegimenFiscal;
using IXMLRegimenFiscalList = TXMLRegimenFiscalList;
using IXMLT_UbicacionFiscal = TXMLT_UbicacionFiscal;
using IXMLT_Ubicacion = TXMLT_Ubicacion;
using IXMLReceptor = TXMLReceptor;
using IXMLConceptos = TXMLConceptos;
using IXMLConcepto = TXMLConcepto;
using IXMLImpuestosC = TXMLImpuestosC;
using IXMLTrasladosC = TXMLTrasladosC;
using IXMLRetencionesC = TXMLRetencionesC;
using IXMLTrasladoC = TXMLTrasladoC;
using IXMLRetencionC = TXMLRetencionC;
using IXMLACuentaTerceros = TXMLACuentaTerceros;
using IXMLT_InformacionAduanera = TXMLT_InformacionAduanera;
using IXMLT_InformacionAduaneraList = TXMLT_InformacionAduaneraList;
using IXMLCuentaPredial = TXMLCuentaPredial;
using IXMLCuentaPredialList = TXMLCuentaPredialList;
using IXMLParte = TXMLParte;
using IXMLParteList = TXMLParteList;
using IXMLImpuestos = TXMLImpuestos;
using IXMLRetenciones = TXMLRetenciones;
using IXMLTraslados = TXMLTraslados;
using IXMLRetencion = TXMLRetencion;
using IXMLTraslado = TXMLTraslado;
using IXMLComplemento = TXMLComplemento;
using IXMLAddenda = TXMLAddenda;
using IXMLComplementoConcepto = TXMLComplementoConcepto;

// Bind the root `Comprobante` of `doc` in the CFD 2.x, CFDI 3.x or CFDI 4.0
// namespace and return it. An inactive document is activated; an empty one
// gets a new root (prefix "cfdi" for 3.x and 4.0, default namespace for
// 2.x). A root of another tag or namespace throws EXMLBindingError and the
// document is left as it was.
IXMLComprobante GetComprobanteCfd2(xml::Document& doc);
IXMLComprobante GetComprobanteCfd3(xml::Document& doc);
IXMLComprobante GetComprobanteCfd4(xml::Document& doc);

}  // namespace zorbel::cfdi

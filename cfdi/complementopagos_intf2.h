#pragma once
// complementopagos_intf2: typed binding of the payments complement, version 2.0 (Pagos 2.0).
// Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::pagos20 {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/Pagos20";

class TXMLTotales : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TotalRetencionesIVA)
  ZORBEL_XML_ATTR_W(TotalRetencionesISR)
  ZORBEL_XML_ATTR_W(TotalRetencionesIEPS)
  ZORBEL_XML_ATTR_W(TotalTrasladosBaseIVA16)
  ZORBEL_XML_ATTR_W(TotalTrasladosImpuestoIVA16)
  ZORBEL_XML_ATTR_W(TotalTrasladosBaseIVA8)
  ZORBEL_XML_ATTR_W(TotalTrasladosImpuestoIVA8)
  ZORBEL_XML_ATTR_W(TotalTrasladosBaseIVA0)
  ZORBEL_XML_ATTR_W(TotalTrasladosImpuestoIVA0)
  ZORBEL_XML_ATTR_W(TotalTrasladosBaseIVAExento)
  ZORBEL_XML_ATTR_W(MontoTotalPagos)
};

class TXMLRetencionDR : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(BaseDR)
  ZORBEL_XML_ATTR_W(ImpuestoDR)
  ZORBEL_XML_ATTR_W(TipoFactorDR)
  ZORBEL_XML_ATTR_W(TasaOCuotaDR)
  ZORBEL_XML_ATTR_W(ImporteDR)
};

class TXMLRetencionesDR : public TXMLNodeCollection<TXMLRetencionDR> {
 public:
  ZORBEL_XML_ITEMS(TXMLRetencionesDR, "RetencionDR")
};

class TXMLTrasladoDR : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(BaseDR)
  ZORBEL_XML_ATTR_W(ImpuestoDR)
  ZORBEL_XML_ATTR_W(TipoFactorDR)
  ZORBEL_XML_ATTR_W(TasaOCuotaDR)
  ZORBEL_XML_ATTR_W(ImporteDR)
};

class TXMLTrasladosDR : public TXMLNodeCollection<TXMLTrasladoDR> {
 public:
  ZORBEL_XML_ITEMS(TXMLTrasladosDR, "TrasladoDR")
};

class TXMLImpuestosDR : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLRetencionesDR, RetencionesDR)
  ZORBEL_XML_CHILD(TXMLTrasladosDR, TrasladosDR)
};

class TXMLDoctoRelacionado : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(IdDocumento)
  ZORBEL_XML_ATTR_W(Serie)
  ZORBEL_XML_ATTR_W(Folio)
  ZORBEL_XML_ATTR_W(MonedaDR)
  ZORBEL_XML_ATTR_W(EquivalenciaDR)
  ZORBEL_XML_INT_W(NumParcialidad)
  ZORBEL_XML_ATTR_W(ImpSaldoAnt)
  ZORBEL_XML_ATTR_W(ImpPagado)
  ZORBEL_XML_ATTR_W(ImpSaldoInsoluto)
  ZORBEL_XML_ATTR_W(ObjetoImpDR)
  ZORBEL_XML_CHILD(TXMLImpuestosDR, ImpuestosDR)
};

class TXMLRetencionP : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(ImpuestoP)
  ZORBEL_XML_ATTR_W(ImporteP)
};

class TXMLRetencionesP : public TXMLNodeCollection<TXMLRetencionP> {
 public:
  ZORBEL_XML_ITEMS(TXMLRetencionesP, "RetencionP")
};

class TXMLTrasladoP : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(BaseP)
  ZORBEL_XML_ATTR_W(ImpuestoP)
  ZORBEL_XML_ATTR_W(TipoFactorP)
  ZORBEL_XML_ATTR_W(TasaOCuotaP)
  ZORBEL_XML_ATTR_W(ImporteP)
};

class TXMLTrasladosP : public TXMLNodeCollection<TXMLTrasladoP> {
 public:
  ZORBEL_XML_ITEMS(TXMLTrasladosP, "TrasladoP")
};

class TXMLImpuestosP : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_CHILD(TXMLRetencionesP, RetencionesP)
  ZORBEL_XML_CHILD(TXMLTrasladosP, TrasladosP)
};

using TXMLDoctoRelacionadoList = TXMLNodeList<TXMLDoctoRelacionado>;
class TXMLPago : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(FechaPago)
  ZORBEL_XML_ATTR_W(FormaDePagoP)
  ZORBEL_XML_ATTR_W(MonedaP)
  ZORBEL_XML_ATTR_W(TipoCambioP)
  ZORBEL_XML_ATTR_W(Monto)
  ZORBEL_XML_ATTR_W(NumOperacion)
  ZORBEL_XML_ATTR_W(RfcEmisorCtaOrd)
  ZORBEL_XML_ATTR_W(NomBancoOrdExt)
  ZORBEL_XML_ATTR_W(CtaOrdenante)
  ZORBEL_XML_ATTR_W(RfcEmisorCtaBen)
  ZORBEL_XML_ATTR_W(CtaBeneficiario)
  ZORBEL_XML_ATTR_W(TipoCadPago)
  ZORBEL_XML_ATTR_W(CertPago)
  ZORBEL_XML_ATTR_W(CadPago)
  ZORBEL_XML_ATTR_W(SelloPago)
  ZORBEL_XML_LIST(TXMLDoctoRelacionadoList, DoctoRelacionado)
  ZORBEL_XML_CHILD(TXMLImpuestosP, ImpuestosP)
};

using TXMLPagoList = TXMLNodeList<TXMLPago>;
class TXMLPagos : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Version)
  ZORBEL_XML_CHILD(TXMLTotales, Totales)
  ZORBEL_XML_LIST(TXMLPagoList, Pago)
};

using IXMLTotales = TXMLTotales;
using IXMLRetencionDR = TXMLRetencionDR;
using IXMLRetencionesDR = TXMLRetencionesDR;
using IXMLTrasladoDR = TXMLTrasladoDR;
using IXMLTrasladosDR = TXMLTrasladosDR;
using IXMLImpuestosDR = TXMLImpuestosDR;
using IXMLDoctoRelacionado = TXMLDoctoRelacionado;
using IXMLRetencionP = TXMLRetencionP;
using IXMLRetencionesP = TXMLRetencionesP;
using IXMLTrasladoP = TXMLTrasladoP;
using IXMLTrasladosP = TXMLTrasladosP;
using IXMLImpuestosP = TXMLImpuestosP;
using IXMLPago = TXMLPago;
using IXMLPagos = TXMLPagos;
using IXMLDoctoRelacionadoList = TXMLDoctoRelacionadoList;
using IXMLPagoList = TXMLPagoList;

// Binds the root `Pagos` of `doc` in its namespace and returns it; an empty
// document gets a new `pago20:Pagos` root. Throws EXMLBindingError for
// another root.
IXMLPagos GetPagos(xml::Document& doc);

}  // namespace zorbel::cfdi::pagos20

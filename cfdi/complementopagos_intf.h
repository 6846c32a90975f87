#pragma once
// complementopagos_intf: typed binding of the payments complement, version 1.0 (Pagos 1.0).
// Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::pagos10 {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/Pagos";

class TXMLDoctoRelacionado : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(IdDocumento)
  ZORBEL_XML_ATTR_W(Serie)
  ZORBEL_XML_ATTR_W(Folio)
  ZORBEL_XML_ATTR_W(MonedaDR)
  ZORBEL_XML_ATTR_W(TipoCambioDR)
  ZORBEL_XML_ATTR_W(MetodoDePagoDR)
  ZORBEL_XML_INT_W(NumParcialidad)
  ZORBEL_XML_ATTR_W(ImpSaldoAnt)
  ZORBEL_XML_ATTR_W(ImpPagado)
  ZORBEL_XML_ATTR_W(ImpSaldoInsoluto)
};

class TXMLRetencion : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Impuesto)
  ZORBEL_XML_ATTR_W(Importe)
};

class TXMLRetenciones : public TXMLNodeCollection<TXMLRetencion> {
 public:
  ZORBEL_XML_ITEMS(TXMLRetenciones, "Retencion")
};

class TXMLTraslado : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Impuesto)
  ZORBEL_XML_ATTR_W(TipoFactor)
  ZORBEL_XML_ATTR_W(TasaOCuota)
  ZORBEL_XML_ATTR_W(Importe)
};

class TXMLTraslados : public TXMLNodeCollection<TXMLTraslado> {
 public:
  ZORBEL_XML_ITEMS(TXMLTraslados, "Traslado")
};

class TXMLImpuestos : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TotalImpuestosRetenidos)
  ZORBEL_XML_ATTR_W(TotalImpuestosTrasladados)
  ZORBEL_XML_CHILD(TXMLRetenciones, Retenciones)
  ZORBEL_XML_CHILD(TXMLTraslados, Traslados)
};

using TXMLDoctoRelacionadoList = TXMLNodeList<TXMLDoctoRelacionado>;
using TXMLImpuestosList = TXMLNodeList<TXMLImpuestos>;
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
  ZORBEL_XML_LIST(TXMLImpuestosList, Impuestos)
};

class TXMLPagos : public TXMLNodeCollection<TXMLPago> {
 public:
  ZORBEL_XML_ITEMS(TXMLPagos, "Pago")
  ZORBEL_XML_ATTR_W(Version)
};

using IXMLDoctoRelacionado = TXMLDoctoRelacionado;
using IXMLRetencion = TXMLRetencion;
using IXMLRetenciones = TXMLRetenciones;
using IXMLTraslado = TXMLTraslado;
using IXMLTraslados = TXMLTraslados;
using IXMLImpuestos = TXMLImpuestos;
using IXMLPago = TXMLPago;
using IXMLPagos = TXMLPagos;
using IXMLDoctoRelacionadoList = TXMLDoctoRelacionadoList;
using IXMLImpuestosList = TXMLImpuestosList;

// Binds the root `Pagos` of `doc` in its namespace and returns it; an empty
// document gets a new `pago10:Pagos` root. Throws EXMLBindingError for
// another root.
IXMLPagos GetPagos(xml::Document& doc);

}  // namespace zorbel::cfdi::pagos10

#pragma once
// psgecfd_intf: typed binding of the PrestadoresDeServiciosDeCFD complement
// (the seal of the CFD service provider). Every setter writes the value as
// given.

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::psgecfd {

class TXMLPrestadoresDeServiciosDeCFD : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(nombre)
  ZORBEL_XML_ATTR_W(rfc)
  ZORBEL_XML_ATTR_W(noCertificado)
  ZORBEL_XML_ATTR_W(fechaAutorizacion)
  ZORBEL_XML_INT_W(noAutorizacion)
  ZORBEL_XML_ATTR_W(selloDelPSGECFD)
};

using IXMLPrestadoresDeServiciosDeCFD = TXMLPrestadoresDeServiciosDeCFD;

// Binds the root `PrestadoresDeServiciosDeCFD` of `doc` (in any namespace)
// and returns it; an empty document gets a new root without namespace.
// Throws EXMLBindingError for another root.
IXMLPrestadoresDeServiciosDeCFD GetPrestadoresDeServiciosDeCFD(xml::Document& doc);

}  // namespace zorbel::cfdi::psgecfd

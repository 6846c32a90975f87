#pragma once
// timbre_intf: typed binding of the stamp complement TimbreFiscalDigital.
// The lower-case spellings are those of stamp version 1.0, the capitalised
// ones those of 1.1. The version accessor reads the 1.0 spelling `version`;
// the 1.1 `Version` is read with GetAttribute("Version"). Every setter
// writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::timbre {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/TimbreFiscalDigital";

class TXMLTimbreFiscalDigital : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(version)
  ZORBEL_XML_ATTR_W(UUID)
  ZORBEL_XML_ATTR_W(FechaTimbrado)
  ZORBEL_XML_ATTR_W(RfcProvCertif)
  ZORBEL_XML_ATTR_W(Leyenda)
  ZORBEL_XML_ATTR_W(selloCFD)
  ZORBEL_XML_ATTR_W(SelloCFD)
  ZORBEL_XML_ATTR_W(noCertificadoSAT)
  ZORBEL_XML_ATTR_W(NoCertificadoSAT)
  ZORBEL_XML_ATTR_W(selloSAT)
  ZORBEL_XML_ATTR_W(SelloSAT)
};

using IXMLTimbreFiscalDigital = TXMLTimbreFiscalDigital;

// Binds the root `TimbreFiscalDigital` of `doc` in its namespace and returns
// it; an empty document gets a new `tfd:TimbreFiscalDigital` root. Throws
// EXMLBindingError for another root.
IXMLTimbreFiscalDigital GetTimbreFiscalDigital(xml::Document& doc);

}  // namespace zorbel::cfdi::timbre

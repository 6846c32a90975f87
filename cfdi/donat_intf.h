#pragma once
// donat_intf: typed binding of the donations complement Donatarias. The binding takes a
// `Donatarias` root in any namespace. Node classes follow the complement's published schema;
// accessors are declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::donat {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/Donatarias";

class TXMLDonatarias : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(version)
  ZORBEL_XML_ATTR_W(noAutorizacion)
  ZORBEL_XML_ATTR_W(fechaAutorizacion)
  ZORBEL_XML_ATTR_W(leyenda)
};

using IXMLDonatarias = TXMLDonatarias;

// Binds the root `Donatarias` of `doc` (in any namespace) and returns it; an
// empty document gets a new `Donatarias` root without namespace. Throws
// EXMLBindingError for another root.
IXMLDonatarias GetDonatarias(xml::Document& doc);

}  // namespace zorbel::cfdi::donat

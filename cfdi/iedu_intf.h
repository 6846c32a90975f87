#pragma once
// iedu_intf: typed binding of the private schools concept complement iedu (`instEducativas`).
// Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::iedu {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/iedu";

class TXMLinstEducativas : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(version)
  ZORBEL_XML_ATTR_W(nombreAlumno)
  ZORBEL_XML_ATTR_W(CURP)
  ZORBEL_XML_ATTR_W(nivelEducativo)
  ZORBEL_XML_ATTR_W(autRVOE)
  ZORBEL_XML_ATTR_W(rfcPago)
};

using IXMLinstEducativas = TXMLinstEducativas;

// Binds the root `instEducativas` of `doc` in its namespace and returns it; an empty
// document gets a new `iedu:instEducativas` root. Throws EXMLBindingError for
// another root.
IXMLinstEducativas GetinstEducativas(xml::Document& doc);

}  // namespace zorbel::cfdi::iedu

#pragma once
// divisas_intf: typed binding of the currency exchange complement Divisas.
// Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::divisas {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/divisas";

class TXMLDivisas : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(version)
  ZORBEL_XML_ATTR_W(tipoOperacion)
};

using IXMLDivisas = TXMLDivisas;

// Binds the root `Divisas` of `doc` in its namespace and returns it; an empty
// document gets a new `divisas:Divisas` root. Throws EXMLBindingError for
// another root.
IXMLDivisas GetDivisas(xml::Document& doc);

}  // namespace zorbel::cfdi::divisas

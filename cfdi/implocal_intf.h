#pragma once
// implocal_intf: typed binding of the local taxes complement ImpuestosLocales. The binding takes an
// `ImpuestosLocales` root in any namespace. Node classes follow the complement's published schema;
// accessors are declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::implocal {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/ImpuestosLocales";

class TXMLRetencionesLocales : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(ImpLocRetenido)
  ZORBEL_XML_ATTR_W(TasadeRetencion)
  ZORBEL_XML_ATTR_W(Importe)
};

class TXMLTrasladosLocales : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(ImpLocTrasladado)
  ZORBEL_XML_ATTR_W(TasadeTraslado)
  ZORBEL_XML_ATTR_W(Importe)
};

using TXMLRetencionesLocalesList = TXMLNodeList<TXMLRetencionesLocales>;
using TXMLTrasladosLocalesList = TXMLNodeList<TXMLTrasladosLocales>;
class TXMLImpuestosLocales : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(version)
  ZORBEL_XML_ATTR_W(TotaldeRetenciones)
  ZORBEL_XML_ATTR_W(TotaldeTraslados)
  ZORBEL_XML_LIST(TXMLRetencionesLocalesList, RetencionesLocales)
  ZORBEL_XML_LIST(TXMLTrasladosLocalesList, TrasladosLocales)
};

using IXMLRetencionesLocales = TXMLRetencionesLocales;
using IXMLTrasladosLocales = TXMLTrasladosLocales;
using IXMLImpuestosLocales = TXMLImpuestosLocales;
using IXMLRetencionesLocalesList = TXMLRetencionesLocalesList;
using IXMLTrasladosLocalesList = TXMLTrasladosLocalesList;

// Binds the root `ImpuestosLocales` of `doc` (in any namespace) and returns it; an
// empty document gets a new `ImpuestosLocales` root without namespace. Throws
// EXMLBindingError for another root.
IXMLImpuestosLocales GetImpuestosLocales(xml::Document& doc);

}  // namespace zorbel::cfdi::implocal

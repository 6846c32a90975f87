#pragma once
// notariospublicos_intf: typed binding of the notaries complement NotariosPublicos.
// Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::notariospublicos {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/notariospublicos";

class TXMLDescInmueble : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TipoInmueble)
  ZORBEL_XML_ATTR_W(Calle)
  ZORBEL_XML_ATTR_W(NoExterior)
  ZORBEL_XML_ATTR_W(NoInterior)
  ZORBEL_XML_ATTR_W(Colonia)
  ZORBEL_XML_ATTR_W(Localidad)
  ZORBEL_XML_ATTR_W(Referencia)
  ZORBEL_XML_ATTR_W(Municipio)
  ZORBEL_XML_ATTR_W(Estado)
  ZORBEL_XML_ATTR_W(Pais)
  ZORBEL_XML_ATTR_W(CodigoPostal)
};

class TXMLDescInmuebles : public TXMLNodeCollection<TXMLDescInmueble> {
 public:
  ZORBEL_XML_ITEMS(TXMLDescInmuebles, "DescInmueble")
};

class TXMLDatosOperacion : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(NumInstrumentoNotarial)
  ZORBEL_XML_ATTR_W(FechaInstNotarial)
  ZORBEL_XML_ATTR_W(MontoOperacion)
  ZORBEL_XML_ATTR_W(Subtotal)
  ZORBEL_XML_ATTR_W(IVA)
};

class TXMLDatosNotario : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(CURP)
  ZORBEL_XML_ATTR_W(NumNotaria)
  ZORBEL_XML_ATTR_W(EntidadFederativa)
  ZORBEL_XML_ATTR_W(Adscripcion)
};

class TXMLDatosUnEnajenante : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Nombre)
  ZORBEL_XML_ATTR_W(ApellidoPaterno)
  ZORBEL_XML_ATTR_W(ApellidoMaterno)
  ZORBEL_XML_ATTR_W(RFC)
  ZORBEL_XML_ATTR_W(CURP)
};

class TXMLDatosEnajenanteCopSC : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Nombre)
  ZORBEL_XML_ATTR_W(ApellidoPaterno)
  ZORBEL_XML_ATTR_W(ApellidoMaterno)
  ZORBEL_XML_ATTR_W(RFC)
  ZORBEL_XML_ATTR_W(CURP)
  ZORBEL_XML_ATTR_W(Porcentaje)
};

class TXMLDatosEnajenantesCopSC : public TXMLNodeCollection<TXMLDatosEnajenanteCopSC> {
 public:
  ZORBEL_XML_ITEMS(TXMLDatosEnajenantesCopSC, "DatosEnajenanteCopSC")
};

class TXMLDatosEnajenante : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(CoproSocConyugalE)
  ZORBEL_XML_CHILD(TXMLDatosUnEnajenante, DatosUnEnajenante)
  ZORBEL_XML_CHILD(TXMLDatosEnajenantesCopSC, DatosEnajenantesCopSC)
};

class TXMLDatosUnAdquiriente : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Nombre)
  ZORBEL_XML_ATTR_W(ApellidoPaterno)
  ZORBEL_XML_ATTR_W(ApellidoMaterno)
  ZORBEL_XML_ATTR_W(RFC)
  ZORBEL_XML_ATTR_W(CURP)
};

class TXMLDatosAdquirienteCopSC : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Nombre)
  ZORBEL_XML_ATTR_W(ApellidoPaterno)
  ZORBEL_XML_ATTR_W(ApellidoMaterno)
  ZORBEL_XML_ATTR_W(RFC)
  ZORBEL_XML_ATTR_W(CURP)
  ZORBEL_XML_ATTR_W(Porcentaje)
};

class TXMLDatosAdquirientesCopSC : public TXMLNodeCollection<TXMLDatosAdquirienteCopSC> {
 public:
  ZORBEL_XML_ITEMS(TXMLDatosAdquirientesCopSC, "DatosAdquirienteCopSC")
};

class TXMLDatosAdquiriente : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(CoproSocConyugalE)
  ZORBEL_XML_CHILD(TXMLDatosUnAdquiriente, DatosUnAdquiriente)
  ZORBEL_XML_CHILD(TXMLDatosAdquirientesCopSC, DatosAdquirientesCopSC)
};

class TXMLNotariosPublicos : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Version)
  ZORBEL_XML_CHILD(TXMLDescInmuebles, DescInmuebles)
  ZORBEL_XML_CHILD(TXMLDatosOperacion, DatosOperacion)
  ZORBEL_XML_CHILD(TXMLDatosNotario, DatosNotario)
  ZORBEL_XML_CHILD(TXMLDatosEnajenante, DatosEnajenante)
  ZORBEL_XML_CHILD(TXMLDatosAdquiriente, DatosAdquiriente)
};

using IXMLDescInmueble = TXMLDescInmueble;
using IXMLDescInmuebles = TXMLDescInmuebles;
using IXMLDatosOperacion = TXMLDatosOperacion;
using IXMLDatosNotario = TXMLDatosNotario;
using IXMLDatosUnEnajenante = TXMLDatosUnEnajenante;
using IXMLDatosEnajenanteCopSC = TXMLDatosEnajenanteCopSC;
using IXMLDatosEnajenantesCopSC = TXMLDatosEnajenantesCopSC;
using IXMLDatosEnajenante = TXMLDatosEnajenante;
using IXMLDatosUnAdquiriente = TXMLDatosUnAdquiriente;
using IXMLDatosAdquirienteCopSC = TXMLDatosAdquirienteCopSC;
using IXMLDatosAdquirientesCopSC = TXMLDatosAdquirientesCopSC;
using IXMLDatosAdquiriente = TXMLDatosAdquiriente;
using IXMLNotariosPublicos = TXMLNotariosPublicos;

// Binds the root `NotariosPublicos` of `doc` in its namespace and returns it; an empty
// document gets a new `notariospublicos:NotariosPublicos` root. Throws EXMLBindingError for
// another root.
IXMLNotariosPublicos GetNotariosPublicos(xml::Document& doc);

}  // namespace zorbel::cfdi::notariospublicos

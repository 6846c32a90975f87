#pragma once
// complementocomexterior_intf: typed binding of the foreign trade complement ComercioExterior 1.1.
// Node classes follow the complement's published schema; accessors are
// declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::comext11 {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/ComercioExterior11";

class TXMLDomicilio : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Calle)
  ZORBEL_XML_ATTR_W(NumeroExterior)
  ZORBEL_XML_ATTR_W(NumeroInterior)
  ZORBEL_XML_ATTR_W(Colonia)
  ZORBEL_XML_ATTR_W(Localidad)
  ZORBEL_XML_ATTR_W(Referencia)
  ZORBEL_XML_ATTR_W(Municipio)
  ZORBEL_XML_ATTR_W(Estado)
  ZORBEL_XML_ATTR_W(Pais)
  ZORBEL_XML_ATTR_W(CodigoPostal)
};

class TXMLEmisor : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Curp)
  ZORBEL_XML_CHILD(TXMLDomicilio, Domicilio)
};

class TXMLPropietario : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(NumRegIdTrib)
  ZORBEL_XML_ATTR_W(ResidenciaFiscal)
};

class TXMLDomicilioR : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Calle)
  ZORBEL_XML_ATTR_W(NumeroExterior)
  ZORBEL_XML_ATTR_W(NumeroInterior)
  ZORBEL_XML_ATTR_W(Colonia)
  ZORBEL_XML_ATTR_W(Localidad)
  ZORBEL_XML_ATTR_W(Referencia)
  ZORBEL_XML_ATTR_W(Municipio)
  ZORBEL_XML_ATTR_W(Estado)
  ZORBEL_XML_ATTR_W(Pais)
  ZORBEL_XML_ATTR_W(CodigoPostal)
};

class TXMLReceptor : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(NumRegIdTrib)
  ZORBEL_XML_CHILD(TXMLDomicilioR, Domicilio)
};

class TXMLDomicilioD : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Calle)
  ZORBEL_XML_ATTR_W(NumeroExterior)
  ZORBEL_XML_ATTR_W(NumeroInterior)
  ZORBEL_XML_ATTR_W(Colonia)
  ZORBEL_XML_ATTR_W(Localidad)
  ZORBEL_XML_ATTR_W(Referencia)
  ZORBEL_XML_ATTR_W(Municipio)
  ZORBEL_XML_ATTR_W(Estado)
  ZORBEL_XML_ATTR_W(Pais)
  ZORBEL_XML_ATTR_W(CodigoPostal)
};

class TXMLDestinatario : public TXMLNodeCollection<TXMLDomicilioD> {
 public:
  ZORBEL_XML_ITEMS(TXMLDestinatario, "Domicilio")
  ZORBEL_XML_ATTR_W(NumRegIdTrib)
  ZORBEL_XML_ATTR_W(Nombre)
};

class TXMLDescripcionesEspecificas : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Marca)
  ZORBEL_XML_ATTR_W(Modelo)
  ZORBEL_XML_ATTR_W(SubModelo)
  ZORBEL_XML_ATTR_W(NumeroSerie)
};

class TXMLMercancia : public TXMLNodeCollection<TXMLDescripcionesEspecificas> {
 public:
  ZORBEL_XML_ITEMS(TXMLMercancia, "DescripcionesEspecificas")
  ZORBEL_XML_ATTR_W(NoIdentificacion)
  ZORBEL_XML_ATTR_W(FraccionArancelaria)
  ZORBEL_XML_ATTR_W(CantidadAduana)
  ZORBEL_XML_ATTR_W(UnidadAduana)
  ZORBEL_XML_ATTR_W(ValorUnitarioAduana)
  ZORBEL_XML_ATTR_W(ValorDolares)
};

class TXMLMercancias : public TXMLNodeCollection<TXMLMercancia> {
 public:
  ZORBEL_XML_ITEMS(TXMLMercancias, "Mercancia")
};

using TXMLDestinatarioList = TXMLNodeList<TXMLDestinatario>;
using TXMLPropietarioList = TXMLNodeList<TXMLPropietario>;
class TXMLComercioExterior : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Version)
  ZORBEL_XML_ATTR_W(MotivoTraslado)
  ZORBEL_XML_ATTR_W(TipoOperacion)
  ZORBEL_XML_ATTR_W(ClaveDePedimento)
  ZORBEL_XML_INT_W(CertificadoOrigen)
  ZORBEL_XML_ATTR_W(NumCertificadoOrigen)
  ZORBEL_XML_ATTR_W(NumeroExportadorConfiable)
  ZORBEL_XML_ATTR_W(Incoterm)
  ZORBEL_XML_INT_W(Subdivision)
  ZORBEL_XML_ATTR_W(Observaciones)
  ZORBEL_XML_ATTR_W(TipoCambioUSD)
  ZORBEL_XML_ATTR_W(TotalUSD)
  ZORBEL_XML_CHILD(TXMLEmisor, Emisor)
  ZORBEL_XML_LIST(TXMLPropietarioList, Propietario)
  ZORBEL_XML_CHILD(TXMLReceptor, Receptor)
  ZORBEL_XML_LIST(TXMLDestinatarioList, Destinatario)
  ZORBEL_XML_CHILD(TXMLMercancias, Mercancias)
};

using IXMLDomicilio = TXMLDomicilio;
using IXMLEmisor = TXMLEmisor;
using IXMLPropietario = TXMLPropietario;
using IXMLDomicilioR = TXMLDomicilioR;
using IXMLReceptor = TXMLReceptor;
using IXMLDomicilioD = TXMLDomicilioD;
using IXMLDestinatario = TXMLDestinatario;
using IXMLDescripcionesEspecificas = TXMLDescripcionesEspecificas;
using IXMLMercancia = TXMLMercancia;
using IXMLMercancias = TXMLMercancias;
using IXMLComercioExterior = TXMLComercioExterior;
using IXMLDestinatarioList = TXMLDestinatarioList;
using IXMLPropietarioList = TXMLPropietarioList;

// Binds the root `ComercioExterior` of `doc` in its namespace and returns it; an empty
// document gets a new `cce11:ComercioExterior` root. Throws EXMLBindingError for
// another root.
IXMLComercioExterior GetComercioExterior(xml::Document& doc);

}  // namespace zorbel::cfdi::comext11

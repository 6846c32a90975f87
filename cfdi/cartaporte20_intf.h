#pragma once
// cartaporte20_intf: typed binding of the transport complement Carta Porte 2.0. The binding takes a
// `CartaPorte` root in any namespace. Node classes follow the complement's published schema;
// accessors are declared as in cfdi/xml_node.h, and every setter writes the value as given.

#include <string_view>

#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi::cartaporte20 {

// The namespace of the complement's schema.
inline constexpr std::string_view kNamespace = "http://www.sat.gob.mx/CartaPorte";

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

class TXMLUbicacion : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TipoUbicacion)
  ZORBEL_XML_ATTR_W(IDUbicacion)
  ZORBEL_XML_ATTR_W(RFCRemitenteDestinatario)
  ZORBEL_XML_ATTR_W(NombreRemitenteDestinatario)
  ZORBEL_XML_ATTR_W(NumRegIdTrib)
  ZORBEL_XML_ATTR_W(ResidenciaFiscal)
  ZORBEL_XML_ATTR_W(NumEstacion)
  ZORBEL_XML_ATTR_W(NombreEstacion)
  ZORBEL_XML_ATTR_W(NavegacionTrafico)
  ZORBEL_XML_ATTR_W(FechaHoraSalidaLlegada)
  ZORBEL_XML_ATTR_W(TipoEstacion)
  ZORBEL_XML_ATTR_W(DistanciaRecorrida)
  ZORBEL_XML_CHILD(TXMLDomicilio, Domicilio)
};

class TXMLUbicaciones : public TXMLNodeCollection<TXMLUbicacion> {
 public:
  ZORBEL_XML_ITEMS(TXMLUbicaciones, "Ubicacion")
};

class TXMLPedimentos : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Pedimento)
};

class TXMLGuiasIdentificacion : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(NumeroGuiaIdentificacion)
  ZORBEL_XML_ATTR_W(DescripGuiaIdentificacion)
  ZORBEL_XML_ATTR_W(PesoGuiaIdentificacion)
};

class TXMLCantidadTransporta : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Cantidad)
  ZORBEL_XML_ATTR_W(IDOrigen)
  ZORBEL_XML_ATTR_W(IDDestino)
  ZORBEL_XML_ATTR_W(CvesTransporte)
};

class TXMLDetalleMercancia : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(UnidadPesoMerc)
  ZORBEL_XML_ATTR_W(PesoBruto)
  ZORBEL_XML_ATTR_W(PesoNeto)
  ZORBEL_XML_ATTR_W(PesoTara)
  ZORBEL_XML_ATTR_W(NumPiezas)
};

using TXMLCantidadTransportaList = TXMLNodeList<TXMLCantidadTransporta>;
using TXMLGuiasIdentificacionList = TXMLNodeList<TXMLGuiasIdentificacion>;
using TXMLPedimentosList = TXMLNodeList<TXMLPedimentos>;
class TXMLMercancia : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(BienesTransp)
  ZORBEL_XML_ATTR_W(ClaveSTCC)
  ZORBEL_XML_ATTR_W(Descripcion)
  ZORBEL_XML_ATTR_W(Cantidad)
  ZORBEL_XML_ATTR_W(ClaveUnidad)
  ZORBEL_XML_ATTR_W(Unidad)
  ZORBEL_XML_ATTR_W(Dimensiones)
  ZORBEL_XML_ATTR_W(MaterialPeligroso)
  ZORBEL_XML_ATTR_W(CveMaterialPeligroso)
  ZORBEL_XML_ATTR_W(Embalaje)
  ZORBEL_XML_ATTR_W(DescripEmbalaje)
  ZORBEL_XML_ATTR_W(PesoEnKg)
  ZORBEL_XML_ATTR_W(ValorMercancia)
  ZORBEL_XML_ATTR_W(Moneda)
  ZORBEL_XML_ATTR_W(FraccionArancelaria)
  ZORBEL_XML_ATTR_W(UUIDComercioExt)
  ZORBEL_XML_LIST(TXMLPedimentosList, Pedimentos)
  ZORBEL_XML_LIST(TXMLGuiasIdentificacionList, GuiasIdentificacion)
  ZORBEL_XML_LIST(TXMLCantidadTransportaList, CantidadTransporta)
  ZORBEL_XML_CHILD(TXMLDetalleMercancia, DetalleMercancia)
};

class TXMLIdentificacionVehicular : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(ConfigVehicular)
  ZORBEL_XML_ATTR_W(PlacaVM)
  ZORBEL_XML_ATTR_W(AnioModeloVM)
};

class TXMLSeguros : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(AseguraRespCivil)
  ZORBEL_XML_ATTR_W(PolizaRespCivil)
  ZORBEL_XML_ATTR_W(AseguraMedAmbiente)
  ZORBEL_XML_ATTR_W(PolizaMedAmbiente)
  ZORBEL_XML_ATTR_W(AseguraCarga)
  ZORBEL_XML_ATTR_W(PolizaCarga)
  ZORBEL_XML_ATTR_W(PrimaSeguro)
};

class TXMLRemolque : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(SubTipoRem)
  ZORBEL_XML_ATTR_W(Placa)
};

class TXMLRemolques : public TXMLNodeCollection<TXMLRemolque> {
 public:
  ZORBEL_XML_ITEMS(TXMLRemolques, "Remolque")
};

class TXMLAutotransporte : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(PermSCT)
  ZORBEL_XML_ATTR_W(NumPermisoSCT)
  ZORBEL_XML_CHILD(TXMLIdentificacionVehicular, IdentificacionVehicular)
  ZORBEL_XML_CHILD(TXMLSeguros, Seguros)
  ZORBEL_XML_CHILD(TXMLRemolques, Remolques)
};

class TXMLContenedor : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(MatriculaContenedor)
  ZORBEL_XML_ATTR_W(TipoContenedor)
  ZORBEL_XML_ATTR_W(NumPrecinto)
};

class TXMLTransporteMaritimo : public TXMLNodeCollection<TXMLContenedor> {
 public:
  ZORBEL_XML_ITEMS(TXMLTransporteMaritimo, "Contenedor")
  ZORBEL_XML_ATTR_W(PermSCT)
  ZORBEL_XML_ATTR_W(NumPermisoSCT)
  ZORBEL_XML_ATTR_W(NombreAseg)
  ZORBEL_XML_ATTR_W(NumPolizaSeguro)
  ZORBEL_XML_ATTR_W(TipoEmbarcacion)
  ZORBEL_XML_ATTR_W(Matricula)
  ZORBEL_XML_ATTR_W(NumeroOMI)
  ZORBEL_XML_ATTR_W(AnioEmbarcacion)
  ZORBEL_XML_ATTR_W(NombreEmbarc)
  ZORBEL_XML_ATTR_W(NacionalidadEmbarc)
  ZORBEL_XML_ATTR_W(UnidadesDeArqBruto)
  ZORBEL_XML_ATTR_W(TipoCarga)
  ZORBEL_XML_ATTR_W(NumCertITC)
  ZORBEL_XML_ATTR_W(Eslora)
  ZORBEL_XML_ATTR_W(Manga)
  ZORBEL_XML_ATTR_W(Calado)
  ZORBEL_XML_ATTR_W(LineaNaviera)
  ZORBEL_XML_ATTR_W(NombreAgenteNaviero)
  ZORBEL_XML_ATTR_W(NumAutorizacionNaviero)
  ZORBEL_XML_ATTR_W(NumViaje)
  ZORBEL_XML_ATTR_W(NumConocEmbarc)
};

class TXMLTransporteAereo : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(PermSCT)
  ZORBEL_XML_ATTR_W(NumPermisoSCT)
  ZORBEL_XML_ATTR_W(MatriculaAeronave)
  ZORBEL_XML_ATTR_W(NombreAseg)
  ZORBEL_XML_ATTR_W(NumPolizaSeguro)
  ZORBEL_XML_ATTR_W(NumeroGuia)
  ZORBEL_XML_ATTR_W(LugarContrato)
  ZORBEL_XML_ATTR_W(CodigoTransportista)
  ZORBEL_XML_ATTR_W(RFCEmbarcador)
  ZORBEL_XML_ATTR_W(NumRegIdTribEmbarc)
  ZORBEL_XML_ATTR_W(ResidenciaFiscalEmbarc)
  ZORBEL_XML_ATTR_W(NombreEmbarcador)
};

class TXMLDerechosDePaso : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TipoDerechoDePaso)
  ZORBEL_XML_ATTR_W(KilometrajePagado)
};

class TXMLContenedor2 : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TipoContenedor)
  ZORBEL_XML_ATTR_W(PesoContenedorVacio)
  ZORBEL_XML_ATTR_W(PesoNetoMercancia)
};

class TXMLCarro : public TXMLNodeCollection<TXMLContenedor2> {
 public:
  ZORBEL_XML_ITEMS(TXMLCarro, "Contenedor")
  ZORBEL_XML_ATTR_W(TipoCarro)
  ZORBEL_XML_ATTR_W(MatriculaCarro)
  ZORBEL_XML_ATTR_W(GuiaCarro)
  ZORBEL_XML_ATTR_W(ToneladasNetasCarro)
};

using TXMLCarroList = TXMLNodeList<TXMLCarro>;
using TXMLDerechosDePasoList = TXMLNodeList<TXMLDerechosDePaso>;
class TXMLTransporteFerroviario : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TipoDeServicio)
  ZORBEL_XML_ATTR_W(TipoDeTrafico)
  ZORBEL_XML_ATTR_W(NombreAseg)
  ZORBEL_XML_ATTR_W(NumPolizaSeguro)
  ZORBEL_XML_LIST(TXMLDerechosDePasoList, DerechosDePaso)
  ZORBEL_XML_LIST(TXMLCarroList, Carro)
};

using TXMLMercanciaList = TXMLNodeList<TXMLMercancia>;
class TXMLMercancias : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(PesoBrutoTotal)
  ZORBEL_XML_ATTR_W(UnidadPeso)
  ZORBEL_XML_ATTR_W(PesoNetoTotal)
  ZORBEL_XML_ATTR_W(NumTotalMercancias)
  ZORBEL_XML_ATTR_W(CargoPorTasacion)
  ZORBEL_XML_LIST(TXMLMercanciaList, Mercancia)
  ZORBEL_XML_CHILD(TXMLAutotransporte, Autotransporte)
  ZORBEL_XML_CHILD(TXMLTransporteMaritimo, TransporteMaritimo)
  ZORBEL_XML_CHILD(TXMLTransporteAereo, TransporteAereo)
  ZORBEL_XML_CHILD(TXMLTransporteFerroviario, TransporteFerroviario)
};

class TXMLPartesTransporte : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(ParteTransporte)
};

class TXMLDomicilio2 : public TXMLNode {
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

using TXMLPartesTransporteList = TXMLNodeList<TXMLPartesTransporte>;
class TXMLTiposFigura : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(TipoFigura)
  ZORBEL_XML_ATTR_W(RFCFigura)
  ZORBEL_XML_ATTR_W(NumLicencia)
  ZORBEL_XML_ATTR_W(NombreFigura)
  ZORBEL_XML_ATTR_W(NumRegIdTribFigura)
  ZORBEL_XML_ATTR_W(ResidenciaFiscalFigura)
  ZORBEL_XML_LIST(TXMLPartesTransporteList, PartesTransporte)
  ZORBEL_XML_CHILD(TXMLDomicilio2, Domicilio)
};

class TXMLFiguraTransporte : public TXMLNodeCollection<TXMLTiposFigura> {
 public:
  ZORBEL_XML_ITEMS(TXMLFiguraTransporte, "TiposFigura")
};

class TXMLCartaPorte : public TXMLNode {
 public:
  using TXMLNode::TXMLNode;
  ZORBEL_XML_ATTR_W(Version)
  ZORBEL_XML_ATTR_W(TranspInternac)
  ZORBEL_XML_ATTR_W(EntradaSalidaMerc)
  ZORBEL_XML_ATTR_W(PaisOrigenDestino)
  ZORBEL_XML_ATTR_W(ViaEntradaSalida)
  ZORBEL_XML_ATTR_W(TotalDistRec)
  ZORBEL_XML_CHILD(TXMLUbicaciones, Ubicaciones)
  ZORBEL_XML_CHILD(TXMLMercancias, Mercancias)
  ZORBEL_XML_CHILD(TXMLFiguraTransporte, FiguraTransporte)
};

using IXMLDomicilio = TXMLDomicilio;
using IXMLUbicacion = TXMLUbicacion;
using IXMLUbicaciones = TXMLUbicaciones;
using IXMLPedimentos = TXMLPedimentos;
using IXMLGuiasIdentificacion = TXMLGuiasIdentificacion;
using IXMLCantidadTransporta = TXMLCantidadTransporta;
using IXMLDetalleMercancia = TXMLDetalleMercancia;
using IXMLMercancia = TXMLMercancia;
using IXMLIdentificacionVehicular = TXMLIdentificacionVehicular;
using IXMLSeguros = TXMLSeguros;
using IXMLRemolque = TXMLRemolque;
using IXMLRemolques = TXMLRemolques;
using IXMLAutotransporte = TXMLAutotransporte;
using IXMLContenedor = TXMLContenedor;
using IXMLTransporteMaritimo = TXMLTransporteMaritimo;
using IXMLTransporteAereo = TXMLTransporteAereo;
using IXMLDerechosDePaso = TXMLDerechosDePaso;
using IXMLContenedor2 = TXMLContenedor2;
using IXMLCarro = TXMLCarro;
using IXMLTransporteFerroviario = TXMLTransporteFerroviario;
using IXMLMercancias = TXMLMercancias;
using IXMLPartesTransporte = TXMLPartesTransporte;
using IXMLDomicilio2 = TXMLDomicilio2;
using IXMLTiposFigura = TXMLTiposFigura;
using IXMLFiguraTransporte = TXMLFiguraTransporte;
using IXMLCartaPorte = TXMLCartaPorte;
using IXMLCantidadTransportaList = TXMLCantidadTransportaList;
using IXMLCarroList = TXMLCarroList;
using IXMLDerechosDePasoList = TXMLDerechosDePasoList;
using IXMLGuiasIdentificacionList = TXMLGuiasIdentificacionList;
using IXMLMercanciaList = TXMLMercanciaList;
using IXMLPartesTransporteList = TXMLPartesTransporteList;
using IXMLPedimentosList = TXMLPedimentosList;

// Binds the root `CartaPorte` of `doc` (in any namespace) and returns it; an
// empty document gets a new `CartaPorte` root without namespace. Throws
// EXMLBindingError for another root.
IXMLCartaPorte GetCartaPorte(xml::Document& doc);

}  // namespace zorbel::cfdi::cartaporte20

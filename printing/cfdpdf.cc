#include "printing/cfdpdf.h"

#include "cfdi/holders.h"

namespace zorbel::printing {

namespace {

using cfdi::xml::Element;

// Rows of the seller or buyer band: the co-owners when the party declares a
// marital partnership ("Sí" or "Si", exactly), otherwise one row.
int FilasCopropiedad(const Element& notarios, std::string_view datos, std::string_view lista) {
  Element parte = notarios ? notarios.FirstChildSameNs(datos) : Element();
  if (!parte) return 1;
  std::string copro = parte.GetAttribute("CoproSocConyugalE");
  if (copro != "Sí" && copro != "Si") return 1;
  Element copropietarios = parte.FirstChildSameNs(lista);
  return copropietarios ? static_cast<int>(copropietarios.Children().size()) : 0;
}

void ColumnasParte(TDataConnection& c, std::string_view id) {
  c.WriteField(id, TTipoDato::integer, 8);
  c.WriteField("idfacturanotario", TTipoDato::integer, 8);
  c.WriteField("nombre", TTipoDato::string, 255);
  c.WriteField("appaterno", TTipoDato::string, 201);
  c.WriteField("apmaterno", TTipoDato::string, 201);
  c.WriteField("rfc", TTipoDato::string, 14);
  c.WriteField("curp", TTipoDato::string, 19);
  c.WriteField("porcentaje", TTipoDato::currency, 8);
}

}  // namespace

TPDFEngine::TPDFEngine() {
  auto bind = [this](void (TPDFEngine::*handler)(TDataConnection&)) {
    return [this, handler](TDataConnection& c) { (this->*handler)(c); };
  };
  RvDatasetConn.OnOpen = bind(&TPDFEngine::RvDatasetConnOpen);
  RvDatasetConn.OnGetCols = bind(&TPDFEngine::RvDatasetConnGetCols);
  RvDatasetConn.OnGetRow = bind(&TPDFEngine::RvDatasetConnGetRow);
  cxnComplPagos.OnOpen = bind(&TPDFEngine::cxnComplPagosOpen);
  cxnComplPagos.OnGetCols = bind(&TPDFEngine::cxnComplPagosGetCols);
  cxnComplPagos.OnGetRow = bind(&TPDFEngine::cxnComplPagosGetRow);
  cxnFacNotarios.OnOpen = bind(&TPDFEngine::cxnFacNotariosOpen);
  cxnFacNotarios.OnGetCols = bind(&TPDFEngine::cxnFacNotariosGetCols);
  cxnInmuebles.OnOpen = bind(&TPDFEngine::cxnInmueblesOpen);
  cxnInmuebles.OnGetCols = bind(&TPDFEngine::cxnInmueblesGetCols);
  cxnEnajenantes.OnOpen = bind(&TPDFEngine::cxnEnajenantesOpen);
  cxnEnajenantes.OnGetCols = bind(&TPDFEngine::cxnEnajenantesGetCols);
  cxnAdquirientes.OnOpen = bind(&TPDFEngine::cxnAdquirientesOpen);
  cxnAdquirientes.OnGetCols = bind(&TPDFEngine::cxnAdquirientesGetCols);
  cxnFacCartaPorte.OnOpen = bind(&TPDFEngine::cxnFacCartaPorteOpen);
  cxnFacCPAutotransporte.OnOpen = bind(&TPDFEngine::cxnFacCPAutotransporteOpen);
  cxnFacCPUbi.OnOpen = bind(&TPDFEngine::cxnFacCPUbiOpen);
  cxnFacCPFigTrans.OnOpen = bind(&TPDFEngine::cxnFacCPFigTransOpen);
  cxnFacCPMerc.OnOpen = bind(&TPDFEngine::cxnFacCPMercOpen);
}

TDataConnection* TPDFEngine::Conexion(std::string_view name) {
  for (TDataConnection* c :
       {&RvDatasetConn, &cxnComplPagos, &cxnPagosD, &cxnFacNotarios, &cxnInmuebles, &cxnEnajenantes,
        &cxnAdquirientes, &cxnFacCartaPorte, &cxnFacCPAutotransporte, &cxnFacCPUbi,
        &cxnFacCPFigTrans, &cxnFacCPMerc}) {
    if (c->Name() == name) return c;
  }
  return nullptr;
}

std::vector<Element> TPDFEngine::Complementos() const {
  if (!ComprobanteCopia) return {};
  Element complemento = ComprobanteCopia.FindChild("Complemento");
  return complemento ? complemento.Children() : std::vector<Element>();
}

Element TPDFEngine::NotariosPublicos() const {
  bool cargado = false;
  for (const Element& hijo : Complementos()) {
    if (hijo.QualifiedName().find("NotariosPublicos") == std::string::npos) continue;
    cfdi::NotariosPublicos().LoadElement(hijo);
    cargado = true;
  }
  return cargado ? cfdi::NotariosPublicos().Root().Element() : Element();
}

// --- Notary sections: band counts only; their rows carry no values. ----

void TPDFEngine::cxnFacNotariosOpen(TDataConnection& c) {
  c.SetDataRows(1);
}

void TPDFEngine::cxnFacNotariosGetCols(TDataConnection& c) {
  c.WriteField("clave", TTipoDato::string, 16);
  c.WriteField("descripcion", TTipoDato::string, 51);
  c.WriteField("idfactura", TTipoDato::integer, 8);
  c.WriteField("version", TTipoDato::string, 11);
  c.WriteField("idnotario", TTipoDato::integer, 8);
  c.WriteField("numnotario", TTipoDato::integer, 8);
  c.WriteField("nomnotario", TTipoDato::string, 201);
  c.WriteField("curp", TTipoDato::string, 19);
  c.WriteField("numnotaria", TTipoDato::integer, 8);
  c.WriteField("adscripcion", TTipoDato::string, 256);
  c.WriteField("fechafirma", TTipoDato::datetime, 8);
  c.WriteField("montooperacion", TTipoDato::currency, 8);
  c.WriteField("subtotal", TTipoDato::currency, 8);
  c.WriteField("iva", TTipoDato::currency, 8);
  c.WriteField("CoproSocConyugalE", TTipoDato::boolean, 2);
  c.WriteField("CoproSocConyugalA", TTipoDato::boolean, 2);
  c.WriteField("escopropiedadenaj", TTipoDato::string, 3);
  c.WriteField("escopropiedadadq", TTipoDato::string, 3);
}

void TPDFEngine::cxnInmueblesOpen(TDataConnection& c) {
  Element notarios = NotariosPublicos();
  if (!notarios) return;  // the engine's default of one row
  Element inmuebles = notarios.FirstChildSameNs("DescInmuebles");
  c.SetDataRows(inmuebles ? static_cast<int>(inmuebles.CountChildrenSameNs("DescInmueble")) : 0);
}

void TPDFEngine::cxnInmueblesGetCols(TDataConnection& c) {
  c.WriteField("idfacturanotarioinmueble", TTipoDato::integer, 8);
  c.WriteField("idfacturanotario", TTipoDato::integer, 8);
  c.WriteField("tipoinmueble", TTipoDato::string, 3);
  c.WriteField("desctipoinmueble", TTipoDato::string, 51);
  c.WriteField("calle", TTipoDato::string, 151);
  c.WriteField("numexterior", TTipoDato::string, 56);
  c.WriteField("numinterior", TTipoDato::string, 31);
  c.WriteField("colonia", TTipoDato::string, 101);
  c.WriteField("referencia", TTipoDato::string, 101);
  c.WriteField("municipio", TTipoDato::string, 101);
  c.WriteField("identidadsat", TTipoDato::integer, 8);
  c.WriteField("clave", TTipoDato::string, 3);
  c.WriteField("descripcion", TTipoDato::string, 51);
  c.WriteField("pais", TTipoDato::string, 4);
  c.WriteField("codigopostal", TTipoDato::string, 6);
  c.WriteField("localidad", TTipoDato::string, 101);
}

void TPDFEngine::cxnEnajenantesOpen(TDataConnection& c) {
  Element notarios = NotariosPublicos();
  if (!notarios) return;
  c.SetDataRows(FilasCopropiedad(notarios, "DatosEnajenante", "DatosEnajenantesCopSC"));
}

void TPDFEngine::cxnEnajenantesGetCols(TDataConnection& c) {
  ColumnasParte(c, "idfacturanotarioenajenante");
}

void TPDFEngine::cxnAdquirientesOpen(TDataConnection& c) {
  Element notarios = NotariosPublicos();
  if (!notarios) return;
  c.SetDataRows(FilasCopropiedad(notarios, "DatosAdquiriente", "DatosAdquirientesCopSC"));
}

void TPDFEngine::cxnAdquirientesGetCols(TDataConnection& c) {
  ColumnasParte(c, "idfacturanotarioadquiriente");
}

// --- Carta Porte sections: fixed band counts, no columns. ---------------

void TPDFEngine::cxnFacCartaPorteOpen(TDataConnection& c) {
  c.SetDataRows(1);
}
void TPDFEngine::cxnFacCPAutotransporteOpen(TDataConnection& c) {
  c.SetDataRows(1);
}
void TPDFEngine::cxnFacCPUbiOpen(TDataConnection& c) {
  c.SetDataRows(2);
}
void TPDFEngine::cxnFacCPFigTransOpen(TDataConnection& c) {
  c.SetDataRows(1);
}
void TPDFEngine::cxnFacCPMercOpen(TDataConnection& c) {
  c.SetDataRows(1);
}

}  // namespace zorbel::printing

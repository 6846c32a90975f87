#pragma once
// TPDFEngine: the PDF module of the printed representation. This part holds
// the data connections that feed the report (concept lines, related
// documents of a payment, and the band counts of the notary and Carta Porte
// sections) and the state they read: the bound copy of the stamped
// Comprobante and the version text that selects the column sets.
//
// The connections read `ComprobanteCopia` afresh on every request and load
// the complements they meet into the process-wide holders (cfdi/holders.h),
// so the last complement loaded stays in its holder. A holder that refuses
// a complement throws (cfdi::EXMLParseError, cfdi::EXMLBindingError) out of
// the request. Single-threaded, like the holders.

#include <string>
#include <string_view>
#include <vector>

#include "cfdi/cfdv3340.h"
#include "cfdi/xml.h"
#include "printing/conexiones.h"

namespace zorbel::printing {

class TPDFEngine {
 public:
  TPDFEngine();
  TPDFEngine(const TPDFEngine&) = delete;
  TPDFEngine& operator=(const TPDFEngine&) = delete;

  // Set by the caller before the report runs.
  cfdi::IXMLComprobante ComprobanteCopia;  // the stamped document's root
  std::string VersionCFDI;                 // "3.3" or "4.0"; any other text reads as "3.3"

  TDataConnection RvDatasetConn{"RvDatasetConn"};
  TDataConnection cxnComplPagos{"cxnComplPagos"};
  TDataConnection cxnPagosD{"cxnPagosD"};
  TDataConnection cxnFacNotarios{"cxnFacNotarios"};
  TDataConnection cxnInmuebles{"cxnInmuebles"};
  TDataConnection cxnEnajenantes{"cxnEnajenantes"};
  TDataConnection cxnAdquirientes{"cxnAdquirientes"};
  TDataConnection cxnFacCartaPorte{"cxnFacCartaPorte"};
  TDataConnection cxnFacCPAutotransporte{"cxnFacCPAutotransporte"};
  TDataConnection cxnFacCPUbi{"cxnFacCPUbi"};
  TDataConnection cxnFacCPFigTrans{"cxnFacCPFigTrans"};
  TDataConnection cxnFacCPMerc{"cxnFacCPMerc"};

  // The connection of that component name; nullptr for an unknown name.
  TDataConnection* Conexion(std::string_view name);

  // The `Pago` whose related documents `cxnComplPagos` lists (and whose
  // data the payment parameters show): the first `Pago` of the last
  // payments complement (a child of `Complemento` whose node name contains
  // "pago10" or "pago20"), after loading that complement into its holder.
  // The null handle when the document has no payments complement or it
  // holds no `Pago`.
  cfdi::xml::Element PagoImpreso() const;

 private:
  bool Version40() const { return VersionCFDI == "4.0"; }
  // The children of `Complemento` in document order (none without it).
  std::vector<cfdi::xml::Element> Complementos() const;
  // The last `NotariosPublicos` complement after loading it into its
  // holder; the null handle without one.
  cfdi::xml::Element NotariosPublicos() const;

  void RvDatasetConnOpen(TDataConnection& c);
  void RvDatasetConnGetCols(TDataConnection& c);
  void RvDatasetConnGetRow(TDataConnection& c);
  void cxnComplPagosOpen(TDataConnection& c);
  void cxnComplPagosGetCols(TDataConnection& c);
  void cxnComplPagosGetRow(TDataConnection& c);
  void cxnFacNotariosOpen(TDataConnection& c);
  void cxnFacNotariosGetCols(TDataConnection& c);
  void cxnInmueblesOpen(TDataConnection& c);
  void cxnInmueblesGetCols(TDataConnection& c);
  void cxnEnajenantesOpen(TDataConnection& c);
  void cxnEnajenantesGetCols(TDataConnection& c);
  void cxnAdquirientesOpen(TDataConnection& c);
  void cxnAdquirientesGetCols(TDataConnection& c);
  void cxnFacCartaPorteOpen(TDataConnection& c);
  void cxnFacCPAutotransporteOpen(TDataConnection& c);
  void cxnFacCPUbiOpen(TDataConnection& c);
  void cxnFacCPFigTransOpen(TDataConnection& c);
  void cxnFacCPMercOpen(TDataConnection& c);
};

}  // namespace zorbel::printing

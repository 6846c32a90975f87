#pragma once
// The complement holders: one object per complement type and thread, each
// with its own XML document and the bound root of the complement XML last
// loaded into it. A load replaces what the holder held before. The holders
// are shared by every walk of one thread that meets a complement; documents
// walked at once on other threads (the service's workers) use their own.

#include <string>
#include <string_view>

#include "cfdi/cartaporte20_intf.h"
#include "cfdi/cartaporte30_intf.h"
#include "cfdi/cartaporte31_intf.h"
#include "cfdi/complementocomexterior_intf.h"
#include "cfdi/complementopagos_intf.h"
#include "cfdi/complementopagos_intf2.h"
#include "cfdi/detallista_intf.h"
#include "cfdi/divisas_intf.h"
#include "cfdi/donat_intf.h"
#include "cfdi/iedu_intf.h"
#include "cfdi/implocal_intf.h"
#include "cfdi/notariospublicos_intf.h"
#include "cfdi/psgecfd_intf.h"
#include "cfdi/timbre_intf.h"
#include "cfdi/xml.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi {

template <class RootT, RootT (*Bind)(xml::Document&)>
class TComplementHolder {
 public:
  TComplementHolder() = default;
  TComplementHolder(const TComplementHolder&) = delete;
  TComplementHolder& operator=(const TComplementHolder&) = delete;

  xml::Document& XMLDoc() { return xml_doc_; }
  // The bound root of the complement last loaded (null before any load).
  RootT Root() const { return root_; }

  // Makes the complement XML text (UTF-8) the whole of XMLDoc and binds its
  // root. Throws EXMLParseError for text that does not parse and
  // EXMLBindingError for a root that is not this holder's complement.
  void LoadXML(std::string_view text) {
    std::string error;
    if (!xml_doc_.LoadXml(text, &error)) throw EXMLParseError(error);
    root_ = Bind(xml_doc_);
  }
  // The same for a complement element of another document, copied with the
  // namespace declarations it needs (no text round trip).
  void LoadElement(const xml::Element& element) {
    if (!xml_doc_.LoadElement(element)) throw EXMLParseError("No hay complemento que cargar");
    root_ = Bind(xml_doc_);
  }

 private:
  xml::Document xml_doc_;
  RootT root_;
};

class TPSGECFD : public TComplementHolder<psgecfd::IXMLPrestadoresDeServiciosDeCFD,
                                          &psgecfd::GetPrestadoresDeServiciosDeCFD> {};
class TDetallista
    : public TComplementHolder<detallista::IXMLdetallista, &detallista::Getdetallista> {};
class TImpuestoLocal
    : public TComplementHolder<implocal::IXMLImpuestosLocales, &implocal::GetImpuestosLocales> {};
class TDonatarias : public TComplementHolder<donat::IXMLDonatarias, &donat::GetDonatarias> {};
class TTimbre
    : public TComplementHolder<timbre::IXMLTimbreFiscalDigital, &timbre::GetTimbreFiscalDigital> {};
class TIedu : public TComplementHolder<iedu::IXMLinstEducativas, &iedu::GetinstEducativas> {};
class TDivisas : public TComplementHolder<divisas::IXMLDivisas, &divisas::GetDivisas> {};
class TNotariosPublicos : public TComplementHolder<notariospublicos::IXMLNotariosPublicos,
                                                   &notariospublicos::GetNotariosPublicos> {};
class TComplementoPagos : public TComplementHolder<pagos10::IXMLPagos, &pagos10::GetPagos> {};
class TComplementoPagos2 : public TComplementHolder<pagos20::IXMLPagos, &pagos20::GetPagos> {};
class TComplementoComExt
    : public TComplementHolder<comext11::IXMLComercioExterior, &comext11::GetComercioExterior> {};
class TCartaPorte20
    : public TComplementHolder<cartaporte20::IXMLCartaPorte, &cartaporte20::GetCartaPorte> {};
class TCartaPorte30
    : public TComplementHolder<cartaporte30::IXMLCartaPorte, &cartaporte30::GetCartaPorte> {};
class TCartaPorte31
    : public TComplementHolder<cartaporte31::IXMLCartaPorte, &cartaporte31::GetCartaPorte> {};

// This thread's instances, created on first use and kept to the end of
// the thread.
TPSGECFD& PSGECFD();
TDetallista& Detallista();
TImpuestoLocal& ImpuestoLocal();
TDonatarias& Donatarias();
TTimbre& Timbre();
TIedu& Iedu();
TDivisas& Divisas();
TNotariosPublicos& NotariosPublicos();
TComplementoPagos& ComplementoPagos();
TComplementoPagos2& ComplementoPagos2();
TComplementoComExt& ComplementoComExt();
TCartaPorte20& CartaPorte20();
TCartaPorte30& CartaPorte30();
TCartaPorte31& CartaPorte31();

}  // namespace zorbel::cfdi

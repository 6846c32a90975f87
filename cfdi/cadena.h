#pragma once
// The cadena original: the text that the seal signs. Every relevant value of
// a CFDI 3.3 or 4.0 document, in the order of the SAT's published
// transformation, each preceded by "|", the whole framed by "||". Also the
// cadena original of the SAT's stamp (TimbreFiscalDigital 1.1) and the lookup
// of a complement inside `Complemento`.
//
// Values are normalised field by field as the SAT's transform does: leading
// and trailing white space (blank, tab, CR, LF) vanish and every inner run of
// it becomes one blank. Texts are UTF-8, exactly as they stand in the XML
// after parsing ("&amp;" comes out as "&").
//
// The sequences are those of the SAT's transform, generated from it: a
// required field is always written, so an absent value leaves an empty
// position ("||"); an optional one is written when the attribute exists,
// even when empty. An absent element contributes nothing. A complement the
// transform does not know contributes its texts as they stand (usually
// nothing); ComplementosDesconocidos names such complements.
//
// None of these functions changes the document given: the cadena is computed
// on a private copy of the Comprobante element.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/xml.h"

namespace zorbel::cfdi {

// Version codes of the CFD document object for which a cadena exists.
inline constexpr int kCadenaVersion33 = 4;  // "3.3"
inline constexpr int kCadenaVersion40 = 5;  // "4.0"

// Raised when no cadena can be computed: the document text does not parse,
// its root is not the Comprobante of the version asked for, or the version
// has no cadena. The message is user-facing (Spanish); the text built so far
// is discarded.
class CadenaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The cadena original of `comprobante` (the document's root element) for
// version code `version_code` (kCadenaVersion33 or kCadenaVersion40).
// Throws CadenaError.
std::string CadenaOriginal(const xml::Element& comprobante, int version_code);

// The version code of a document's root for CadenaOriginal, taken from its
// namespace: CFDI 4.0 gives kCadenaVersion40, CFDI 3.x with Version "3.3"
// gives kCadenaVersion33. Throws CadenaError for anything else.
int CadenaVersion(const xml::Element& comprobante);

// The same from the document's XML text (UTF-8), its version by
// CadenaVersion. Throws CadenaError, also when the text does not parse.
std::string CadenaOriginalDeTexto(std::string_view xml_text);

// The complements of the document (children of `Complemento` and of any
// concept's `ComplementoConcepto`) for which the SAT's transform of its
// version has no template, each as "prefix:Name (namespace)"; the stamp
// (TimbreFiscalDigital) is not counted. Throws CadenaError as CadenaVersion.
std::vector<std::string> ComplementosDesconocidos(const xml::Element& comprobante);

// The last child of `Complemento` (of any `Complemento` element of the
// document) whose prefixed name contains `name`; the null handle when there
// is none. The handle points into the given document.
xml::Element FindComplement(const xml::Element& comprobante, std::string_view name);

// True when the document carries a TimbreFiscalDigital in `Complemento`.
bool IsStamped(const xml::Element& comprobante);

// The cadena original of the document's stamp: "||" Version "|" UUID "|"
// FechaTimbrado "|" RfcProvCertif ["|" Leyenda] "|" SelloCFD "|"
// NoCertificadoSAT "||", with Leyenda only when the stamp carries that
// attribute. Empty text when the document is not stamped.
std::string CadenaOriginalTimbre(const xml::Element& comprobante);

// The stamp's cadena from the document's XML text. Throws CadenaError when
// the text does not parse.
std::string CadenaOriginalTimbreDeTexto(std::string_view xml_text);

}  // namespace zorbel::cfdi

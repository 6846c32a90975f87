#pragma once
// The PAC's stamped document compared with the document sent: it must be
// that very document with one TimbreFiscalDigital added, nothing else.

#include <string>
#include <string_view>

namespace zorbel::cfdi {

// Checks `timbrado` (the stamped document as returned) against `enviado`
// (the document sent): both parse, the answer carries exactly one
// tfd:TimbreFiscalDigital, as a child of the Comprobante's Complemento, with
// only the stamp's own attributes (Version, UUID, FechaTimbrado,
// RfcProvCertif, Leyenda, SelloCFD, NoCertificadoSAT, SelloSAT,
// xsi:schemaLocation), Version 1.1, RfcProvCertif, NoCertificadoSAT and
// SelloSAT not empty, and no content; and without it (and without the
// Complemento, when the document sent had none and nothing else is left in
// it) the answer's tree is the sent one (xml::FirstDifference; declarations
// of the stamp's and the schema-instance namespaces may be added). Returns
// the empty text when it passes, else the reason, a Spanish sentence ending
// in ". ". Never throws.
std::string RevisarTimbreAgregado(std::string_view enviado, std::string_view timbrado);

}  // namespace zorbel::cfdi

#pragma once
// TCFD: one invoice document with the CFD/CFDI version it follows and its
// bound `Comprobante` root.
//
// Version codes: 0 "2.0", 1 "2.2", 2 "3.0", 3 "3.2", 4 "3.3", 5 "4.0".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "cfdi/cfdv3340.h"
#include "cfdi/xml.h"

namespace zorbel::cfdi {

inline constexpr uint8_t kCfd20 = 0;
inline constexpr uint8_t kCfd22 = 1;
inline constexpr uint8_t kCfdi30 = 2;
inline constexpr uint8_t kCfdi32 = 3;
inline constexpr uint8_t kCfdi33 = 4;
inline constexpr uint8_t kCfdi40 = 5;

// The version text of a code ("2.0" ... "4.0"); empty for codes above 5.
std::string_view VersionText(uint8_t code);

// The stamp (TimbreFiscalDigital) of a document, read as values: each
// attribute in its stamp 1.1 spelling, or, when that is absent, in its 1.0
// spelling (`version`, `selloCFD`, `noCertificadoSAT`, `selloSAT`); empty
// when neither is there.
struct DatosTimbre {
  std::string Version, UUID, FechaTimbrado, RfcProvCertif, Leyenda, SelloCFD, NoCertificadoSAT,
      SelloSAT;
};

class TCFD {
 public:
  // A document holding a new empty root of that version: the root element
  // (`Comprobante` in the CFD 2.x default namespace for codes 0 and 1,
  // `cfdi:Comprobante` otherwise), then, in this order, `xmlns:xs` (codes 4
  // and 5 only), `xmlns:xsi`, `xsi:schemaLocation` and the version
  // attribute (`version` up to code 3, `Version` from 4). Throws
  // std::invalid_argument for a code above 5.
  explicit TCFD(uint8_t version_code);

  TCFD(const TCFD&) = delete;
  TCFD& operator=(const TCFD&) = delete;

  xml::Document& Document() { return document_; }
  const xml::Document& Document() const { return document_; }
  IXMLComprobante Root() const { return root_; }
  uint8_t VersionCode() const { return version_code_; }

  // Loads an invoice file (its lines joined by CR LF), detects its version
  // and rebinds Root. False for a missing file, unparsable XML or a root
  // that no tried binding accepts; never throws. On false, VersionCode and
  // Root keep whatever state the failing step left.
  bool LoadFile(const std::filesystem::path& path);
  // The same for XML text in memory (the stamped invoice of the PAC).
  // Code 4 binds as 3.x (then 2.x), code 5 as 4.0; other codes keep Root
  // until the version read from it tells the code. Never throws.
  bool LoadXML(std::string_view text);

  // The message of the last failed load (parser or binding), for logs.
  const std::string& LastError() const { return last_error_; }

  // Cadena original (cfdi/cadena.h, defined in cadena_cfd.cc). The
  // document's, for codes 4 and 5; throws CadenaError for other codes or a
  // complement that is not what its name says. The document is not changed.
  std::string CadenaOriginal() const;
  // The stamp's cadena; empty text when the document carries no stamp.
  std::string CadenaOriginalTimbre() const;
  // The document's stamp: the last child of a `Complemento` whose prefixed
  // name contains "TimbreFiscalDigital"; nothing when there is none. Throws
  // EXMLBindingError when such a child is not the stamp (another local name
  // or namespace), as the stamp's binding does. Reads only: no holder is
  // loaded and the document is not changed.
  std::optional<DatosTimbre> LeerTimbre() const;
  // True when a child of `Complemento` has a prefixed name containing
  // `name`; for the names of the holders that the lookup serves
  // ("PrestadoresDeServiciosDeCFD", "detallista", "ImpuestosLocales",
  // "Donatarias", "Divisas", "NotariosPublicos", "TimbreFiscalDigital")
  // every such child is loaded into the holder in turn, so the holder ends
  // with the last one. Holder errors propagate.
  bool FindComplement(std::string_view name) const;
  // True when the document carries a stamp (LeerTimbre finds one); throws
  // as LeerTimbre. Loads no holder.
  bool IsStamped() const;

 private:
  // Steps shared by both loads: reads the version through Root (spelling
  // of the current code) and, on a known version, sets the code and
  // rebinds Root on the loaded document. Throws on a failed binding.
  void DetectVersionAndRebind();

  xml::Document document_;
  IXMLComprobante root_;
  uint8_t version_code_;
  std::string last_error_;
};

}  // namespace zorbel::cfdi

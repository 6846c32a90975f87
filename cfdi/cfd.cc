#include "cfdi/cfd.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "util/ruta.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::cfdi {

namespace {

struct VersionInfo {
  std::string_view text;
  std::string_view root;  // the root element as created
  std::string_view ns;
  std::string_view schema;  // published address of the schema file
};

constexpr std::array<VersionInfo, 6> kVersions = {{
    {"2.0", "Comprobante", kNsCfd2, "http://www.sat.gob.mx/sitio_internet/cfd/2/cfdv2.xsd"},
    {"2.2", "Comprobante", kNsCfd2, "http://www.sat.gob.mx/sitio_internet/cfd/2/cfdv22.xsd"},
    {"3.0", "cfdi:Comprobante", kNsCfdi3, "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv3.xsd"},
    {"3.2", "cfdi:Comprobante", kNsCfdi3, "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd"},
    {"3.3", "cfdi:Comprobante", kNsCfdi3, "http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd"},
    {"4.0", "cfdi:Comprobante", kNsCfdi4, "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd"},
}};

IXMLComprobante BindForCode(xml::Document& doc, uint8_t code) {
  if (code <= kCfd22) return GetComprobanteCfd2(doc);
  if (code <= kCfdi33) return GetComprobanteCfd3(doc);
  return GetComprobanteCfd4(doc);
}

// Files are read as the platform's text lists read them: UTF-8 when the
// bytes are UTF-8, the Windows code page otherwise.
bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t extra = c < 0x80             ? 0
                   : (c & 0xE0) == 0xC0 ? 1
                   : (c & 0xF0) == 0xE0 ? 2
                   : (c & 0xF8) == 0xF0 ? 3
                                        : 4;
    if (extra == 4 || i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

// The version written in the text: the three characters right after the
// first `Version="` found from the 18th character on.
std::string SniffVersion(std::string_view text) {
  if (text.size() <= 17) return {};
  size_t at = text.find("Version", 17);
  if (at == std::string_view::npos || at + 9 >= text.size()) return {};
  return util::Trim(text.substr(at + 9, 3));
}

}  // namespace

std::string_view VersionText(uint8_t code) {
  return code < kVersions.size() ? kVersions[code].text : std::string_view();
}

TCFD::TCFD(uint8_t version_code) : version_code_(version_code) {
  if (version_code >= kVersions.size()) {
    throw std::invalid_argument("Código de versión de CFD desconocido: " +
                                std::to_string(version_code));
  }
  const VersionInfo& v = kVersions[version_code];
  std::string prefix = version_code <= kCfd22 ? "xmlns" : "xmlns:cfdi";
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + std::string(v.root) + " " +
                     prefix + "=\"" + std::string(v.ns) + "\"/>";
  std::string error;
  if (!document_.LoadXml(text, &error)) throw std::logic_error(error);
  root_ = BindForCode(document_, version_code);
  if (version_code >= kCfdi33) root_.DeclareNamespace("xs", xml::kXmlSchemaNs);
  root_.DeclareNamespace("xsi", xml::kXmlSchemaInstanceNs);
  root_.SetAttribute("xsi:schemaLocation", std::string(v.ns) + " " + std::string(v.schema));
  if (version_code >= kCfdi33) {
    root_.Set_Version(v.text);
  } else {
    root_.Set_version(v.text);
  }
}

void TCFD::DetectVersionAndRebind() {
  std::string version;
  if (version_code_ == kCfdi32) {
    version = root_.version();
  } else if (version_code_ >= kCfdi33) {
    version = root_.Version();
  }
  for (uint8_t code = 0; code < kVersions.size(); ++code) {
    if (version == kVersions[code].text) {
      version_code_ = code;
      root_ = BindForCode(document_, code);
      return;
    }
  }
}

bool TCFD::LoadFile(const std::filesystem::path& path) {
  last_error_.clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    last_error_ = "No existe el archivo " + util::Utf8DeRuta(path);
    return false;
  }
  std::string text;
  if (std::filesystem::file_size(path, ec) > xml::kMaxDocumentBytes) {
    last_error_ = "El documento XML excede el tamaño máximo permitido";
    return false;
  }
  // A document that fails to load is left inactive, as an unparsable text
  // leaves the platform's document.
  std::optional<std::string> read = util::ReadTextFile(path);
  if (read) text = IsUtf8(*read) ? std::move(*read) : util::Cp1252ToUtf8(*read);
  if (!read || !document_.LoadXml(text, &last_error_)) {
    if (!read) last_error_ = "No se pudo leer el archivo " + util::Utf8DeRuta(path);
    document_ = xml::Document();
  }
  if (!document_.Active()) return false;
  try {
    std::string sniffed = SniffVersion(text);
    if (sniffed == "3.3" || sniffed == "4.0") {
      auto first = sniffed == "3.3" ? &GetComprobanteCfd3 : &GetComprobanteCfd4;
      auto second = sniffed == "3.3" ? &GetComprobanteCfd4 : &GetComprobanteCfd3;
      try {
        root_ = first(document_);
      } catch (const EXMLBindingError&) {
        root_ = second(document_);
      }
    }
    DetectVersionAndRebind();
    return true;
  } catch (const std::exception& e) {
    last_error_ = e.what();
    return false;
  }
}

bool TCFD::LoadXML(std::string_view text) {
  last_error_.clear();
  try {
    if (!document_.LoadXml(text, &last_error_)) {
      document_ = xml::Document();
      return false;
    }
    if (version_code_ == kCfdi33) {
      try {
        root_ = GetComprobanteCfd3(document_);
      } catch (const EXMLBindingError&) {
        root_ = GetComprobanteCfd2(document_);
      }
    } else if (version_code_ == kCfdi40) {
      root_ = GetComprobanteCfd4(document_);
    }
    DetectVersionAndRebind();
    return true;
  } catch (const std::exception& e) {
    last_error_ = e.what();
    return false;
  }
}

}  // namespace zorbel::cfdi

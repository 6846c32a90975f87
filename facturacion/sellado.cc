#include "facturacion/sellado.h"

#include "crypto/sello.h"

namespace zorbel::facturacion {

namespace {

// The document as the seal sees it. The attributes are written with the
// spelling of the document's version (lower case up to 3.2).
class DocumentoCfd final : public crypto::DocumentoSellable {
 public:
  explicit DocumentoCfd(cfdi::TCFD& cfd) : cfd_(cfd), actual_(cfd.VersionCode() >= cfdi::kCfdi33) {}

  std::string Version() const override {
    std::string v = actual_ ? cfd_.Root().Version() : std::string();
    return v.empty() ? std::string(cfdi::VersionText(cfd_.VersionCode())) : v;
  }
  void SetNoCertificado(const std::string& value) override {
    actual_ ? cfd_.Root().Set_NoCertificado(value) : cfd_.Root().Set_noCertificado(value);
  }
  void SetCertificado(const std::string& value) override {
    actual_ ? cfd_.Root().Set_Certificado(value) : cfd_.Root().Set_certificado(value);
  }
  void SetSello(const std::string& value) override {
    actual_ ? cfd_.Root().Set_Sello(value) : cfd_.Root().Set_sello(value);
  }
  // Texts are UTF-8 inside the program, so the cadena is already the byte
  // sequence that gets signed.
  std::string CadenaOriginal() override { return cfd_.CadenaOriginal(); }

 private:
  cfdi::TCFD& cfd_;
  bool actual_;  // 3.3 and 4.0 spell the attributes with a capital
};

}  // namespace

std::string SealDocument(cfdi::TCFD& cfd, const std::filesystem::path& certificado,
                         const crypto::LlaveAbierta& llave) {
  DocumentoCfd documento(cfd);
  return crypto::SealDocument(documento, certificado, llave);
}

std::string SealDocument(cfdi::TCFD& cfd, const crypto::TX509Certificate& certificado,
                         const crypto::LlaveAbierta& llave) {
  DocumentoCfd documento(cfd);
  return crypto::SealDocument(documento, certificado, llave);
}

std::string SealDocument(cfdi::TCFD& cfd, const std::filesystem::path& certificado,
                         const std::filesystem::path& llave, std::string_view clave) {
  DocumentoCfd documento(cfd);
  return crypto::SealDocument(documento, certificado, llave, clave);
}

}  // namespace zorbel::facturacion

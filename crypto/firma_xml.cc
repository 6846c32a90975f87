#include "crypto/firma_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "crypto/excepciones.h"

namespace zorbel::crypto {
namespace {

// The library writes its diagnostics to stderr unless told otherwise; a
// failure is reported by our own sentence instead.
void Callar(const char*, int, const char*, const char*, const char*, int, const char*) {}

bool Iniciar() {
  static std::once_flag una_vez;
  static bool lista = false;
  std::call_once(una_vez, [] {
    xmlInitParser();
    if (xmlSecInit() < 0) return;
    if (xmlSecCheckVersion() != 1) return;
    if (xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0) return;
    if (!std::getenv("ZORBEL_XMLSEC_DEBUG")) xmlSecErrorsSetCallback(Callar);
    // No line feeds between the signature's elements and none inside the
    // Base64 texts: the document is sent as one line.
    xmlSecSetDefaultLineFeed(reinterpret_cast<const xmlChar*>(""));
    xmlSecBase64SetDefaultLineSize(1 << 24);
    lista = true;
  });
  return lista;
}

struct LiberarDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct LiberarCtx {
  void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); }
};
struct LiberarKey {
  void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); }
};
struct LiberarMngr {
  void operator()(xmlSecKeysMngr* m) const { xmlSecKeysMngrDestroy(m); }
};
using DocPtr = std::unique_ptr<xmlDoc, LiberarDoc>;

DocPtr Leer(std::string_view xml) {
  if (xml.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  return DocPtr(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                              XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

std::string Escribir(xmlDoc* doc) {
  xmlChar* texto = nullptr;
  int largo = 0;
  xmlDocDumpMemoryEnc(doc, &texto, &largo, "UTF-8");
  std::string out(reinterpret_cast<const char*>(texto), static_cast<size_t>(largo));
  xmlFree(texto);
  return out;
}

constexpr xmlChar kEnvolvente[] = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

bool Es(const xmlNode* n, const xmlChar* nombre) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, nombre) &&
         n->ns != nullptr && xmlStrEqual(n->ns->href, xmlSecDSigNs);
}

const xmlNode* Hijo(const xmlNode* n, const xmlChar* nombre) {
  for (const xmlNode* c = n ? n->children : nullptr; c != nullptr; c = c->next) {
    if (Es(c, nombre)) return c;
  }
  return nullptr;
}

int Contar(const xmlNode* n, const xmlChar* nombre) {
  int k = 0;
  for (const xmlNode* c = n ? n->children : nullptr; c != nullptr; c = c->next) k += Es(c, nombre);
  return k;
}

// Every Signature element anywhere in the tree.
int ContarFirmas(const xmlNode* n) {
  int k = 0;
  for (; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    k += Es(n, xmlSecNodeSignature) + ContarFirmas(n->children);
  }
  return k;
}

// The certificate's issuer in the form of RFC 4514 and its serial number as
// a decimal integer, as XML-DSig's X509IssuerSerial writes them.
std::string NombreEmisor(const TX509Certificate& cert) {
  std::string out;
  BIO* mem = BIO_new(BIO_s_mem());
  if (mem == nullptr || cert.Handle() == nullptr) {
    BIO_free(mem);
    return out;
  }
  if (X509_NAME_print_ex(mem, X509_get_issuer_name(cert.Handle()), 0, XN_FLAG_RFC2253) >= 0) {
    char* datos = nullptr;
    const long largo = BIO_get_mem_data(mem, &datos);
    if (largo > 0) out.assign(datos, static_cast<size_t>(largo));
  }
  BIO_free(mem);
  return out;
}

std::string SerieDecimal(const TX509Certificate& cert) {
  std::string out;
  if (cert.Handle() == nullptr) return out;
  BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.Handle()), nullptr);
  char* texto = bn ? BN_bn2dec(bn) : nullptr;
  if (texto != nullptr) out = texto;
  OPENSSL_free(texto);
  BN_free(bn);
  return out;
}

}  // namespace

std::string FirmarXmlEnvolvente(std::string_view xml, const LlaveAbierta& llave,
                                const TX509Certificate& certificado) {
  if (!Iniciar()) throw Exception("No se pudo iniciar la biblioteca de firmas XML.");
  if (!llave.key_) throw Exception("No hay llave privada abierta");
  if (!llave.CorrespondeA(certificado)) {
    throw Exception("La llave privada no corresponde al certificado.");
  }
  DocPtr doc = Leer(xml);
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    throw Exception("El documento por firmar no es XML.");
  }
  const char* kError = "Error al firmar: la llave privada no pudo firmar el documento XML.";
  xmlNode* firma = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
                                             xmlSecTransformRsaSha1Id, nullptr);
  if (firma == nullptr) throw Exception(kError);
  xmlAddChild(xmlDocGetRootElement(doc.get()), firma);
  xmlNode* ref = xmlSecTmplSignatureAddReference(firma, xmlSecTransformSha1Id, nullptr,
                                                 reinterpret_cast<const xmlChar*>(""), nullptr);
  xmlNode* info = xmlSecTmplSignatureEnsureKeyInfo(firma, nullptr);
  xmlNode* x509 = info ? xmlSecTmplKeyInfoAddX509Data(info) : nullptr;
  xmlNode* emisor_serie = x509 ? xmlSecTmplX509DataAddIssuerSerial(x509) : nullptr;
  if (ref == nullptr ||
      xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) == nullptr ||
      emisor_serie == nullptr ||
      xmlSecTmplX509IssuerSerialAddIssuerName(
          emisor_serie, reinterpret_cast<const xmlChar*>(NombreEmisor(certificado).c_str())) ==
          nullptr ||
      xmlSecTmplX509IssuerSerialAddSerialNumber(
          emisor_serie, reinterpret_cast<const xmlChar*>(SerieDecimal(certificado).c_str())) ==
          nullptr ||
      xmlSecTmplX509DataAddCertificate(x509) == nullptr) {
    throw Exception(kError);
  }

  std::unique_ptr<xmlSecKey, LiberarKey> key(xmlSecKeyCreate());
  EVP_PKEY* copia = llave.key_.get();
  if (!key || EVP_PKEY_up_ref(copia) != 1) throw Exception(kError);
  xmlSecKeyData* datos = xmlSecOpenSSLEvpKeyAdopt(copia);
  if (datos == nullptr) {
    EVP_PKEY_free(copia);
    throw Exception(kError);
  }
  if (xmlSecKeySetValue(key.get(), datos) < 0) {
    xmlSecKeyDataDestroy(datos);
    throw Exception(kError);
  }
  const std::string der = certificado.ContentDer();
  if (xmlSecCryptoAppKeyCertLoadMemory(key.get(), reinterpret_cast<const xmlSecByte*>(der.data()),
                                       static_cast<xmlSecSize>(der.size()),
                                       xmlSecKeyDataFormatDer) < 0) {
    throw Exception(kError);
  }
  std::unique_ptr<xmlSecDSigCtx, LiberarCtx> ctx(xmlSecDSigCtxCreate(nullptr));
  if (!ctx) throw Exception(kError);
  ctx->signKey = key.release();  // the context destroys it
  if (xmlSecDSigCtxSign(ctx.get(), firma) < 0) {
    ERR_clear_error();
    throw Exception(kError);
  }
  return Escribir(doc.get());
}

FirmaXmlRevisada RevisarFirmaXmlEnvolvente(std::string_view xml) noexcept {
  FirmaXmlRevisada r;
  try {
    if (!Iniciar()) {
      r.error = "No se pudo iniciar la biblioteca de firmas XML.";
      return r;
    }
    DocPtr doc = Leer(xml);
    xmlNode* raiz = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (raiz == nullptr) {
      r.error = "El documento no es XML.";
      return r;
    }
    xmlNode* firma = xmlGetLastChild(raiz);
    while (firma != nullptr && firma->type != XML_ELEMENT_NODE) firma = firma->prev;
    if (ContarFirmas(raiz) == 0) {
      r.error = "El documento no está firmado.";
      return r;
    }
    const xmlNode* signed_info = Hijo(firma, xmlSecNodeSignedInfo);
    const xmlNode* ref = Hijo(signed_info, xmlSecNodeReference);
    const xmlNode* transforms = Hijo(ref, xmlSecNodeTransforms);
    const xmlNode* transform = Hijo(transforms, xmlSecNodeTransform);
    xmlChar* uri = ref ? xmlGetProp(ref, xmlSecAttrURI) : nullptr;
    xmlChar* algoritmo = transform ? xmlGetProp(transform, xmlSecAttrAlgorithm) : nullptr;
    const bool forma = ContarFirmas(raiz) == 1 && Es(firma, xmlSecNodeSignature) &&
                       Contar(signed_info, xmlSecNodeReference) == 1 && uri != nullptr &&
                       uri[0] == '\0' && Contar(transforms, xmlSecNodeTransform) == 1 &&
                       algoritmo != nullptr && xmlStrEqual(algoritmo, kEnvolvente);
    xmlFree(uri);
    xmlFree(algoritmo);
    if (!forma) {
      r.error = "La firma del documento no cubre el documento entero.";
      return r;
    }
    std::unique_ptr<xmlSecKeysMngr, LiberarMngr> mngr(xmlSecKeysMngrCreate());
    if (!mngr || xmlSecCryptoAppDefaultKeysMngrInit(mngr.get()) < 0) {
      r.error = "No se pudo iniciar la biblioteca de firmas XML.";
      return r;
    }
    std::unique_ptr<xmlSecDSigCtx, LiberarCtx> ctx(xmlSecDSigCtxCreate(mngr.get()));
    if (!ctx) {
      r.error = "No se pudo iniciar la biblioteca de firmas XML.";
      return r;
    }
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty;
    if (xmlSecDSigCtxVerify(ctx.get(), firma) < 0 || ctx->status != xmlSecDSigStatusSucceeded) {
      ERR_clear_error();
      r.error = "La firma del documento no es válida.";
      return r;
    }
    const xmlNode* cert =
        Hijo(Hijo(Hijo(firma, xmlSecNodeKeyInfo), xmlSecNodeX509Data), xmlSecNodeX509Certificate);
    xmlChar* texto = cert ? xmlNodeGetContent(cert) : nullptr;
    if (texto == nullptr) {
      r.error = "La firma del documento no trae el certificado.";
      return r;
    }
    for (const xmlChar* c = texto; *c; ++c) {
      if (*c != ' ' && *c != '\n' && *c != '\r' && *c != '\t') r.certificado_base64 += char(*c);
    }
    xmlFree(texto);
    r.valida = true;
  } catch (...) {
    r = FirmaXmlRevisada{};
    r.error = "La firma del documento no es válida.";
  }
  return r;
}

}  // namespace zorbel::crypto

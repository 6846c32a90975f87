// The smoke check of scripts/windows: linked statically against the
// libraries built for Windows and run under wine, it parses UTF-8 XML,
// signs and verifies with RSA-2048 and SHA-256, starts the XML signature
// library on OpenSSL, stores and reads back a row through SOCI in SQLite, and
// writes a PDF page. It prints "ok" and exits 0, or names what failed.
#include <hpdf.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <xmlsec/crypto.h>
#include <xmlsec/xmlsec.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Returns 1 so that main can hand the result straight back as the exit status after naming the
// failed check.
int fail(const char* what) {
  std::fprintf(stderr, "FAILED: %s\n", what);
  return 1;
}

bool xml_ok() {
  const char text[] = "<a nombre=\"Ñandú\">Facturación</a>";
  // The length drops the terminating NUL, and XML_PARSE_NONET keeps the parser off the network.
  xmlDocPtr doc = xmlReadMemory(text, sizeof text - 1, "humo.xml", "UTF-8", XML_PARSE_NONET);
  if (doc == nullptr) return false;
  xmlChar* name = xmlGetProp(xmlDocGetRootElement(doc), BAD_CAST "nombre");
  // libxml2 returns UTF-8, so this byte comparison passes only when the literal is also compiled
  // as UTF-8 bytes.
  bool ok = name != nullptr && std::strcmp(reinterpret_cast<char*>(name), "Ñandú") == 0;
  xmlFree(name);
  xmlFreeDoc(doc);
  return ok;
}

bool signature_ok() {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  if (key == nullptr) return false;
  const unsigned char data[] = "||4.0|A|1|2026-12-14T00:00:00||";
  // A 2048-bit key gives a 256-byte signature, which the chain below checks through sig_len.
  unsigned char sig[512];
  size_t sig_len = sizeof sig;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The && chain stops at the first step that does not return 1, so later steps run only after
  // earlier ones succeed.
  bool ok = EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestSign(ctx, sig, &sig_len, data, sizeof data - 1) == 1 && sig_len == 256 &&
            EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
            EVP_DigestVerify(ctx, sig, sig_len, data, sizeof data - 1) == 1;
  // Flipping one bit must make verification fail, which proves the check can reject a bad
  // signature.
  sig[0] ^= 1;
  ok = ok && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
       EVP_DigestVerify(ctx, sig, sig_len, data, sizeof data - 1) != 1;
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

bool xmlsec_ok() {
  // Each init runs only if the previous one returned 0, and shutdown goes in the reverse order.
  bool ok = xmlSecInit() == 0 && xmlSecCryptoAppInit(nullptr) == 0 && xmlSecCryptoInit() == 0;
  if (ok) {
    xmlSecCryptoShutdown();
    xmlSecCryptoAppShutdown();
    xmlSecShutdown();
  }
  return ok;
}

bool database_ok() {
  // The in-memory database is gone when the session leaves scope.
  soci::session sql(*soci::factory_sqlite3(), "db=:memory:");
  sql << "CREATE TABLE t (clave TEXT PRIMARY KEY, importe INTEGER NOT NULL)";
  std::string clave = "ÑANDÚ";
  sql << "INSERT INTO t (clave, importe) VALUES (:c, :i)", soci::use(clave), soci::use(11600);
  int importe = 0;
  // If no row matches, importe stays 0 and the comparison fails.
  sql << "SELECT importe FROM t WHERE clave = :c", soci::use(clave), soci::into(importe);
  return importe == 11600;
}

bool pdf_ok() {
  HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
  if (pdf == nullptr) return false;
  HPDF_Page page = HPDF_AddPage(pdf);
  // The document is saved to an in-memory stream, and its size must exceed 100 bytes.
  bool ok = page != nullptr && HPDF_SaveToStream(pdf) == HPDF_OK && HPDF_GetStreamSize(pdf) > 100;
  HPDF_Free(pdf);
  return ok;
}

}  // namespace

int main() {
  if (!xml_ok()) return fail("libxml2: parsing UTF-8 XML");
  if (!signature_ok()) return fail("OpenSSL: RSA-2048 SHA-256 signature");
  if (!xmlsec_ok()) return fail("xmlsec1: starting on OpenSSL");
  // SOCI reports errors by throwing, while the other checks return false.
  try {
    if (!database_ok()) return fail("SOCI + SQLite: the row read back differs");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "FAILED: SOCI + SQLite: %s\n", e.what());
    return 1;
  }
  if (!pdf_ok()) return fail("libharu: writing a page");
  std::puts("ok");
  return 0;
}

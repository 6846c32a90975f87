#include "crypto/fixtures_test.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

#include "rutas_compilacion.h"
#include "util/plataforma.h"

namespace zorbel::crypto::testing {

namespace fs = std::filesystem;

std::string Quote(const fs::path& p) {
  std::string out = "'";
  for (char c : p.string()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::optional<std::string> RunCommand(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("(" + command + ") 2>/dev/null").c_str(), "r"),
                                             pclose);
  if (!pipe) return std::nullopt;
  std::string out;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  const int status = pclose(pipe.release());
  if (status != 0) return std::nullopt;
  return out;
}

namespace {

void Must(const std::string& command) {
  if (!RunCommand(command)) {
    ADD_FAILURE() << "command failed: " << command;
    std::abort();
  }
}

void WriteText(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// A self-signed certificate of key_pem with the given serial and extensions.
fs::path MakeCertificate(const Fixtures& f, const std::string& name, const std::string& serial,
                         const std::string& extensions) {
  const fs::path ext = f.dir / (name + ".ext");
  WriteText(ext, "[e]\n" + extensions);
  const fs::path csr = f.dir / (name + ".csr");
  const fs::path cer = f.dir / (name + ".cer");
  Must("openssl req -new -key " + Quote(f.key_pem) + " -subj '/CN=Prueba " + name +
       "/O=Pruebas/OU=Sucursal 1' -out " + Quote(csr));
  Must("openssl x509 -req -in " + Quote(csr) + " -signkey " + Quote(f.key_pem) +
       " -sha256 -days 10000 -set_serial " + serial + " -extfile " + Quote(ext) +
       " -extensions e -outform DER -out " + Quote(cer));
  return cer;
}

std::string HexOf(const std::string& ascii) {
  static const char* digits = "0123456789ABCDEF";
  std::string out = "0x";
  for (unsigned char c : ascii) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

Fixtures Make() {
  Fixtures f;
  static int n = 0;
  f.dir = fs::temp_directory_path() /
          ("zorbel-crypto-" + std::to_string(util::IdDeEsteProceso()) + "-" + std::to_string(n++));
  fs::create_directories(f.dir);
  f.key_pem = f.dir / "llave.pem";
  f.other_key_pem = f.dir / "otra.pem";
  Must("openssl genrsa -out " + Quote(f.key_pem) + " 2048");
  Must("openssl genrsa -out " + Quote(f.other_key_pem) + " 2048");

  const std::string csd_usage = "keyUsage=critical,digitalSignature,nonRepudiation\n";
  f.csd_der = MakeCertificate(f, "csd", HexOf("30001000000500003416"),
                              "basicConstraints=critical,CA:FALSE\n" + csd_usage);
  f.fiel_der = MakeCertificate(
      f, "fiel", HexOf("30001000000500003415"),
      "keyUsage=critical,digitalSignature,nonRepudiation,dataEncipherment,keyAgreement\n"
      "extendedKeyUsage=emailProtection,clientAuth\n");
  f.mixed_der = MakeCertificate(f, "mixto", HexOf("30001000000500009999"),
                                csd_usage + "extendedKeyUsage=clientAuth\n");
  f.short_serial_der = MakeCertificate(f, "corto", HexOf("123"), csd_usage);
  f.zero_serial_der = MakeCertificate(f, "cero", "0x3132003334", csd_usage);
  f.long_serial_der = MakeCertificate(f, "largo", HexOf("3000100000050000341699"), csd_usage);

  f.csd_pem = f.dir / "csd_pem.cer";
  Must("openssl x509 -inform DER -in " + Quote(f.csd_der) + " -out " + Quote(f.csd_pem));
  f.csd_p12 = f.dir / "csd.p12";
  Must("openssl pkcs12 -export -in " + Quote(f.csd_pem) + " -inkey " + Quote(f.key_pem) +
       " -passout pass: -out " + Quote(f.csd_p12));

  const std::string topk8 = "openssl pkcs8 -topk8 -outform DER -in ";
  f.key_des3 = f.dir / "des3.key";
  Must(topk8 + Quote(f.key_pem) + " -v2 des3 -iter 2048 -passout pass:12345678a -out " +
       Quote(f.key_des3));
  f.key_aes = f.dir / "aes.key";
  Must(topk8 + Quote(f.key_pem) + " -v2 aes-256-cbc -passout pass:12345678a -out " +
       Quote(f.key_aes));
  const fs::path legacy = f.dir / "rc2.key";
  if (RunCommand(topk8 + Quote(f.key_pem) +
                 " -provider legacy -provider default -v1 PBE-SHA1-RC2-40"
                 " -passout pass:12345678a -out " +
                 Quote(legacy))) {
    f.key_legacy = legacy;
  }
  f.key_blank_password = f.dir / "blanco.key";
  Must(topk8 + Quote(f.key_pem) + " -v2 des3 -passout 'pass:clave ' -out " +
       Quote(f.key_blank_password));
  f.other_key_des3 = f.dir / "otra.key";
  Must(topk8 + Quote(f.other_key_pem) + " -v2 des3 -passout pass:12345678a -out " +
       Quote(f.other_key_des3));
  f.key_truncated = f.dir / "corta.key";
  Must("head -c 100 " + Quote(f.key_des3) + " > " + Quote(f.key_truncated));
  f.key_named_pem = f.dir / "llave.key.PEM";
  Must("openssl pkcs8 -topk8 -outform PEM -in " + Quote(f.key_pem) +
       " -v2 des3 -iter 2048 -passout pass:12345678a -out " + Quote(f.key_named_pem));
  return f;
}

struct Holder {
  Fixtures fixtures = Make();
  ~Holder() {
    std::error_code ec;
    fs::remove_all(fixtures.dir, ec);
  }
};

}  // namespace

const Fixtures& GetFixtures() {
  static Holder holder;
  return holder.fixtures;
}

std::optional<fs::path> SatCsdFolder() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  const fs::path base =
      env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
  const fs::path dir = base / "sat" / "csd";
  std::error_code ec;
  if (!fs::exists(dir / "EKU9003173C9_CSD.cer", ec)) return std::nullopt;
  return dir;
}

}  // namespace zorbel::crypto::testing

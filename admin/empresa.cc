// zorbel-admin empresa: the company the run issues for, one "name: value"
// per line. zorbel-admin empresa fijar --rfc R --razon-social N --regimen C
// --lugar-expedicion CP [--calle ...]: enters it (the four first options are
// needed the first time) or changes the options given. zorbel-admin empresa
// logo ARCHIVO.png: the company's logo on the printed invoices (logo.png in
// the program folder). The options --cve-estado, --cve-municipio,
// --cve-localidad and --cve-colonia give the address by the SAT's keys that
// a goods export carries (c_Estado of Mexico, c_Municipio and c_Localidad of
// that state, c_Colonia of four digits).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "db/maestros.h"
#include "facturacion/comercio_exterior.h"
#include "printing/disenos.h"
#include "printing/raster.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

struct Campo {
  const char* opcion;
  std::string db::Empresa::*miembro;
};

constexpr Campo kCampos[] = {
    {"rfc", &db::Empresa::rfc},
    {"razon-social", &db::Empresa::razonsocial},
    {"nombre-corto", &db::Empresa::nombrecorto},
    {"regimen", &db::Empresa::cveregimen},
    {"lugar-expedicion", &db::Empresa::codigopostal},
    {"calle", &db::Empresa::calle},
    {"numero-exterior", &db::Empresa::numexterior},
    {"numero-interior", &db::Empresa::numinterior},
    {"colonia", &db::Empresa::colonia},
    {"localidad", &db::Empresa::localidad},
    {"municipio", &db::Empresa::delegacion},
    {"estado", &db::Empresa::estado},
    {"pais", &db::Empresa::pais},
    {"correo", &db::Empresa::email},
    {"cve-estado", &db::Empresa::cveestado},
    {"cve-municipio", &db::Empresa::cvemunicipio},
    {"cve-localidad", &db::Empresa::cvelocalidad},
    {"cve-colonia", &db::Empresa::cvecolonia},
};

void Mostrar(const db::Empresa& e, std::ostream& out) {
  for (const auto& c : kCampos) {
    std::string nombre = util::ReplaceText(c.opcion, "-", "_");
    out << nombre << ": " << e.*c.miembro << '\n';
  }
  out << "tipo_persona: " << (e.tipopersona == "F" ? "Física" : "Moral") << '\n'
      << "certificado: " << (e.nomarchivocsd.empty() ? "(no instalado)" : e.nomarchivocsd) << '\n'
      << "clave_llave: " << (e.tiene_clave ? "(guardada)" : "(no guardada)") << '\n';
}

int Fijar(const Args& args, Contexto& ctx) {
  std::vector<std::string_view> permitidas;
  for (const auto& c : kCampos) permitidas.push_back(c.opcion);
  auto op = LeerOpciones(args, 1, permitidas, ctx);
  if (!op || op->empty()) {
    ctx.err << "uso: zorbel-admin empresa fijar --rfc RFC --razon-social NOMBRE --regimen CLAVE "
               "--lugar-expedicion CP [--nombre-corto T] [--calle T] [--numero-exterior T] "
               "[--numero-interior T] [--colonia T] [--localidad T] [--municipio T] "
               "[--estado T] [--pais T] [--correo T] [--cve-estado CLAVE] [--cve-municipio CLAVE] "
               "[--cve-localidad CLAVE] [--cve-colonia CLAVE]\n";
    return 2;
  }
  auto bd = AbrirBdActual(ctx);
  auto actual = db::LeerEmpresa(*bd);
  if (!actual) {
    for (const char* necesaria : {"rfc", "razon-social", "regimen", "lugar-expedicion"}) {
      if (!op->contains(necesaria)) {
        ctx.err << "zorbel-admin: la primera vez se necesita --" << necesaria << '\n';
        return 2;
      }
    }
    actual = db::Empresa();
    actual->pais = "México";
  }
  db::Empresa e = *actual;
  for (const auto& c : kCampos) {
    auto it = op->find(c.opcion);
    if (it != op->end()) e.*c.miembro = util::Trim(it->second);
  }
  e.rfc = util::ToUpperAscii(e.rfc);
  e.cveestado = util::ToUpperAscii(e.cveestado);
  std::string motivo = RevisarRfc(e.rfc);
  const std::string tipo = TipoPersonaDeRfc(e.rfc);
  if (motivo.empty()) motivo = RevisarRegimen(e.cveregimen, tipo);
  if (motivo.empty()) motivo = RevisarCodigoPostal(e.codigopostal);
  if (motivo.empty() && util::Trim(e.razonsocial).empty()) motivo = "falta la razón social";
  if (motivo.empty()) {
    motivo = facturacion::ProblemaClavesDomicilio(e.cveestado, e.cvemunicipio, e.cvelocalidad,
                                                  e.cvecolonia);
    if (!motivo.empty()) motivo.resize(motivo.size() - 2);
  }
  if (!motivo.empty()) {
    ctx.err << "zorbel-admin: " << motivo << "; no se guardó nada\n";
    return 1;
  }
  e.tipopersona = tipo == "Física" ? "F" : "M";
  db::GuardarEmpresa(*bd, e);
  if (!actual->nomarchivocsd.empty() && actual->rfc != e.rfc) {
    ctx.err << "zorbel-admin: aviso: el certificado instalado es del RFC " << actual->rfc
            << "; instale el de " << e.rfc << " con \"zorbel-admin certificado instalar\"\n";
  }
  Mostrar(*db::LeerEmpresa(*bd), ctx.out);
  return 0;
}

// The logo is read whole: a logo is small, and a larger file is refused
// before it is read.
constexpr std::uintmax_t kTamanoMaximoLogo = 4 * 1024 * 1024;

int Logo(const Args& args, Contexto& ctx) {
  if (args.size() != 2) {
    ctx.err << "uso: zorbel-admin empresa logo ARCHIVO.png\n";
    return 2;
  }
  const std::filesystem::path origen = util::RutaDeUtf8(args[1]);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(origen, ec)) {
    ctx.err << "zorbel-admin: " << util::Utf8DeRuta(origen)
            << " no es un archivo; no se cambió el logo\n";
    return 1;
  }
  const std::uintmax_t tamano = std::filesystem::file_size(origen, ec);
  if (ec || tamano > kTamanoMaximoLogo) {
    ctx.err << "zorbel-admin: " << util::Utf8DeRuta(origen)
            << " pasa de 4 MB; use una imagen más chica. No se cambió el logo\n";
    return 1;
  }
  const std::optional<std::string> png = util::ReadInputFile(origen, nullptr, kTamanoMaximoLogo);
  const std::string motivo = png ? printing::RevisarLogoPng(*png) : "no se pudo leer";
  if (!motivo.empty()) {
    ctx.err << "zorbel-admin: " << util::Utf8DeRuta(origen) << ' ' << motivo
            << "; no se cambió el logo\n";
    return 1;
  }
  const auto destino = ctx.carpeta_programa / "logo.png";
  if (!util::WriteFileAtomic(destino, *png)) {
    ctx.err << "zorbel-admin: no se pudo escribir " << util::Utf8DeRuta(destino) << '\n';
    return 1;
  }
  // The logo decoded and compressed now, kept beside it: the invoices' runs
  // read it as it is. Whatever fails here, the first run does it instead.
  printing::ImagenFlate decodificado;
  printing::LeerPngGuardado(destino, &decodificado, nullptr);
  ctx.out << "logo: " << util::Utf8DeRuta(destino) << '\n';
  return 0;
}

}  // namespace

int CmdEmpresa(const Args& args, Contexto& ctx) {
  try {
    if (!args.empty() && args[0] == "fijar") return Fijar(args, ctx);
    if (!args.empty() && args[0] == "logo") return Logo(args, ctx);
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin empresa | empresa fijar --rfc RFC ... | empresa logo "
                 "ARCHIVO.png\n";
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    auto e = db::LeerEmpresa(*bd);
    if (!e) {
      ctx.err << "zorbel-admin: no hay empresa; dé sus datos con \"zorbel-admin empresa "
                 "fijar\"\n";
      return 1;
    }
    Mostrar(*e, ctx.out);
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

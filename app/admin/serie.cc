// zorbel-admin serie: the company's folio series with their PAC accounts,
// one block of "name: value" lines per series (the PAC password is never
// shown). zorbel-admin serie agregar SERIE --url URL --usuario U
// [--pac NOMBRE] [--url-respaldo URL] [--carpeta RUTA] [--formato ARCHIVO]
// [--tipo Ingreso] [--folio-inicial N]: adds an active "Factura CFD" 4.0
// series; the PAC password comes from standard input. The issuance stamps
// through the PAC's web service when the PAC is named "Facturación Moderna"
// (the default) and through the external stamping program when it is named
// "FEL"; with any other name it would not stamp, so no other is taken.
#include <filesystem>
#include <ostream>

#include "app/admin/clave_entrada.h"
#include "app/admin/comandos.h"
#include "app/admin/opciones.h"
#include "app/emision.h"
#include "db/maestros.h"
#include "util/clock.h"
#include "util/strings.h"

namespace zorbel::app::admin {

namespace {

bool EsUrl(const std::string& u) {
  return (u.starts_with("https://") || u.starts_with("http://")) &&
         u.find_first_of(" \t\r\n") == std::string::npos && u.size() > 8;
}

int Agregar(const Args& args, Contexto& ctx) {
  auto op = args.size() >= 2 && !args[1].starts_with("--")
                ? LeerOpciones(args, 2,
                               {"pac", "url", "url-respaldo", "usuario", "carpeta", "formato",
                                "tipo", "folio-inicial"},
                               ctx)
                : std::nullopt;
  if (!op || !op->contains("url") || !op->contains("usuario")) {
    ctx.err << "uso: zorbel-admin serie agregar SERIE --url URL --usuario U [--pac NOMBRE] "
               "[--url-respaldo URL] [--carpeta RUTA] [--formato ARCHIVO] [--tipo Ingreso] "
               "[--folio-inicial N]  (la clave del PAC en la entrada)\n";
    return 2;
  }
  db::Serie s;
  s.serie = util::Trim(args[1]);
  s.nompac = op->contains("pac") ? util::Trim(op->at("pac")) : kPacServicio;
  s.urltimbrado = util::Trim(op->at("url"));
  s.urltimbradoresp =
      op->contains("url-respaldo") ? util::Trim(op->at("url-respaldo")) : s.urltimbrado;
  s.userid = op->at("usuario");
  s.nomarchivorave = op->contains("formato") ? op->at("formato") : "FacturaV40.rav";
  s.tipocomprobante = op->contains("tipo") ? op->at("tipo") : "Ingreso";
  if (op->contains("carpeta")) {
    std::filesystem::path ruta = op->at("carpeta");
    // The run takes the folder as stored, from whatever folder it is started in.
    if (ruta.is_relative()) ruta = ctx.carpeta_programa / ruta;
    s.ruta = ruta.lexically_normal().string();
  }
  std::string motivo;
  if (s.nompac != kPacServicio && s.nompac != kPacPrograma) {
    motivo = std::string("el PAC debe llamarse \"") + kPacServicio + "\" (su servicio web) o \"" +
             kPacPrograma + "\" (el programa de timbrado externo): la emisión no timbra con otro";
  }
  if (s.tipocomprobante != "Ingreso") {
    motivo = "el tipo de comprobante debe ser \"Ingreso\": la emisión hace facturas de ingreso";
  }
  if (s.serie.empty() || s.serie.size() > 25) motivo = "la serie debe tener de 1 a 25 caracteres";
  if (!EsUrl(s.urltimbrado) || !EsUrl(s.urltimbradoresp)) {
    motivo = "las direcciones del PAC deben empezar con https:// o http://";
  }
  if (op->contains("folio-inicial")) {
    const std::string& f = op->at("folio-inicial");
    if (f.empty() || f.size() > 9 || f.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(f) < 1) {
      motivo = "el folio inicial debe ser un número entero positivo";
    } else {
      s.folioinicial = std::stol(f);
    }
  }
  if (!motivo.empty()) {
    ctx.err << "zorbel-admin: " << motivo << "; no se guardó nada\n";
    return 1;
  }
  auto bd = AbrirBdActual(ctx);
  auto clave = LeerClave(ctx, "Clave del usuario del PAC:");
  if (!clave) return 1;
  s.userpass = clave->str();
  db::AgregarSerie(*bd, s, util::RealClock().Now());
  crypto::Cleanse(s.userpass);
  ctx.out << "serie: " << s.serie << '\n' << "estado: agregada\n";
  return 0;
}

}  // namespace

int CmdSerie(const Args& args, Contexto& ctx) {
  try {
    if (!args.empty() && args[0] == "agregar") return Agregar(args, ctx);
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin serie | serie agregar SERIE ...\n";
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    const auto series = db::Series(*bd);
    if (series.empty()) {
      ctx.err << "zorbel-admin: no hay series; agregue una con \"zorbel-admin serie agregar\"\n";
      return 1;
    }
    bool primera = true;
    for (const auto& s : series) {
      if (!primera) ctx.out << '\n';
      primera = false;
      ctx.out << "serie: " << s.serie << '\n'
              << "tipo: " << s.tipocomprobante << '\n'
              << "folio_inicial: " << s.folioinicial << '\n'
              << "carpeta: " << (s.ruta.empty() ? "(FAC en la carpeta del programa)" : s.ruta)
              << '\n'
              << "formato: " << s.nomarchivorave << '\n'
              << "pac: " << s.nompac << '\n'
              << "url_timbrado: " << s.urltimbrado << '\n'
              << "url_timbrado_respaldo: " << s.urltimbradoresp << '\n'
              << "usuario_pac: " << s.userid << '\n'
              << "clave_pac: (guardada)\n"
              << "activa: " << (s.activo ? "si" : "no") << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::app::admin

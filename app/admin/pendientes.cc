// zorbel-admin pendientes [--completar FOLIO | --descartar FOLIO]: the
// invoices a run left sealed or stamped but unfinished, one line each (the
// folio, then its state, then its UUID when it has one); finishing one;
// removing one that was never stamped.
#include "app/pendientes.h"

#include <iostream>
#include <memory>

#include "app/admin/comandos.h"
#include "app/consola.h"
#include "app/corrida_programa.h"
#include "app/criptografia_openssl.h"
#include "app/etapas_bd.h"
#include "db/database.h"
#include "stamping/curl_transport.h"
#include "util/zona_horaria.h"

namespace zorbel::app::admin {

int CmdPendientes(const Args& args, Contexto& ctx) {
  const bool completar = args.size() == 2 && args[0] == "--completar";
  const bool descartar = args.size() == 2 && args[0] == "--descartar";
  if (!args.empty() && !completar && !descartar) {
    ctx.err << "uso: zorbel-admin pendientes [--completar FOLIO | --descartar FOLIO]\n";
    return 2;
  }
  try {
    std::unique_ptr<db::Database> bd = db::Open(ctx.settings, ctx.carpeta_programa.string());
    if (args.empty()) {
      for (const FacturaPendiente& f : ListarPendientes(*bd)) {
        ctx.out << f.Folio << ' ' << f.Estado;
        if (!f.UUID.empty()) ctx.out << ' ' << f.UUID;
        ctx.out << '\n';
      }
      return 0;
    }
    std::optional<FacturaPendiente> f = BuscarFactura(*bd, args[1]);
    if (!f) {
      ctx.err << "zorbel-admin: no existe la factura " << args[1] << '\n';
      return 1;
    }
    std::string mensaje;
    if (descartar) {
      if (!DescartarFactura(*bd, *f, ctx.carpeta_programa, &mensaje)) {
        ctx.err << "zorbel-admin: " << mensaje << '\n';
        return 1;
      }
      ctx.out << f->Folio << " descartada\n";
      return 0;
    }
    UnattendedPrompt prompt(ctx.settings, ctx.err);
    std::string error_zona;
    std::optional<util::ZonaHoraria> zona = util::ZonaHoraria::Cargar(
        ctx.settings.Get(util::setting::kCfdiZonaHoraria, util::kZonaHorariaPredeterminada),
        &error_zona);
    if (!zona) {
      ctx.err << "zorbel-admin: " << error_zona << '\n';
      return 1;
    }
    util::RelojZona reloj(*zona);
    CriptografiaOpenSSL cripto;
    EtapasBD etapas(*bd, ctx.settings, prompt, reloj, cripto, *zona);
    stamping::CurlTransport transporte(stamping::TiempoEsperaTimbrado(ctx.settings));
    EsperaReal espera;
    ArranqueReal arranque;
    ServiciosEmision s{
        *bd, cripto, prompt, transporte, espera, arranque, LeerProgramaTimbrado(ctx.settings)};
    s.reloj = &reloj;
    bool sin_pdf = false;
    if (!CompletarFactura(*f, s, etapas, ctx.carpeta_programa, &mensaje, &sin_pdf)) {
      ctx.err << "zorbel-admin: " << db::OcultarClaves(mensaje) << '\n';
      ctx.out << f->Folio << " pendiente\n";
      return 1;
    }
    if (sin_pdf) {
      ctx.err << "zorbel-admin: " << db::OcultarClaves(mensaje) << '\n';
      ctx.out << f->Folio << " terminada sin PDF\n";
      return kSalidaSinPdf;
    }
    if (!mensaje.empty()) ctx.err << "zorbel-admin: " << db::OcultarClaves(mensaje) << '\n';
    ctx.out << f->Folio << " terminada\n";
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
    return 1;
  }
}

}  // namespace zorbel::app::admin

// zorbel-admin pendientes [--completar FOLIO | --descartar FOLIO]: the
// invoices a run left sealed or stamped but unfinished, and those whose
// cancellation is in process (state "cancelacion"), one line each (the
// folio, then its state, then its UUID when it has one); finishing one (for
// a cancellation: asking the SAT's status service again, or the PAC for the
// acknowledgement a cancelled invoice lacks); removing one that was never
// stamped, or the cancellation request the SAT does not show (the invoice in
// force again, "FOLIO vigente").
#include "facturacion/pendientes.h"

#include <iostream>
#include <memory>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "app/consola.h"
#include "app/corrida_programa.h"
#include "db/database.h"
#include "facturacion/cancelacion.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/etapas_bd.h"
#include "stamping/transporte_red.h"
#include "util/ruta.h"
#include "util/zona_horaria.h"

namespace zorbel::admin {

int CmdPendientes(const Args& args, Contexto& ctx) {
  const bool completar = args.size() == 2 && args[0] == "--completar";
  const bool descartar = args.size() == 2 && args[0] == "--descartar";
  if (!args.empty() && !completar && !descartar) {
    ctx.err << "uso: zorbel-admin pendientes [--completar FOLIO | --descartar FOLIO]\n";
    return 2;
  }
  try {
    std::unique_ptr<db::Database> bd =
        db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    if (args.empty()) {
      for (const facturacion::FacturaPendiente& f : facturacion::ListarPendientes(*bd)) {
        ctx.out << f.Folio << ' ' << f.Estado;
        if (!f.UUID.empty()) ctx.out << ' ' << f.UUID;
        ctx.out << '\n';
      }
      for (const facturacion::FacturaPendiente& f : facturacion::CancelacionesEnProceso(*bd)) {
        ctx.out << f.Folio << " cancelacion " << f.UUID << '\n';
      }
      return 0;
    }
    std::optional<facturacion::FacturaPendiente> f = facturacion::BuscarFactura(*bd, args[1]);
    if (!f) {
      ctx.err << "zorbel-admin: no existe la factura " << args[1] << '\n';
      return 1;
    }
    if (completar && f->Estado == "terminada" && facturacion::CancelacionPorCompletar(*bd, *f)) {
      return ConServiciosCancelacion(ctx, *bd, [&](facturacion::ServiciosCancelacion& s) {
        return InformarCancelacion(*f, facturacion::CompletarCancelacion(s, *f), ctx);
      });
    }
    if (descartar && f->Estado == "terminada" && facturacion::CancelacionEnProceso(*bd, *f)) {
      return ConServiciosCancelacion(ctx, *bd, [&](facturacion::ServiciosCancelacion& s) {
        const facturacion::ResultadoCancelacion r = facturacion::DescartarCancelacion(s, *f);
        const int rc = InformarCancelacion(*f, r, ctx);
        return r.fin == facturacion::FinCancelacion::vigente ? 0 : rc;
      });
    }
    std::string mensaje;
    if (descartar) {
      if (!facturacion::DescartarFactura(*bd, *f, ctx.carpeta_programa, &mensaje)) {
        ctx.err << "zorbel-admin: " << mensaje << '\n';
        return 1;
      }
      ctx.out << f->Folio << " descartada\n";
      return 0;
    }
    app::UnattendedPrompt prompt(ctx.settings, ctx.err);
    const std::optional<util::ZonaHoraria> zona = ZonaEmpresa(ctx);
    if (!zona) return 1;
    util::RelojZona reloj(*zona);
    facturacion::CriptografiaOpenSSL cripto;
    facturacion::EtapasBD etapas(*bd, ctx.settings, prompt, reloj, cripto, *zona);
    stamping::TransporteRed transporte(stamping::TiempoEsperaTimbrado(ctx.settings));
    facturacion::EsperaReal espera;
    facturacion::ArranqueReal arranque;
    facturacion::ServiciosEmision s{*bd,
                                    cripto,
                                    prompt,
                                    transporte,
                                    espera,
                                    arranque,
                                    facturacion::LeerProgramaTimbrado(ctx.settings)};
    s.reloj = &reloj;
    bool sin_pdf = false;
    if (!facturacion::CompletarFactura(*f, s, etapas, ctx.carpeta_programa, &mensaje, &sin_pdf)) {
      ctx.err << "zorbel-admin: " << db::OcultarClaves(mensaje) << '\n';
      ctx.out << f->Folio << " pendiente\n";
      return 1;
    }
    if (sin_pdf) {
      ctx.err << "zorbel-admin: " << db::OcultarClaves(mensaje) << '\n';
      ctx.out << f->Folio << " terminada sin PDF\n";
      return app::kSalidaSinPdf;
    }
    if (!mensaje.empty()) ctx.err << "zorbel-admin: " << db::OcultarClaves(mensaje) << '\n';
    ctx.out << f->Folio << " terminada\n";
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

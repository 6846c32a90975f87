// zorbel-admin cancelar FOLIO --motivo 01|02|03|04 [--sustituye FOLIO]: asks
// the SAT, through the PAC, to cancel an issued invoice; motivo 01 names the
// invoice that replaces it (issued first with `zorbel --sustituye`). Exit 0
// when the SAT cancelled it, 3 when the request waits for the receiver or
// for the status service (`pendientes --completar FOLIO` asks again), 1
// when refused ("FOLIO sin cambios": nothing changed), rejected by the
// receiver or unknown to the SAT ("FOLIO vigente": in force again), 2 for a
// bad call.
#include <iostream>
#include <memory>
#include <optional>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "app/consola.h"
#include "app/corrida_programa.h"
#include "db/database.h"
#include "facturacion/cancelacion.h"
#include "facturacion/criptografia_openssl.h"
#include "stamping/transporte_red.h"
#include "util/ruta.h"
#include "util/zona_horaria.h"

namespace zorbel::admin {

namespace {

constexpr const char kUso[] =
    "uso: zorbel-admin cancelar FOLIO --motivo 01|02|03|04 [--sustituye FOLIO]\n"
    "     01 emitida con errores y sustituida (--sustituye: la factura que la sustituye),\n"
    "     02 emitida con errores sin relación, 03 no se llevó a cabo la operación,\n"
    "     04 operación nominativa relacionada en una factura global\n";

}  // namespace

// Prints the end of a cancellation; its exit code.
int InformarCancelacion(const facturacion::FacturaPendiente& f,
                        const facturacion::ResultadoCancelacion& r, Contexto& ctx) {
  if (!r.mensaje.empty()) ctx.err << "zorbel-admin: " << db::OcultarClaves(r.mensaje) << '\n';
  switch (r.fin) {
    case facturacion::FinCancelacion::cancelada:
      ctx.out << f.Folio << " cancelada\n";
      return 0;
    case facturacion::FinCancelacion::en_proceso:
      ctx.out << f.Folio << " en proceso\n";
      return 3;
    case facturacion::FinCancelacion::rechazada:
      ctx.out << f.Folio << " rechazada\n";
      return 1;
    case facturacion::FinCancelacion::vigente:
      ctx.out << f.Folio << " vigente\n";
      return 1;
    case facturacion::FinCancelacion::refusada:
      break;
  }
  ctx.out << f.Folio << " sin cambios\n";
  return 1;
}

// The services of a cancellation with the real adapters; `hacer` runs with
// them. 1 with the reason when the time zone cannot be read.
int ConServiciosCancelacion(Contexto& ctx, db::Database& bd,
                            const std::function<int(facturacion::ServiciosCancelacion&)>& hacer) {
  const std::optional<util::ZonaHoraria> zona = ZonaEmpresa(ctx);
  if (!zona) return 1;
  util::RelojZona reloj(*zona);
  app::UnattendedPrompt prompt(ctx.settings, ctx.err);
  facturacion::CriptografiaOpenSSL cripto;
  stamping::TransporteRed transporte(stamping::TiempoEsperaTimbrado(ctx.settings));
  stamping::TransporteRed transporte_consulta(stamping::TiempoEsperaConsultaEstado(ctx.settings),
                                              stamping::kServicioConsultaEstado);
  facturacion::ServiciosCancelacion s{bd,
                                      ctx.settings,
                                      cripto,
                                      prompt,
                                      transporte,
                                      reloj,
                                      ctx.carpeta_programa,
                                      &transporte_consulta};
  return hacer(s);
}

int CmdCancelar(const Args& args, Contexto& ctx) {
  std::string folio, motivo, sustituye;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--motivo" && i + 1 < args.size()) {
      motivo = args[++i];
    } else if (args[i] == "--sustituye" && i + 1 < args.size()) {
      sustituye = args[++i];
    } else if (folio.empty() && !args[i].empty() && args[i][0] != '-') {
      folio = args[i];
    } else {
      ctx.err << kUso;
      return 2;
    }
  }
  if (folio.empty() || motivo.empty()) {
    ctx.err << kUso;
    return 2;
  }
  if (motivo != "01" && motivo != "02" && motivo != "03" && motivo != "04") {
    ctx.err << "zorbel-admin: el motivo de cancelación \"" << motivo
            << "\" no existe; use 01, 02, 03 o 04\n"
            << kUso;
    return 2;
  }
  try {
    std::unique_ptr<db::Database> bd =
        db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    const std::optional<facturacion::FacturaPendiente> f = facturacion::BuscarFactura(*bd, folio);
    if (!f) {
      ctx.err << "zorbel-admin: no existe la factura " << folio << '\n';
      return 1;
    }
    return ConServiciosCancelacion(ctx, *bd, [&](facturacion::ServiciosCancelacion& s) {
      return InformarCancelacion(*f, facturacion::CancelarFactura(s, folio, motivo, sustituye),
                                 ctx);
    });
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

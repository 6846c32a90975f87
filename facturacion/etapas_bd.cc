#include "facturacion/etapas_bd.h"

#include <chrono>
#include <thread>

#include "db/idempotencia.h"
#include "facturacion/consultas.h"
#include "facturacion/contabilidad.h"
#include "facturacion/detalles.h"
#include "facturacion/emision.h"
#include "facturacion/importes.h"
#include "facturacion/pagos.h"
#include "facturacion/pendientes.h"
#include "facturacion/registros.h"
#include "facturacion/revision_local.h"
#include "facturacion/sustitucion.h"
#include "facturacion/terminos.h"
#include "facturacion/validacion.h"
#include "stamping/transporte_red.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion {

void EtapasBD::CargarEmpresa(Corrida& c) {
  facturacion::CargarEmpresa(bd_, ajustes_.Get(util::setting::kClaveCifrado), c.estado,
                             c.terminos.serie);
}

void EtapasBD::CargarCatalogos(Corrida& c) {
  facturacion::CargarCatalogos(bd_, c, reloj_.Now().year);
}

void EtapasBD::CargarCertificado(Corrida& c) {
  facturacion::CargarCertificado(c, cripto_, prompt_, zona_);
}

void EtapasBD::BuscarProducto(Corrida& c, const std::string& clave) {
  facturacion::BuscarProducto(bd_, c, clave);
}

void EtapasBD::BuscarCliente(Corrida& c, const std::string& rfc) {
  facturacion::BuscarCliente(bd_, c, rfc);
}

std::string EtapasBD::Retener(const std::vector<std::string>& folios) {
  std::map<int32_t, std::string> pedidas;  // in the order of their ids
  for (const std::string& folio : folios) {
    if (const std::optional<FacturaPendiente> f = BuscarFactura(bd_, folio)) {
      pedidas.emplace(f->IDFactura, f->Folio);
    }
  }
  for (const auto& [id, folio] : pedidas) {
    if (retenidas_.contains(id)) continue;
    db::TomaFactura toma = db::EsperarFactura(bd_, id, ajustes_);
    if (!toma.bloqueo) {
      const std::string pid =
          toma.pid_dueno > 0 ? " (pid " + std::to_string(toma.pid_dueno) + ")" : std::string();
      return "otro proceso" + pid + " sigue trabajando con " + folio +
             " (un pago, una nota de crédito o su cancelación); inténtelo de nuevo cuando "
             "termine. ";
    }
    retenidas_.emplace(id, std::move(toma.bloqueo));
  }
  return {};
}

Resultado EtapasBD::AplicarTerminos(Corrida& c) {
  std::string m;
  if (!util::Trim(c.terminos.serie).empty() &&
      util::Trim(c.estado.folio.Serie) != util::Trim(c.terminos.serie)) {
    m = ProblemaSerieYCliente(c, SeriesActivas(bd_, c.estado));
  } else {
    m = ProblemaSerieYCliente(c, {});
  }
  const TerminosElegidos t = ElegirTerminos(c.terminos, c.estado.cliente);
  m += RevisarTerminos(t, c.estado.cliente, c.pago.has_value()).mensaje;
  m += PonerPeriodoGlobal(c);
  if (!c.pago && !c.nota) retenidas_.clear();  // a session's earlier document's
  if (const std::string folio = util::Trim(c.terminos.sustituye); !folio.empty()) {
    if (std::string r = Retener({folio}); !r.empty()) {
      m += "--sustituye " + folio + ": " + r;
      c.ocupada = true;
    }
  }
  m += PonerSustitucion(bd_, c);
  if (!m.empty()) {
    retenidas_.clear();
    return {0, m};
  }
  return PonerTerminos(bd_, c, t);
}

Resultado EtapasBD::PrepararDocumento(Corrida& c) {
  if (!c.pago && !c.nota) return {0, "No se pidió ningún recibo de pago ni nota de crédito. "};
  retenidas_.clear();  // a session's earlier document's
  std::vector<std::string> folios;
  if (c.pago) {
    for (const AbonoPedido& a : c.pago->abonos) folios.push_back(a.folio);
    if (!util::Trim(c.pago->sustituye).empty()) folios.push_back(c.pago->sustituye);
  } else {
    folios.push_back(c.nota->folio);
  }
  if (std::string m = Retener(folios); !m.empty()) {
    retenidas_.clear();
    c.ocupada = true;
    return {
        0, (c.pago ? "No se emitió el recibo de pago: " : "No se emitió la nota de crédito: ") + m};
  }
  Resultado r = c.pago ? PrepararPago(bd_, c) : PrepararNota(bd_, c);
  if (!r.ok()) {
    retenidas_.clear();  // refused: nothing of it will be stored
    return r;
  }
  // A line of no product takes the general sales account, as a key no
  // product has gets it.
  c.estado.producto = ProductoActual{};
  facturacion::BuscarProducto(bd_, c, "");
  for (LineaFactura& l : c.estado.lineas) {
    if (util::Trim(l.Clave).empty()) l.IDCuentaVentas = c.estado.producto.IDCuentaVentas;
  }
  return r;
}

bool EtapasBD::HaySaldoTimbres(Corrida& c) {
  return facturacion::HaySaldoTimbres(bd_, c.estado);
}

Resultado EtapasBD::CalcularTotales(Corrida& c) {
  const std::string simbolo = SimboloMoneda(bd_, c.estado.constantes.Moneda);
  return facturacion::CalcularTotales(c, simbolo);
}

Resultado EtapasBD::ValidarRFC(Corrida&, const std::string& tipo_persona, const std::string& rfc) {
  return facturacion::ValidarRFC(tipo_persona, rfc, reloj_.Now().year);
}

Resultado EtapasBD::ValidarEncabezado(Corrida& c) {
  // A credit note larger than its invoice's balance is refused before
  // anything is stored (and again inside the transaction: RegistrarNota).
  if (c.nota) {
    if (Resultado r =
            NotaCabeEnElSaldo(bd_, c.estado.importes.Total, c.preparado.IDFacturaOriginal);
        !r.ok()) {
      return r;
    }
  }
  return facturacion::ValidarEncabezado(c, prompt_);
}

Resultado EtapasBD::AltaFacturaMaestro(Corrida& c) {
  return facturacion::AltaFacturaMaestro(bd_, c.estado);
}

int32_t EtapasBD::SiguienteMovimiento(Corrida&) {
  return facturacion::SiguienteMovimiento(bd_);
}

Resultado EtapasBD::AltaCargoCliente(Corrida& c) {
  return facturacion::AltaCargoCliente(bd_, c.comprobante);
}

Resultado EtapasBD::GuardarDetalles(Corrida& c) {
  if (c.comprobante.tipo == TipoDeComprobante::pago) return RegistrarPago(bd_, c.comprobante);
  if (c.comprobante.tipo == TipoDeComprobante::egreso && c.nota) {
    if (Resultado r = RegistrarNota(bd_, c.comprobante, c.preparado.IDFacturaOriginal); !r.ok()) {
      return r;
    }
  }
  return facturacion::GuardarDetalles(bd_, c.estado, c.comprobante);
}

namespace {

// The issuance's services over the real network, clock and processes.
struct ServiciosReales {
  ServiciosReales(db::Database& bd, const util::Settings& ajustes, Criptografia& cripto,
                  Prompt& prompt)
      : transporte(stamping::TiempoEsperaTimbrado(ajustes)), servicios{bd,     cripto,
                                                                       prompt, transporte,
                                                                       espera, arranque} {}
  stamping::TransporteRed transporte;
  EsperaReal espera;
  ArranqueReal arranque;
  ServiciosEmision servicios;
};

}  // namespace

Resultado EtapasBD::PrepararEmision(Corrida& c) {
  ServiciosReales r(bd_, ajustes_, cripto_, prompt_);
  return facturacion::PrepararEmision(c, r.servicios);
}

void EtapasBD::IniciarGuardado(Corrida& c) {
  bloqueo_.reset();  // a session's previous invoice is no longer this run's
  transaccion_ = std::make_unique<db::Transaccion>(bd_);
  c.estado.emision.Estado = EstadoEmision::guardando;
  TomarNumeroFactura(bd_, c);
}

void EtapasBD::ConfirmarGuardado(Corrida& c) {
  // Nobody sees the invoice before the commit, so nobody else holds it;
  // but an SQLite id freed by a removed invoice comes back, and the process
  // that removed it may still hold it for a moment.
  const int32_t id = c.estado.factura.IDFactura;
  db::TomaFactura toma = bd_.TomarFactura(id);
  for (int intento = 0; !toma.bloqueo && intento < 100; ++intento) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    toma = bd_.TomarFactura(id);
  }
  if (!toma.bloqueo) {
    throw db::DbError("La factura " + c.estado.factura.Folio + " no se guardó: otro proceso (pid " +
                      std::to_string(toma.pid_dueno) + ") tiene su registro");
  }
  bloqueo_ = std::move(toma.bloqueo);
  if (c.id_clave != 0) db::VincularClave(bd_, c.id_clave, id, c.estado.factura.Folio);
  transaccion_->Commit();
  transaccion_.reset();
  c.estado.emision.Estado = EstadoEmision::sellada;
}

void EtapasBD::DeshacerGuardado(Corrida& c) {
  transaccion_.reset();  // rolls back
  bloqueo_.reset();
  retenidas_.clear();
  // Nothing stored is left, so nothing in the folder either.
  QuitarSellado(c.estado);
  c.estado.factura.IDFactura = 0;
  c.estado.emision.Estado = EstadoEmision::ninguna;
}

Resultado EtapasBD::SellarCFDI(Corrida& c) {
  ServiciosReales r(bd_, ajustes_, cripto_, prompt_);
  return facturacion::SellarCFDI(c, r.servicios);
}

ResultadoEnvio EtapasBD::EnviarAlPac(Corrida& c) {
  // Only the run's first sending is checked: a document sent before may
  // already be stamped, and its answer must be fetched whatever its age.
  if (Resultado revision = RevisarAntesDelPac(c, reloj_); !revision.ok()) {
    return {Envio::rechazado, std::move(revision.mensaje)};
  }
  ServiciosReales servicios(bd_, ajustes_, cripto_, prompt_);
  servicios.servicios.reloj = &reloj_;
  return facturacion::EnviarAlPac(c, servicios.servicios);
}

Resultado EtapasBD::RegistrarTimbre(Corrida& c) {
  ServiciosReales r(bd_, ajustes_, cripto_, prompt_);
  // A database failure fails the step, after what the work had said.
  Resultado hecho{0, {}};
  try {
    db::Transaccion t(bd_);
    hecho = facturacion::RegistrarTimbre(c, r.servicios);
    if (!hecho.ok()) return hecho;
    SinPerderDicho(hecho.mensaje, [&] { t.Commit(); });
  } catch (const TrabajoInterrumpido& e) {
    if (!e.Es<db::DbError>()) throw;
    return {0, e.dicho() + e.what() + " "};
  } catch (const db::DbError& e) {
    return {0, std::string(e.what()) + " "};
  }
  c.estado.emision.Estado = EstadoEmision::registrada;
  return hecho;
}

void EtapasBD::TerminarEmision(Corrida& c) {
  MarcarEstado(bd_, c.estado, "terminada");
  c.estado.emision.Estado = EstadoEmision::terminada;
  bloqueo_.reset();
  retenidas_.clear();
}

Resultado EtapasBD::EliminarFacturaError(Corrida& c) {
  const Resultado r = facturacion::EliminarFacturaError(bd_, c.estado);
  // Gone: its id is free for the next invoice, and its sealed file goes.
  if (r.ok()) {
    QuitarSellado(c.estado);
    bloqueo_.reset();
    retenidas_.clear();
  }
  return r;
}

Resultado EtapasBD::CompletarPendiente(Corrida& c, bool* sin_pdf) {
  *sin_pdf = false;
  const Factura& factura = c.estado.factura;
  try {
    const std::optional<FacturaPendiente> f = BuscarFactura(bd_, factura.Folio);
    if (!f || f->IDFactura != factura.IDFactura) {
      bloqueo_.reset();
      return {0, "La factura " + factura.Folio + " ya no existe. "};
    }
    // Whoever finishes an invoice takes it first; this run's own hold
    // would be taken for another process's.
    bloqueo_.reset();
    ServiciosReales r(bd_, ajustes_, cripto_, prompt_);
    r.servicios.reloj = &reloj_;
    std::string mensaje;
    if (CompletarFactura(*f, r.servicios, *this,
                         util::RutaDeUtf8(c.estado.constantes.CarpetaPrograma), &mensaje,
                         sin_pdf)) {
      return {1, db::OcultarClaves(mensaje)};
    }
    bloqueo_ = bd_.TomarFactura(factura.IDFactura).bloqueo;
    return {0, db::OcultarClaves(mensaje)};
  } catch (const std::exception& e) {
    return {0, db::OcultarClaves(e.what()) + std::string(". ")};
  }
}

}  // namespace zorbel::facturacion

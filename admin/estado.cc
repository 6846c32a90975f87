// zorbel-admin estado FOLIO | ARCHIVO.xml: asks the SAT's status service
// (setting estado.url; the company's address; the SAT's) how a stamped
// CFDI stands, by its printed expression (id, re, rr, tt, fe), and prints
// "Estado:", "EsCancelable:" and "EstatusCancelacion:" lines, and for a
// folio "En los libros:" (where the books hold it), with a warning when the
// books and the SAT disagree. Exit 0 when
// it is in force (Vigente), 5 when cancelled, 6 when the SAT does not find
// it, 7 when the service gave no answer, 1 when there is nothing to ask
// about (no such invoice, not a stamped CFDI), 2 for a bad call.
#include <iostream>
#include <memory>
#include <optional>

#include "admin/comandos.h"
#include "db/cancelacion.h"
#include "db/consultas.h"
#include "db/database.h"
#include "facturacion/cancelacion.h"
#include "facturacion/pendientes.h"
#include "stamping/consulta_estado.h"
#include "stamping/transporte_red.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

// How the books hold an invoice's cancellation, for a person.
std::string TextoLibros(const std::string& estado) {
  if (estado == db::kEnProceso) return "cancelación en proceso";
  if (estado == db::kRechazada) return "vigente (el receptor rechazó su cancelación)";
  return estado;  // vigente, cancelada
}

}  // namespace

int CmdEstado(const Args& args, Contexto& ctx) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    ctx.err << "uso: zorbel-admin estado FOLIO | ARCHIVO.xml\n";
    return 2;
  }
  try {
    std::unique_ptr<db::Database> bd =
        db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    std::string xml;
    std::string libros;  // where the books hold the invoice, when asked by folio
    std::string folio;
    const std::string& pedido = args[0];
    std::error_code ec;
    // A file is read when it is one; what else stands at that name (a
    // folder, a device) is said when no invoice has that folio.
    std::optional<facturacion::FacturaPendiente> f;
    if (!std::filesystem::is_regular_file(util::RutaDeUtf8(pedido), ec))
      f = facturacion::BuscarFactura(*bd, pedido);
    if (!f && std::filesystem::exists(util::RutaDeUtf8(pedido), ec)) {
      std::string error;
      std::optional<std::string> texto = util::ReadInputFile(util::RutaDeUtf8(pedido), &error);
      if (!texto) {
        ctx.err << "zorbel-admin: " << error << '\n';
        return 1;
      }
      xml = std::move(*texto);
    } else {
      if (!f) {
        ctx.err << "zorbel-admin: no existe la factura " << pedido << " ni el archivo " << pedido
                << '\n';
        return 1;
      }
      if (util::Trim(f->UUID).empty()) {
        ctx.err << "zorbel-admin: la factura " << f->Folio
                << " no está timbrada: el SAT no la conoce\n";
        return 1;
      }
      if (const std::optional<db::Row> x =
              bd->QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{f->IDFactura}}})) {
        xml = x->Text("xml");
      }
      folio = f->Folio;
      if (const std::optional<db::Row> c =
              bd->QueryOne(db::sql::kCancelacionFactura, {{"idfactura", int64_t{f->IDFactura}}})) {
        libros = c->Text("estadocancelacion");
      }
    }
    const std::string expresion = facturacion::ExpresionImpresa(xml);
    if (expresion.empty()) {
      ctx.err << "zorbel-admin: " << pedido << " no es un CFDI timbrado\n";
      return 1;
    }
    const std::string url = facturacion::UrlConsultaEstado(*bd, ctx.settings);
    stamping::TransporteRed transporte(stamping::TiempoEsperaConsultaEstado(ctx.settings),
                                       stamping::kServicioConsultaEstado);
    const stamping::EstadoCfdi e = stamping::ConsultarEstadoCfdi(url, expresion, transporte);
    if (!e.respondio) {
      ctx.err << "zorbel-admin: el servicio de consulta del SAT (" << url
              << ") no respondió: " << e.error << '\n';
      return 7;
    }
    ctx.out << "CodigoEstatus: " << e.codigo_estatus << '\n';
    if (!e.Encontrado()) {
      ctx.out << "Estado: No Encontrado\n";
      return 6;
    }
    ctx.out << "Estado: " << e.estado << '\n'
            << "EsCancelable: " << e.es_cancelable << '\n'
            << "EstatusCancelacion: " << e.estatus_cancelacion << '\n';
    if (!libros.empty()) {
      ctx.out << "En los libros: " << TextoLibros(libros) << '\n';
      const bool cancelada_sat = e.estado == "Cancelado";
      if (libros == db::kCancelada && !cancelada_sat) {
        ctx.err << "zorbel-admin: los libros tienen la factura " << folio
                << " cancelada, pero el SAT la tiene " << util::ToLowerAscii(e.estado)
                << ": no coinciden; revise con su PAC qué pasó con la cancelación\n";
      } else if (cancelada_sat && libros == db::kEnProceso) {
        ctx.err << "zorbel-admin: el SAT ya canceló la factura " << folio
                << "; regístrelo con zorbel-admin pendientes --completar " << folio << '\n';
      } else if (cancelada_sat && libros != db::kCancelada) {
        ctx.err << "zorbel-admin: el SAT tiene la factura " << folio
                << " cancelada, pero los libros la tienen vigente: no coinciden; regístrelo "
                   "pidiendo su cancelación con zorbel-admin cancelar "
                << folio << " (el SAT contesta que ya estaba cancelada)\n";
      }
    }
    if (e.estado == "Cancelado") return 5;
    if (e.estado == "Vigente") return 0;
    return 6;
  } catch (const std::exception& ex) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(ex.what()) << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

#pragma once
// Subcommands of zorbel-admin. Each lives in its own file of this folder and
// is listed once in the table of admin_main.cc. Output is plain text, stable
// for scripts: one "name: value" per line where a command reports facts.
// Exit codes: 0 success, 1 the operation failed, 2 the call's words are off.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "util/settings.h"

namespace zorbel::admin {

struct Contexto {
  util::Settings& settings;
  std::filesystem::path carpeta_programa;  // program folder
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
};

using Args = std::vector<std::string>;

}  // namespace zorbel::admin

namespace zorbel::db {
class Database;
}
namespace zorbel::facturacion {
struct FacturaPendiente;
struct ResultadoCancelacion;
struct ServiciosCancelacion;
}  // namespace zorbel::facturacion

namespace zorbel::admin {

int CmdLetras(const Args& args, Contexto& ctx);
int CmdCertificado(const Args& args, Contexto& ctx);
int CmdLlave(const Args& args, Contexto& ctx);
int CmdSellar(const Args& args, Contexto& ctx);
int CmdCadena(const Args& args, Contexto& ctx);
int CmdQr(const Args& args, Contexto& ctx);
int CmdBd(const Args& args, Contexto& ctx);
int CmdCifrarClave(const Args& args, Contexto& ctx);
int CmdCertificadoInstalar(const Args& args, Contexto& ctx);
int CmdEmpresa(const Args& args, Contexto& ctx);
int CmdSerie(const Args& args, Contexto& ctx);
int CmdTimbres(const Args& args, Contexto& ctx);
int CmdClientes(const Args& args, Contexto& ctx);
int CmdProductos(const Args& args, Contexto& ctx);
int CmdAlumnos(const Args& args, Contexto& ctx);
int CmdPdf(const Args& args, Contexto& ctx);
int CmdValidar(const Args& args, Contexto& ctx);
int CmdPendientes(const Args& args, Contexto& ctx);
int CmdAuditar(const Args& args, Contexto& ctx);
int CmdAuditarSat(const Args& args, Contexto& ctx);  // auditar --sat
int CmdSaldos(const Args& args, Contexto& ctx);
int CmdPago(const Args& args, Contexto& ctx);
int CmdNotaCredito(const Args& args, Contexto& ctx);
int CmdCancelar(const Args& args, Contexto& ctx);
// Shared by cancelar and pendientes (admin/cancelar.cc): the end of a
// cancellation printed ("FOLIO cancelada|en proceso|rechazada") and its exit
// code (0, 3, 1); the real services of a cancellation handed to `hacer`.
int InformarCancelacion(const facturacion::FacturaPendiente& f,
                        const facturacion::ResultadoCancelacion& r, Contexto& ctx);
int ConServiciosCancelacion(Contexto& ctx, db::Database& bd,
                            const std::function<int(facturacion::ServiciosCancelacion&)>& hacer);
int CmdEstado(const Args& args, Contexto& ctx);

}  // namespace zorbel::admin

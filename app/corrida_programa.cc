#include "app/corrida_programa.h"

#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "app/consola.h"
#include "app/programa.h"
#include "db/database.h"
#include "facturacion/argumento.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "rutas_compilacion.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/zona_horaria.h"

namespace zorbel::app {

using facturacion::Corrida;
using facturacion::Desenlace;

namespace {

void ReportarManual(const Corrida& c, std::ostream& out) {
  const auto& s = c.estado;
  out << "empresa: " << s.empresa.RFCEmpresa << ' ' << s.empresa.RazonSocial << '\n'
      << "serie: " << s.folio.Serie << '\n'
      << "siguiente_factura: " << c.numero_factura << '\n'
      << "certificado: " << s.certificado.NoCertificado << '\n'
      << "vigencia_desde: " << s.certificado.VigenciaDesde << '\n'
      << "vigencia_hasta: " << s.certificado.VigenciaHasta << '\n';
}

}  // namespace

namespace {

// The start shared by the run of an argument and of a command's document:
// settings, prompt, database, time zone, the steps; `correr` walks the run.
int Correr(const std::filesystem::path& carpeta, std::ostream& out, std::ostream& err,
           const std::string& programa, const std::string& orden,
           const std::function<Desenlace(facturacion::Facturador&, Corrida&)>& correr,
           const std::function<void(Corrida&, const util::Settings&)>& pedir) {
  util::Settings settings;
  std::string problema;
  if (!CargarAjustes(carpeta, settings, &problema)) {
    err << programa << ": " << problema << '\n';
    return kSalidaFallo;
  }
  std::unique_ptr<facturacion::Prompt> prompt;
  if (HayTerminal()) {
    prompt = std::make_unique<TerminalPrompt>(std::cin, std::cerr);
  } else {
    prompt = std::make_unique<UnattendedPrompt>(settings, err);
  }
  std::unique_ptr<db::Database> bd;
  try {
    bd = db::Open(settings, util::Utf8DeRuta(carpeta));
  } catch (const db::DbError& e) {
    err << programa << ": " << db::OcultarClaves(e.what()) << '\n';
    return kSalidaFallo;
  }
  std::string error_zona;
  std::optional<util::ZonaHoraria> zona = util::ZonaHoraria::Cargar(
      settings.Get(util::setting::kCfdiZonaHoraria, util::kZonaHorariaPredeterminada), &error_zona);
  if (!zona) {
    err << programa << ": " << error_zona << '\n';
    return kSalidaFallo;
  }
  util::RelojZona clock(*zona);
  facturacion::CriptografiaOpenSSL cripto;
  facturacion::EtapasBD etapas(*bd, settings, *prompt, clock, cripto, *zona);
  facturacion::Facturador form(etapas, *prompt, clock);
  Corrida c;
  c.programa = programa + " " + ZORBEL_VERSION;
  c.orden = orden;
  pedir(c, settings);
  form.Preparar(c, carpeta);
  Desenlace d = correr(form, c);
  if (d == Desenlace::manual) {
    ReportarManual(c, out);
    if (c.estado.control.HayError) err << programa << ": " << c.estado.control.Mensajes << '\n';
    return c.estado.control.HayError ? kSalidaFallo : kSalidaEmitida;
  }
  out << db::OcultarClaves(c.texto_final) << '\n';
  switch (d) {
    case Desenlace::emitida:
      return kSalidaEmitida;
    case Desenlace::pendiente:
      return kSalidaPendiente;
    case Desenlace::emitida_sin_pdf:
      return kSalidaSinPdf;
    default:
      return kSalidaFallo;
  }
}

}  // namespace

int CorrerPrograma(const char* argv0, const std::string& argumento, std::ostream& out,
                   std::ostream& err, const facturacion::Terminos& terminos,
                   const std::string& orden) {
  // A malformed argument is a bad call: said before anything is opened.
  if (std::string problema = facturacion::ProblemaArgumento(facturacion::LeerArgumento(argumento),
                                                            !util::Trim(terminos.global).empty());
      !problema.empty()) {
    err << "zorbel: " << problema << '\n';
    return kSalidaUso;
  }
  return Correr(
      CarpetaPrograma(argv0), out, err, "zorbel", orden,
      [&](facturacion::Facturador& f, Corrida& c) { return f.Correr(c, argumento); },
      [&](Corrida& c, const util::Settings& settings) {
        c.terminos = terminos;
        if (!util::Trim(terminos.global).empty()) {
          c.terminos.global_iva = settings.Get(util::setting::kGlobalIva);
        }
      });
}

int CorrerDocumento(const std::filesystem::path& carpeta,
                    const std::optional<facturacion::PedidoPago>& pago,
                    const std::optional<facturacion::PedidoNota>& nota, std::ostream& out,
                    std::ostream& err, const std::string& orden) {
  return Correr(
      carpeta, out, err, "zorbel-admin", orden,
      [](facturacion::Facturador& f, Corrida& c) { return f.CorrerDocumento(c); },
      [&](Corrida& c, const util::Settings&) {
        c.pago = pago;
        c.nota = nota;
      });
}

}  // namespace zorbel::app

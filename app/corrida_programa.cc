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
// the puesto opened, the run walked, the outcome reported.
int Correr(const std::filesystem::path& carpeta, std::ostream& out, std::ostream& err,
           const std::string& programa, const std::string& orden,
           const std::function<Desenlace(facturacion::Facturador&, Corrida&)>& correr,
           const std::function<void(Corrida&, const util::Settings&)>& pedir) {
  Puesto puesto;
  if (std::string problema = AbrirPuesto(carpeta, puesto, err, HayTerminal()); !problema.empty()) {
    err << programa << ": " << problema << '\n';
    return kSalidaFallo;
  }
  facturacion::CriptografiaOpenSSL cripto;
  Corrida c;
  c.programa = programa + " " + ZORBEL_VERSION;
  c.orden = orden;
  Desenlace d = CorrerEnPuesto(puesto, cripto, c, pedir, correr);
  if (d == Desenlace::manual) {
    ReportarManual(c, out);
    if (c.estado.control.HayError) err << programa << ": " << c.estado.control.Mensajes << '\n';
    return c.estado.control.HayError ? kSalidaFallo : kSalidaEmitida;
  }
  out << db::OcultarClaves(c.texto_final) << '\n';
  return SalidaDe(d);
}

}  // namespace

std::string AbrirPuesto(const std::filesystem::path& carpeta, Puesto& p, std::ostream& mensajes,
                        bool terminal) {
  p.carpeta = carpeta;
  std::string problema;
  if (!CargarAjustes(carpeta, p.settings, &problema)) return problema;
  if (terminal) {
    p.prompt = std::make_unique<TerminalPrompt>(std::cin, std::cerr);
  } else {
    p.prompt = std::make_unique<UnattendedPrompt>(p.settings, mensajes);
  }
  try {
    p.bd = db::Open(p.settings, util::Utf8DeRuta(carpeta));
  } catch (const db::DbError& e) {
    return db::OcultarClaves(e.what());
  }
  std::optional<util::ZonaHoraria> zona = util::ZonaHoraria::Cargar(
      p.settings.Get(util::setting::kCfdiZonaHoraria, util::kZonaHorariaPredeterminada), &problema);
  if (!zona) return problema;
  p.reloj = std::make_unique<util::RelojZona>(*zona);
  return {};
}

Desenlace CorrerEnPuesto(
    Puesto& p, facturacion::Criptografia& cripto, Corrida& c,
    const std::function<void(Corrida&, const util::Settings&)>& pedir,
    const std::function<Desenlace(facturacion::Facturador&, Corrida&)>& correr) {
  facturacion::EtapasBD etapas(*p.bd, p.settings, *p.prompt, *p.reloj, cripto, p.reloj->zona());
  facturacion::Facturador form(etapas, *p.prompt, *p.reloj);
  pedir(c, p.settings);
  form.Preparar(c, p.carpeta);
  return correr(form, c);
}

int SalidaDe(Desenlace d) {
  switch (d) {
    case Desenlace::emitida:
    case Desenlace::manual:
      return kSalidaEmitida;
    case Desenlace::pendiente:
      return kSalidaPendiente;
    case Desenlace::emitida_sin_pdf:
      return kSalidaSinPdf;
    case Desenlace::fallo:
      break;
  }
  return kSalidaFallo;
}

void PedirFactura(Corrida& c, const util::Settings& settings,
                  const facturacion::Terminos& terminos) {
  c.terminos = terminos;
  if (!util::Trim(terminos.global).empty()) {
    c.terminos.global_iva = settings.Get(util::setting::kGlobalIva);
  }
  if (terminos.exportacion == "02") {
    c.terminos.curp_emisor = settings.Get(util::setting::kEmpresaCurp);
  }
}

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
      [&](Corrida& c, const util::Settings& settings) { PedirFactura(c, settings, terminos); });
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

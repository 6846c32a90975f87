#include "app/corrida_programa.h"

#include <iostream>
#include <memory>

#include "app/consola.h"
#include "app/criptografia_openssl.h"
#include "app/etapas_bd.h"
#include "app/formulario.h"
#include "app/programa.h"

namespace zorbel::app {

namespace {

void ReportarManual(const Corrida& c, std::ostream& out) {
  const auto& s = c.estado;
  out << "empresa: " << s.empresa.RFCEmpresa << ' ' << s.empresa.RazonSocial << '\n'
      << "serie: " << s.folio.Serie << '\n'
      << "siguiente_factura: " << c.pantalla.edtNumFactura << '\n'
      << "certificado: " << c.pantalla.edtNumCertificado << '\n'
      << "vigencia_desde: " << c.pantalla.edtIniciaVigencia << '\n'
      << "vigencia_hasta: " << c.pantalla.edtFinVigencia << '\n';
}

}  // namespace

bool CorrerPrograma(const char* argv0, const std::string& argumento, std::ostream& out,
                    std::ostream& err) {
  auto carpeta = CarpetaPrograma(argv0);
  util::Settings settings;
  std::string problema;
  if (!CargarAjustes(carpeta, settings, &problema)) {
    err << "zorbel: " << problema << '\n';
    return false;
  }
  std::unique_ptr<Prompt> prompt;
  if (HayTerminal()) {
    prompt = std::make_unique<TerminalPrompt>(std::cin, std::cerr);
  } else {
    prompt = std::make_unique<UnattendedPrompt>(settings, err);
  }
  std::unique_ptr<db::Database> bd;
  try {
    bd = db::Open(settings, carpeta.string());
  } catch (const db::DbError& e) {
    err << "zorbel: " << e.what() << '\n';
    return false;
  }
  util::RealClock clock;
  CriptografiaOpenSSL cripto;
  EtapasBD etapas(*bd, settings, *prompt, clock, cripto);
  TfrmZORBEL form(etapas, *prompt, clock);
  Corrida c;
  form.FormCreate(c, carpeta);
  Desenlace d = form.FormShow(c, argumento);
  if (d == Desenlace::manual) {
    ReportarManual(c, out);
    if (c.estado.control.HayError) err << "zorbel: " << c.estado.control.Mensajes << '\n';
    return !c.estado.control.HayError;
  }
  out << c.pantalla.mmoError << '\n';
  return d == Desenlace::emitida;
}

}  // namespace zorbel::app

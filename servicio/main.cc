// zorbel-servicio: the long-lived service for ERPs. One process keeps the
// opened key, the certificate, the compiled schema, the catalogues and one
// database connection per worker, and issues every kind of document over
// HTTP/JSON (and the request folder) on the runs' issuance path.
//
// Exit codes: 0 stopped by a signal (SIGTERM, SIGINT/Ctrl+C) after the
// requests in flight were answered; 1 could not start (settings, database,
// certificate, key, token file, port taken); 2 bad call.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/programa.h"
#include "rutas_compilacion.h"
#include "servicio/bandeja.h"
#include "servicio/metricas.h"
#include "servicio/operaciones.h"
#include "servicio/operaciones_bd.h"
#include "servicio/servidor.h"
#include "util/locale_numerico.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/senales.h"

namespace zorbel::servicio {
namespace {

int Principal(int argc, char** argv) {
  const std::vector<std::string> args = util::ArgumentosDelPrograma(argc, argv);
  Opciones o;
  std::string error;
  if (!LeerOpciones(args, &o, &error)) {
    std::cerr << "zorbel-servicio: " << error << "\n\n" << Uso();
    return 2;
  }
  if (o.ayuda) {
    std::cout << Uso();
    return 0;
  }
  if (o.version) {
    std::cout << "zorbel-servicio " ZORBEL_VERSION "\n";
    return 0;
  }
  // Before any thread starts, so that every thread leaves the signals to
  // the one that waits for them.
  util::PrepararSenales();

  const std::filesystem::path carpeta =
      o.carpeta.empty() ? app::CarpetaPrograma(argc > 0 ? argv[0] : "") : o.carpeta;
  const int trabajadores = o.trabajadores > 0
                               ? o.trabajadores
                               : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));

  std::unique_ptr<Operaciones> operaciones = AbrirOperaciones(carpeta, trabajadores, &error);
  if (!operaciones) {
    std::cerr << "zorbel-servicio: no arranca: " << error << "\n";
    return 1;
  }

  const bool token_por_omision = o.token_archivo.empty();
  const std::filesystem::path archivo_token =
      token_por_omision ? carpeta / kArchivoToken : o.token_archivo;
  // After the folder proved to be a program folder: the default token is
  // never made where no installation is.
  bool creado = false;
  std::optional<std::string> token = LeerToken(archivo_token, token_por_omision, &creado, &error);
  if (!token) {
    std::cerr << "zorbel-servicio: " << error << "\n";
    return 1;
  }
  if (creado) {
    std::cerr << "zorbel-servicio: se creó el token del servicio en "
              << util::Utf8DeRuta(archivo_token)
              << " (sólo su dueño lo puede leer); cada petición lo envía como "
                 "\"Authorization: Bearer TOKEN\".\n";
  }
  Metricas metricas;
  Registro registro(std::cerr, metricas);
  Cupo cupo(trabajadores);
  AjustesServidor ajustes;
  ajustes.host = o.host;
  ajustes.puerto = o.puerto;
  ajustes.trabajadores = trabajadores;
  ajustes.token = *token;
  ajustes.nombre_token = util::Utf8DeRuta(archivo_token.filename());
  ajustes.tls_certificado = o.tls_certificado;
  ajustes.tls_llave = o.tls_llave;
  util::BorrarSecreto(token->data(), token->size());
  Servidor servidor(std::move(ajustes), *operaciones, cupo, registro, metricas);
  if (!servidor.Escuchar(&error)) {
    std::cerr << "zorbel-servicio: " << error << "\n";
    return 1;
  }
  std::unique_ptr<Bandeja> bandeja;
  if (!o.bandeja.empty()) {
    bandeja = std::make_unique<Bandeja>(o.bandeja, *operaciones, cupo, registro);
    if (!bandeja->Preparar(&error)) {
      std::cerr << "zorbel-servicio: " << error << "\n";
      return 1;
    }
  }
  return Servir(servidor, bandeja.get(), *operaciones, registro,
                Url(o.host, servidor.Puerto(), !o.tls_certificado.empty()), trabajadores);
}

}  // namespace
}  // namespace zorbel::servicio

int main(int argc, char** argv) {
  zorbel::util::PrepararProceso();
  zorbel::util::FijarLocaleNumerico();
  return zorbel::servicio::Principal(argc, argv);
}

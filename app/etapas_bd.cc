#include "app/etapas_bd.h"

#include "app/consultas.h"
#include "app/contabilidad.h"
#include "app/detalles.h"
#include "app/emision.h"
#include "app/importes.h"
#include "app/registros.h"
#include "app/validacion.h"
#include "stamping/curl_transport.h"

namespace zorbel::app {

void EtapasBD::CargarEmpresa(Corrida& c) {
  app::CargarEmpresa(bd_, ajustes_.Get(util::setting::kClaveCifrado), c.estado);
}

void EtapasBD::CargarCatalogos(Corrida& c) {
  app::CargarCatalogos(bd_, c, reloj_.Now().year);
}

void EtapasBD::CargarCertificado(Corrida& c) {
  app::CargarCertificado(c, cripto_, prompt_);
}

void EtapasBD::BuscarProducto(Corrida& c, const std::string& clave) {
  app::BuscarProducto(bd_, c, clave);
}

void EtapasBD::BuscarCliente(Corrida& c, const std::string& rfc) {
  app::BuscarCliente(bd_, c, rfc);
}

bool EtapasBD::HaySaldoTimbres(Corrida& c) {
  return app::HaySaldoTimbres(bd_, c.estado);
}

void EtapasBD::CalcularTotales(Corrida& c) {
  app::CalcularTotales(c, SimboloMoneda(bd_, c.estado.constantes.Moneda));
}

bool EtapasBD::ValidarRFC(Corrida& c, const std::string& tipo_persona, const std::string& rfc) {
  return app::ValidarRFC(c.estado, tipo_persona, rfc, reloj_.Now().year);
}

bool EtapasBD::ValidarEncabezado(Corrida& c) {
  return app::ValidarEncabezado(c, prompt_);
}

int32_t EtapasBD::AltaFacturaMaestro(Corrida& c) {
  return app::AltaFacturaMaestro(bd_, c.estado);
}

int32_t EtapasBD::SiguienteMovimiento(Corrida&) {
  return app::SiguienteMovimiento(bd_);
}

int32_t EtapasBD::AltaCargoCliente(Corrida& c) {
  return app::AltaCargoCliente(bd_, c.estado);
}

bool EtapasBD::GuardarDetalles(Corrida& c) {
  return app::GuardarDetalles(bd_, c);
}

bool EtapasBD::EmitirCFDI(Corrida& c) {
  stamping::CurlTransport transporte(stamping::TiempoEsperaTimbrado(ajustes_));
  EsperaReal espera;
  ArranqueReal arranque;
  ServiciosEmision servicios{bd_, cripto_, prompt_, transporte, espera, arranque};
  return app::EmitirCFDI(c, servicios);
}

int32_t EtapasBD::AltaFacturaTimbrado(Corrida& c) {
  return app::AltaFacturaTimbrado(bd_, c.estado);
}

void EtapasBD::EliminarFacturaError(Corrida& c) {
  app::EliminarFacturaError(bd_, c.estado);
}

}  // namespace zorbel::app

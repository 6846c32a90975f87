#pragma once
// Steps that this build does not have yet: each one fails the run with a
// clear message instead of pretending to work. A real step set derives from
// this class and overrides what it provides.

#include "app/etapas.h"

namespace zorbel::app {

class EtapasPendientes : public Etapas {
 public:
  void CargarEmpresa(Corrida& c) override { Falta(c, "CargarEmpresa"); }
  void CargarCatalogos(Corrida& c) override { Falta(c, "CargarCatalogos"); }
  void CargarCertificado(Corrida& c) override { Falta(c, "CargarCertificado"); }
  void BuscarProducto(Corrida& c, const std::string&) override { Falta(c, "BuscarProducto"); }
  void BuscarCliente(Corrida& c, const std::string&) override { Falta(c, "BuscarCliente"); }
  bool HaySaldoTimbres(Corrida& c) override { return Falta(c, "HaySaldoTimbres"); }
  void CalcularTotales(Corrida& c) override { Falta(c, "CalcularTotales"); }
  bool ValidarRFC(Corrida& c, const std::string&, const std::string&) override {
    return Falta(c, "ValidarRFC");
  }
  bool ValidarEncabezado(Corrida& c) override { return Falta(c, "ValidarEncabezado"); }
  int32_t AltaFacturaMaestro(Corrida& c) override { return Falta(c, "AltaFacturaMaestro") ? 1 : 0; }
  int32_t SiguienteMovimiento(Corrida& c) override {
    return Falta(c, "SiguienteMovimiento") ? 1 : 0;
  }
  int32_t AltaCargoCliente(Corrida& c) override { return Falta(c, "AltaCargoCliente") ? 1 : 0; }
  bool GuardarDetalles(Corrida& c) override { return Falta(c, "GuardarDetalles"); }
  bool PrepararEmision(Corrida& c) override { return Falta(c, "PrepararEmision"); }
  void IniciarGuardado(Corrida& c) override { Falta(c, "IniciarGuardado"); }
  void ConfirmarGuardado(Corrida& c) override { Falta(c, "ConfirmarGuardado"); }
  void DeshacerGuardado(Corrida&) override {}
  bool SellarCFDI(Corrida& c) override { return Falta(c, "SellarCFDI"); }
  Envio EnviarAlPac(Corrida& c) override {
    Falta(c, "EnviarAlPac");
    return Envio::rechazado;
  }
  bool RegistrarTimbre(Corrida& c) override { return Falta(c, "RegistrarTimbre"); }
  void TerminarEmision(Corrida& c) override { Falta(c, "TerminarEmision"); }
  void EliminarFacturaError(Corrida&) override {}
  void GenerarPDF(Corrida& c) override { Falta(c, "GenerarPDF"); }

 protected:
  static bool Falta(Corrida& c, const char* etapa) {
    c.estado.Fallo(std::string("La etapa ") + etapa + " aún no está disponible. ");
    return false;
  }
};

}  // namespace zorbel::app

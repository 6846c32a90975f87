#pragma once
// The steps of the run over the administrative database: the master data,
// the certificate, the amounts and validations, the invoice header, the
// customer charge, the lines with their postings, the issuance of the CFDI
// (seal, stamp, stored XML and stamp), the stamp data and the removal of a
// failed invoice, and the PDF.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/etapas.h"
#include "facturacion/prompt.h"
#include "util/clock.h"
#include "util/settings.h"
#include "util/zona_horaria.h"

namespace zorbel::facturacion {

class EtapasBD : public Etapas {
 public:
  // Every reference must outlive this object.
  EtapasBD(db::Database& bd, const util::Settings& ajustes, Prompt& prompt,
           const util::Clock& reloj, Criptografia& cripto, util::ZonaHoraria zona)
      : bd_(bd),
        ajustes_(ajustes),
        prompt_(prompt),
        reloj_(reloj),
        cripto_(cripto),
        zona_(std::move(zona)) {}

  // The series asked for (c.terminos.serie) when it is an active one.
  void CargarEmpresa(Corrida& c) override;
  // The IVA rate is that of the current year of the clock.
  void CargarCatalogos(Corrida& c) override;
  void CargarCertificado(Corrida& c) override;
  void BuscarProducto(Corrida& c, const std::string& clave) override;
  void BuscarCliente(Corrida& c, const std::string& rfc) override;
  // A run that replaces a document (c.terminos.sustituye) takes it first,
  // as PrepararDocumento does.
  Resultado AplicarTerminos(Corrida& c) override;
  // Takes the stored documents the receipt or note changes (the invoices
  // it pays or credits, the receipt it replaces), in the order of their
  // ids, waiting up to bd.tiempo_espera for each, before it reads and
  // checks them; they are held until the document is finished or removed
  // (or the run ends), so that no cancellation, payment or note of them
  // goes in between.
  Resultado PrepararDocumento(Corrida& c) override;
  bool HaySaldoTimbres(Corrida& c) override;

  // The currency symbol of the total in words is read from the database.
  Resultado CalcularTotales(Corrida& c) override;
  // Two-digit years are placed by the current year of the clock.
  Resultado ValidarRFC(Corrida& c, const std::string& tipo_persona,
                       const std::string& rfc) override;
  Resultado ValidarEncabezado(Corrida& c) override;

  Resultado AltaFacturaMaestro(Corrida& c) override;
  int32_t SiguienteMovimiento(Corrida& c) override;
  Resultado AltaCargoCliente(Corrida& c) override;
  Resultado GuardarDetalles(Corrida& c) override;
  Resultado PrepararEmision(Corrida& c) override;
  void IniciarGuardado(Corrida& c) override;
  // Before the commit, the run takes its invoice (db::Database::TomarFactura)
  // and holds it until this object goes or the invoice is removed, so that
  // nobody finishes or discards it while the run lives (until it is
  // finished, removed, or the next save of a session starts). Raises
  // DbError when it cannot (the caller rolls back).
  void ConfirmarGuardado(Corrida& c) override;
  void DeshacerGuardado(Corrida& c) override;
  Resultado SellarCFDI(Corrida& c) override;
  // Stamps over the network (TransporteRed); the waits are real sleeps.
  ResultadoEnvio EnviarAlPac(Corrida& c) override;
  Resultado RegistrarTimbre(Corrida& c) override;
  void TerminarEmision(Corrida& c) override;
  Resultado EliminarFacturaError(Corrida& c) override;
  // The printed invoice beside the stamped XML (app/pdf_factura.h).
  Resultado GenerarPDF(Corrida& c) override;
  // CompletarFactura (app/pendientes.h) over the real network; when the
  // invoice stays pending the run takes its hold again.
  Resultado CompletarPendiente(Corrida& c, bool* sin_pdf) override;

 protected:
  db::Database& bd_;
  const util::Settings& ajustes_;
  Prompt& prompt_;
  const util::Clock& reloj_;
  Criptografia& cripto_;
  util::ZonaHoraria zona_;  // the company's, for the times it is shown

 private:
  // Takes the stored documents of `folios` not held yet (an unknown folio
  // is left to the checks); why one could not be taken, or nothing.
  std::string Retener(const std::vector<std::string>& folios);

  // The documents the run's document changes, by id: held from before
  // their checks until the document is finished or removed, and let go at
  // once when it is refused before anything of it is stored.
  std::map<int32_t, std::unique_ptr<db::BloqueoFactura>> retenidas_;
  std::unique_ptr<db::BloqueoFactura> bloqueo_;  // the run's invoice, once stored
  std::unique_ptr<db::Transaccion> transaccion_;
};

}  // namespace zorbel::facturacion

#pragma once
// The steps that the run driver walks, behind one interface so that the
// order of the run is tested with fakes and each step lives in its own file.
// Every step reports as the run does: it appends Spanish messages to
// `estado.control.Mensajes`, sets `HayError` where it returns nothing, and
// returns false or a non-positive code on failure.

#include <cstdint>
#include <string>

#include "app/pantalla.h"
#include "app/run_state.h"

namespace zorbel::app {

// One run: its state and its screen.
struct Corrida {
  RunState estado;
  Pantalla pantalla;
};

class Etapas {
 public:
  virtual ~Etapas() = default;

  // Master data.
  virtual void CargarEmpresa(Corrida& c) = 0;
  virtual void CargarCatalogos(Corrida& c) = 0;  // also sets pantalla.edtNumFactura
  virtual void CargarCertificado(Corrida& c) = 0;
  // Fills estado.producto; a product not found leaves ids 0 and texts empty.
  virtual void BuscarProducto(Corrida& c, const std::string& clave) = 0;
  virtual void BuscarCliente(Corrida& c, const std::string& rfc) = 0;
  virtual bool HaySaldoTimbres(Corrida& c) = 0;

  // Amounts and validation.
  virtual void CalcularTotales(Corrida& c) = 0;
  virtual bool ValidarRFC(Corrida& c, const std::string& tipo_persona, const std::string& rfc) = 0;
  // The header validations of the save sequence; they also set NumFactura,
  // FechaFactura, the fixed invoice values and Folio.
  virtual bool ValidarEncabezado(Corrida& c) = 0;

  // Records and accounting.
  virtual int32_t AltaFacturaMaestro(Corrida& c) = 0;
  virtual int32_t SiguienteMovimiento(Corrida& c) = 0;
  // Posts the charge ("Cargo") of the invoice total to the customer.
  virtual int32_t AltaCargoCliente(Corrida& c) = 0;
  // Each grid row: line checks, the line record and its postings.
  virtual bool GuardarDetalles(Corrida& c) = 0;
  // Opens the key and issues the CFDI (seal, stamp, XML and stamp records).
  virtual bool EmitirCFDI(Corrida& c) = 0;
  virtual int32_t AltaFacturaTimbrado(Corrida& c) = 0;
  // Removes what was stored of a failed invoice.
  virtual void EliminarFacturaError(Corrida& c) = 0;

  // The PDF of the stored XML.
  virtual void GenerarPDF(Corrida& c) = 0;
};

}  // namespace zorbel::app

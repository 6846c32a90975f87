#pragma once
// The run without a window: the show sequence, the save run and the save
// sequence in their fixed order, over the steps of app/etapas.h.

#include <filesystem>
#include <string>

#include "app/etapas.h"
#include "app/prompt.h"
#include "util/clock.h"

namespace zorbel::app {

enum class Desenlace {
  emitida,  // the invoice was stored and issued
  manual,   // empty argument: master data loaded, nothing saved
  fallo,    // a pre-check or the save failed; mmoError says why
};

class TfrmZORBEL {
 public:
  TfrmZORBEL(Etapas& etapas, Prompt& prompt, const util::Clock& clock);

  // FormCreate: the constants of the run state; `carpeta_programa` is the
  // program folder.
  void FormCreate(Corrida& c, const std::filesystem::path& carpeta_programa);

  // FormShow and everything it starts, for one argument. Never throws: an
  // exception from a step ends the run as a failure — a stored header is
  // removed again, mmoError gets the error text and the failure log is
  // written.
  Desenlace FormShow(Corrida& c, const std::string& argumento);

  // The save run ("Guardar"); returns true when the invoice was stored and
  // issued.
  bool btnGuardarClick(Corrida& c);
  // The ordered save sequence.
  bool GuardarFactura(Corrida& c);
  // Resets the screen for the next invoice.
  void btnLimpiarClick(Corrida& c);

 private:
  void Cargar(Corrida& c);
  void BuscarProductos(Corrida& c);
  void EscribirBitacora(Corrida& c);

  Etapas& etapas_;
  Prompt& prompt_;
  const util::Clock& clock_;
};

// The failure log of a run: `ruta_facturas`/"Fac_" + folio + ".txt" holding
// `texto` (its lines ended by CR LF), created or replaced whole. Returns
// false when it could not be written.
bool EscribirBitacoraFallo(const std::filesystem::path& ruta_facturas, const std::string& folio,
                           const std::string& texto);

// The "Guardar Error" action: writes the stamping request and response to
// `carpeta`/(Serie + NumFactura + " Peticion.txt" / " Response.txt"). The PAC
// password in them is masked.
bool GuardarError(const Corrida& c, const std::filesystem::path& carpeta);

// Lines of `texto` each ended by CR LF, as a text list saves them.
std::string LineasCRLF(const std::string& texto);

}  // namespace zorbel::app

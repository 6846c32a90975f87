#include "ventana/sesion.h"

#include "app/programa.h"
#include "rutas_compilacion.h"

namespace zorbel::ventana {

std::unique_ptr<Sesion> Sesion::Abrir(const std::filesystem::path& carpeta,
                                      facturacion::Prompt& prompt, std::string* error) {
  std::unique_ptr<Sesion> s(new Sesion);
  s->carpeta_ = carpeta;
  if (!app::CargarAjustes(carpeta, s->ajustes_, error)) return nullptr;
  try {
    s->bd_ = db::Open(s->ajustes_, carpeta.string());
  } catch (const db::DbError& e) {
    *error = db::OcultarClaves(e.what());
    return nullptr;
  }
  std::optional<util::ZonaHoraria> zona = util::ZonaHoraria::Cargar(
      s->ajustes_.Get(util::setting::kCfdiZonaHoraria, util::kZonaHorariaPredeterminada), error);
  if (!zona) return nullptr;
  s->reloj_.emplace(*zona);
  s->etapas_ = std::make_unique<facturacion::EtapasBD>(*s->bd_, s->ajustes_, prompt, *s->reloj_,
                                                       s->cripto_, *zona);
  s->form_ = std::make_unique<facturacion::Facturador>(*s->etapas_, prompt, *s->reloj_);
  s->form_->Preparar(s->corrida_, carpeta);
  // A failure log says where the run came from, as the command line's do.
  s->corrida_.programa = std::string("zorbel-ventana ") + ZORBEL_VERSION;
  s->corrida_.orden = "Guardar en la ventana";
  // The IVA of a global invoice's notes, as the run takes it.
  s->corrida_.terminos.global_iva = s->ajustes_.Get(util::setting::kGlobalIva);
  return s;
}

}  // namespace zorbel::ventana

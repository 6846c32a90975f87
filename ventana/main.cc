// zorbel-ventana: the manual invoicing window of the program folder it lives
// in (started by "zorbel --ventana").
#include <QApplication>
#include <QMessageBox>
#include <string>

#include "app/programa.h"
#include "util/locale_numerico.h"
#include "ventana/prompt_qt.h"
#include "ventana/sesion.h"
#include "ventana/ventana_factura.h"

int main(int argc, char** argv) {
  QApplication aplicacion(argc, argv);
  // Qt has just set the locale from the environment; numbers keep the point.
  zorbel::util::FijarLocaleNumerico();
  zorbel::ventana::PromptQt prompt;
  std::string error;
  auto sesion =
      zorbel::ventana::Sesion::Abrir(zorbel::app::CarpetaPrograma(argv[0]), prompt, &error);
  if (!sesion) {
    QMessageBox::critical(nullptr, QStringLiteral("Facturación"), QString::fromStdString(error));
    return 1;
  }
  zorbel::ventana::VentanaFactura ventana(sesion->form(), sesion->etapas(), sesion->corrida(),
                                          prompt);
  ventana.UsarBaseDeDatos(sesion->bd(), sesion->reloj());
  prompt.set_padre(&ventana);
  ventana.show();
  ventana.Iniciar();
  return aplicacion.exec();
}

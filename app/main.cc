// zorbel: issues one invoice per start.
//
//   zorbel [OPCIONES] "RFC/CLAVE;CANTIDAD;PRECIO[;DESCUENTO][/...]"
//          OPCIONES: --uso CLAVE --metodo PUE|PPD --forma CLAVE
//          --moneda CLAVE --tipo-cambio N --condiciones TEXTO --serie S
//          --cliente NUMERO --global PERIODICIDAD --meses MM --año AAAA
//          --sustituye FOLIO --alumno CURP
//          (also --opcion=valor)
//   zorbel --ventana    the manual invoicing window (the program
//                       zorbel-ventana; zorbel itself loads no window library)
//
// Messages and questions go to standard error; the run's final text (the
// success text or the reasons of the failure) goes to standard output. Exit
// codes: 0 issued (or, with an empty argument, the master data loaded), 1
// failed with nothing left stored, 2 bad call (more than one argument, an
// unknown option, a missing or bad option value, an argument without "/" or
// RFC), 3 sent or stamped but
// unfinished (kept; "zorbel-admin pendientes --completar FOLIO" finishes it),
// 4 issued and finished without its PDF (the final text says how to print it).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/consola.h"
#include "app/corrida_programa.h"
#include "app/programa.h"
#include "facturacion/facturador.h"
#include "facturacion/terminos.h"
#include "rutas_compilacion.h"
#include "util/locale_numerico.h"
#include "util/plataforma.h"
#include "util/proceso_hijo.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/terminal.h"

namespace {

using zorbel::app::kSalidaEmitida;
using zorbel::app::kSalidaUso;

void Uso(std::ostream& out) {
  out << "uso: zorbel [OPCIONES] \"RFC/CLAVE;CANTIDAD;PRECIO[;DESCUENTO][/CLAVE;CANTIDAD;PRECIO"
         "...]\"\n"
         "     zorbel \"\"          pantalla manual: en una terminal de una sesión gráfica abre\n"
         "                        la ventana; si no, carga y muestra la empresa, el siguiente\n"
         "                        número de factura y el certificado\n"
         "     zorbel --ventana   la ventana de facturación manual\n"
         "     zorbel --help | --version\n"
         "\n"
         "DESCUENTO es el importe descontado de la línea, en la moneda de la factura.\n"
         "OPCIONES (también --opcion=valor); sin ellas, el uso, método y forma habituales\n"
         "del cliente y, si no los tiene, G03, PUE y 03, en MXN:\n"
         "  --uso CLAVE          uso del CFDI (c_UsoCFDI: G01, G03, S01...); debe\n"
         "                       admitirlo el régimen fiscal del cliente\n"
         "  --metodo PUE|PPD     método de pago; con PPD la forma es 99 (por definir)\n"
         "  --forma CLAVE        forma de pago (c_FormaPago: 01 efectivo, 03 transferencia,\n"
         "                       04 tarjeta de crédito, 28 tarjeta de débito, 99...)\n"
         "  --moneda CLAVE       moneda (c_Moneda: MXN, USD, EUR...); si no es MXN pide\n"
         "  --tipo-cambio N      los pesos por unidad de la moneda, hasta seis decimales\n"
         "  --condiciones TEXTO  condiciones de pago (por ejemplo \"30 días\")\n"
         "  --serie S            serie de folios activa de la empresa (si no, la activa\n"
         "                       de facturas: zorbel-admin serie activar S)\n"
         "  --cliente NUMERO     número del cliente, cuando varios tienen el RFC\n"
         "                       (XAXX010101000, XEXX010101000)\n"
         "  --sustituye FOLIO    la factura timbrada del mismo cliente que ésta sustituye\n"
         "                       (relación 04); después cancélela con zorbel-admin\n"
         "                       cancelar FOLIO --motivo 01 --sustituye ESTA\n"
         "  --alumno CURP        el alumno de la colegiatura, entre los del cliente (si\n"
         "                       no, su único alumno; zorbel-admin alumnos ver RFC)\n"
         "\n"
         "Exportación definitiva de mercancías (complemento Comercio Exterior 2.0):\n"
         "  --exportacion 02     con --incoterm CLAVE (FOB, CIF, EXW, DAP...) y, si la\n"
         "                       factura no es en USD, --tipo-cambio-usd N; además\n"
         "                       --certificado-origen 0|1 --num-certificado-origen N,\n"
         "                       --exportador-confiable N, --observaciones TEXTO\n"
         "\n"
         "Factura global a público en general (una nota por segmento, su importe antes\n"
         "de impuestos; el IVA de las notas es el del ajuste global.iva: 16, 8, 0 o\n"
         "exento, si no, el de la empresa):\n"
         "  zorbel --global PERIODICIDAD [--meses MM] [--año AAAA] [--forma CLAVE]\n"
         "         \"XAXX010101000/NOTA;1;IMPORTE[;DESCUENTO][/NOTA;1;IMPORTE...]\"\n"
         "  --global PERIODICIDAD 01 diaria, 02 semanal, 03 quincenal, 04 mensual,\n"
         "                       05 bimestral (sólo régimen 621)\n"
         "  --meses MM           mes de las ventas, 01 a 12; con 05 el bimestre, 13\n"
         "                       (enero-febrero) a 18 (noviembre-diciembre); si no, el\n"
         "                       de la fecha\n"
         "  --año AAAA           año de las ventas: el en curso o el anterior (también\n"
         "                       --anio); si no, el de la fecha\n"
         "  Es PUE con uso S01; la forma de pago es la de la venta de mayor importe\n"
         "  (si no se indica, 01 efectivo).\n"
         "  Una nota con otro IVA lo indica tras su número: NOTA|16, NOTA|8, NOTA|0 o\n"
         "  NOTA|exento; la que mezcla tasas va en un segmento por tasa con el mismo\n"
         "  número (por ejemplo 5003|0;1;150/5003|16;1;86.21).\n";
}

// The window of the program folder, or empty when there is none: the one in
// that folder, otherwise the one beside this executable.
std::filesystem::path Ventana(const std::filesystem::path& carpeta) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::path& p : {carpeta / "zorbel-ventana",
                            zorbel::util::RutaDelEjecutable().parent_path() / "zorbel-ventana"}) {
    if (fs::exists(p, ec)) return p;
  }
  return {};
}

// A person at a terminal of a graphic session: an empty argument opens the
// window there; anything else (an ERP, a script) keeps the report.
bool HaySesionGrafica() {
  const std::string x = zorbel::util::VariableDeEntorno("DISPLAY").value_or("");
  const std::string wayland = zorbel::util::VariableDeEntorno("WAYLAND_DISPLAY").value_or("");
  return zorbel::app::HayTerminal() && (!x.empty() || !wayland.empty());
}

// Replaces this process by the window of the same program folder. Returns
// only on failure.
int AbrirVentana(const char* argv0) {
  namespace fs = std::filesystem;
  const fs::path carpeta = zorbel::app::CarpetaPrograma(argv0);
  fs::path ventana = Ventana(carpeta);
  if (ventana.empty()) ventana = carpeta / "zorbel-ventana";
  // The window opens the settings and database of this program folder.
  zorbel::util::FijarVariableDeEntorno("ZORBEL_CARPETA", zorbel::util::Utf8DeRuta(carpeta));
  const std::string ruta = zorbel::util::Utf8DeRuta(ventana);
  std::string error;
  const int codigo = zorbel::util::ReemplazarPor({ruta}, &error);
  if (codigo >= 0) return codigo;
  std::cerr << "zorbel: no se pudo abrir la ventana " << ruta << ": " << error << '\n';
  return zorbel::app::kSalidaFallo;
}

// A call with the invoice's options: read, checked and run. Nothing is
// opened when it is bad.
int ConOpciones(const char* argv0, const std::vector<std::string>& args) {
  // The year of a global invoice is checked against this machine's; the
  // run checks it again against its own date.
  const std::time_t ahora = std::time(nullptr);
  const std::tm local = zorbel::util::HoraLocal(ahora);
  const zorbel::facturacion::LlamadaCorrida l =
      zorbel::facturacion::LeerLlamada(args, local.tm_year + 1900);
  std::string problema = l.problema;
  if (problema.empty() && zorbel::util::Trim(l.argumento).empty()) {
    problema = "las opciones se usan con el argumento de la factura (RFC/CLAVE;CANTIDAD;PRECIO)";
  } else if (problema.empty() && l.argumento.starts_with('-')) {
    problema = "opción desconocida: " + zorbel::util::Citar(l.argumento);
  }
  if (!problema.empty()) {
    std::cerr << "zorbel: " << problema << '\n';
    Uso(std::cerr);
    return kSalidaUso;
  }
  return zorbel::app::CorrerPrograma(argv0, l.argumento, std::cout, std::cerr, l.terminos,
                                     zorbel::facturacion::OrdenParaBitacora("zorbel", args));
}

// Ends the process with `codigo` once the run is over. Everything the run
// keeps (database, XML, PDF, logs) was closed and synced by then; what is
// left are the caches of the process (compiled schema, catalogues, the
// libraries' own state), which the system reclaims at once, so they are not
// taken apart one by one. Standard output and error are flushed first.
// Under AddressSanitizer the ordinary exit runs, for its leak report.
[[noreturn]] void Terminar(int codigo) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  std::exit(codigo);
#else
  std::_Exit(codigo);
#endif
}

int Principal(int argc, char** argv) {
  zorbel::util::FijarLocaleNumerico();
  zorbel::util::PrepararProceso();
  const std::vector<std::string> args = zorbel::util::ArgumentosDelPrograma(argc, argv);
  // Today's one-argument call goes as it always went; options (or more
  // than one argument) are read with their values.
  if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("--") && args[0] != "--help" &&
                          args[0] != "--version" && args[0] != "--ventana")) {
    return ConOpciones(argv[0], args);
  }
  std::string argumento = args.empty() ? "" : args[0];
  if (argumento == "--help") {
    Uso(std::cout);
    return kSalidaEmitida;
  }
  if (argumento == "--ventana") return AbrirVentana(argv[0]);
  if (zorbel::util::Trim(argumento).empty() && HaySesionGrafica() &&
      !Ventana(zorbel::app::CarpetaPrograma(argv[0])).empty()) {
    return AbrirVentana(argv[0]);
  }
  if (argumento == "--version") {
    std::cout << "zorbel " << ZORBEL_VERSION << '\n';
    return kSalidaEmitida;
  }
  // No RFC begins with "-": anything else so written is a mistyped option,
  // never a product key.
  if (argumento.starts_with('-')) {
    std::cerr << "zorbel: opción desconocida: " << zorbel::util::Citar(argumento) << '\n';
    Uso(std::cerr);
    return kSalidaUso;
  }
  return zorbel::app::CorrerPrograma(argv[0], argumento, std::cout, std::cerr, {},
                                     zorbel::facturacion::OrdenParaBitacora("zorbel", args));
}

}  // namespace

int main(int argc, char** argv) {
  Terminar(Principal(argc, argv));
}

// zorbel-admin: the operators' and integrators' tool.
#include <filesystem>
#include <iostream>
#include <string_view>

#include "admin/comandos.h"
#include "app/programa.h"
#include "rutas_compilacion.h"
#include "util/locale_numerico.h"
#include "util/plataforma.h"

namespace {

using zorbel::admin::Args;
using zorbel::admin::Contexto;

// Pairs a subcommand's name with its handler and the usage line that Uso prints for it.
struct Comando {
  std::string_view nombre;
  int (*fn)(const Args&, Contexto&);
  std::string_view uso;
};

// main searches this table in order and runs the first entry whose name matches, so a repeated
// name would never reach its later entry. The order here is also the order of the help text.
constexpr Comando kComandos[] = {
    {"letras", zorbel::admin::CmdLetras,
     "letras [--tletras [--femenino] [--moneda M] [--centavos C]] IMPORTE"},
    {"certificado", zorbel::admin::CmdCertificado,
     "certificado [--base64] ARCHIVO.cer | certificado instalar ARCHIVO.cer ARCHIVO.key  (la "
     "clave en la entrada)"},
    {"llave", zorbel::admin::CmdLlave, "llave ARCHIVO.key [--certificado ARCHIVO.cer]"},
    {"sellar", zorbel::admin::CmdSellar,
     "sellar --certificado CER --llave KEY ENTRADA.xml SALIDA.xml"},
    {"cadena", zorbel::admin::CmdCadena, "cadena [--timbre] ARCHIVO.xml"},
    {"qr", zorbel::admin::CmdQr, "qr TEXTO SALIDA.png | qr --cfdi ARCHIVO.xml SALIDA.png"},
    {"bd", zorbel::admin::CmdBd,
     "bd crear [--demo] | bd version | bd migrar | bd sql [--motor M] | bd copiar --a M CONEXION"},
    {"cifrar-clave", zorbel::admin::CmdCifrarClave, "cifrar-clave  (la clave en la entrada)"},
    {"empresa", zorbel::admin::CmdEmpresa,
     "empresa | empresa fijar --rfc RFC --razon-social NOMBRE --regimen CLAVE "
     "--lugar-expedicion CP [...] | empresa logo ARCHIVO.png"},
    {"serie", zorbel::admin::CmdSerie,
     "serie | serie agregar SERIE --url URL --usuario U [--tipo Ingreso|Pago|Egreso] [...]  "
     "(la clave del PAC en la entrada) | serie modificar SERIE --estimulo-frontera si|no | "
     "serie activar SERIE | serie desactivar SERIE"},
    {"timbres", zorbel::admin::CmdTimbres, "timbres agregar N | timbres saldo"},
    {"clientes", zorbel::admin::CmdClientes,
     "clientes | clientes ver RFC | clientes importar ARCHIVO.csv"},
    {"productos", zorbel::admin::CmdProductos,
     "productos | productos ver CLAVE | productos importar ARCHIVO.csv"},
    {"alumnos", zorbel::admin::CmdAlumnos,
     "alumnos ver RFC | alumnos importar ARCHIVO.csv  (los alumnos de una escuela)"},
    {"pdf", zorbel::admin::CmdPdf,
     "pdf ARCHIVO.xml SALIDA.pdf [--plantilla DISEÑO] [--factura IDFACTURA]"},
    {"validar", zorbel::admin::CmdValidar, "validar [--sin-sello] ARCHIVO.xml"},
    {"pendientes", zorbel::admin::CmdPendientes,
     "pendientes [--completar FOLIO | --descartar FOLIO]"},
    {"auditar", zorbel::admin::CmdAuditar,
     "auditar  (revisa las facturas guardadas) | auditar --sat [--desde AAAA-MM-DD] "
     "[--por-segundo N]  (compara con el SAT)"},
    {"saldos", zorbel::admin::CmdSaldos,
     "saldos [RFC]  (las facturas en parcialidades con saldo por cobrar)"},
    {"pago", zorbel::admin::CmdPago,
     "pago --forma CLAVE [--fecha AAAA-MM-DDTHH:MM:SS] [--moneda CLAVE --tipo-cambio N] "
     "[--operacion TEXTO] [--sustituye RECIBO] FOLIO:IMPORTE [FOLIO:IMPORTE ...]  (un recibo "
     "de pago; con --sustituye, el que reemplaza a RECIBO con la misma parcialidad)"},
    {"nota-credito", zorbel::admin::CmdNotaCredito,
     "nota-credito FOLIO (--importe N [--descripcion TEXTO] | --renglones "
     "\"CLAVE;CANTIDAD;PRECIO/...\") [--relacion 01|03|07] [--forma CLAVE]  (una nota de "
     "crédito)"},
    {"cancelar", zorbel::admin::CmdCancelar,
     "cancelar FOLIO --motivo 01|02|03|04 [--sustituye FOLIO]"},
    {"estado", zorbel::admin::CmdEstado, "estado FOLIO | ARCHIVO.xml  (consulta al SAT)"},
};

// Each usage line is indented two spaces under a fixed header. This goes to standard output when
// help is asked for, and to standard error after a bad call.
void Uso(std::ostream& out) {
  out << "uso: zorbel-admin COMANDO [ARGUMENTOS]\n\ncomandos:\n";
  for (const auto& c : kComandos) out << "  " << c.uso << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  // These are called before any argument is read or any command runs.
  zorbel::util::FijarLocaleNumerico();
  zorbel::util::PrepararProceso();
  // The arguments in UTF-8 (a customer's name, a folder with "ñ").
  const std::vector<std::string> args = zorbel::util::ArgumentosDelPrograma(argc, argv);
  // With no command at all, the usage goes to standard error and the exit code is 2, the same as
  // for an unknown command.
  if (args.empty()) {
    Uso(std::cerr);
    return 2;
  }
  // The first element is the command name, and the handler gets only the elements after it.
  const std::string_view nombre = args[0];
  // Help and version are answered before the table search, so they need no settings and no
  // database.
  if (nombre == "--help" || nombre == "-h" || nombre == "ayuda") {
    Uso(std::cout);
    return 0;
  }
  if (nombre == "--version") {
    std::cout << "zorbel-admin " << ZORBEL_VERSION << '\n';
    return 0;
  }
  // Settings are loaded only once a name has matched, so an unknown command fails without reading
  // them.
  for (const auto& c : kComandos) {
    if (c.nombre != nombre) continue;
    // The program folder comes from the raw argv[0], not from the UTF-8 vector.
    auto carpeta = zorbel::app::CarpetaPrograma(argv[0]);
    zorbel::util::Settings settings;
    std::string err;
    // When the settings cannot be loaded, the run exits 1 with the reason, and no handler runs.
    if (!zorbel::app::CargarAjustes(carpeta, settings, &err)) {
      std::cerr << "zorbel-admin: " << err << '\n';
      return 1;
    }
    // The context ties the handler to the process's standard streams; tests build their own with
    // string streams.
    Contexto ctx{settings, carpeta, std::cin, std::cout, std::cerr};
    // The handler's return value becomes the process exit status.
    return c.fn(Args(args.begin() + 1, args.end()), ctx);
  }
  std::cerr << "zorbel-admin: comando desconocido: " << nombre << '\n';
  Uso(std::cerr);
  return 2;
}

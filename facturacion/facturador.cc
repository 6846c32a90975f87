#include "facturacion/facturador.h"

#include <cstdio>
#include <exception>
#include <system_error>
#include <unordered_map>

#include "db/database.h"
#include "facturacion/alumnos.h"
#include "facturacion/argumento.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/pagos.h"
#include "facturacion/terminos.h"
#include "facturacion/validacion.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace fs = std::filesystem;

namespace {

// Adds what a step said to the run's messages; a step that failed sets
// HayError. Returns whether it succeeded.
bool Decir(RunState& s, const Resultado& r) {
  s.Agregar(r.mensaje);
  if (!r.ok()) s.control.HayError = true;
  return r.ok();
}

// What the work of a step had said before `e` stopped it goes to the run's
// messages, ahead of the error.
void DichoAntes(RunState& s, const std::exception& e) {
  if (const auto* t = dynamic_cast<const TrabajoInterrumpido*>(&e)) s.Agregar(t->dicho());
}

}  // namespace

Nombrado DocumentoDeTipo(const std::string& tipo_comprobante) {
  if (tipo_comprobante == "Pago") return {"El recibo de pago", "del recibo de pago", "o"};
  if (tipo_comprobante == "Egreso") return {"La nota de crédito", "de la nota de crédito", "a"};
  return {"La factura", "de la factura", "a"};
}

Nombrado Documento(const RunState& s) {
  return DocumentoDeTipo(s.constantes.TipoComprobante);
}

Facturador::Facturador(Etapas& etapas, Prompt& prompt, const util::Clock& clock)
    : etapas_(etapas), prompt_(prompt), clock_(clock) {}

void Facturador::Preparar(Corrida& c, const fs::path& carpeta_programa) {
  c.estado.constantes = Constantes{};
  std::string carpeta = util::Utf8DeRuta(carpeta_programa);
  if (carpeta.empty() || carpeta.back() != '/') carpeta += '/';
  c.estado.constantes.CarpetaPrograma = carpeta;
}

void Facturador::Cargar(Corrida& c) {
  etapas_.CargarEmpresa(c);
  etapas_.CargarCatalogos(c);
  etapas_.CargarCertificado(c);
}

void Facturador::BuscarProductos(Corrida& c) {
  // A global invoice's notes are no products (PonerNotasGlobales).
  if (!util::Trim(c.terminos.global).empty()) return;
  // Each key is looked up once per run: lines that repeat a product take
  // what its first line found.
  std::unordered_map<std::string, ProductoActual> vistos;
  for (LineaFactura& linea : c.estado.lineas) {
    std::string clave = util::TrimRight(linea.Clave);
    auto visto = vistos.find(clave);
    if (visto != vistos.end()) {
      c.estado.producto = visto->second;
    } else {
      c.estado.producto = ProductoActual{};
      etapas_.BuscarProducto(c, clave);
      vistos.emplace(std::move(clave), c.estado.producto);
    }
    PonerProducto(linea, c.estado.producto);
  }
}

void Facturador::PonerNotasGlobales(Corrida& c) {
  // The general sales account, as a key no product has gets it.
  c.estado.producto = ProductoActual{};
  etapas_.BuscarProducto(c, "");
  const int32_t cuenta = c.estado.producto.IDCuentaVentas;
  // A bad setting is said by the terms' checks.
  const PerfilImpuestos perfil = PerfilGlobal(c.terminos.global_iva).value_or(PerfilImpuestos{});
  PonerNotas(c.estado.lineas, perfil, cuenta);
}

Desenlace Facturador::Correr(Corrida& c, const std::string& argumento) {
  try {
    c.estado.lineas.clear();
    Argumento a = LeerArgumento(argumento);
    if (a.manual) {
      c.fecha = clock_.Now();
      Cargar(c);
      return Desenlace::manual;
    }
    if (a.tiene_rfc) {
      // The SAT's RFCs are upper case: a lower-case one is taken as its
      // upper case.
      const std::string rfc = RFCEnMayusculas(a.rfc);
      c.estado.cliente.RFCCliente = rfc;
      c.rfc_cliente = rfc;
    }
    LlenarLineas(a.segmentos, c.estado.lineas);
    c.fecha = clock_.Now();
    Cargar(c);
    BuscarProductos(c);
    return GuardarYEmitir(c);
  } catch (const std::exception& e) {
    return Interrumpida(c, e);
  }
}

Desenlace Facturador::CorrerDocumento(Corrida& c) {
  try {
    c.estado.lineas.clear();
    c.estado.constantes.TipoComprobante = c.pago ? "Pago" : "Egreso";
    c.fecha = clock_.Now();
    Cargar(c);
    const Resultado preparado = etapas_.PrepararDocumento(c);
    if (!preparado.ok()) {
      c.texto_final = preparado.mensaje;
      EscribirBitacora(c);
      return Desenlace::fallo;
    }
    // A note of products looks them up as an invoice's lines, with the
    // taxes its invoice sold them at.
    if (c.nota && !c.nota->renglones.empty()) {
      BuscarProductos(c);
      const auto& perfiles = c.preparado.perfiles;
      for (size_t i = 0; i < c.estado.lineas.size() && i < perfiles.size(); ++i) {
        if (perfiles[i]) c.estado.lineas[i].perfil = *perfiles[i];
      }
    }
    return GuardarYEmitir(c);
  } catch (const std::exception& e) {
    return Interrumpida(c, e);
  }
}

Desenlace Facturador::Interrumpida(Corrida& c, const std::exception& e) {
  DichoAntes(c.estado, e);
  std::string causa = util::Trim(e.what());
  if (causa.empty() || causa.back() != '.') causa += '.';
  return Interrumpida(c, "Error: " + causa + " ");
}

Desenlace Facturador::Guardar(Corrida& c) {
  try {
    return GuardarYEmitir(c);
  } catch (const std::exception& e) {
    return Interrumpida(c, e);
  }
}

Desenlace Facturador::Interrumpida(Corrida& c, const std::string& error) {
  auto& s = c.estado;
  switch (s.emision.Estado) {
    case EstadoEmision::terminada:
      // Issued and finished; what failed after it (the reset for the next invoice) is
      // only reported.
      prompt_.Mostrar(error);
      return Desenlace::emitida;
    case EstadoEmision::enviada:
    case EstadoEmision::timbrada:
    case EstadoEmision::registrada:
      // The PAC may hold the document, or has stamped it: it is kept whole.
      s.Agregar(error);
      TextoPendiente(c);
      EscribirBitacora(c);
      return Desenlace::pendiente;
    default:
      break;
  }
  // Nothing stored may stay half-built: roll the transaction back, or
  // remove a committed invoice that never left the program; say why, log it.
  std::string texto = s.control.Mensajes;
  if (!texto.empty() && texto.back() != ' ') texto += ' ';
  s.control.Mensajes = texto + error;
  try {
    if (s.emision.Estado == EstadoEmision::guardando) {
      etapas_.DeshacerGuardado(c);
    } else if (s.factura.IDFactura > 0) {
      Decir(s, etapas_.EliminarFacturaError(c));
    }
  } catch (const std::exception& again) {
    s.control.Mensajes += std::string("Error al eliminar la factura: ") + again.what() + ". ";
  }
  c.texto_final = s.control.Mensajes;
  EscribirBitacora(c);
  return Desenlace::fallo;
}

Desenlace Facturador::GuardarYEmitir(Corrida& c) {
  auto& s = c.estado;
  s.control.HayError = false;
  s.control.Mensajes.clear();
  c.texto_final.clear();

  etapas_.BuscarCliente(c, c.rfc_cliente);
  const bool global = !util::Trim(c.terminos.global).empty();
  if (global) PonerNotasGlobales(c);
  // The terms come before the amounts: the currency sets their decimals.
  // A refused term is one more of the pre-checks.
  Decir(s, etapas_.AplicarTerminos(c));
  Decir(s, etapas_.CalcularTotales(c));

  // All the pre-checks are always evaluated. A key no product has is named
  // here, before anything is stored.
  for (size_t i = 0; i < s.lineas.size(); ++i) {
    const std::string clave = util::Trim(s.lineas[i].Clave);
    if (!global && !clave.empty() && s.lineas[i].IDProducto <= 0) {
      s.Fallo("No existe el producto con la clave \"" + util::Citar(clave) + "\" (renglón " +
              std::to_string(i + 1) +
              "): corrija la clave (las claves están en zorbel-admin productos) o dé de alta el "
              "producto con zorbel-admin productos importar. ");
    }
  }
  // A tuition line's student and what keeps it from the complement.
  if (!global && !c.pago && !c.nota) {
    if (const std::string m = PonerAlumnos(c); !m.empty()) s.Fallo(m);
  }
  std::error_code ec;
  if (!fs::is_directory(util::RutaDeUtf8(s.folio.RutaFacturas), ec)) {
    s.Fallo("No existe el directorio: " + s.folio.RutaFacturas + ". ");
  }
  // Without a balance there is no package either: one message says both.
  if (!etapas_.HaySaldoTimbres(c)) s.Fallo(kMensajeTimbresAgotados);
  if (util::Trim(s.empresa.CveRegimenEmpresa).empty()) {
    s.Fallo("No está indicado el tipo de regimen. ");
  }
  if (s.control.HayError) {
    c.texto_final = "Hay errores en los datos: " + s.control.Mensajes;
    EscribirBitacora(c);
    return Desenlace::fallo;
  }
  if (!Decir(s, etapas_.ValidarRFC(c, s.cliente.TipoPersonaCliente, s.cliente.RFCCliente))) {
    c.texto_final = s.control.Mensajes;
    EscribirBitacora(c);
    return Desenlace::fallo;
  }
  if (!s.certificado.EsCSD && !s.certificado.EsCertificadoDesconocido) {
    s.Agregar(" El certificado seleccionado no es válido, verifique. ");
    c.texto_final = s.control.Mensajes;
    EscribirBitacora(c);
    return Desenlace::fallo;
  }

  c.fecha = clock_.Now();
  s.contabilidad.Ejercicio = c.fecha.year;
  s.contabilidad.Mes = c.fecha.month;
  s.control.HayError = false;
  s.control.Mensajes.clear();

  const Guardado g = GuardarFactura(c);
  if (g == Guardado::emitida) {
    // Warnings of the stamp's records (a stamped file not written) go with
    // the success.
    const std::string avisos = s.control.Mensajes;
    s.control.HayError = false;
    s.control.Mensajes.clear();
    try {
      Decir(s, etapas_.GenerarPDF(c));
    } catch (const std::exception& e) {
      DichoAntes(s, e);
      s.Fallo("No se generó el PDF " + Documento(s).de + " " + s.factura.Folio + ": " + e.what() +
              ". ");
    }
    // The stamp stands and is recorded: a PDF that cannot be made never
    // leaves the invoice unfinished; the run says why and how to print it.
    etapas_.TerminarEmision(c);
    const std::string documento = Documento(s).nombre + ": " + s.factura.Folio;
    if (s.control.HayError) {
      c.texto_final = documento + " se guardó y timbró (UUID " + s.emision.UUID +
                      "), pero sin PDF. " + s.emision.AvisoArchivo + avisos + s.control.Mensajes;
      EscribirBitacora(c);
      Limpiar(c);
      return Desenlace::emitida_sin_pdf;
    }
    // The usual text alone, unless the stamped file has a name of its own.
    c.texto_final = documento + " se guardó correctamente. " + s.emision.AvisoArchivo;
    if (!util::Trim(avisos).empty()) prompt_.Mostrar(avisos);
    Limpiar(c);
    return Desenlace::emitida;
  }
  if (g == Guardado::pendiente) {
    TextoPendiente(c);
    EscribirBitacora(c);
    return Desenlace::pendiente;
  }
  // Never stamped: what is left of it is removed (the PAC refused it, or
  // the transaction was rolled back and nothing is left).
  Decir(s, etapas_.EliminarFacturaError(c));
  c.texto_final = s.control.Mensajes;
  EscribirBitacora(c);
  return Desenlace::fallo;
}

Guardado Facturador::GuardarFactura(Corrida& c) {
  auto& s = c.estado;
  for (int intento = 1;; ++intento) {
    if (!Decir(s, etapas_.ValidarEncabezado(c))) return Guardado::fallida;
    if (intento == 1 && !Decir(s, etapas_.PrepararEmision(c))) return Guardado::fallida;
    etapas_.IniciarGuardado(c);
    bool numero_ocupado = false;
    if (GuardarEnTransaccion(c, &numero_ocupado)) {
      etapas_.ConfirmarGuardado(c);
      break;
    }
    etapas_.DeshacerGuardado(c);
    if (!numero_ocupado || intento == kIntentosNumero) return Guardado::fallida;
    // A concurrent run took the number meanwhile: the next free one.
    etapas_.CargarCatalogos(c);
    s.control.HayError = false;
    s.control.Mensajes.clear();
  }
  const ResultadoEnvio envio = etapas_.EnviarAlPac(c);
  c.envio = envio.fin;
  s.Agregar(envio.mensaje);
  switch (envio.fin) {
    case Envio::rechazado:
    case Envio::no_enviado:  // nothing left the machine
      return Guardado::fallida;
    case Envio::sin_respuesta:
      return Guardado::pendiente;
    case Envio::timbrado:
      break;
  }
  return Decir(s, etapas_.RegistrarTimbre(c)) ? Guardado::emitida : Guardado::pendiente;
}

bool Facturador::GuardarEnTransaccion(Corrida& c, bool* numero_ocupado) {
  auto& s = c.estado;
  // A procedure's message stands alone in the messages.
  const Resultado maestro = etapas_.AltaFacturaMaestro(c);
  s.control.Mensajes = maestro.mensaje;
  s.factura.IDFactura = maestro.codigo;
  if (s.factura.IDFactura == kNumeroFacturaOcupado) *numero_ocupado = true;
  if (s.factura.IDFactura <= 0) return false;

  s.contabilidad.NumMovimiento = etapas_.SiguienteMovimiento(c);
  s.contabilidad.NumPoliza = s.factura.NumFactura;
  s.contabilidad.TipoPoliza = "CDO";
  s.contabilidad.DescripcionPoliza = "Factura: " + std::to_string(s.factura.NumFactura);
  c.comprobante = ComprobanteDeLaCorrida(s, c.fecha);
  CompletarComprobante(c, &c.comprobante);

  const Resultado cargo = etapas_.AltaCargoCliente(c);
  s.control.Mensajes = cargo.mensaje;
  if (!cargo.ok()) {
    s.Agregar("No se guardó el movimiento de cargo al cliente. ");
    return false;
  }
  if (!Decir(s, etapas_.GuardarDetalles(c))) {
    s.Agregar(" Errores en el detalle de la factura. ");
    return false;
  }
  return Decir(s, etapas_.SellarCFDI(c));
}

void Facturador::TextoPendiente(Corrida& c) {
  const auto& s = c.estado;
  const std::string& folio = s.factura.Folio;
  const Nombrado d = Documento(s);
  std::string texto = d.nombre + ": " + folio;
  switch (s.emision.Estado) {
    case EstadoEmision::enviada:
      // The answer passed its checks and was written before the database
      // failed: it is stamped, only not recorded.
      texto += s.emision.RutaXMLTimbrado.empty()
                   ? " quedó sellad" + d.o + " y enviad" + d.o +
                         " al PAC sin una respuesta válida; puede estar timbrad" + d.o + ". "
                   : " quedó timbrad" + d.o +
                         " por el PAC pero el timbre no se registró en la base de datos. ";
      break;
    case EstadoEmision::timbrada:
      texto += " quedó timbrad" + d.o + " (UUID " + s.emision.UUID +
               ") pero el timbre no se registró en la base de datos. ";
      break;
    default:
      texto += " quedó timbrad" + d.o + " (UUID " + s.emision.UUID + ") pero falta el PDF. ";
      break;
  }
  if (!s.emision.RutaXMLTimbrado.empty() && s.emision.Estado != EstadoEmision::registrada) {
    texto += "El documento timbrado quedó en el archivo: " + s.emision.RutaXMLTimbrado + ". ";
  }
  texto += s.emision.AvisoArchivo;
  texto += s.control.Mensajes;
  if (!texto.empty() && texto.back() != ' ') texto += ' ';
  texto += "Para terminarl" + d.o + ": zorbel-admin pendientes --completar " + folio + " ";
  c.texto_final = texto;
}

Desenlace Facturador::Completar(Corrida& c) {
  try {
    return CompletarPendiente(c);
  } catch (const std::exception& e) {
    return Interrumpida(c, e);
  }
}

Desenlace Facturador::CompletarPendiente(Corrida& c) {
  const std::string folio = c.estado.factura.Folio;
  bool sin_pdf = false;
  const Resultado r = etapas_.CompletarPendiente(c, &sin_pdf);
  if (!r.ok()) {
    c.texto_final = "La factura: " + folio + " sigue pendiente. " + r.mensaje;
    EscribirBitacora(c);
    return Desenlace::pendiente;
  }
  c.estado.emision = ResultadosEmision{};
  c.estado.emision.Estado = EstadoEmision::terminada;
  if (sin_pdf) {
    c.texto_final = "La factura: " + folio + " se completó, pero sin PDF. " + r.mensaje;
    EscribirBitacora(c);
    Limpiar(c);
    return Desenlace::emitida_sin_pdf;
  }
  c.texto_final = "La factura: " + folio + " se completó correctamente. ";
  if (!util::Trim(r.mensaje).empty()) prompt_.Mostrar(r.mensaje);
  Limpiar(c);
  return Desenlace::emitida;
}

void Facturador::Limpiar(Corrida& c) {
  etapas_.CargarCatalogos(c);
  c.rfc_cliente.clear();
  c.estado.lineas.clear();
  Decir(c.estado, etapas_.CalcularTotales(c));
}

std::string OrdenParaBitacora(const std::string& programa,
                              const std::vector<std::string>& argumentos) {
  constexpr size_t kMaximoArgumento = 200;
  std::string orden = programa;
  for (const std::string& a : argumentos) {
    const std::string citado = util::Citar(a, kMaximoArgumento);
    orden += ' ';
    if (citado.empty() || citado.find_first_of(" \"'") != std::string::npos) {
      orden += '"' + util::ReplaceText(citado, "\"", "\\\"") + '"';
    } else {
      orden += citado;
    }
  }
  return orden;
}

namespace {

// What the failure log adds after the run's text when the run said where it
// came from: the program and version, the command, the customer.
std::string ContextoBitacora(const Corrida& c) {
  if (c.programa.empty()) return {};
  const Cliente& cli = c.estado.cliente;
  std::string cliente;
  if (cli.IDCliente > 0) {
    cliente = util::Trim(cli.NumCliente) + " " + util::Trim(cli.RFCCliente) + " " +
              util::Trim(cli.NomCliente);
  } else if (!util::Trim(c.rfc_cliente).empty()) {
    cliente = util::Citar(util::Trim(c.rfc_cliente)) + " (no encontrado)";
  } else {
    cliente = "ninguno";
  }
  return "\n\nPrograma: " + c.programa + "\nOrden: " + c.orden + "\nCliente: " + cliente + "\n";
}

}  // namespace

void Facturador::EscribirBitacora(Corrida& c) {
  const std::string& ruta = c.estado.folio.RutaFacturas;
  const fs::path carpeta = util::RutaDeUtf8(ruta);
  std::error_code ec;
  if (ruta.empty() || !fs::is_directory(carpeta, ec)) return;
  if (!EscribirBitacoraFallo(carpeta, c.estado.factura.Folio, clock_.Now(),
                             c.texto_final + ContextoBitacora(c))) {
    prompt_.Mostrar("No se pudo escribir la bitácora de errores en " + ruta);
  }
  // Without a window no one can press "Guardar Error": the stamping request
  // and response it would save are kept beside the failure log.
  if (c.estado.emision.GuardarPeticion && !GuardarError(c, carpeta)) {
    prompt_.Mostrar("No se pudo guardar la petición de timbrado en " + ruta);
  }
}

std::string LineasCRLF(const std::string& texto) {
  std::string out;
  out.reserve(texto.size() + 2);
  size_t start = 0;
  while (start < texto.size()) {
    size_t end = texto.find_first_of("\r\n", start);
    if (end == std::string::npos) end = texto.size();
    out.append(texto, start, end - start);
    out += "\r\n";
    if (end < texto.size() && texto[end] == '\r' && end + 1 < texto.size() &&
        texto[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
  return out;
}

std::string NombreBitacoraFallo(const std::string& folio, const util::DateTime& hora, int vez) {
  char sello[32];
  std::snprintf(sello, sizeof sello, "%04d%02d%02d-%02d%02d%02d", hora.year, hora.month, hora.day,
                hora.hour, hora.minute, hora.second);
  std::string nombre = "Fallo_" + folio + "_" + sello;
  if (vez > 1) nombre += "-" + std::to_string(vez);
  return nombre + ".txt";
}

bool EscribirBitacoraFallo(const fs::path& ruta_facturas, const std::string& folio,
                           const util::DateTime& hora, const std::string& texto) {
  // Bounded so that a folder that reports every name as taken cannot hold
  // the run forever.
  constexpr int kVecesPorSegundo = 100000;
  // A connection text the run quoted keeps its password out of the log.
  const std::string contenido = LineasCRLF(db::OcultarClaves(texto));
  for (int vez = 1; vez <= kVecesPorSegundo; ++vez) {
    bool existe = false;
    if (util::WriteNewFileAtomic(
            ruta_facturas / util::RutaDeUtf8(NombreBitacoraFallo(folio, hora, vez)), contenido,
            &existe)) {
      return true;
    }
    if (!existe) return false;
  }
  return false;
}

bool GuardarError(const Corrida& c, const fs::path& carpeta) {
  const auto& s = c.estado;
  const std::string base = s.folio.Serie + std::to_string(s.factura.NumFactura);
  std::string peticion = s.emision.Peticion;
  // The request carries the PAC's password: it never reaches a file.
  if (!s.folio.UserPass.empty()) {
    peticion = util::ReplaceText(peticion, s.folio.UserPass, "********");
    peticion = util::ReplaceText(peticion, util::EscapeXml(s.folio.UserPass), "********");
  }
  // A pair never replaces an earlier one (another run of the folio, or
  // another database's invoice of the same number): the first number free
  // for both names. Bounded as the failure logs are.
  constexpr int kVeces = 100000;
  const std::string respuesta = LineasCRLF(s.emision.Respuesta);
  peticion = LineasCRLF(peticion);
  for (int vez = 1; vez <= kVeces; ++vez) {
    const std::string n = vez > 1 ? "-" + std::to_string(vez) : std::string();
    const fs::path archivo_peticion = carpeta / util::RutaDeUtf8(base + " Peticion" + n + ".txt");
    bool existe = false;
    if (!util::WriteNewFileAtomic(archivo_peticion, peticion, &existe)) {
      if (existe) continue;
      return false;
    }
    if (util::WriteNewFileAtomic(carpeta / util::RutaDeUtf8(base + " Response" + n + ".txt"),
                                 respuesta, &existe)) {
      return true;
    }
    std::error_code ec;
    fs::remove(archivo_peticion, ec);  // ours, written a moment ago
    if (!existe) return false;
  }
  return false;
}

}  // namespace zorbel::facturacion

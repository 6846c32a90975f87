#include "facturacion/emision.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "cfdi/xml.h"
#include "db/consultas.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/consultas.h"
#include "facturacion/emision_texto.h"
#include "facturacion/registros.h"
#include "facturacion/respuesta_pac.h"
#include "facturacion/sellado.h"
#include "facturacion/xml_comprobante.h"
#include "stamping/ws.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/texto.h"
#include "util/zona_horaria.h"

namespace zorbel::facturacion {

namespace {

namespace fs = std::filesystem;
using util::Currency;
using util::Trim;

// A message closed by ". ", or by " " alone when its text already ends in a
// period (the PAC's and the library's texts often do).
std::string Cerrado(const std::string& texto) {
  return texto + (!texto.empty() && texto.back() == '.' ? " " : ". ");
}

// The run's comprobante written into `root`. Failed when its transfers do
// not add up to the invoice's stored figure.
Resultado ConstruirDocumento(const Corrida& c, const cfdi::IXMLComprobante& root) {
  const RunState& e = c.estado;
  const Comprobante& comprobante = c.comprobante;
  const ImpuestosComprobante impuestos = ImpuestosDelComprobante(comprobante.conceptos);
  if (impuestos.TotalImpuestosTrasladados.value_or(Currency()) != e.importes.TotalTraslados) {
    return {0, " Hay errores en el iva de la factura. "};
  }
  ConstruirComprobante(comprobante, root);
  return {};
}

// The sealed file: the XML declaration and the root element, with a
// CartaPorte 2.0 start tag's own repeated namespace declaration taken out.
// The text written is kept in XMLSellado.
Resultado EscribirSellado(RunState& e, const cfdi::IXMLComprobante& root) {
  std::string texto = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + root.Element().Xml();
  texto = util::ReplaceText(texto,
                            std::string("cartaporte20:CartaPorte xmlns:cartaporte20=\"") +
                                std::string(stamping::kNamespaceCartaPorte20) + "\" ",
                            "cartaporte20:CartaPorte ");
  cfdi::xml::Document doc;
  std::string error;
  if (!doc.LoadXml(texto, &error)) {
    return {0, Cerrado("No se pudo formar el XML sellado: " + error)};
  }
  e.emision.XMLSellado = doc.Xml();
  if (!util::WriteFileAtomic(util::RutaDeUtf8(e.emision.RutaXMLSellado), e.emision.XMLSellado)) {
    return {0, "No se pudo escribir el archivo: " + e.emision.RutaXMLSellado + ". "};
  }
  return {};
}

stamping::ListaValores AjustesTimbrado(const RunState& e, const std::string& url) {
  stamping::ListaValores l;
  l.Agregar("emisorRFC", Trim(e.empresa.RFCEmpresa));
  l.Agregar("userPass", Trim(e.folio.UserPass));
  l.Agregar("userId", Trim(e.folio.UserID));
  l.Agregar("urlTimbrado", Trim(url));
  l.Agregar("generarPDF", "false");
  l.Agregar("generarTXT", "false");
  l.Agregar("generarCBB", "false");
  return l;
}

// The base name of the stamped file and record: the sealed base name with
// "__Timbrado", or the name already chosen for the stamped document.
std::string NombreTimbrado(const RunState& e) {
  const std::string& n = e.emision.NombreXML;
  return n.find(kSufijoTimbrado) != std::string::npos ? n : n + kSufijoTimbrado;
}

bool TerminaEn(const std::string& s, const std::string& fin) {
  return s.size() >= fin.size() && s.compare(s.size() - fin.size(), fin.size(), fin) == 0;
}

// Whether `archivo` is a stamped document carrying `uuid`.
bool EsDocumentoConUUID(const fs::path& archivo, const std::string& uuid) {
  try {
    cfdi::TCFD cfd(cfdi::kCfdi40);
    if (!cfd.LoadFile(archivo)) return false;
    const std::optional<cfdi::DatosTimbre> t = cfd.LeerTimbre();
    return t && util::ToUpperAscii(Trim(t->UUID)) == util::ToUpperAscii(Trim(uuid));
  } catch (const std::exception&) {
    return false;
  }
}

// The base name the document stamped with `uuid` is written under: the
// usual one when its XML is free, or holds this very document (a retry),
// and no PDF stands there without it; else the usual one + "_" + UUID, a
// name no other document can take. The choice is said in AvisoArchivo.
std::string ElegirNombreTimbrado(RunState& e, const std::string& uuid) {
  const std::string nombre = NombreTimbrado(e);
  if (TerminaEn(nombre, "_" + uuid)) return nombre;  // chosen before, for this stamp
  const fs::path carpeta = util::RutaDeUtf8(e.folio.RutaFacturas);
  const fs::path xml = carpeta / util::RutaDeUtf8(nombre + ".xml");
  std::error_code ec;
  const bool hay_xml = fs::exists(fs::symlink_status(xml, ec));
  const fs::path pdf = carpeta / util::RutaDeUtf8(nombre + ".pdf");
  const bool hay_pdf = fs::exists(fs::symlink_status(pdf, ec));
  if (hay_xml ? EsDocumentoConUUID(xml, uuid) : !hay_pdf) return nombre;
  const std::string otro = nombre + "_" + uuid;
  const fs::path ocupado = hay_xml ? xml : pdf;
  e.emision.AvisoArchivo =
      "El archivo " + util::Utf8DeRuta(ocupado) +
      (fs::is_regular_file(fs::symlink_status(ocupado, ec)) ? " es de otro documento"
                                                            : " no es un archivo regular") +
      " y no se reemplazó: esta factura timbrada se "
      "guarda como " +
      util::Utf8DeRuta(carpeta / util::RutaDeUtf8(otro + ".xml")) + " y " +
      util::Utf8DeRuta(carpeta / util::RutaDeUtf8(otro + ".pdf")) + ". ";
  return otro;
}

// One answer of the service, classified. Only the PAC's refusal of the
// document (stamping::EsRechazo) is a refusal; an address that could not be
// reached is not sent to; anything else (a server fault, no answer, an
// unreadable one, one whose stamp does not pass the checks) leaves the
// outcome unknown.
ResultadoEnvio Clasificar(Corrida& c, ServiciosEmision& s, const stamping::ResultadoTimbrado& r) {
  const stamping::ListaValores& v = r.respuesta;
  if (!v.Tiene("code") || (v.Valor("code") == "307" && v.Tiene("xmlb64"))) {
    const std::vector<uint8_t> bytes = util::Base64ToBytes(v.Valor("xmlb64"));
    Resultado aceptado = AceptarTimbrado(c, s, std::string(bytes.begin(), bytes.end()));
    return {aceptado.ok() ? Envio::timbrado : Envio::sin_respuesta, std::move(aceptado.mensaje)};
  }
  const std::string codigo = v.Valor("code");
  ResultadoEnvio envio{Envio::sin_respuesta, Cerrado(codigo + " " + v.Valor("message"))};
  if (codigo == stamping::kCodigoNoEnviado) {
    envio.fin = Envio::no_enviado;
  } else if (stamping::EsRechazo(codigo)) {
    envio.fin = Envio::rechazado;
  }
  return envio;
}

// The PAC's stamping service. Its second address is tried, with the same
// document, only when the first could not be reached: once a request may
// have gone out, a second one could stamp the document twice.
ResultadoEnvio TimbrarConServicio(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  ResultadoEnvio resultado{Envio::no_enviado, {}};
  std::string no_alcanzadas;
  for (const std::string* url : {&e.folio.URLTimbrado, &e.folio.URLTimbradoResp}) {
    // None, or the first again: tried once, said once.
    if (url == &e.folio.URLTimbradoResp &&
        (Trim(*url).empty() || Trim(*url) == Trim(e.folio.URLTimbrado))) {
      break;
    }
    resultado.mensaje.clear();
    stamping::ResultadoTimbrado r =
        stamping::TimbrarCFDI(e.emision.XMLSellado, AjustesTimbrado(e, *url), s.transporte);
    e.emision.Peticion = r.texto_peticion;
    e.emision.Respuesta = r.texto_respuesta;
    resultado = Clasificar(c, s, r);
    if (resultado.fin != Envio::no_enviado) break;
    no_alcanzadas += resultado.mensaje;
  }
  if (resultado.fin == Envio::timbrado) return resultado;
  if (resultado.fin == Envio::no_enviado) {
    resultado.mensaje = no_alcanzadas +
                        "No se pudo comunicar con el servicio de timbrado; no se le envió nada. "
                        "Revise la conexión a internet y la dirección del PAC de la serie, y "
                        "vuelva a intentar. ";
  }
  e.emision.GuardarPeticion = true;
  return resultado;
}

// The external stamping program: run on the sealed file (no shell) and
// waited for; stamped only when it leaves the stamped file and that file
// passes the checks.
ResultadoEnvio TimbrarConPrograma(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  if (!AgregarBOM(util::RutaDeUtf8(e.emision.RutaXMLSellado))) {
    return {Envio::rechazado, "No se pudo escribir el archivo: " + e.emision.RutaXMLSellado + ". "};
  }
  const std::string nombre = NombreTimbrado(e);
  std::vector<std::string> argumentos;
  for (std::string a : s.programa.argumentos) {
    a = util::ReplaceText(a, "{sellado}", e.emision.RutaXMLSellado);
    a = util::ReplaceText(a, "{carpeta}",
                          util::Utf8DeRuta(util::RutaDeUtf8(e.folio.RutaFacturas) / ""));
    a = util::ReplaceText(a, "{nombre}", nombre);
    argumentos.push_back(a);
  }
  const fs::path archivo =
      util::RutaDeUtf8(e.folio.RutaFacturas) / util::RutaDeUtf8(nombre + ".xml");
  std::error_code ec;
  // Only what this run's program writes counts, and it must not write over
  // another document: a name already taken is left alone and nothing is
  // started.
  if (fs::exists(fs::symlink_status(archivo, ec))) {
    return {Envio::no_enviado,
            "El archivo " + util::Utf8DeRuta(archivo) +
                " ya existe y el programa de timbrado lo reemplazaría; no se envió nada. Muévalo "
                "a otra carpeta y vuelva a intentar. "};
  }
  ResultadoEnvio envio{Envio::sin_respuesta, {}};
  std::string error;
  if (!s.arranque.Ejecutar(s.programa.ruta, argumentos, s.programa.limite_ms, &error)) {
    envio.mensaje = Cerrado("El programa de timbrado " + util::Utf8DeRuta(s.programa.ruta) +
                            " falló: " + error);
    // Started: it may have stamped before failing.
    if (!fs::exists(archivo, ec)) return envio;
  }
  std::string motivo;
  std::optional<std::string> timbrado = util::ReadInputFile(archivo, &motivo);
  if (!timbrado) {
    envio.mensaje += fs::exists(fs::symlink_status(archivo, ec))
                         ? "No se pudo leer lo que dejó el programa de timbrado: " + motivo + ". "
                         : "El programa de timbrado no dejó el archivo timbrado " +
                               util::Utf8DeRuta(archivo) + ". ";
    return envio;
  }
  // What the stamped file says is all there is to say.
  Resultado aceptado = AceptarTimbrado(c, s, *timbrado);
  return {aceptado.ok() ? Envio::timbrado : Envio::sin_respuesta, std::move(aceptado.mensaje)};
}

// The PAC's stamped answer, on disk before the database is touched: a
// failure of the database from here on loses nothing, since the stamp
// exists at the SAT already. A file that cannot be written is left to
// RegistrarTimbre, which tries again and says so.
void GuardarRespuestaPac(RunState& e, const std::string& nombre, const std::string& timbrado) {
  const fs::path archivo =
      util::RutaDeUtf8(e.folio.RutaFacturas) / util::RutaDeUtf8(nombre + ".xml");
  e.emision.RutaXMLTimbrado.clear();
  if (util::WriteFileDurable(archivo, timbrado + "\r\n")) {
    e.emision.RutaXMLTimbrado = util::Utf8DeRuta(archivo);
  }
}

// The invoice was no longer "sellada" when its stamp came to be registered.
// The same stamp already registered is done; another stamp is never written
// over it: it is kept in a file of its own and reported.
Resultado TimbreYaRegistrado(db::Database& bd, RunState& e) {
  const std::optional<db::Row> f =
      bd.QueryOne(db::sql::kEstadoEmisionFactura, {{"idfactura", int64_t{e.factura.IDFactura}}});
  const std::string estado = f ? f->Text("estadoemision") : std::string();
  const std::string uuid = f ? Trim(f->Text("uuid")) : std::string();
  if ((estado == "timbrada" || estado == "terminada") && !uuid.empty() &&
      util::ToUpperAscii(uuid) == util::ToUpperAscii(Trim(e.emision.UUID))) {
    e.emision.ResultadoTimbreUsado = 1;
    return {};
  }
  Resultado r{0, {}};
  if (!f) {
    r.mensaje = "La factura " + e.factura.Folio +
                " ya no está en la base de datos; su timbre (UUID " + e.emision.UUID +
                ") no se registró. ";
  } else if (uuid.empty()) {
    r.mensaje = "La factura " + e.factura.Folio + " no está sellada (estado \"" + estado +
                "\"); su timbre (UUID " + e.emision.UUID + ") no se registró. ";
  } else {
    r.mensaje = "La factura " + e.factura.Folio + " ya tiene registrado el timbre con UUID " +
                uuid + "; el timbre con UUID " + e.emision.UUID + " no se registró. ";
  }
  // Usually written under a name of its own already (ElegirNombreTimbrado).
  const std::string propio = "_" + Trim(e.emision.UUID);
  std::string nombre = e.emision.NombreXML;
  if (!TerminaEn(nombre, propio)) nombre += propio;
  const fs::path aparte =
      util::RutaDeUtf8(e.folio.RutaFacturas) / util::RutaDeUtf8(nombre + ".xml");
  if (util::WriteFileAtomic(aparte, e.emision.XMLTimbrado + "\r\n")) {
    r.mensaje += "El documento timbrado quedó en el archivo: " + util::Utf8DeRuta(aparte) + ". ";
  } else {
    r.mensaje += "No se pudo escribir el archivo: " + util::Utf8DeRuta(aparte) + ". ";
  }
  return r;
}

// The current time in the issuer's zone and in the PAC's.
HoraActual Ahora(const ServiciosEmision& s) {
  const util::RealClock maquina;
  const util::Clock& emisor = s.reloj != nullptr ? *s.reloj : maquina;
  HoraActual ahora{emisor.Now(), {}};
  if (s.reloj_pac != nullptr) {
    ahora.pac = s.reloj_pac->Now();
    return ahora;
  }
  std::string error;
  if (std::optional<util::ZonaHoraria> centro =
          util::ZonaHoraria::Cargar(util::kZonaHorariaPredeterminada, &error)) {
    ahora.pac = util::RelojZona(*centro).Now();
  } else {
    ahora.pac = ahora.emisor;
  }
  return ahora;
}

}  // namespace

Resultado ReservarTimbre(db::Database& bd, RunState& e) {
  // The package looked up before the transaction may have been emptied by
  // a concurrent run since: the stamp then comes from the first package that
  // still has one, in the lookup's order. Each failed attempt means another
  // run took a stamp, so this ends; the bound only guards a broken database.
  Resultado r{0, {}};
  for (int intento = 0; intento < 1000; ++intento) {
    r = AltaEmpresasTimbresDet(bd, e);
    if (r.ok()) return r;
    if (r.codigo != kPaqueteSinSaldo && r.codigo != kPaqueteInexistente) return r;
    if (!HaySaldoTimbres(bd, e)) return r;
  }
  return {0, r.mensaje};
}

ProgramaTimbrado LeerProgramaTimbrado(const util::Settings& ajustes) {
  ProgramaTimbrado p;
  p.ruta = util::RutaDeUtf8(Trim(ajustes.Get(util::setting::kTimbradoPrograma)));
  const std::string args = ajustes.Get(util::setting::kTimbradoProgramaArgumentos);
  if (!Trim(args).empty()) {
    p.argumentos.clear();
    size_t inicio = 0;
    while (true) {
      const size_t fin = args.find(';', inicio);
      p.argumentos.push_back(args.substr(inicio, fin - inicio));
      if (fin == std::string::npos) break;
      inicio = fin + 1;
    }
  }
  const int segundos = ajustes.GetInt(util::setting::kTimbradoProgramaTiempo, 120);
  p.limite_ms = (segundos > 0 ? segundos : 120) * 1000;
  return p;
}

Resultado AceptarTimbrado(Corrida& c, ServiciosEmision& s, const std::string& timbrado) {
  RunState& e = c.estado;
  const HoraActual ahora = Ahora(s);
  TimbreRecibido t;
  const std::string problema = VerificarTimbrado(e.emision.XMLSellado, timbrado, ahora, &t);
  if (!problema.empty()) return {0, problema};
  // Fiscal folios are kept in upper case: one folio, one way to write it.
  t.UUID = util::ToUpperAscii(t.UUID);
  // A fiscal folio already recorded for another document is no stamp of
  // this one: nothing of the answer is written.
  std::optional<db::Row> otra;
  try {
    otra = s.bd.QueryOne(db::sql::kUuidDeOtraFactura,
                         {{"uuid", t.UUID}, {"idfactura", int64_t{e.factura.IDFactura}}});
  } catch (...) {
    // The database failing now must not lose a stamp that passed every
    // other check: it goes to disk, as it would before any record.
    e.emision.AvisoArchivo.clear();
    GuardarRespuestaPac(e, ElegirNombreTimbrado(e, t.UUID), timbrado);
    throw;
  }
  if (otra) {
    return {0, "La respuesta del PAC no se puede usar: el UUID " + t.UUID +
                   " de su timbre ya está registrado en otra factura (" +
                   Trim(otra->Text("serie")) + std::to_string(otra->IntOr("numfactura", 0)) +
                   "); no se guardó nada de ella. Avise al PAC que devolvió un folio fiscal "
                   "repetido. "};
  }
  e.emision.AvisoArchivo.clear();
  const std::string nombre = ElegirNombreTimbrado(e, t.UUID);
  GuardarRespuestaPac(e, nombre, timbrado);
  e.emision.NombreXML = nombre;
  e.emision.XMLTimbrado = timbrado;
  e.emision.UUID = t.UUID;
  e.emision.FechaTimbrado = t.FechaTimbrado;
  e.emision.Sello = t.SelloCFD;
  e.emision.NoCertificadoSAT = t.NoCertificadoSAT;
  e.emision.SelloSAT = t.SelloSAT;
  e.emision.FechaTimbre = util::DateTime{};
  LeerFechaTimbrado(e.emision.FechaTimbrado, &e.emision.FechaTimbre);
  e.emision.Estado = EstadoEmision::timbrada;
  return {};
}

void QuitarSellado(const RunState& e) {
  const fs::path archivo = util::RutaDeUtf8(e.emision.RutaXMLSellado);
  if (archivo.empty() || e.emision.XMLSellado.empty()) return;
  const std::optional<std::string> texto = util::ReadInputFile(archivo, nullptr);
  if (!texto) return;
  const std::string bom = "\xEF\xBB\xBF";
  if (*texto == e.emision.XMLSellado || *texto == bom + e.emision.XMLSellado) {
    std::error_code ec;
    fs::remove(archivo, ec);
  }
}

void MarcarEstado(db::Database& bd, const RunState& e, const char* estado) {
  bd.Execute(db::sql::kMarcarEstadoEmision,
             {{"estado", std::string(estado)}, {"idfactura", int64_t{e.factura.IDFactura}}});
}

Resultado PrepararEmision(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  if (e.constantes.Version != "4.0") return {};
  if (e.folio.NomPac != kPacServicio && e.folio.NomPac != kPacPrograma) {
    return {0, "El PAC \"" + e.folio.NomPac + "\" de la serie no se conoce; se admiten \"" +
                   kPacServicio + "\" y \"" + kPacPrograma + "\". "};
  }
  if (e.folio.NomPac == kPacPrograma && s.programa.ruta.empty()) {
    return {0, std::string("Falta el ajuste ") + util::setting::kTimbradoPrograma +
                   " con el programa de timbrado de la serie. "};
  }
  const Resultado llave = AbrirLlave(c, s.cripto, s.prompt);
  if (!llave.ok() || !e.certificado.LlavePrivada) return {0, llave.mensaje};
  // The certificate read by CargarCertificado; read here only when it was not.
  if (!e.certificado.Certificado) {
    const fs::path archivo = util::RutaDeUtf8(e.certificado.RutaCertificados) /
                             util::RutaDeUtf8(Trim(e.empresa.NomArchivoCSD));
    try {
      e.certificado.Certificado = s.cripto.LeerCertificado(archivo).Certificado;
    } catch (const std::exception& ex) {
      return {0, std::string("No se pudo revisar el certificado y la llave: ") + ex.what() + ". "};
    }
  }
  if (e.certificado.Certificado) {
    const std::string problema =
        s.cripto.RevisarLlave(*e.certificado.Certificado, *e.certificado.LlavePrivada, c.fecha);
    if (!problema.empty()) return {0, problema};
  }
  return llave;
}

Resultado SellarCFDI(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  if (e.constantes.Version != "4.0") return {};
  const fs::path certificado = util::RutaDeUtf8(e.certificado.RutaCertificados) /
                               util::RutaDeUtf8(Trim(e.empresa.NomArchivoCSD));

  cfdi::TCFD cfd(cfdi::kCfdi40);
  e.emision.SerieFolio = e.folio.Serie + std::to_string(e.factura.NumFactura);
  if (Resultado r = ConstruirDocumento(c, cfd.Root()); !r.ok()) return r;

  // Sealed with the key opened by PrepararEmision: the key file is not
  // decrypted again.
  if (e.certificado.LlavePrivada) {
    const std::string estado =
        e.certificado.Certificado
            ? SealDocument(cfd, *e.certificado.Certificado, *e.certificado.LlavePrivada)
            : SealDocument(cfd, certificado, *e.certificado.LlavePrivada);
    if (estado != "OK") return {0, Cerrado("Hubo un error en el sellado\r\n" + estado)};
  }
  try {
    e.emision.CadenaOriginal = cfd.CadenaOriginal();
  } catch (const std::exception& ex) {
    return {0, Cerrado(std::string("No se pudo formar la cadena original: ") + ex.what())};
  }
  e.emision.Sello = cfd.Root().Element().FindAttribute("Sello").value_or("");

  e.emision.NombreXML = cfd.Root().Emisor().Rfc() + " - " + e.emision.SerieFolio;
  e.emision.RutaXMLSellado = util::Utf8DeRuta(util::RutaDeUtf8(e.folio.RutaFacturas) /
                                              util::RutaDeUtf8(e.emision.NombreXML + "_.xml"));
  if (Resultado r = EscribirSellado(e, cfd.Root()); !r.ok()) return r;

  // The sealed document is kept with the invoice: a later run can send the
  // very same bytes again.
  if (Resultado r = AltaFacturaXML(s.bd, e, e.emision.XMLSellado); !r.ok()) return {0, r.mensaje};
  // One stamp reserved now, in the transaction that stores the invoice, so
  // that concurrent runs never spend more stamps than the package holds.
  e.emision.FechaTimbrado = c.fecha.Iso();
  const Resultado reservado = ReservarTimbre(s.bd, e);
  e.emision.FechaTimbrado.clear();
  if (!reservado.ok()) return {0, reservado.mensaje + kMensajeTimbresAgotados};
  MarcarEstado(s.bd, e, "sellada");
  return {};
}

ResultadoEnvio EnviarAlPac(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  if (e.constantes.Version != "4.0") return {};
  // From here on the PAC may hold the document: nothing undoes the invoice
  // unless the PAC says it refused it or could not be reached at all.
  e.emision.Estado = EstadoEmision::enviada;
  ResultadoEnvio envio =
      e.folio.NomPac == kPacPrograma ? TimbrarConPrograma(c, s) : TimbrarConServicio(c, s);
  if (envio.fin == Envio::no_enviado) e.emision.Estado = EstadoEmision::sellada;
  return envio;
}

Resultado RegistrarTimbre(Corrida& c, ServiciosEmision& s) {
  RunState& e = c.estado;
  if (e.constantes.Version != "4.0") return {};
  e.emision.NombreXML = NombreTimbrado(e);
  // Two runs may hold the same stamp (the run and `pendientes --completar`,
  // both answered with it): the first to move the invoice out of "sellada"
  // registers it; the other waits for it here and registers nothing.
  if (s.bd.Execute(db::sql::kTomarRegistroTimbre, {{"idfactura", int64_t{e.factura.IDFactura}}}) ==
      0) {
    return TimbreYaRegistrado(s.bd, e);
  }
  const fs::path archivo =
      util::RutaDeUtf8(e.folio.RutaFacturas) / util::RutaDeUtf8(e.emision.NombreXML + ".xml");
  std::string avisos;
  if (e.emision.RutaXMLTimbrado != util::Utf8DeRuta(archivo) &&
      !util::WriteFileAtomic(archivo, e.emision.XMLTimbrado + "\r\n")) {
    // The database keeps the stamped document; the file can be written later.
    avisos = "No se pudo escribir el archivo: " + util::Utf8DeRuta(archivo) + ". ";
  }
  // A record that fails speaks alone, but for the stamped XML's, which
  // follows the warnings.
  return SinPerderDicho(avisos, [&]() -> Resultado {
    if (Resultado r = AltaFacturaXML(s.bd, e, e.emision.XMLTimbrado); !r.ok()) {
      return {0, avisos + r.mensaje};
    }
    if (Resultado r = ActualizarFac(s.bd, e); !r.ok()) return {0, r.mensaje};
    if (Resultado r = AltaFacturaTimbrado(s.bd, e); !r.ok()) return {0, r.mensaje};
    if (FechaValida(e.emision.FechaTimbre)) {
      s.bd.Execute(db::sql::kFechaTimbreReservado, {{"fechatimbre", e.emision.FechaTimbre},
                                                    {"idfactura", int64_t{e.factura.IDFactura}}});
    }
    e.emision.ResultadoTimbreUsado = 1;
    return {1, avisos};
  });
}

Resultado EmitirCFDI(Corrida& c, ServiciosEmision& s) {
  if (Resultado r = PrepararEmision(c, s); !r.ok()) return r;
  if (Resultado r = SellarCFDI(c, s); !r.ok()) return r;
  if (ResultadoEnvio envio = EnviarAlPac(c, s); envio.fin != Envio::timbrado) {
    return {0, std::move(envio.mensaje)};
  }
  return RegistrarTimbre(c, s);
}

}  // namespace zorbel::facturacion

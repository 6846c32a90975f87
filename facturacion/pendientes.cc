#include "facturacion/pendientes.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "cfdi/cfd.h"
#include "db/consultas.h"
#include "facturacion/facturador.h"
#include "facturacion/registros.h"
#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

namespace fs = std::filesystem;

FacturaPendiente DeFila(const db::Row& r) {
  FacturaPendiente f;
  f.IDFactura = r.StrictInt("idfactura");
  f.IDEmpresa = r.IntOr("idempresa", 0);
  f.Serie = r.Text("serie");
  f.NumFactura = r.IntOr("numfactura", 0);
  f.Folio = util::Trim(f.Serie) + std::to_string(f.NumFactura);
  f.Estado = r.Text("estadoemision");
  f.UUID = r.Text("uuid");
  f.TipoComprobante = r.Text("tipocomprobante");
  const std::string fecha = r.Text("fechafactura");
  if (fecha.size() >= 19) {
    std::string iso = fecha.substr(0, 19);
    iso[10] = 'T';
    LeerFechaTimbrado(iso, &f.FechaFactura);
  }
  return f;
}

// The run state of a stored invoice, as far as finishing it needs.
bool CargarCorrida(const FacturaPendiente& f, db::Database& bd, const fs::path& carpeta_programa,
                   Corrida& c, std::string* mensaje) {
  RunState& e = c.estado;
  std::string carpeta = util::Utf8DeRuta(carpeta_programa);
  if (carpeta.empty() || carpeta.back() != '/') carpeta += '/';
  e.constantes.CarpetaPrograma = carpeta;
  e.factura.IDFactura = f.IDFactura;
  e.factura.NumFactura = f.NumFactura;
  e.factura.Folio = f.Folio;
  e.factura.FechaFactura = f.FechaFactura;
  e.empresa.IDEmpresa = f.IDEmpresa;
  const std::optional<db::Row> serie = bd.QueryOne(
      db::sql::kEmpresaFolioPorSerie, {{"idempresa", int64_t{f.IDEmpresa}}, {"serie", f.Serie}});
  if (!serie) {
    *mensaje = "No se encontró la serie \"" + f.Serie + "\" " + DeDoc(f) + ". ";
    return false;
  }
  FolioTimbrado& t = e.folio;
  t.IDEmpresaFolio = serie->IntOr("idempresafolio", 0);
  t.IDPac = serie->IntOr("idpac", 0);
  t.NomPac = serie->Text("nompac");
  t.UserID = serie->Text("userid");
  t.UserPass = serie->Text("userpass");
  t.URLTimbrado = serie->Text("urltimbrado");
  t.URLTimbradoResp = serie->Text("urltimbradoresp");
  t.RutaFacturas = serie->Text("ruta");
  if (util::Trim(t.RutaFacturas).empty())
    t.RutaFacturas = util::Utf8DeRuta(carpeta_programa / "FAC");
  t.Serie = serie->Text("serie");
  t.NomArchivoRave = serie->Text("nomarchivorave");
  t.NomCedula = serie->Text("nomcedula");
  e.constantes.Version = serie->TextOr("version", "4.0");

  const std::optional<db::Row> xml =
      bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{f.IDFactura}}});
  if (!xml) {
    *mensaje = Doc(f) + " no tiene su XML guardado. ";
    return false;
  }
  // The stored name is the sealed base name, or the stamped one: that base
  // name + "__Timbrado", perhaps + "_" + UUID when the usual name held
  // another document.
  const std::string guardado = xml->Text("nomarchivoxml");
  const std::string sufijo = kSufijoTimbrado;
  const size_t timbrado = guardado.rfind(sufijo);
  const std::string nombre =
      timbrado == std::string::npos ? guardado : guardado.substr(0, timbrado);
  e.emision.NombreXML = nombre;
  e.emision.RutaXMLSellado =
      util::Utf8DeRuta(util::RutaDeUtf8(t.RutaFacturas) / util::RutaDeUtf8(nombre + "_.xml"));
  if (f.Estado == "sellada") {
    e.emision.XMLSellado = xml->Text("xml");
    cfdi::TCFD cfd(cfdi::kCfdi40);
    if (!cfd.LoadXML(e.emision.XMLSellado)) {
      *mensaje = "El XML sellado guardado " + DeDoc(f) + " no se puede leer. ";
      return false;
    }
    e.empresa.RFCEmpresa = cfd.Root().Emisor().Rfc();
    e.emision.Sello = cfd.Root().Sello();
  } else {
    e.emision.NombreXML = timbrado == std::string::npos ? nombre + sufijo : guardado;
    e.emision.UUID = f.UUID;
  }
  return true;
}

// Takes `f` for this process (db::Database::TomarFactura) and reads it
// again, as it stands now that nobody else works on it. Nothing, with the
// reason in `*mensaje`, when the run that issues it is still alive or it is
// gone meanwhile; `accion` names what was asked ("completar", "descartar").
std::unique_ptr<db::BloqueoFactura> Tomar(db::Database& bd, const FacturaPendiente& f,
                                          const char* accion, FacturaPendiente* actual,
                                          std::string* mensaje) {
  // A run killed a moment ago may not have let go yet: its database
  // server notices the closed connection shortly after.
  db::TomaFactura toma = bd.TomarFactura(f.IDFactura);
  for (int intento = 0; !toma.bloqueo && intento < 20; ++intento) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    toma = bd.TomarFactura(f.IDFactura);
  }
  if (!toma.bloqueo) {
    *mensaje = Doc(f) + " no se puede " + accion + ": la corrida que " +
               std::string(DocumentoDeTipo(f.TipoComprobante).o == "o" ? "lo" : "la") +
               " emite sigue en curso (pid " + std::to_string(toma.pid_dueno) +
               "); espere a que termine. ";
    return nullptr;
  }
  std::optional<FacturaPendiente> ahora = BuscarFactura(bd, f.Folio);
  if (!ahora || ahora->IDFactura != f.IDFactura) {
    *mensaje = Doc(f) + " ya no existe. ";
    return nullptr;
  }
  *actual = *ahora;
  return std::move(toma.bloqueo);
}

// The stamped files an earlier run may have left for the sealed invoice of
// `e`: the usual name first, then those named with a UUID of their own.
std::vector<fs::path> TimbradosPrevios(const RunState& e) {
  const fs::path carpeta = util::RutaDeUtf8(e.folio.RutaFacturas);
  const std::string base = e.emision.NombreXML + kSufijoTimbrado;
  std::vector<fs::path> archivos = {carpeta / util::RutaDeUtf8(base + ".xml")};
  std::vector<fs::path> propios;
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string n = util::Utf8DeRuta(it->path().filename());
    if (n.size() > base.size() + 5 && n.compare(0, base.size() + 1, base + "_") == 0 &&
        n.compare(n.size() - 4, 4, ".xml") == 0) {
      propios.push_back(it->path());
    }
  }
  std::sort(propios.begin(), propios.end());
  archivos.insert(archivos.end(), propios.begin(), propios.end());
  return archivos;
}

// The stamped file of a recorded stamp, written again from the database
// when it is missing or cannot be read (only a regular file of at most
// util::kMaxInputFileBytes is read). Where something else (a folder, a
// FIFO, a device, a file over that size) stands in its place, the document
// goes to a name of its own. What was done goes to `*aviso`.
void ReponerTimbrado(db::Database& bd, const RunState& e, std::string* aviso) {
  const fs::path archivo =
      util::RutaDeUtf8(e.folio.RutaFacturas) / util::RutaDeUtf8(e.emision.NombreXML + ".xml");
  std::error_code ec;
  if (util::ReadInputFile(archivo, nullptr)) return;
  const std::optional<db::Row> xml =
      bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{e.factura.IDFactura}}});
  if (!xml || util::Trim(xml->Text("xml")).empty()) {
    *aviso += "Falta el archivo timbrado " + util::Utf8DeRuta(archivo) +
              " y la base de datos no tiene el documento timbrado. ";
    return;
  }
  fs::path destino = archivo;
  if (fs::exists(fs::symlink_status(archivo, ec)) &&
      (!fs::is_regular_file(archivo, ec) ||
       fs::file_size(archivo, ec) > util::kMaxInputFileBytes)) {
    for (int n = 1;; ++n) {
      destino = util::RutaDeUtf8(e.folio.RutaFacturas) /
                util::RutaDeUtf8(e.emision.NombreXML + "_" + std::to_string(n) + ".xml");
      if (!fs::exists(fs::symlink_status(destino, ec))) break;
    }
  }
  if (!util::WriteFileDurable(destino, xml->Text("xml") + "\r\n")) {
    *aviso += "No se pudo escribir el archivo: " + util::Utf8DeRuta(destino) + ". ";
  } else if (destino != archivo) {
    *aviso += "En lugar del archivo timbrado " + util::Utf8DeRuta(archivo) +
              " hay otra cosa; el documento timbrado se escribió desde la base de datos en: " +
              util::Utf8DeRuta(destino) + ". ";
  } else {
    *aviso += "El archivo timbrado " + util::Utf8DeRuta(archivo) +
              " faltaba o no se podía leer; se escribió de nuevo desde la base de datos. ";
  }
}

}  // namespace

std::string Doc(const FacturaPendiente& f) {
  return DocumentoDeTipo(f.TipoComprobante).nombre + " " + f.Folio;
}

std::string DeDoc(const FacturaPendiente& f) {
  return DocumentoDeTipo(f.TipoComprobante).de + " " + f.Folio;
}

std::vector<FacturaPendiente> ListarPendientes(db::Database& bd) {
  std::vector<FacturaPendiente> out;
  for (const db::Row& r : bd.Query(db::sql::kFacturasPendientes)) out.push_back(DeFila(r));
  return out;
}

std::optional<FacturaPendiente> BuscarFactura(db::Database& bd, const std::string& folio) {
  const std::string f = util::Trim(folio);
  size_t digitos = f.size();
  while (digitos > 0 && f[digitos - 1] >= '0' && f[digitos - 1] <= '9') --digitos;
  if (digitos == f.size() || f.size() - digitos > 9) return std::nullopt;
  const int64_t numero = std::stoll(f.substr(digitos));
  const std::optional<db::Row> r = bd.QueryOne(
      db::sql::kFacturaPorFolio, {{"serie", f.substr(0, digitos)}, {"numfactura", numero}});
  if (!r) return std::nullopt;
  return DeFila(*r);
}

bool CompletarFactura(const FacturaPendiente& pedida, ServiciosEmision& s, Etapas& etapas,
                      const fs::path& carpeta_programa, std::string* mensaje, bool* sin_pdf) {
  if (sin_pdf) *sin_pdf = false;
  FacturaPendiente f;
  const std::unique_ptr<db::BloqueoFactura> bloqueo = Tomar(s.bd, pedida, "completar", &f, mensaje);
  if (!bloqueo) return false;
  if (f.Estado == "terminada") {
    Corrida c;
    std::string ignorado;
    if (CargarCorrida(f, s.bd, carpeta_programa, c, &ignorado))
      ReponerTimbrado(s.bd, c.estado, mensaje);
    return true;
  }
  if (f.Estado != "sellada" && f.Estado != "timbrada") {
    *mensaje = Doc(f) + " no está pendiente (estado \"" + f.Estado + "\"). ";
    return false;
  }
  Corrida c;
  if (!CargarCorrida(f, s.bd, carpeta_programa, c, mensaje)) return false;
  RunState& e = c.estado;
  // What stood at a stamped file's name and could not be read, said always.
  std::string no_leidos;
  if (f.Estado == "sellada") {
    // A stamped file left by an earlier run is used when it is this
    // document's; otherwise the same sealed document goes to the PAC again.
    bool timbrada = false;
    for (const fs::path& archivo : TimbradosPrevios(e)) {
      std::error_code ec;
      if (!fs::exists(fs::symlink_status(archivo, ec))) continue;
      // Read only when a regular file of a bounded size: a FIFO or a device
      // standing at the name never blocks nor floods the run.
      std::string error;
      std::optional<std::string> previo = util::ReadInputFile(archivo, &error);
      if (!previo) {
        no_leidos += "No se usó el archivo timbrado previo: " + error + ". ";
        continue;
      }
      while (!previo->empty() && (previo->back() == '\n' || previo->back() == '\r')) {
        previo->pop_back();
      }
      const std::string nombre = e.emision.NombreXML;
      timbrada = AceptarTimbrado(c, s, *previo).ok();
      if (timbrada) break;
      e.emision.NombreXML = nombre;
    }
    if (!timbrada) {
      const ResultadoEnvio envio = EnviarAlPac(c, s);
      if (envio.fin != Envio::timbrado) {
        *mensaje = no_leidos + envio.mensaje;
        if (envio.fin == Envio::rechazado) {
          *mensaje +=
              "El PAC rechazó el documento: no quedó timbrado; descártela con "
              "zorbel-admin pendientes --descartar " +
              f.Folio + " ";
        }
        return false;
      }
    }
    // Its warnings (a stamped file not written) are not repeated: the stamped
    // file is written again below when it is missing.
    db::Transaccion t(s.bd);
    if (Resultado registro = RegistrarTimbre(c, s); !registro.ok()) {
      *mensaje = no_leidos + registro.mensaje;
      return false;
    }
    t.Commit();
  }
  std::string avisos;
  ReponerTimbrado(s.bd, e, &avisos);
  Resultado pdf;
  try {
    pdf = etapas.GenerarPDF(c);
  } catch (const std::exception& ex) {
    pdf = Resultado{0, "No se generó el PDF " + DeDoc(f) + ": " + ex.what() + ". "};
  }
  // The stamp is recorded: the PDF alone never keeps the invoice unfinished.
  MarcarEstado(s.bd, e, "terminada");
  *mensaje = no_leidos + e.emision.AvisoArchivo + avisos;
  if (!pdf.ok()) {
    *mensaje += pdf.mensaje;
    if (sin_pdf) *sin_pdf = true;
  }
  return true;
}

bool DescartarFactura(db::Database& bd, const FacturaPendiente& pedida,
                      const fs::path& carpeta_programa, std::string* mensaje) {
  FacturaPendiente f;
  const std::unique_ptr<db::BloqueoFactura> bloqueo = Tomar(bd, pedida, "descartar", &f, mensaje);
  if (!bloqueo) return false;
  if (f.Estado != "sellada" || !util::Trim(f.UUID).empty()) {
    *mensaje = Doc(f) + " está timbrad" + DocumentoDeTipo(f.TipoComprobante).o + " (estado \"" +
               f.Estado + "\"): no se puede descartar. ";
    return false;
  }
  // What the sealed file must hold to be this invoice's.
  Corrida c;
  std::string ignorado;
  const bool cargada = CargarCorrida(f, bd, carpeta_programa, c, &ignorado);
  RunState& e = c.estado;
  e.factura.IDFactura = f.IDFactura;
  if (Resultado quitada = EliminarFacturaError(bd, e); !quitada.ok()) {
    *mensaje = quitada.mensaje;
    return false;
  }
  if (cargada) QuitarSellado(e);
  return true;
}

}  // namespace zorbel::facturacion

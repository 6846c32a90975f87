#include "app/pendientes.h"

#include <exception>

#include "app/registros.h"
#include "cfdi/cfd.h"
#include "db/consultas.h"
#include "util/file.h"
#include "util/strings.h"

namespace zorbel::app {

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
  std::string carpeta = carpeta_programa.string();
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
    *mensaje = "No se encontró la serie \"" + f.Serie + "\" de la factura " + f.Folio + ". ";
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
  if (util::Trim(t.RutaFacturas).empty()) t.RutaFacturas = (carpeta_programa / "FAC").string();
  t.Serie = serie->Text("serie");
  t.NomArchivoRave = serie->Text("nomarchivorave");
  t.NomCedula = serie->Text("nomcedula");
  e.constantes.Version = serie->TextOr("version", "4.0");

  const std::optional<db::Row> xml =
      bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{f.IDFactura}}});
  if (!xml) {
    *mensaje = "La factura " + f.Folio + " no tiene su XML guardado. ";
    return false;
  }
  std::string nombre = xml->Text("nomarchivoxml");
  const std::string sufijo = "__Timbrado";
  if (nombre.size() > sufijo.size() &&
      nombre.compare(nombre.size() - sufijo.size(), sufijo.size(), sufijo) == 0) {
    nombre.resize(nombre.size() - sufijo.size());
  }
  e.emision.NombreXML = nombre;
  e.emision.RutaXMLSellado = (fs::path(t.RutaFacturas) / (nombre + "_.xml")).string();
  if (f.Estado == "sellada") {
    e.emision.XMLSellado = xml->Text("xml");
    cfdi::TCFD cfd(cfdi::kCfdi40);
    if (!cfd.LoadXML(e.emision.XMLSellado)) {
      *mensaje = "El XML sellado guardado de la factura " + f.Folio + " no se puede leer. ";
      return false;
    }
    e.empresa.RFCEmpresa = cfd.Root().Emisor().Rfc();
    e.emision.Sello = cfd.Root().Sello();
  } else {
    e.emision.NombreXML = nombre + sufijo;
    e.emision.UUID = f.UUID;
  }
  return true;
}

}  // namespace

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

bool CompletarFactura(const FacturaPendiente& f, ServiciosEmision& s, Etapas& etapas,
                      const fs::path& carpeta_programa, std::string* mensaje, bool* sin_pdf) {
  if (sin_pdf) *sin_pdf = false;
  if (f.Estado == "terminada") return true;
  if (f.Estado != "sellada" && f.Estado != "timbrada") {
    *mensaje = "La factura " + f.Folio + " no está pendiente (estado \"" + f.Estado + "\"). ";
    return false;
  }
  Corrida c;
  if (!CargarCorrida(f, s.bd, carpeta_programa, c, mensaje)) return false;
  RunState& e = c.estado;
  if (f.Estado == "sellada") {
    // A stamped file left by an earlier run is used when it is this
    // document's; otherwise the same sealed document goes to the PAC again.
    const fs::path archivo =
        fs::path(e.folio.RutaFacturas) / (e.emision.NombreXML + "__Timbrado.xml");
    bool timbrada = false;
    if (std::optional<std::string> previo = util::ReadFile(archivo)) {
      while (!previo->empty() && (previo->back() == '\n' || previo->back() == '\r')) {
        previo->pop_back();
      }
      timbrada = AceptarTimbrado(c, s, *previo);
    }
    if (!timbrada) {
      e.control.Mensajes.clear();
      e.control.HayError = false;
      const Envio envio = EnviarAlPac(c, s);
      if (envio != Envio::timbrado) {
        *mensaje = e.control.Mensajes;
        if (envio == Envio::rechazado) {
          *mensaje +=
              "El PAC rechazó el documento: no quedó timbrado; descártela con "
              "zorbel-admin pendientes --descartar " +
              f.Folio + " ";
        }
        return false;
      }
    }
    e.control.Mensajes.clear();
    e.control.HayError = false;
    db::Transaccion t(s.bd);
    if (!RegistrarTimbre(c, s)) {
      *mensaje = e.control.Mensajes;
      return false;
    }
    t.Commit();
  }
  Resultado pdf;
  try {
    pdf = etapas.GenerarPDF(c);
  } catch (const std::exception& ex) {
    pdf = Resultado{0, "No se generó el PDF de la factura " + f.Folio + ": " + ex.what() + ". "};
  }
  // The stamp is recorded: the PDF alone never keeps the invoice unfinished.
  MarcarEstado(s.bd, e, "terminada");
  if (!pdf.ok()) {
    *mensaje = pdf.mensaje;
    if (sin_pdf) *sin_pdf = true;
  }
  return true;
}

bool DescartarFactura(db::Database& bd, const FacturaPendiente& f, std::string* mensaje) {
  if (f.Estado != "sellada" || !util::Trim(f.UUID).empty()) {
    *mensaje = "La factura " + f.Folio + " está timbrada (estado \"" + f.Estado +
               "\"): no se puede descartar. ";
    return false;
  }
  RunState e;
  e.factura.IDFactura = f.IDFactura;
  if (!EliminarFacturaError(bd, e)) {
    *mensaje = e.control.Mensajes;
    return false;
  }
  return true;
}

}  // namespace zorbel::app

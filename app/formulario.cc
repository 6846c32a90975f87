#include "app/formulario.h"

#include <exception>
#include <system_error>

#include "app/argumento.h"
#include "util/file.h"
#include "util/strings.h"

namespace zorbel::app {

namespace fs = std::filesystem;

TfrmZORBEL::TfrmZORBEL(Etapas& etapas, Prompt& prompt, const util::Clock& clock)
    : etapas_(etapas), prompt_(prompt), clock_(clock) {}

void TfrmZORBEL::FormCreate(Corrida& c, const fs::path& carpeta_programa) {
  c.estado.constantes = Constantes{};
  std::string carpeta = carpeta_programa.string();
  if (carpeta.empty() || carpeta.back() != '/') carpeta += '/';
  c.estado.constantes.CarpetaPrograma = carpeta;
}

void TfrmZORBEL::Cargar(Corrida& c) {
  etapas_.CargarEmpresa(c);
  etapas_.CargarCatalogos(c);
  etapas_.CargarCertificado(c);
}

void TfrmZORBEL::BuscarProductos(Corrida& c) {
  auto& grid = c.pantalla.grdProductos;
  for (int row = 1; row < grid.RowCount(); ++row) {
    c.estado.producto = ProductoActual{};
    etapas_.BuscarProducto(c, util::TrimRight(grid.Cell(kColClave, row)));
    const auto& p = c.estado.producto;
    grid.SetCell(kColDescripcion, row, p.Descripcion);
    grid.SetCell(kColIDProducto, row, std::to_string(p.IDProducto));
    grid.SetCell(kColIDCuentaContable, row, std::to_string(p.IDCuentaVentas));
    grid.SetCell(kColIDClaveProdServ, row, std::to_string(p.IDCatProdServ));
    grid.SetCell(kColIDClaveUnidad, row, std::to_string(p.IDCatClaveUnidad));
    grid.SetCell(kColUnidadMed, row, p.NomUnidad);
    grid.SetCell(kColCveUnidadMed, row, p.ClaveUnidad);
    grid.SetCell(kColCveProdServ, row, p.ClaveProdServ);
  }
}

Desenlace TfrmZORBEL::FormShow(Corrida& c, const std::string& argumento) {
  try {
    c.pantalla.grdProductos.Preparar();
    Argumento a = LeerArgumento(argumento);
    if (a.manual) {
      c.pantalla.dtpFecha = clock_.Now();
      Cargar(c);
      return Desenlace::manual;
    }
    if (a.tiene_rfc) {
      c.estado.cliente.RFCCliente = a.rfc;
      c.pantalla.edtRFCCliente = a.rfc;
    }
    LlenarGrid(a.segmentos, c.pantalla.grdProductos);
    c.pantalla.dtpFecha = clock_.Now();
    Cargar(c);
    BuscarProductos(c);
    return btnGuardarClick(c) ? Desenlace::emitida : Desenlace::fallo;
  } catch (const std::exception& e) {
    // Nothing stored may stay half-built: undo the header, say why, log it.
    std::string texto = c.estado.control.Mensajes;
    if (!texto.empty() && texto.back() != ' ') texto += ' ';
    std::string causa = util::Trim(e.what());
    if (causa.empty() || causa.back() != '.') causa += '.';
    texto += "Error: " + causa + " ";
    c.estado.control.Mensajes = texto;
    if (c.estado.factura.IDFactura > 0) {
      try {
        etapas_.EliminarFacturaError(c);
      } catch (const std::exception& again) {
        c.estado.control.Mensajes +=
            std::string("Error al eliminar la factura: ") + again.what() + ". ";
      }
    }
    c.pantalla.mmoError = c.estado.control.Mensajes;
    EscribirBitacora(c);
    return Desenlace::fallo;
  }
}

bool TfrmZORBEL::btnGuardarClick(Corrida& c) {
  auto& s = c.estado;
  s.control.HayError = false;
  s.control.Mensajes.clear();
  c.pantalla.mmoError.clear();

  etapas_.BuscarCliente(c, c.pantalla.edtRFCCliente);
  etapas_.CalcularTotales(c);

  // All four pre-checks are always evaluated.
  std::error_code ec;
  if (!fs::is_directory(s.folio.RutaFacturas, ec)) {
    s.Fallo("No existe el directorio: " + s.folio.RutaFacturas + ". ");
  }
  if (!etapas_.HaySaldoTimbres(c)) {
    s.Fallo("El saldo de timbres que tenía para facturar ya se agotó. ");
  }
  if (s.timbres.IDEmpresaTimbre <= 0) s.Fallo("Debe tener asignado el registro de timbres. ");
  if (util::Trim(s.empresa.CveRegimenEmpresa).empty()) {
    s.Fallo("No está indicado el tipo de regimen. ");
  }
  if (s.control.HayError) {
    c.pantalla.mmoError = "Hay errores en los datos: " + s.control.Mensajes;
    return false;
  }
  if (!etapas_.ValidarRFC(c, s.cliente.TipoPersonaCliente, s.cliente.RFCCliente)) {
    c.pantalla.mmoError = s.control.Mensajes;
    return false;
  }
  if (!s.certificado.EsCSD && !s.certificado.EsCertificadoDesconocido) {
    s.Agregar(" El certificado seleccionado no es válido, verifique. ");
    c.pantalla.mmoError = s.control.Mensajes;
    return false;
  }

  c.pantalla.dtpFecha = clock_.Now();
  s.contabilidad.Ejercicio = c.pantalla.dtpFecha.year;
  s.contabilidad.Mes = c.pantalla.dtpFecha.month;
  s.control.HayError = false;
  s.control.Mensajes.clear();

  if (GuardarFactura(c)) {
    etapas_.GenerarPDF(c);
    c.pantalla.mmoError = "La factura: " + s.factura.Folio + " se guardó correctamente. ";
    btnLimpiarClick(c);
    return true;
  }
  etapas_.EliminarFacturaError(c);
  c.pantalla.mmoError = s.control.Mensajes;
  EscribirBitacora(c);
  return false;
}

bool TfrmZORBEL::GuardarFactura(Corrida& c) {
  auto& s = c.estado;
  if (!etapas_.ValidarEncabezado(c)) return false;

  s.factura.IDFactura = etapas_.AltaFacturaMaestro(c);
  if (s.factura.IDFactura <= 0) return false;

  s.contabilidad.NumMovimiento = etapas_.SiguienteMovimiento(c);
  s.contabilidad.NumPoliza = s.factura.NumFactura;
  s.contabilidad.TipoPoliza = "CDO";
  s.contabilidad.DescripcionPoliza = "Factura: " + std::to_string(s.factura.NumFactura);

  if (etapas_.AltaCargoCliente(c) <= 0) {
    s.Agregar("No se guardó el movimiento de cargo al cliente. ");
    return false;
  }
  if (!etapas_.GuardarDetalles(c)) {
    s.Agregar(" Errores en el detalle de la factura. ");
    return false;
  }
  if (!etapas_.EmitirCFDI(c)) return false;
  etapas_.AltaFacturaTimbrado(c);
  return true;
}

void TfrmZORBEL::btnLimpiarClick(Corrida& c) {
  etapas_.CargarCatalogos(c);
  auto& p = c.pantalla;
  p.edtRFCCliente.clear();
  p.edtNomCliente.clear();
  p.edtProducto.clear();
  p.mmoDescripcion.clear();
  p.edtCantidad.clear();
  p.edtPrecio.clear();
  p.grdProductos.Limpiar();
  etapas_.CalcularTotales(c);
}

void TfrmZORBEL::EscribirBitacora(Corrida& c) {
  const auto& ruta = c.estado.folio.RutaFacturas;
  std::error_code ec;
  if (ruta.empty() || !fs::is_directory(ruta, ec)) return;
  if (!EscribirBitacoraFallo(ruta, c.estado.factura.Folio, c.pantalla.mmoError)) {
    prompt_.Mostrar("No se pudo escribir la bitácora de errores en " + ruta);
  }
  // Without a window no one can press "Guardar Error": the stamping request
  // and response it would save are kept beside the failure log.
  if (c.pantalla.btnGuardarErrorVisible && !GuardarError(c, ruta)) {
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

bool EscribirBitacoraFallo(const fs::path& ruta_facturas, const std::string& folio,
                           const std::string& texto) {
  return util::WriteFileAtomic(ruta_facturas / ("Fac_" + folio + ".txt"), LineasCRLF(texto));
}

bool GuardarError(const Corrida& c, const fs::path& carpeta) {
  const auto& s = c.estado;
  std::string base = s.folio.Serie + std::to_string(s.factura.NumFactura);
  std::string peticion = c.pantalla.mmoPeticion;
  // The request carries the PAC's password: it never reaches a file.
  if (!s.folio.UserPass.empty()) {
    peticion = util::ReplaceText(peticion, s.folio.UserPass, "********");
    peticion = util::ReplaceText(peticion, util::EscapeXml(s.folio.UserPass), "********");
  }
  bool ok = util::WriteFileAtomic(carpeta / (base + " Peticion.txt"), LineasCRLF(peticion));
  ok = util::WriteFileAtomic(carpeta / (base + " Response.txt"),
                             LineasCRLF(c.pantalla.mmoRespuesta)) &&
       ok;
  return ok;
}

}  // namespace zorbel::app

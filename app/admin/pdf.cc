// zorbel-admin pdf ARCHIVO.xml SALIDA.pdf [--plantilla DISEÑO] [--factura IDFACTURA]:
// reprints a stored CFDI 3.3 or 4.0 document (another version is refused;
// one without a stamp prints marked as having no fiscal validity). The
// layout is DISEÑO (a series' ".rav" name reads as its ".zrl" layout;
// relative names are looked for in the current folder, then in the program
// folder), else the shipped layout for the document in the program folder.
// With --factura the invoice record of that id is read (refused when there
// is none or it is another document's invoice); without it the catalogue
// names of the document's codes stand in for the record's; the company
// record is read whenever the database opens. An output that would destroy
// a file (the document itself, a name ending in ".xml", anything but a
// regular file) is refused.
#include <charconv>
#include <exception>
#include <optional>
#include <ostream>

#include "app/admin/comandos.h"
#include "app/admin/entrada_xml.h"
#include "app/admin/version_cfdi.h"
#include "cfdi/cfd.h"
#include "db/consultas_impresion.h"
#include "db/database.h"
#include "printing/cfdpdf.h"
#include "printing/cfdqrcode.h"
#include "printing/disenos.h"
#include "util/strings.h"

namespace zorbel::app::admin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUso =
    "uso: zorbel-admin pdf ARCHIVO.xml SALIDA.pdf [--plantilla DISEÑO] [--factura IDFACTURA]\n";

// The date of issue of the document ("yyyy-mm-ddThh:nn:ss").
util::DateTime FechaDocumento(const std::string& f) {
  util::DateTime d;
  int y = 0, m = 0, dd = 0;
  if (f.size() >= 10 && std::sscanf(f.c_str(), "%4d-%2d-%2d", &y, &m, &dd) == 3) {
    d.year = y, d.month = m, d.day = dd;
  }
  return d;
}

// The catalogue name of a code; empty when it is not there.
std::string Nombre(db::Database& bd, const char* sql, const std::string& clave) {
  if (clave.empty()) return {};
  auto fila = bd.QueryOne(sql, {{"clave", clave}});
  return fila && fila->Has("descripcion") ? fila->Text("descripcion") : std::string();
}

// Without an invoice record, the names of the document's codes come from
// the catalogues, so a reprint still says what "G03" or "PUE" mean.
printing::DatosSinRegistro NombresDeCatalogo(db::Database& bd, printing::TPDFEngine& engine,
                                             const cfdi::TCFD& cfd) {
  const auto c = cfd.Root().Element();
  const auto emisor = c.FirstChildSameNs("Emisor");
  const auto receptor = c.FirstChildSameNs("Receptor");
  auto de = [](const cfdi::xml::Element& e, const char* a) {
    return e ? e.GetAttribute(a) : std::string();
  };
  printing::DatosSinRegistro d;
  d.NomUsoCFDI = Nombre(bd, db::sql::kNombreUsoCFDI, de(receptor, "UsoCFDI"));
  d.NomFormaPago = engine.NombreFormaPago(c.GetAttribute("FormaPago"));
  d.NomMetodoPago = Nombre(bd, db::sql::kNombreMetodoPago, c.GetAttribute("MetodoPago"));
  d.NomExportacion = Nombre(bd, db::sql::kNombreExportacion, c.GetAttribute("Exportacion"));
  d.NomRegimen = Nombre(bd, db::sql::kNombreRegimen, de(emisor, "RegimenFiscal"));
  d.NomRegimenCte = Nombre(bd, db::sql::kNombreRegimen, de(receptor, "RegimenFiscalReceptor"));
  return d;
}

// Why `pdf` may not be written, or empty: it ends in ".xml" (a CFDI's
// name), it is the document itself, or it is there and is not a regular
// file (a device, a folder, a link), which the written file would replace.
std::string SalidaProhibida(const fs::path& xml, const fs::path& pdf) {
  if (util::ToLowerAscii(pdf.extension().string()) == ".xml") {
    return "la salida " + pdf.string() + " termina en .xml; el PDF no se escribe sobre un XML";
  }
  std::error_code ec;
  const fs::file_status estado = fs::symlink_status(pdf, ec);
  if (fs::exists(estado) && !fs::is_regular_file(estado)) {
    return "la salida " + pdf.string() + " existe y no es un archivo común";
  }
  if (fs::exists(estado) && fs::equivalent(xml, pdf, ec)) {
    return "la salida " + pdf.string() + " es el mismo archivo que el CFDI " + xml.string();
  }
  return {};
}

// Why the invoice record `id_factura` is not the one of `cfd`, or empty:
// there is no such record, or its series and number, its RFCs or its UUID
// differ from the document's.
std::string RegistroAjeno(db::Database& bd, int64_t id_factura, const cfdi::TCFD& cfd) {
  const std::optional<db::Row> r =
      bd.QueryOne(db::sql::kIdentidadFactura, {{"idfactura", id_factura}});
  const std::string id = std::to_string(id_factura);
  if (!r) return "no existe la factura con IDFACTURA " + id;
  const cfdi::xml::Element c = cfd.Root().Element();
  const cfdi::xml::Element emisor = c.FirstChildSameNs("Emisor");
  const cfdi::xml::Element receptor = c.FirstChildSameNs("Receptor");
  std::string uuid;
  if (std::optional<cfdi::DatosTimbre> t = cfd.LeerTimbre()) uuid = t->UUID;
  struct Campo {
    const char* nombre;
    std::string registro, documento;
  };
  const Campo campos[] = {
      {"la serie", r->Text("serie"), c.GetAttribute("Serie")},
      {"el número", r->Text("numfactura"), c.GetAttribute("Folio")},
      {"el RFC del emisor", r->Text("rfcempresa"), emisor ? emisor.GetAttribute("Rfc") : ""},
      {"el RFC del receptor", r->Text("rfccliente"), receptor ? receptor.GetAttribute("Rfc") : ""},
      {"el UUID", r->Text("uuid"), uuid},
  };
  for (const Campo& k : campos) {
    const std::string a = util::ToUpperAscii(util::Trim(k.registro));
    const std::string b = util::ToUpperAscii(util::Trim(k.documento));
    if (a.empty() && b.empty()) continue;
    if (a != b) {
      return "la factura con IDFACTURA " + id + " no es la de este CFDI: " + k.nombre +
             " del registro es \"" + util::Trim(k.registro) + "\" y el del documento \"" +
             util::Trim(k.documento) + "\"";
    }
  }
  return {};
}

fs::path Diseno(const std::optional<std::string>& plantilla, const cfdi::TCFD& cfd,
                const fs::path& programa) {
  if (!plantilla) return programa / printing::DisenoPara(cfd);
  fs::path p = printing::RutaDiseno(*plantilla);
  std::error_code ec;
  if (p.is_relative() && !fs::exists(p, ec) && fs::exists(programa / p, ec)) return programa / p;
  return p;
}

}  // namespace

int CmdPdf(const Args& args, Contexto& ctx) {
  std::vector<std::string> archivos;
  std::optional<std::string> plantilla;
  int64_t id_factura = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--plantilla" || a == "--factura") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--plantilla") {
        plantilla = v;
        continue;
      }
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), id_factura);
      if (ec != std::errc() || p != v.data() + v.size() || id_factura <= 0) {
        ctx.err << "zorbel-admin pdf: IDFACTURA debe ser un número entero positivo: " << v << '\n';
        return 2;
      }
    } else if (a.starts_with("--")) {
      ctx.err << kUso;
      return 2;
    } else {
      archivos.push_back(a);
    }
  }
  if (archivos.size() != 2) {
    ctx.err << kUso;
    return 2;
  }
  const fs::path xml = archivos[0], pdf = archivos[1];
  if (const std::string motivo = SalidaProhibida(xml, pdf); !motivo.empty()) {
    ctx.err << "zorbel-admin pdf: " << motivo << '\n';
    return 2;
  }
  try {
    std::string error;
    if (!LeerXmlUtf8(xml.string(), &error)) {
      ctx.err << "zorbel-admin pdf: " << error << '\n';
      return 1;
    }
    cfdi::TCFD cfd(cfdi::kCfdi40);
    if (!cfd.LoadFile(xml)) {
      ctx.err << "zorbel-admin pdf: no se pudo leer el CFDI " << xml.string() << ": "
              << cfd.LastError() << '\n';
      return 1;
    }
    if (VersionCfdiConocida(cfd.Root().Element()).empty() ||
        (cfd.VersionCode() != cfdi::kCfdi33 && cfd.VersionCode() != cfdi::kCfdi40)) {
      ctx.err << VersionDesconocida("pdf", xml.string(), cfd.Root().Element());
      return 1;
    }
    std::unique_ptr<db::Database> bd;
    try {
      bd = db::Open(ctx.settings, ctx.carpeta_programa.string());
    } catch (const db::DbError& e) {
      if (id_factura > 0) throw;
      ctx.err << "zorbel-admin pdf: sin base de datos (" << e.what()
              << "); se imprime sin los datos del emisor del registro\n";
    }
    if (id_factura > 0) {
      if (const std::string motivo = RegistroAjeno(*bd, id_factura, cfd); !motivo.empty()) {
        ctx.err << "zorbel-admin pdf: " << motivo << "; no se imprime\n";
        return 1;
      }
    }
    if (!cfd.IsStamped()) {
      ctx.err << "zorbel-admin pdf: aviso: " << xml.string()
              << " no está timbrado; se imprime marcado \"" << printing::kMarcaSinTimbre << "\"\n";
    }
    printing::TPDFEngine engine;
    engine.cnnAdministrativo = bd.get();
    engine.HostQR = printing::HostVerificacion(ctx.settings);
    engine.VersionCFDI = std::string(cfdi::VersionText(cfd.VersionCode()));
    const fs::path diseno = Diseno(plantilla, cfd, ctx.carpeta_programa);
    printing::DatosSinRegistro sin_registro;
    if (bd && id_factura <= 0) sin_registro = NombresDeCatalogo(*bd, engine, cfd);
    engine.CrearPDF(cfd, pdf, diseno, ctx.carpeta_programa, printing::kDestinoArchivo, {},
                    id_factura, 1, FechaDocumento(cfd.Root().GetAttribute("Fecha")), false,
                    sin_registro);
    ctx.out << "archivo: " << pdf.string() << '\n' << "diseno: " << diseno.string() << '\n';
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin pdf: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::app::admin

// zorbel-admin pdf ARCHIVO.xml SALIDA.pdf [--plantilla DISEÑO]
// [--factura IDFACTURA|FOLIO]:
// reprints a stored CFDI 3.3 or 4.0 document (another version is refused;
// one without a stamp prints marked as having no fiscal validity). The
// layout is DISEÑO (a series' ".rav" name reads as its ".zrl" layout;
// relative names are looked for in the current folder, then in the program
// folder), else the shipped layout for the document in the program folder.
// With --factura the invoice record of that id, or of that folio (the series
// followed by the number, "A1"), is read (refused when there is none or it
// is another document's invoice); without it, a stamped document of ours
// (its issuer RFC is the company's) reads the record of its UUID, and any
// other prints with the catalogue names of its codes. Our company's record
// and logo print only on a document of ours; another issuer's prints its
// issuer from the document. An output that would destroy
// a file (the document itself, a name ending in ".xml", anything but a
// regular file) is refused.
#include <charconv>
#include <exception>
#include <optional>
#include <ostream>

#include "admin/comandos.h"
#include "admin/entrada_xml.h"
#include "admin/version_cfdi.h"
#include "cfdi/cfd.h"
#include "db/consultas_impresion.h"
#include "db/database.h"
#include "printing/cfdpdf.h"
#include "printing/cfdqrcode.h"
#include "printing/disenos.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUso =
    "uso: zorbel-admin pdf ARCHIVO.xml SALIDA.pdf [--plantilla DISEÑO] [--factura "
    "IDFACTURA|FOLIO]\n";

// What --factura names: an invoice id, or a folio (a series, which never
// ends in a digit, followed by the number).
struct FacturaPedida {
  int64_t id = 0;
  std::string serie;
  int64_t numero = 0;
};

std::optional<FacturaPedida> LeerFactura(const std::string& v) {
  const size_t corte = v.find_last_not_of("0123456789") + 1;  // 0 when all digits
  FacturaPedida f;
  f.serie = v.substr(0, corte);
  int64_t& n = f.serie.empty() ? f.id : f.numero;
  const char* ini = v.data() + corte;
  auto [p, ec] = std::from_chars(ini, v.data() + v.size(), n);
  if (ec != std::errc() || p != v.data() + v.size() || n <= 0) return std::nullopt;
  if (f.serie != util::Trim(f.serie) || f.serie.starts_with("-")) return std::nullopt;
  return f;
}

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
  if (util::ToLowerAscii(util::Utf8DeRuta(pdf.extension())) == ".xml") {
    return "la salida " + util::Utf8DeRuta(pdf) +
           " termina en .xml; el PDF no se escribe sobre un XML";
  }
  std::error_code ec;
  const fs::file_status estado = fs::symlink_status(pdf, ec);
  if (fs::exists(estado) && !fs::is_regular_file(estado)) {
    return "la salida " + util::Utf8DeRuta(pdf) + " existe y no es un archivo común";
  }
  if (fs::exists(estado) && fs::equivalent(xml, pdf, ec)) {
    return "la salida " + util::Utf8DeRuta(pdf) + " es el mismo archivo que el CFDI " +
           util::Utf8DeRuta(xml);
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

// The UUID of a stamped document of ours (TPDFEngine::EsPropio), or empty.
std::string UuidPropio(printing::TPDFEngine& engine, const cfdi::TCFD& cfd) {
  const std::optional<cfdi::DatosTimbre> timbre = cfd.LeerTimbre();
  if (!timbre || util::Trim(timbre->UUID).empty() || !engine.EsPropio(cfd)) return {};
  return util::Trim(timbre->UUID);
}

// The invoice record --factura names; 0 when a folio names none.
int64_t IdDe(db::Database& bd, const FacturaPedida& f) {
  if (f.serie.empty()) return f.id;
  const std::optional<db::Row> r =
      bd.QueryOne(db::sql::kIdFacturaPorFolio, {{"serie", f.serie}, {"numfactura", f.numero}});
  return r ? r->IntOr("idfactura", 0) : 0;
}

fs::path Diseno(const std::optional<std::string>& plantilla, const cfdi::TCFD& cfd,
                const fs::path& programa) {
  if (!plantilla) return programa / util::RutaDeUtf8(printing::DisenoPara(cfd));
  fs::path p = printing::RutaDiseno(util::RutaDeUtf8(*plantilla));
  std::error_code ec;
  if (p.is_relative() && !fs::exists(p, ec) && fs::exists(programa / p, ec)) return programa / p;
  return p;
}

}  // namespace

int CmdPdf(const Args& args, Contexto& ctx) {
  std::vector<std::string> archivos;
  std::optional<std::string> plantilla;
  std::optional<FacturaPedida> pedida;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--plantilla" || a == "--factura") && i + 1 < args.size()) {
      const std::string& v = args[++i];
      if (a == "--plantilla") {
        plantilla = v;
        continue;
      }
      pedida = LeerFactura(v);
      if (!pedida) {
        ctx.err << "zorbel-admin pdf: --factura lleva un IDFACTURA (número entero positivo) o un "
                   "folio (la serie seguida del número, como A1): "
                << v << '\n';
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
  const fs::path xml = util::RutaDeUtf8(archivos[0]), pdf = util::RutaDeUtf8(archivos[1]);
  if (const std::string motivo = SalidaProhibida(xml, pdf); !motivo.empty()) {
    ctx.err << "zorbel-admin pdf: " << motivo << '\n';
    return 2;
  }
  try {
    std::string error;
    if (!LeerXmlUtf8(util::Utf8DeRuta(xml), &error)) {
      ctx.err << "zorbel-admin pdf: " << error << '\n';
      return 1;
    }
    cfdi::TCFD cfd(cfdi::kCfdi40);
    if (!cfd.LoadFile(xml)) {
      ctx.err << "zorbel-admin pdf: no se pudo leer el CFDI " << util::Utf8DeRuta(xml) << ": "
              << cfd.LastError() << '\n';
      return 1;
    }
    if (VersionCfdiConocida(cfd.Root().Element()).empty() ||
        (cfd.VersionCode() != cfdi::kCfdi33 && cfd.VersionCode() != cfdi::kCfdi40)) {
      ctx.err << VersionDesconocida("pdf", util::Utf8DeRuta(xml), cfd.Root().Element());
      return 1;
    }
    std::unique_ptr<db::Database> bd;
    try {
      bd = db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    } catch (const db::DbError& e) {
      if (pedida) throw;
      ctx.err << "zorbel-admin pdf: sin base de datos (" << e.what()
              << "); se imprime sin los datos del emisor del registro\n";
    }
    printing::TPDFEngine engine;
    engine.cnnAdministrativo = bd.get();
    int64_t id_factura = 0;
    if (pedida) {
      id_factura = IdDe(*bd, *pedida);
      if (id_factura <= 0) {
        ctx.err << "zorbel-admin pdf: no existe la factura con folio " << pedida->serie
                << pedida->numero << "; no se imprime\n";
        return 1;
      }
      if (const std::string motivo = RegistroAjeno(*bd, id_factura, cfd); !motivo.empty()) {
        ctx.err << "zorbel-admin pdf: " << motivo << "; no se imprime\n";
        return 1;
      }
    } else if (bd) {
      // Our own invoice is found by its stamp, so its receiver's address
      // (kept only in the record) is not lost.
      if (const std::string uuid = UuidPropio(engine, cfd); !uuid.empty()) {
        const std::optional<db::Row> r = bd->QueryOne(db::sql::kFacturaPorUuid, {{"uuid", uuid}});
        if (r) id_factura = r->IntOr("idfactura", 0);
        if (id_factura > 0) {
          if (const std::string motivo = RegistroAjeno(*bd, id_factura, cfd); !motivo.empty()) {
            ctx.err << "zorbel-admin pdf: aviso: " << motivo
                    << "; se imprime sin los datos del registro\n";
            id_factura = 0;
          }
        }
      }
    }
    if (!cfd.IsStamped()) {
      ctx.err << "zorbel-admin pdf: aviso: " << util::Utf8DeRuta(xml)
              << " no está timbrado; se imprime marcado \"" << printing::kMarcaSinTimbre << "\"\n";
    }
    engine.HostQR = printing::HostVerificacion(ctx.settings);
    engine.VersionCFDI = std::string(cfdi::VersionText(cfd.VersionCode()));
    const fs::path diseno = Diseno(plantilla, cfd, ctx.carpeta_programa);
    printing::DatosSinRegistro sin_registro;
    if (bd && (id_factura <= 0 || !engine.EsPropio(cfd))) {
      sin_registro = NombresDeCatalogo(*bd, engine, cfd);
    }
    engine.CrearPDF(cfd, pdf, diseno, ctx.carpeta_programa, printing::kDestinoArchivo, {},
                    id_factura, 1, FechaDocumento(cfd.Root().GetAttribute("Fecha")), false,
                    sin_registro);
    ctx.out << "archivo: " << util::Utf8DeRuta(pdf) << '\n'
            << "diseno: " << util::Utf8DeRuta(diseno) << '\n';
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin pdf: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

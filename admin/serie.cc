// zorbel-admin serie: the company's folio series with their PAC accounts,
// one block of "name: value" lines per series (the PAC password is never
// shown). zorbel-admin serie agregar SERIE --url URL --usuario U
// [--pac NOMBRE] [--url-respaldo URL] [--carpeta RUTA] [--formato ARCHIVO]
// [--tipo Ingreso|Egreso|Pago] [--folio-inicial N] [--estimulo-frontera si|no]
// [--activa] [--sin-tls]: adds a "Factura CFD" 4.0 series, active unless its
// kind has an active one already (then only with --activa); the PAC password
// comes from standard input. zorbel-admin serie modificar SERIE
// [--estimulo-frontera si|no] [--folio-inicial N]: whether the series' place
// of issue has the border-region stimulus (IVA at 8 %; "no" by default), and
// its starting folio (above the last number it used). zorbel-admin serie
// activar|desactivar SERIE: a run that names no series (--serie) takes the
// active one of its kind (of several, the lowest name). A
// series name does not end in a digit (folio "A11" must name one invoice),
// and a plain http:// PAC address would carry the PAC password in clear, so
// it is taken only for this machine (a test PAC) or with --sin-tls, which
// warns. The issuance stamps
// through the PAC's web service when the PAC is named "Facturación Moderna"
// (the default) and through the external stamping program when it is named
// "FEL"; with any other name it would not stamp, so no other is taken.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "admin/clave_entrada.h"
#include "admin/comandos.h"
#include "admin/opciones.h"
#include "db/maestros.h"
#include "facturacion/emision.h"
#include "util/clock.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

bool EsUrl(const std::string& u) {
  return (u.starts_with("https://") || u.starts_with("http://")) &&
         u.find_first_of(" \t\r\n") == std::string::npos && u.size() > 8;
}

// The host of an http(s):// address: after any "user@", without the port;
// an IPv6 address without its brackets. Lower case.
std::string Anfitrion(const std::string& url) {
  const size_t inicio = url.find("://") + 3;
  std::string autoridad = url.substr(inicio, url.find_first_of("/?#", inicio) - inicio);
  if (const size_t arroba = autoridad.rfind('@'); arroba != std::string::npos) {
    autoridad.erase(0, arroba + 1);
  }
  if (autoridad.starts_with('[')) {
    return util::ToLowerAscii(autoridad.substr(1, autoridad.find(']') - 1));
  }
  return util::ToLowerAscii(autoridad.substr(0, autoridad.find(':')));
}

// This machine: "localhost", 127.0.0.0/8 written as four numbers, or ::1.
bool EsLocal(const std::string& host) {
  if (host == "localhost" || host == "::1" || host == "0:0:0:0:0:0:0:1") return true;
  if (!host.starts_with("127.")) return false;
  int partes = 0;
  size_t i = 0;
  while (i <= host.size()) {
    const size_t fin = std::min(host.find('.', i), host.size());
    const std::string parte = host.substr(i, fin - i);
    if (parte.empty() || parte.size() > 3 ||
        parte.find_first_not_of("0123456789") != std::string::npos || std::stoi(parte) > 255) {
      return false;
    }
    ++partes;
    i = fin + 1;
  }
  return partes == 4;
}

// "si" or "no" (any case, "sí" too) as a flag; nothing for any other text.
std::optional<bool> SiNo(const std::string& texto) {
  const std::string t = util::ToLowerAscii(util::Trim(texto));
  if (t == "si" || t == "sí" || t == "sÍ") return true;
  if (t == "no") return false;
  return std::nullopt;
}

constexpr const char* kMotivoEstimulo =
    "--estimulo-frontera debe ser \"si\" o \"no\" (si la serie expide en la región "
    "fronteriza con el estímulo del IVA al 8 %)";

// "A, B" or "ninguna".
std::string Lista(const std::vector<std::string>& series) {
  std::string t;
  for (const std::string& s : series) t += (t.empty() ? "" : ", ") + s;
  return t.empty() ? "ninguna" : t;
}

// The documents a series of kind `tipo` issues, as a sentence names them.
std::string Documentos(const std::string& tipo) {
  if (tipo == "Pago") return "los recibos de pago";
  if (tipo == "Egreso") return "las notas de crédito";
  return "las facturas";
}

// The series a run of kind `tipo` that names none takes.
void Predeterminada(db::Database& bd, const std::string& tipo, Contexto& ctx) {
  const std::vector<std::string> activas = db::SeriesActivas(bd, tipo);
  ctx.out << "series_activas_" << util::ToLowerAscii(tipo) << ": " << Lista(activas) << '\n'
          << "predeterminada_" << util::ToLowerAscii(tipo) << ": "
          << (activas.empty() ? "ninguna" : activas.front()) << '\n';
  if (activas.empty()) {
    ctx.err << "zorbel-admin: aviso: no queda ninguna serie activa de " << tipo << "; "
            << Documentos(tipo)
            << " se rechazan hasta que active una con: zorbel-admin serie activar SERIE\n";
  } else if (activas.size() > 1) {
    ctx.err << "zorbel-admin: aviso: hay " << activas.size() << " series activas de " << tipo
            << " (" << Lista(activas) << "); la que no indica --serie usa " << activas.front()
            << "\n";
  }
}

// A plain http:// address to another machine.
bool SinCifrar(const std::string& url) {
  return url.starts_with("http://") && !EsLocal(Anfitrion(url));
}

// A starting folio as typed: a whole number from 1; nothing otherwise.
std::optional<int64_t> FolioInicial(const std::string& f) {
  if (f.empty() || f.size() > 9 || f.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(f) < 1) {
    return std::nullopt;
  }
  return std::stol(f);
}

int Agregar(const Args& dados, Contexto& ctx) {
  // --sin-tls is the one option without a value.
  Args args(dados.begin(), dados.begin() + std::min<size_t>(dados.size(), 2));
  bool sin_tls = false, activa = false;
  for (size_t i = 2; i < dados.size(); ++i) {
    if (dados[i] == "--sin-tls") {
      sin_tls = true;
      continue;
    }
    if (dados[i] == "--activa") {
      activa = true;
      continue;
    }
    args.push_back(dados[i]);
    if (i + 1 < dados.size()) args.push_back(dados[++i]);
  }
  auto op = args.size() >= 2 && !args[1].starts_with("--")
                ? LeerOpciones(args, 2,
                               {"pac", "url", "url-respaldo", "usuario", "carpeta", "formato",
                                "tipo", "folio-inicial", "estimulo-frontera"},
                               ctx)
                : std::nullopt;
  if (!op || !op->contains("url") || !op->contains("usuario")) {
    ctx.err << "uso: zorbel-admin serie agregar SERIE --url URL --usuario U [--pac NOMBRE] "
               "[--url-respaldo URL] [--carpeta RUTA] [--formato ARCHIVO] "
               "[--tipo Ingreso|Egreso|Pago] [--folio-inicial N] [--estimulo-frontera si|no] "
               "[--activa] [--sin-tls]  (la clave del PAC en la entrada)\n";
    return 2;
  }
  db::Serie s;
  s.serie = util::Trim(args[1]);
  s.nompac = op->contains("pac") ? util::Trim(op->at("pac")) : facturacion::kPacServicio;
  s.urltimbrado = util::Trim(op->at("url"));
  s.urltimbradoresp =
      op->contains("url-respaldo") ? util::Trim(op->at("url-respaldo")) : s.urltimbrado;
  s.userid = op->at("usuario");
  s.tipocomprobante = op->contains("tipo") ? op->at("tipo") : "Ingreso";
  // A receipt prints its payments.
  s.nomarchivorave = op->contains("formato")       ? op->at("formato")
                     : s.tipocomprobante == "Pago" ? "PagosV40.rav"
                                                   : "FacturaV40.rav";
  if (op->contains("carpeta")) {
    std::filesystem::path ruta = util::RutaDeUtf8(op->at("carpeta"));
    // The run takes the folder as stored, from whatever folder it is started in.
    if (ruta.is_relative()) ruta = ctx.carpeta_programa / ruta;
    s.ruta = util::Utf8DeRuta(ruta.lexically_normal());
  }
  std::string motivo;
  if (s.nompac != facturacion::kPacServicio && s.nompac != facturacion::kPacPrograma) {
    motivo = std::string("el PAC debe llamarse \"") + facturacion::kPacServicio +
             "\" (su servicio web) o \"" + facturacion::kPacPrograma +
             "\" (el programa de timbrado externo): la emisión no timbra con otro";
  }
  if (s.tipocomprobante != "Ingreso" && s.tipocomprobante != "Egreso" &&
      s.tipocomprobante != "Pago") {
    motivo =
        "el tipo de comprobante debe ser \"Ingreso\" (facturas), \"Egreso\" (notas de crédito) "
        "o \"Pago\" (recibos de pago)";
  }
  if (s.serie.empty() || s.serie.size() > 25) {
    motivo = "la serie debe tener de 1 a 25 caracteres";
  } else if (s.serie.back() >= '0' && s.serie.back() <= '9') {
    // The folio is the series followed by the number: "A1" and 1 would give
    // "A11", the same folio as "A" and 11.
    motivo =
        "la serie no puede terminar en número: su folio se confundiría con el de otra serie "
        "(\"A1\" y el 1 darían \"A11\", como \"A\" y el 11)";
  }
  if (!EsUrl(s.urltimbrado) || !EsUrl(s.urltimbradoresp)) {
    motivo = "las direcciones del PAC deben empezar con https:// o http://";
  } else if (!sin_tls && (SinCifrar(s.urltimbrado) || SinCifrar(s.urltimbradoresp))) {
    motivo =
        "una dirección del PAC con http:// a otra máquina enviaría la clave del PAC sin "
        "cifrar; use https://, o --sin-tls si de verdad lo quiere así";
  }
  if (op->contains("folio-inicial")) {
    if (const auto f = FolioInicial(op->at("folio-inicial")); f) {
      s.folioinicial = *f;
    } else {
      motivo = "el folio inicial debe ser un número entero positivo";
    }
  }
  if (op->contains("estimulo-frontera")) {
    const auto estimulo = SiNo(op->at("estimulo-frontera"));
    if (!estimulo) {
      motivo = kMotivoEstimulo;
    } else {
      s.estimulofrontera = *estimulo;
    }
  }
  if (!motivo.empty()) {
    ctx.err << "zorbel-admin: " << motivo << "; no se guardó nada\n";
    return 1;
  }
  auto bd = AbrirBdActual(ctx);
  // A second series of a kind never takes over the one in use unasked.
  const std::vector<std::string> activas = db::SeriesActivas(*bd, s.tipocomprobante);
  s.activo = activa || activas.empty();
  auto clave = LeerClave(ctx, "Clave del usuario del PAC:");
  if (!clave) return 1;
  s.userpass = clave->str();
  db::AgregarSerie(*bd, s, util::RealClock().Now());
  crypto::Cleanse(s.userpass);
  if (SinCifrar(s.urltimbrado) || SinCifrar(s.urltimbradoresp)) {
    ctx.err << "zorbel-admin: aviso: la serie " << s.serie
            << " envía la clave del PAC sin cifrar (http://, --sin-tls)\n";
  }
  ctx.out << "serie: " << s.serie << '\n' << "estado: agregada\n";
  if (s.activo) {
    ctx.out << "activa: si\n";
    Predeterminada(*bd, s.tipocomprobante, ctx);
  } else {
    ctx.out << "activa: no (la serie activa de " << s.tipocomprobante << " es " << Lista(activas)
            << "; para usar ésta: zorbel-admin serie activar " << s.serie << ")\n";
  }
  return 0;
}

int Modificar(const Args& args, Contexto& ctx) {
  auto op = args.size() >= 2 && !args[1].starts_with("--")
                ? LeerOpciones(args, 2, {"estimulo-frontera", "folio-inicial"}, ctx)
                : std::nullopt;
  if (!op || op->empty()) {
    ctx.err << "uso: zorbel-admin serie modificar SERIE [--estimulo-frontera si|no] "
               "[--folio-inicial N]\n";
    return 2;
  }
  std::optional<bool> estimulo;
  if (op->contains("estimulo-frontera")) {
    estimulo = SiNo(op->at("estimulo-frontera"));
    if (!estimulo) {
      ctx.err << "zorbel-admin: " << kMotivoEstimulo << "; no se guardó nada\n";
      return 1;
    }
  }
  std::optional<int64_t> folio;
  if (op->contains("folio-inicial")) {
    folio = FolioInicial(op->at("folio-inicial"));
    if (!folio) {
      ctx.err << "zorbel-admin: el folio inicial debe ser un número entero positivo; no se "
                 "guardó nada\n";
      return 1;
    }
  }
  const std::string serie = util::Trim(args[1]);
  auto bd = AbrirBdActual(ctx);
  // The starting folio first: refused, it leaves everything as it was.
  if (folio) db::FijarFolioInicial(*bd, serie, *folio);
  if (estimulo) db::FijarEstimuloFrontera(*bd, serie, *estimulo);
  ctx.out << "serie: " << serie << '\n';
  if (estimulo) ctx.out << "estimulo_frontera: " << (*estimulo ? "si" : "no") << '\n';
  if (folio) ctx.out << "folio_inicial: " << *folio << '\n';
  ctx.out << "estado: modificada\n";
  return 0;
}

int Activar(const Args& args, Contexto& ctx, bool activa) {
  if (args.size() != 2 || args[1].starts_with("--")) {
    ctx.err << "uso: zorbel-admin serie " << args[0] << " SERIE\n";
    return 2;
  }
  const std::string serie = util::Trim(args[1]);
  auto bd = AbrirBdActual(ctx);
  const std::optional<db::EstadoSerie> e = db::LeerEstadoSerie(*bd, serie);
  if (!e) {
    ctx.err << "zorbel-admin: no hay una serie \"" << serie << "\"; no se cambió nada\n";
    return 1;
  }
  db::ActivarSerie(*bd, serie, activa);
  ctx.out << "serie: " << serie << '\n'
          << "tipo: " << e->tipo << '\n'
          << "activa: " << (activa ? "si" : "no") << '\n';
  // Its next number: never one it used, never below its starting folio.
  if (activa) ctx.out << "siguiente_folio: " << serie << e->Siguiente() << '\n';
  Predeterminada(*bd, e->tipo, ctx);
  return 0;
}

}  // namespace

int CmdSerie(const Args& args, Contexto& ctx) {
  try {
    if (!args.empty() && args[0] == "agregar") return Agregar(args, ctx);
    if (!args.empty() && args[0] == "modificar") return Modificar(args, ctx);
    if (!args.empty() && args[0] == "activar") return Activar(args, ctx, true);
    if (!args.empty() && args[0] == "desactivar") return Activar(args, ctx, false);
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin serie | serie agregar SERIE ... | serie modificar SERIE "
                 "[--estimulo-frontera si|no] [--folio-inicial N] | serie activar SERIE | serie "
                 "desactivar SERIE\n";
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    const auto series = db::Series(*bd);
    if (series.empty()) {
      ctx.err << "zorbel-admin: no hay series; agregue una con \"zorbel-admin serie agregar\"\n";
      return 1;
    }
    bool primera = true;
    for (const auto& s : series) {
      if (!primera) ctx.out << '\n';
      primera = false;
      ctx.out << "serie: " << s.serie << '\n'
              << "tipo: " << s.tipocomprobante << '\n'
              << "folio_inicial: " << s.folioinicial << '\n'
              << "carpeta: " << (s.ruta.empty() ? "(FAC en la carpeta del programa)" : s.ruta)
              << '\n'
              << "formato: " << s.nomarchivorave << '\n'
              << "pac: " << s.nompac << '\n'
              << "url_timbrado: " << s.urltimbrado << '\n'
              << "url_timbrado_respaldo: " << s.urltimbradoresp << '\n'
              << "usuario_pac: " << s.userid << '\n'
              << "clave_pac: (guardada)\n"
              << "activa: " << (s.activo ? "si" : "no") << '\n'
              << "estimulo_frontera: " << (s.estimulofrontera ? "si" : "no") << '\n';
      if (const auto e = db::LeerEstadoSerie(*bd, s.serie)) {
        ctx.out << "siguiente_folio: " << s.serie << e->Siguiente() << '\n';
      }
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

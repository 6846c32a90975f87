// zorbel-admin auditar --sat [--desde AAAA-MM-DD] [--por-segundo N]: asks
// the SAT's status service (as `estado` does) about every stamped document
// dated from --desde on (by default the first day of the previous month)
// and prints one line per document whose status there differs from the
// books:
//   <kind>: <folio> <UUID>: en el SAT "...", aquí "...". Qué hacer: ...
// then "auditoria --sat: ...". Progress goes to standard error. Exit 0 when
// the books agree, 1 when one differs (or the database fails), 7 when the
// service stopped answering (run it again: it goes on from where it
// stopped), 2 for a bad call.
#include <charconv>
#include <ostream>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "db/database.h"
#include "facturacion/auditoria_sat.h"
#include "facturacion/cancelacion.h"
#include "facturacion/procedimiento.h"
#include "stamping/transporte_red.h"
#include "util/ruta.h"
#include "util/zona_horaria.h"

namespace zorbel::admin {
namespace {

constexpr char kUso[] =
    "uso: zorbel-admin auditar [--sat [--desde AAAA-MM-DD] [--por-segundo N]]\n";
// The progress of a run stopped before its end, in the program folder.
constexpr char kArchivoAvance[] = "auditar-sat.avance";

std::optional<util::DateTime> LeerDia(const std::string& texto) {
  util::DateTime d;
  if (texto.size() != 10 || !facturacion::LeerFechaTimbrado(texto + "T00:00:00", &d)) {
    return std::nullopt;
  }
  return d;
}

std::string Dia(const util::DateTime& d) {
  return d.Iso().substr(0, 10);
}

}  // namespace

int CmdAuditarSat(const Args& args, Contexto& ctx) {
  std::string desde_texto;
  int por_segundo = 2;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--desde" && i + 1 < args.size()) {
      desde_texto = args[++i];
    } else if (args[i] == "--por-segundo" && i + 1 < args.size()) {
      const std::string& v = args[++i];
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), por_segundo);
      if (ec != std::errc() || p != v.data() + v.size() || por_segundo < 1 || por_segundo > 50) {
        ctx.err << "zorbel-admin: --por-segundo \"" << v
                << "\" no vale: se espera un número entero de 1 a 50\n"
                << kUso;
        return 2;
      }
    } else {
      ctx.err << kUso;
      return 2;
    }
  }
  const std::optional<util::ZonaHoraria> zona = ZonaEmpresa(ctx);
  if (!zona) return 1;
  util::RelojZona reloj(*zona);
  util::DateTime desde;
  if (desde_texto.empty()) {
    desde = reloj.Now();
    desde.month -= 1;
    if (desde.month == 0) {
      desde.year -= 1;
      desde.month = 12;
    }
    desde.day = 1;
    desde.hour = desde.minute = desde.second = 0;
  } else if (std::optional<util::DateTime> d = LeerDia(desde_texto)) {
    desde = *d;
  } else {
    ctx.err << "zorbel-admin: --desde \"" << desde_texto
            << "\" no es una fecha: se espera AAAA-MM-DD\n"
            << kUso;
    return 2;
  }
  try {
    std::unique_ptr<db::Database> bd =
        db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    const std::string url = facturacion::UrlConsultaEstado(*bd, ctx.settings);
    stamping::TransporteRed transporte(stamping::TiempoEsperaConsultaEstado(ctx.settings),
                                       stamping::kServicioConsultaEstado);
    facturacion::EsperaReal espera;
    facturacion::OpcionesAuditoriaSat o;
    o.desde = desde;
    o.consultas_por_segundo = por_segundo;
    o.archivo_avance = ctx.carpeta_programa / util::RutaDeUtf8(kArchivoAvance);
    const facturacion::ResultadoAuditoriaSat r = facturacion::AuditarConSat(
        *bd, url, transporte, espera, reloj, o, [&](const facturacion::AvanceAuditoriaSat& a) {
          ctx.err << "auditar --sat: " << a.numero << '/' << a.total << ' ' << a.folio << ' '
                  << a.estado << (a.de_antes ? " (consultado antes)" : "") << '\n';
        });
    for (const facturacion::DiferenciaSat& d : r.diferencias) {
      ctx.out << facturacion::NombreDiferencia(d.clase) << ": " << d.folio << ' ' << d.uuid
              << ": en el SAT \"" << d.en_sat << "\", aquí \"" << d.en_libros
              << "\". Qué hacer: " << d.remedio << '\n';
    }
    const size_t n = r.diferencias.size();
    if (!r.completa) {
      std::string causa = r.error;
      while (!causa.empty() && (causa.back() == '.' || causa.back() == ' ')) causa.pop_back();
      ctx.err << "zorbel-admin: el servicio de consulta del SAT (" << url
              << ") no respondió: " << causa << ". Se revisaron " << r.consultados + r.retomados
              << " de " << r.total
              << " documentos; lo consultado queda guardado: vuelva a correr zorbel-admin "
                 "auditar --sat más tarde y seguirá desde ahí.\n";
      return 7;
    }
    ctx.out << "auditoria --sat: ";
    if (n == 0) {
      ctx.out << "sin diferencias con el SAT";
    } else {
      ctx.out << n << (n == 1 ? " diferencia" : " diferencias") << " con el SAT";
    }
    ctx.out << " (" << r.total << (r.total == 1 ? " documento" : " documentos") << " desde "
            << Dia(desde);
    if (r.retomados > 0) ctx.out << "; " << r.retomados << " consultados en la corrida anterior";
    ctx.out << ")\n";
    return n == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << db::OcultarClaves(e.what()) << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

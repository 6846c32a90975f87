// zorbel-admin clientes: the customers, one "cliente: RFC NAME" per line.
// zorbel-admin clientes ver RFC: one customer, "name: value" per line.
// zorbel-admin clientes importar ARCHIVO.csv: inserts or updates customers
// by RFC from a CSV file (see importar.h and csv.h) with the columns
//   rfc*, nombre*, regimen*, codigo_postal*, tipo_persona, numero, calle,
//   numero_exterior, numero_interior, colonia, localidad, municipio, estado,
//   pais, telefono, correo          (* needed)
// Every row is checked: the name as the CFDI carries it (1 to 300
// characters, no "|"), the RFC's form (12 characters for a legal person,
// 13 for a natural one; tipo_persona, when given, must agree), the regime
// in the SAT's catalogue and open to the person type, the CFDI use G03 with
// which the run issues open to that regime, a postal code of five digits
// (four get a leading zero). Good rows are saved in one transaction; the
// report lists each rejected row with its line and reason (exit 1 then).
#include <map>
#include <ostream>

#include "admin/comandos.h"
#include "admin/importar.h"
#include "admin/opciones.h"
#include "db/maestros.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

const std::vector<ColumnaCsv> kColumnas = {
    {"rfc", true},
    {"nombre", true},
    {"regimen", true},
    {"codigo_postal", true},
    {"tipo_persona", false},
    {"numero", false},
    {"calle", false},
    {"numero_exterior", false},
    {"numero_interior", false},
    {"colonia", false},
    {"localidad", false},
    {"municipio", false},
    {"estado", false},
    {"pais", false},
    {"telefono", false},
    {"correo", false},
};

// The use of CFDI every invoice of the run carries.
constexpr const char* kUsoDeLaEmision = "G03";

// "F", "Física", "fisica", "M", "Moral"... as the run stores them.
std::string TipoPersonaDado(const std::string& t) {
  const std::string b =
      util::ToLowerAscii(util::ReplaceText(util::ReplaceText(util::Trim(t), "Í", "i"), "í", "i"));
  if (b == "f" || b == "fisica") return "Física";
  if (b == "m" || b == "moral") return "Moral";
  return "?";
}

int Importar(const std::string& archivo, Contexto& ctx) {
  auto imp = ImportacionCsv::Abrir(archivo, kColumnas, ctx);
  if (!imp) return 1;
  auto bd = AbrirBdActual(ctx);
  std::vector<db::Cliente> buenos;
  std::map<std::string, int> vistos;
  // One look-up per regime, not one per row.
  std::map<std::string, bool> regimenes;
  auto en_catalogo = [&](const std::string& regimen) {
    auto it = regimenes.find(regimen);
    if (it == regimenes.end()) {
      it = regimenes.emplace(regimen, db::TipoPersonaRegimen(*bd, regimen).has_value()).first;
    }
    return it->second;
  };
  for (const auto& r : imp->registros()) {
    auto v = [&](const char* c) { return imp->Valor(r, c); };
    if (imp->Sobran(r)) {
      imp->Rechazar(r, "tiene valores fuera de las columnas del encabezado");
      continue;
    }
    db::Cliente c;
    const std::string rfc = util::ToUpperAscii(v("rfc"));
    std::string motivo = RevisarRfc(rfc);
    const std::string tipo = TipoPersonaDeRfc(rfc);
    if (motivo.empty() && !v("tipo_persona").empty() &&
        TipoPersonaDado(v("tipo_persona")) != tipo) {
      motivo = "el tipo de persona \"" + v("tipo_persona") + "\" no corresponde al RFC " + rfc +
               " (persona " + (tipo == "Moral" ? "moral" : "física") + ")";
    }
    if (motivo.empty()) motivo = RevisarTextoCfdi(v("nombre"), "el nombre", 300);
    if (motivo.empty()) motivo = RevisarRegimen(v("regimen"), tipo);
    if (motivo.empty() && !en_catalogo(v("regimen"))) {
      motivo = "el régimen fiscal " + v("regimen") + " no está en el catálogo de la base de datos";
    }
    if (motivo.empty()) {
      motivo = RevisarUso(kUsoDeLaEmision, tipo, v("regimen"));
      if (!motivo.empty()) motivo += ", el uso con que se emiten las facturas";
    }
    std::string cp = v("codigo_postal");
    if (cp.size() == 4) cp = "0" + cp;
    if (motivo.empty()) motivo = RevisarCodigoPostal(cp);
    if (motivo.empty() && !v("numero").empty()) {
      const std::string& n = v("numero");
      if (n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stol(n) < 1) {
        motivo = "el número de cliente \"" + n + "\" no es un entero positivo";
      } else {
        c.numcliente = std::stol(n);
      }
    }
    if (motivo.empty()) {
      auto [it, nuevo] = vistos.emplace(rfc, r.linea);
      if (!nuevo)
        motivo = "el RFC " + rfc + " ya viene en el renglón " + std::to_string(it->second);
    }
    if (!motivo.empty()) {
      imp->Rechazar(r, motivo);
      continue;
    }
    // The run checks the stored RFC in 13 positions: a legal person's starts
    // with a blank.
    c.rfc = tipo == "Moral" ? " " + rfc : rfc;
    c.nomcliente = v("nombre");
    c.tipopersona = tipo;
    c.cveregimen = v("regimen");
    c.codigopostal = cp;
    c.domicilio = v("calle");
    c.numexterior = v("numero_exterior");
    c.numinterior = v("numero_interior");
    c.colonia = v("colonia");
    c.localidad = v("localidad");
    c.delegacion = v("municipio");
    c.estado = v("estado");
    c.pais = v("pais").empty() ? "México" : v("pais");
    c.tel1 = v("telefono");
    c.email = v("correo");
    buenos.push_back(std::move(c));
  }
  return imp->Informe(db::GuardarClientes(*bd, buenos), ctx);
}

void Mostrar(const db::Cliente& c, std::ostream& out) {
  out << "numero: " << c.numcliente << '\n'
      << "rfc: " << util::Trim(c.rfc) << '\n'
      << "nombre: " << c.nomcliente << '\n'
      << "tipo_persona: " << c.tipopersona << '\n'
      << "regimen: " << c.cveregimen << '\n'
      << "codigo_postal: " << c.codigopostal << '\n'
      << "calle: " << c.domicilio << '\n'
      << "numero_exterior: " << c.numexterior << '\n'
      << "numero_interior: " << c.numinterior << '\n'
      << "colonia: " << c.colonia << '\n'
      << "localidad: " << c.localidad << '\n'
      << "municipio: " << c.delegacion << '\n'
      << "estado: " << c.estado << '\n'
      << "pais: " << c.pais << '\n'
      << "telefono: " << c.tel1 << '\n'
      << "correo: " << c.email << '\n';
}

}  // namespace

int CmdClientes(const Args& args, Contexto& ctx) {
  try {
    if (args.size() == 2 && args[0] == "importar") return Importar(args[1], ctx);
    if (args.size() == 2 && args[0] == "ver") {
      auto bd = AbrirBdActual(ctx);
      auto c = db::BuscarCliente(*bd, util::ToUpperAscii(args[1]));
      if (!c) {
        ctx.err << "zorbel-admin: no hay cliente con RFC " << args[1] << '\n';
        return 1;
      }
      Mostrar(*c, ctx.out);
      return 0;
    }
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin clientes | clientes ver RFC | clientes importar ARCHIVO.csv\n"
              << "columnas del archivo: " << ColumnasTexto(kColumnas) << '\n';
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    for (const auto& c : db::Clientes(*bd)) {
      ctx.out << "cliente: " << util::Trim(c.rfc) << ' ' << c.nomcliente << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

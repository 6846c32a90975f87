// zorbel-admin productos: the products, one "producto: KEY DESCRIPTION" per
// line. zorbel-admin productos ver CLAVE: one product, "name: value" per
// line. zorbel-admin productos importar ARCHIVO.csv: inserts or updates
// products by key from a CSV file (see importar.h and csv.h) with the
// columns
//   clave*, descripcion*, clave_prodserv*, clave_unidad*, precio*, numero
// Every row is checked: a key the invoice argument can name (no "/" or
// ";") and the CFDI carries (1 to 100 characters, no "|"), a description
// (1 to 1,000 characters, no "|"), the SAT product or service key of eight digits, the
// SAT unit key in the SAT's catalogue, a price as the run reads one
// (1,234.50; at most the four decimals the catalogue keeps).
// Good rows are saved in one transaction; the report lists each rejected
// row with its line and reason (exit 1 then).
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
    {"clave", true},        {"descripcion", true}, {"clave_prodserv", true},
    {"clave_unidad", true}, {"precio", true},      {"numero", false},
};

int Importar(const std::string& archivo, Contexto& ctx) {
  auto imp = ImportacionCsv::Abrir(archivo, kColumnas, ctx);
  if (!imp) return 1;
  auto bd = AbrirBdActual(ctx);
  std::vector<db::Producto> buenos;
  std::map<std::string, int> vistos;
  // One look-up per unit key, not one per row.
  std::map<std::string, bool> unidades;
  auto en_catalogo = [&](const std::string& u) {
    auto it = unidades.find(u);
    if (it == unidades.end()) it = unidades.emplace(u, db::ExisteClaveUnidad(*bd, u)).first;
    return it->second;
  };
  for (const auto& r : imp->registros()) {
    auto v = [&](const char* c) { return imp->Valor(r, c); };
    if (imp->Sobran(r)) {
      imp->Rechazar(r, "tiene valores fuera de las columnas del encabezado");
      continue;
    }
    db::Producto p;
    const std::string clave = v("clave");
    const std::string unidad = util::ToUpperAscii(v("clave_unidad"));
    std::string motivo;
    if (clave.empty()) {
      motivo = "falta la clave del producto";
    } else if (clave.find_first_of("/;") != std::string::npos) {
      motivo = "la clave \"" + clave +
               "\" lleva \"/\" o \";\", que separan los productos al "
               "facturar";
    } else {
      motivo = RevisarTextoCfdi(clave, "la clave", 100);
    }
    if (motivo.empty()) motivo = RevisarTextoCfdi(v("descripcion"), "la descripción", 1000);
    if (motivo.empty()) motivo = RevisarClaveProdServ(v("clave_prodserv"));
    if (motivo.empty()) motivo = RevisarClaveUnidad(unidad);
    if (motivo.empty() && !en_catalogo(unidad)) {
      motivo = "la clave de unidad " + unidad + " no está en el catálogo de la base de datos";
    }
    if (motivo.empty()) motivo = RevisarPrecio(v("precio"), &p.precio);
    if (motivo.empty() && !v("numero").empty()) {
      const std::string& n = v("numero");
      if (n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stol(n) < 1) {
        motivo = "el número de producto \"" + n + "\" no es un entero positivo";
      } else {
        p.numproducto = std::stol(n);
      }
    }
    if (motivo.empty()) {
      auto [it, nuevo] = vistos.emplace(clave, r.linea);
      if (!nuevo) {
        motivo = "la clave " + clave + " ya viene en el renglón " + std::to_string(it->second);
      }
    }
    if (!motivo.empty()) {
      imp->Rechazar(r, motivo);
      continue;
    }
    p.claveproducto = clave;
    p.descripcion = v("descripcion");
    p.claveprodserv = v("clave_prodserv");
    p.claveunidad = unidad;
    buenos.push_back(std::move(p));
  }
  return imp->Informe(db::GuardarProductos(*bd, buenos), ctx);
}

}  // namespace

int CmdProductos(const Args& args, Contexto& ctx) {
  try {
    if (args.size() == 2 && args[0] == "importar") return Importar(args[1], ctx);
    if (args.size() == 2 && args[0] == "ver") {
      auto bd = AbrirBdActual(ctx);
      auto p = db::BuscarProducto(*bd, args[1]);
      if (!p) {
        ctx.err << "zorbel-admin: no hay producto con clave " << args[1] << '\n';
        return 1;
      }
      ctx.out << "numero: " << p->numproducto << '\n'
              << "clave: " << p->claveproducto << '\n'
              << "descripcion: " << p->descripcion << '\n'
              << "clave_prodserv: " << p->claveprodserv << '\n'
              << "clave_unidad: " << p->claveunidad << '\n'
              << "precio: " << p->precio.ToText() << '\n';
      return 0;
    }
    if (!args.empty()) {
      ctx.err << "uso: zorbel-admin productos | productos ver CLAVE | productos importar "
                 "ARCHIVO.csv\n"
              << "columnas del archivo: " << ColumnasTexto(kColumnas) << '\n';
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    for (const auto& p : db::Productos(*bd)) {
      ctx.out << "producto: " << p.claveproducto << ' ' << p.descripcion << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

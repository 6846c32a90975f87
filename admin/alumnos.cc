// zorbel-admin alumnos importar ARCHIVO.csv: inserts or updates a school's
// students by their customer (the one invoiced for the tuition) and CURP,
// from a CSV file (see importar.h and csv.h) with the columns
//   rfc_cliente*, nombre*, curp*, nivel*, rvoe*, rfc_pago   (* needed)
// Every row is checked: a customer of that RFC exists and is the only one
// (a generic RFC, shared by several, is no student's parent); the name (1
// to 300 characters, no "|"); the CURP's 18 characters and form; the level,
// one of the five of the education complement in any case or without its
// accent, stored as the complement spells it; an RVOE; the payer's RFC when
// given. Good rows are saved in one transaction; the report lists each
// rejected row with its line and reason (exit 1 then).
// zorbel-admin alumnos ver RFC: the customer's students, one block of
// "name: value" lines each.
#include "db/alumnos.h"

#include <map>
#include <ostream>

#include "admin/comandos.h"
#include "admin/importar.h"
#include "admin/opciones.h"
#include "db/maestros.h"
#include "facturacion/alumnos.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

namespace al = facturacion::alumnos;

const std::vector<ColumnaCsv> kColumnas = {
    {"rfc_cliente", true}, {"nombre", true}, {"curp", true},
    {"nivel", true},       {"rvoe", true},   {"rfc_pago", false},
};

// Blanks collapsed to one, none at the ends.
std::string Colapsado(const std::string& texto) {
  std::string out;
  for (char ch : util::Trim(texto)) {
    if (ch == ' ' || ch == '\t') {
      if (out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  return out;
}

int Importar(const std::string& archivo, Contexto& ctx) {
  auto imp = ImportacionCsv::Abrir(util::RutaDeUtf8(archivo), kColumnas, ctx);
  if (!imp) return 1;
  auto bd = AbrirBdActual(ctx);
  std::vector<db::Alumno> buenos;
  std::map<std::string, int> clientes;  // customers per RFC, read once
  std::map<std::string, int> vistos;    // RFC + CURP: the row that gave it
  for (const auto& r : imp->registros()) {
    auto v = [&](const char* c) { return imp->Valor(r, c); };
    if (imp->Sobran(r)) {
      imp->Rechazar(r, "tiene valores fuera de las columnas del encabezado");
      continue;
    }
    db::Alumno a;
    a.rfccliente = util::ToUpperAscii(util::Trim(v("rfc_cliente")));
    a.nombre = Colapsado(v("nombre"));
    a.curp = util::Trim(v("curp"));
    a.rvoe = Colapsado(v("rvoe"));
    a.rfcpago = util::Trim(v("rfc_pago"));
    std::string motivo;
    if (a.rfccliente.empty()) {
      motivo = "falta el RFC del cliente (columna rfc_cliente)";
    } else if (db::EsRfcGenerico(a.rfccliente)) {
      motivo = "el RFC " + a.rfccliente +
               " es genérico, de varios clientes: los alumnos van con el RFC del padre, la "
               "madre o el alumno que recibe la factura";
    } else {
      auto it = clientes.find(a.rfccliente);
      if (it == clientes.end()) {
        it = clientes.emplace(a.rfccliente, db::ClientesConRfc(*bd, a.rfccliente)).first;
      }
      if (it->second == 0) {
        motivo = "no hay cliente con RFC " + a.rfccliente +
                 "; dé primero de alta al cliente con zorbel-admin clientes importar";
      } else if (it->second > 1) {
        motivo = "el RFC " + a.rfccliente + " es de varios clientes";
      }
    }
    if (motivo.empty()) motivo = al::RevisarNombre(a.nombre);
    if (motivo.empty()) motivo = al::RevisarCurp(a.curp);
    if (motivo.empty()) {
      a.nivel = al::NivelDado(v("nivel"));
      if (a.nivel.empty()) motivo = al::RevisarNivel(util::Trim(v("nivel")));
    }
    if (motivo.empty()) motivo = al::RevisarRvoe(a.rvoe);
    if (motivo.empty()) motivo = al::RevisarRfcPago(a.rfcpago);
    if (motivo.empty()) {
      auto [it, nuevo] = vistos.emplace(a.rfccliente + "|" + a.curp, r.linea);
      if (!nuevo) {
        motivo = "el alumno de CURP " + a.curp + " del cliente " + a.rfccliente +
                 " ya viene en el renglón " + std::to_string(it->second);
      }
    }
    if (!motivo.empty()) {
      imp->Rechazar(r, motivo);
      continue;
    }
    buenos.push_back(std::move(a));
  }
  return imp->Informe(db::GuardarAlumnos(*bd, buenos), ctx);
}

int Ver(const std::string& rfc_dado, Contexto& ctx) {
  auto bd = AbrirBdActual(ctx);
  const std::string rfc = util::ToUpperAscii(util::Trim(rfc_dado));
  if (db::ClientesConRfc(*bd, rfc) == 0) {
    ctx.err << "zorbel-admin: no hay cliente con RFC " << rfc_dado << '\n';
    return 1;
  }
  const auto lista = db::AlumnosDelRfc(*bd, rfc);
  if (lista.empty()) {
    ctx.out << "El cliente " << rfc
            << " no tiene alumnos; se dan de alta con zorbel-admin alumnos importar.\n";
    return 0;
  }
  bool primero = true;
  for (const auto& a : lista) {
    if (!primero) ctx.out << '\n';
    primero = false;
    ctx.out << "nombre: " << a.nombre << '\n'
            << "curp: " << a.curp << '\n'
            << "nivel: " << a.nivel << '\n'
            << "rvoe: " << a.rvoe << '\n'
            << "rfc_pago: " << a.rfcpago << '\n';
  }
  return 0;
}

}  // namespace

int CmdAlumnos(const Args& args, Contexto& ctx) {
  try {
    if (args.size() == 2 && args[0] == "importar") return Importar(args[1], ctx);
    if (args.size() == 2 && args[0] == "ver") return Ver(args[1], ctx);
    ctx.err << "uso: zorbel-admin alumnos ver RFC | alumnos importar ARCHIVO.csv\n"
            << "columnas del archivo: " << ColumnasTexto(kColumnas) << '\n';
    return 2;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin

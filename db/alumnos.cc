/*
 * Reads and writes a school's students against the clientes and alumnos tables. GuardarAlumnos
 * resolves each student's customer RFC to exactly one idcliente, caching the answer per trimmed
 * RFC for the batch. It then updates the row that matches that customer and CURP, or inserts a new
 * one. All of this runs inside one Transaccion that is committed only after the last student, so a
 * throw anywhere skips Commit. RFCs are trimmed on both sides: in C++ on the value passed in, and
 * in SQL with RTRIM(LTRIM(rfc)) on the stored column.
 */
#include "db/alumnos.h"

#include <map>

#include "db/consultas.h"
#include "util/strings.h"

namespace zorbel::db {

namespace {

// Every field is trimmed except nombre, which keeps its blanks as stored. A column TextOr cannot
// read falls back to an empty string.
Alumno LeerAlumno(const Row& r) {
  Alumno a;
  a.rfccliente = util::Trim(r.TextOr("rfc", ""));
  a.nombre = r.TextOr("nombre", "");
  a.curp = util::Trim(r.TextOr("curp", ""));
  a.nivel = util::Trim(r.TextOr("nivel", ""));
  a.rvoe = util::Trim(r.TextOr("rvoe", ""));
  a.rfcpago = util::Trim(r.TextOr("rfcpago", ""));
  return a;
}

}  // namespace

int ClientesConRfc(Database& db, const std::string& rfc) {
  auto r = db.QueryOne("SELECT COUNT(*) AS n FROM clientes WHERE RTRIM(LTRIM(rfc)) = :rfc",
                       {{"rfc", util::Trim(rfc)}});
  // When no row comes back the result is 0, the same as a count of zero.
  return r ? static_cast<int>(r->IntOr("n", 0)) : 0;
}

Guardados GuardarAlumnos(Database& db, const std::vector<Alumno>& alumnos) {
  Guardados g;
  Transaccion t(db);
  // Maps each trimmed RFC to its idcliente, so students sharing a customer cost one lookup per
  // batch instead of one each.
  std::map<std::string, int64_t> clientes;
  for (const Alumno& a : alumnos) {
    const std::string rfc = util::Trim(a.rfccliente);
    auto it = clientes.find(rfc);
    if (it == clientes.end()) {
      const auto filas =
          db.Query("SELECT idcliente FROM clientes WHERE RTRIM(LTRIM(rfc)) = :rfc", {{"rfc", rfc}});
      // Zero matches and several matches each throw a DbError naming the RFC. This happens before
      // Commit, so the batch saves nothing.
      if (filas.size() != 1) {
        throw DbError(filas.empty() ? "No hay cliente con RFC " + rfc + "."
                                    : "El RFC " + rfc + " es de varios clientes.");
      }
      it = clientes.emplace(rfc, int64_t{filas.front().StrictInt("idcliente")}).first;
    }
    Params p = {
        {"cliente", it->second}, {"curp", a.curp},
        {"nombre", a.nombre},    {"nivel", a.nivel},
        {"rvoe", a.rvoe},        {"rfcpago", a.rfcpago.empty() ? Value{} : Value{a.rfcpago}}};
    auto existe =
        db.QueryOne("SELECT idalumno FROM alumnos WHERE idcliente = :cliente AND curp = :curp",
                    {{"cliente", it->second}, {"curp", a.curp}});
    if (existe) {
      // The id is appended to the same parameters, so the update's WHERE matches on idalumno,
      // customer and CURP together.
      p.push_back({"id", int64_t{existe->StrictInt("idalumno")}});
      db.Execute(
          "UPDATE alumnos SET nombre = :nombre, nivel = :nivel, rvoe = :rvoe,"
          " rfcpago = :rfcpago WHERE idalumno = :id AND idcliente = :cliente AND curp = :curp",
          p);
      ++g.cambios;
    } else {
      db.Execute(
          "INSERT INTO alumnos (idcliente, nombre, curp, nivel, rvoe, rfcpago)"
          " VALUES (:cliente, :nombre, :curp, :nivel, :rvoe, :rfcpago)",
          p);
      ++g.altas;
    }
  }
  // Reached only when every student was stored; it is the single commit for the whole batch.
  t.Commit();
  return g;
}

std::vector<Alumno> AlumnosDelCliente(Database& db, int64_t idcliente) {
  std::vector<Alumno> out;
  for (const Row& r : db.Query(sql::kAlumnosDelCliente, {{"idcliente", idcliente}})) {
    out.push_back(LeerAlumno(r));
  }
  return out;
}

std::vector<Alumno> AlumnosDelRfc(Database& db, const std::string& rfc) {
  // MIN keeps the lowest idcliente when several customers share the RFC. With no match, the
  // aggregate still returns one row whose id is null, which is why IsNull is checked.
  auto r = db.QueryOne("SELECT MIN(idcliente) AS id FROM clientes WHERE RTRIM(LTRIM(rfc)) = :rfc",
                       {{"rfc", util::Trim(rfc)}});
  if (!r || r->IsNull("id")) return {};
  return AlumnosDelCliente(db, int64_t{r->StrictInt("id")});
}

}  // namespace zorbel::db

#pragma once
// A school's students, each under the customer who is invoiced for its
// tuition (the parent, or the student itself), as zorbel-admin enters and
// shows them and as the run reads them. Every value is bound.

#include <string>
#include <vector>

#include "db/database.h"
#include "db/maestros.h"

namespace zorbel::db {

struct Alumno {
  std::string rfccliente;  // the customer's RFC, blanks aside
  std::string nombre, curp;
  // One of the five levels of the education complement, as it writes them
  // ("Primaria", "Profesional técnico"...).
  std::string nivel;
  std::string rvoe;     // the school's RVOE or work-centre key for that level
  std::string rfcpago;  // who pays, when not the customer; empty: stored as null
};

// The number of customers stored under `rfc` (blanks aside).
int ClientesConRfc(Database& db, const std::string& rfc);

// Inserts or updates each student by its customer and CURP, in one
// transaction. Raises DbError (nothing saved) when a customer's RFC names no
// customer or several, or on any other failure.
Guardados GuardarAlumnos(Database& db, const std::vector<Alumno>& alumnos);

// The students of the customer `idcliente`, by name.
std::vector<Alumno> AlumnosDelCliente(Database& db, int64_t idcliente);
// The same by the customer's RFC (the first customer of that RFC).
std::vector<Alumno> AlumnosDelRfc(Database& db, const std::string& rfc);

}  // namespace zorbel::db

#pragma once
// The grammar of the run's single argument:
//   argument     = customer-RFC *("/" line-segment), or one line-segment when
//                  the argument holds no "/" (read so, but a bad call for the
//                  run: see ProblemaArgumento)
//   line-segment = product-key ";" quantity ";" price [";" discount]
// Nothing is trimmed; a last segment that is blank (a closing "/") is no
// line unless it is the only one; a part that a segment lacks is empty; an
// empty discount is none. Further ";" stay in the discount, and such a
// segment is a bad call (ProblemaArgumento): before the discount, a fourth
// part was kept in the price, which then was refused as no number.

#include <string>
#include <string_view>
#include <vector>

#include "facturacion/run_state.h"

namespace zorbel::facturacion {

struct Segmento {
  std::string clave, cantidad, precio;
  std::string descuento = {};  // empty: none
  friend bool operator==(const Segmento&, const Segmento&) = default;
};

struct Argumento {
  bool manual = false;  // trimmed of blanks and control characters, empty
  bool tiene_rfc = false;
  std::string rfc;  // untrimmed
  std::vector<Segmento> segmentos;
};

// Splits the argument; linear in its length.
Argumento LeerArgumento(std::string_view argumento);

// What keeps a split argument from being run, as a sentence the user can act
// on in the argument's own words: no "/" (so no customer RFC), nothing but
// blanks before the first "/", nothing after it, a segment without its key
// (a global invoice's: without its note's number), or a segment with more
// than four parts. What it echoes of the argument is cut (util::Citar).
// Empty when the argument can be run (manual mode included).
std::string ProblemaArgumento(const Argumento& argumento, bool global = false);
Segmento LeerSegmento(std::string_view segmento);

// Adds one line per segment (its key, quantity, price and discount as
// written) by the
// new-line rule of AgregarLinea.
// A sales note of a global invoice as its segment's key writes it:
//   note-key = number ["|" iva]     iva = "16" / "8" / "0" / "exento"
// The IVA of that part of the sale, when it differs from the setting
// global.iva: a note that mixes rates is given as one segment per rate with
// the same number ("5003|0;1;150/5003|16;1;86.21"), each its own concept.
// A "|" can never be part of a note's number (the SAT's NoIdentificacion
// admits none), so no key that issues today reads otherwise. Blanks around
// the IVA are dropped, its case ignored.
struct Nota {
  std::string numero, iva;  // iva empty: none written
  bool con_iva = false;     // a "|" was written
  friend bool operator==(const Nota&, const Nota&) = default;
};
inline constexpr char kSeparadorIvaNota = '|';
Nota LeerNota(std::string_view clave);
// What is wrong with a note's key, as a sentence that names it (`fila`
// counts from 1); empty when it is right.
std::string ProblemaNota(const Nota& nota, size_t fila);

// A note of a global invoice: no product; key (the note's number) and
// amounts as written, ClaveProdServ 01010101, ClaveUnidad ACT, "Venta",
// the taxes `perfil`, posted to `cuenta_ventas`.
void PonerNotaGlobal(LineaFactura& l, const PerfilImpuestos& perfil, int32_t cuenta_ventas);

void LlenarLineas(const std::vector<Segmento>& segmentos, std::vector<LineaFactura>& lineas);

// The new-line rule of the argument and the manual entry: when the invoice
// has exactly one line and that line is blank (LineaEnBlanco), `linea`
// takes its place; otherwise it is added after the last.
void AgregarLinea(std::vector<LineaFactura>& lineas, LineaFactura linea);

// True when the line's key, quantity, price and product texts are all blank
// after trimming and it has no product ids.
bool LineaEnBlanco(const LineaFactura& linea);

// The product lookup's result copied into the line.
void PonerProducto(LineaFactura& linea, const ProductoActual& producto);

}  // namespace zorbel::facturacion

#pragma once
// The checks that can refuse an invoice before it is stored: the customer's
// RFC (by person type and by its fixed layout), the customer data and the
// header data. Each check reports as the run does: it appends its Spanish
// message to `Mensajes` and returns false. RFC positions count characters,
// not bytes ("Ñ" is one character).

#include <string>

#include "facturacion/etapas.h"
#include "facturacion/prompt.h"
#include "facturacion/run_state.h"

namespace zorbel::facturacion {

// ValidarRFC: trims `rfc` and checks it against the form
// of `tipo_persona` ("Física": 13 characters, name 1-4, date 5-10,
// homoclave 11-13; any other type: 12, name 1-3, date 4-9, homoclave 10-12;
// no type, as for an RFC no customer has: the form of its length), in the
// SAT's layout: the name of "A"-"Z", "&" and "Ñ", the date of digits, the
// homoclave of "A"-"Z" and digits ending in a digit or "A". Lower case fails
// (RFCEnMayusculas comes first). A blank RFC fails with "Falta el RFC del
// cliente. " alone; otherwise every rule is evaluated and the result fails
// with the messages of every rule that failed, in this order: length, month,
// day, name, date, homoclave. Two-digit years above the last two digits of
// `anio_actual` belong to the 1900s, the others to the 2000s. When the month
// itself is invalid the day is checked against 31.
Resultado ValidarRFC(const std::string& tipo_persona, const std::string& rfc, int anio_actual);

// `rfc` as the SAT writes it: its letters in upper case ("ñ" becomes "Ñ").
// The run and the window take a typed RFC through it.
std::string RFCEnMayusculas(const std::string& rfc);

// The fixed 13-position layout of `rfc` as stored (untrimmed; a legal
// person's RFC carries one leading blank): positions 1-4 blank, "&", "A"-"Z"
// or "Ñ"; 5-10 digits; 11-13 not blank. A position beyond the end is neither
// letter, digit nor blank. Returns the text of the rules that failed (empty
// when the layout is right).
std::string TextoFormatoRFC(const std::string& rfc);

// ValidarFormatoRFC on RFCCliente: true when the layout is right; otherwise
// its text is shown through `prompt` (one message box) and the result is
// false. `Mensajes` is not touched.
bool ValidarFormatoRFC(const RunState& s, Prompt& prompt);

// ValidarCliente: the message of the first failure (customer number, RFC
// layout, name, and under version "4.0" the tax regime and the postal code),
// empty when the customer passes. A NumCliente that is not a whole number
// counts as not positive.
std::string ValidarCliente(const RunState& s, Prompt& prompt);

// The header validations of the save sequence, in their fixed order; the
// first failure appends its message and returns false. Along the way they
// set NumFactura (from numero_factura), FechaFactura (from fecha), the
// fixed values of a new invoice, FacturaEnCeros (the zero-total question,
// asked through `prompt` and answered by the setting
// util::setting::kRespuestaFacturaEnCeros when no one is there, default No;
// a zero total not accepted is refused naming the rows, with their keys,
// whose total is zero) and, when all pass, Folio and EstadoRegistro. A numero_factura that is not
// a whole number is refused with its own message.
Resultado ValidarEncabezado(Corrida& c, Prompt& prompt);

// What keeps an invoice to a foreign customer (RFC XEXX010101000) from being
// issued: its residence or tax id missing, or what keeps an export of goods
// (key 02) and its complement from being issued (ProblemaComercioExterior);
// the empty text when nothing.
std::string ProblemaExtranjero(const RunState& s);

}  // namespace zorbel::facturacion

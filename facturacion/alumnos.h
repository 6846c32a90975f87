#pragma once
// A student's data as the education complement (iedu:instEducativas) of a
// tuition concept carries it, checked where it is entered (zorbel-admin
// alumnos importar) and again where the run reads it. Each check gives a
// Spanish sentence, empty when the value fits.

#include <string>
#include <string_view>
#include <vector>

namespace zorbel::facturacion::alumnos {

// The five levels the complement admits, as it spells them.
const std::vector<std::string>& Niveles();
// The level `texto` names in any case, with or without its accent and with
// any blanks ("profesional tecnico" is "Profesional técnico"), or empty.
std::string NivelDado(std::string_view texto);

std::string RevisarNombre(std::string_view nombre);
// 18 characters (Ñ is one) of the CURP's form, upper case.
std::string RevisarCurp(std::string_view curp);
std::string RevisarNivel(std::string_view nivel);  // exactly one of Niveles()
std::string RevisarRvoe(std::string_view rvoe);
// Empty, or an RFC of 12 or 13 characters of the complement's form.
std::string RevisarRfcPago(std::string_view rfc);

}  // namespace zorbel::facturacion::alumnos

namespace zorbel::facturacion {

struct Corrida;

// Gives each tuition line of an invoice (a product marked colegiatura) its
// student: the one --alumno names among the customer's, else the customer's
// only one. The messages of what keeps the invoice from carrying the
// complement, each a sentence that says what to do, all together; empty
// when none. Refused: --alumno without a tuition line or naming a CURP the
// customer lacks; no student or several without --alumno; a student's
// stored data the complement cannot carry (no CURP, a level not of the
// five, no RVOE); with use D10 a payment form the stimulus does not take
// (cash and the others: only 02, 03, 04, 28, 29, or 99 when the form is
// said in the payment). A tuition line with another use is issued: the
// school may invoice it, the parent only cannot deduct it.
std::string PonerAlumnos(Corrida& c);

}  // namespace zorbel::facturacion

/*
 * Checks a customer's RFC, the customer record and the invoice header before an invoice is stored,
 * and returns Spanish messages for whatever fails. ValidarEncabezado is the main path: it runs its
 * checks in a fixed order, stops at the first failure and writes invoice fields along the way. It
 * calls ProblemaExtranjero, MensajeImpuestoExtranjero and ValidarCliente, which in turn uses
 * ValidarFormatoRFC and TextoFormatoRFC. RFC text is first split into UTF-8 characters, so
 * positions count characters and a two-byte "Ñ" takes one. ValidarRFC, unlike the others, keeps
 * going after a failure and gathers every failing rule's message.
 */
#include "facturacion/validacion.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "facturacion/comercio_exterior.h"
#include "facturacion/importes.h"
#include "util/settings.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;

// The characters of UTF-8 text, each as its own bytes.
std::vector<std::string> Caracteres(std::string_view texto) {
  // Each element holds one character's bytes: "AÑO" gives "A", "Ñ" and "O", with "Ñ" two bytes
  // long. That length is why EsLetra rejects "Ñ" and callers compare with it explicitly.
  std::vector<std::string> out;
  while (!texto.empty()) {
    std::string c = util::Utf8Left(texto, 1);
    texto.remove_prefix(c.size());
    out.push_back(std::move(c));
  }
  return out;
}

// Characters [desde, desde + cuantos) of `c`, cut at its end.
std::vector<std::string> Parte(const std::vector<std::string>& c, size_t desde, size_t cuantos) {
  // A start past the end gives an empty part, and a short tail is cut: from 5 characters, desde 3
  // and cuantos 6 give the last 2. This lets ValidarRFC cut its parts at fixed positions even when
  // the length is wrong.
  if (desde >= c.size()) return {};
  size_t hasta = std::min(c.size(), desde + cuantos);
  return {c.begin() + static_cast<std::ptrdiff_t>(desde),
          c.begin() + static_cast<std::ptrdiff_t>(hasta)};
}

bool EsLetra(const std::string& c) {
  return c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z';
}
bool EsDigito(const std::string& c) {
  return c.size() == 1 && c[0] >= '0' && c[0] <= '9';
}

// A whole number written in decimal digits with an optional sign; nothing
// for any other text or a value beyond 32 bits.
std::optional<int32_t> Entero(std::string_view texto) {
  // std::from_chars accepts a leading minus but not a plus, so a plus is dropped first, and a bare
  // "+" becomes empty and is refused. Trailing text ("12a") or a value outside int32_t also gives
  // nothing. Blanks are not skipped, so callers trim first.
  if (!texto.empty() && texto[0] == '+') texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  int32_t v = 0;
  auto [end, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
  if (ec != std::errc() || end != texto.data() + texto.size()) return std::nullopt;
  return v;
}

// Two characters of the date part as a number, 0 when they are no number.
int NumeroFecha(const std::vector<std::string>& fecha, size_t desde) {
  // A part shorter than two characters is read as what it has, so "7" gives 7. An empty part gives
  // empty text that Entero refuses, so the result is 0, which fails both the month and the day
  // checks.
  std::string texto;
  for (const auto& c : Parte(fecha, desde, 2)) {
    if (!EsDigito(c)) return 0;
    texto += c;
  }
  return Entero(texto).value_or(0);
}

int DiasDelMes(int anio, int mes) {
  static constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // An invalid month checks the day against 31, so month 13 with day 31 reports only the month.
  if (mes < 1 || mes > 12) return 31;
  // Under the Gregorian rule, 2000 and 1928 are leap years and 1900 and 2026 are not.
  bool bisiesto = (anio % 4 == 0 && anio % 100 != 0) || anio % 400 == 0;
  return mes == 2 && bisiesto ? 29 : kDias[mes - 1];
}

bool Blanco(const std::string& s) {
  return util::Trim(s).empty();
}

// Says that the invoice was not made because its total is zero and names
// the lines that add nothing to it, by row and key.
std::string MensajeTotalEnCeros(const std::vector<LineaFactura>& lineas) {
  std::vector<std::string> filas;
  for (size_t i = 0; i < lineas.size(); ++i) {
    // Only lines whose total is not above zero are listed, and rows count from 1.
    if (lineas[i].importes.Total > Currency{}) continue;
    std::string fila = std::to_string(i + 1);
    const std::string clave = util::Trim(lineas[i].Clave);
    // A blank key leaves just the row number, for example "2".
    if (!clave.empty()) fila += " (" + util::Citar(clave) + ")";
    filas.push_back(std::move(fila));
  }
  std::string texto = "La factura no se generó porque su total es cero: revise la cantidad y el ";
  // When no line has a zero total (for instance when there are no lines at all), the text points
  // at all rows in general.
  if (filas.empty()) return texto + "precio de sus renglones. ";
  texto += filas.size() == 1 ? "precio del renglón " : "precio de los renglones ";
  for (size_t i = 0; i < filas.size(); ++i) {
    // Keys "P001", " " and "P003 " give "1 (P001), 2 y 3 (P003)": commas between items and "y"
    // before the last.
    if (i > 0) texto += i + 1 == filas.size() ? " y " : ", ";
    texto += filas[i];
  }
  return texto + ". ";
}

}  // namespace

Resultado ValidarRFC(const std::string& tipo_persona, const std::string& rfc, int anio_actual) {
  Resultado r;
  const std::vector<std::string> c = Caracteres(util::Trim(rfc));
  // An RFC of no known customer has no person type: its length tells the
  // form, so that a wrong date is reported as such and not as a length.
  const bool fisica = tipo_persona.empty() ? c.size() == 13 : tipo_persona == "Física";
  const size_t largo_nombre = fisica ? 4 : 3;
  // Messages accumulate and only codigo marks the failure, so one call can report several rules.
  auto falla = [&](const char* mensaje) {
    r.mensaje += mensaje;
    r.codigo = 0;
  };
  // Only a blank RFC stops early, so it is not also reported as wrong in every part.
  if (c.empty()) {
    falla("Falta el RFC del cliente. ");
    return r;
  }

  // A wrong length does not stop the checks, and the parts below are still cut at the positions of
  // the chosen form.
  if (c.size() != largo_nombre + 9) falla("La longitud del RFC no es correcta. ");
  const auto nombre = Parte(c, 0, largo_nombre);
  const auto fecha = Parte(c, largo_nombre, 6);
  const auto homoclave = Parte(c, largo_nombre + 6, 3);

  const int yy = NumeroFecha(fecha, 0);
  const int mm = NumeroFecha(fecha, 2);
  const int dd = NumeroFecha(fecha, 4);
  // Two-digit years above the current year's last two digits fall in the 1900s: with 2026, "28"
  // gives 1928 and "26" gives 2026.
  const int anio = (anio_actual % 100 < yy ? 1900 : 2000) + yy;
  if (mm < 1 || mm > 12) falla("No es válida la parte del mes de la fecha. ");
  if (dd < 1 || dd > DiasDelMes(anio, mm)) falla("No es válida la parte del día de la fecha. ");

  // Each part's loop stops at its first bad character, so a part adds its message at most once.
  for (const auto& x : nombre) {
    if (x != "&" && x != "Ñ" && !EsLetra(x)) {
      falla("No es válida la parte de nombre. ");
      break;
    }
  }
  for (const auto& x : fecha) {
    if (!EsDigito(x)) {
      falla("No es válida la parte de fecha. ");
      break;
    }
  }
  // Only the characters present are checked, so a short homoclave fails only through the length
  // rule.
  for (size_t i = 0; i < homoclave.size(); ++i) {
    const std::string& x = homoclave[i];
    // The check digit is a digit or "A".
    if (i == 2 ? !(EsDigito(x) || x == "A") : !(EsLetra(x) || EsDigito(x))) {
      falla("No es válida la parte de la homoclave. ");
      break;
    }
  }
  return r;
}

std::string RFCEnMayusculas(const std::string& rfc) {
  return MayusculasUtf8(rfc);
}

std::string TextoFormatoRFC(const std::string& rfc) {
  // Works on the untrimmed text, so a legal person's stored leading blank takes position 1,
  // followed by its three letters. Positions 1-10 must exist, but 11-13 may be missing, so
  // "XOJI740919" passes. Each rule adds its text at most once.
  const std::vector<std::string> c = Caracteres(rfc);
  auto en = [&](size_t i) -> const std::string* { return i < c.size() ? &c[i] : nullptr; };
  std::string texto;
  for (size_t i = 0; i < 4; ++i) {
    const std::string* x = en(i);
    if (!x || !(*x == " " || *x == "&" || *x == "Ñ" || EsLetra(*x))) {
      texto +=
          "La parte del nombre del RFC deben de ser solo letras para P. Física; "
          "Si es P. Moral debe agregar al inicio un espacio en blanco y 3 letras. ";
      break;
    }
  }
  for (size_t i = 4; i < 10; ++i) {
    const std::string* x = en(i);
    if (!x || !EsDigito(*x)) {
      texto += "La parte del fecha del RFC no está correctamente capturada. ";
      break;
    }
  }
  for (size_t i = 10; i < 13; ++i) {
    const std::string* x = en(i);
    if (x && *x == " ") {
      texto += "La homoclave del RFC no debe contener espacios vacíos. ";
      break;
    }
  }
  return texto;
}

// The text goes to the prompt rather than back to the caller, which learns only pass or fail.
bool ValidarFormatoRFC(const RunState& s, Prompt& prompt) {
  std::string texto = TextoFormatoRFC(s.cliente.RFCCliente);
  if (texto.empty()) return true;
  prompt.Mostrar(texto);
  return false;
}

std::string ValidarCliente(const RunState& s, Prompt& prompt) {
  const auto& cli = s.cliente;
  auto falla = [](const char* mensaje) { return std::string(mensaje); };
  // A blank, non-numeric ("12a"), zero or negative number becomes at most 0 and fails.
  if (Entero(util::Trim(cli.NumCliente)).value_or(0) <= 0) {
    return falla("Debe capturar el número de cliente. ");
  }
  // On failure the RFC's own text has already been shown through the prompt, and this returns only
  // the short message.
  if (!ValidarFormatoRFC(s, prompt)) return falla("Error en el RFC del cliente. ");
  if (Blanco(cli.NomCliente)) return falla("Capture el nombre del cliente. ");
  // The regime and postal code are required only under version "4.0", and the regime needs both
  // its key and a positive id.
  if (s.constantes.Version == "4.0") {
    if (Blanco(cli.CveRegimenCliente) || cli.IDRegimenCliente <= 0) {
      return falla("Debe seleccionar el régimen fiscal del cliente. ");
    }
    if (Blanco(cli.CodigoPostalCliente)) {
      return falla("Debe indicar el código postal del cliente. ");
    }
  }
  return {};
}

std::string ProblemaExtranjero(const RunState& s) {
  std::string m;
  // An export with key "02" contributes the foreign-trade problems first, so the result can carry
  // both kinds of message.
  if (util::Trim(s.catalogos.CveExportacion) == "02") m += ProblemaComercioExterior(s);
  if (util::Trim(s.cliente.RFCCliente) != "XEXX010101000") return m;
  const std::string numero = util::Trim(s.cliente.NumCliente);
  std::string falta;
  // The pronoun follows what is missing: residence alone gives "impórtela", tax id alone
  // "impórtelo", and both give "impórtelos", with the two joined by " y ".
  std::string importelo = "impórtela";
  if (util::Trim(s.cliente.ResidenciaFiscal).empty()) falta = "la residencia fiscal";
  if (util::Trim(s.cliente.NumRegIdTrib).empty()) {
    importelo = falta.empty() ? "impórtelo" : "impórtelos";
    falta += std::string(falta.empty() ? "" : " y ") + "el número de registro tributario";
  }
  if (!falta.empty()) {
    m += "Al cliente extranjero " + numero + " (" + util::Trim(s.cliente.NomCliente) +
         ") le falta " + falta +
         " de su país, que lleva la factura a un cliente con RFC XEXX010101000; " + importelo +
         " con "
         "zorbel-admin clientes importar, columnas residencia_fiscal (clave del país, p. ej. "
         "USA) y num_reg_id_trib, junto con rfc y numero " +
         numero + ". ";
  }
  return m;
}

namespace {

// A sale to a foreign customer carries no `impuesto` (IVA, withholdings):
// names the lines that carry it, by row, key and description, and the way
// out.
template <typename Lleva>
std::string MensajeImpuestoExtranjero(const RunState& s, const std::string& impuesto,
                                      const std::string& lo, Lleva lleva,
                                      const std::string& salida) {
  // `lleva` picks the lines by each line's own importes, and rows count from 1.
  std::vector<std::string> renglones;
  for (size_t i = 0; i < s.lineas.size(); ++i) {
    const LineaFactura& l = s.lineas[i];
    if (!lleva(l.importes)) continue;
    std::string dicho = std::to_string(i + 1);
    const std::string clave = util::Citar(util::Trim(l.Clave));
    const std::string descripcion = util::Citar(util::Trim(l.Descripcion));
    // Key and description are joined by a space only when both are present; when both are blank,
    // only the row number is shown.
    const std::string nombre =
        clave + (clave.empty() || descripcion.empty() ? "" : " ") + descripcion;
    if (!nombre.empty()) dicho += " (" + nombre + ")";
    renglones.push_back(std::move(dicho));
  }
  // Rows 1 and 3 give "los renglones 1 (...) y 3 (...)" and the plural verb "llevan". With no
  // matching line, the message speaks of "la factura".
  std::string quien = renglones.size() == 1 ? "el renglón " : "los renglones ";
  for (size_t i = 0; i < renglones.size(); ++i) {
    if (i > 0) quien += i + 1 == renglones.size() ? " y " : ", ";
    quien += renglones[i];
  }
  if (renglones.empty()) quien = "la factura";
  return "Una venta a un cliente extranjero (RFC " + s.constantes.RFCExtranjero + ") no lleva " +
         impuesto + ", y " + quien + " " + lo + (renglones.size() > 1 ? " llevan" : " lleva") +
         ": para esa venta use " + salida + ". ";
}

}  // namespace

// Runs its checks in a fixed order and returns the first failure. Fields written before a failing
// step stay written: NumFactura and FechaFactura after the number check, and the reset payment
// fields after the export checks. Folio is set only when every check passes.
Resultado ValidarEncabezado(Corrida& c, Prompt& prompt) {
  auto& s = c.estado;
  const auto& imp = s.importes;
  const auto& cat = s.catalogos;
  auto& fac = s.factura;
  const bool v40 = s.constantes.Version == "4.0";
  const Currency cero;
  auto falla = [](std::string mensaje) { return Resultado{0, std::move(mensaje)}; };
  // A zero total accepted for an earlier invoice of the same screen does not
  // carry over.
  fac.FacturaEnCeros = false;

  if (s.cliente.IDCliente <= 0) {
    // Say which RFC was looked for, when one was.
    const std::string rfc = util::Trim(s.cliente.RFCCliente);
    return falla("No ha seleccionado correctamente al cliente. " +
                 (rfc.empty() ? std::string() : "No hay un cliente con el RFC " + rfc + ". "));
  }
  // The IVA account is required only when the invoice carries IVA.
  if (imp.IVA > cero && cat.IDCuentaIVA <= 0) return falla("Falta la cuenta de IVA. ");
  const std::string num = util::Trim(c.numero_factura);
  if (num.empty()) {
    // A blank number clears NumFactura, while a non-integer one leaves it as it was.
    fac.NumFactura = 0;
    return falla("Debe estar seleccionado el número de la factura. ");
  }
  std::optional<int32_t> numero = Entero(num);
  if (!numero) {
    return falla("El número de factura \"" + c.numero_factura + "\" no es un número entero. ");
  }
  fac.NumFactura = *numero;
  fac.FechaFactura = c.fecha;

  const std::string forma = util::Trim(cat.CveFormaPago);
  const std::string metodo = util::Trim(cat.CveMetodoPago);
  // Forma 99 with PUE is refused in every version, but PPD requires 99 only under version "4.0".
  if (forma == "99" && metodo == "PUE") {
    return falla("Si es pago en una sola exhibición debe especificar la forma de pago. ");
  }
  if (v40 && metodo == "PPD" && forma != "99") {
    return falla(
        "La forma de pago debe ser: 99-Por definir cuando el método de pago sea: PPD-Pago en "
        "parcialidades o diferido. ");
  }
  if (Blanco(cat.CveUsoCFDI)) return falla("Debe indicar el uso que se le dará el CFDI. ");
  if (Blanco(s.empresa.LugarExpedicion)) {
    return falla("Debe indicar el código postal del lugar de expedición del CFDI. ");
  }
  if (v40 && Blanco(cat.CveExportacion)) return falla("Debe indicar la clave de exportación. ");
  if (v40 && cat.IDCatExportacion <= 0) return falla("Debe indicar si tiene exportación. ");

  // The fields of a new invoice are reset here, before the foreign-customer and totals checks, so
  // a refusal from those checks leaves them reset.
  fac.NumCtaPago.clear();
  s.emision.UUID.clear();
  fac.Observaciones.clear();
  fac.EstadoRegistro = "Pendiente de pago";
  fac.CantidadPagada = cero;

  // What the customer lacks comes first: no line can mend it.
  if (std::string m = ProblemaExtranjero(s); !m.empty()) return falla(m);
  // The IVA check comes before the withholding check, so an invoice with both reports IVA. The
  // invoice totals decide whether to refuse, but the lines named are found from each line's own
  // importes.
  const bool extranjero = s.cliente.RFCCliente == s.constantes.RFCExtranjero;
  if (extranjero && imp.IVA > cero) {
    return falla(MensajeImpuestoExtranjero(
        s, "IVA", "lo", [](const ImportesLinea& l) { return l.IVA > Currency{}; },
        "un producto con iva 0 o exento (columna iva de zorbel-admin productos importar)"));
  }
  if (extranjero && (imp.RetIVA > cero || imp.RetISR > cero)) {
    return falla(MensajeImpuestoExtranjero(
        s, "retenciones", "las",
        [](const ImportesLinea& l) { return l.RetIVA > Currency{} || l.RetISR > Currency{}; },
        "un producto sin retenciones (columnas ret_iva y ret_isr de zorbel-admin productos "
        "importar)"));
  }
  // With Importe 100 and Descuento 0, Subtotal must be 100. With IVA 16, no IEPS and nothing
  // withheld, SubtotalAntRet and Total must both be 116.
  if (imp.Subtotal != imp.Importe - imp.Descuento ||
      imp.SubtotalAntRet != imp.Subtotal + imp.IEPS + imp.IVA ||
      imp.Total != imp.Subtotal + imp.IVA + imp.IEPS - imp.RetIVA - imp.RetISR) {
    return falla("Las operaciones no concuerdan. ");
  }
  // A payment receipt's figures are zero by nature: its amounts are in its
  // complement.
  const bool recibo = s.constantes.TipoComprobante == "Pago";
  if (recibo) fac.EstadoRegistro = "Recibo de pago";
  // A payment receipt is never asked. The question defaults to No, and any answer other than Sí
  // refuses and names the zero-total rows.
  if (imp.Total <= cero && !recibo) {
    Respuesta r =
        prompt.Preguntar("El Total de la factura está en ceros, ¿Desea continuar?", "Confirmación",
                         util::setting::kRespuestaFacturaEnCeros, Respuesta::no);
    if (r != Respuesta::si) return falla(MensajeTotalEnCeros(s.lineas));
    fac.FacturaEnCeros = true;
  }
  if (cat.IDTipoFac <= 0) return falla("Debe estar seleccionado el tipo de comprobante. ");
  // The customer checks come last, after the zero-total question.
  if (std::string cliente = ValidarCliente(s, prompt); !cliente.empty()) return falla(cliente);

  // The trimmed series plus the number: series "A " and 57 give "A57".
  fac.Folio = util::Trim(s.folio.Serie) + std::to_string(fac.NumFactura);
  // FacturaEnCeros can only be set when the invoice is not a receipt, so this never overrides
  // "Recibo de pago".
  if (fac.FacturaEnCeros) fac.EstadoRegistro = "Factura en ceros";
  return {};
}

}  // namespace zorbel::facturacion

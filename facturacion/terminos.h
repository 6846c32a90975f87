#pragma once
// The terms of one invoice: its use, payment method and form, currency and
// exchange rate, and conditions. Each is the one asked for (the run's
// options, the window's lists), else the customer's usual, else the seed's
// (G03, S01 for the general public's RFC; PUE, 03, MXN); a PPD invoice whose form was not asked for
// is paid "99" (por definir). The terms are checked against the SAT's catalogues and rules before
// anything is stored.

#include <optional>
#include <string>
#include <vector>

#include "facturacion/etapas.h"
#include "facturacion/resultado.h"
#include "facturacion/run_state.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// The seed's terms.
inline constexpr const char kUsoSemilla[] = "G03";
inline constexpr const char kRfcPublicoGeneral[] = "XAXX010101000";
inline constexpr const char kRfcExtranjero[] = "XEXX010101000";
inline constexpr const char kUsoPublicoEnGeneral[] = "S01";  // the seed's use for that RFC
inline constexpr const char kMetodoSemilla[] = "PUE";
inline constexpr const char kFormaSemilla[] = "03";
inline constexpr const char kFormaPorDefinir[] = "99";
inline constexpr const char kMonedaNacional[] = "MXN";
// A global invoice to the general public: its receiver's name, its use, its
// method and the form it takes when none was asked for and the customer has
// none (cash, the usual payment of a sale to the public).
inline constexpr const char kNombrePublicoEnGeneral[] = "PUBLICO EN GENERAL";
inline constexpr const char kMetodoGlobal[] = "PUE";
inline constexpr const char kFormaGlobal[] = "01";
// The bimonthly periodicity (c_Periodicidad), whose months are the
// bimesters 13 (January-February) to 18 (November-December).
inline constexpr const char kPeriodicidadBimestral[] = "05";

// The terms chosen for one invoice, every key trimmed and set.
struct TerminosElegidos {
  std::string uso, metodo, forma, moneda, condiciones;
  std::optional<util::Decimal> tipo_cambio;
  bool uso_de_la_semilla = false;  // no use asked for and the customer has none
  bool uso_del_cliente = false;    // no use asked for: the customer's usual one
  bool forma_pedida = false;       // the form was asked for, not the customer's usual
};

// Option > customer's usual > seed, for each term. A PPD invoice takes form
// "99" unless a form was asked for. A global invoice (pedidos.global) is
// S01 and PUE, its form the one asked for, else the customer's usual, else
// 01.
TerminosElegidos ElegirTerminos(const Terminos& pedidos, const Cliente& cliente);

// What is wrong with one option of the run taken alone, as a sentence that
// names it; empty when it is right. `opcion` is the option's name without
// its dashes ("uso", "metodo", "forma", "moneda", "tipo-cambio",
// "condiciones", "serie", "cliente", "global", "meses", "año").
std::string ProblemaOpcion(const std::string& opcion, const std::string& valor);

// The checks of the chosen terms, all evaluated; the messages of every one
// that fails, each with the SAT's rule code where it has one:
// the keys in the SAT's catalogues (CFDI40160, CFDI40124, CFDI40104,
// CFDI40113); the use admitted by the customer's person type and regime
// (CFDI40161; a seed use the regime does not admit names the ones it does);
// the use of payment receipts or payroll (CP01, CN01) on any other document
// (`recibo_de_pago` false), the customer's usual one naming the customer;
// PPD with a form other than 99 (CFDI40105); PUE with 99; a foreign
// currency without an exchange rate (CFDI40115) or with 1; MXN with a rate
// other than 1 (CFDI40114); a rate not positive or with more than six
// decimals (CFDI40117). The customer's checks need its regime: a customer
// without one is left to the customer's own checks.
Resultado RevisarTerminos(const TerminosElegidos& t, const Cliente& cliente,
                          bool recibo_de_pago = false);

// False for the uses of other documents, CP01 (payment receipts) and CN01
// (payroll): never the use of an invoice or a credit note.
bool UsoDeFactura(const std::string& uso);

// What is wrong with the export key asked for (--exportacion): this system
// issues 01 and 02 only; empty when it is one of them.
std::string ProblemaClaveExportacion(const std::string& clave);

// The run's command line: its options and its one argument.
struct LlamadaCorrida {
  Terminos terminos;
  std::string argumento;
  bool hay_opciones = false;
  // What makes the call bad (an unknown option, a missing or bad value, two
  // arguments...), as a sentence; empty when it is right.
  std::string problema;
};

// Reads `args` (without the program's name): the options "--uso CLAVE",
// "--metodo PUE|PPD", "--forma CLAVE", "--moneda CLAVE", "--tipo-cambio N",
// "--condiciones TEXTO", "--serie S", "--cliente NUMERO", "--global
// PERIODICIDAD", "--meses MM", "--año AAAA" (also "--anio"), "--sustituye
// FOLIO" (checked against the database later: PonerSustitucion), and for a
// definitive export of goods "--exportacion 02" (01, the default, is
// dropped; 03 and 04 are refused) with "--incoterm CLAVE" (needed),
// "--certificado-origen 0|1" with "--num-certificado-origen N" (needed with
// 1, refused with 0), "--exportador-confiable N", "--observaciones T" and
// "--tipo-cambio-usd N" (needed unless the invoice is in USD, where it is
// the invoice's rate; those options refused without --exportacion 02); all
// also written "--opcion=valor", each at most once, in any place, and one argument.
// Keys are taken in upper case; each value is checked alone (ProblemaOpcion);
// "--tipo-cambio" needs "--moneda". "--meses" and "--año" need "--global";
// the months 13-18 go only with periodicity 05, which needs one of them;
// the year is `anio_actual` or the one before (not checked when 0). A global
// invoice is to XAXX010101000, S01, PUE and without conditions of payment.
LlamadaCorrida LeerLlamada(const std::vector<std::string>& args, int anio_actual = 0);

// The taxes of a global invoice's notes from the setting global.iva ("16",
// "8", "0", "exento"; empty: the company's rate); nullopt for any other
// value.
std::optional<PerfilImpuestos> PerfilGlobal(const std::string& ajuste);

// The lines of a global invoice as its notes (PonerNotaGlobal): a key that
// names its IVA ("5003|0", argumento.h: LeerNota) keeps the number and is
// taxed by that IVA (IVANota), any other by `del_ajuste` (the setting
// global.iva). Taking a line twice changes nothing.
void PonerNotas(std::vector<LineaFactura>& lineas, const PerfilImpuestos& del_ajuste,
                int32_t cuenta_ventas);

// The period of the run's global invoice put into c.estado.global (the
// options, else the month or bimester and year of c.fecha; cleared when the
// run is not a global invoice), and what keeps the run from being issued, as
// sentences with the SAT's rule codes: an invoice to PUBLICO EN GENERAL
// (XAXX010101000) that is not global (CFDI40130); periodicity 05 for a
// company whose regime is not 621 (CFDI40132); a year other than the date's
// or the one before (CFDI40136); a note whose quantity is not 1; a setting
// global.iva that is not one of its values. Empty when none.
std::string PonerPeriodoGlobal(Corrida& c);

// The series and the customer asked for, as the loads found them: a series
// asked for that is not the run's (it is not an active one; the sentence
// names `series_activas`), a customer number asked for that no customer
// with the run's RFC has. Empty when both are right or none was asked for.
std::string ProblemaSerieYCliente(const Corrida& c, const std::string& series_activas);

// The uses of CFDI the SAT admits on an invoice for a receiver of
// `regimen`, a natural person (`fisica`) or not, in the catalogue's order,
// separated by ", " (UsoDeFactura: never CP01 or CN01).
std::string UsosAdmitidos(const std::string& regimen, bool fisica);

// The decimals of `moneda` in the SAT's c_Moneda (2 when it has none).
int DecimalesDeMoneda(const std::string& moneda);

}  // namespace zorbel::facturacion

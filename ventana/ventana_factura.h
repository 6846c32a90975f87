#pragma once
// The manual invoicing window: the customer (or, with "Factura global"
// checked, the general public and the period of a global invoice, whose
// lines are sales notes), the invoice's terms (use,
// payment method and form, currency and exchange rate, conditions), the
// entry of one product line (with its discount),
// the product grid, the totals with the total in words, the certificate
// panel and the buttons. What is typed is the window's own (Pantalla); the
// rest is the run's state: the grid shows its invoice lines, the totals and
// the certificate panel its figures. "Guardar" runs the same
// save sequence as the command line. A save left unfinished (sent to the
// PAC or stamped) keeps the window on that invoice: its lines are never
// saved again as a new invoice, and "Completar" finishes it as
// "zorbel-admin pendientes --completar" does. "Recibo de pago…" records a
// payment of the customer on screen: the dialog of its open invoices, one
// receipt issued by the driver's CorrerDocumento, as "zorbel-admin pago".

#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/etapas.h"
#include "facturacion/facturador.h"
#include "facturacion/prompt.h"
#include "util/clock.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace zorbel::ventana {

// The texts typed in the window's edits, read before each action.
struct Pantalla {
  std::string edtRFCCliente, edtNomCliente;
  std::string edtProducto, mmoDescripcion, edtCantidad, edtPrecio, edtDescuento;
  // The invoice's terms: the keys chosen in the lists ("" for the
  // customer's usual), the exchange rate and the conditions as typed.
  std::string cmbUsoCFDI, cmbMetodoPago, cmbFormaPago, cmbMoneda = "MXN";
  std::string edtTipoCambio, edtCondiciones;
  // A global invoice to the general public: its periodicity (c_Periodicidad),
  // month or bimester (c_Meses) and year, as chosen in the lists.
  bool chkGlobal = false;
  std::string cmbPeriodicidad, cmbMeses, cmbAnio;
  // A note's own IVA ("16", "8", "0", "exento"; "": the setting global.iva).
  std::string cmbIVANota;
};

class VentanaFactura final : public QWidget {
 public:
  // Every reference must outlive the window.
  VentanaFactura(facturacion::Facturador& form, facturacion::Etapas& etapas,
                 facturacion::Corrida& corrida, facturacion::Prompt& prompt,
                 QWidget* padre = nullptr);

  // The database and clock of the session, for the customer's balances and
  // the payment's date; without them there is no "Recibo de pago…".
  void UsarBaseDeDatos(db::Database& bd, const util::Clock& reloj);

  // Loads the company, the catalogues and the certificate (the run with an
  // empty argument) and shows them.
  void Iniciar();

  // Enter in the edits of the customer and of the product line.
  void edtRFCClienteKeyPress();
  void edtNomClienteKeyPress();
  void edtProductoKeyPress();
  void edtCantidadKeyPress();
  void edtPrecioKeyPress();

  void btnAgregarClick();
  void btnEliminarClick();
  void btnLimpiarClick();
  void btnMostrarDatosClick();
  void btnSalirClick();
  void btnGuardarClick();
  void btnGuardarErrorClick();
  void btnCompletarClick();
  // "Recibo de pago…": the dialog of the open invoices of the customer on
  // screen (left open, window-modal; its object name is "dlgReciboPago").
  void btnReciboPagoClick();
  // "Buscar…" beside the key: the dialog of the catalogue (left open,
  // window-modal; its object name is "dlgProductos"), what is typed in the
  // key as its first search. The product picked fills the line's key,
  // description and, when none was typed, its price.
  void btnBuscarProductoClick();
  // The next number of the series read again from the database (another
  // program may have issued one meanwhile); also when the window is
  // activated.
  void RefrescarNumero();
  // The "Factura global" check box: the customer becomes the general public
  // and each line a sales note (number, amount, discount), no product.
  void chkGlobalClick(bool marcada);

  // The outcome of the last "Guardar" or "Completar".
  facturacion::Desenlace ultimo() const { return ultimo_; }
  // The folio of the invoice the last save left pending ("A12"), or "".
  const std::string& pendiente() const { return pendiente_; }

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void changeEvent(QEvent* evento) override;

 private:
  void Construir();
  // The widgets from the typed texts and the run's state, and the typed
  // texts read from the widgets.
  void MostrarPantalla();
  void LeerPantalla();
  void MostrarGrid();
  // The pending invoice's line and buttons; the capture closed while one is.
  void MostrarPendiente();
  // The totals as the document will carry them: SubTotal, Descuento, each
  // tax, Total.
  void MostrarTotales();
  // What an empty choice of use, method and form stands for: the
  // customer's usual ("Habitual: PPD") or the default.
  void MostrarHabituales();
  // An amount in the currency's decimals, grouped ("1,234.50"; JPY
  // "1,235"); Celda leaves zero empty.
  std::string Cifra(util::Currency valor) const;
  std::string Celda(util::Currency valor) const;
  // The terms chosen on the screen into the run (c.terminos); false, with
  // the reason shown, when the exchange rate cannot be read.
  bool LeerTerminos();
  // BuscarCliente with a fresh customer for the RFC typed.
  void BuscarCliente();
  // CalcularTotales for the figures shown; its messages are for "Guardar".
  void Recalcular();
  // The months of the periodicity chosen (the bimesters 13-18 for 05 only),
  // with `mes` chosen (or the run's date's).
  void LlenarMeses(const std::string& mes);
  bool Global() const { return pantalla_.chkGlobal; }
  // After a line is added: the totals again, the entry cleared for the next.
  void Listo();

  facturacion::Facturador& form_;
  facturacion::Etapas& etapas_;
  facturacion::Corrida& c_;
  facturacion::Prompt& prompt_;
  db::Database* bd_ = nullptr;
  const util::Clock* reloj_ = nullptr;
  Pantalla pantalla_;
  facturacion::Desenlace ultimo_ = facturacion::Desenlace::manual;
  bool mostrando_ = false;
  // A save, completion or receipt is running (RefrescarNumero waits).
  bool ocupada_ = false;
  bool mostrando_pantalla_ = false;  // MostrarPantalla is setting the widgets
  std::string pendiente_;
  // The check boxes of the grid, one per invoice line.
  std::vector<bool> marcadas_;

  QDateTimeEdit* dtpFecha_ = nullptr;
  QLineEdit *edtNumFactura_ = nullptr, *edtRFCCliente_ = nullptr, *edtNomCliente_ = nullptr;
  QLabel* lblCliente_ = nullptr;
  QLineEdit *edtProducto_ = nullptr, *edtCantidad_ = nullptr, *edtPrecio_ = nullptr,
            *edtDescuento_ = nullptr;
  QComboBox *cmbUsoCFDI_ = nullptr, *cmbMetodoPago_ = nullptr, *cmbFormaPago_ = nullptr,
            *cmbMoneda_ = nullptr;
  QLineEdit *edtTipoCambio_ = nullptr, *edtCondiciones_ = nullptr;
  QPlainTextEdit* mmoDescripcion_ = nullptr;
  QTableWidget* grdProductos_ = nullptr;
  QLineEdit *edtSubtotalFac_ = nullptr, *edtTotalPagar_ = nullptr;
  // The rows between the subtotal and the total: the discount and the
  // taxes, as many as the document carries.
  QWidget* pnlImpuestos_ = nullptr;
  std::vector<std::string> filas_impuestos_;
  QLabel* pnlTotalaPagarLetra_ = nullptr;
  QLabel* lblPendiente_ = nullptr;
  QWidget *pnlCliente_ = nullptr, *pnlTerminos_ = nullptr;
  QGroupBox* pnlProducto_ = nullptr;
  QCheckBox* chkGlobal_ = nullptr;
  QComboBox *cmbPeriodicidad_ = nullptr, *cmbMeses_ = nullptr, *cmbAnio_ = nullptr;
  QLabel *lblClave_ = nullptr, *lblPrecio_ = nullptr, *lblIVANota_ = nullptr;
  QComboBox* cmbIVANota_ = nullptr;
  QLineEdit *edtNumCertificado_ = nullptr, *edtIniciaVigencia_ = nullptr,
            *edtFinVigencia_ = nullptr;
  QPushButton *btnGuardar_ = nullptr, *btnAgregar_ = nullptr, *btnEliminar_ = nullptr,
              *btnLimpiar_ = nullptr, *btnSalir_ = nullptr, *btnMostrarDatos_ = nullptr,
              *btnGuardarError_ = nullptr, *btnCompletar_ = nullptr, *btnReciboPago_ = nullptr,
              *btnBuscarProducto_ = nullptr;
};

}  // namespace zorbel::ventana

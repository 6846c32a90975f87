#pragma once
// The dialog of a payment received from the customer on the window: that
// customer's open invoices paid in installments (folio, date, total,
// balance, next installment) with the amount paid of each (empty: not
// paid; "Saldo" fills the balance), the form of payment, its date and
// operation number. "Emitir recibo" reads them into the request that
// "zorbel-admin pago" builds and hands it to the issuer; a refusal stays on
// the dialog's error line, an issued receipt closes it.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "facturacion/pagos.h"
#include "facturacion/pedidos.h"
#include "util/clock.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace zorbel::ventana {

class DialogoPago final : public QDialog {
 public:
  // Issues the receipt of the request: nothing when it was issued (or left
  // pending, which the window says), else the refusal to show.
  using Emisor = std::function<std::optional<std::string>(const facturacion::PedidoPago&)>;

  // The columns of the grid of invoices.
  enum Columna { kFolio, kFecha, kTotal, kSaldo, kParcialidad, kImporte, kBotonSaldo, kColumnas };

  // `ahora` is shown as the payment's date; left untouched, the receipt
  // takes the time it is issued at, as the command without --fecha.
  DialogoPago(const std::string& cliente, std::vector<facturacion::SaldoFactura> saldos,
              const util::DateTime& ahora, Emisor emitir, QWidget* padre = nullptr);

  void btnEmitirClick();

  // The request of what is typed, or nothing with the reason on the error
  // line.
  std::optional<facturacion::PedidoPago> LeerPedido();

 private:
  void MostrarTotal();
  void Error(const std::string& mensaje);

  std::vector<facturacion::SaldoFactura> saldos_;
  util::DateTime ahora_;
  bool fecha_elegida_ = false;  // the clerk changed the date shown
  Emisor emitir_;
  QTableWidget* grdSaldos_ = nullptr;
  std::vector<QLineEdit*> importes_;
  QComboBox* cmbFormaPago_ = nullptr;
  QDateTimeEdit* dtpFechaPago_ = nullptr;
  QLineEdit* edtOperacion_ = nullptr;
  QLabel *lblTotal_ = nullptr, *lblError_ = nullptr;
};

}  // namespace zorbel::ventana

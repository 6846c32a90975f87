/*
 * A payment receipt dialog with one table row per invoice balance. Each row has an amount field
 * and a "Saldo" button that fills in that balance; below the table are the payment form, date and
 * operation number. Typing in an amount updates the total and clears the error. Accepting reads
 * the form into a PedidoPago and passes it to the emitir_ callback. The dialog closes only when
 * the callback returns no rejection; otherwise the message is shown and the entries stay.
 * importes_ runs parallel to saldos_.
 */
#include "ventana/dialogo_pago.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "sat/catalogos.h"
#include "util/currency.h"
#include "util/strings.h"

namespace zorbel::ventana {

namespace {

QString Q(const std::string& s) {
  // The size is passed explicitly, so the bytes need no terminator and are read as UTF-8.
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QDateTime AQt(const util::DateTime& f) {
  // Field by field, with no zone conversion: the wall-clock values pass through unchanged.
  return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second));
}

util::DateTime DeQt(const QDateTime& q) {
  const QDate d = q.date();
  const QTime t = q.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

QTableWidgetItem* Celda(const std::string& texto, bool derecha) {
  auto* item = new QTableWidgetItem(Q(texto));
  // Enabled only, so the cell can be neither selected nor edited.
  item->setFlags(Qt::ItemIsEnabled);
  if (derecha) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

DialogoPago::DialogoPago(const std::string& cliente, std::vector<facturacion::SaldoFactura> saldos,
                         const util::DateTime& ahora, Emisor emitir, QWidget* padre)
    : QDialog(padre), saldos_(std::move(saldos)), ahora_(ahora), emitir_(std::move(emitir)) {
  setObjectName("dlgReciboPago");
  setWindowTitle(QStringLiteral("Recibo de pago"));
  auto* raiz = new QVBoxLayout(this);
  auto* titulo = new QLabel(Q("Facturas a pagar en parcialidades con saldo de " + cliente + "."));
  titulo->setObjectName("lblClientePago");
  titulo->setWordWrap(true);
  raiz->addWidget(titulo);

  // Rows are fixed at construction. importes_ is filled in the same order, so index i in both
  // refers to the same invoice.
  grdSaldos_ = new QTableWidget(static_cast<int>(saldos_.size()), kColumnas);
  grdSaldos_->setObjectName("grdSaldos");
  grdSaldos_->setHorizontalHeaderLabels(
      {"Folio", "Fecha", "Total", "Saldo", "Parcialidad", "Importe pagado", ""});
  grdSaldos_->verticalHeader()->setVisible(false);
  grdSaldos_->setSelectionMode(QAbstractItemView::NoSelection);
  for (int row = 0; row < static_cast<int>(saldos_.size()); ++row) {
    const facturacion::SaldoFactura& s = saldos_[static_cast<size_t>(row)];
    grdSaldos_->setItem(row, kFolio, Celda(s.Folio, false));
    grdSaldos_->setItem(row, kFecha, Celda(s.Fecha.Display(), false));
    grdSaldos_->setItem(row, kTotal, Celda(util::FormatTwoDecimals(s.Total), true));
    grdSaldos_->setItem(row, kSaldo, Celda(util::FormatTwoDecimals(s.Saldo()), true));
    // Shows one more than s.Parcialidades.
    grdSaldos_->setItem(row, kParcialidad, Celda(std::to_string(s.Parcialidades + 1), true));
    auto* importe = new QLineEdit;
    importe->setObjectName("edtImportePagado");
    importe->setAlignment(Qt::AlignRight);
    importe->setPlaceholderText(QStringLiteral("no se paga"));
    // Each edit recomputes the total and hides any earlier error.
    connect(importe, &QLineEdit::textChanged, this, [this] {
      MostrarTotal();
      Error("");
    });
    grdSaldos_->setCellWidget(row, kImporte, importe);
    importes_.push_back(importe);
    auto* saldo = new QPushButton(QStringLiteral("Saldo"));
    saldo->setObjectName("btnSaldo");
    saldo->setToolTip(QStringLiteral("Paga todo el saldo de la factura"));
    const std::string texto = util::FormatTwoDecimals(s.Saldo());
    // The text is the balance formatted once here, so every click sets the same amount.
    connect(saldo, &QPushButton::clicked, this, [importe, texto] { importe->setText(Q(texto)); });
    grdSaldos_->setCellWidget(row, kBotonSaldo, saldo);
  }
  // The amounts typed take the room left; the shortcut keeps its size.
  QHeaderView* encabezado = grdSaldos_->horizontalHeader();
  // Every column is first sized to its content, then the amount column is set to stretch.
  encabezado->setSectionResizeMode(QHeaderView::ResizeToContents);
  encabezado->setSectionResizeMode(kImporte, QHeaderView::Stretch);
  raiz->addWidget(grdSaldos_);
  lblTotal_ = new QLabel;
  lblTotal_->setObjectName("lblTotalPago");
  lblTotal_->setAlignment(Qt::AlignRight);
  raiz->addWidget(lblTotal_);

  // The payment: how and when it was received.
  auto* datos = new QGridLayout;
  cmbFormaPago_ = new QComboBox;
  cmbFormaPago_->setObjectName("cmbFormaPagoRecibo");
  for (const sat::Fila& f : sat::Catalogos::Sat()["cfdi_40_formas_pago"].Filas()) {
    // A payment was received in a known form: 99 (to be defined) is none.
    if (f["id"] == "99") continue;
    std::string texto(f["texto"]);
    // A trailing period of the catalog text is dropped. The id goes into the item data, where
    // LeerPedido reads it.
    if (!texto.empty() && texto.back() == '.') texto.pop_back();
    const std::string id(f["id"]);
    cmbFormaPago_->addItem(Q(id + " - " + texto), Q(id));
  }
  // If "03" is not in the catalog, findData gives -1 and no item is current.
  cmbFormaPago_->setCurrentIndex(cmbFormaPago_->findData(QStringLiteral("03")));
  cmbFormaPago_->setMaxVisibleItems(20);
  // The start value is set before the connect below, so fecha_elegida_ only turns true on later
  // changes.
  dtpFechaPago_ = new QDateTimeEdit(AQt(ahora_));
  dtpFechaPago_->setObjectName("dtpFechaPago");
  dtpFechaPago_->setDisplayFormat("dd/MM/yyyy HH:mm:ss");
  dtpFechaPago_->setCalendarPopup(true);
  connect(dtpFechaPago_, &QDateTimeEdit::dateTimeChanged, this, [this] { fecha_elegida_ = true; });
  edtOperacion_ = new QLineEdit;
  edtOperacion_->setObjectName("edtOperacion");
  edtOperacion_->setMaxLength(100);
  edtOperacion_->setPlaceholderText(QStringLiteral("opcional"));
  datos->addWidget(new QLabel(QStringLiteral("Forma de pago:")), 0, 0);
  datos->addWidget(cmbFormaPago_, 0, 1);
  datos->addWidget(new QLabel(QStringLiteral("Fecha del pago:")), 1, 0);
  datos->addWidget(dtpFechaPago_, 1, 1);
  datos->addWidget(new QLabel(QStringLiteral("Número de operación:")), 2, 0);
  datos->addWidget(edtOperacion_, 2, 1);
  datos->setColumnStretch(1, 1);
  raiz->addLayout(datos);

  lblError_ = new QLabel;
  lblError_->setObjectName("lblErrorPago");
  lblError_->setStyleSheet("color: #a00000;");
  lblError_->setWordWrap(true);
  // Room for three lines of wrapped message.
  lblError_->setMinimumHeight(3 * lblError_->fontMetrics().lineSpacing());
  lblError_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblError_->setVisible(false);
  raiz->addWidget(lblError_);

  auto* botones = new QDialogButtonBox;
  QPushButton* btn_emitir =
      botones->addButton(QStringLiteral("&Emitir recibo"), QDialogButtonBox::AcceptRole);
  btn_emitir->setObjectName("btnEmitirRecibo");
  btn_emitir->setDefault(true);
  botones->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole)
      ->setObjectName("btnCancelarRecibo");
  // The accepted signal goes to btnEmitirClick rather than accept, so reading and emitting happen
  // before the dialog closes.
  connect(botones, &QDialogButtonBox::accepted, this, [this] { btnEmitirClick(); });
  connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
  raiz->addWidget(botones);
  // Shows the total before anything is typed.
  MostrarTotal();
  resize(760, 420);
}

void DialogoPago::MostrarTotal() {
  util::Currency total;
  for (QLineEdit* e : importes_) {
    // Empty or unreadable amounts add nothing here; they are reported only when emitting.
    if (auto i = facturacion::LeerImporte(e->text().toStdString())) total = total + *i;
  }
  lblTotal_->setText(Q("Total recibido: " + util::FormatTwoDecimals(total)));
}

void DialogoPago::Error(const std::string& mensaje) {
  lblError_->setText(Q(mensaje));
  lblError_->setVisible(!mensaje.empty());
}

std::optional<facturacion::PedidoPago> DialogoPago::LeerPedido() {
  facturacion::PedidoPago p;
  // The form is the id stored as item data, not the shown text.
  p.forma = cmbFormaPago_->currentData().toString().toStdString();
  // The date shown, untouched: the receipt's own, as without --fecha.
  if (fecha_elegida_) p.fecha = DeQt(dtpFechaPago_->dateTime());
  p.operacion = util::Trim(edtOperacion_->text().toStdString());
  // An empty operation number is optional and skips validation.
  if (!p.operacion.empty() && !facturacion::OperacionValida(p.operacion)) {
    Error("El número de operación lleva de 1 a 100 caracteres, sin barra vertical.");
    edtOperacion_->setFocus();
    return std::nullopt;
  }
  // Rows are checked in order: blank ones are skipped, and the first bad amount stops the reading
  // and takes the focus. Payments keep the folio and row order.
  for (size_t i = 0; i < saldos_.size(); ++i) {
    const std::string texto = util::Trim(importes_[i]->text().toStdString());
    if (texto.empty()) continue;
    const std::optional<util::Currency> importe = facturacion::LeerImporte(texto);
    if (!importe) {
      Error("El importe pagado \"" + texto + "\" de la factura " + saldos_[i].Folio +
            " no es válido: escriba lo pagado, mayor que cero y con dos decimales a lo más "
            "(por ejemplo 1500.50), o déjelo vacío si no se paga.");
      importes_[i]->setFocus();
      return std::nullopt;
    }
    p.abonos.push_back({saldos_[i].Folio, *importe});
  }
  // At least one amount is required.
  if (p.abonos.empty()) {
    Error("Escriba el importe pagado de al menos una factura (Saldo lo llena con su saldo).");
    if (!importes_.empty()) importes_.front()->setFocus();
    return std::nullopt;
  }
  return p;
}

void DialogoPago::btnEmitirClick() {
  const std::optional<facturacion::PedidoPago> p = LeerPedido();
  if (!p) return;
  Error("");
  // A returned message is a rejection: it is shown, and the entries stay for correction.
  if (std::optional<std::string> rechazo = emitir_(*p)) {
    Error(*rechazo);
    return;
  }
  // Closes with accept only after the emission returned no rejection.
  accept();
}

}  // namespace zorbel::ventana

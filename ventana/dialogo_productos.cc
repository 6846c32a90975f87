/*
 * Builds the product search dialog: a search field, a read-only grid of matches, a notice line and
 * the Elegir and Cerrar buttons. Each change of the text calls Buscar, which asks the Buscador for
 * at most kLimite products, refills the grid from them and selects the first row. Buscar also
 * explains an empty list, a cut-off list or a failed read on the notice line. hallados_ is the
 * state the methods share: grid row n shows hallados_[n], and btnElegirClick hands that product to
 * the Eleccion callback before accepting. Enter, a double click and the Elegir button all lead to
 * btnElegirClick.
 */
#include "ventana/dialogo_productos.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "util/currency.h"
#include "util/strings.h"

namespace zorbel::ventana {

namespace {
// Converts using the string's size rather than a terminator, so the whole UTF-8 content is taken.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

DialogoProductos::DialogoProductos(Buscador buscar, Eleccion elegir, const std::string& texto,
                                   QWidget* padre)
    : QDialog(padre), buscar_(std::move(buscar)), elegir_(std::move(elegir)) {
  setObjectName("dlgProductos");
  setWindowTitle(QStringLiteral("Buscar producto"));
  auto* raiz = new QVBoxLayout(this);
  auto* fila = new QHBoxLayout;
  edtBuscar_ = new QLineEdit;
  edtBuscar_->setObjectName("edtBuscar");
  edtBuscar_->setMaxLength(200);
  edtBuscar_->setPlaceholderText(QStringLiteral("Clave o palabras de la descripción"));
  edtBuscar_->setToolTip(
      QStringLiteral("Se listan los productos cuya clave o descripción contiene todas las "
                     "palabras escritas, sin importar mayúsculas ni acentos."));
  fila->addWidget(new QLabel(QStringLiteral("Buscar:")));
  fila->addWidget(edtBuscar_, 1);
  raiz->addLayout(fila);

  // The header labels are given in the order of the Columna enum, so each column index names its
  // own header.
  grdProductos_ = new QTableWidget(0, kColumnas);
  grdProductos_->setObjectName("grdBusqueda");
  grdProductos_->setHorizontalHeaderLabels({QStringLiteral("Clave"), QStringLiteral("Descripción"),
                                            QStringLiteral("Unidad"), QStringLiteral("Precio")});
  grdProductos_->verticalHeader()->setVisible(false);
  // Read-only, whole rows and one at a time: the current row is always the single product that
  // Elegir would pick.
  grdProductos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdProductos_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdProductos_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdProductos_->horizontalHeader()->setSectionResizeMode(kDescripcion, QHeaderView::Stretch);
  grdProductos_->setColumnWidth(kClave, 110);
  grdProductos_->setColumnWidth(kUnidad, 70);
  grdProductos_->setColumnWidth(kPrecio, 100);
  raiz->addWidget(grdProductos_, 1);

  lblAviso_ = new QLabel;
  lblAviso_->setObjectName("lblAviso");
  lblAviso_->setWordWrap(true);
  raiz->addWidget(lblAviso_);

  auto* botones = new QDialogButtonBox;
  btnElegir_ = botones->addButton(QStringLiteral("Elegir"), QDialogButtonBox::AcceptRole);
  btnElegir_->setObjectName("btnElegir");
  QPushButton* cerrar = botones->addButton(QStringLiteral("Cerrar"), QDialogButtonBox::RejectRole);
  cerrar->setObjectName("btnCerrar");
  raiz->addWidget(botones);

  // Every keystroke searches again, so the list always follows the text as it stands.
  connect(edtBuscar_, &QLineEdit::textChanged, this, [this] { Buscar(); });
  connect(btnElegir_, &QPushButton::clicked, this, [this] { btnElegirClick(); });
  connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
  connect(grdProductos_, &QTableWidget::cellDoubleClicked, this, [this] { btnElegirClick(); });
  // Enter in the search picks the product selected; the arrows walk the list.
  edtBuscar_->installEventFilter(this);
  grdProductos_->installEventFilter(this);
  // With no auto-default button, Enter is left to the event filter, which picks the selected
  // product, instead of pressing whichever button has focus.
  btnElegir_->setAutoDefault(false);
  cerrar->setAutoDefault(false);

  {
    // The starting text is set with signals blocked so textChanged does not search; the explicit
    // Buscar below then searches once, even when the text is empty.
    const QSignalBlocker bloqueo(edtBuscar_);
    edtBuscar_->setText(Q(texto));
  }
  Buscar();
  resize(720, 420);
  edtBuscar_->setFocus();
}

// Enter in the search field or the grid picks the product. Up and Down are taken over only in the
// search field, and are consumed there even at the ends of the list so the text cursor does not
// move.
bool DialogoProductos::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::KeyPress) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      btnElegirClick();
      return true;
    }
    if (objeto == edtBuscar_ && (tecla == Qt::Key_Down || tecla == Qt::Key_Up)) {
      // From row 0, Down gives 1, which is selected only if the grid has a second row; with no
      // current row (-1), Down gives 0 and Up gives -2, which is ignored.
      const int fila = grdProductos_->currentRow() + (tecla == Qt::Key_Down ? 1 : -1);
      if (fila >= 0 && fila < grdProductos_->rowCount()) grdProductos_->selectRow(fila);
      return true;
    }
  }
  return QDialog::eventFilter(objeto, evento);
}

void DialogoProductos::Buscar() {
  const std::string texto = util::Trim(edtBuscar_->text().toStdString());
  bool mas = false;
  hallados_.clear();
  std::string aviso;
  // On a failure hallados_ stays empty and the notice carries the error, so the "no product" text
  // below is not used.
  try {
    hallados_ = buscar_(texto, kLimite, &mas);
  } catch (const std::exception& e) {
    aviso = std::string("No se pudo leer el catálogo de productos: ") + e.what();
  }
  // Setting the row count drops the rows of the previous search; each remaining cell gets a new
  // item.
  grdProductos_->setRowCount(static_cast<int>(hallados_.size()));
  for (int fila = 0; fila < static_cast<int>(hallados_.size()); ++fila) {
    const db::Producto& p = hallados_[static_cast<size_t>(fila)];
    const std::string celdas[kColumnas] = {util::Trim(p.claveproducto), p.descripcion,
                                           p.claveunidad, util::FormatAmount(p.precio)};
    for (int col = 0; col < kColumnas; ++col) {
      auto* item = new QTableWidgetItem(Q(celdas[col]));
      if (col == kPrecio) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grdProductos_->setItem(fila, col, item);
    }
  }
  // The first match is selected so that Enter right after typing picks it.
  if (!hallados_.empty()) grdProductos_->selectRow(0);
  if (aviso.empty()) {
    if (hallados_.empty()) {
      aviso = "Ningún producto tiene \"" + texto +
              "\" en su clave o descripción. Pruebe con menos palabras o con parte de ellas; "
              "un producto nuevo se da de alta con zorbel-admin productos importar.";
    } else if (mas) {
      aviso = "Se muestran los primeros " + std::to_string(kLimite) +
              " productos: escriba más palabras para encontrar el suyo.";
    }
  }
  lblAviso_->setText(Q(aviso));
  lblAviso_->setVisible(!aviso.empty());
  // With no match there is nothing to pick, so Elegir is disabled.
  btnElegir_->setEnabled(!hallados_.empty());
}

void DialogoProductos::btnElegirClick() {
  const int fila = grdProductos_->currentRow();
  // No current row, or a row past the products found, picks nothing and leaves the dialog open.
  if (fila < 0 || fila >= static_cast<int>(hallados_.size())) return;
  elegir_(hallados_[static_cast<size_t>(fila)]);
  accept();
}

}  // namespace zorbel::ventana

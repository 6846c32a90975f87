/*
 * The manual invoicing window. Construir builds the widgets and wires their signals. LeerPantalla
 * then copies what is typed into pantalla_, etapas_ and form_ compute on the shared run c_, and
 * MostrarPantalla redraws every widget from pantalla_ and c_.estado. Most handlers follow that
 * read, compute and show order. Saving, completing and payment receipts go through form_, and a
 * save left pending locks the screen through pendiente_ until Completar finishes it. mostrando_
 * and mostrando_pantalla_ mark changes made by the code, which signal handlers then ignore.
 * ocupada_ keeps the invoice number from being read again while a save runs.
 */
#include "ventana/ventana_factura.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/maestros.h"
#include "facturacion/argumento.h"
#include "facturacion/consultas.h"
#include "facturacion/grid.h"
#include "facturacion/importes.h"
#include "facturacion/pagos.h"
#include "facturacion/terminos.h"
#include "facturacion/totales_documento.h"
#include "facturacion/validacion.h"
#include "sat/catalogos.h"
#include "util/currency.h"
#include "util/strings.h"
#include "ventana/dialogo_pago.h"
#include "ventana/dialogo_productos.h"

namespace zorbel::ventana {

namespace {

// Converts using the string's size, so the whole UTF-8 content is taken.
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
// Back to std::string as UTF-8, the inverse of Q.
std::string S(const QString& s) {
  return s.toStdString();
}

// A quantity or price as typed, in the "###,###,##0.00" form, keeping the
// decimals typed beyond two (a price is never rounded by being shown).
std::string FormatoCaptura(const std::string& texto) {
  // Only digits and points are kept: a typed "1,234.5" reads as 1234.5, and leading zeros of the
  // whole part are skipped, so "0012.5" gives "12" and "5".
  std::string entera, decimales;
  bool en_decimales = false;
  for (char ch : util::Trim(texto)) {
    if (ch == '.') {
      // Every point switches to decimals, so after a second point the digits still go to the
      // decimals: "1.2.3" gives "1.23".
      en_decimales = true;
    } else if (ch >= '0' && ch <= '9') {
      if (en_decimales) {
        decimales.push_back(ch);
      } else if (!entera.empty() || ch != '0') {
        entera.push_back(ch);
      }
    }
  }
  // An empty or all-zero whole part shows as "0", and the decimals are padded to two: "" gives
  // "0.00" and ".5" gives "0.50".
  if (entera.empty()) entera.push_back('0');
  while (decimales.size() < 2) decimales.push_back('0');
  std::string agrupada;
  for (size_t i = 0; i < entera.size(); ++i) {
    // A comma goes before each digit whose count of digits left is a multiple of three: "1234567"
    // becomes "1,234,567", and with decimals "123" the result is "1,234,567.123".
    if (i > 0 && (entera.size() - i) % 3 == 0) agrupada.push_back(',');
    agrupada.push_back(entera[i]);
  }
  agrupada.push_back('.');
  agrupada.append(decimales);
  return agrupada;
}

// A length of 0 leaves Qt's default maximum. Read-only fields take focus only on a click, so Tab
// skips them.
QLineEdit* Edit(const char* nombre, int largo, bool solo_lectura) {
  auto* e = new QLineEdit;
  e->setObjectName(nombre);
  if (largo > 0) e->setMaxLength(largo);
  if (solo_lectura) {
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);  // out of the tab order
  }
  return e;
}

// A read-only, right-aligned field for a computed amount.
QLineEdit* Importe(const char* nombre) {
  QLineEdit* e = Edit(nombre, 0, true);
  e->setAlignment(Qt::AlignRight);
  return e;
}

// The grid's columns of the line's discount and other taxes, after the
// columns of facturacion/grid.h; shown beside the amounts they belong to.
constexpr int kColDescuento = facturacion::kColumnasGrid;
// The four extra columns follow the last column of grid.h, and kColumnasVentana is the window's
// whole column count.
constexpr int kColIEPS = kColDescuento + 1;
constexpr int kColRetIVA = kColDescuento + 2;
constexpr int kColRetISR = kColDescuento + 3;
constexpr int kColumnasVentana = kColDescuento + 4;
// These headers are in the same order as the four constants above.
constexpr const char* kEncabezadosImpuestos[] = {"Descuento", "IEPS", "Ret. IVA", "Ret. ISR"};

// A list of the keys of a SAT catalogue ("G03 - Gastos en general"), the
// key as each item's data; `primero`, when given, heads it with the data "".
QComboBox* Lista(const char* nombre, const char* catalogo, const char* primero) {
  auto* c = new QComboBox;
  c->setObjectName(nombre);
  // The heading item's data is an empty string, which LeerPantalla reads as the empty choice.
  if (primero) c->addItem(QString::fromUtf8(primero), QString());
  for (const sat::Fila& f : sat::Catalogos::Sat()[catalogo].Filas()) {
    std::string texto(f["texto"]);
    // A single trailing period of the catalogue text is dropped from what is shown.
    if (!texto.empty() && texto.back() == '.') texto.pop_back();
    const std::string id(f["id"]);
    // The item shows "id - text" but carries only the id as its data, and the data is what
    // LeerPantalla and Elegir work with.
    c->addItem(QString::fromUtf8(id + " - " + texto), QString::fromUtf8(id));
  }
  c->setMaxVisibleItems(20);
  return c;
}

// The item whose data is `clave` chosen; the first when none has it.
void Elegir(QComboBox* c, const std::string& clave) {
  // The match is on the item's data, the key, not on the text shown; an unknown or empty key falls
  // back to the first item, which is the empty choice in a list built with a heading.
  const int i = c->findData(QString::fromUtf8(clave));
  c->setCurrentIndex(i < 0 ? 0 : i);
}

QPushButton* Boton(const char* nombre, const char* texto) {
  auto* b = new QPushButton(QString::fromUtf8(texto));
  b->setObjectName(nombre);
  return b;
}

}  // namespace

// The form, steps, run and prompt are held by reference and must outlive the window. The database
// and clock arrive later through UsarBaseDeDatos; until then the steps that need them return
// early.
VentanaFactura::VentanaFactura(facturacion::Facturador& form, facturacion::Etapas& etapas,
                               facturacion::Corrida& corrida, facturacion::Prompt& prompt,
                               QWidget* padre)
    : QWidget(padre), form_(form), etapas_(etapas), c_(corrida), prompt_(prompt) {
  setObjectName("frmZORBEL");
  setWindowTitle(QStringLiteral("Facturación electrónica"));
  Construir();
}

void VentanaFactura::Construir() {
  auto* raiz = new QVBoxLayout(this);
  // Fields the clerk cannot change look like it.
  setStyleSheet("QLineEdit[readOnly=\"true\"] { background: #ececec; }");

  // The invoice: date and number.
  auto* encabezado = new QHBoxLayout;
  // Shown only and never edited: MostrarPantalla fills it from the run's date.
  dtpFecha_ = new QDateTimeEdit;
  dtpFecha_->setObjectName("dtpFecha");
  dtpFecha_->setDisplayFormat("dd/MM/yyyy");
  dtpFecha_->setEnabled(false);
  edtNumFactura_ = Edit("edtNumFactura", 0, true);
  edtNumFactura_->setMaximumWidth(110);
  encabezado->addWidget(new QLabel(QStringLiteral("Fecha:")));
  encabezado->addWidget(dtpFecha_);
  encabezado->addSpacing(20);
  // The number a save takes is known only then: another program may issue
  // one first. What is shown is the next one, read again as the window is
  // shown or activated.
  edtNumFactura_->setToolTip(
      QStringLiteral("Número que tomará la factura al guardarla, si antes no se emite otra "
                     "(desde la línea de comandos u otra ventana): el número se asigna al "
                     "guardar."));
  encabezado->addWidget(new QLabel(QStringLiteral("Siguiente número:")));
  encabezado->addWidget(edtNumFactura_);
  encabezado->addStretch();
  raiz->addLayout(encabezado);

  // The customer.
  auto* cliente = new QGroupBox(QStringLiteral("Cliente"));
  pnlCliente_ = cliente;
  auto* lc = new QGridLayout(cliente);
  // Thirteen characters, the length of the longest RFC.
  edtRFCCliente_ = Edit("edtRFCCliente", 13, false);
  edtRFCCliente_->setMaximumWidth(160);
  edtNomCliente_ = Edit("edtNomCliente", 200, false);
  btnMostrarDatos_ = Boton("btnMostrarDatos", "Mostrar Datos");
  lblCliente_ = new QLabel;
  lblCliente_->setObjectName("lblCliente");
  lblCliente_->setStyleSheet("color: #a00000;");
  lc->addWidget(new QLabel(QStringLiteral("RFC:")), 0, 0);
  lc->addWidget(edtRFCCliente_, 0, 1);
  lc->addWidget(btnMostrarDatos_, 0, 2);
  lc->addWidget(lblCliente_, 0, 3);
  btnReciboPago_ = Boton("btnReciboPago", "Recibo de pago…");
  btnReciboPago_->setToolTip(
      QStringLiteral("Registra un pago del cliente a sus facturas en parcialidades (PPD) con "
                     "saldo y emite su recibo de pago."));
  // Disabled until UsarBaseDeDatos gives the window its database.
  btnReciboPago_->setEnabled(false);
  lc->addWidget(btnReciboPago_, 0, 5);
  lc->addWidget(new QLabel(QStringLiteral("Nombre:")), 1, 0);
  lc->addWidget(edtNomCliente_, 1, 1, 1, 4);
  // A global invoice: the general public, the period of its sales.
  chkGlobal_ = new QCheckBox(QStringLiteral("Factura global"));
  chkGlobal_->setObjectName("chkGlobal");
  chkGlobal_->setToolTip(
      QStringLiteral("Factura de las ventas al público de un periodo: el cliente es PUBLICO EN "
                     "GENERAL (XAXX010101000) y cada renglón es una nota de venta (número, "
                     "importe antes de impuestos y descuento). Se elige con la factura sin "
                     "renglones."));
  // No heading here, so a periodicity is always chosen.
  cmbPeriodicidad_ = Lista("cmbPeriodicidad", "cfdi_40_periodicidades", nullptr);
  // Months and years are filled in MostrarPantalla from the run's date.
  cmbMeses_ = new QComboBox;
  cmbMeses_->setObjectName("cmbMeses");
  cmbMeses_->setMinimumWidth(170);
  cmbAnio_ = new QComboBox;
  cmbAnio_->setObjectName("cmbAnio");
  auto* periodo = new QHBoxLayout;
  periodo->addWidget(new QLabel(QStringLiteral("Periodicidad:")));
  periodo->addWidget(cmbPeriodicidad_);
  periodo->addSpacing(12);
  periodo->addWidget(new QLabel(QStringLiteral("Meses:")));
  periodo->addWidget(cmbMeses_);
  periodo->addSpacing(12);
  periodo->addWidget(new QLabel(QStringLiteral("Año:")));
  periodo->addWidget(cmbAnio_);
  periodo->addStretch();
  lc->addWidget(chkGlobal_, 2, 0, 1, 2);
  lc->addLayout(periodo, 2, 2, 1, 3);
  lc->setColumnStretch(4, 1);
  raiz->addWidget(cliente);

  // The invoice's terms: an empty choice takes the customer's usual, else
  // G03, PUE and 03.
  auto* terminos = new QGroupBox(QStringLiteral("Condiciones de la factura"));
  terminos->setObjectName("pnlTerminos");
  pnlTerminos_ = terminos;
  auto* lt0 = new QGridLayout(terminos);
  // Item 0 is the empty choice, whose text MostrarHabituales replaces with the customer's usual
  // value.
  cmbUsoCFDI_ = Lista("cmbUsoCFDI", "cfdi_40_usos_cfdi", "Habitual del cliente (si no, G03)");
  // The uses of payment receipts and payroll are never an invoice's.
  for (int i = cmbUsoCFDI_->count() - 1; i >= 0; --i) {
    if (!facturacion::UsoDeFactura(S(cmbUsoCFDI_->itemData(i).toString()))) {
      cmbUsoCFDI_->removeItem(i);
    }
  }
  cmbMetodoPago_ =
      Lista("cmbMetodoPago", "cfdi_40_metodos_pago", "Habitual del cliente (si no, PUE)");
  cmbFormaPago_ =
      Lista("cmbFormaPago", "cfdi_40_formas_pago", "Habitual del cliente (si no, 03; con PPD, 99)");
  // The currency list has no heading, so a currency is always chosen.
  cmbMoneda_ = Lista("cmbMoneda", "cfdi_40_monedas", nullptr);
  for (QComboBox* c : {cmbUsoCFDI_, cmbMetodoPago_, cmbFormaPago_, cmbMoneda_}) {
    c->setMinimumWidth(180);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  }
  cmbMetodoPago_->setToolTip(
      QStringLiteral("Con PPD (parcialidades o diferido) la forma de pago es 99 (Por definir)."));
  edtTipoCambio_ = Edit("edtTipoCambio", 20, false);
  edtTipoCambio_->setMinimumWidth(110);
  edtTipoCambio_->setAlignment(Qt::AlignRight);
  edtTipoCambio_->setToolTip(
      QStringLiteral("Pesos por unidad de la moneda, hasta seis decimales (sólo si la moneda "
                     "no es MXN)."));
  edtCondiciones_ = Edit("edtCondiciones", 1000, false);
  lt0->addWidget(new QLabel(QStringLiteral("Uso del CFDI:")), 0, 0);
  lt0->addWidget(cmbUsoCFDI_, 0, 1);
  lt0->addWidget(new QLabel(QStringLiteral("Método de pago:")), 0, 2);
  lt0->addWidget(cmbMetodoPago_, 0, 3);
  lt0->addWidget(new QLabel(QStringLiteral("Forma de pago:")), 0, 4);
  lt0->addWidget(cmbFormaPago_, 0, 5);
  lt0->addWidget(new QLabel(QStringLiteral("Moneda:")), 1, 0);
  lt0->addWidget(cmbMoneda_, 1, 1);
  lt0->addWidget(new QLabel(QStringLiteral("Tipo de cambio:")), 1, 2);
  lt0->addWidget(edtTipoCambio_, 1, 3);
  lt0->addWidget(new QLabel(QStringLiteral("Condiciones:")), 1, 4);
  lt0->addWidget(edtCondiciones_, 1, 5);
  for (int col : {1, 3, 5}) lt0->setColumnStretch(col, 1);
  raiz->addWidget(terminos);

  // The entry of one product line.
  auto* producto = new QGroupBox(QStringLiteral("Producto"));
  pnlProducto_ = producto;
  auto* lp = new QGridLayout(producto);
  // Thirteen characters for a product key; MostrarPantalla widens it to 100 for a sales note's
  // number.
  edtProducto_ = Edit("edtProducto", 13, false);
  // Room for a quantity with four decimals and a price with six, grouped.
  edtCantidad_ = Edit("edtCantidad", 12, false);
  edtPrecio_ = Edit("edtPrecio", 18, false);
  edtDescuento_ = Edit("edtDescuento", 18, false);
  edtDescuento_->setToolTip(QStringLiteral("Importe descontado de la línea (opcional)."));
  for (QLineEdit* e : {edtProducto_, edtCantidad_, edtPrecio_, edtDescuento_}) {
    e->setMaximumWidth(130);
  }
  edtCantidad_->setAlignment(Qt::AlignRight);
  edtPrecio_->setAlignment(Qt::AlignRight);
  edtDescuento_->setAlignment(Qt::AlignRight);
  mmoDescripcion_ = new QPlainTextEdit;
  mmoDescripcion_->setObjectName("mmoDescripcion");
  mmoDescripcion_->setReadOnly(true);
  mmoDescripcion_->setFocusPolicy(Qt::ClickFocus);
  mmoDescripcion_->setMaximumHeight(48);
  btnAgregar_ = Boton("btnAgregar", "Agregar");
  btnBuscarProducto_ = Boton("btnBuscarProducto", "Buscar…");
  btnBuscarProducto_->setToolTip(
      QStringLiteral("Busca el producto por su clave o por palabras de su descripción (F4)."));
  btnBuscarProducto_->setShortcut(QKeySequence(Qt::Key_F4));
  lblClave_ = new QLabel(QStringLiteral("Clave:"));
  lblPrecio_ = new QLabel(QStringLiteral("Precio:"));
  lp->addWidget(lblClave_, 0, 0);
  auto* clave = new QHBoxLayout;
  clave->setSpacing(2);
  clave->addWidget(edtProducto_);
  clave->addWidget(btnBuscarProducto_);
  lp->addLayout(clave, 0, 1);
  lp->addWidget(new QLabel(QStringLiteral("Cantidad:")), 0, 2);
  lp->addWidget(edtCantidad_, 0, 3);
  // Room for the longer words of a sales note ("Importe:").
  lblPrecio_->setMinimumWidth(lblPrecio_->fontMetrics().horizontalAdvance("Importe:") + 4);
  lp->addWidget(lblPrecio_, 0, 4);
  lp->addWidget(edtPrecio_, 0, 5);
  lp->addWidget(new QLabel(QStringLiteral("Descuento:")), 0, 6);
  lp->addWidget(edtDescuento_, 0, 7);
  // A note's own IVA, when part of a sale is taxed otherwise than the
  // setting global.iva says (a note that mixes rates: one line per rate).
  lblIVANota_ = new QLabel(QStringLiteral("IVA:"));
  cmbIVANota_ = new QComboBox;
  cmbIVANota_->setObjectName("cmbIVANota");
  // "Del ajuste" carries empty data, so the note takes global.iva; the other items carry the rate
  // that ends in the line's IVANota.
  cmbIVANota_->addItem(QStringLiteral("Del ajuste"), QString());
  cmbIVANota_->addItem(QStringLiteral("16 %"), QStringLiteral("16"));
  cmbIVANota_->addItem(QStringLiteral("8 %"), QStringLiteral("8"));
  cmbIVANota_->addItem(QStringLiteral("0 %"), QStringLiteral("0"));
  cmbIVANota_->addItem(QStringLiteral("Exento"), QStringLiteral("exento"));
  cmbIVANota_->setToolTip(
      QStringLiteral("IVA de esta parte de la nota. Una nota con varias tasas va en un renglón "
                     "por tasa con el mismo número. \"Del ajuste\": el de global.iva."));
  lp->addWidget(lblIVANota_, 0, 8);
  lp->addWidget(cmbIVANota_, 0, 9);
  lp->addWidget(btnAgregar_, 0, 10);
  lp->addWidget(new QLabel(QStringLiteral("Descripción:")), 1, 0, Qt::AlignTop);
  lp->addWidget(mmoDescripcion_, 1, 1, 1, 10);
  lp->setColumnStretch(11, 1);
  raiz->addWidget(producto);

  // The grid: the fixed header row is the table's header, data row n is
  // table row n - 1; columns 8 to 14 hidden.
  grdProductos_ = new QTableWidget(0, kColumnasVentana);
  grdProductos_->setObjectName("grdProductos");
  QStringList encabezados;
  // Headers in logical order: grid.h's columns first, then the four of the window, matching
  // kColDescuento onward.
  for (const char* e : facturacion::kEncabezadosGrid) encabezados << QString::fromUtf8(e);
  for (const char* e : kEncabezadosImpuestos) encabezados << QString::fromUtf8(e);
  grdProductos_->setHorizontalHeaderLabels(encabezados);
  grdProductos_->verticalHeader()->setVisible(false);
  grdProductos_->horizontalHeader()->setFixedHeight(facturacion::kAltoEncabezadoGrid);
  grdProductos_->horizontalHeader()->setStretchLastSection(false);
  for (int col = 0; col < facturacion::kColumnasGrid; ++col) {
    // Widths are set only for the columns kAnchosGrid lists.
    if (col < static_cast<int>(facturacion::kAnchosGrid.size())) {
      grdProductos_->setColumnWidth(col, facturacion::kAnchosGrid[static_cast<size_t>(col)]);
    }
    // The loop covers only grid.h's columns; the four tax columns added here stay visible.
    grdProductos_->setColumnHidden(col, col >= 8);
  }
  // A line's subtotal is after its discount (the base of its taxes); the
  // document's SubTotal, in the totals, is before the discounts.
  grdProductos_->horizontalHeaderItem(facturacion::kColSubtotal)
      ->setToolTip(QStringLiteral("Importe menos descuento del renglón: la base de sus "
                                  "impuestos. El Subtotal de los totales es antes de "
                                  "descuentos, como en el comprobante."));
  // The discount before the subtotal, the other taxes after the IVA.
  QHeaderView* cabecera = grdProductos_->horizontalHeader();
  // moveSection changes only the visual order, so items are still set by logical column. The
  // discount goes to where Subtotal was, pushing Subtotal one place right.
  cabecera->moveSection(cabecera->visualIndex(kColDescuento),
                        cabecera->visualIndex(facturacion::kColSubtotal));
  // Each column is inserted right after IVA, so after RetISR, RetIVA and IEPS in turn the order
  // reads IVA, IEPS, Ret. IVA, Ret. ISR.
  for (int col : {kColRetISR, kColRetIVA, kColIEPS}) {
    cabecera->moveSection(cabecera->visualIndex(col),
                          cabecera->visualIndex(facturacion::kColIVA) + 1);
  }
  for (int col = kColDescuento; col < kColumnasVentana; ++col) {
    // 76 pixels for the discount and 66 for each of the three taxes.
    grdProductos_->setColumnWidth(col, col == kColDescuento ? 76 : 66);
  }
  grdProductos_->horizontalHeader()->setSectionResizeMode(facturacion::kColDescripcion,
                                                          QHeaderView::Stretch);
  // Cells cannot be edited; the check column still toggles because MostrarGrid makes its items
  // user-checkable.
  grdProductos_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdProductos_->setSelectionMode(QAbstractItemView::SingleSelection);
  grdProductos_->setMinimumHeight(170);
  raiz->addWidget(grdProductos_, 1);

  // Under the grid: removal, certificate, totals.
  auto* pie = new QHBoxLayout;
  auto* izquierda = new QVBoxLayout;
  btnEliminar_ = Boton("btnEliminar", "Quitar Líneas");
  btnEliminar_->setToolTip(QStringLiteral("Quita los renglones marcados"));
  auto* quitar = new QHBoxLayout;
  quitar->addWidget(btnEliminar_);
  quitar->addStretch();
  izquierda->addLayout(quitar);
  auto* pnlDocElec = new QGroupBox(QStringLiteral("Certificado de sello digital"));
  pnlDocElec->setObjectName("pnlDocElec");
  auto* ld = new QGridLayout(pnlDocElec);
  edtNumCertificado_ = Edit("edtNumCertificado", 0, true);
  edtIniciaVigencia_ = Edit("edtIniciaVigencia", 0, true);
  edtFinVigencia_ = Edit("edtFinVigencia", 0, true);
  ld->addWidget(new QLabel(QStringLiteral("Número:")), 0, 0);
  ld->addWidget(edtNumCertificado_, 0, 1, 1, 3);
  // One row each: a validity names its zone ("31/12/2026 17:59:59
  // (America/Mexico_City)") and must show whole.
  ld->addWidget(new QLabel(QStringLiteral("Vigente desde:")), 1, 0);
  ld->addWidget(edtIniciaVigencia_, 1, 1, 1, 3);
  ld->addWidget(new QLabel(QStringLiteral("hasta:")), 2, 0);
  ld->addWidget(edtFinVigencia_, 2, 1, 1, 3);
  izquierda->addWidget(pnlDocElec);
  izquierda->addStretch();
  pie->addLayout(izquierda, 1);

  auto* pnlTotalFactura = new QGroupBox(QStringLiteral("Totales"));
  pnlTotalFactura->setObjectName("pnlTotalFactura");
  // The rows at the top, however many taxes there are.
  auto* columna = new QVBoxLayout(pnlTotalFactura);
  auto* lt = new QGridLayout;
  columna->addLayout(lt);
  columna->addStretch(1);
  edtSubtotalFac_ = Importe("edtSubtotalFac");
  edtSubtotalFac_->setToolTip(QStringLiteral("Suma de los importes antes de descuentos."));
  // pnlImpuestos_ holds the variable rows of discount and taxes between Subtotal and Total;
  // MostrarTotales rebuilds its grid layout whenever those rows change.
  pnlImpuestos_ = new QWidget;
  pnlImpuestos_->setObjectName("pnlImpuestos");
  auto* li = new QGridLayout(pnlImpuestos_);
  li->setContentsMargins(0, 0, 0, 0);
  edtTotalPagar_ = Importe("edtTotalPagar");
  QFont negrita = edtTotalPagar_->font();
  negrita.setBold(true);
  edtTotalPagar_->setFont(negrita);
  lt->addWidget(new QLabel(QStringLiteral("Subtotal:")), 0, 0, Qt::AlignRight);
  lt->addWidget(edtSubtotalFac_, 0, 1);
  lt->addWidget(pnlImpuestos_, 1, 0, 1, 2);
  lt->addWidget(new QLabel(QStringLiteral("Total a pagar:")), 2, 0, Qt::AlignRight);
  lt->addWidget(edtTotalPagar_, 2, 1);
  pnlTotalFactura->setMinimumWidth(300);
  pie->addWidget(pnlTotalFactura);
  raiz->addLayout(pie);

  // The total in words, selectable so it can be copied.
  pnlTotalaPagarLetra_ = new QLabel;
  pnlTotalaPagarLetra_->setObjectName("pnlTotalaPagarLetra");
  pnlTotalaPagarLetra_->setFrameShape(QFrame::StyledPanel);
  pnlTotalaPagarLetra_->setAlignment(Qt::AlignCenter);
  pnlTotalaPagarLetra_->setWordWrap(true);
  pnlTotalaPagarLetra_->setMinimumHeight(30);
  pnlTotalaPagarLetra_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  raiz->addWidget(pnlTotalaPagarLetra_);

  // An invoice the last save left unfinished: shown until it is completed.
  lblPendiente_ = new QLabel;
  lblPendiente_->setObjectName("lblPendiente");
  lblPendiente_->setWordWrap(true);
  lblPendiente_->setStyleSheet(
      "background: #fff3cd; color: #7a4b00; border: 1px solid #e0b040; padding: 6px;"
      " font-weight: bold;");
  lblPendiente_->setVisible(false);
  raiz->addWidget(lblPendiente_);

  auto* botones = new QHBoxLayout;
  btnGuardar_ = Boton("btnGuardar", "Guardar");
  btnGuardar_->setMinimumWidth(120);
  QFont guardar = btnGuardar_->font();
  guardar.setBold(true);
  btnGuardar_->setFont(guardar);
  // Completar is visible only while an invoice is pending, and it takes the place of Guardar.
  btnCompletar_ = Boton("btnCompletar", "Completar");
  btnCompletar_->setMinimumWidth(120);
  btnCompletar_->setFont(guardar);
  btnCompletar_->setToolTip(
      QStringLiteral("Termina la factura pendiente: la envía de nuevo al PAC (o usa el timbre ya "
                     "recibido), registra el timbre y hace el PDF. No guarda otra factura."));
  btnCompletar_->setVisible(false);
  btnGuardarError_ = Boton("btnGuardarError", "Guardar petición para soporte…");
  btnGuardarError_->setToolTip(
      QStringLiteral("Guarda la petición de timbrado y la respuesta del PAC en la carpeta que "
                     "elija, para enviarlas a soporte (sin la contraseña del PAC)."));
  // Shown by MostrarPantalla when the last emission asks for its request to be kept.
  btnGuardarError_->setVisible(false);
  // The "&" gives Alt+L and Alt+S as shortcuts.
  btnLimpiar_ = Boton("btnLimpiar", "&Limpiar pantalla");
  btnSalir_ = Boton("btnSalir", "&Salir");
  botones->addWidget(btnGuardar_);
  botones->addWidget(btnCompletar_);
  botones->addWidget(btnGuardarError_);
  botones->addStretch();
  botones->addWidget(btnLimpiar_);
  botones->addWidget(btnSalir_);
  raiz->addLayout(botones);

  // Keyboard: the order of a clerk's work; Enter moves on (see the handlers)
  // and presses a focused button.
  QWidget* orden[] = {edtRFCCliente_, edtNomCliente_, chkGlobal_,     cmbPeriodicidad_,
                      cmbMeses_,      cmbAnio_,       cmbUsoCFDI_,    cmbMetodoPago_,
                      cmbFormaPago_,  cmbMoneda_,     edtTipoCambio_, edtCondiciones_,
                      edtProducto_,   edtCantidad_,   edtPrecio_,     edtDescuento_,
                      cmbIVANota_,    btnAgregar_,    grdProductos_,  btnEliminar_,
                      btnGuardar_,    btnCompletar_,  btnLimpiar_,    btnSalir_};
  // Chaining each widget to the next sets Tab to follow the array. The three buttons set to click
  // focus below are left out of Tab.
  for (size_t i = 1; i < std::size(orden); ++i) setTabOrder(orden[i - 1], orden[i]);
  btnMostrarDatos_->setFocusPolicy(Qt::ClickFocus);
  btnReciboPago_->setFocusPolicy(Qt::ClickFocus);
  btnBuscarProducto_->setFocusPolicy(Qt::ClickFocus);
  for (QPushButton* b :
       {btnGuardar_, btnAgregar_, btnEliminar_, btnLimpiar_, btnSalir_, btnMostrarDatos_,
        btnGuardarError_, btnCompletar_, btnReciboPago_, btnBuscarProducto_}) {
    // Enter on any of these buttons clicks it, through eventFilter.
    b->installEventFilter(this);
  }

  // Enter in each field runs that field's step; Enter in the discount only moves to Agregar, which
  // then takes Enter itself.
  connect(edtRFCCliente_, &QLineEdit::returnPressed, this, [this] { edtRFCClienteKeyPress(); });
  connect(edtNomCliente_, &QLineEdit::returnPressed, this, [this] { edtNomClienteKeyPress(); });
  connect(edtProducto_, &QLineEdit::returnPressed, this, [this] { edtProductoKeyPress(); });
  connect(edtCantidad_, &QLineEdit::returnPressed, this, [this] { edtCantidadKeyPress(); });
  connect(edtPrecio_, &QLineEdit::returnPressed, this, [this] { edtPrecioKeyPress(); });
  connect(edtDescuento_, &QLineEdit::returnPressed, this, [this] { btnAgregar_->setFocus(); });
  // The exchange rate is for a currency other than MXN.
  connect(cmbMoneda_, &QComboBox::currentIndexChanged, this, [this] {
    // MXN needs no exchange rate, so the field is emptied and disabled.
    const bool extranjera = cmbMoneda_->currentData().toString() != "MXN";
    if (!extranjera) edtTipoCambio_->clear();
    edtTipoCambio_->setEnabled(extranjera);
    // The figures in the currency's decimals, as the document rounds them.
    if (mostrando_pantalla_) return;
    // The screen is read first so that Recalcular takes the new currency from pantalla_; only the
    // grid and totals are redrawn, not the whole screen.
    LeerPantalla();
    Recalcular();
    MostrarGrid();
    MostrarTotales();
  });
  // clicked, not toggled: setChecked in MostrarPantalla emits no click, so only the clerk's click
  // runs chkGlobalClick.
  connect(chkGlobal_, &QCheckBox::clicked, this, [this](bool marcada) { chkGlobalClick(marcada); });
  // No month is asked for, so LlenarMeses picks the one of the run's date in the new periodicity.
  connect(cmbPeriodicidad_, &QComboBox::currentIndexChanged, this, [this] { LlenarMeses(""); });
  connect(btnAgregar_, &QPushButton::clicked, this, [this] { btnAgregarClick(); });
  connect(btnEliminar_, &QPushButton::clicked, this, [this] { btnEliminarClick(); });
  connect(btnLimpiar_, &QPushButton::clicked, this, [this] { btnLimpiarClick(); });
  connect(btnMostrarDatos_, &QPushButton::clicked, this, [this] { btnMostrarDatosClick(); });
  connect(btnReciboPago_, &QPushButton::clicked, this, [this] { btnReciboPagoClick(); });
  connect(btnBuscarProducto_, &QPushButton::clicked, this, [this] { btnBuscarProductoClick(); });
  // The usual terms shown are those of the customer looked up for the RFC
  // on screen; the form an empty choice stands for follows the method.
  connect(edtRFCCliente_, &QLineEdit::textChanged, this, [this] { MostrarHabituales(); });
  connect(cmbMetodoPago_, &QComboBox::currentIndexChanged, this, [this] { MostrarHabituales(); });
  connect(btnSalir_, &QPushButton::clicked, this, [this] { btnSalirClick(); });
  connect(btnGuardar_, &QPushButton::clicked, this, [this] { btnGuardarClick(); });
  connect(btnGuardarError_, &QPushButton::clicked, this, [this] { btnGuardarErrorClick(); });
  connect(btnCompletar_, &QPushButton::clicked, this, [this] { btnCompletarClick(); });
  // A checkbox change is kept in marcadas_ by row. Changes made while MostrarGrid builds the items
  // are ignored, and so is the empty row shown with no lines, since it has no entry.
  connect(grdProductos_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (mostrando_ || item->column() != facturacion::kColCheck) return;
    const auto row = static_cast<size_t>(item->row());
    if (row < marcadas_.size()) marcadas_[row] = item->checkState() == Qt::Checked;
  });
  resize(1040, 740);
}

// Only Enter on a watched button is handled here, and it is consumed; every other event goes on to
// the base class.
bool VentanaFactura::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::KeyPress) {
    auto* tecla = static_cast<QKeyEvent*>(evento);
    auto* boton = qobject_cast<QPushButton*>(objeto);
    if (boton && (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)) {
      boton->click();
      return true;
    }
  }
  return QWidget::eventFilter(objeto, evento);
}

// Both pointers are kept, not owned, and must outlive the window. The receipt button needs the
// database and is off for a global invoice.
void VentanaFactura::UsarBaseDeDatos(db::Database& bd, const util::Clock& reloj) {
  bd_ = &bd;
  reloj_ = &reloj;
  btnReciboPago_->setEnabled(!Global());
}

// Runs the form once with an empty argument before anything is drawn; an error it reports is
// shown, but the window is still filled and focus goes to the RFC.
void VentanaFactura::Iniciar() {
  form_.Correr(c_, "");
  if (c_.estado.control.HayError) prompt_.Mostrar(c_.estado.control.Mensajes);
  Recalcular();
  MostrarPantalla();
  edtRFCCliente_->setFocus();
}

// The only copy from widgets into pantalla_. Lists give their item data, the key, with "" for a
// heading. The description is not read: it is read-only and set only from a product lookup.
void VentanaFactura::LeerPantalla() {
  auto& p = pantalla_;
  // The RFC as the SAT writes it, whatever case it was typed in.
  p.edtRFCCliente = facturacion::RFCEnMayusculas(S(edtRFCCliente_->text()));
  p.edtNomCliente = S(edtNomCliente_->text());
  p.edtProducto = S(edtProducto_->text());
  p.edtCantidad = S(edtCantidad_->text());
  p.edtPrecio = S(edtPrecio_->text());
  p.edtDescuento = S(edtDescuento_->text());
  p.cmbUsoCFDI = S(cmbUsoCFDI_->currentData().toString());
  p.cmbMetodoPago = S(cmbMetodoPago_->currentData().toString());
  p.cmbFormaPago = S(cmbFormaPago_->currentData().toString());
  p.cmbMoneda = S(cmbMoneda_->currentData().toString());
  p.edtTipoCambio = S(edtTipoCambio_->text());
  p.edtCondiciones = S(edtCondiciones_->text());
  p.chkGlobal = chkGlobal_->isChecked();
  p.cmbPeriodicidad = S(cmbPeriodicidad_->currentData().toString());
  p.cmbMeses = S(cmbMeses_->currentData().toString());
  p.cmbAnio = S(cmbAnio_->currentData().toString());
  p.cmbIVANota = S(cmbIVANota_->currentData().toString());
}

void VentanaFactura::LlenarMeses(const std::string& mes) {
  const bool bimestral =
      S(cmbPeriodicidad_->currentData().toString()) == facturacion::kPeriodicidadBimestral;
  // Blocked so that clearing and refilling the list do not emit changes.
  const QSignalBlocker bloqueo(cmbMeses_);
  cmbMeses_->clear();
  for (const sat::Fila& f : sat::Catalogos::Sat()["cfdi_40_meses"].Filas()) {
    const std::string id(f["id"]);
    // A string comparison of the ids: bimonthly periods keep the ids from "13" up, and every other
    // periodicity keeps the ones below.
    if ((id >= "13") != bimestral) continue;
    cmbMeses_->addItem(Q(id + " - " + std::string(f["texto"])), Q(id));
  }
  std::string elegido = mes;
  // With no month asked for, the run's month is taken: month 4 gives "04", or "14" when bimonthly
  // (13 + (4 - 1) / 2). With no date set, Elegir takes the first item.
  if (elegido.empty() && c_.fecha.month > 0) {
    const int m = bimestral ? 13 + (c_.fecha.month - 1) / 2 : c_.fecha.month;
    elegido = (m < 10 ? "0" : "") + std::to_string(m);
  }
  Elegir(cmbMeses_, elegido);
}

void VentanaFactura::MostrarPantalla() {
  // The lists' signals while they are set are not the clerk's choices.
  mostrando_pantalla_ = true;
  const auto& p = pantalla_;
  const auto& s = c_.estado;
  const auto& f = c_.fecha;
  // The run's date and time, shown but not editable.
  dtpFecha_->setDateTime(
      QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second)));
  // The folio as the invoice carries it: the series with the number.
  edtNumFactura_->setText(Q(
      pendiente_.empty() ? util::Trim(s.folio.Serie) + util::Trim(c_.numero_factura) : pendiente_));
  // May overwrite the number just shown with a fresh read from the database; it does nothing while
  // pending.
  RefrescarNumero();
  edtRFCCliente_->setText(Q(p.edtRFCCliente));
  edtNomCliente_->setText(Q(p.edtNomCliente));
  edtProducto_->setText(Q(p.edtProducto));
  mmoDescripcion_->setPlainText(Q(p.mmoDescripcion));
  edtCantidad_->setText(Q(p.edtCantidad));
  edtPrecio_->setText(Q(p.edtPrecio));
  edtDescuento_->setText(Q(p.edtDescuento));
  Elegir(cmbUsoCFDI_, p.cmbUsoCFDI);
  Elegir(cmbMetodoPago_, p.cmbMetodoPago);
  Elegir(cmbFormaPago_, p.cmbFormaPago);
  Elegir(cmbMoneda_, p.cmbMoneda);
  edtTipoCambio_->setText(Q(p.edtTipoCambio));
  edtTipoCambio_->setEnabled(p.cmbMoneda != "MXN");
  edtCondiciones_->setText(Q(p.edtCondiciones));
  // A global invoice: the general public, its period, sales notes for lines.
  const bool global = p.chkGlobal;
  chkGlobal_->setChecked(global);
  bool sin_lineas = true;
  // No lines, or only blank ones, counts as none, so the global checkbox is enabled then.
  for (const facturacion::LineaFactura& l : s.lineas) sin_lineas &= facturacion::LineaEnBlanco(l);
  // Products and notes never share an invoice.
  chkGlobal_->setEnabled(sin_lineas);
  {
    const QSignalBlocker bloqueo(cmbPeriodicidad_);
    // Blocked so the month list is filled once, below, with the month on screen; "01" when none is
    // chosen.
    Elegir(cmbPeriodicidad_, p.cmbPeriodicidad.empty() ? "01" : p.cmbPeriodicidad);
  }
  LlenarMeses(p.cmbMeses);
  cmbAnio_->clear();
  // The run's year and the one before, the current one first, so Elegir falls back to it; there
  // are no years when no date is set.
  if (f.year > 0) {
    for (int anio : {f.year, f.year - 1}) {
      cmbAnio_->addItem(Q(std::to_string(anio)), Q(std::to_string(anio)));
    }
  }
  Elegir(cmbAnio_, p.cmbAnio);
  for (QWidget* w : {cmbPeriodicidad_, cmbMeses_, cmbAnio_}) w->setEnabled(global);
  for (QLineEdit* e : {edtRFCCliente_, edtNomCliente_}) {
    // The read-only state is changed, and the style polished again, only when it differs.
    if (e->isReadOnly() == global) continue;
    e->setReadOnly(global);
    // The style sheet's grey of a read-only field follows the change.
    e->style()->unpolish(e);
    e->style()->polish(e);
  }
  grdProductos_->horizontalHeaderItem(facturacion::kColClave)
      ->setText(global ? QStringLiteral("Nota")
                       : QString::fromUtf8(facturacion::kEncabezadosGrid[facturacion::kColClave]));
  btnMostrarDatos_->setEnabled(!global);
  btnReciboPago_->setEnabled(!global && bd_ != nullptr);
  // For a global invoice, use and method are forced to their constants, conditions are cleared and
  // the quantity is "1", overriding what pantalla_ held; the fields are then disabled.
  if (global) {
    Elegir(cmbUsoCFDI_, facturacion::kUsoPublicoEnGeneral);
    Elegir(cmbMetodoPago_, facturacion::kMetodoGlobal);
    edtCondiciones_->clear();
    edtCantidad_->setText(QStringLiteral("1"));
  }
  for (QWidget* w : {static_cast<QWidget*>(cmbUsoCFDI_), static_cast<QWidget*>(cmbMetodoPago_),
                     static_cast<QWidget*>(edtCondiciones_), static_cast<QWidget*>(edtCantidad_)}) {
    w->setEnabled(!global);
  }
  pnlProducto_->setTitle(global ? QStringLiteral("Nota de venta") : QStringLiteral("Producto"));
  lblClave_->setText(global ? QStringLiteral("Nota:") : QStringLiteral("Clave:"));
  lblPrecio_->setText(global ? QStringLiteral("Importe:") : QStringLiteral("Precio:"));
  // Qt truncates text longer than the new maximum when the length shrinks back to 13.
  edtProducto_->setMaxLength(global ? 100 : 13);
  Elegir(cmbIVANota_, p.cmbIVANota);
  lblIVANota_->setVisible(global);
  cmbIVANota_->setVisible(global);
  edtProducto_->setToolTip(global ? QStringLiteral("Número de la nota de venta (ticket).")
                                  : QString());
  edtPrecio_->setToolTip(global ? QStringLiteral("Importe de la nota antes de impuestos.")
                                : QString());
  btnBuscarProducto_->setEnabled(!global);
  MostrarTotales();
  MostrarHabituales();
  edtNumCertificado_->setText(Q(s.certificado.NoCertificado));
  edtIniciaVigencia_->setText(Q(s.certificado.VigenciaDesde));
  // The cursor goes to the start so that a long validity shows its beginning.
  edtIniciaVigencia_->setCursorPosition(0);
  edtFinVigencia_->setText(Q(s.certificado.VigenciaHasta));
  edtFinVigencia_->setCursorPosition(0);
  btnGuardarError_->setVisible(s.emision.GuardarPeticion);
  MostrarGrid();
  // Runs after the enabling above so that the lock of a pending invoice holds over it.
  MostrarPendiente();
  // Cleared only now, so the currency change emitted by Elegir above did not recalculate.
  mostrando_pantalla_ = false;
}

void VentanaFactura::MostrarTotales() {
  // The rows are the discount, when it is not zero, then one per tax the document carries.
  const facturacion::TotalesDocumento t = facturacion::TotalesDelDocumento(c_.estado);
  std::vector<std::pair<std::string, std::string>> filas;
  if (t.Descuento != util::Currency{}) filas.emplace_back("Descuento", Cifra(t.Descuento));
  for (const facturacion::ImpuestoCfdi& i : t.impuestos) {
    // An exempt transfer has no amount: the word says so.
    filas.emplace_back(facturacion::NombreImpuesto(i),
                       i.Importe ? Cifra(*i.Importe) : std::string("—"));
  }
  std::vector<std::string> nombres;
  for (const auto& f : filas) nombres.push_back(f.first);
  auto* li = static_cast<QGridLayout*>(pnlImpuestos_->layout());
  // The widgets are rebuilt only when the list of row names changes; otherwise only the amounts
  // are set again below.
  if (nombres != filas_impuestos_) {
    // Other rows: built again.
    while (QLayoutItem* item = li->takeAt(0)) {
      // Both the widget and the layout item are owned here once taken out of the layout.
      delete item->widget();
      delete item;
    }
    for (size_t i = 0; i < filas.size(); ++i) {
      auto* etiqueta = new QLabel(Q(filas[i].first + ":"));
      etiqueta->setObjectName(Q("lblTotales" + std::to_string(i)));
      QLineEdit* importe = Importe(("edtTotales" + std::to_string(i)).c_str());
      li->addWidget(etiqueta, static_cast<int>(i), 0, Qt::AlignRight);
      li->addWidget(importe, static_cast<int>(i), 1);
      // Shown now, not when the event loop next runs.
      etiqueta->show();
      importe->show();
    }
    li->setColumnStretch(1, 1);
    filas_impuestos_ = nombres;
    // The labels of the panel's rows and of these in one column.
    int ancho = fontMetrics().horizontalAdvance(QStringLiteral("Total a pagar:"));
    for (const std::string& n : nombres) {
      ancho = std::max(ancho, fontMetrics().horizontalAdvance(Q(n + ":")));
    }
    li->setColumnMinimumWidth(0, ancho);
    // The panel's parent is the Totales group, whose first layout item is the grid of Subtotal and
    // Total; its first column gets the same width.
    static_cast<QGridLayout*>(pnlImpuestos_->parentWidget()->layout()->itemAt(0)->layout())
        ->setColumnMinimumWidth(0, ancho);
  }
  for (size_t i = 0; i < filas.size(); ++i) {
    // Row i, column 1 is always the amount field built for row i, since the rows were built from
    // these same names.
    auto* importe = qobject_cast<QLineEdit*>(li->itemAtPosition(static_cast<int>(i), 1)->widget());
    importe->setText(Q(filas[i].second));
  }
  // Without a discount or a tax the panel is hidden, leaving Subtotal above Total.
  pnlImpuestos_->setVisible(!filas.empty());
  edtSubtotalFac_->setText(Q(Cifra(t.SubTotal)));
  edtTotalPagar_->setText(Q(Cifra(t.Total)));
  // simplified() collapses line breaks and repeated spaces of the total in words.
  pnlTotalaPagarLetra_->setText(Q(c_.estado.importes.TotalLetra).simplified());
}

void VentanaFactura::MostrarHabituales() {
  const facturacion::Cliente& k = c_.estado.cliente;
  const bool global = chkGlobal_->isChecked();
  // The customer on screen, as last looked up; a global invoice's is the
  // general public's.
  const bool con_cliente =
      k.IDCliente > 0 &&
      util::Trim(k.RFCCliente) == facturacion::RFCEnMayusculas(S(edtRFCCliente_->text()));
  if (!con_cliente && !global) {
    cmbUsoCFDI_->setItemText(0, QStringLiteral("Habitual del cliente (si no, G03)"));
    cmbMetodoPago_->setItemText(0, QStringLiteral("Habitual del cliente (si no, PUE)"));
    cmbFormaPago_->setItemText(0, QStringLiteral("Habitual del cliente (si no, 03; con PPD, 99)"));
    return;
  }
  facturacion::Terminos pedidos;
  pedidos.metodo = S(cmbMetodoPago_->currentData().toString());
  if (global) pedidos.global = "01";  // any periodicity: a global invoice
  // A global invoice without a matching customer is chosen with an empty customer, so its texts
  // read "Sin habitual: ".
  const facturacion::Cliente cliente = con_cliente ? k : facturacion::Cliente{};
  const facturacion::TerminosElegidos t = facturacion::ElegirTerminos(pedidos, cliente);
  // The customer's usual value when it is the one taken, else why another.
  auto texto = [](const std::string& habitual, const std::string& elegido, const char* otro) {
    return Q((util::Trim(habitual) == elegido ? std::string("Habitual: ") : std::string(otro)) +
             elegido);
  };
  cmbUsoCFDI_->setItemText(0, texto(cliente.UsoCFDIHabitual, t.uso, "Sin habitual: "));
  cmbMetodoPago_->setItemText(0, texto(cliente.MetodoPagoHabitual, t.metodo, "Sin habitual: "));
  // With PPD and the form "por definir", the form is explained by the method: "Con PPD: " followed
  // by that form.
  cmbFormaPago_->setItemText(
      0, texto(cliente.FormaPagoHabitual, t.forma,
               t.metodo == "PPD" && t.forma == facturacion::kFormaPorDefinir ? "Con PPD: "
                                                                             : "Sin habitual: "));
}

void VentanaFactura::RefrescarNumero() {
  // Never while a save runs: its questions' dialogs activate the window
  // again, and the save's number is its own.
  if (bd_ == nullptr || ocupada_ || !pendiente_.empty() || c_.estado.folio.Serie.empty()) return;
  try {
    // The number read is kept in the run as well as shown, so the screen and c_ agree.
    c_.numero_factura = std::to_string(facturacion::SiguienteNumeroFactura(*bd_, c_.estado));
  } catch (const std::exception&) {
    // The number shown stays; the save takes the right one anyway.
    return;
  }
  edtNumFactura_->setText(Q(util::Trim(c_.estado.folio.Serie) + util::Trim(c_.numero_factura)));
}

void VentanaFactura::changeEvent(QEvent* evento) {
  // Each time the window becomes active the next number is read again, since another program may
  // have issued one meanwhile.
  if (evento->type() == QEvent::ActivationChange && isActiveWindow()) RefrescarNumero();
  QWidget::changeEvent(evento);
}

void VentanaFactura::btnBuscarProductoClick() {
  if (bd_ == nullptr || Global()) return;
  // The catalogue is read once per dialog, each letter typed filters it.
  db::Database& bd = *bd_;
  // Shared so that every copy of the search callback shares one cache; the first search, made when
  // the dialog opens, reads the whole catalogue, and later ones only filter it.
  auto catalogo = std::make_shared<std::optional<std::vector<db::Producto>>>();
  // The database is captured by reference and must outlive the dialog.
  auto buscar = [&bd, catalogo](const std::string& texto, size_t limite, bool* mas) {
    if (!*catalogo) *catalogo = db::Productos(bd);
    return db::FiltrarProductos(**catalogo, texto, limite, mas);
  };
  auto elegir = [this](const db::Producto& p) {
    // The screen is read first, so what else is typed survives being written back.
    LeerPantalla();
    pantalla_.edtProducto = util::Trim(p.claveproducto);
    // The product is cleared before the lookup, so a key with no product leaves an empty
    // description.
    c_.estado.producto = facturacion::ProductoActual{};
    etapas_.BuscarProducto(c_, pantalla_.edtProducto);
    pantalla_.mmoDescripcion = c_.estado.producto.Descripcion;
    // A price already typed is kept; only an empty one takes the catalogue price, written as typed
    // prices are.
    if (util::Trim(pantalla_.edtPrecio).empty()) {
      pantalla_.edtPrecio = FormatoCaptura(util::FormatAmount(p.precio));
    }
    edtProducto_->setText(Q(pantalla_.edtProducto));
    mmoDescripcion_->setPlainText(Q(pantalla_.mmoDescripcion));
    edtPrecio_->setText(Q(pantalla_.edtPrecio));
    edtCantidad_->setFocus();
  };
  // The dialog opens searching the key already typed in the product field.
  auto* dialogo = new DialogoProductos(buscar, elegir, util::Trim(S(edtProducto_->text())), this);
  // Window-modal and deleted when closed; open() returns at once, so the choice arrives later
  // through elegir while the window is still up.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->setWindowModality(Qt::WindowModal);
  dialogo->open();
}

void VentanaFactura::MostrarPendiente() {
  const bool pendiente = !pendiente_.empty();
  if (pendiente) {
    const facturacion::ResultadosEmision& e = c_.estado.emision;
    const char* falta = "enviada al PAC, puede estar timbrada";
    // Stamped, or sent with a stamped XML already saved, means the stamp is left to register;
    // registered means it is left to finish; any other state says it was sent and may be stamped.
    if (e.Estado == facturacion::EstadoEmision::timbrada ||
        (e.Estado == facturacion::EstadoEmision::enviada && !e.RutaXMLTimbrado.empty())) {
      falta = "timbrada, falta registrar el timbre";
    } else if (e.Estado == facturacion::EstadoEmision::registrada) {
      falta = "timbrada, falta terminarla";
    }
    lblPendiente_->setText(
        Q(pendiente_ + " pendiente: " + falta +
          ". Pulse Completar para terminarla; sus productos no se guardan otra vez."));
  }
  lblPendiente_->setVisible(pendiente);
  btnCompletar_->setVisible(pendiente);
  // Nothing of the pending invoice may be changed or saved as a new one.
  for (QWidget* w : {pnlCliente_, static_cast<QWidget*>(pnlProducto_), pnlTerminos_,
                     static_cast<QWidget*>(grdProductos_), static_cast<QWidget*>(btnEliminar_),
                     static_cast<QWidget*>(btnGuardar_), static_cast<QWidget*>(btnLimpiar_)}) {
    w->setEnabled(!pendiente);
  }
}

void VentanaFactura::MostrarGrid() {
  const std::vector<facturacion::LineaFactura>& lineas = c_.estado.lineas;
  // Marks of existing lines are kept, and new lines start unmarked.
  marcadas_.resize(lineas.size(), false);
  // Set while items are created, so itemChanged does not write the marks back.
  mostrando_ = true;
  // Without lines the grid shows one empty row, ready for the first.
  const int filas = lineas.empty() ? 1 : static_cast<int>(lineas.size());
  grdProductos_->setRowCount(filas);
  for (int row = 0; row < filas; ++row) {
    std::array<std::string, facturacion::kColumnasGrid> celdas;
    // The empty placeholder row is never marked.
    const bool marcada = !lineas.empty() && marcadas_[static_cast<size_t>(row)];
    if (!lineas.empty()) {
      const facturacion::LineaFactura& l = lineas[static_cast<size_t>(row)];
      celdas[facturacion::kColClave] = l.Clave;
      celdas[facturacion::kColDescripcion] = l.Descripcion;
      celdas[facturacion::kColCantidad] = l.Cantidad;
      celdas[facturacion::kColPrecio] = l.Precio;
      celdas[facturacion::kColSubtotal] = Celda(l.importes.Subtotal);
      // A line at 0 % carries its IVA of 0.00; an exempt one carries none.
      celdas[facturacion::kColIVA] = l.importes.EsExenta     ? "Exento"
                                     : l.importes.EsTasaCero ? Cifra(l.importes.IVA)
                                                             : Celda(l.importes.IVA);
      celdas[facturacion::kColTotal] = Celda(l.importes.Total);
      // The hidden columns carry the catalogue ids of the line.
      celdas[facturacion::kColIDProducto] = std::to_string(l.IDProducto);
      celdas[facturacion::kColIDCuentaContable] = std::to_string(l.IDCuentaVentas);
      celdas[facturacion::kColIDClaveProdServ] = std::to_string(l.IDCatProdServ);
      celdas[facturacion::kColIDClaveUnidad] = std::to_string(l.IDCatClaveUnidad);
      celdas[facturacion::kColUnidadMed] = l.NomUnidad;
      celdas[facturacion::kColCveUnidadMed] = l.ClaveUnidad;
      celdas[facturacion::kColCveProdServ] = l.ClaveProdServ;
    }
    std::array<std::string, kColumnasVentana - kColDescuento> impuestos;
    if (!lineas.empty()) {
      const facturacion::ImportesLinea& i = lineas[static_cast<size_t>(row)].importes;
      // Zero amounts are left blank, so a line without discount or other taxes shows empty cells.
      impuestos = {Celda(i.Descuento), Celda(i.IEPS), Celda(i.RetIVA), Celda(i.RetISR)};
    }
    for (int col = 0; col < kColumnasVentana; ++col) {
      // The first columns come from the grid's cells, and the last four from the line's discount
      // and other taxes.
      const std::string& texto = col < kColDescuento
                                     ? celdas[static_cast<size_t>(col)]
                                     : impuestos[static_cast<size_t>(col - kColDescuento)];
      auto* item = new QTableWidgetItem(Q(texto));
      if (col == facturacion::kColCheck) {
        // The check column can be ticked but not selected; every other cell can be selected but
        // not edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(marcada ? Qt::Checked : Qt::Unchecked);
      } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      }
      // Quantity through Total, and the four extra columns, hold figures and are right-aligned.
      if ((col >= facturacion::kColCantidad && col <= facturacion::kColTotal) ||
          col >= kColDescuento) {
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      }
      // setItem replaces the cell's previous item, which the table deletes.
      grdProductos_->setItem(row, col, item);
    }
  }
  mostrando_ = false;
}

void VentanaFactura::Recalcular() {
  // The currency chosen, with its decimals: the figures are rounded as the
  // document's will be (the save sets them again from the same list).
  const std::string& moneda = pantalla_.cmbMoneda;
  // With no currency on screen the run keeps the currency and decimals it had.
  if (!moneda.empty()) {
    c_.estado.catalogos.CveMoneda = moneda;
    c_.estado.catalogos.DecimalesMoneda = facturacion::DecimalesDeMoneda(moneda);
  }
  // The figures are shown as they are; what is wrong in them is said by
  // "Guardar", which computes them again.
  (void)etapas_.CalcularTotales(c_);
}

std::string VentanaFactura::Cifra(util::Currency valor) const {
  // Amounts are rounded to the currency's decimals already (at most four).
  const int decimales = std::clamp(c_.estado.catalogos.DecimalesMoneda, 0, 4);
  // The raw value is in ten-thousandths: 12345678 is 1,234.5678, shown as "1,234.56" with two
  // decimals. The extra digits are cut, not rounded.
  const int64_t raw = valor.raw();
  const int64_t absoluto = raw < 0 ? -raw : raw;
  const std::string entera = std::to_string(absoluto / 10000);
  std::string texto = raw < 0 ? "-" : "";
  for (size_t i = 0; i < entera.size(); ++i) {
    if (i > 0 && (entera.size() - i) % 3 == 0) texto.push_back(',');
    texto.push_back(entera[i]);
  }
  if (decimales > 0) {
    // The fraction is padded to four digits first: a raw 10005 gives "0005", so "1.00".
    std::string fraccion = std::to_string(absoluto % 10000);
    fraccion.insert(0, 4 - fraccion.size(), '0');
    texto += "." + fraccion.substr(0, static_cast<size_t>(decimales));
  }
  return texto;
}

std::string VentanaFactura::Celda(util::Currency valor) const {
  // Zero shows as an empty cell; any other value as Cifra writes it.
  return valor == util::Currency{} ? std::string() : Cifra(valor);
}

bool VentanaFactura::LeerTerminos() {
  const Pantalla& p = pantalla_;
  facturacion::Terminos t;
  t.uso = p.cmbUsoCFDI;
  t.metodo = p.cmbMetodoPago;
  t.forma = p.cmbFormaPago;
  t.moneda = p.cmbMoneda;
  t.condiciones = util::Trim(p.edtCondiciones);
  t.global_iva = c_.terminos.global_iva;
  // Periodicity, months and year are taken only for a global invoice.
  if (p.chkGlobal) {
    // The terms of a global invoice are the run's: S01, PUE, no conditions.
    t.global = p.cmbPeriodicidad;
    t.meses = p.cmbMeses;
    t.anio = p.cmbAnio;
    t.uso.clear();
    t.metodo.clear();
    t.condiciones.clear();
  }
  const std::string tipo_cambio = util::Trim(p.edtTipoCambio);
  // The exchange rate is read only for a currency other than MXN.
  if (p.cmbMoneda != facturacion::kMonedaNacional && !tipo_cambio.empty()) {
    t.tipo_cambio = util::Decimal::Parse(tipo_cambio);
    // A rate that cannot be read, or is zero or less, stops here, and c_.terminos keeps its
    // earlier value.
    if (!t.tipo_cambio || *t.tipo_cambio <= util::Decimal{}) {
      prompt_.Mostrar("El tipo de cambio \"" + tipo_cambio +
                      "\" no es válido: escriba los pesos por unidad de " + p.cmbMoneda +
                      ", mayor que cero y con a lo más seis decimales (por ejemplo 17.254300).");
      edtTipoCambio_->setFocus();
      return false;
    }
  }
  // The run's terms are replaced only when all of them were read.
  c_.terminos = t;
  return true;
}

void VentanaFactura::BuscarCliente() {
  LeerPantalla();
  auto& k = c_.estado.cliente;
  // The customer is reset to the RFC alone, so a lookup that finds nothing leaves IDCliente at 0
  // and an empty name.
  k = facturacion::Cliente{};
  k.RFCCliente = util::Trim(pantalla_.edtRFCCliente);
  etapas_.BuscarCliente(c_, pantalla_.edtRFCCliente);
  // The name on screen becomes the one found, or empty when none is found.
  pantalla_.edtNomCliente = k.NomCliente;
  const bool hallado = k.IDCliente > 0;
  // The message appears only for a typed RFC that matches no customer; an empty RFC clears it.
  lblCliente_->setText(
      hallado || k.RFCCliente.empty()
          ? QString()
          : QStringLiteral("No hay un cliente con el RFC %1.").arg(Q(k.RFCCliente)));
  MostrarPantalla();
}

void VentanaFactura::edtRFCClienteKeyPress() {
  BuscarCliente();
  edtNomCliente_->setFocus();
}

void VentanaFactura::edtNomClienteKeyPress() {
  edtProducto_->setFocus();
}

void VentanaFactura::edtProductoKeyPress() {
  LeerPantalla();
  // A sales note is no product: its amount follows.
  if (Global()) {
    edtPrecio_->setFocus();
    return;
  }
  c_.estado.producto = facturacion::ProductoActual{};
  const std::string clave = util::Trim(pantalla_.edtProducto);
  etapas_.BuscarProducto(c_, clave);
  pantalla_.mmoDescripcion = c_.estado.producto.Descripcion;
  mmoDescripcion_->setPlainText(Q(pantalla_.mmoDescripcion));
  // A key no product has is said where its description would be.
  const bool hallado = c_.estado.producto.IDProducto > 0 || clave.empty();
  mmoDescripcion_->setPlaceholderText(
      hallado ? QString()
              : Q("No hay un producto con la clave \"" + clave +
                  "\": búsquelo con Buscar… (F4) por su clave o por palabras de su descripción."));
  // On an unknown key the focus stays on it, with the text selected to be typed over.
  if (!hallado) {
    edtProducto_->setFocus();
    edtProducto_->selectAll();
    return;
  }
  edtCantidad_->setFocus();
}

void VentanaFactura::edtCantidadKeyPress() {
  // Reads, recalculates and redraws, so the figures follow what is typed, then moves on.
  LeerPantalla();
  Recalcular();
  MostrarPantalla();
  edtPrecio_->setFocus();
}

void VentanaFactura::edtPrecioKeyPress() {
  LeerPantalla();
  Recalcular();
  MostrarPantalla();
  btnAgregar_->setFocus();
}

void VentanaFactura::btnAgregarClick() {
  LeerPantalla();
  auto& p = pantalla_;
  auto& lineas = c_.estado.lineas;
  const std::string clave = util::Trim(p.edtProducto);
  // The row number used in messages: a lone blank line counts as row 1, no lines give 1, and one
  // real line gives 2.
  const int renglon = lineas.size() == 1 && facturacion::LineaEnBlanco(lineas[0])
                          ? 1
                          : static_cast<int>(lineas.size()) + 1;
  // A value that is typed but cannot be read is named; a missing or negative
  // one asks for it.
  auto leer = [&](const std::string& texto, bool cantidad, double* valor) {
    *valor = 0;
    const std::string t = util::Trim(texto);
    // Empty, or starting with a minus, gives 0 and no message; the checks below that need more
    // than 0 then ask for the value.
    if (t.empty() || t[0] == '-') return true;
    std::string mensaje;
    std::optional<double> v = facturacion::LeerValorTexto(t, cantidad, renglon, &mensaje);
    if (!v) {
      prompt_.Mostrar(mensaje);
      (cantidad ? edtCantidad_ : edtPrecio_)->setFocus();
      return false;
    }
    *valor = *v;
    return true;
  };
  double cantidad = 0, precio = 0;
  // Quantity first: when it fails, the price is not read.
  if (!leer(p.edtCantidad, true, &cantidad) || !leer(p.edtPrecio, false, &precio)) return;
  // The discount is optional; typed, it must be an amount of zero or more.
  const std::string descuento = util::Trim(p.edtDescuento);
  if (!descuento.empty()) {
    const std::optional<double> d = facturacion::LeerNumero(descuento);
    if (!d || *d < 0) {
      prompt_.Mostrar("El descuento \"" + descuento + "\" del renglón " + std::to_string(renglon) +
                      " no es un importe: escriba cuánto se descuenta de la línea (por ejemplo "
                      "30.00) o déjelo vacío.");
      edtDescuento_->setFocus();
      return;
    }
  }
  if (Global()) {
    // A sales note: its number and amount as typed, no product looked up.
    if (clave.empty()) {
      prompt_.Mostrar("Capture el número de la nota de venta");
      edtProducto_->setFocus();
      return;
    }
    // !(precio > 0) is also true for a value that is not a number, which is then asked for again.
    if (!(precio > 0)) {
      prompt_.Mostrar("Capture el importe de la nota de venta, antes de impuestos");
      edtPrecio_->setFocus();
      return;
    }
    facturacion::LineaFactura nota;
    nota.Clave = clave;
    nota.Cantidad = "1";
    nota.Precio = FormatoCaptura(p.edtPrecio);
    nota.IVANota = p.cmbIVANota;
    if (!descuento.empty()) nota.Descuento = FormatoCaptura(descuento);
    // The note is added, then the form sets up the notes of the global invoice before the screen
    // is cleared.
    facturacion::AgregarLinea(lineas, std::move(nota));
    form_.PonerNotasGlobales(c_);
    Listo();
    return;
  }
  c_.estado.producto = facturacion::ProductoActual{};
  // The lookup runs before the checks; its result is used only after they pass.
  etapas_.BuscarProducto(c_, clave);
  const auto& prod = c_.estado.producto;
  if (clave.empty()) {
    prompt_.Mostrar("Capture la clave del producto");
    edtProducto_->setFocus();
    return;
  }
  if (!(cantidad > 0)) {
    prompt_.Mostrar("Capture la cantidad del producto");
    edtCantidad_->setFocus();
    return;
  }
  if (!(precio > 0)) {
    prompt_.Mostrar("Capture el precio del producto");
    edtPrecio_->setFocus();
    return;
  }
  if (prod.IDProducto <= 0) {
    prompt_.Advertir("No hay un producto con la clave \"" + clave +
                     "\" en el catálogo. Búsquelo con el botón Buscar… (o la tecla F4) por su "
                     "clave o por palabras de su descripción; si es nuevo, dé de alta el "
                     "producto con zorbel-admin productos importar.");
    edtProducto_->setFocus();
    edtProducto_->selectAll();
    return;
  }
  facturacion::LineaFactura linea;
  linea.Clave = clave;
  // Quantity and price are kept as typed, grouped and with at least two decimals.
  linea.Cantidad = FormatoCaptura(p.edtCantidad);
  linea.Precio = FormatoCaptura(p.edtPrecio);
  if (!descuento.empty()) linea.Descuento = FormatoCaptura(descuento);
  // The product found fills the line's catalogue data.
  facturacion::PonerProducto(linea, prod);
  facturacion::AgregarLinea(lineas, std::move(linea));
  Listo();
}

void VentanaFactura::Listo() {
  auto& p = pantalla_;
  // New lines start unmarked.
  marcadas_.resize(c_.estado.lineas.size(), false);
  Recalcular();
  // Ready for the next line.
  p.edtProducto.clear();
  p.mmoDescripcion.clear();
  p.edtCantidad.clear();
  p.edtPrecio.clear();
  p.edtDescuento.clear();
  p.cmbIVANota.clear();
  mmoDescripcion_->setPlaceholderText(QString());
  MostrarPantalla();
  edtProducto_->setFocus();
}

void VentanaFactura::btnEliminarClick() {
  // Read first, so what is typed survives the redraw.
  LeerPantalla();
  auto& lineas = c_.estado.lineas;
  // Sized to the lines, so each line has a mark to read.
  marcadas_.resize(lineas.size(), false);
  std::vector<facturacion::LineaFactura> quedan;
  for (size_t i = 0; i < lineas.size(); ++i) {
    // Unmarked lines are kept in their order; marked ones are dropped.
    if (!marcadas_[i]) quedan.push_back(std::move(lineas[i]));
  }
  lineas = std::move(quedan);
  // After removal no line is marked.
  marcadas_.assign(lineas.size(), false);
  Recalcular();
  MostrarPantalla();
}

void VentanaFactura::btnLimpiarClick() {
  // The form clears the run, then the screen, customer and control state are reset here as well.
  form_.Limpiar(c_);
  pantalla_ = Pantalla{};
  c_.estado.cliente = facturacion::Cliente{};
  c_.estado.control = facturacion::Control{};
  lblCliente_->clear();
  MostrarPantalla();
  edtRFCCliente_->setFocus();
}

void VentanaFactura::chkGlobalClick(bool marcada) {
  LeerPantalla();
  Pantalla& p = pantalla_;
  // Switching clears the terms and the line being entered; the RFC becomes the general public's
  // when checked and empty otherwise.
  p.chkGlobal = marcada;
  p.cmbUsoCFDI.clear();
  p.cmbMetodoPago.clear();
  p.edtCondiciones.clear();
  p.edtProducto.clear();
  p.mmoDescripcion.clear();
  p.edtCantidad.clear();
  p.edtPrecio.clear();
  p.edtDescuento.clear();
  p.edtRFCCliente = marcada ? facturacion::kRfcPublicoGeneral : "";
  p.edtNomCliente.clear();
  c_.estado.cliente = facturacion::Cliente{};
  lblCliente_->clear();
  // MostrarPantalla puts the RFC into its field first, because BuscarCliente reads it back from
  // the widget.
  MostrarPantalla();
  if (marcada) {
    // The general public's record, as the save finds it.
    BuscarCliente();
    edtProducto_->setFocus();
  } else {
    edtRFCCliente_->setFocus();
  }
}

void VentanaFactura::btnMostrarDatosClick() {
  BuscarCliente();
}

void VentanaFactura::btnSalirClick() {
  close();
}

void VentanaFactura::btnGuardarClick() {
  // A pending invoice can only be completed, never saved again.
  if (!pendiente_.empty()) {
    prompt_.Mostrar("La factura " + pendiente_ +
                    " está pendiente: pulse Completar para terminarla. Sus productos no se "
                    "guardan como una factura nueva. ");
    return;
  }
  LeerPantalla();
  // An unreadable exchange rate stops the save before any state is reset.
  if (!LeerTerminos()) return;
  auto& s = c_.estado;
  // Each "Guardar" is a run of its own: nothing of an earlier attempt is
  // carried into it but the screen.
  s.cliente = facturacion::Cliente{};
  s.cliente.RFCCliente = pantalla_.edtRFCCliente;
  c_.rfc_cliente = pantalla_.edtRFCCliente;
  s.producto = facturacion::ProductoActual{};
  s.importes = facturacion::Importes{};
  s.factura = facturacion::Factura{};
  s.emision = facturacion::ResultadosEmision{};
  s.contabilidad = facturacion::Contabilidad{};
  // Set for the whole save, so dialogs that activate the window again do not read a new number.
  ocupada_ = true;
  ultimo_ = form_.Guardar(c_);
  ocupada_ = false;
  // Copied before the screen is reset and redrawn, and shown after it.
  const std::string mensaje = c_.texto_final;
  // The save looked the customer up again: its name as found.
  pantalla_.edtNomCliente = s.cliente.NomCliente;
  if (ultimo_ == facturacion::Desenlace::emitida ||
      ultimo_ == facturacion::Desenlace::emitida_sin_pdf) {
    // Issued: the window is ready for the next invoice.
    pantalla_ = Pantalla{};
    lblCliente_->clear();
  }
  // The folio of a pending save is kept; MostrarPantalla then shows the banner and locks the
  // screen.
  if (ultimo_ == facturacion::Desenlace::pendiente) pendiente_ = s.factura.Folio;
  MostrarPantalla();
  prompt_.Mostrar(mensaje);
  if (!pendiente_.empty()) btnCompletar_->setFocus();
}

void VentanaFactura::btnCompletarClick() {
  // Does nothing unless an invoice is pending.
  if (pendiente_.empty()) return;
  ocupada_ = true;
  ultimo_ = form_.Completar(c_);
  ocupada_ = false;
  const std::string mensaje = c_.texto_final;
  // Any outcome other than pending ends the pending state and clears the screen, customer and
  // control state.
  if (ultimo_ != facturacion::Desenlace::pendiente) {
    pendiente_.clear();
    pantalla_ = Pantalla{};
    c_.estado.cliente = facturacion::Cliente{};
    c_.estado.control = facturacion::Control{};
    lblCliente_->clear();
  }
  MostrarPantalla();
  prompt_.Mostrar(mensaje);
  if (pendiente_.empty()) edtRFCCliente_->setFocus();
}

void VentanaFactura::btnReciboPagoClick() {
  // Both are needed: the balances come from the database, and the receipt date from the clock.
  if (bd_ == nullptr || reloj_ == nullptr) return;
  LeerPantalla();
  const std::string rfc = util::Trim(pantalla_.edtRFCCliente);
  if (rfc.empty()) {
    prompt_.Mostrar("Capture el RFC del cliente que pagó");
    edtRFCCliente_->setFocus();
    return;
  }
  std::vector<facturacion::SaldoFactura> saldos;
  try {
    // The RFC's invoices that still have a balance; a failed read is shown and no dialog opens.
    saldos = facturacion::SaldosAbiertos(*bd_, rfc);
  } catch (const std::exception& e) {
    prompt_.Mostrar(std::string("No se pudieron leer los saldos: ") + e.what());
    return;
  }
  if (saldos.empty()) {
    prompt_.Mostrar("No hay facturas con saldo por cobrar del RFC " + rfc + ".");
    return;
  }
  // Names the customer from its first balance.
  const std::string cliente = saldos.front().RFC + " " + saldos.front().Nombre;
  // One receipt is one run of its own, the very one of "zorbel-admin pago":
  // the invoice on screen is left as it is.
  auto emitir = [this](const facturacion::PedidoPago& pedido) -> std::optional<std::string> {
    facturacion::Corrida recibo;
    // A new run prepared from the program folder, so the invoice in c_ is left untouched.
    form_.Preparar(recibo, c_.estado.constantes.CarpetaPrograma);
    recibo.pago = pedido;
    ocupada_ = true;
    ultimo_ = form_.CorrerDocumento(recibo);
    ocupada_ = false;
    // A failure's trimmed text goes back to the dialog, which keeps it open; otherwise the result
    // is shown here and the dialog closes.
    if (ultimo_ == facturacion::Desenlace::fallo) return util::Trim(recibo.texto_final);
    prompt_.Mostrar(recibo.texto_final);
    return std::nullopt;
  };
  // The balances are moved into the dialog, which starts from the clock's current time.
  auto* dialogo = new DialogoPago(cliente, std::move(saldos), reloj_->Now(), emitir, this);
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->setWindowModality(Qt::WindowModal);
  dialogo->open();
}

void VentanaFactura::btnGuardarErrorClick() {
  // The file dialog starts from the invoices folder's "SOAP".
  const QString inicio = Q(c_.estado.folio.RutaFacturas) + "/SOAP";
  const QString elegido =
      QFileDialog::getSaveFileName(this,
                                   QStringLiteral("Carpeta para la petición de timbrado y la "
                                                  "respuesta del PAC"),
                                   inicio);
  // A cancelled choice saves nothing.
  if (elegido.isEmpty()) return;
  // Only the folder of the path chosen is used; the file name typed is ignored.
  const std::string carpeta = S(QFileInfo(elegido).absolutePath());
  // The request and response are saved into that folder; only a failure is reported.
  if (!facturacion::GuardarError(c_, carpeta)) {
    prompt_.Mostrar("No se pudo guardar la petición de timbrado en " + carpeta);
  }
}

}  // namespace zorbel::ventana

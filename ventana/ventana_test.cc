// The manual invoicing window on the offscreen platform, against a demo
// SQLite program folder and the local PAC on a free loopback port.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "facturacion/grid.h"
#include "rutas_compilacion.h"
#include "util/locale_numerico.h"
#include "ventana/dialogo_pago.h"
#include "ventana/prompt_qt.h"
#include "ventana/sesion.h"
#include "ventana/ventana_factura.h"

namespace zorbel::ventana {
namespace {

// Answers as a clerk who reads every message and declines every question.
class PromptGrabado final : public facturacion::Prompt {
 public:
  void Mostrar(const std::string& mensaje) override { mostrados.push_back(mensaje); }
  void Advertir(const std::string& mensaje) override {
    mostrados.push_back(mensaje);
    advertencias.push_back(mensaje);
  }
  facturacion::Respuesta Preguntar(const std::string& pregunta, const std::string&,
                                   const std::string&, facturacion::Respuesta) override {
    mostrados.push_back(pregunta);
    return facturacion::Respuesta::no;
  }
  std::optional<std::string> PedirTexto(const std::string&, bool) override { return std::nullopt; }
  std::string Ultimo() const { return mostrados.empty() ? "" : mostrados.back(); }
  std::vector<std::string> mostrados, advertencias;
};

}  // namespace

class VentanaTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void rfcYEnterLlenanElNombre();
  void dosLineasDanTotalesYLetra();
  void capturasMalEscritasSeNombran();
  void quitarLineasMarcadas();
  void guardarAlmacenaYTimbra();
  void guardarFallidoPreguntaYDejaBitacora();
  void lineaDeComandosYVentanaGuardanLoMismo();
  void dialogosPreguntanYMuestran();
  void guardarErrorEscribeEnLaCarpetaElegida();
  void pacInalcanzableDejaGuardarDeNuevo();
  void guardadoPendienteNoSeGuardaDosVecesYSeCompleta();
  void guardarConPpdDaFormaPorDefinir();
  void facturaGlobalComoLaDelComando();
  void reciboDePagoComoElDelComando();
  void totalesComoLosLlevaraElDocumento();
  void terminosHabitualesDelClienteSeVen();
  void productoSeBuscaPorClaveOPalabras();

 private:
  QLineEdit* Edit(const char* nombre) { return ventana_->findChild<QLineEdit*>(nombre); }
  QPushButton* Boton(const char* nombre) { return ventana_->findChild<QPushButton*>(nombre); }
  QTableWidget* Grid() { return ventana_->findChild<QTableWidget*>("grdProductos"); }
  void Escribir(const char* nombre, const QString& texto) {
    QLineEdit* e = Edit(nombre);
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, texto);
  }
  void Agregar(const QString& clave, const QString& cantidad, const QString& precio) {
    Escribir("edtProducto", clave);
    Escribir("edtCantidad", cantidad);
    Escribir("edtPrecio", precio);
    QTest::mouseClick(Boton("btnAgregar"), Qt::LeftButton);
  }

  // Starts the local PAC on `puerto` ("0": a free one) with `extra`
  // options; the port it listens on, or "" when it does not.
  QString ArrancarPac(const QString& puerto, const QStringList& extra = {});
  void CambiarPac(const QStringList& extra) {
    pac_.kill();
    pac_.waitForFinished();
    QVERIFY(!ArrancarPac(puerto_, extra).isEmpty());
  }
  // zorbel-admin over the window's program folder: its standard output,
  // with the exit code in `*salida`.
  QString Admin(const QStringList& args, int* salida = nullptr);
  // The rows of the totals between the subtotal and the total, "IVA 16 %:
  // 64.00".
  QStringList Totales() {
    QStringList filas;
    auto* panel = ventana_->findChild<QWidget*>("pnlImpuestos");
    if (!panel->isVisible()) return filas;
    for (int i = 0;; ++i) {
      auto* etiqueta = panel->findChild<QLabel*>(QString("lblTotales%1").arg(i));
      auto* importe = panel->findChild<QLineEdit*>(QString("edtTotales%1").arg(i));
      if (!etiqueta || !importe) return filas;
      filas << etiqueta->text() + " " + importe->text();
    }
  }
  // A capture for people to look at, in ZORBEL_CAPTURAS (else the working
  // folder).
  void Capturar(QWidget* w, const QString& nombre) {
    const QString carpeta = qEnvironmentVariable("ZORBEL_CAPTURAS", QDir::currentPath());
    QDir().mkpath(carpeta);
    const QString captura = QDir(carpeta).filePath(nombre);
    // Laid out as the event loop would have by the time a person looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QVERIFY(w->grab().save(captura));
    qInfo("captura: %s", qPrintable(captura));
  }
  // Writes `texto` to a file of the temporary folder and imports it with
  // "zorbel-admin `que` importar".
  void Importar(const QString& que, const QString& texto) {
    const QString archivo = dir_.filePath(que + ".csv");
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
    f.close();
    int salida = -1;
    const QString dicho = Admin({que, "importar", archivo}, &salida);
    QVERIFY2(salida == 0, qPrintable(dicho));
  }
  void Cliente() {
    Escribir("edtRFCCliente", "XOJI740919U48");
    QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  }

  QTemporaryDir dir_;
  QProcess pac_;
  QString puerto_;
  PromptGrabado prompt_;
  std::unique_ptr<Sesion> sesion_;
  std::unique_ptr<VentanaFactura> ventana_;
};

QString VentanaTest::ArrancarPac(const QString& puerto, const QStringList& extra) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZORBEL_PAC_SIMULADOR_CLAVE", "demo-clave");
  pac_.setProcessEnvironment(env);
  pac_.start(
      ZORBEL_PAC_SIMULADOR,
      QStringList{"--puerto", puerto, "--usuario", "demo-usuario", "--segundos", "300"} + extra);
  if (!pac_.waitForStarted()) return {};
  QString dado;
  for (int i = 0; i < 100 && dado.isEmpty(); ++i) {
    pac_.waitForReadyRead(100);
    for (const QString& l : QString::fromUtf8(pac_.readAllStandardOutput()).split('\n'))
      if (l.startsWith("puerto=")) dado = l.mid(7).trimmed();
  }
  // Said once it listens.
  return dado;
}

QString VentanaTest::Admin(const QStringList& args, int* salida) {
  QProcess admin;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZORBEL_CARPETA", dir_.filePath("prog"));
  admin.setProcessEnvironment(env);
  admin.start(ZORBEL_ADMIN, args);
  admin.waitForFinished(60000);
  if (salida) *salida = admin.exitCode();
  return QString::fromUtf8(admin.readAllStandardOutput());
}

void VentanaTest::initTestCase() {
  // As the window's main does once Qt has set the locale from the environment.
  util::FijarLocaleNumerico();
  QVERIFY(dir_.isValid());
  const QString puerto = puerto_ = ArrancarPac("0");
  QVERIFY2(!puerto.isEmpty(), "the PAC simulator gave no port");

  const QString prog = dir_.filePath("prog");
  QVERIFY(QDir().mkpath(prog + "/Facturas"));
  {
    std::ofstream ini((prog + "/zorbel.ini").toStdString());
    ini << "clave.cifrado=Kx7Qw2Lm9P\n"
        << "demo.ruta_facturas=" << (prog + "/Facturas").toStdString() << "\n"
        << "demo.url_timbrado=http://127.0.0.1:" << puerto.toStdString() << "/timbrado\n"
        << "demo.usuario_pac=demo-usuario\ndemo.clave_pac=demo-clave\n";
  }
  QProcess admin;
  QProcessEnvironment env_admin = QProcessEnvironment::systemEnvironment();
  env_admin.insert("ZORBEL_CARPETA", prog);
  admin.setProcessEnvironment(env_admin);
  admin.start(ZORBEL_ADMIN, {"bd", "crear", "--demo"});
  QVERIFY(admin.waitForFinished(60000));
  QVERIFY2(admin.exitCode() == 0, admin.readAllStandardError().constData());

  std::string error;
  sesion_ = Sesion::Abrir(prog.toStdString(), prompt_, &error);
  QVERIFY2(sesion_, error.c_str());
  ventana_ = std::make_unique<VentanaFactura>(sesion_->form(), sesion_->etapas(),
                                              sesion_->corrida(), prompt_);
  ventana_->UsarBaseDeDatos(sesion_->bd(), sesion_->reloj());
  ventana_->show();
  QVERIFY(QTest::qWaitForWindowExposed(ventana_.get()));
  ventana_->Iniciar();
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A1"));
  QCOMPARE(Edit("edtNumCertificado")->text().size(), 20);
  // The validity names the company's zone and shows whole (it was cut to
  // ":59:57 (America/Mexico_City)").
  for (const char* nombre : {"edtIniciaVigencia", "edtFinVigencia"}) {
    QLineEdit* e = Edit(nombre);
    QVERIFY2(e->text().endsWith(" (America/Mexico_City)"), qPrintable(e->text()));
    QVERIFY2(e->contentsRect().width() > e->fontMetrics().horizontalAdvance(e->text()),
             qPrintable(e->text()));
  }
  QVERIFY2(prompt_.mostrados.empty(), prompt_.Ultimo().c_str());
}

void VentanaTest::cleanupTestCase() {
  ventana_.reset();
  sesion_.reset();
  pac_.kill();
  pac_.waitForFinished();
}

void VentanaTest::rfcYEnterLlenanElNombre() {
  Escribir("edtRFCCliente", "XOJI740919U48");
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  QVERIFY(!Edit("edtNomCliente")->text().isEmpty());
  QCOMPARE(ventana_->focusWidget(), Edit("edtNomCliente"));
  // An RFC no customer has is said beside it.
  Escribir("edtRFCCliente", "XAXX741399AB1");
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  QVERIFY(Edit("edtNomCliente")->text().isEmpty());
  QVERIFY(ventana_->findChild<QLabel*>("lblCliente")->text().contains("XAXX741399AB1"));
  Escribir("edtRFCCliente", "XOJI740919U48");
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  // Enter walks the product line: key (description shown), quantity, price.
  QTest::keyClick(Edit("edtNomCliente"), Qt::Key_Return);
  QCOMPARE(ventana_->focusWidget(), Edit("edtProducto"));
  QTest::keyClicks(Edit("edtProducto"), "P001");
  QTest::keyClick(Edit("edtProducto"), Qt::Key_Return);
  QVERIFY(!ventana_->findChild<QPlainTextEdit*>("mmoDescripcion")->toPlainText().isEmpty());
  QCOMPARE(ventana_->focusWidget(), Edit("edtCantidad"));
  QTest::keyClicks(Edit("edtCantidad"), "2");
  QTest::keyClick(Edit("edtCantidad"), Qt::Key_Return);
  QCOMPARE(ventana_->focusWidget(), Edit("edtPrecio"));
  QTest::keyClicks(Edit("edtPrecio"), "150.50");
  QTest::keyClick(Edit("edtPrecio"), Qt::Key_Return);
  QCOMPARE(ventana_->focusWidget(), Boton("btnAgregar"));
  QTest::keyClick(Boton("btnAgregar"), Qt::Key_Return);  // Enter presses it
  QCOMPARE(Grid()->rowCount(), 1);
  QCOMPARE(Grid()->item(0, facturacion::kColPrecio)->text(), QString("150.50"));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("349.16"));
  QCOMPARE(ventana_->focusWidget(), Edit("edtProducto"));
}

void VentanaTest::dosLineasDanTotalesYLetra() {
  Agregar("P002", "1", "99");
  QCOMPARE(Grid()->rowCount(), 2);
  QCOMPARE(Grid()->item(1, facturacion::kColTotal)->text(), QString("114.84"));
  QCOMPARE(Edit("edtSubtotalFac")->text(), QString("400.00"));
  QCOMPARE(Totales(), QStringList({"IVA 16 %: 64.00"}));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("464.00"));
  QCOMPARE(ventana_->findChild<QLabel*>("pnlTotalaPagarLetra")->text(),
           QString("CUATROCIENTOS SESENTA Y CUATRO PESOS 00/100 M.N."));
  // A filled window, for people to look at.
  const QString captura = QDir::current().filePath("ventana_factura.png");
  QVERIFY(ventana_->grab().save(captura));
  qInfo("captura: %s", qPrintable(captura));
}

void VentanaTest::capturasMalEscritasSeNombran() {
  struct Caso {
    const char *clave, *cantidad, *precio, *mensaje;
  };
  const Caso casos[] = {
      {"P001", "1,5", "10", "La cantidad \"1,5\" del renglón 3 no es un número"},
      {"P001", "1", "2,50", "El precio \"2,50\" del renglón 3 no es un número"},
      {"P001", "", "10", "Capture la cantidad del producto"},
      {"P001", "-2", "10", "Capture la cantidad del producto"},
      {"P001", "2", "", "Capture el precio del producto"},
      {"", "2", "10", "Capture la clave del producto"},
      {"NOEXISTE", "2", "10",
       "No hay un producto con la clave \"NOEXISTE\" en el catálogo. Búsquelo con el botón "
       "Buscar…"},
  };
  for (const Caso& k : casos) {
    prompt_.mostrados.clear();
    Agregar(QString::fromUtf8(k.clave), k.cantidad, k.precio);
    QVERIFY2(prompt_.Ultimo().rfind(k.mensaje, 0) == 0,
             (k.mensaje + (" / " + prompt_.Ultimo())).c_str());
    QCOMPARE(Grid()->rowCount(), 2);
  }
  // The unknown key warns; the others ask for what is missing.
  QCOMPARE(prompt_.advertencias.size(), size_t{1});
  prompt_.mostrados.clear();
  Edit("edtProducto")->clear();
  Edit("edtCantidad")->clear();
  Edit("edtPrecio")->clear();
}

void VentanaTest::quitarLineasMarcadas() {
  Agregar("P002", "3", "1");
  QCOMPARE(Grid()->rowCount(), 3);
  Grid()->item(2, facturacion::kColCheck)->setCheckState(Qt::Checked);
  QTest::mouseClick(Boton("btnEliminar"), Qt::LeftButton);
  QCOMPARE(Grid()->rowCount(), 2);
  QCOMPARE(Grid()->item(1, facturacion::kColClave)->text(), QString("P002"));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("464.00"));
}

void VentanaTest::guardarAlmacenaYTimbra() {
  prompt_.mostrados.clear();
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QCOMPARE(prompt_.Ultimo(), std::string("La factura: A1 se guardó correctamente. "));
  QVERIFY(ventana_->ultimo() == facturacion::Desenlace::emitida);
  const QString facturas = dir_.filePath("prog/Facturas");
  QVERIFY(QFile::exists(facturas + "/EKU9003173C9 - A1__Timbrado.xml"));
  QFile xml(facturas + "/EKU9003173C9 - A1__Timbrado.xml");
  QVERIFY(xml.open(QIODevice::ReadOnly));
  QVERIFY(xml.readAll().contains("TimbreFiscalDigital"));
  // The screen is ready for the next invoice.
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A2"));
  QCOMPARE(Edit("edtRFCCliente")->text(), QString());
  QCOMPARE(Grid()->rowCount(), 1);
  QCOMPARE(Grid()->item(0, facturacion::kColClave)->text(), QString());
}

// A save that fails asks its question as a dialog, says why in a dialog and
// leaves the failure log; the screen keeps what was typed.
void VentanaTest::guardarFallidoPreguntaYDejaBitacora() {
  Escribir("edtRFCCliente", "xoji740919u48");  // taken in upper case
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  prompt_.mostrados.clear();
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QVERIFY(ventana_->ultimo() == facturacion::Desenlace::fallo);
  QCOMPARE(prompt_.mostrados.size(), size_t{2});
  QCOMPARE(prompt_.mostrados[0],
           std::string("El Total de la factura está en ceros, ¿Desea continuar?"));
  QVERIFY(prompt_.mostrados[1].starts_with("La factura no se generó porque su total es cero: "));
  const QStringList logs =
      QDir(dir_.filePath("prog/Facturas")).entryList({"Fallo_*.txt"}, QDir::Files);
  QCOMPARE(logs.size(), 1);
  // The log names the program, what was asked and the customer.
  QFile log(dir_.filePath("prog/Facturas/" + logs[0]));
  QVERIFY(log.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(log.readAll());
  QVERIFY2(texto.contains("Programa: zorbel-ventana ") &&
               texto.contains("Orden: Guardar en la ventana") && texto.contains("Cliente: ") &&
               texto.contains("XOJI740919U48"),
           qPrintable(texto));
  QCOMPARE(Edit("edtRFCCliente")->text(), QString("XOJI740919U48"));
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A2"));
}

namespace {

// The document's text between `inicio` and `fin` (both included).
QByteArray Trozo(const QByteArray& xml, const char* inicio, const char* fin) {
  const qsizetype a = xml.indexOf(inicio);
  const qsizetype b = xml.indexOf(fin, a);
  return a < 0 || b < 0 ? QByteArray() : xml.mid(a, b - a + qsizetype(strlen(fin)));
}

QByteArray Atributo(const QByteArray& xml, const char* nombre) {
  const QByteArray clave = QByteArray(" ") + nombre + "=\"";
  const qsizetype a = xml.indexOf(clave);
  if (a < 0) return {};
  const qsizetype b = xml.indexOf('"', a + clave.size());
  return xml.mid(a + clave.size(), b - a - clave.size());
}

}  // namespace

// The same invoice typed in the window (A1) and given as an ERP's argument
// (A2, the failed save above took no number): the same lines, figures and taxes reach the stamped
// document.
void VentanaTest::lineaDeComandosYVentanaGuardanLoMismo() {
  PromptGrabado silencioso;
  std::string error;
  std::unique_ptr<Sesion> otra =
      Sesion::Abrir(dir_.filePath("prog").toStdString(), silencioso, &error);
  QVERIFY2(otra, error.c_str());
  const facturacion::Desenlace d =
      otra->form().Correr(otra->corrida(), "XOJI740919U48/P001;2;150.50/P002;1;99");
  QVERIFY2(d == facturacion::Desenlace::emitida, otra->corrida().texto_final.c_str());
  QCOMPARE(otra->corrida().texto_final, std::string("La factura: A2 se guardó correctamente. "));
  // The window said A2 was next; shown again, it reads the number anew.
  QEvent activada(QEvent::ActivationChange);
  QApplication::sendEvent(ventana_.get(), &activada);
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A3"));
  auto leer = [this](const char* folio) {
    QFile f(dir_.filePath(QString("prog/Facturas/EKU9003173C9 - %1__Timbrado.xml").arg(folio)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray ventana = leer("A1"), comando = leer("A2");
  QVERIFY(!ventana.isEmpty() && !comando.isEmpty());
  const QByteArray conceptos = Trozo(ventana, "<cfdi:Conceptos>", "</cfdi:Conceptos>");
  QVERIFY(conceptos.contains("NoIdentificacion=\"P002\""));
  QCOMPARE(Trozo(comando, "<cfdi:Conceptos>", "</cfdi:Conceptos>"), conceptos);
  QCOMPARE(Trozo(comando, "<cfdi:Impuestos ", "</cfdi:Impuestos>\n"),
           Trozo(ventana, "<cfdi:Impuestos ", "</cfdi:Impuestos>\n"));
  for (const char* a : {"SubTotal", "Total", "Moneda", "MetodoPago", "FormaPago"}) {
    QCOMPARE(Atributo(comando, a), Atributo(ventana, a));
  }
}

// The run's messages and questions as the window's modal dialogs.
void VentanaTest::dialogosPreguntanYMuestran() {
  PromptQt dialogos(ventana_.get());
  QString texto, predeterminado;
  QMessageBox::Icon icono = QMessageBox::NoIcon;
  auto responder = [&](QMessageBox::StandardButton boton) {
    QTimer::singleShot(0, [&, boton] {
      auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!caja) return;
      texto = caja->text();
      icono = caja->icon();
      if (icono == QMessageBox::Warning) Capturar(caja, "ventana_advertencia.png");
      if (caja->defaultButton()) predeterminado = caja->defaultButton()->text();
      if (caja->button(boton))
        caja->button(boton)->click();
      else
        caja->accept();
    });
  };
  responder(QMessageBox::Yes);
  QVERIFY(dialogos.Preguntar("El Total de la factura está en ceros, ¿Desea continuar?",
                             "Confirmación", "",
                             facturacion::Respuesta::no) == facturacion::Respuesta::si);
  QCOMPARE(texto, QString::fromUtf8("El Total de la factura está en ceros, ¿Desea continuar?"));
  QCOMPARE(predeterminado, QString("No"));  // Enter alone does not say yes
  responder(QMessageBox::No);
  QVERIFY(dialogos.Preguntar("¿Otra?", "Confirmación", "", facturacion::Respuesta::si) ==
          facturacion::Respuesta::no);
  QCOMPARE(predeterminado, QString::fromUtf8("Sí"));
  responder(QMessageBox::Ok);
  dialogos.Mostrar("La factura: A1 se guardó correctamente. ");
  QCOMPARE(texto, QString::fromUtf8("La factura: A1 se guardó correctamente. "));
  QCOMPARE(icono, QMessageBox::Information);
  // What cannot be used as typed warns.
  responder(QMessageBox::Ok);
  dialogos.Advertir("No hay un producto con la clave \"X\" en el catálogo.");
  QCOMPARE(icono, QMessageBox::Warning);
}

// "Guardar Error" asks where and writes the request and the answer there.
void VentanaTest::guardarErrorEscribeEnLaCarpetaElegida() {
  const QString carpeta = dir_.filePath("errores");
  QVERIFY(QDir().mkpath(carpeta));
  QTimer::singleShot(0, [&] {
    auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialogo) return;
    dialogo->selectFile(carpeta + "/SOAP");
    QMetaObject::invokeMethod(dialogo, "accept", Qt::QueuedConnection);
  });
  ventana_->btnGuardarErrorClick();
  const QStringList escritos = QDir(carpeta).entryList(QDir::Files);
  QVERIFY2(escritos.contains("A2 Peticion.txt") && escritos.contains("A2 Response.txt"),
           qPrintable(escritos.join(", ")));
}

// The PAC cannot be reached: nothing was sent, so the save is a plain
// failure and the same lines are saved by the next "Guardar".
void VentanaTest::pacInalcanzableDejaGuardarDeNuevo() {
  pac_.kill();
  pac_.waitForFinished();
  Cliente();
  Agregar("P001", "1", "100");
  prompt_.mostrados.clear();
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QVERIFY(ventana_->ultimo() == facturacion::Desenlace::fallo);
  QVERIFY2(prompt_.Ultimo().find("puede estar timbrada") == std::string::npos,
           prompt_.Ultimo().c_str());
  QCOMPARE(ventana_->pendiente(), std::string());
  QVERIFY(Boton("btnGuardar")->isEnabled());
  QVERIFY(Boton("btnCompletar")->isHidden());
  QCOMPARE(Grid()->item(0, facturacion::kColClave)->text(), QString("P001"));
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A3"));

  QVERIFY(!ArrancarPac(puerto_).isEmpty());
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QCOMPARE(prompt_.Ultimo(), std::string("La factura: A3 se guardó correctamente. "));
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A4"));
}

// The PAC stamps but answers with a server error: the invoice is kept
// pending. The window shows it, never saves its lines as another invoice,
// and "Completar" finishes it with the PAC's one stamp (its repeat gets the
// original); then the window takes the next invoice.
void VentanaTest::guardadoPendienteNoSeGuardaDosVecesYSeCompleta() {
  // The PAC's memory of what it stamped outlives its restarts.
  const QString memoria = dir_.filePath("pac-memoria");
  CambiarPac({"--falla", "receptor", "--memoria", memoria});
  const QString saldo = Admin({"timbres", "saldo"});
  Cliente();
  Agregar("P002", "2", "50");
  prompt_.mostrados.clear();
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QVERIFY(ventana_->ultimo() == facturacion::Desenlace::pendiente);
  QCOMPARE(ventana_->pendiente(), std::string("A4"));
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A4"));
  auto* aviso = ventana_->findChild<QLabel*>("lblPendiente");
  QVERIFY(aviso->isVisible());
  QVERIFY2(aviso->text().startsWith("A4 pendiente: enviada al PAC, puede estar timbrada"),
           qPrintable(aviso->text()));
  QVERIFY(!Boton("btnGuardar")->isEnabled());
  QVERIFY(!Boton("btnLimpiar")->isEnabled());
  QVERIFY(Boton("btnCompletar")->isVisible());
  QCOMPARE(Admin({"pendientes"}), QString("A4 sellada\n"));
  const QString captura = QDir::current().filePath("ventana_pendiente.png");
  QVERIFY(ventana_->grab().save(captura));
  qInfo("captura: %s", qPrintable(captura));

  // However "Guardar" is reached, the lines are not saved again.
  ventana_->btnGuardarClick();
  QVERIFY2(prompt_.Ultimo().starts_with("La factura A4 está pendiente: pulse Completar"),
           prompt_.Ultimo().c_str());
  QCOMPARE(Admin({"pendientes"}), QString("A4 sellada\n"));

  // With the PAC down it stays pending, and can be tried again.
  pac_.kill();
  pac_.waitForFinished();
  QTest::mouseClick(Boton("btnCompletar"), Qt::LeftButton);
  QVERIFY2(prompt_.Ultimo().starts_with("La factura: A4 sigue pendiente. "),
           prompt_.Ultimo().c_str());
  QVERIFY(ventana_->ultimo() == facturacion::Desenlace::pendiente);
  QCOMPARE(ventana_->pendiente(), std::string("A4"));
  QVERIFY(!Boton("btnGuardar")->isEnabled());
  QCOMPARE(Admin({"pendientes"}), QString("A4 sellada\n"));

  QVERIFY(!ArrancarPac(puerto_, {"--memoria", memoria}).isEmpty());
  QTest::mouseClick(Boton("btnCompletar"), Qt::LeftButton);
  QCOMPARE(prompt_.Ultimo(), std::string("La factura: A4 se completó correctamente. "));
  QVERIFY(ventana_->ultimo() == facturacion::Desenlace::emitida);
  QCOMPARE(ventana_->pendiente(), std::string());
  QCOMPARE(Admin({"pendientes"}), QString());
  int auditoria = -1;
  const QString hallazgos = Admin({"auditar"}, &auditoria);
  QVERIFY2(auditoria == 0, qPrintable(hallazgos));
  QFile xml(dir_.filePath("prog/Facturas/EKU9003173C9 - A4__Timbrado.xml"));
  QVERIFY(xml.open(QIODevice::ReadOnly));
  const QByteArray timbrado = xml.readAll();
  QCOMPARE(timbrado.count("<tfd:TimbreFiscalDigital"), 1);
  // The PAC stamped it once, and that is the stamp recorded.
  QFile recordados(memoria);
  QVERIFY(recordados.open(QIODevice::ReadOnly));
  // One line per stamp: the seal, a tab, the stamped document in Base64.
  const QList<QByteArray> lineas = recordados.readAll().trimmed().split('\n');
  QCOMPARE(lineas.size(), 1);
  const QByteArray pac = QByteArray::fromBase64(lineas[0].mid(lineas[0].indexOf('\t') + 1));
  QVERIFY(!Atributo(timbrado, "UUID").isEmpty());
  QCOMPARE(Atributo(pac, "UUID"), Atributo(timbrado, "UUID"));
  // One stamp of the package for the one invoice.
  const auto disponibles = [](const QString& texto) {
    for (const QString& l : texto.split('\n'))
      if (l.startsWith("saldo: ")) return l.mid(7).toInt();
    return -1;
  };
  QCOMPARE(disponibles(Admin({"timbres", "saldo"})), disponibles(saldo) - 1);

  // Ready for the next invoice.
  QVERIFY(aviso->isHidden());
  QVERIFY(Boton("btnCompletar")->isHidden());
  QVERIFY(Boton("btnGuardar")->isEnabled());
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A5"));
  QCOMPARE(Grid()->item(0, facturacion::kColClave)->text(), QString());
  CambiarPac({});
  Cliente();
  Agregar("P001", "3", "10");
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QCOMPARE(prompt_.Ultimo(), std::string("La factura: A5 se guardó correctamente. "));
}

// The terms chosen in the lists go to the run: PPD with no form is issued
// with form 99; a bad exchange rate is said before anything is saved, and
// a line keeps the discount typed. The uses of payment receipts and payroll
// (CP01, CN01) are not offered.
void VentanaTest::guardarConPpdDaFormaPorDefinir() {
  const auto elegir = [this](const char* lista, const char* clave) {
    auto* c = ventana_->findChild<QComboBox*>(lista);
    const int i = c->findData(QString(clave));
    QVERIFY2(i >= 0, clave);
    c->setCurrentIndex(i);
  };
  for (const char* ajeno : {"CP01", "CN01"}) {
    QVERIFY2(ventana_->findChild<QComboBox*>("cmbUsoCFDI")->findData(QString(ajeno)) < 0, ajeno);
  }
  Cliente();
  elegir("cmbUsoCFDI", "G01");
  elegir("cmbMetodoPago", "PPD");
  Edit("edtCondiciones")->setText(QString::fromUtf8("30 días"));
  Escribir("edtDescuento", "1000");
  Agregar("P001", "2", "150.50");
  QCOMPARE(sesion_->corrida().estado.lineas.at(0).Descuento, std::string("1,000.00"));
  QCOMPARE(Edit("edtDescuento")->text(), QString());
  Grid()->item(0, facturacion::kColCheck)->setCheckState(Qt::Checked);
  QTest::mouseClick(Boton("btnEliminar"), Qt::LeftButton);
  Escribir("edtDescuento", "x");
  Agregar("P001", "2", "150.50");
  QVERIFY2(prompt_.Ultimo().starts_with("El descuento \"x\" del renglón 1 no es un importe"),
           prompt_.Ultimo().c_str());
  Edit("edtDescuento")->clear();
  Agregar("P001", "2", "150.50");

  elegir("cmbMoneda", "USD");
  QVERIFY(Edit("edtTipoCambio")->isEnabled());
  Escribir("edtTipoCambio", "17.1234567");
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QVERIFY2(prompt_.Ultimo().starts_with("El tipo de cambio \"17.1234567\" no es válido"),
           prompt_.Ultimo().c_str());
  QCOMPARE(Edit("edtNumFactura")->text(), QString("A6"));
  elegir("cmbMoneda", "MXN");
  QVERIFY(!Edit("edtTipoCambio")->isEnabled());
  const QString captura = QDir::current().filePath("ventana_terminos.png");
  QVERIFY(ventana_->grab().save(captura));
  qInfo("captura: %s", qPrintable(captura));

  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QCOMPARE(prompt_.Ultimo(), std::string("La factura: A6 se guardó correctamente. "));
  QFile xml(dir_.filePath("prog/Facturas/EKU9003173C9 - A6__Timbrado.xml"));
  QVERIFY(xml.open(QIODevice::ReadOnly));
  const QByteArray timbrado = xml.readAll();
  QCOMPARE(Atributo(timbrado, "MetodoPago"), QByteArray("PPD"));
  QCOMPARE(Atributo(timbrado, "FormaPago"), QByteArray("99"));
  QCOMPARE(Atributo(timbrado, "UsoCFDI"), QByteArray("G01"));
  QCOMPARE(Atributo(timbrado, "CondicionesDePago"), QByteArray("30 días"));
  // The next invoice starts from the customer's usual terms again.
  QCOMPARE(ventana_->findChild<QComboBox*>("cmbMetodoPago")->currentData().toString(), QString());
  QCOMPARE(ventana_->findChild<QComboBox*>("cmbMoneda")->currentData().toString(), QString("MXN"));
}

void VentanaTest::facturaGlobalComoLaDelComando() {
  QTest::mouseClick(Boton("btnLimpiar"), Qt::LeftButton);
  auto* global = ventana_->findChild<QCheckBox*>("chkGlobal");
  auto* periodicidad = ventana_->findChild<QComboBox*>("cmbPeriodicidad");
  auto* meses = ventana_->findChild<QComboBox*>("cmbMeses");
  QVERIFY(!periodicidad->isEnabled());
  QTest::mouseClick(global, Qt::LeftButton);
  QVERIFY(global->isChecked());
  // The general public's record; no use, method, conditions or quantity to choose.
  QCOMPARE(Edit("edtRFCCliente")->text(), QString("XAXX010101000"));
  QCOMPARE(Edit("edtNomCliente")->text(), QString("PUBLICO EN GENERAL"));
  QVERIFY(Edit("edtRFCCliente")->isReadOnly());
  QVERIFY(!Edit("edtCantidad")->isEnabled() && !Edit("edtCondiciones")->isEnabled());
  QVERIFY(!ventana_->findChild<QComboBox*>("cmbUsoCFDI")->isEnabled());
  // The months of the periodicity: the bimesters only with 05.
  QCOMPARE(meses->count(), 12);
  periodicidad->setCurrentIndex(periodicidad->findData("05"));
  QCOMPARE(meses->count(), 6);
  QCOMPARE(meses->itemData(0).toString(), QString("13"));

  // Each line a sales note: no product is looked up ("5001" is none).
  auto* iva = ventana_->findChild<QComboBox*>("cmbIVANota");
  QVERIFY(iva->isVisible());
  const auto nota = [&](const QString& numero, const QString& importe, const QString& descuento,
                        const char* tasa = "") {
    Escribir("edtProducto", numero);
    Escribir("edtPrecio", importe);
    Escribir("edtDescuento", descuento);
    iva->setCurrentIndex(iva->findData(QString(tasa)));
    QTest::mouseClick(Boton("btnAgregar"), Qt::LeftButton);
  };
  prompt_.mostrados.clear();
  nota("5001", "", "");
  QCOMPARE(prompt_.Ultimo(), std::string("Capture el importe de la nota de venta, antes de "
                                         "impuestos"));
  nota("5001", "431.03", "");
  nota("N-7", "150", "20");
  // A note that mixes rates: one line per rate with its number.
  nota("5003", "150", "", "0");
  nota("5003", "86.21", "", "16");
  QCOMPARE(iva->currentData().toString(), QString());  // back to the setting's
  QCOMPARE(Grid()->rowCount(), 4);
  QCOMPARE(Grid()->item(1, facturacion::kColDescripcion)->text(), QString("Venta"));
  QCOMPARE(Grid()->item(1, facturacion::kColIVA)->text().trimmed(), QString("20.80"));
  QCOMPARE(Grid()->item(3, facturacion::kColIVA)->text().trimmed(), QString("13.79"));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("900.79"));
  // Products and notes never share an invoice.
  QVERIFY(!global->isEnabled());

  // The run's own checks: the demo company's regime (601) has no bimesters.
  const QString folio = Edit("edtNumFactura")->text();
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QVERIFY2(prompt_.Ultimo().find("CFDI40132") != std::string::npos, prompt_.Ultimo().c_str());
  QCOMPARE(Edit("edtNumFactura")->text(), folio);
  periodicidad->setCurrentIndex(periodicidad->findData("01"));
  const QString mes = meses->currentData().toString();
  QCOMPARE(mes.size(), 2);
  const QString captura = QDir::current().filePath("ventana_global.png");
  QVERIFY(ventana_->grab().save(captura));
  qInfo("captura: %s", qPrintable(captura));
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QCOMPARE(prompt_.Ultimo(), "La factura: " + folio.toStdString() + " se guardó correctamente. ");
  QVERIFY(!global->isChecked());
  QVERIFY(!iva->isVisible());

  // The same notes through the command line's run give the same document.
  PromptGrabado silencioso;
  std::string error;
  std::unique_ptr<Sesion> otra =
      Sesion::Abrir(dir_.filePath("prog").toStdString(), silencioso, &error);
  QVERIFY2(otra, error.c_str());
  otra->corrida().terminos.global = "01";
  const facturacion::Desenlace d = otra->form().Correr(
      otra->corrida(), "XAXX010101000/5001;1;431.03/N-7;1;150;20/5003|0;1;150/5003|16;1;86.21");
  QVERIFY2(d == facturacion::Desenlace::emitida, otra->corrida().texto_final.c_str());
  auto leer = [this](const std::string& f) {
    QFile x(dir_.filePath(
        QString("prog/Facturas/EKU9003173C9 - %1__Timbrado.xml").arg(QString::fromStdString(f))));
    return x.open(QIODevice::ReadOnly) ? x.readAll() : QByteArray();
  };
  const QByteArray ventana = leer(folio.toStdString());
  const QByteArray comando = leer(otra->corrida().estado.factura.Folio);
  QVERIFY(!ventana.isEmpty() && !comando.isEmpty());
  QVERIFY(ventana.contains(
      QString("<cfdi:InformacionGlobal Periodicidad=\"01\" Meses=\"%1\" Año=\"%2\"/>")
          .arg(mes, ventana_->findChild<QComboBox*>("cmbAnio")->currentText())
          .toUtf8()));
  QVERIFY(ventana.contains("Rfc=\"XAXX010101000\" Nombre=\"PUBLICO EN GENERAL\""));
  const QByteArray conceptos = Trozo(ventana, "<cfdi:Conceptos>", "</cfdi:Conceptos>");
  QVERIFY(conceptos.contains("ClaveProdServ=\"01010101\" NoIdentificacion=\"N-7\""));
  QCOMPARE(Trozo(comando, "<cfdi:Conceptos>", "</cfdi:Conceptos>"), conceptos);
  QCOMPARE(Trozo(comando, "<cfdi:Impuestos ", "</cfdi:Impuestos>\n"),
           Trozo(ventana, "<cfdi:Impuestos ", "</cfdi:Impuestos>\n"));
  for (const char* a : {"SubTotal", "Total", "MetodoPago", "FormaPago"}) {
    QCOMPARE(Atributo(comando, a), Atributo(ventana, a));
  }
}

void VentanaTest::reciboDePagoComoElDelComando() {
  // A twin of the window's PPD invoice A6, issued by the command line's run.
  PromptGrabado silencioso;
  std::string error;
  std::unique_ptr<Sesion> otra =
      Sesion::Abrir(dir_.filePath("prog").toStdString(), silencioso, &error);
  QVERIFY2(otra, error.c_str());
  otra->corrida().terminos.metodo = "PPD";
  otra->corrida().terminos.uso = "G01";
  otra->corrida().terminos.condiciones = "30 días";
  const facturacion::Desenlace d =
      otra->form().Correr(otra->corrida(), "XOJI740919U48/P001;2;150.50");
  QVERIFY2(d == facturacion::Desenlace::emitida, otra->corrida().texto_final.c_str());
  const QString gemela = QString::fromStdString(otra->corrida().estado.factura.Folio);
  // What "zorbel-admin saldos" says of one invoice.
  const auto saldo = [this](const QString& folio) {
    for (const QString& bloque : Admin({"saldos", "XOJI740919U48"}).split("\n\n")) {
      if (bloque.startsWith("folio: " + folio + "\n")) return bloque.section('\n', 4).trimmed();
    }
    return QString();
  };
  const QString antes = saldo("A6");
  QVERIFY2(antes.contains("pagado: 0.00\n") && antes.contains("siguiente_parcialidad: 1"),
           qPrintable(antes));
  QCOMPARE(saldo(gemela), antes);

  // The customer on screen, the dialog of its open invoices.
  QTest::mouseClick(Boton("btnLimpiar"), Qt::LeftButton);
  Cliente();
  QTest::mouseClick(Boton("btnReciboPago"), Qt::LeftButton);
  auto* dialogo = ventana_->findChild<DialogoPago*>("dlgReciboPago");
  QVERIFY(dialogo && dialogo->isVisible());
  auto* grid = dialogo->findChild<QTableWidget*>("grdSaldos");
  int fila = -1;
  for (int r = 0; r < grid->rowCount(); ++r) {
    if (grid->item(r, DialogoPago::kFolio)->text() == "A6") fila = r;
  }
  QVERIFY(fila >= 0);
  const auto celda = [&](int col) { return grid->item(fila, col)->text(); };
  QVERIFY(antes.contains("total: " + celda(DialogoPago::kTotal) + "\n"));
  QVERIFY(antes.contains("saldo: " + celda(DialogoPago::kSaldo) + "\n"));
  QCOMPARE(celda(DialogoPago::kParcialidad), QString("1"));
  auto* importe = qobject_cast<QLineEdit*>(grid->cellWidget(fila, DialogoPago::kImporte));
  QVERIFY(importe && importe->text().isEmpty());
  qobject_cast<QPushButton*>(grid->cellWidget(fila, DialogoPago::kBotonSaldo))->click();
  QCOMPARE(importe->text(), celda(DialogoPago::kSaldo));
  auto* forma = dialogo->findChild<QComboBox*>("cmbFormaPagoRecibo");
  QCOMPARE(forma->findData("99"), -1);
  QCOMPARE(forma->currentData().toString(), QString("03"));

  // Above the balance: the command's refusal on the dialog, nothing stored.
  auto* emitir = dialogo->findChild<QPushButton*>("btnEmitirRecibo");
  auto* mensaje = dialogo->findChild<QLabel*>("lblErrorPago");
  importe->setText("100000");
  emitir->click();
  int salida = -1;
  const QString comando = Admin({"pago", "--forma", "03", "A6:100000"}, &salida).trimmed();
  QCOMPARE(salida, 1);
  QVERIFY2(comando.contains("es mayor que su saldo de"), qPrintable(comando));
  QCOMPARE(mensaje->text(), comando);
  QVERIFY(dialogo->isVisible());
  const QString rechazo = QDir::current().filePath("ventana_recibo_rechazado.png");
  QVERIFY(dialogo->grab().save(rechazo));
  qInfo("captura: %s", qPrintable(rechazo));
  QCOMPARE(saldo("A6"), antes);
  // An amount that is no amount is named before anything runs.
  importe->setText("12.345");
  emitir->click();
  QVERIFY2(mensaje->text().startsWith("El importe pagado \"12.345\" de la factura A6"),
           qPrintable(mensaje->text()));

  // Part of it, on the invoice's date, with its operation number.
  // (the later of the twins' dates, so that it fits both).
  QDateTime fecha;
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QString f = grid->item(r, DialogoPago::kFolio)->text();
    const QDateTime x =
        QDateTime::fromString(grid->item(r, DialogoPago::kFecha)->text(), "dd/MM/yyyy HH:mm:ss");
    if ((f == "A6" || f == gemela) && (!fecha.isValid() || x > fecha)) fecha = x;
  }
  QVERIFY(fecha.isValid());
  // Chosen by the clerk even when it is the second shown.
  auto* fecha_pago = dialogo->findChild<QDateTimeEdit*>("dtpFechaPago");
  fecha_pago->setDateTime(fecha.addDays(-1));
  fecha_pago->setDateTime(fecha);
  dialogo->findChild<QLineEdit*>("edtOperacion")->setText("OP-77");
  importe->setText("100.00");
  const QString captura = QDir::current().filePath("ventana_recibo_pago.png");
  QVERIFY(dialogo->grab().save(captura));
  qInfo("captura: %s", qPrintable(captura));
  prompt_.mostrados.clear();
  emitir->click();
  QVERIFY2(prompt_.Ultimo().find("se guardó correctamente") != std::string::npos,
           prompt_.Ultimo().c_str());
  QVERIFY(!dialogo->isVisible());

  // The command's receipt of the same payment to the twin stores the same.
  Admin({"pago", "--forma", "03", "--fecha", fecha.toString("yyyy-MM-ddTHH:mm:ss"), "--operacion",
         "OP-77", gemela + ":100.00"},
        &salida);
  QCOMPARE(salida, 0);
  const QString despues = saldo("A6");
  QVERIFY2(despues.contains("pagado: 100.00\n") && despues.contains("siguiente_parcialidad: 2"),
           qPrintable(despues));
  QCOMPARE(saldo(gemela), despues);
  std::vector<QByteArray> recibos;
  QDir facturas(dir_.filePath("prog/Facturas"));
  for (const QString& f : facturas.entryList({"*__Timbrado.xml"})) {
    QFile x(facturas.filePath(f));
    QVERIFY(x.open(QIODevice::ReadOnly));
    QByteArray xml = x.readAll();
    if (xml.contains("<pago20:Pagos")) recibos.push_back(xml);
  }
  QCOMPARE(recibos.size(), size_t{2});
  // Each names its own invoice; everything else is the same.
  const auto pagos = [](const QByteArray& xml) {
    QByteArray p = Trozo(xml, "<pago20:Pagos", "</pago20:Pagos>");
    p.replace(Atributo(p, "IdDocumento"), "UUID");
    p.replace(" Folio=\"" + Atributo(p, "Folio") + "\"", " Folio=\"N\"");
    return p;
  };
  QVERIFY(pagos(recibos[0]).contains("NumOperacion=\"OP-77\""));
  QCOMPARE(pagos(recibos[0]), pagos(recibos[1]));
  QCOMPARE(Trozo(recibos[0], "<cfdi:Receptor", "/>"), Trozo(recibos[1], "<cfdi:Receptor", "/>"));
  QCOMPARE(Trozo(recibos[0], "<cfdi:Conceptos>", "</cfdi:Conceptos>"),
           Trozo(recibos[1], "<cfdi:Conceptos>", "</cfdi:Conceptos>"));
  const QString auditoria = Admin({"auditar"}, &salida);
  QVERIFY2(salida == 0, qPrintable(auditoria));
}

// The totals read as the document carries them: SubTotal before the
// discount, the discount, each transfer by tax and rate (IEPS too), each
// withholding, the Total; a line at 0 % shows its IVA of 0.00, an exempt one
// says so.
void VentanaTest::totalesComoLosLlevaraElDocumento() {
  Importar("productos",
           QString::fromUtf8("clave,descripcion,clave_prodserv,clave_unidad,precio,iva,ieps,"
                             "ret_iva,ret_isr\n"
                             "I01,BOTANA,50192100,H87,1000,16,8,,\n"
                             "R01,ASESORIA,80101500,E48,500,16,,10.6667,10\n"
                             "Z01,TORTILLA,50221300,KGM,100,0,,,\n"
                             "E01,CONSULTA MEDICA,85121600,E48,700,exento,,,\n"));
  QTest::mouseClick(Boton("btnLimpiar"), Qt::LeftButton);
  Escribir("edtRFCCliente", "EWE1709045U0");
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  Escribir("edtDescuento", "100");
  Agregar("I01", "1", "1000");
  Agregar("R01", "1", "500");
  Agregar("Z01", "2", "100");
  Agregar("E01", "1", "700");
  QVERIFY2(prompt_.advertencias.size() == 1, prompt_.Ultimo().c_str());
  QCOMPARE(Grid()->rowCount(), 4);
  QCOMPARE(Grid()->item(2, facturacion::kColIVA)->text(), QString("0.00"));
  QCOMPARE(Grid()->item(3, facturacion::kColIVA)->text(), QString("Exento"));
  QCOMPARE(Edit("edtSubtotalFac")->text(), QString("2,400.00"));
  QCOMPARE(Totales(),
           QStringList({"Descuento: 100.00", "IEPS 8 %: 72.00", "IVA 16 %: 235.52", "IVA 0 %: 0.00",
                        "IVA exento: —", "ISR retenido: 50.00", "IVA retenido: 53.33"}));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("2,504.19"));
  Capturar(ventana_.get(), "ventana_totales.png");

  // The document says the same.
  prompt_.mostrados.clear();
  QTest::mouseClick(Boton("btnGuardar"), Qt::LeftButton);
  QVERIFY2(ventana_->ultimo() == facturacion::Desenlace::emitida, prompt_.Ultimo().c_str());
  QDir facturas(dir_.filePath("prog/Facturas"));
  QByteArray xml;
  for (const QString& f : facturas.entryList({"*__Timbrado.xml"}, QDir::Files, QDir::Time)) {
    QFile x(facturas.filePath(f));
    QVERIFY(x.open(QIODevice::ReadOnly));
    xml = x.readAll();
    break;
  }
  QVERIFY(xml.contains("NoIdentificacion=\"E01\""));
  QCOMPARE(Atributo(xml, "SubTotal").toDouble(), 2400.00);
  QCOMPARE(Atributo(xml, "Descuento").toDouble(), 100.00);
  QCOMPARE(Atributo(xml, "Total").toDouble(), 2504.19);
  const QByteArray impuestos = Trozo(xml, "</cfdi:Conceptos>", "</cfdi:Impuestos>");
  QCOMPARE(Atributo(impuestos, "TotalImpuestosTrasladados").toDouble(), 307.52);
  QCOMPARE(Atributo(impuestos, "TotalImpuestosRetenidos").toDouble(), 103.33);
}

// The customer's usual terms are named in the lists as soon as it is
// found: a customer on credit reads "Habitual: PPD", never a default PUE.
void VentanaTest::terminosHabitualesDelClienteSeVen() {
  Importar("clientes", QString::fromUtf8("rfc,nombre,regimen,codigo_postal,uso_cfdi,forma_pago,"
                                         "metodo_pago\n"
                                         "EWE1709045U0,ESCUELA WILSON ESQUIVEL,601,65000,G01,99,"
                                         "PPD\n"));
  auto primero = [this](const char* lista) {
    return ventana_->findChild<QComboBox*>(lista)->itemText(0);
  };
  QTest::mouseClick(Boton("btnLimpiar"), Qt::LeftButton);
  QCOMPARE(primero("cmbMetodoPago"), QString("Habitual del cliente (si no, PUE)"));
  Escribir("edtRFCCliente", "EWE1709045U0");
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  QCOMPARE(primero("cmbUsoCFDI"), QString("Habitual: G01"));
  QCOMPARE(primero("cmbMetodoPago"), QString("Habitual: PPD"));
  QCOMPARE(primero("cmbFormaPago"), QString("Habitual: 99"));
  Capturar(ventana_.get(), "ventana_habitual.png");
  // A customer without usual terms: the defaults, and 99 once PPD is chosen.
  Escribir("edtRFCCliente", "MASO451221PM4");
  QTest::keyClick(Edit("edtRFCCliente"), Qt::Key_Return);
  QCOMPARE(primero("cmbMetodoPago"), QString("Sin habitual: PUE"));
  QCOMPARE(primero("cmbFormaPago"), QString("Sin habitual: 03"));
  auto* metodo = ventana_->findChild<QComboBox*>("cmbMetodoPago");
  metodo->setCurrentIndex(metodo->findData(QString("PPD")));
  QCOMPARE(primero("cmbFormaPago"), QString("Con PPD: 99"));
  metodo->setCurrentIndex(0);
  // Another RFC typed but not looked up yet: no customer's terms are claimed.
  Escribir("edtRFCCliente", "XOJI740919U48");
  QCOMPARE(primero("cmbMetodoPago"), QString("Habitual del cliente (si no, PUE)"));
}

// "Buscar…" finds a product by words of its description, whatever the
// accents, and picking it fills the line.
void VentanaTest::productoSeBuscaPorClaveOPalabras() {
  QTest::mouseClick(Boton("btnLimpiar"), Qt::LeftButton);
  Cliente();
  // Enter on a key no product has says so and stays on the key.
  Escribir("edtProducto", QString::fromUtf8("cafe"));
  QTest::keyClick(Edit("edtProducto"), Qt::Key_Return);
  QCOMPARE(ventana_->focusWidget(), Edit("edtProducto"));
  QVERIFY(ventana_->findChild<QPlainTextEdit*>("mmoDescripcion")
              ->placeholderText()
              .startsWith(QString::fromUtf8("No hay un producto con la clave \"cafe\"")));
  ventana_->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(ventana_.get()));
  // F4 presses "Buscar…" (a shortcut's click is animated: it comes later).
  QTest::keyClick(Edit("edtProducto"), Qt::Key_F4);
  QTRY_VERIFY(ventana_->findChild<QDialog*>("dlgProductos"));
  auto* dialogo = ventana_->findChild<QDialog*>("dlgProductos");
  QVERIFY(dialogo->isVisible());
  auto* lista = dialogo->findChild<QTableWidget*>("grdBusqueda");
  auto* buscar = dialogo->findChild<QLineEdit*>("edtBuscar");
  QCOMPARE(buscar->text(), QString("cafe"));
  QCOMPARE(lista->rowCount(), 1);
  QCOMPARE(lista->item(0, 0)->text(), QString("P009"));
  // Words of no product: said, nothing to pick.
  buscar->setText(QString::fromUtf8("pan dulce"));
  QCOMPARE(lista->rowCount(), 0);
  QVERIFY(dialogo->findChild<QLabel*>("lblAviso")
              ->text()
              .startsWith(QString::fromUtf8("Ningún producto tiene \"pan dulce\"")));
  buscar->setText(QString::fromUtf8("SOPORTE mensual"));
  QCOMPARE(lista->rowCount(), 1);
  buscar->setText(QString::fromUtf8("café"));
  Capturar(dialogo, "ventana_buscar_producto.png");
  QTest::keyClick(buscar, Qt::Key_Return);
  QVERIFY(!dialogo->isVisible());
  QCOMPARE(Edit("edtProducto")->text(), QString("P009"));
  QCOMPARE(ventana_->findChild<QPlainTextEdit*>("mmoDescripcion")->toPlainText(),
           QString::fromUtf8("CAFÉ EN GRANO (KILOGRAMO)"));
  QCOMPARE(Edit("edtPrecio")->text(), QString("320.00"));
  QCOMPARE(ventana_->focusWidget(), Edit("edtCantidad"));
  Escribir("edtCantidad", "2");
  QTest::mouseClick(Boton("btnAgregar"), Qt::LeftButton);
  QCOMPARE(Grid()->item(0, facturacion::kColClave)->text(), QString("P009"));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("742.40"));
  // In a currency without decimals the figures are rounded as the document
  // rounds them, and the total in words names it.
  auto* moneda = ventana_->findChild<QComboBox*>("cmbMoneda");
  moneda->setCurrentIndex(moneda->findData(QString("JPY")));
  QCOMPARE(Edit("edtSubtotalFac")->text(), QString("640"));
  QCOMPARE(Totales(), QStringList({"IVA 16 %: 102"}));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("742"));
  QCOMPARE(Grid()->item(0, facturacion::kColTotal)->text(), QString("742"));
  QVERIFY2(ventana_->findChild<QLabel*>("pnlTotalaPagarLetra")->text().endsWith("JPY"),
           qPrintable(ventana_->findChild<QLabel*>("pnlTotalaPagarLetra")->text()));
  moneda->setCurrentIndex(moneda->findData(QString("MXN")));
  QCOMPARE(Edit("edtTotalPagar")->text(), QString("742.40"));
}

}  // namespace zorbel::ventana

QTEST_MAIN(zorbel::ventana::VentanaTest)
#include "ventana_test.moc"

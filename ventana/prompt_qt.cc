/*
 * Implements the run's Prompt as modal Qt dialogs parented to padre_: plain information, warnings,
 * yes-or-no questions and text entry. Every dialog except the question uses the title
 * "Facturación".
 */
#include "ventana/prompt_qt.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace zorbel::ventana {

namespace {
QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
}  // namespace

void PromptQt::Mostrar(const std::string& mensaje) {
  QMessageBox::information(padre_, QStringLiteral("Facturación"), Q(mensaje));
}

void PromptQt::Advertir(const std::string& mensaje) {
  QMessageBox::warning(padre_, QStringLiteral("Facturación"), Q(mensaje));
}

// The adjustment key is not used; only the question, its title and the default answer shape the
// box.
facturacion::Respuesta PromptQt::Preguntar(const std::string& pregunta, const std::string& titulo,
                                           const std::string& /*clave_ajuste*/,
                                           facturacion::Respuesta por_omision) {
  QMessageBox caja(QMessageBox::Question, Q(titulo), Q(pregunta),
                   QMessageBox::Yes | QMessageBox::No, padre_);
  caja.button(QMessageBox::Yes)->setText(QStringLiteral("Sí"));
  caja.button(QMessageBox::No)->setText(QStringLiteral("No"));
  // por_omision decides which button Enter presses.
  caja.setDefaultButton(por_omision == facturacion::Respuesta::si ? QMessageBox::Yes
                                                                  : QMessageBox::No);
  // Any result other than Yes, closing the box included, counts as no.
  return caja.exec() == QMessageBox::Yes ? facturacion::Respuesta::si : facturacion::Respuesta::no;
}

std::optional<std::string> PromptQt::PedirTexto(const std::string& pregunta, bool secreto) {
  bool aceptado = false;
  QString texto = QInputDialog::getText(padre_, QStringLiteral("Facturación"), Q(pregunta),
                                        secreto ? QLineEdit::Password : QLineEdit::Normal,
                                        QString(), &aceptado);
  // A cancelled dialog gives nothing, which is told apart from accepted empty text.
  if (!aceptado) return std::nullopt;
  return texto.toStdString();
}

}  // namespace zorbel::ventana

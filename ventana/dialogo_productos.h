#pragma once
// The search of the product catalogue from the window: what is typed (a
// key, or words of the description in any case and with or without
// accents) lists the products that hold it, key, description, unit and
// price; Enter, a double click or "Elegir" picks the one selected and
// closes the dialog. Its object name is "dlgProductos".

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "db/maestros.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zorbel::ventana {

class DialogoProductos final : public QDialog {
 public:
  // The products that match a text, at most `limite`; `*mas` when others
  // matched beyond it. An exception's text is shown on the dialog.
  using Buscador =
      std::function<std::vector<db::Producto>(const std::string& texto, size_t limite, bool* mas)>;
  // Called with the product picked, before the dialog closes.
  using Eleccion = std::function<void(const db::Producto&)>;

  // The columns of the list.
  enum Columna { kClave, kDescripcion, kUnidad, kPrecio, kColumnas };
  static constexpr size_t kLimite = 200;

  DialogoProductos(Buscador buscar, Eleccion elegir, const std::string& texto,
                   QWidget* padre = nullptr);

  void Buscar();
  void btnElegirClick();

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

 private:
  Buscador buscar_;
  Eleccion elegir_;
  std::vector<db::Producto> hallados_;
  QLineEdit* edtBuscar_ = nullptr;
  QTableWidget* grdProductos_ = nullptr;
  QLabel* lblAviso_ = nullptr;
  QPushButton* btnElegir_ = nullptr;
};

}  // namespace zorbel::ventana

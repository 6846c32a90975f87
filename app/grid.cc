#include "app/grid.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "util/strings.h"

namespace zorbel::app {

const std::array<const char*, GridProductos::kColumnas> GridProductos::kEncabezados = {
    "",
    "Clave Prod",
    "Descripción",
    "Cantidad",
    "Precio",
    "Subtotal",
    "IVA",
    "Total",
    "IDProducto",
    "IDCuentaContable",
    "IDClaveProdServ",
    "IDClaveUnidad",
    "Unidad Med",
    "Cve Unidad Med",
    "Cve ProdServ"};
const std::array<int, 8> GridProductos::kAnchos = {25, 85, 180, 70, 90, 90, 90, 90};

namespace {
const std::string kEmpty;
}

void GridProductos::SetRowCount(int rows) {
  if (rows < 1) rows = 1;
  rows_.resize(static_cast<size_t>(rows));
}

void GridProductos::Preparar() {
  rows_.assign(2, Row{});
  for (int c = 0; c < kColumnas; ++c)
    rows_[0].cells[static_cast<size_t>(c)] = kEncabezados[static_cast<size_t>(c)];
  AddCheckBox(1);
}

const std::string& GridProductos::Cell(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0 || col >= kColumnas) return kEmpty;
  return rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(col)];
}

void GridProductos::SetCell(int col, int row, std::string text) {
  if (col < 0 || col >= kColumnas || row < 0) return;
  if (row >= RowCount()) SetRowCount(row + 1);
  rows_[static_cast<size_t>(row)].cells[static_cast<size_t>(col)] = std::move(text);
}

bool GridProductos::HasCheckBox(int row) const {
  return row > 0 && row < RowCount() && rows_[static_cast<size_t>(row)].has_check;
}

void GridProductos::AddCheckBox(int row) {
  if (row <= 0) return;
  if (row >= RowCount()) SetRowCount(row + 1);
  rows_[static_cast<size_t>(row)].has_check = true;
}

bool GridProductos::Checked(int row) const {
  return HasCheckBox(row) && rows_[static_cast<size_t>(row)].checked;
}

void GridProductos::SetChecked(int row, bool checked) {
  if (HasCheckBox(row)) rows_[static_cast<size_t>(row)].checked = checked;
}

int GridProductos::RowForNewLine() {
  if (RowCount() == 2) {
    bool blank = true;
    for (int c = 1; c < kColumnas && blank; ++c) blank = util::Trim(Cell(c, 1)).empty();
    if (blank) {
      AddCheckBox(1);
      return 1;
    }
  }
  SetRowCount(RowCount() + 1);
  AddCheckBox(RowCount() - 1);
  return RowCount() - 1;
}

void GridProductos::RemoveCheckedRows() {
  std::vector<Row> kept;
  kept.reserve(rows_.size());
  kept.push_back(rows_[0]);
  for (size_t r = 1; r < rows_.size(); ++r)
    if (!rows_[r].checked) kept.push_back(rows_[r]);
  rows_ = std::move(kept);
  if (RowCount() < 2) {
    SetRowCount(2);
    rows_[1] = Row{};
    AddCheckBox(1);
  }
}

void GridProductos::Limpiar() {
  rows_.resize(1);
  SetRowCount(2);
  rows_[1] = Row{};
  AddCheckBox(1);
}

bool ComasDeMiles(std::string_view texto) {
  // The whole part is the text before the point, after the sign.
  size_t inicio = !texto.empty() && (texto[0] == '-' || texto[0] == '+') ? 1 : 0;
  size_t punto = texto.find('.');
  std::string_view entera = texto.substr(
      inicio, punto == std::string_view::npos ? std::string_view::npos : punto - inicio);
  if (texto.find(',', inicio + entera.size()) != std::string_view::npos) return false;
  if (entera.find(',') == std::string_view::npos) return true;
  // 1 to 3 digits, then groups of exactly three.
  size_t primera = entera.find(',');
  if (primera == 0 || primera > 3) return false;
  for (size_t i = primera; i < entera.size(); i += 4) {
    if (entera[i] != ',' || i + 4 > entera.size()) return false;
    for (size_t k = i + 1; k < i + 4; ++k)
      if (entera[k] < '0' || entera[k] > '9') return false;
  }
  return true;
}

std::optional<double> GridProductos::Numero(int col, int row) const {
  const std::string limpio = util::Trim(Cell(col, row));
  // A comma only groups thousands: "1,5" is not fifteen.
  if (!ComasDeMiles(limpio)) return std::nullopt;
  std::string text;
  for (char ch : limpio)
    if (ch != ',') text += ch;
  if (text.empty() || text == "-") return 0.0;
  // Decimal notation only: strtod would also take "inf", "nan" and
  // hexadecimal forms, which no cell means as an amount.
  if (text.find_first_not_of("0123456789.+-eE") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string GridProductos::MensajeNoNumero(int col, int row) const {
  const char* header = col >= 0 && col < kColumnas ? kEncabezados[static_cast<size_t>(col)] : "";
  return "El valor \"" + Cell(col, row) + "\" de la columna " + header + ", renglón " +
         std::to_string(row) + ", no es un número. ";
}

}  // namespace zorbel::app

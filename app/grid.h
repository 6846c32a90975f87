#pragma once
// The product grid `grdProductos`: one fixed header row and one fixed
// column, data rows from row 1, 15 columns, a check box in column 0 of every
// data row and columns 8 to 14 hidden.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::app {

// Column numbers of the grid.
enum Columna : int {
  kColCheck = 0,
  kColClave = 1,
  kColDescripcion = 2,
  kColCantidad = 3,
  kColPrecio = 4,
  kColSubtotal = 5,
  kColIVA = 6,
  kColTotal = 7,
  kColIDProducto = 8,
  kColIDCuentaContable = 9,
  kColIDClaveProdServ = 10,
  kColIDClaveUnidad = 11,
  kColUnidadMed = 12,
  kColCveUnidadMed = 13,
  kColCveProdServ = 14,
};

// True when every comma of `texto` groups thousands of its whole part.
bool ComasDeMiles(std::string_view texto);

class GridProductos {
 public:
  static constexpr int kColumnas = 15;
  static const std::array<const char*, kColumnas> kEncabezados;
  static const std::array<int, 8> kAnchos;  // widths of columns 0 to 7
  static constexpr int kAltoEncabezado = 28;

  // Row count including the header row.
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Clears every cell and lays the grid out as the run starts it: 2 rows,
  // headers, check box in row 1.
  void Preparar();
  // Sets the number of rows (header included), keeping existing ones.
  void SetRowCount(int rows);

  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  bool IsHidden(int col) const { return col >= 8 && col <= 14; }

  bool HasCheckBox(int row) const;
  void AddCheckBox(int row);
  bool Checked(int row) const;
  void SetChecked(int row, bool checked);

  // Rule of the argument grammar and the manual entry: the row a new line
  // goes into. When the grid has exactly one data row whose cells 1 to 14 are
  // all blank after trimming, that row; otherwise a new last row. Either way
  // the row has its check box.
  int RowForNewLine();

  // Removes the data rows whose check box is checked; when fewer than two
  // rows remain, two rows with a cleared row 1 and its check box.
  void RemoveCheckedRows();
  // Removes rows 1 to the last and leaves two rows with a cleared row 1.
  void Limpiar();

  // The grid's numeric value of a cell: grouping commas ignored (a comma
  // elsewhere than between groups of three digits of the whole part makes the
  // cell not a number: "1,5", "1,50.00", "0.1,5"), empty or
  // "-" is 0. Returns nothing when the text is not a decimal number or its
  // value is beyond the range of double ("1e999", "inf", "0x10").
  std::optional<double> Numero(int col, int row) const;
  // The message for a cell that is not a number, naming its row and column:
  // "El valor \"abc\" de la columna Cantidad, renglón 2, no es un número. "
  std::string MensajeNoNumero(int col, int row) const;

 private:
  struct Row {
    std::array<std::string, kColumnas> cells;
    bool has_check = false;
    bool checked = false;
  };
  std::vector<Row> rows_ = std::vector<Row>(2);
};

}  // namespace zorbel::app

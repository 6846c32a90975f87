#pragma once
// A data connection: a table that the report engine pulls while it lays out
// the printed representation. The engine opens the connection (row count),
// asks for its columns once, then asks for the rows in turn, row 0 first.
//
// The connection itself only keeps what its handlers wrote. Open sets the
// row count (one row unless the open handler says otherwise), the columns
// handler declares the columns, the row handler writes the values of the
// current row as texts in column order. A connection without a row handler
// gives rows that are empty in every column; one without an open handler
// has one row; one without a columns handler has no columns.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorbel::printing {

// The data types of the report engine's column declarations.
enum class TTipoDato : uint8_t { string, integer, boolean, currency, datetime, memo };

struct TColumna {
  std::string Nombre;
  TTipoDato Tipo = TTipoDato::string;
  int Ancho = 0;            // display width, a hint for the layout designer
  std::string Etiqueta;     // equals Nombre
  std::string Descripcion;  // always empty
};

class TDataConnection {
 public:
  using Handler = std::function<void(TDataConnection&)>;

  explicit TDataConnection(std::string name) : name_(std::move(name)) {}
  TDataConnection(const TDataConnection&) = delete;
  TDataConnection& operator=(const TDataConnection&) = delete;

  const std::string& Name() const { return name_; }

  Handler OnOpen;
  Handler OnGetCols;
  Handler OnGetRow;

  // --- Engine side ----------------------------------------------------
  // Resets the row count to the engine's default of one row, runs the open
  // handler and returns the count. Handler exceptions propagate.
  int Open();
  // Runs the columns handler on a fresh list and returns it.
  const std::vector<TColumna>& GetCols();
  // The values of row `index` (0 .. the count of the last Open, minus
  // one), as many as the declared columns (missing ones empty). Throws
  // std::out_of_range for an index outside the rows; handler exceptions
  // propagate.
  std::vector<std::string> GetRow(int index);

  // --- Handler side ---------------------------------------------------
  void SetDataRows(int rows) { data_rows_ = rows < 0 ? 0 : rows; }
  int DataRows() const { return data_rows_; }
  // The row being read, counted from 0 (inside the row handler).
  int DataIndex() const { return data_index_; }
  // Declares the next column; its label is its name, its description empty.
  void WriteField(std::string_view name, TTipoDato type, int width);
  // Writes the value of the next column of the current row.
  void WriteStrData(std::string_view value) { row_.emplace_back(value); }

 private:
  std::string name_;
  int data_rows_ = 1;
  int data_index_ = 0;
  std::vector<TColumna> columns_;
  std::vector<std::string> row_;
};

}  // namespace zorbel::printing

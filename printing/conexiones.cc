#include "printing/conexiones.h"

#include <stdexcept>

namespace zorbel::printing {

int TDataConnection::Open() {
  data_rows_ = 1;
  if (OnOpen) OnOpen(*this);
  return data_rows_;
}

const std::vector<TColumna>& TDataConnection::GetCols() {
  columns_.clear();
  if (OnGetCols) OnGetCols(*this);
  return columns_;
}

std::vector<std::string> TDataConnection::GetRow(int index) {
  if (index < 0 || index >= data_rows_) {
    throw std::out_of_range("Renglón " + std::to_string(index) + " fuera de la conexión " + name_);
  }
  row_.clear();
  data_index_ = index;
  if (OnGetRow) OnGetRow(*this);
  std::vector<std::string> out = std::move(row_);
  row_.clear();
  if (out.size() < columns_.size()) out.resize(columns_.size());
  return out;
}

void TDataConnection::WriteField(std::string_view name, TTipoDato type, int width) {
  columns_.push_back(TColumna{std::string(name), type, width, std::string(name), {}});
}

}  // namespace zorbel::printing

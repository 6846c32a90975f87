// The run's argument: the grammar, the product grid it fills and the grid's
// reading of quantities and prices.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/argumento.h"
#include "app/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::app;
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  const Argumento a = LeerArgumento(texto);
  if (a.manual && !a.segmentos.empty()) std::abort();

  GridProductos grid;
  grid.Preparar();
  LlenarGrid(a.segmentos, grid);
  if (grid.RowCount() < 2) std::abort();
  for (int row = 1; row < grid.RowCount(); ++row) {
    for (int col : {kColCantidad, kColPrecio}) {
      if (!grid.Numero(col, row)) (void)grid.MensajeNoNumero(col, row);
    }
    if (row % 2 == 0) grid.SetChecked(row, true);
  }
  grid.RemoveCheckedRows();
  (void)grid.RowForNewLine();
  return 0;
}

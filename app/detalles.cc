#include "app/detalles.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "app/contabilidad.h"
#include "app/importes.h"
#include "app/registros.h"
#include "util/strings.h"

namespace zorbel::app {

namespace {

using util::Currency;

// The figures of one row as the run state keeps them. On a cell that cannot
// be read appends its message and returns false.
bool LeerLinea(Corrida& c, int row) {
  const auto& grid = c.pantalla.grdProductos;
  auto& s = c.estado;
  auto& imp = s.importes;
  auto& p = s.producto;
  bool ok = true;

  auto dinero = [&](int col, Currency& destino) {
    if (!ok) return;
    std::optional<double> v = grid.Numero(col, row);
    std::optional<Currency> d = v ? ADinero(*v) : std::nullopt;
    if (!d) {
      s.Agregar(v ? MensajeFueraDeRango(col, row) : grid.MensajeNoNumero(col, row));
      ok = false;
      return;
    }
    destino = *d;
  };
  auto entero = [&](int col, int32_t& destino) {
    if (!ok) return;
    std::string texto = util::Trim(grid.Cell(col, row));
    int32_t v = 0;
    if (!texto.empty()) {
      auto [end, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), v);
      if (ec != std::errc() || end != texto.data() + texto.size()) {
        s.Agregar(grid.MensajeNoNumero(col, row));
        ok = false;
        return;
      }
    }
    destino = v;
  };

  dinero(kColCantidad, imp.Cantidad);
  if (ok) {
    std::optional<double> precio = grid.Numero(kColPrecio, row);
    if (precio) {
      imp.PrecioUnitario = *precio;
    } else {
      s.Agregar(grid.MensajeNoNumero(kColPrecio, row));
      ok = false;
    }
  }
  dinero(kColSubtotal, imp.Subtotal);
  dinero(kColIVA, imp.IVA);
  dinero(kColTotal, imp.Total);
  if (!ok) return false;
  imp.Importe = imp.Subtotal;
  imp.SubtotalAntRet = imp.Subtotal + imp.IVA;
  entero(kColIDProducto, p.IDProducto);
  entero(kColIDCuentaContable, p.IDCuentaVentas);
  entero(kColIDClaveProdServ, p.IDCatProdServ);
  entero(kColIDClaveUnidad, p.IDCatClaveUnidad);
  return ok;
}

// The checks of one row after it was read.
bool RevisarLinea(RunState& s, const GridProductos& grid, int row) {
  const auto& imp = s.importes;
  const Currency cero;
  if (s.producto.IDProducto <= 0) {
    const std::string clave = util::Trim(grid.Cell(kColClave, row));
    // A key was given but no product has it: name the key.
    s.Agregar(clave.empty()
                  ? "No está seleccionado el producto. Fila: " + std::to_string(row) + ". "
                  : "No existe el producto con la clave \"" + clave +
                        "\". Fila: " + std::to_string(row) + ". ");
    return false;
  }
  if (s.producto.IDCuentaVentas <= 0) {
    s.Agregar("No está seleccionada la subcuenta de ventas. Fila: " + std::to_string(row) + ". ");
    return false;
  }
  if (imp.Total <= cero) return true;
  if (s.cliente.RFCCliente == s.constantes.RFCExtranjero) {
    if (imp.IVA > cero) {
      s.Agregar("Este producto debe estar exento de IVA, verifique. ");
      return false;
    }
    return true;
  }
  if (imp.IVA <= cero) {
    s.Agregar("Este producto debe tener IVA, verifique. ");
    return false;
  }
  if (s.catalogos.IDCuentaIVA <= 0) {
    s.Agregar("No está seleccionada la subcuenta de IVA, verifique. ");
    return false;
  }
  return true;
}

}  // namespace

bool GuardarDetalles(db::Database& bd, Corrida& c) {
  auto& s = c.estado;
  auto& mensajes = s.control.Mensajes;
  const auto& grid = c.pantalla.grdProductos;
  // What earlier lines said: the wrappers of a later line clear Mensajes.
  std::string previos = std::move(mensajes);
  mensajes.clear();
  auto terminar = [&](bool ok) {
    mensajes = previos + mensajes;
    return ok;
  };

  for (int row = 1; row < grid.RowCount(); ++row) {
    if (!LeerLinea(c, row) || !RevisarLinea(s, grid, row)) return terminar(false);
    s.importes.DescripcionLinea = util::TrimRight(grid.Cell(kColDescripcion, row));
    s.producto.NomUnidad = util::Trim(grid.Cell(kColUnidadMed, row));

    if (AltaFacturaDetalle(bd, s) <= 0) return terminar(false);

    const bool fallo_antes = s.control.HayError;
    s.control.HayError = false;
    AbonosDetalle(bd, s);
    if (s.control.HayError) previos += mensajes;
    mensajes.clear();
    s.control.HayError = s.control.HayError || fallo_antes;
  }
  return terminar(!s.control.HayError);
}

}  // namespace zorbel::app

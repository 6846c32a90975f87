// Contract suite, several calls of one procedure sent together
// (CallProcedureRows): the same rows, ids and codes as the calls one by one,
// on every engine.
#include <string>
#include <vector>

#include "db/contrato_bd_test.h"

namespace zorbel::db::prueba {
namespace {

// Line k of a test invoice: every kind of value, a null among them, a text
// "NULL", and quotes, braces, commas, a backslash and an accent that must
// arrive whole.
Params Linea(int64_t factura, int k) {
  const double precio = 10.25 + k + 1.0 / 3;
  return {{"pIDFactura", factura},
          {"pIDProducto", int64_t{1}},
          {"pDescripcion",
           k == 4 ? std::string("NULL") : "LÍNEA " + std::to_string(k) + " \"Ñ\" {a,b} 'x' \\ ;"},
          {"pPrecioUnitario", precio},
          {"pCantidad", util::Currency::FromInt(k + 1)},
          {"pImporte", util::Currency::FromDouble(precio * (k + 1))},
          {"pSubtotal", util::Currency::FromDouble(precio * (k + 1))},
          {"pPorcentajeIVA", util::Currency::FromInt(k % 3 == 0 ? 0 : 16)},
          {"pIVA", util::Currency::FromDouble(k % 3 == 0 ? 0 : 1.64 * (k + 1))},
          {"pEsTasaCero", k % 3 == 0},
          {"pTieneRetenciones", k % 2 == 1},
          {"pUniMedProducto", k % 2 == 0 ? Value() : Value(std::string("Pieza"))},
          {"pNumRecepcion", Value()},
          {"pFechaRegistro", util::DateTime{2026, 3, 9, 10, 30, k % 60}},
          {"pIDCatProdServ", int64_t{11}},
          {"pIDCatClaveUnidad", int64_t{12}}};
}

Params Movimiento(int64_t factura, int k, double importe, int64_t cuenta = 2) {
  return {{"pIDEmpresa", int64_t{1}},
          {"pNumMovimiento", int64_t{7}},
          {"pTipoMovimiento", k % 2 == 0 ? "Abono" : "Cargo"},
          {"pIDCuentaContable", cuenta},
          {"pImporte", util::Currency::FromDouble(importe)},
          {"pIDDocumento", factura},
          {"pDocumento", "Fac"},
          {"pTipoPoliza", "CDO"},
          {"pNumPoliza", int64_t{k}},
          {"pFecha", kHoy},
          {"pDescripcion", "Factura: " + std::to_string(k)},
          {"pTipoCambio", util::Currency::FromDouble(17.1234)}};
}

class Varias : public ContratoBd {
 protected:
  std::vector<Params> Filas(const std::string& proc, const std::vector<Params>& cambios) {
    std::vector<Params> out;
    for (const Params& c : cambios) out.push_back(Argumentos(proc, c));
    return out;
  }

  // Every stored column of `tabla`'s rows where `columna` = `id`, in the
  // order of `orden`, without the columns that name the row or its invoice.
  std::vector<std::string> Guardado(const std::string& tabla, const std::string& columna,
                                    int64_t id, const std::string& orden,
                                    const std::vector<std::string>& sin) {
    std::vector<std::string> out;
    // The columns the procedure fills.
    const Procedimiento* p = BuscarProcedimiento(
        tabla == "contabilidad" ? "stpAltaContabilidad;1" : "stpAltaFacturaDetalle;1");
    std::string columnas;
    for (const auto& d : p->parametros) {
      const std::string c = ColumnaDeParametro(d.nombre);
      bool fuera = false;
      for (const auto& s : sin) fuera = fuera || s == c;
      if (fuera) continue;
      columnas += (columnas.empty() ? "" : ", ") + c;
    }
    for (const Row& r : db_->Query("SELECT " + columnas + " FROM " + tabla + " WHERE " + columna +
                                       " = :id ORDER BY " + orden,
                                   {{"id", id}})) {
      std::string fila;
      for (const auto& d : p->parametros) {
        const std::string c = ColumnaDeParametro(d.nombre);
        bool fuera = false;
        for (const auto& s : sin) fuera = fuera || s == c;
        if (fuera) continue;
        fila += c + (r.IsNull(c) ? std::string(" null") : "='" + r.Text(c) + "'") + "|";
      }
      out.push_back(fila);
    }
    return out;
  }
};

// An invoice's lines and postings stored together are the ones stored one
// by one: every column, the ids in the calls' order, the codes those ids.
TEST_P(Varias, JuntasGuardanLoMismoQueUnaPorUna) {
  const int32_t f = Maestro(*db_, 1);
  const int32_t g = Maestro(*db_, 2);
  ASSERT_GT(f, 0);
  ASSERT_GT(g, 0);
  constexpr int kLineas = 9;
  std::vector<Params> lineas_f, lineas_g, asientos_f, asientos_g;
  for (int k = 0; k < kLineas; ++k) {
    lineas_f.push_back(Linea(f, k));
    lineas_g.push_back(Linea(g, k));
    asientos_f.push_back(Movimiento(f, k, 100.5 + k));
    asientos_g.push_back(Movimiento(g, k, 100.5 + k));
  }
  for (const Params& p : Filas("stpAltaFacturaDetalle;1", lineas_f)) {
    ASSERT_GT(db_->CallProcedure("stpAltaFacturaDetalle;1", p), 0);
  }
  for (const Params& p : Filas("stpAltaContabilidad;1", asientos_f)) {
    ASSERT_GT(db_->CallProcedure("stpAltaContabilidad;1", p), 0);
  }
  const std::vector<int32_t> ids_lineas =
      db_->CallProcedureRows("stpAltaFacturaDetalle;1", Filas("stpAltaFacturaDetalle;1", lineas_g));
  const std::vector<int32_t> ids_asientos =
      db_->CallProcedureRows("stpAltaContabilidad;1", Filas("stpAltaContabilidad;1", asientos_g));

  const auto ids = [&](const char* id, const char* tabla, const char* doc, int64_t de) {
    std::vector<int32_t> out;
    for (const Row& r : db_->Query(std::string("SELECT ") + id + " AS id FROM " + tabla +
                                       " WHERE " + doc + " = :f ORDER BY " + id,
                                   {{"f", de}})) {
      out.push_back(r.StrictInt("id"));
    }
    return out;
  };
  EXPECT_EQ(ids_lineas, ids("idfacturadetalle", "facturas_detalles", "idfactura", g));
  EXPECT_EQ(ids_asientos, ids("idcontabilidad", "contabilidad", "iddocumento", g));
  const std::vector<std::string> sin_detalle = {"idfactura"};
  const std::vector<std::string> sin_asiento = {"iddocumento"};
  const auto detalles_f =
      Guardado("facturas_detalles", "idfactura", f, "idfacturadetalle", sin_detalle);
  ASSERT_EQ(detalles_f.size(), static_cast<size_t>(kLineas));
  EXPECT_EQ(detalles_f,
            Guardado("facturas_detalles", "idfactura", g, "idfacturadetalle", sin_detalle));
  const auto asientos_guardados_f =
      Guardado("contabilidad", "iddocumento", f, "idcontabilidad", sin_asiento);
  ASSERT_EQ(asientos_guardados_f.size(), static_cast<size_t>(kLineas));
  EXPECT_EQ(asientos_guardados_f,
            Guardado("contabilidad", "iddocumento", g, "idcontabilidad", sin_asiento));
  // The invoices' totals as the printed invoice reads them.
  const auto suma = [&](int64_t de) {
    return db_
        ->QueryOne(
            "SELECT SUM(subtotal) AS s, SUM(iva) AS i, COUNT(*) AS n FROM "
            "facturas_detalles WHERE idfactura = :f",
            {{"f", de}})
        ->Text("s");
  };
  EXPECT_EQ(suma(f), suma(g));
  // No calls, nothing sent.
  EXPECT_TRUE(db_->CallProcedureRows("stpAltaContabilidad;1", {}).empty());
}

// A refused call gives its code in its place and stores nothing, the others
// are stored; a call that cannot be made at all (a parameter missing) sends
// none of them.
TEST_P(Varias, UnaRechazadaDaSuCodigoYLasDemasSeGuardan) {
  const int32_t f = Maestro(*db_, 1);
  ASSERT_GT(f, 0);
  const std::vector<int32_t> c =
      db_->CallProcedureRows("stpAltaContabilidad;1",
                             Filas("stpAltaContabilidad;1",
                                   {Movimiento(f, 0, 10), Movimiento(f, 1, 0), Movimiento(f, 2, 30),
                                    Movimiento(f, 3, 40, 0), Movimiento(f, 4, 50)}));
  ASSERT_EQ(c.size(), 5u);
  EXPECT_GT(c[0], 0);
  EXPECT_EQ(c[1], -401);
  EXPECT_GT(c[2], c[0]);
  EXPECT_EQ(c[3], -400);
  EXPECT_GT(c[4], c[2]);
  EXPECT_EQ(Contar("contabilidad"), 3);
  EXPECT_EQ(db_->QueryOne("SELECT SUM(importe) AS s FROM contabilidad")->StrictDouble("s"), 90);

  const std::vector<int32_t> d = db_->CallProcedureRows(
      "stpAltaFacturaDetalle;1",
      Filas("stpAltaFacturaDetalle;1", {Linea(f, 0), Linea(424242, 1), Linea(f, 2)}));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_GT(d[0], 0);
  EXPECT_EQ(d[1], -133);
  EXPECT_GT(d[2], d[0]);
  EXPECT_EQ(Contar("facturas_detalles"), 2);

  std::vector<Params> mal =
      Filas("stpAltaContabilidad;1", {Movimiento(f, 5, 60), Movimiento(f, 6, 70)});
  mal[1].pop_back();  // pUsuario missing
  db_->Begin();
  EXPECT_THROW(db_->CallProcedureRows("stpAltaContabilidad;1", mal), DbError);
  db_->Rollback();
  EXPECT_EQ(Contar("contabilidad"), 3);
}

// Many calls at once (more values than PostgreSQL binds in one statement,
// were each bound alone) are made in their order.
TEST_P(Varias, MuchasVanEnSuOrden) {
  const int32_t f = Maestro(*db_, 1);
  ASSERT_GT(f, 0);
  constexpr int kAsientos = 2200;
  std::vector<Params> filas;
  for (int k = 0; k < kAsientos; ++k) filas.push_back(Movimiento(f, k, k + 1));
  db_->Begin();
  const std::vector<int32_t> ids =
      db_->CallProcedureRows("stpAltaContabilidad;1", Filas("stpAltaContabilidad;1", filas));
  db_->Commit();
  ASSERT_EQ(ids.size(), static_cast<size_t>(kAsientos));
  const std::vector<Row> guardados =
      db_->Query("SELECT idcontabilidad, importe FROM contabilidad ORDER BY idcontabilidad");
  ASSERT_EQ(guardados.size(), static_cast<size_t>(kAsientos));
  for (int k = 0; k < kAsientos; ++k) {
    ASSERT_EQ(guardados[k].StrictInt("idcontabilidad"), ids[k]) << k;
    ASSERT_EQ(guardados[k].StrictDouble("importe"), k + 1) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Motores, Varias, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba

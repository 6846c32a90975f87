// Procedure bodies of the invoice records on SQLite. They match the PL/pgSQL
// functions of postgresql/procedimientos.sql code for code.
#include "db/sqlite_procedimientos.h"
#include "util/strings.h"

namespace zorbel::db::sqlite {

namespace {

bool HayFactura(Database& db, int64_t id) {
  return Existe(db, "SELECT 1 FROM facturas WHERE idfactura = :id", {{"id", id}});
}

}  // namespace

int32_t AltaFacturaMaestro(Database& db, const Argumentos& a) {
  if (a.IsNull("pIDMoneda") ||
      !Existe(db, "SELECT 1 FROM monedas WHERE idmoneda = :id", {{"id", a.Int("pIDMoneda")}})) {
    return -109;
  }
  const std::string tipo = a.Text("pTipoFactura");
  if (a.IsNull("pTipoFactura") || (tipo != "Cliente" && tipo != "Proveedor")) return -130;
  const std::string serie = a.Text("pSerie");  // null is stored as the empty series
  const bool cliente = tipo == "Cliente";
  Params clave = {{"empresa", a.Int("pIDEmpresa")},
                  {"serie", serie},
                  {"numero", a.Get("pNumFactura")},
                  {"proveedor", a.Get("pIDProveedor")}};
  if (cliente && Existe(db,
                        "SELECT 1 FROM facturas WHERE idempresa = :empresa AND serie = :serie "
                        "AND tipofactura = 'Cliente' AND numfactura = :numero",
                        clave)) {
    return -128;
  }
  if (!cliente && Existe(db,
                         "SELECT 1 FROM facturas WHERE idempresa = :empresa "
                         "AND idproveedor = :proveedor AND serie = :serie "
                         "AND tipofactura = 'Proveedor' AND numfactura = :numero",
                         clave)) {
    return -129;
  }
  try {
    return static_cast<int32_t>(Insertar(db, "facturas", a, {{"serie", serie}}));
  } catch (const DbError& e) {
    if (std::string(e.what()).find("UNIQUE") != std::string::npos) return cliente ? -128 : -129;
    if (EsRestriccion(e)) return -131;
    throw;
  }
}

int32_t AltaFacturaDetalle(Database& db, const Argumentos& a) {
  if (!HayFactura(db, a.Int("pIDFactura"))) return -133;
  try {
    return static_cast<int32_t>(
        Insertar(db, "facturas_detalles", a, {{"unimedproducto", a.Text("pUniMedProducto")}}));
  } catch (const DbError& e) {
    if (EsRestriccion(e)) return -133;
    throw;
  }
}

int32_t AltaFacturaTimbrado(Database& db, const Argumentos& a) {
  if (!HayFactura(db, a.Int("pIDFactura"))) return -133;
  return static_cast<int32_t>(Insertar(db, "facturas_timbrado", a));
}

int32_t AltaFacturaXML(Database& db, const Argumentos& a) {
  const int64_t id = a.Int("pIDFactura");
  if (!HayFactura(db, id)) return -1;
  db.Execute("DELETE FROM facturas_xml WHERE idfactura = :id", {{"id", id}});
  return static_cast<int32_t>(Insertar(db, "facturas_xml", a));
}

int32_t ActualizarFac(Database& db, const Argumentos& a) {
  const int64_t id = a.Int("pIDFactura");
  if (db.Execute("UPDATE facturas SET uuid = :uuid WHERE idfactura = :id",
                 {{"uuid", a.Get("pUUID")}, {"id", id}}) == 0) {
    return -101;
  }
  return static_cast<int32_t>(id);
}

int32_t EliminarFacturaError(Database& db, const Argumentos& a) {
  const int64_t id = a.Int("pIDFactura");
  const Params p = {{"id", id}};
  if (!HayFactura(db, id)) return -1;
  // A stamped invoice exists at the SAT: it is never removed.
  if (Existe(db,
             "SELECT 1 FROM facturas WHERE idfactura = :id AND (COALESCE(uuid, '') <> '' "
             "OR estadoemision IN ('timbrada', 'terminada'))",
             p)) {
    return -801;
  }
  if (Existe(db, "SELECT 1 FROM cheques WHERE idfactura = :id", p)) return -800;
  if (Existe(db, "SELECT 1 FROM depositos WHERE idfactura = :id", p)) return -799;
  // The stamp reserved for the invoice goes back to its package.
  db.Execute(
      "UPDATE empresas_timbres SET saldo = saldo + (SELECT count(*) FROM empresas_timbres_det d "
      "WHERE d.idempresatimbre = empresas_timbres.idempresatimbre AND d.documento = 'Fac' "
      "AND d.iddocumento = :id) WHERE idempresatimbre IN (SELECT idempresatimbre FROM "
      "empresas_timbres_det WHERE documento = 'Fac' AND iddocumento = :id)",
      p);
  db.Execute("DELETE FROM empresas_timbres_det WHERE documento = 'Fac' AND iddocumento = :id", p);
  db.Execute("DELETE FROM contabilidad WHERE documento = 'Fac' AND iddocumento = :id", p);
  db.Execute("DELETE FROM facturas_detalles WHERE idfactura = :id", p);
  db.Execute("DELETE FROM facturas_pagos WHERE idfactura = :id", p);
  db.Execute("DELETE FROM facturas_xml WHERE idfactura = :id", p);
  db.Execute("DELETE FROM facturas_timbrado WHERE idfactura = :id", p);
  db.Execute("DELETE FROM facturas WHERE idfactura = :id", p);
  return static_cast<int32_t>(id);
}

}  // namespace zorbel::db::sqlite

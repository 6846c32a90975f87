/*
 * Reads and updates an invoice's cancellation record using the queries declared in
 * db/cancelacion.h. It lists the stamped payment receipts and credit notes still in force that
 * stand in the way of a cancellation, and it sets the company's status-service address. It also
 * drives a request's first steps. SolicitarCancelacion saves the existing facturas_cancelacion row
 * into a CancelacionPrevia, makes sure the row exists and moves it to "en proceso", all under one
 * transaction. DeshacerSolicitud later writes that snapshot back, so the caller must keep the
 * `previa` it got.
 */
#include "db/cancelacion.h"

#include <cstdio>

#include "util/strings.h"

namespace zorbel::db {

std::vector<DocumentoVivo> RecibosDePagoVivos(Database& bd, int64_t idfactura) {
  std::vector<DocumentoVivo> out;
  // DISTINCT collapses a receipt that appears in vista_pagos_vigentes more than once for the same
  // invoice, so each receipt is listed once.
  for (const Row& r :
       bd.Query("SELECT DISTINCT r.serie, r.numfactura, r.uuid FROM vista_pagos_vigentes v"
                " JOIN facturas r ON r.idfactura = v.idfactura"
                " WHERE v.idfacturadocumento = :idfactura ORDER BY r.serie, r.numfactura",
                {{"idfactura", idfactura}})) {
    // The folio joins the trimmed series and the number with no separator: series "A " and number
    // "15" give "A15".
    out.push_back({util::Trim(r.Text("serie")) + r.Text("numfactura"), r.Text("uuid")});
  }
  return out;
}

std::vector<DocumentoVivo> NotasDeCreditoVivas(Database& bd, int64_t idfactura) {
  std::vector<DocumentoVivo> out;
  // A credit note counts while it points at the invoice through idfacturaoriginal and has a UUID.
  // It stops counting once its own cancellation row reads 'cancelada'. A note with no cancellation
  // row at all still counts.
  for (const Row& r : bd.Query(
           "SELECT n.serie, n.numfactura, n.uuid FROM facturas n"
           " WHERE n.idfacturaoriginal = :idfactura AND n.tipocomprobante = 'Egreso'"
           " AND COALESCE(n.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx"
           " WHERE cx.idfactura = n.idfactura AND cx.estado = 'cancelada')"
           " ORDER BY n.serie, n.numfactura",
           {{"idfactura", idfactura}})) {
    out.push_back({util::Trim(r.Text("serie")) + r.Text("numfactura"), r.Text("uuid")});
  }
  return out;
}

void FijarUrlConsultaEstado(Database& bd, const std::string& url) {
  // The UPDATE has no WHERE, so every row of empresas gets the address. An empty string is stored
  // as NULL rather than as empty text.
  bd.Execute("UPDATE empresas SET urlconsultaestado = :url",
             {{"url", url.empty() ? Value{} : Value{url}}});
}

namespace {

// A NULL column stays null instead of becoming "". This lets DeshacerSolicitud put NULLs back
// exactly.
Value TextoONulo(const Row& r, const std::string& columna) {
  if (r.IsNull(columna)) return Value{};
  return Value{r.Text(columna)};
}

// A stored date ("aaaa-mm-dd hh:mm:ss", with a T or a space, any engine)
// back as a date; null when it is none.
Value FechaONula(const Row& r, const std::string& columna) {
  if (r.IsNull(columna)) return Value{};
  util::DateTime d;
  // %*c skips the single separator between date and time. Fewer than three fields means no date. A
  // text with only "aaaa-mm-dd" still converts, and its time fields keep the values `d` was built
  // with.
  if (std::sscanf(r.Text(columna).c_str(), "%d-%d-%d%*c%d:%d:%d", &d.year, &d.month, &d.day,
                  &d.hour, &d.minute, &d.second) < 3) {
    return Value{};
  }
  return Value{d};
}

}  // namespace

bool CancelacionEnProceso(Database& bd, int64_t idfactura) {
  const std::optional<Row> fila = bd.QueryOne(sql::kFilaCancelacion, {{"idfactura", idfactura}});
  // No row means a cancellation was never asked, so the answer is false.
  return fila && fila->Text("estado") == kEnProceso;
}

int64_t SolicitarCancelacion(Database& bd, int64_t idfactura, const std::string& motivo,
                             const Value& sustituto, const util::DateTime& fecha,
                             CancelacionPrevia* previa) {
  Transaccion t(bd);
  *previa = CancelacionPrevia{};
  if (const std::optional<Row> fila =
          bd.QueryOne(sql::kFilaCancelacion, {{"idfactura", idfactura}})) {
    previa->hay_fila = true;
    previa->estado = fila->Text("estado");
    previa->motivo = TextoONulo(*fila, "motivo");
    previa->sustituto = TextoONulo(*fila, "uuidsustitucion");
    previa->fecha_solicitud = FechaONula(*fila, "fechasolicitud");
    previa->acuse = TextoONulo(*fila, "acuse");
  } else {
    // With no row, the snapshot says vigente and hay_fila stays false. The row created next is
    // vigente, so undoing returns it to vigente rather than removing it.
    previa->estado = kVigente;
  }
  // Inserts only when no row exists, so a repeated call keeps the row it finds.
  bd.Execute(sql::kCrearCancelacion, {{"idfactura", idfactura}});
  // Only a vigente or rechazada row moves. A rejected earlier request gives 1, while one already
  // en proceso or cancelada gives 0, yet `*previa` is filled in both cases.
  const int64_t movidas = bd.Execute(
      sql::kSolicitarCancelacion,
      {{"idfactura", idfactura}, {"motivo", motivo}, {"sustituto", sustituto}, {"fecha", fecha}});
  t.Commit();
  return movidas;
}

int64_t DeshacerSolicitud(Database& bd, int64_t idfactura, const CancelacionPrevia& previa) {
  // Matches only a row still en proceso with an empty acuse. Once an acknowledgement has been
  // stored, this returns 0 and leaves the row as it is.
  return bd.Execute(sql::kDeshacerSolicitud, {{"idfactura", idfactura},
                                              {"estado", previa.estado},
                                              {"motivo", previa.motivo},
                                              {"sustituto", previa.sustituto},
                                              {"fecha", previa.fecha_solicitud},
                                              {"acuse", previa.acuse}});
}

}  // namespace zorbel::db

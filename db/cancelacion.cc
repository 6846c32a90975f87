#include "db/cancelacion.h"

namespace zorbel::db {

std::vector<std::string> RecibosDePagoVivos(Database& bd, int64_t idfactura) {
  std::vector<std::string> uuids;
  for (const Row& r :
       bd.Query("SELECT DISTINCT r.serie, r.numfactura, r.uuid FROM vista_pagos_vigentes v"
                " JOIN facturas r ON r.idfactura = v.idfactura"
                " WHERE v.idfacturadocumento = :idfactura ORDER BY r.serie, r.numfactura",
                {{"idfactura", idfactura}})) {
    uuids.push_back(r.Text("uuid"));
  }
  return uuids;
}

void FijarUrlConsultaEstado(Database& bd, const std::string& url) {
  bd.Execute("UPDATE empresas SET urlconsultaestado = :url",
             {{"url", url.empty() ? Value{} : Value{url}}});
}

int64_t SolicitarCancelacion(Database& bd, int64_t idfactura, const std::string& motivo,
                             const Value& sustituto, const util::DateTime& fecha,
                             const Value& acuse) {
  bd.Execute(sql::kCrearCancelacion, {{"idfactura", idfactura}});
  return bd.Execute(sql::kSolicitarCancelacion, {{"idfactura", idfactura},
                                                 {"motivo", motivo},
                                                 {"sustituto", sustituto},
                                                 {"fecha", fecha},
                                                 {"acuse", acuse}});
}

}  // namespace zorbel::db

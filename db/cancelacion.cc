#include "db/cancelacion.h"

namespace zorbel::db {

std::vector<std::string> RecibosDePagoVivos(Database&, int64_t) {
  return {};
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

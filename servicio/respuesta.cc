#include <nlohmann/json.hpp>

#include "servicio/operaciones.h"

namespace zorbel::servicio {

const char* Significado(int salida) {
  switch (salida) {
    case 0:
      return "emitido";
    case 1:
      return "fallido: no quedó nada guardado del documento";
    case 2:
      return "llamada incorrecta";
    case 3:
      return "enviado o timbrado, pero sin terminar: se termina con pendientes";
    case 4:
      return "emitido sin su PDF";
    default:
      return "";
  }
}

Respuesta RespuestaError(int estado_http, const std::string& codigo, const std::string& mensaje,
                         int salida) {
  Respuesta r;
  r.estado_http = estado_http;
  r.resultado = codigo;
  nlohmann::json j = {{"error", codigo},
                      {"mensaje", mensaje},
                      {"salida", salida},
                      {"significado", Significado(salida)}};
  r.cuerpo = j.dump();
  return r;
}

}  // namespace zorbel::servicio

/*
 * Shared pieces of the answers: the meaning of each exit code, which POST routes issue a document,
 * the rule for an Idempotency-Key, and the JSON body of an error.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "servicio/operaciones.h"

namespace zorbel::servicio {

// Codes outside 0–4 get an empty meaning.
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

std::string_view DocumentoDeEmision(std::string_view ruta) {
  static constexpr std::pair<std::string_view, std::string_view> kEmisiones[] = {
      {"/v1/facturas", "factura"},
      {"/v1/pagos", "pago"},
      {"/v1/notas-credito", "nota"},
      {"/v1/cancelaciones", "cancelacion"}};
  for (const auto& [r, documento] : kEmisiones) {
    if (r == ruta) return documento;
  }
  return {};
}

bool ClaveIdempotenciaValida(std::string_view clave) {
  // From 1 to 200 characters, each in 0x20–0x7e, so a space is accepted but a tab or a non-ASCII
  // byte is not.
  if (clave.empty() || clave.size() > 200) return false;
  return std::all_of(clave.begin(), clave.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

Respuesta RespuestaError(int estado_http, const std::string& codigo, const std::string& mensaje,
                         int salida) {
  Respuesta r;
  r.estado_http = estado_http;
  r.resultado = codigo;
  // The error body always carries the code, the sentence, the exit code and that code's meaning.
  nlohmann::json j = {{"error", codigo},
                      {"mensaje", mensaje},
                      {"salida", salida},
                      {"significado", Significado(salida)}};
  r.cuerpo = j.dump();
  return r;
}

}  // namespace zorbel::servicio

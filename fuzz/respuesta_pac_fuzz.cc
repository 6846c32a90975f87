// The PAC's answer to requestTimbrarCFDI: the whole HTTP body as the
// stamping client reads it, with and without the extra files asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "stamping/fake_transport.h"
#include "stamping/lista_valores.h"
#include "stamping/ws.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::stamping;
  const std::string_view cuerpo(reinterpret_cast<const char*>(data), size);
  ListaValores ajustes;
  ajustes.Agregar("emisorRFC", "EKU9003173C9");
  ajustes.Agregar("urlTimbrado", "https://pac.example/timbrado");
  ajustes.Agregar("userId", "UsuarioPrueba");
  ajustes.Agregar("userPass", "clave-secreta");
  const bool extras = size > 0 && (data[0] & 1) != 0;
  ajustes.Agregar("generarPDF", extras ? "true" : "false");
  ajustes.Agregar("generarTXT", extras ? "true" : "false");
  ajustes.Agregar("generarCBB", extras ? "true" : "false");
  (void)LeerRespuesta(cuerpo, ajustes);

  FakeTransport transporte;
  transporte.Responder(200, std::string(cuerpo));
  const ResultadoTimbrado r =
      TimbrarCFDI("<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\"/>",
                  ajustes, transporte);
  // The password never shows in what the call hands back.
  if (r.texto_peticion.find("clave-secreta") != std::string::npos) std::abort();
  for (const auto& linea : r.respuesta.Lineas()) {
    if (linea.find("clave-secreta") != std::string::npos &&
        cuerpo.find("clave-secreta") == std::string_view::npos) {
      std::abort();
    }
  }
  return 0;
}

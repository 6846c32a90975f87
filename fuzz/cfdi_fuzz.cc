// A CFDI read from outside: the XML load, the binding of the root and of
// the complements' holders, and both cadenas. The first byte chooses the
// version the document is first tried as (3.3 or 4.0); the rest is the XML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cfdi/cadena.h"
#include "cfdi/cfd.h"
#include "cfdi/xml_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::cfdi;
  if (size < 1) return 0;
  const uint8_t codigo = (data[0] & 1) != 0 ? kCfdi33 : kCfdi40;
  const std::string_view texto(reinterpret_cast<const char*>(data + 1), size - 1);
  TCFD cfd(codigo);
  if (!cfd.LoadXML(texto)) return 0;
  // A document that loads either gives its cadena or says why it cannot.
  try {
    (void)cfd.CadenaOriginal();
  } catch (const CadenaError&) {
  } catch (const EConvertError&) {
  } catch (const EXMLBindingError&) {
  }
  try {
    (void)cfd.CadenaOriginalTimbre();
  } catch (const CadenaError&) {
  } catch (const EConvertError&) {
  } catch (const EXMLBindingError&) {
  }
  for (std::string_view nombre :
       {"PrestadoresDeServiciosDeCFD", "detallista", "ImpuestosLocales", "Donatarias", "Divisas",
        "NotariosPublicos", "TimbreFiscalDigital", "Pagos", "CartaPorte", "ComercioExterior"}) {
    try {
      (void)cfd.FindComplement(nombre);
    } catch (const EConvertError&) {
    } catch (const EXMLBindingError&) {
    }
  }
  try {
    (void)CadenaOriginalTimbreDeTexto(texto);
  } catch (const CadenaError&) {
  }
  return 0;
}

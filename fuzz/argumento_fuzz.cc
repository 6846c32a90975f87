// The run's argument: the grammar, the invoice lines it fills and the
// invoice figures computed from them (quantities and prices as typed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "facturacion/argumento.h"
#include "facturacion/importes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zorbel::facturacion;
  using zorbel::util::Currency;
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  const Argumento a = LeerArgumento(texto);
  if (a.manual && !a.segmentos.empty()) std::abort();

  // A global invoice's note key: a right one splits into a number without
  // "|" and one of the IVA values.
  for (const Segmento& s : a.segmentos) {
    const Nota n = LeerNota(s.clave);
    if (n.con_iva && ProblemaNota(n, 1).empty() &&
        n.numero.find(kSeparadorIvaNota) != std::string::npos) {
      std::abort();
    }
  }

  std::vector<LineaFactura> lineas;
  LlenarLineas(a.segmentos, lineas);
  if (lineas.size() > a.segmentos.size()) std::abort();
  if (!a.segmentos.empty() && lineas.empty()) std::abort();

  const TotalesFactura t = CalcularTotalesFactura(lineas, Currency::FromInt(16));
  if (t.lineas.size() != lineas.size()) std::abort();
  if (t.errores.empty()) {
    // Every line read: the invoice figures are the sums of the line figures.
    Currency subtotal, iva, total;
    for (const ImportesLinea& l : t.lineas) {
      if (l.Subtotal < Currency{} || l.IVA < Currency{}) std::abort();
      subtotal += l.Subtotal;
      iva += l.IVA;
      total += l.Total;
    }
    if (subtotal != t.Subtotal || iva != t.IVA || total != t.Total) std::abort();
  }
  return 0;
}

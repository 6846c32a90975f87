#include "cfdi/complementopagos_intf2.h"

namespace zorbel::cfdi::pagos20 {

IXMLPagos GetPagos(xml::Document& doc) {
  return BindRoot<TXMLPagos>(doc, "Pagos", kNamespace, "pago20");
}

}  // namespace zorbel::cfdi::pagos20

#include "cfdi/complementopagos_intf.h"

namespace zorbel::cfdi::pagos10 {

IXMLPagos GetPagos(xml::Document& doc) {
  return BindRoot<TXMLPagos>(doc, "Pagos", kNamespace, "pago10");
}

}  // namespace zorbel::cfdi::pagos10

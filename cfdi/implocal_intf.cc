#include "cfdi/implocal_intf.h"

namespace zorbel::cfdi::implocal {

IXMLImpuestosLocales GetImpuestosLocales(xml::Document& doc) {
  return BindRoot<TXMLImpuestosLocales>(doc, "ImpuestosLocales", "", "");
}

}  // namespace zorbel::cfdi::implocal

#include "cfdi/cartaporte31_intf.h"

namespace zorbel::cfdi::cartaporte31 {

IXMLCartaPorte GetCartaPorte(xml::Document& doc) {
  return BindRoot<TXMLCartaPorte>(doc, "CartaPorte", kNamespace, "cartaporte31");
}

}  // namespace zorbel::cfdi::cartaporte31

#include "cfdi/cartaporte30_intf.h"

namespace zorbel::cfdi::cartaporte30 {

IXMLCartaPorte GetCartaPorte(xml::Document& doc) {
  return BindRoot<TXMLCartaPorte>(doc, "CartaPorte", kNamespace, "cartaporte30");
}

}  // namespace zorbel::cfdi::cartaporte30

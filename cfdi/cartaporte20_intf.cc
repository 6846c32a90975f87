#include "cfdi/cartaporte20_intf.h"

namespace zorbel::cfdi::cartaporte20 {

IXMLCartaPorte GetCartaPorte(xml::Document& doc) {
  return BindRoot<TXMLCartaPorte>(doc, "CartaPorte", "", "");
}

}  // namespace zorbel::cfdi::cartaporte20

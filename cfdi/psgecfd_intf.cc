#include "cfdi/psgecfd_intf.h"

namespace zorbel::cfdi::psgecfd {

IXMLPrestadoresDeServiciosDeCFD GetPrestadoresDeServiciosDeCFD(xml::Document& doc) {
  return BindRoot<TXMLPrestadoresDeServiciosDeCFD>(doc, "PrestadoresDeServiciosDeCFD", "", "");
}

}  // namespace zorbel::cfdi::psgecfd

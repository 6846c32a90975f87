// Related documents of a payment receipt: connection cxnComplPagos.

#include <array>

#include "cfdi/holders.h"
#include "printing/cfdpdf.h"
#include "printing/formatos.h"

namespace zorbel::printing {

namespace {

using cfdi::xml::Element;

constexpr std::array<std::string_view, 9> kColumnas33 = {
    "Folio",          "Serie",          "ImpPagado", "ImpSaldoAnt", "ImpSaldoInsoluto",
    "NumParcialidad", "MetodoDePagoDR", "MonedaDR",  "IdDocumento"};
constexpr std::array<std::string_view, 10> kColumnas40 = {"Folio",          "Serie",
                                                          "ObjetoImpDR",    "ImpPagado",
                                                          "ImpSaldoAnt",    "ImpSaldoInsoluto",
                                                          "NumParcialidad", "EquivalenciaDR",
                                                          "MonedaDR",       "IdDocumento"};

bool EsImporte(std::string_view column) {
  return column == "ImpPagado" || column == "ImpSaldoAnt" || column == "ImpSaldoInsoluto";
}

std::vector<Element> Documentos(const Element& pago) {
  return pago ? pago.ChildrenSameNs("DoctoRelacionado") : std::vector<Element>();
}

}  // namespace

Element TPDFEngine::PagoImpreso() const {
  Element pagos;
  for (const Element& hijo : Complementos()) {
    std::string name = hijo.QualifiedName();
    if (name.find("pago10") != std::string::npos) {
      cfdi::ComplementoPagos().LoadElement(hijo);
      pagos = cfdi::ComplementoPagos().Root().Element();
    } else if (name.find("pago20") != std::string::npos) {
      cfdi::ComplementoPagos2().LoadElement(hijo);
      pagos = cfdi::ComplementoPagos2().Root().Element();
    }
  }
  return pagos ? pagos.FirstChildSameNs("Pago") : Element();
}

void TPDFEngine::cxnComplPagosOpen(TDataConnection& c) {
  documentos_.clear();
  bool hay_complemento = false;
  for (const Element& hijo : Complementos()) {
    std::string name = hijo.QualifiedName();
    hay_complemento = hay_complemento || name.find("pago10") != std::string::npos ||
                      name.find("pago20") != std::string::npos;
  }
  if (!hay_complemento) return;  // the engine's default of one (empty) row
  // Listed once for the whole band, as the concepts are.
  documentos_ = Documentos(PagoImpreso());
  c.SetDataRows(static_cast<int>(documentos_.size()));
}

void TPDFEngine::cxnComplPagosGetCols(TDataConnection& c) {
  if (Version40()) {
    for (std::string_view name : kColumnas40) c.WriteField(name, TTipoDato::string, 16);
  } else {
    for (std::string_view name : kColumnas33) c.WriteField(name, TTipoDato::string, 16);
  }
}

void TPDFEngine::cxnComplPagosGetRow(TDataConnection& c) {
  Element documento;
  if (c.DataIndex() < static_cast<int>(documentos_.size())) {
    documento = documentos_[static_cast<size_t>(c.DataIndex())];
  }
  auto write = [&](std::string_view column) {
    std::string value = documento ? documento.GetAttribute(column) : std::string();
    c.WriteStrData(EsImporte(column) ? FormatoImporte(LeerNumero(value)) : value);
  };
  if (Version40()) {
    for (std::string_view column : kColumnas40) write(column);
  } else {
    for (std::string_view column : kColumnas33) write(column);
  }
}

}  // namespace zorbel::printing

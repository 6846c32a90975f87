// Concept lines of the invoice: connection RvDatasetConn.

#include <array>
#include <functional>
#include <string>
#include <utility>

#include "printing/cfdpdf.h"
#include "printing/formatos.h"

namespace zorbel::printing {

namespace {

using cfdi::xml::Element;

constexpr std::array<std::string_view, 11> kColumnas33 = {
    "ClaveProdServ", "NoIdentificacion", "Cantidad",  "ClaveUnidad", "Unidad",  "Descripcion",
    "ValorUnitario", "Importe",          "Descuento", "Tasa",        "Impuesto"};
constexpr std::array<std::string_view, 14> kColumnas40 = {
    "ObjetoImp", "numpedimento", "numcuentapredial", "nomimpuesto", "tipoimpuesto",
    "Base",      "tipofactor",   "tasaocuota",       "importeimp",  "unimpuesto",
    "impuestos", "baseimp",      "DescuentoLinea",   "alumno"};

// What the tax columns of one concept read. Each starts from the concept's
// own attribute of the column's name (a concept carries none of them), then
// every transferred tax and after them every withheld tax is visited in
// document order, so "last" means the last withheld tax when there is one.
struct ImpuestosConcepto {
  std::function<std::string(Decimal)> monto_;  // an amount as the document's currency writes it
  Decimal importe;                             // `Impuesto`
  Decimal importeimp;
  Decimal base;
  std::string nomimpuesto;
  std::string tipoimpuesto;
  std::string tipofactor;
  std::string tasaocuota;
  int cuantos = 0;
  // One line per tax, transfers first: "IVA Tasa 16.00% 160.00",
  // "Ret. ISR Tasa 10.00% 100.00", "IVA Exento".
  std::string lineas;

  ImpuestosConcepto(const Element& concepto, std::function<std::string(Decimal)> monto)
      : monto_(std::move(monto)),
        importe(LeerNumero(concepto.GetAttribute("Impuesto"))),
        importeimp(LeerNumero(concepto.GetAttribute("importeimp"))),
        base(LeerNumero(concepto.GetAttribute("Base"))),
        nomimpuesto(concepto.GetAttribute("nomimpuesto")),
        tipoimpuesto(concepto.GetAttribute("tipoimpuesto")),
        tipofactor(concepto.GetAttribute("tipofactor")),
        tasaocuota(concepto.GetAttribute("tasaocuota")) {
    Element impuestos = concepto.FirstChildSameNs("Impuestos");
    if (!impuestos) return;
    Visita(impuestos.FirstChildSameNs("Traslados"), "Traslado");
    Visita(impuestos.FirstChildSameNs("Retenciones"), "Retención");
  }

 private:
  void Visita(const Element& grupo, std::string_view tipo) {
    if (!grupo) return;
    for (const Element& impuesto : grupo.Children()) {
      const std::string quien = impuesto.LocalName() + " del concepto";
      Decimal monto = ImporteImprimible(impuesto.GetAttribute("Importe"), "Importe del " + quien);
      importe += monto;
      importeimp += monto;
      base += ImporteImprimible(impuesto.GetAttribute("Base"), "Base del " + quien);
      std::string clave = impuesto.GetAttribute("Impuesto");
      if (clave == "001") nomimpuesto = "ISR";
      if (clave == "002") nomimpuesto = "IVA";
      if (clave == "003") nomimpuesto = "IEPS";
      tipoimpuesto = tipo;
      tipofactor = impuesto.GetAttribute("TipoFactor");
      tasaocuota = impuesto.GetAttribute("TasaOCuota");
      ++cuantos;
      if (!lineas.empty()) lineas += '\n';
      if (tipo != "Traslado") lineas += "Ret. ";
      lineas += nomimpuesto + " " + tipofactor;
      if (tipofactor == "Exento") continue;
      const Decimal tasa = LeerNumero(tasaocuota);
      lineas += " " + (tipofactor == "Cuota" ? FormatoImporte(tasa)
                                             : FormatoImporte(Decimal{tasa.micros * 100}) + "%");
      lineas += " " + monto_(monto);
    }
  }
};

// A tuition concept's student from its education complement, printed under
// the description: "\nAlumno: NAME\nCURP: X\nNivel: LEVEL · RVOE: Y" (and
// who pays, when written); empty for any other concept.
std::string AlumnoDelConcepto(const Element& concepto) {
  const Element complemento = concepto.FirstChildSameNs("ComplementoConcepto");
  if (!complemento) return "";
  for (const Element& e : complemento.Children()) {
    if (e.LocalName() != "instEducativas") continue;
    std::string texto =
        "\nAlumno: " + e.GetAttribute("nombreAlumno") + "\nCURP: " + e.GetAttribute("CURP") +
        "\nNivel: " + e.GetAttribute("nivelEducativo") + " · RVOE: " + e.GetAttribute("autRVOE");
    if (const std::string paga = e.GetAttribute("rfcPago"); !paga.empty()) {
      texto += "\nRFC de quien paga: " + paga;
    }
    return texto;
  }
  return "";
}

std::vector<Element> Conceptos(const cfdi::IXMLComprobante& comprobante) {
  if (!comprobante) return {};
  Element conceptos = comprobante.FindChild("Conceptos");
  return conceptos ? conceptos.ChildrenSameNs("Concepto") : std::vector<Element>();
}

}  // namespace

void TPDFEngine::RvDatasetConnOpen(TDataConnection& c) {
  // Listed once for the whole band: each row reads its own concept, so a
  // document of many thousands of lines prints in time linear in them.
  conceptos_ = Conceptos(ComprobanteCopia);
  c.SetDataRows(static_cast<int>(conceptos_.size()));
}

void TPDFEngine::RvDatasetConnGetCols(TDataConnection& c) {
  for (std::string_view name : kColumnas33) c.WriteField(name, TTipoDato::string, 16);
  if (!Version40()) return;
  for (std::string_view name : kColumnas40) c.WriteField(name, TTipoDato::string, 16);
}

void TPDFEngine::RvDatasetConnGetRow(TDataConnection& c) {
  if (c.DataIndex() >= static_cast<int>(conceptos_.size())) return;
  const Element& concepto = conceptos_[static_cast<size_t>(c.DataIndex())];
  ImpuestosConcepto impuestos(concepto, [this](Decimal d) { return Monto(d); });
  auto atributo = [&](const char* name) {
    return ImporteImprimible(concepto.GetAttribute(name), std::string(name) + " del concepto");
  };

  c.WriteStrData(concepto.GetAttribute("ClaveProdServ"));
  c.WriteStrData(concepto.GetAttribute("NoIdentificacion"));
  c.WriteStrData(FormatoCantidad(concepto.GetAttribute("Cantidad")));
  c.WriteStrData(concepto.GetAttribute("ClaveUnidad"));
  c.WriteStrData(concepto.GetAttribute("Unidad"));
  c.WriteStrData(concepto.GetAttribute("Descripcion"));
  // A price in a currency without cents shows none it does not carry.
  const std::string valor = concepto.GetAttribute("ValorUnitario");
  c.WriteStrData(decimales_ == 0 ? FormatoCantidad(valor) : FormatoPrecio(valor));
  c.WriteStrData(Monto(atributo("Importe")));
  const Decimal descuento = atributo("Descuento");
  c.WriteStrData(Monto(descuento));
  c.WriteStrData(concepto.GetAttribute("TasaOCuota"));  // never on a Concepto: empty
  c.WriteStrData(Monto(impuestos.importe));
  if (!Version40()) return;
  c.WriteStrData(concepto.GetAttribute("ObjetoImp"));
  c.WriteStrData(concepto.GetAttribute("numpedimento"));
  c.WriteStrData(concepto.GetAttribute("numcuentapredial"));
  c.WriteStrData(impuestos.nomimpuesto);
  c.WriteStrData(impuestos.tipoimpuesto);
  c.WriteStrData(Monto(impuestos.base));
  c.WriteStrData(impuestos.tipofactor);
  Decimal tasa = LeerNumero(impuestos.tasaocuota);
  c.WriteStrData(impuestos.tipofactor == "Exento"
                     ? std::string()
                     : FormatoImporte(Decimal{tasa.micros * 100}) + "%");
  // An exempt transfer has no amount, unlike one at 0 %.
  const bool exento = impuestos.tipofactor == "Exento";
  c.WriteStrData(exento ? std::string() : Monto(impuestos.importeimp));
  // A concept of one tax prints it in the columns above; one of several
  // lists them all.
  c.WriteStrData(impuestos.cuantos == 1 ? "1" : "");
  c.WriteStrData(impuestos.cuantos > 1 ? impuestos.lineas : "");
  // The single tax's base and amount ("700.00 · 112.00"), the base alone
  // when exempt.
  c.WriteStrData(exento ? Monto(impuestos.base)
                        : Monto(impuestos.base) + " · " + Monto(impuestos.importeimp));
  // The line's own discount, empty without one.
  c.WriteStrData(descuento.micros == 0 ? std::string() : Monto(descuento));
  c.WriteStrData(AlumnoDelConcepto(concepto));
}

}  // namespace zorbel::printing

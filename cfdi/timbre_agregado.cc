#include "cfdi/timbre_agregado.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "cfdi/timbre_intf.h"
#include "cfdi/xml.h"
#include "util/strings.h"

namespace zorbel::cfdi {
namespace {

constexpr std::string_view kAtributosTimbre[] = {
    "Version",          "UUID",     "FechaTimbrado",      "RfcProvCertif", "Leyenda", "SelloCFD",
    "NoCertificadoSAT", "SelloSAT", "xsi:schemaLocation",
};

// Every TimbreFiscalDigital of the tree under `raiz`, in document order.
std::vector<xml::Element> Timbres(const xml::Element& raiz) {
  std::vector<xml::Element> out;
  std::vector<xml::Element> pendientes = {raiz};
  while (!pendientes.empty()) {
    const xml::Element e = pendientes.back();
    pendientes.pop_back();
    if (e.LocalName() == "TimbreFiscalDigital" && e.NamespaceUri() == timbre::kNamespace) {
      out.push_back(e);
    }
    std::vector<xml::Element> hijos = e.Children();
    pendientes.insert(pendientes.end(), hijos.rbegin(), hijos.rend());
  }
  return out;
}

// What is wrong with the stamp element itself; empty when nothing.
std::string RevisarElementoTimbre(const xml::Element& tfd) {
  for (const xml::Attribute& a : tfd.Attributes()) {
    if (std::find(std::begin(kAtributosTimbre), std::end(kAtributosTimbre), a.name) ==
        std::end(kAtributosTimbre)) {
      return "El TimbreFiscalDigital de la respuesta del PAC trae el atributo ajeno \"" + a.name +
             "\". ";
    }
  }
  for (const xml::NamespaceDecl& d : tfd.NamespaceDeclarations()) {
    if (d.uri != timbre::kNamespace && d.uri != xml::kXmlSchemaInstanceNs) {
      return "El TimbreFiscalDigital de la respuesta del PAC declara el espacio de nombres ajeno "
             "\"" +
             d.uri + "\". ";
    }
  }
  if (tfd.GetAttribute("Version") != "1.1") {
    return "El TimbreFiscalDigital de la respuesta del PAC no es de la versión 1.1. ";
  }
  for (const char* requerido : {"RfcProvCertif", "NoCertificadoSAT", "SelloSAT"}) {
    if (util::Trim(tfd.GetAttribute(requerido)).empty()) {
      return std::string("El TimbreFiscalDigital de la respuesta del PAC no trae ") + requerido +
             ". ";
    }
  }
  if (tfd.FirstChildElement() || !util::Trim(tfd.Text()).empty()) {
    return "El TimbreFiscalDigital de la respuesta del PAC no está vacío. ";
  }
  return {};
}

}  // namespace

std::string RevisarTimbreAgregado(std::string_view enviado, std::string_view timbrado) {
  try {
    xml::Document sent;
    std::string error;
    if (!sent.LoadXml(enviado, &error) || !sent.Root()) {
      return "No se pudo leer el XML sellado que se envió: " + error + ". ";
    }
    xml::Document answer;
    if (!answer.LoadXml(timbrado, &error) || !answer.Root()) {
      return "La respuesta del PAC no es un CFDI legible: " + error + ". ";
    }
    const std::vector<xml::Element> timbres = Timbres(answer.Root());
    if (timbres.size() != 1) {
      return "La respuesta del PAC trae " + std::to_string(timbres.size()) +
             " TimbreFiscalDigital; debe traer uno solo. ";
    }
    const xml::Element tfd = timbres.front();
    const xml::Element root = answer.Root();
    const xml::Element complemento = tfd.Parent();
    if (!(complemento.Parent() == root) || complemento.LocalName() != "Complemento" ||
        complemento.NamespaceUri() != root.NamespaceUri()) {
      return "El TimbreFiscalDigital de la respuesta del PAC no está en el Complemento del "
             "comprobante. ";
    }
    if (std::string problema = RevisarElementoTimbre(tfd); !problema.empty()) return problema;

    // The answer without the stamp: what was sent.
    tfd.Remove();
    if (!sent.Root().FirstChild("Complemento", sent.Root().NamespaceUri()) &&
        !complemento.FirstChildElement() && complemento.Attributes().empty() &&
        complemento.NamespaceDeclarations().empty() && util::Trim(complemento.Text()).empty()) {
      complemento.Remove();
    }
    const std::string ruta = xml::FirstDifference(
        sent.Root(), root,
        {std::string(timbre::kNamespace), std::string(xml::kXmlSchemaInstanceNs)});
    if (!ruta.empty()) {
      return "El PAC devolvió el CFDI con cambios además del timbre (en " + ruta + "). ";
    }
    return {};
  } catch (const std::exception& e) {
    return std::string("No se pudo revisar la respuesta del PAC: ") + e.what() + ". ";
  }
}

}  // namespace zorbel::cfdi

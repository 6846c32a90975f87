/*
 * Parses the XML, confirms a CFDI 4.0 root, picks a schema set from the complements found,
 * validates against it, then runs each rule family over one shared Contexto whose Informe collects
 * their findings. Schema findings are split into structure errors and notes. A schema facet error
 * is dropped when a rule already reported an error on the same node and attribute. The result
 * lists structure errors, then rule errors, then all notes. Numero, Nombre and Decimales serve the
 * rules; Aprobado and Linea read the finished list.
 */
#include "sat/validacion.h"

#include <algorithm>

#include "cfdi/cadena.h"
#include "cfdi/esquema.h"
#include "cfdi/xml.h"
#include "sat/esquema_sat.h"
#include "sat/reglas.h"

namespace zorbel::sat {

using cfdi::xml::Element;

// Keeps the element's raw node and the attribute, so that ValidarCfdi40 can match this error
// against a schema finding on the same node and attribute.
void Informe::Error(std::string codigo, std::string mensaje, const Element& e,
                    std::string atributo) {
  hallazgos_.push_back(
      {std::move(codigo), std::move(mensaje), Gravedad::error, e.raw(), std::move(atributo)});
}

// A note has no node and no attribute, so it is never used to drop a schema finding.
void Informe::Aviso(std::string codigo, std::string mensaje) {
  hallazgos_.push_back({std::move(codigo), std::move(mensaje), Gravedad::aviso, nullptr, {}});
}

// A missing attribute yields nullopt; the value itself is parsed by LeerDecimal.
std::optional<Decimal> Numero(const Element& e, std::string_view atributo) {
  std::string copia;  // only for a value the tree holds in pieces
  const auto texto = e.FindAttributeView(atributo, copia);
  if (!texto) return std::nullopt;
  return LeerDecimal(*texto);
}

// Builds a path from the element up to, but not including, Comprobante. It skips the Conceptos,
// Traslados and Retenciones containers and numbers repeated nodes. Example: the second Traslado in
// the first Concepto's Impuestos gives "Concepto 1/Impuestos/Traslado 2". The Comprobante itself
// gives "Comprobante".
std::string Nombre(const Element& e) {
  std::string nombre;
  for (Element n = e; n && n.LocalName() != "Comprobante"; n = n.Parent()) {
    const std::string local = n.LocalName();
    if (local == "Conceptos" || local == "Traslados" || local == "Retenciones") continue;
    std::string parte = local;
    if (local == "Concepto" || local == "Parte" || local == "Traslado" || local == "Retencion") {
      int indice = 1;
      // The index is 1 plus the number of earlier siblings with the same local name, so numbering
      // starts at 1.
      for (Element s = n.Parent().FirstChildElement(); s && !(s == n); s = s.NextSiblingElement()) {
        if (s.LocalName() == local) ++indice;
      }
      parte += " " + std::to_string(indice);
    }
    nombre = nombre.empty() ? parte : parte + "/" + nombre;
  }
  return nombre.empty() ? "Comprobante" : nombre;
}

// Reports only an excess. A missing attribute, or one Numero cannot read, passes silently. With
// maximo 2, "10.125" has 3 decimals and is reported.
void Decimales(Contexto& c, const Element& e, std::string_view atributo, std::string_view codigo,
               int maximo) {
  const auto d = Numero(e, atributo);
  if (!d || d->decimales <= maximo) return;
  c.informe.Error(std::string(codigo),
                  Nombre(e) + ": " + std::string(atributo) + " " + e.GetAttribute(atributo) +
                      " tiene " + std::to_string(d->decimales) + " decimales; se permiten " +
                      std::to_string(maximo) + ".",
                  e, std::string(atributo));
}

namespace {

// The elements that stand for complements: the children of Complemento
// and of each Concepto's ComplementoConcepto.
std::vector<Element> ElementosDeComplemento(const Element& comprobante) {
  // Takes every child, whatever its namespace. Foreign nodes are kept so they can be reported as
  // non-complements.
  std::vector<Element> hijos;
  for (const Element& comp : comprobante.ChildrenSameNs("Complemento")) {
    for (const Element& h : comp.Children()) hijos.push_back(h);
  }
  for (const Element& conceptos : comprobante.ChildrenSameNs("Conceptos")) {
    for (const Element& concepto : conceptos.ChildrenSameNs("Concepto")) {
      for (const Element& cc : concepto.ChildrenSameNs("ComplementoConcepto")) {
        for (const Element& h : cc.Children()) hijos.push_back(h);
      }
    }
  }
  return hijos;
}

// The smallest set of schemas that covers the document's complements.
Complementos ConjuntoDe(const std::vector<Element>& complementos) {
  // With no complements, no extra schemas are needed. Any SAT complement with a schema file marked
  // grande calls for the full set; otherwise the common set is used.
  if (complementos.empty()) return Complementos::ninguno;
  for (const Element& h : complementos) {
    const ComplementoSat* sat = BuscarComplementoSat(h.NamespaceUri());
    if (sat != nullptr && !sat->archivo.empty() && sat->grande) return Complementos::todos;
  }
  return Complementos::comunes;
}

// A foreign-trade complement (2.0, or the earlier 1.1) in Complemento: one
// elsewhere is no complement of the document (CCE114 says where it goes).
bool ComercioExteriorEnComplemento(const Element& comprobante) {
  // Only direct children of Complemento count, in either namespace.
  for (const Element& complemento : comprobante.ChildrenSameNs("Complemento")) {
    for (std::string_view ns :
         {"http://www.sat.gob.mx/ComercioExterior20", "http://www.sat.gob.mx/ComercioExterior11"}) {
      if (complemento.FirstChild("ComercioExterior", ns)) return true;
    }
  }
  return false;
}

// A single error with no node, for failures that stop validation before any rule runs.
std::vector<Hallazgo> Uno(std::string codigo, std::string mensaje) {
  return {Hallazgo{std::move(codigo), std::move(mensaje), Gravedad::error, nullptr, {}}};
}

}  // namespace

std::vector<Hallazgo> ValidarCfdi40(std::string_view xml, const OpcionesValidacion& opciones) {
  cfdi::xml::Document doc;
  std::string error;
  // A document that cannot be read, or is not CFDI 4.0, gets one finding, and no rule runs.
  if (!doc.LoadXml(xml, &error)) return Uno("301", "El XML no se pudo leer: " + error);
  const Element comp = doc.Root();
  if (comp.LocalName() != "Comprobante" || comp.NamespaceUri() != kNsCfdi40 ||
      comp.GetAttribute("Version") != "4.0") {
    return Uno("301", "El documento no es un CFDI 4.0: la raíz es " + comp.QualifiedName() +
                          " con Version \"" + comp.GetAttribute("Version") + "\".");
  }

  const std::vector<Element> complementos = ElementosDeComplemento(comp);
  const cfdi::xml::Esquema* esquema = EsquemaCfdi40(ConjuntoDe(complementos), &error);
  if (esquema == nullptr) return Uno("CFDI40999", error);
  const std::vector<cfdi::xml::ErrorEsquema> errores_esquema = esquema->Validar(doc);
  std::vector<Hallazgo> estructura;
  std::vector<Hallazgo> avisos;
  // A complement the program has no schema for: a SAT complement is a note
  // (the PAC checks it); anything else (another namespace, a schema, a
  // CFDI node) is no complement and the PAC refuses it.
  std::vector<const void*> propios;  // the schema engine's finding is replaced
  // Only complements without a schema file are handled here; those with one were already validated
  // by the schema.
  for (const Element& h : complementos) {
    const ComplementoSat* sat = BuscarComplementoSat(h.NamespaceUri());
    if (sat != nullptr && !sat->archivo.empty()) continue;
    propios.push_back(h.raw());
    std::string linea;
    for (const cfdi::xml::ErrorEsquema& e : errores_esquema) {
      // Borrows the line of the first schema error on this node, if there is one.
      if (e.nodo == h.raw()) {
        linea = " (línea " + std::to_string(e.linea) + ")";
        break;
      }
    }
    const std::string nombre = "{" + h.NamespaceUri() + "}" + h.LocalName();
    if (sat != nullptr) {
      avisos.push_back({"301",
                        "Complemento no verificado" + linea + ": " + nombre +
                            " es del complemento del SAT " + std::string(sat->nombre) +
                            ", cuyo esquema no está incluido; lo revisa el PAC.",
                        Gravedad::aviso,
                        h.raw(),
                        {}});
    } else {
      estructura.push_back({"301",
                            "Estructura del comprobante incorrecta" + linea + ": " + nombre +
                                " no es un complemento del SAT para CFDI 4.0 y no puede ir en " +
                                h.Parent().LocalName() + ".",
                            Gravedad::error,
                            h.raw(),
                            {}});
    }
  }
  // The strict-wildcard error on a complement reported above is skipped, so that complement is
  // told only once.
  for (const cfdi::xml::ErrorEsquema& e : errores_esquema) {
    if (std::find(propios.begin(), propios.end(), e.nodo) != propios.end() && e.atributo.empty() &&
        e.mensaje.find("strict wildcard") != std::string::npos) {
      continue;
    }
    // Not sealed yet: the seal's three attributes may be missing or empty.
    if (!opciones.sello && e.nodo == comp.raw() &&
        (e.atributo == "Sello" || e.atributo == "NoCertificado" || e.atributo == "Certificado")) {
      continue;
    }
    const std::string linea = "(línea " + std::to_string(e.linea) + ")";
    // Any other strict-wildcard error is a complement whose schema is absent, so it becomes a
    // note, not an error.
    if (e.mensaje.find("strict wildcard") != std::string::npos) {
      avisos.push_back({"301",
                        "Complemento no verificado " + linea +
                            ": su esquema no está "
                            "incluido. " +
                            e.mensaje,
                        Gravedad::aviso, e.nodo, e.atributo});
      continue;
    }
    estructura.push_back({"301",
                          "Estructura del comprobante incorrecta " + linea + ": " + e.mensaje,
                          Gravedad::error, e.nodo, e.atributo});
  }

  const Catalogos& cat = Catalogos::Sat();
  Informe informe;
  // The fifth field holds the currency's decimal count. It defaults to 2 and is replaced below
  // when the currency is in the catalogue.
  Contexto c{cat,
             comp,
             comp.GetAttribute("TipoDeComprobante"),
             comp.GetAttribute("Fecha"),
             2,
             ComercioExteriorEnComplemento(comp),
             opciones.reloj,
             opciones.sello,
             informe};
  if (const Fila* moneda = cat["cfdi_40_monedas"].Buscar(comp.GetAttribute("Moneda"))) {
    const auto d = LeerDecimal((*moneda)["decimales"]);
    // The catalogue value is held in millionths and divided back down. Example: "2" gives 2000000
    // / 1000000 = 2.
    if (d) c.decimales = static_cast<int>(d->millonesimas / 1000000);
  }
  // Every rule family writes to the same Informe; the order of these calls is the order of their
  // findings.
  ReglasComprobante(c);
  ReglasEmisorReceptor(c);
  ReglasConceptos(c);
  ReglasImpuestos(c);
  ReglasCertificado(c);
  ReglasPagos(c);
  ReglasComercioExterior(c);
  ReglasIedu(c);

  // A value the schema refuses and a rule names with its code is told once,
  // by the rule.
  std::vector<Hallazgo> reglas = std::move(informe.hallazgos());
  // A structure finding is dropped only when it carries a node, an attribute and a "[facet"
  // message, and some rule error names that same node and attribute.
  auto dicho = [&](const Hallazgo& h) {
    return h.nodo != nullptr && !h.atributo.empty() &&
           h.mensaje.find("[facet") != std::string::npos &&
           std::any_of(reglas.begin(), reglas.end(), [&](const Hallazgo& r) {
             return r.gravedad == Gravedad::error && r.nodo == h.nodo && r.atributo == h.atributo;
           });
  };
  std::vector<Hallazgo> todos;
  for (Hallazgo& h : estructura) {
    if (!dicho(h)) todos.push_back(std::move(h));
  }
  // Rule notes are appended after the schema notes, so every note ends up after every error.
  for (Hallazgo& h : reglas) {
    if (h.gravedad == Gravedad::error)
      todos.push_back(std::move(h));
    else
      avisos.push_back(std::move(h));
  }
  for (Hallazgo& h : avisos) todos.push_back(std::move(h));
  // The nodes belong to `doc`, which ends here.
  for (Hallazgo& h : todos) h.nodo = nullptr;
  return todos;
}

// Notes never fail a document, and an empty list passes.
bool Aprobado(const std::vector<Hallazgo>& hallazgos) {
  return std::none_of(hallazgos.begin(), hallazgos.end(),
                      [](const Hallazgo& h) { return h.gravedad == Gravedad::error; });
}

// Only notes carry a prefix; errors print as code and message.
std::string Linea(const Hallazgo& h) {
  return (h.gravedad == Gravedad::aviso ? "AVISO " : "") + h.codigo + ": " + h.mensaje;
}

}  // namespace zorbel::sat

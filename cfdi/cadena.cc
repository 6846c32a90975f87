#include "cfdi/cadena.h"

#include <libxml/tree.h>

#include <cstring>
#include <memory>
#include <string>

#include "cfdi/cadena_lectura.h"
#include "cfdi/cadena_secuencias.h"

namespace zorbel::cfdi {

namespace {

using cadena_internal::Paso;
using cadena_internal::PasoRuta;
using cadena_internal::Secuencia;
using cadena_internal::Tipo;

constexpr std::string_view kNsCfdi3 = "http://www.sat.gob.mx/cfd/3";
constexpr std::string_view kNsCfdi4 = "http://www.sat.gob.mx/cfd/4";
constexpr std::string_view kNsTimbre = "http://www.sat.gob.mx/TimbreFiscalDigital";

struct XmlCharFree {
  void operator()(xmlChar* s) const { xmlFree(s); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;
using cadena_internal::CopiaPrivada;
using cadena_internal::DocPtr;

std::string_view View(const xmlChar* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}

bool EsBlanco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Appends "|" and `valor` with white space normalised the way the SAT's
// transform does it (normalize-space): no blank at either end, every inner
// run of blanks, tabs and line breaks one blank.
void AppendField(std::string& out, std::string_view valor) {
  out.push_back('|');
  const char* p = valor.data();
  const char* fin = p + valor.size();
  bool primero = true;
  for (;;) {
    while (p != fin && EsBlanco(*p)) ++p;
    if (p == fin) return;
    const char* palabra = p;
    while (p != fin && !EsBlanco(*p)) ++p;
    if (!primero) out.push_back(' ');
    out.append(palabra, static_cast<size_t>(p - palabra));
    primero = false;
  }
}

bool EsElemento(const xmlNode* n, std::string_view nombre) {
  return n->type == XML_ELEMENT_NODE && (nombre == "*" || View(n->name) == nombre);
}

// True when `n` is in namespace `ns` (the same record, or the same URI).
bool EnNs(const xmlNode* n, const xmlNs* ns) {
  if (n->ns == ns) return true;
  return n->ns != nullptr && ns != nullptr && xmlStrEqual(n->ns->href, ns->href);
}

// An element named `nombre` in the namespace of `contexto`: how every step of
// the transform's paths matches (each is in its template's namespace).
bool EsElementoDe(const xmlNode* n, std::string_view nombre, const xmlNode* contexto) {
  return EsElemento(n, nombre) && EnNs(n, contexto->ns);
}

// The walk over one element. Attribute values are read straight from the
// tree: one text node in the common case, a joined copy otherwise.
class Recorrido {
 public:
  // `copia` is the private copy being walked (null when the walk reads the
  // parsed text itself); where a subtree is needed exactly as written, its
  // source is read instead.
  Recorrido(std::string& out, const cadena_internal::TablaPlantillas& tabla, const xmlDoc* copia)
      : out_(out), tabla_(tabla), copia_doc_(copia) {}

  void Secuencia(const cadena_internal::Secuencia& pasos, xmlNode* e) {
    for (const Paso& p : pasos) Uno(p, e);
  }

 private:
  // The attribute's value; false when the element has no such attribute.
  bool Atributo(xmlNode* e, const std::string& nombre, std::string_view* valor) {
    for (xmlAttr* a = e->properties; a != nullptr; a = a->next) {
      if (a->ns != nullptr || a->name[0] != static_cast<xmlChar>(nombre[0]) ||
          std::strcmp(reinterpret_cast<const char*>(a->name), nombre.c_str()) != 0) {
        continue;
      }
      xmlNode* hijo = a->children;
      if (hijo == nullptr) {
        *valor = {};
      } else if (hijo->next == nullptr && hijo->type == XML_TEXT_NODE) {
        *valor = View(hijo->content);
      } else {
        XmlCharPtr junto(xmlNodeListGetString(e->doc, hijo, 1));
        copia_ = std::string(View(junto.get()));
        *valor = copia_;
      }
      return true;
    }
    *valor = {};
    return false;
  }

  // Calls `f` for every element at `ruta` below `e`, in document order. Every
  // step is matched in the namespace of `e`.
  template <typename F>
  void CadaUno(xmlNode* e, const std::vector<PasoRuta>& ruta, size_t i, F&& f) {
    CadaUnoEn(e, ruta, i, e->ns, f);
  }

  template <typename F>
  void CadaUnoEn(xmlNode* e, const std::vector<PasoRuta>& ruta, size_t i, const xmlNs* ns, F&& f) {
    if (i == ruta.size()) {
      f(e);
      return;
    }
    const PasoRuta& paso = ruta[i];
    if (paso.name == ".") {
      CadaUnoEn(e, ruta, i + 1, ns, f);
      return;
    }
    for (xmlNode* h = e->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      if (EsElemento(h, paso.name) && EnNs(h, ns)) CadaUnoEn(h, ruta, i + 1, ns, f);
      if (paso.descendant) Descendientes(h, ruta, i, ns, f);
    }
  }

  template <typename F>
  void Descendientes(xmlNode* e, const std::vector<PasoRuta>& ruta, size_t i, const xmlNs* ns,
                     F&& f) {
    for (xmlNode* h = e->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      if (EsElemento(h, ruta[i].name) && EnNs(h, ns)) CadaUnoEn(h, ruta, i + 1, ns, f);
      Descendientes(h, ruta, i, ns, f);
    }
  }

  xmlNode* Primero(xmlNode* e, const std::vector<PasoRuta>& ruta) {
    xmlNode* encontrado = nullptr;
    CadaUno(e, ruta, 0, [&](xmlNode* n) {
      if (encontrado == nullptr) encontrado = n;
    });
    return encontrado;
  }

  void Uno(const Paso& p, xmlNode* e) {
    std::string_view valor;
    switch (p.tipo) {
      case Tipo::kRequired:
        Atributo(e, p.name, &valor);
        AppendField(out_, valor);
        return;
      case Tipo::kOptional:
        if (Atributo(e, p.name, &valor)) AppendField(out_, valor);
        return;
      case Tipo::kTextRequired:
      case Tipo::kTextOptional: {
        xmlNode* n = Primero(e, p.ruta);
        if (n == nullptr && p.tipo == Tipo::kTextOptional) return;
        XmlCharPtr texto(n != nullptr ? xmlNodeGetContent(Fuente(n)) : nullptr);
        AppendField(out_, View(texto.get()));
        return;
      }
      case Tipo::kEach:
        CadaUno(e, p.ruta, 0, [&](xmlNode* n) { Secuencia(p.cuerpo, n); });
        return;
      case Tipo::kIfEquals:
        if (Atributo(e, p.name, &valor) && valor == p.value) Secuencia(p.cuerpo, e);
        return;
      case Tipo::kComplements:
        for (xmlNode* h = e->children; h != nullptr; h = h->next) {
          if (h->type == XML_ELEMENT_NODE) Aplica(cadena_internal::Tabla(p.tabla), h);
        }
        return;
      case Tipo::kBuiltin:
        Texto(e);
        return;
    }
  }

  // An element by the template of its namespace and name, or, when the
  // transform has none, by the transform's built-in rule.
  void Aplica(const cadena_internal::TablaPlantillas& tabla, xmlNode* h) {
    std::string_view ns = h->ns != nullptr ? View(h->ns->href) : std::string_view();
    const cadena_internal::Secuencia* s = cadena_internal::BuscaPlantilla(tabla, ns, View(h->name));
    if (s != nullptr) {
      Secuencia(*s, h);
    } else {
      Texto(h);
    }
  }

  // The built-in rule: the element's texts as they stand, its element
  // children each by its template.
  void Texto(xmlNode* e) {
    e = Fuente(e);
    for (xmlNode* h = e->children; h != nullptr; h = h->next) {
      if (h->type == XML_ELEMENT_NODE) {
        Aplica(tabla_, h);
      } else if ((h->type == XML_TEXT_NODE || h->type == XML_CDATA_SECTION_NODE) &&
                 h->content != nullptr) {
        out_.append(View(h->content));
      }
    }
  }

  // The element of the source document that `n` was copied from; `n` itself
  // when it is not part of a copy.
  xmlNode* Fuente(xmlNode* n) const {
    if (copia_doc_ == nullptr || n->doc != copia_doc_ || n->_private == nullptr) return n;
    return static_cast<xmlNode*>(n->_private);
  }

  std::string& out_;
  const cadena_internal::TablaPlantillas& tabla_;
  const xmlDoc* copia_doc_;
  std::string copia_;
};

std::string Construye(const Secuencia& secuencia, xmlNode* raiz,
                      const cadena_internal::TablaPlantillas& tabla,
                      const xmlDoc* copia = nullptr) {
  std::string out;
  out.reserve(1024);
  out.push_back('|');
  Recorrido(out, tabla, copia).Secuencia(secuencia, raiz);
  out.append("||");
  return out;
}

bool EsComprobante(const xmlNode* n, std::string_view ns) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && View(n->name) == "Comprobante" &&
         n->ns != nullptr && View(n->ns->href) == ns;
}

// The templates of the document's version, checked against its root.
const cadena_internal::TablaPlantillas& TablaDe(const xmlNode* comprobante, int version_code) {
  std::string_view ns;
  if (version_code == kCadenaVersion40) {
    ns = kNsCfdi4;
  } else if (version_code == kCadenaVersion33) {
    ns = kNsCfdi3;
  } else {
    throw CadenaError("No hay cadena original para la versión de comprobante " +
                      std::to_string(version_code));
  }
  if (!EsComprobante(comprobante, ns)) {
    throw CadenaError(std::string("El documento no es un comprobante CFDI ") +
                      (version_code == kCadenaVersion40 ? "4.0" : "3.3"));
  }
  return cadena_internal::Tabla(version_code == kCadenaVersion40 ? cadena_internal::kComplemento40
                                                                 : cadena_internal::kComplemento33);
}

int VersionDe(const xmlNode* comprobante) {
  if (EsComprobante(comprobante, kNsCfdi4)) return kCadenaVersion40;
  if (EsComprobante(comprobante, kNsCfdi3)) {
    XmlCharPtr version(xmlGetNoNsProp(comprobante, reinterpret_cast<const xmlChar*>("Version")));
    if (View(version.get()) == "3.3") return kCadenaVersion33;
  }
  throw CadenaError("El documento no es un comprobante CFDI 3.3 ni 4.0");
}

// The last child of any `Complemento` whose prefixed name contains `nombre`.
xmlNode* UltimoComplemento(const xmlNode* comprobante, std::string_view nombre) {
  xmlNode* encontrado = nullptr;
  std::string qname;
  for (xmlNode* c = comprobante->children; c != nullptr; c = c->next) {
    if (!EsElementoDe(c, "Complemento", comprobante)) continue;
    for (xmlNode* h = c->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      qname.clear();
      if (h->ns != nullptr && h->ns->prefix != nullptr) {
        qname.append(View(h->ns->prefix));
        qname.push_back(':');
      }
      qname.append(View(h->name));
      if (qname.find(nombre) != std::string::npos) encontrado = h;
    }
  }
  return encontrado;
}

std::string Timbre(const xmlNode* comprobante) {
  xmlNode* timbre =
      comprobante != nullptr ? UltimoComplemento(comprobante, "TimbreFiscalDigital") : nullptr;
  if (timbre == nullptr) return {};
  // The stamp's sequence visits no children: it needs no templates.
  static const cadena_internal::TablaPlantillas kNinguna;
  return Construye(cadena_internal::SecuenciaTimbre(), timbre, kNinguna);
}

DocPtr Lee(std::string_view xml_text) {
  std::string error;
  DocPtr doc = cadena_internal::LeeTexto(xml_text, &error);
  if (!doc) throw CadenaError(error);
  return doc;
}

}  // namespace

std::string CadenaOriginal(const xml::Element& comprobante, int version_code) {
  const cadena_internal::TablaPlantillas& tabla = TablaDe(comprobante.raw(), version_code);
  // The walk reads a private copy, so the caller's document is never touched.
  DocPtr copia = CopiaPrivada(comprobante.raw());
  return Construye(tabla.front().secuencia, xmlDocGetRootElement(copia.get()), tabla, copia.get());
}

int CadenaVersion(const xml::Element& comprobante) {
  return VersionDe(comprobante.raw());
}

std::string CadenaOriginalDeTexto(std::string_view xml_text) {
  // The text parsed here is the private document: the walk needs no copy.
  DocPtr doc = Lee(xml_text);
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  const cadena_internal::TablaPlantillas& tabla = TablaDe(raiz, VersionDe(raiz));
  return Construye(tabla.front().secuencia, raiz, tabla);
}

std::vector<std::string> ComplementosDesconocidos(const xml::Element& comprobante) {
  const xmlNode* raiz = comprobante.raw();
  const cadena_internal::TablaPlantillas& tabla = TablaDe(raiz, VersionDe(raiz));
  std::vector<std::string> desconocidos;
  auto revisa = [&](const xmlNode* contenedor) {
    for (const xmlNode* h = contenedor->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      std::string_view ns = h->ns != nullptr ? View(h->ns->href) : std::string_view();
      if (ns == kNsTimbre && View(h->name) == "TimbreFiscalDigital") continue;
      if (cadena_internal::BuscaPlantilla(tabla, ns, View(h->name)) != nullptr) continue;
      std::string nombre;
      if (h->ns != nullptr && h->ns->prefix != nullptr) {
        nombre.append(View(h->ns->prefix)).push_back(':');
      }
      nombre.append(View(h->name)).append(" (").append(ns.empty() ? "sin espacio de nombres" : ns);
      nombre.push_back(')');
      desconocidos.push_back(std::move(nombre));
    }
  };
  for (const xmlNode* c = raiz->children; c != nullptr; c = c->next) {
    if (EsElementoDe(c, "Complemento", raiz)) revisa(c);
    if (!EsElementoDe(c, "Conceptos", raiz)) continue;
    for (const xmlNode* concepto = c->children; concepto != nullptr; concepto = concepto->next) {
      if (!EsElementoDe(concepto, "Concepto", raiz)) continue;
      for (const xmlNode* cc = concepto->children; cc != nullptr; cc = cc->next) {
        if (EsElementoDe(cc, "ComplementoConcepto", raiz)) revisa(cc);
      }
    }
  }
  return desconocidos;
}

xml::Element FindComplement(const xml::Element& comprobante, std::string_view name) {
  xml::Element encontrado;
  if (!comprobante) return encontrado;
  for (const xml::Element& complemento : comprobante.Children("Complemento")) {
    for (const xml::Element& hijo : complemento.Children()) {
      if (hijo.QualifiedName().find(name) != std::string::npos) encontrado = hijo;
    }
  }
  return encontrado;
}

bool IsStamped(const xml::Element& comprobante) {
  return comprobante && UltimoComplemento(comprobante.raw(), "TimbreFiscalDigital") != nullptr;
}

std::string CadenaOriginalTimbre(const xml::Element& comprobante) {
  return Timbre(comprobante.raw());
}

std::string CadenaOriginalTimbreDeTexto(std::string_view xml_text) {
  DocPtr doc = Lee(xml_text);
  return Timbre(xmlDocGetRootElement(doc.get()));
}

}  // namespace zorbel::cfdi

#include "cfdi/cadena.h"

#include <libxml/tree.h>

#include <charconv>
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

bool TieneTexto(std::string_view valor) {
  for (char c : valor) {
    if (!EsBlanco(c)) return true;
  }
  return false;
}

bool EsElemento(const xmlNode* n, std::string_view nombre) {
  return n->type == XML_ELEMENT_NODE && (nombre == "*" || View(n->name) == nombre);
}

// The walk over one element. Attribute values are read straight from the
// tree: one text node in the common case, a joined copy otherwise.
class Recorrido {
 public:
  explicit Recorrido(std::string& out) : out_(out) {}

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

  // Calls `f` for every element at `ruta` below `e`, in document order.
  template <typename F>
  void CadaUno(xmlNode* e, const std::vector<PasoRuta>& ruta, size_t i, F&& f) {
    if (i == ruta.size()) {
      f(e);
      return;
    }
    const PasoRuta& paso = ruta[i];
    if (paso.name == ".") {
      CadaUno(e, ruta, i + 1, f);
      return;
    }
    for (xmlNode* h = e->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      if (EsElemento(h, paso.name)) CadaUno(h, ruta, i + 1, f);
      if (paso.descendant) Descendientes(h, ruta, i, f);
    }
  }

  template <typename F>
  void Descendientes(xmlNode* e, const std::vector<PasoRuta>& ruta, size_t i, F&& f) {
    for (xmlNode* h = e->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      if (EsElemento(h, ruta[i].name)) CadaUno(h, ruta, i + 1, f);
      Descendientes(h, ruta, i, f);
    }
  }

  xmlNode* Primero(xmlNode* e, const std::vector<PasoRuta>& ruta) {
    xmlNode* encontrado = nullptr;
    CadaUno(e, ruta, 0, [&](xmlNode* n) {
      if (encontrado == nullptr) encontrado = n;
    });
    return encontrado;
  }

  void Entero(std::string_view valor, bool solo_positivo) {
    while (!valor.empty() && EsBlanco(valor.front())) valor.remove_prefix(1);
    while (!valor.empty() && EsBlanco(valor.back())) valor.remove_suffix(1);
    long long n = 0;
    const char* fin = valor.data() + valor.size();
    const char* inicio = valor.data();
    if (!valor.empty() && *inicio == '+') ++inicio;
    auto [ptr, ec] = std::from_chars(inicio, fin, n);
    if (valor.empty() || ec != std::errc() || ptr != fin) return;
    if (solo_positivo && n <= 0) return;
    AppendField(out_, std::to_string(n));
  }

  void Uno(const Paso& p, xmlNode* e) {
    std::string_view valor;
    switch (p.tipo) {
      case Tipo::kPlain:
        if (Atributo(e, p.name, &valor) && !valor.empty()) AppendField(out_, valor);
        return;
      case Tipo::kKept:
        Atributo(e, p.name, &valor);
        AppendField(out_, valor);
        return;
      case Tipo::kNoBlank:
        if (Atributo(e, p.name, &valor) && TieneTexto(valor)) AppendField(out_, valor);
        return;
      case Tipo::kPresent:
        if (Atributo(e, p.name, &valor)) AppendField(out_, valor);
        return;
      case Tipo::kInteger:
      case Tipo::kPositiveInteger:
        if (Atributo(e, p.name, &valor)) Entero(valor, p.tipo == Tipo::kPositiveInteger);
        return;
      case Tipo::kText:
      case Tipo::kTextKept: {
        xmlNode* n = Primero(e, p.ruta);
        XmlCharPtr texto(n != nullptr ? xmlNodeGetContent(n) : nullptr);
        valor = View(texto.get());
        if (p.tipo == Tipo::kTextKept || !valor.empty()) AppendField(out_, valor);
        return;
      }
      case Tipo::kEach:
        CadaUno(e, p.ruta, 0, [&](xmlNode* n) { Secuencia(p.cuerpo, n); });
        return;
      case Tipo::kIfEquals:
      case Tipo::kIfNotEquals:
        Atributo(e, p.name, &valor);
        if ((valor == p.value) == (p.tipo == Tipo::kIfEquals)) Secuencia(p.cuerpo, e);
        return;
      case Tipo::kComplements:
        Complementos(cadena_internal::Tabla(p.tabla), e);
        return;
    }
  }

  // Each element child is tried against every test of the table, in order;
  // a child that matches none (the stamp among them) adds nothing.
  void Complementos(const cadena_internal::TablaComplementos& tabla, xmlNode* e) {
    std::string nombre;
    for (xmlNode* h = e->children; h != nullptr; h = h->next) {
      if (h->type != XML_ELEMENT_NODE) continue;
      nombre.clear();
      if (h->ns != nullptr && h->ns->prefix != nullptr) {
        nombre.append(View(h->ns->prefix));
        nombre.push_back(':');
      }
      nombre.append(View(h->name));
      for (const cadena_internal::Complemento& c : tabla) {
        if (nombre.find(c.prueba) == std::string::npos) continue;
        bool ns_ok = c.ns.empty() || (h->ns != nullptr && View(h->ns->href) == c.ns);
        if (View(h->name) != c.raiz || !ns_ok) {
          throw CadenaError("El complemento " + nombre + " no es un " + std::string(c.raiz) +
                            " válido");
        }
        Secuencia(*c.secuencia, h);
      }
    }
  }

  std::string& out_;
  std::string copia_;
};

std::string Construye(const Secuencia& secuencia, xmlNode* raiz) {
  std::string out;
  out.reserve(1024);
  out.push_back('|');
  Recorrido(out).Secuencia(secuencia, raiz);
  out.append("||");
  return out;
}

bool EsComprobante(const xmlNode* n, std::string_view ns) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && View(n->name) == "Comprobante" &&
         n->ns != nullptr && View(n->ns->href) == ns;
}

const Secuencia& SecuenciaDe(const xmlNode* comprobante, int version_code) {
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
  return version_code == kCadenaVersion40 ? cadena_internal::SecuenciaCfdi40()
                                          : cadena_internal::SecuenciaCfdi33();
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
    if (!EsElemento(c, "Complemento")) continue;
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
  return Construye(cadena_internal::SecuenciaTimbre(), timbre);
}

DocPtr Lee(std::string_view xml_text) {
  std::string error;
  DocPtr doc = cadena_internal::LeeTexto(xml_text, &error);
  if (!doc) throw CadenaError(error);
  return doc;
}

}  // namespace

std::string CadenaOriginal(const xml::Element& comprobante, int version_code) {
  const Secuencia& secuencia = SecuenciaDe(comprobante.raw(), version_code);
  // The walk reads a private copy, so the caller's document is never touched.
  DocPtr copia = CopiaPrivada(comprobante.raw());
  return Construye(secuencia, xmlDocGetRootElement(copia.get()));
}

int CadenaVersion(const xml::Element& comprobante) {
  return VersionDe(comprobante.raw());
}

std::string CadenaOriginalDeTexto(std::string_view xml_text) {
  // The text parsed here is the private document: the walk needs no copy.
  DocPtr doc = Lee(xml_text);
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  return Construye(SecuenciaDe(raiz, VersionDe(raiz)), raiz);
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

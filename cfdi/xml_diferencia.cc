// FirstDifference (cfdi/xml.h): two trees compared node by node.
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cfdi/xml.h"

namespace zorbel::cfdi::xml {
namespace {

std::string S(const xmlChar* s) {
  return s == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(s));
}

bool EsTexto(const xmlNode* n) {
  return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE;
}

bool SoloEspacios(const xmlNode* n) {
  for (const xmlChar* c = n->content; c != nullptr && *c != 0; ++c) {
    if (*c != ' ' && *c != '\t' && *c != '\r' && *c != '\n') return false;
  }
  return true;
}

// The nodes that count: elements, text that is not only white space,
// comments and processing instructions.
bool Cuenta(const xmlNode* n) {
  if (n->type == XML_ELEMENT_NODE || n->type == XML_COMMENT_NODE || n->type == XML_PI_NODE) {
    return true;
  }
  if (EsTexto(n)) return !SoloEspacios(n);
  return n->type == XML_ENTITY_REF_NODE;
}

const xmlNode* Siguiente(const xmlNode* n) {
  while (n != nullptr && !Cuenta(n)) n = n->next;
  return n;
}

std::string NsDe(const xmlNs* ns) {
  return ns == nullptr ? std::string() : S(ns->href);
}

// Sorted "namespace|name=value" of the attributes.
std::vector<std::string> Atributos(const xmlNode* n) {
  std::vector<std::string> out;
  for (const xmlAttr* a = n->properties; a != nullptr; a = a->next) {
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    out.push_back(NsDe(a->ns) + "|" + S(a->name) + "=" + S(v));
    xmlFree(v);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// True when an ancestor of `n` already binds the prefix of `ns` to its URI:
// the declaration repeats one in force and changes nothing.
bool Repetida(const xmlNode* n, const xmlNs* ns) {
  if (n->parent == nullptr || n->parent->type != XML_ELEMENT_NODE) return false;
  const xmlNs* vigente = xmlSearchNs(n->doc, n->parent, ns->prefix);
  return vigente != nullptr && S(vigente->href) == S(ns->href);
}

// Sorted "prefix=uri" of the namespace declarations, without those of
// `extra` and those that repeat one in force.
std::vector<std::string> Declaraciones(const xmlNode* n, const std::vector<std::string>& extra) {
  std::vector<std::string> out;
  for (const xmlNs* ns = n->nsDef; ns != nullptr; ns = ns->next) {
    const std::string uri = S(ns->href);
    if (std::find(extra.begin(), extra.end(), uri) != extra.end() || Repetida(n, ns)) {
      continue;
    }
    out.push_back(S(ns->prefix) + "=" + uri);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool MismoNodo(const xmlNode* a, const xmlNode* b, const std::vector<std::string>& extra) {
  if (EsTexto(a) && EsTexto(b)) return S(a->content) == S(b->content);
  if (a->type != b->type) return false;
  switch (a->type) {
    case XML_ELEMENT_NODE:
      return S(a->name) == S(b->name) && NsDe(a->ns) == NsDe(b->ns) &&
             Atributos(a) == Atributos(b) && Declaraciones(a, extra) == Declaraciones(b, extra);
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
      return S(a->name) == S(b->name) && S(a->content) == S(b->content);
    default:
      return true;
  }
}

// The prefixed names from `raiz` down to `n` (or to its element parent).
std::string Ruta(const xmlNode* raiz, const xmlNode* n) {
  while (n != nullptr && n->type != XML_ELEMENT_NODE) n = n->parent;
  std::vector<std::string> nombres;
  for (; n != nullptr; n = n->parent) {
    std::string nombre = S(n->name);
    if (n->ns != nullptr && n->ns->prefix != nullptr) nombre = S(n->ns->prefix) + ":" + nombre;
    nombres.push_back(std::move(nombre));
    if (n == raiz) break;
  }
  std::string out;
  for (auto it = nombres.rbegin(); it != nombres.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += *it;
  }
  return out;
}

}  // namespace

std::string FirstDifference(const Element& a, const Element& b,
                            const std::vector<std::string>& ns_extra_b) {
  const xmlNode* ra = a.raw();
  const xmlNode* rb = b.raw();
  if (ra == nullptr || rb == nullptr) return ra == rb ? std::string() : "/";
  const xmlNode* na = ra;
  const xmlNode* nb = rb;
  while (true) {
    if (!MismoNodo(na, nb, ns_extra_b)) return Ruta(rb, nb);
    // Down into the children, side by side.
    const xmlNode* ha = na->type == XML_ELEMENT_NODE ? Siguiente(na->children) : nullptr;
    const xmlNode* hb = nb->type == XML_ELEMENT_NODE ? Siguiente(nb->children) : nullptr;
    if (ha != nullptr || hb != nullptr) {
      if (ha == nullptr || hb == nullptr) return Ruta(rb, hb != nullptr ? hb : nb);
      na = ha;
      nb = hb;
      continue;
    }
    // Then to the next sibling, climbing as the children end.
    while (true) {
      if (na == ra) return {};
      const xmlNode* sa = Siguiente(na->next);
      const xmlNode* sb = Siguiente(nb->next);
      if (sa != nullptr || sb != nullptr) {
        if (sa == nullptr || sb == nullptr) return Ruta(rb, sb != nullptr ? sb : nb->parent);
        na = sa;
        nb = sb;
        break;
      }
      na = na->parent;
      nb = nb->parent;
    }
  }
}

}  // namespace zorbel::cfdi::xml

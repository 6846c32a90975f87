#include "cfdi/cadena_lectura.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstring>

#include "cfdi/cadena.h"
#include "cfdi/xml.h"
#include "util/strings.h"

namespace zorbel::cfdi::cadena_internal {

namespace {

struct ParserCtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

struct XmlCharFree {
  void operator()(xmlChar* s) const { xmlFree(s); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharFree>;

bool EsBlanco(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A DOCTYPE stops the parse before its internal subset is read.
void AlDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  *static_cast<bool*>(ctxt->_private) = true;
  xmlStopParser(ctxt);
}

}  // namespace

DocPtr LeeTexto(std::string_view text, std::string* error) {
  auto falla = [error](std::string mensaje) {
    *error = std::move(mensaje);
    return DocPtr();
  };
  if (text.size() > xml::kMaxDocumentBytes) {
    return falla("El documento XML excede el tamaño máximo permitido (" +
                 std::to_string(xml::kMaxDocumentBytes) + " bytes)");
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return falla("El documento XML está vacío");
  }
  std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return falla("No hay memoria para leer el documento XML");
  bool doctype = false;
  ctxt->_private = &doctype;
  ctxt->sax->internalSubset = AlDoctype;
  ctxt->sax->externalSubset = nullptr;
  // XML_PARSE_HUGE: the size limit is ours (above), not libxml2's 10 MB.
  constexpr int kOpciones = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                            XML_PARSE_COMPACT | XML_PARSE_HUGE;
  DocPtr doc(xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr,
                               "UTF-8", kOpciones));
  if (doctype || (doc && doc->intSubset != nullptr)) {
    return falla(
        "El documento XML contiene una declaración DOCTYPE; no se admiten DTD ni entidades");
  }
  if (!doc || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    std::string mensaje = "XML mal formado";
    if (e != nullptr && e->message != nullptr) {
      mensaje += " (línea " + std::to_string(e->line) + "): " + util::Trim(e->message);
    }
    return falla(mensaje);
  }
  if (xmlDocGetRootElement(doc.get()) == nullptr) {
    return falla("El documento XML no tiene elemento raíz");
  }
  if (!xml::WithinMaxDepth(doc.get())) return falla(xml::DepthMessage());
  return doc;
}

namespace {

bool SoloBlancos(const xmlChar* s) {
  for (; s != nullptr && *s != 0; ++s) {
    if (!EsBlanco(static_cast<char>(*s))) return false;
  }
  return true;
}

[[noreturn]] void SinMemoria() {
  throw CadenaError("No hay memoria para la cadena original");
}

void Enlaza(xmlNode* padre, xmlNode* hijo) {
  hijo->parent = padre;
  if (padre->last == nullptr) {
    padre->children = hijo;
  } else {
    padre->last->next = hijo;
    hijo->prev = padre->last;
  }
  padre->last = hijo;
}

// A new element of `doc` with the name and attributes of `origen`. Names
// come from the shared dictionary; namespace records are shared with the
// source (an element does not own the namespace it is in, only those it
// declares, and the copy is released before the source).
// A text node holding `contenido`. A short text is kept inside the node, in
// the space libxml2 itself uses for that (XML_PARSE_COMPACT), which saves an
// allocation; xmlFreeNode knows not to free it.
xmlNode* Texto(xmlDoc* doc, const xmlChar* contenido) {
  size_t n = std::strlen(reinterpret_cast<const char*>(contenido));
  if (n >= 2 * sizeof(void*)) return xmlNewDocText(doc, contenido);
  xmlNode* t = xmlNewDocText(doc, nullptr);
  if (t == nullptr) return nullptr;
  t->content = reinterpret_cast<xmlChar*>(&t->properties);
  std::memcpy(t->content, contenido, n + 1);
  return t;
}

// A name of the source's dictionary is used as it is (the copy shares the
// dictionary, which never frees a name it owns); any other is looked up.
bool DelDiccionario(const xmlDoc* doc, const xmlChar* nombre) {
  return doc->dict != nullptr && xmlDictOwns(doc->dict, nombre) == 1;
}

xmlNode* CopiaElemento(const xmlNode* origen, xmlDoc* doc) {
  xmlNode* e = DelDiccionario(doc, origen->name)
                   ? xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar*>(origen->name), nullptr)
                   : xmlNewDocNode(doc, nullptr, origen->name, nullptr);
  if (e == nullptr) SinMemoria();
  e->ns = origen->ns;
  e->_private = const_cast<xmlNode*>(origen);
  xmlAttr* ultimo = nullptr;
  for (const xmlAttr* a = origen->properties; a != nullptr; a = a->next) {
    // The walk reads attributes without a namespace only.
    if (a->ns != nullptr) continue;
    const xmlNode* texto = a->children;
    XmlCharPtr junto;
    const xmlChar* valor = nullptr;
    if (texto != nullptr && texto->next == nullptr && texto->type == XML_TEXT_NODE) {
      valor = texto->content;
    } else if (texto != nullptr) {
      junto.reset(xmlNodeListGetString(origen->doc, texto, 1));
      valor = junto.get();
    }
    // Made free-standing and linked here, in order: appending through
    // libxml2 walks the list for every attribute.
    bool propio = DelDiccionario(doc, a->name);
    xmlAttr* b = xmlNewNsPropEatName(
        nullptr, nullptr, propio ? const_cast<xmlChar*>(a->name) : xmlStrdup(a->name), nullptr);
    if (b == nullptr) {
      xmlFreeNode(e);
      SinMemoria();
    }
    b->doc = doc;
    b->parent = e;
    if (ultimo == nullptr) {
      e->properties = b;
    } else {
      ultimo->next = b;
      b->prev = ultimo;
    }
    ultimo = b;
    if (valor != nullptr) {
      xmlNode* t = Texto(doc, valor);
      if (t == nullptr) {
        xmlFreeNode(e);
        SinMemoria();
      }
      t->parent = reinterpret_cast<xmlNode*>(b);
      b->children = b->last = t;
    }
  }
  return e;
}

// Copies the elements and texts below `origen` to `destino`. What the walk
// never reads is left out: comments, processing instructions and the white
// space between elements (an element's text of white space only is kept).
// Where the walk needs a subtree exactly as written (the texts of an element
// no template knows) it reads the source through the copy's `_private`.
void CopiaHijos(const xmlNode* origen, xmlNode* destino, xmlDoc* doc) {
  bool con_elementos = false;
  for (const xmlNode* h = origen->children; h != nullptr && !con_elementos; h = h->next) {
    con_elementos = h->type == XML_ELEMENT_NODE;
  }
  for (const xmlNode* h = origen->children; h != nullptr; h = h->next) {
    if (h->type == XML_ELEMENT_NODE) {
      xmlNode* e = CopiaElemento(h, doc);
      Enlaza(destino, e);
      CopiaHijos(h, e, doc);
    } else if ((h->type == XML_TEXT_NODE || h->type == XML_CDATA_SECTION_NODE) &&
               !(con_elementos && SoloBlancos(h->content))) {
      xmlNode* t = Texto(doc, h->content);
      if (t == nullptr) SinMemoria();
      Enlaza(destino, t);
    }
  }
}

}  // namespace

DocPtr CopiaPrivada(const xmlNode* origen) {
  DocPtr copia(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
  if (copia == nullptr) SinMemoria();
  if (origen->doc != nullptr && origen->doc->dict != nullptr) {
    copia->dict = origen->doc->dict;
    xmlDictReference(copia->dict);
  }
  xmlNode* raiz = CopiaElemento(origen, copia.get());
  xmlDocSetRootElement(copia.get(), raiz);
  CopiaHijos(origen, raiz, copia.get());
  return copia;
}

}  // namespace zorbel::cfdi::cadena_internal

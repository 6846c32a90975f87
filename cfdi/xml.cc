#include "cfdi/xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <system_error>
#include <utility>

#include "util/file.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::cfdi::xml {

namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct CharFree {
  void operator()(xmlChar* s) const { xmlFree(s); }
};
struct BufferFree {
  void operator()(xmlBuffer* b) const { xmlBufferFree(b); }
};
struct ParserCtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using CharPtr = std::unique_ptr<xmlChar, CharFree>;

const xmlChar* X(const std::string& s) {
  return reinterpret_cast<const xmlChar*>(s.c_str());
}
const char* C(const xmlChar* s) {
  return reinterpret_cast<const char*>(s);
}
std::string S(const xmlChar* s) {
  return s == nullptr ? std::string() : std::string(C(s));
}

bool Equals(const xmlChar* a, std::string_view b) {
  if (a == nullptr) return b.empty();
  const char* s = C(a);
  for (size_t i = 0; i < b.size(); ++i) {
    if (s[i] != b[i]) return false;  // also stops at the end of a shorter `s`
  }
  return s[b.size()] == '\0';
}

// Splits "p:name" into ("p", "name"); a plain name has an empty prefix.
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

bool NameMatches(const xmlNode* n, std::string_view local, std::string_view ns_uri) {
  if (n->type != XML_ELEMENT_NODE || !Equals(n->name, local)) return false;
  if (ns_uri.empty()) return true;
  return n->ns != nullptr && Equals(n->ns->href, ns_uri);
}

xmlAttr* LookUpAttribute(const xmlNode* node, std::string_view name) {
  auto [prefix, local] = SplitName(name);
  for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    if (!Equals(a->name, local)) continue;
    if (prefix.empty()
            ? a->ns == nullptr
            : (a->ns != nullptr && a->ns->prefix != nullptr && Equals(a->ns->prefix, prefix))) {
      return a;
    }
  }
  // A name written with a colon but no declared prefix was stored whole.
  if (!prefix.empty()) {
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      if (a->ns == nullptr && Equals(a->name, name)) return a;
    }
  }
  return nullptr;
}

std::string AttributeValue(const xmlAttr* a) {
  const xmlNode* c = a->children;
  if (c == nullptr) return {};
  if (c->next == nullptr && c->type == XML_TEXT_NODE) return S(c->content);
  CharPtr v(xmlNodeListGetString(a->doc, a->children, 1));
  return S(v.get());
}

// Namespace declarations are reachable as "xmlns" / "xmlns:p" attributes.
xmlNs* FindNsDecl(const xmlNode* node, std::string_view name) {
  auto [prefix, local] = SplitName(name);
  std::string_view declared;
  if (prefix.empty() && local == "xmlns") {
    declared = {};
  } else if (prefix == "xmlns") {
    declared = local;
  } else {
    return nullptr;
  }
  for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    if (Equals(ns->prefix, declared)) return ns;
  }
  return nullptr;
}

bool IsNsDeclName(std::string_view name) {
  return !name.empty() && name[0] == 'x' && (name == "xmlns" || name.substr(0, 6) == "xmlns:");
}

// Marks a DOCTYPE when the parser meets one and stops the parse there, so
// no internal subset (entity declarations) is ever processed.
void OnInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(ctx);
  *static_cast<bool*>(ctxt->_private) = true;
  xmlStopParser(ctxt);
}

DocPtr Parse(std::string_view text, const char* encoding, std::string* error) {
  auto fail = [error](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return DocPtr();
  };
  if (text.size() > kMaxDocumentBytes) {
    return fail("El documento XML excede el tamaño máximo permitido (" +
                std::to_string(kMaxDocumentBytes) + " bytes)");
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return fail("El documento XML está vacío");
  }
  std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return fail("No hay memoria para leer el documento XML");
  bool doctype = false;
  ctxt->_private = &doctype;
  ctxt->sax->internalSubset = OnInternalSubset;
  ctxt->sax->externalSubset = nullptr;
  // XML_PARSE_HUGE lifts libxml2's own 10 MB limits on the input and on
  // one text, which would refuse well-formed documents below ours
  // (kMaxDocumentBytes, checked above); entities are never expanded, as a
  // DOCTYPE is refused.
  constexpr int kOptions =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  DocPtr doc(xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr,
                               encoding, kOptions));
  if (doctype || (doc && doc->intSubset != nullptr)) {
    return fail(
        "El documento XML contiene una declaración DOCTYPE; no se admiten DTD ni entidades");
  }
  if (!doc || !ctxt->wellFormed) {
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    std::string message = "XML mal formado";
    if (e != nullptr && e->message != nullptr) {
      message += " (línea " + std::to_string(e->line) + "): " + util::Trim(e->message);
    }
    return fail(message);
  }
  if (xmlDocGetRootElement(doc.get()) == nullptr) {
    return fail("El documento XML no tiene elemento raíz");
  }
  if (!WithinMaxDepth(doc.get())) return fail(DepthMessage());
  return doc;
}

}  // namespace

bool WithinMaxDepth(const _xmlDoc* doc) {
  const xmlNode* raiz = xmlDocGetRootElement(const_cast<xmlDoc*>(doc));
  const xmlNode* n = raiz;
  size_t depth = 1;  // of n
  while (n != nullptr) {
    if (n->type == XML_ELEMENT_NODE) {
      if (depth > kMaxDocumentDepth) return false;
      if (n->children != nullptr) {
        n = n->children;
        ++depth;
        continue;
      }
    }
    while (n != raiz && n->next == nullptr) {
      n = n->parent;
      --depth;
    }
    if (n == raiz) return true;
    n = n->next;
  }
  return true;
}

// The tree and every node taken out of it; freed when the last Document or
// Element that refers to it goes away.
struct DocState {
  explicit DocState(DocPtr d) : doc(std::move(d)) {}
  ~DocState() {
    for (xmlNode* n : detached) xmlFreeNode(n);
  }
  void Detach(xmlNode* n) {
    xmlUnlinkNode(n);
    detached.push_back(n);
  }
  DocPtr doc;
  std::vector<xmlNode*> detached;
};

// ---------------------------------------------------------------- Element

std::string Element::LocalName() const {
  return node_ ? S(node_->name) : std::string();
}

std::string Element::Prefix() const {
  return node_ && node_->ns ? S(node_->ns->prefix) : std::string();
}

std::string Element::QualifiedName() const {
  std::string prefix = Prefix();
  return prefix.empty() ? LocalName() : prefix + ":" + LocalName();
}

std::string Element::NamespaceUri() const {
  return node_ && node_->ns ? S(node_->ns->href) : std::string();
}

bool Element::HasAttribute(std::string_view name) const {
  if (!node_) return false;
  if (IsNsDeclName(name)) return FindNsDecl(node_, name) != nullptr;
  return LookUpAttribute(node_, name) != nullptr;
}

std::string Element::GetAttribute(std::string_view name) const {
  if (!node_) return {};
  if (IsNsDeclName(name)) {
    xmlNs* ns = FindNsDecl(node_, name);
    return ns ? S(ns->href) : std::string();
  }
  xmlAttr* a = LookUpAttribute(node_, name);
  return a ? AttributeValue(a) : std::string();
}

std::optional<std::string_view> Element::FindAttributeView(std::string_view name,
                                                           std::string& copia) const {
  if (!node_) return std::nullopt;
  if (!IsNsDeclName(name)) {
    const xmlAttr* a = LookUpAttribute(node_, name);
    if (a == nullptr) return std::nullopt;
    const xmlNode* c = a->children;
    if (c == nullptr) return std::string_view();
    if (c->next == nullptr && c->type == XML_TEXT_NODE) {
      return c->content == nullptr ? std::string_view() : std::string_view(C(c->content));
    }
  }
  std::optional<std::string> valor = FindAttribute(name);
  if (!valor) return std::nullopt;
  copia = std::move(*valor);
  return std::string_view(copia);
}

std::optional<std::string> Element::FindAttribute(std::string_view name) const {
  if (!node_) return std::nullopt;
  if (IsNsDeclName(name)) {
    xmlNs* ns = FindNsDecl(node_, name);
    return ns ? std::optional<std::string>(S(ns->href)) : std::nullopt;
  }
  xmlAttr* a = LookUpAttribute(node_, name);
  return a ? std::optional<std::string>(AttributeValue(a)) : std::nullopt;
}

void Element::SetAttribute(std::string_view name, std::string_view value) const {
  if (!node_) return;
  if (IsNsDeclName(name)) {
    DeclareNamespace(name == "xmlns" ? std::string_view() : name.substr(6), value);
    return;
  }
  std::string v(value);
  if (xmlAttr* a = LookUpAttribute(node_, name)) {
    // Replaces the value in place so the attribute keeps its position.
    xmlSetNsProp(node_, a->ns, a->name, X(v));
    return;
  }
  auto [prefix, local] = SplitName(name);
  if (!prefix.empty()) {
    std::string p(prefix);
    if (xmlNs* ns = xmlSearchNs(node_->doc, node_, X(p))) {
      xmlSetNsProp(node_, ns, X(std::string(local)), X(v));
      return;
    }
  }
  xmlSetNsProp(node_, nullptr, X(std::string(name)), X(v));
}

bool Element::RemoveAttribute(std::string_view name) const {
  if (!node_) return false;
  xmlAttr* a = LookUpAttribute(node_, name);
  return a != nullptr && xmlRemoveProp(a) == 0;
}

std::vector<Attribute> Element::Attributes() const {
  std::vector<Attribute> out;
  if (!node_) return out;
  for (xmlAttr* a = node_->properties; a != nullptr; a = a->next) {
    std::string name = S(a->name);
    if (a->ns != nullptr && a->ns->prefix != nullptr) name = S(a->ns->prefix) + ":" + name;
    out.push_back({std::move(name), AttributeValue(a)});
  }
  return out;
}

std::vector<NamespaceDecl> Element::NamespaceDeclarations() const {
  std::vector<NamespaceDecl> out;
  if (!node_) return out;
  for (xmlNs* ns = node_->nsDef; ns != nullptr; ns = ns->next) {
    out.push_back({S(ns->prefix), S(ns->href)});
  }
  return out;
}

void Element::DeclareNamespace(std::string_view prefix, std::string_view uri) const {
  if (!node_) return;
  std::string u(uri);
  for (xmlNs* ns = node_->nsDef; ns != nullptr; ns = ns->next) {
    if (Equals(ns->prefix, prefix)) {
      xmlFree(const_cast<xmlChar*>(ns->href));
      ns->href = xmlStrdup(X(u));
      return;
    }
  }
  std::string p(prefix);
  xmlNewNs(node_, X(u), prefix.empty() ? nullptr : X(p));
}

Element Element::FirstChild(std::string_view local_name, std::string_view ns_uri) const {
  if (!node_) return {};
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (NameMatches(c, local_name, ns_uri)) return Element(state_, c);
  }
  return {};
}

Element Element::FirstDescendant(std::string_view local_name) const {
  if (!node_) return {};
  if (LocalName() == local_name) return *this;
  for (Element c = FirstChildElement(); c; c = c.NextSiblingElement()) {
    if (Element r = c.FirstDescendant(local_name)) return r;
  }
  return {};
}

std::vector<Element> Element::Children() const {
  std::vector<Element> out;
  if (!node_) return out;
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) out.push_back(Element(state_, c));
  }
  return out;
}

std::vector<Element> Element::Children(std::string_view local_name, std::string_view ns_uri) const {
  std::vector<Element> out;
  if (!node_) return out;
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (NameMatches(c, local_name, ns_uri)) out.push_back(Element(state_, c));
  }
  return out;
}

size_t Element::CountChildren(std::string_view local_name, std::string_view ns_uri) const {
  size_t count = 0;
  if (!node_) return count;
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (NameMatches(c, local_name, ns_uri)) ++count;
  }
  return count;
}

namespace {

// A child in the namespace of its parent `p` (any when `p` has none).
bool SameNsMatches(const xmlNode* p, const xmlNode* c, std::string_view local) {
  if (c->type != XML_ELEMENT_NODE || !Equals(c->name, local)) return false;
  if (p->ns == nullptr) return true;
  return c->ns != nullptr && (c->ns == p->ns || xmlStrEqual(c->ns->href, p->ns->href));
}

}  // namespace

Element Element::FirstChildSameNs(std::string_view local_name) const {
  if (!node_) return {};
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (SameNsMatches(node_, c, local_name)) return Element(state_, c);
  }
  return {};
}

std::vector<Element> Element::ChildrenSameNs(std::string_view local_name) const {
  std::vector<Element> out;
  if (!node_) return out;
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (SameNsMatches(node_, c, local_name)) out.push_back(Element(state_, c));
  }
  return out;
}

size_t Element::CountChildrenSameNs(std::string_view local_name) const {
  size_t count = 0;
  if (!node_) return count;
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (SameNsMatches(node_, c, local_name)) ++count;
  }
  return count;
}

Element Element::FirstChildElement() const {
  if (!node_) return {};
  for (xmlNode* c = node_->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return Element(state_, c);
  }
  return {};
}

Element Element::NextSiblingElement() const {
  if (!node_) return {};
  for (xmlNode* c = node_->next; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) return Element(state_, c);
  }
  return {};
}

Element Element::Parent() const {
  if (!node_ || node_->parent == nullptr || node_->parent->type != XML_ELEMENT_NODE) return {};
  return Element(state_, node_->parent);
}

namespace {

// Gives the new element `n` (already linked) the namespace `ns_uri` under
// `prefix`, reusing a declaration in scope when it says the same.
void PlaceInNamespace(xmlNode* n, std::string_view prefix, std::string_view ns_uri) {
  if (ns_uri.empty()) return;
  std::string p(prefix);
  std::string u(ns_uri);
  const xmlChar* px = prefix.empty() ? nullptr : X(p);
  xmlNs* ns = xmlSearchNs(n->doc, n, px);
  if (ns == nullptr || !Equals(ns->href, ns_uri)) ns = xmlNewNs(n, X(u), px);
  xmlSetNs(n, ns);
}

}  // namespace

Element Element::AppendChild(std::string_view qualified_name, std::string_view ns_uri) const {
  if (!node_) return {};
  auto [prefix, local] = SplitName(qualified_name);
  xmlNode* n = xmlNewDocNode(node_->doc, nullptr, X(std::string(local)), nullptr);
  if (n == nullptr) return {};
  xmlAddChild(node_, n);
  PlaceInNamespace(n, prefix, ns_uri);
  return Element(state_, n);
}

Element Element::InsertChildBefore(const Element& before, std::string_view qualified_name,
                                   std::string_view ns_uri) const {
  if (!node_) return {};
  if (!before || before.node_->parent != node_) return AppendChild(qualified_name, ns_uri);
  auto [prefix, local] = SplitName(qualified_name);
  xmlNode* n = xmlNewDocNode(node_->doc, nullptr, X(std::string(local)), nullptr);
  if (n == nullptr) return {};
  xmlAddPrevSibling(before.node_, n);
  PlaceInNamespace(n, prefix, ns_uri);
  return Element(state_, n);
}

void Element::Remove() const {
  if (!node_ || node_->parent == nullptr) return;
  state_->Detach(node_);
}

std::string Element::Text() const {
  if (!node_) return {};
  CharPtr t(xmlNodeGetContent(node_));
  return S(t.get());
}

void Element::SetText(std::string_view text) const {
  if (!node_) return;
  while (node_->children != nullptr) state_->Detach(node_->children);
  std::string t(text);
  xmlAddChild(node_, xmlNewDocText(node_->doc, X(t)));
}

std::string Element::Xml() const {
  if (!node_) return {};
  std::unique_ptr<xmlBuffer, BufferFree> buf(xmlBufferCreate());
  if (node_->parent != nullptr && node_->parent->type == XML_DOCUMENT_NODE) {
    // The root declares everything it uses.
    xmlNodeDump(buf.get(), node_->doc, node_, 0, 0);
  } else {
    // A copy in a document of its own: libxml2 declares on the copy the
    // namespaces that lived on ancestors.
    DocPtr tmp(xmlNewDoc(X(std::string("1.0"))));
    xmlNode* copy = xmlDocCopyNode(node_, tmp.get(), 1);
    if (copy == nullptr) return {};
    xmlDocSetRootElement(tmp.get(), copy);
    xmlReconciliateNs(tmp.get(), copy);
    xmlNodeDump(buf.get(), tmp.get(), copy, 0, 0);
  }
  return std::string(C(xmlBufferContent(buf.get())),
                     static_cast<size_t>(xmlBufferLength(buf.get())));
}

// ---------------------------------------------------------------- Document

Document::Document() = default;
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::LoadXml(std::string_view text, std::string* error) {
  DocPtr doc = Parse(text, "UTF-8", error);
  if (!doc) return false;
  state_ = std::make_shared<DocState>(std::move(doc));
  return true;
}

bool Document::LoadFile(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxDocumentBytes) {
    if (error != nullptr) {
      *error = "El documento XML excede el tamaño máximo permitido (" +
               std::to_string(kMaxDocumentBytes) + " bytes)";
    }
    return false;
  }
  std::string motivo;
  std::optional<std::string> text =
      ec ? std::nullopt : util::ReadInputFile(path, &motivo, kMaxDocumentBytes);
  if (!text) {
    if (error != nullptr) {
      *error = "No se pudo leer el archivo XML " + util::Utf8DeRuta(path);
      if (!motivo.empty()) *error += " (" + motivo + ")";
    }
    return false;
  }
  DocPtr doc = Parse(*text, nullptr, error);
  if (!doc) return false;
  state_ = std::make_shared<DocState>(std::move(doc));
  return true;
}

bool Document::LoadElement(const Element& element) {
  if (!element) return false;
  DocPtr doc(xmlNewDoc(X(std::string("1.0"))));
  xmlNode* copy = xmlDocCopyNode(element.node_, doc.get(), 1);
  if (copy == nullptr) return false;
  xmlDocSetRootElement(doc.get(), copy);
  xmlReconciliateNs(doc.get(), copy);
  state_ = std::make_shared<DocState>(std::move(doc));
  return true;
}

void Document::Clear() {
  state_ = std::make_shared<DocState>(DocPtr(xmlNewDoc(X(std::string("1.0")))));
}

Element Document::Root() const {
  if (!state_) return {};
  xmlNode* root = xmlDocGetRootElement(state_->doc.get());
  return root ? Element(state_, root) : Element();
}

Element Document::CreateRoot(std::string_view qualified_name, std::string_view ns_uri) {
  if (!state_) Clear();
  auto [prefix, local] = SplitName(qualified_name);
  xmlDoc* doc = state_->doc.get();
  xmlNode* n = xmlNewDocNode(doc, nullptr, X(std::string(local)), nullptr);
  if (n == nullptr) return {};
  if (xmlNode* old = xmlDocSetRootElement(doc, n)) state_->detached.push_back(old);
  if (!ns_uri.empty()) {
    std::string p(prefix);
    std::string u(ns_uri);
    xmlSetNs(n, xmlNewNs(n, X(u), prefix.empty() ? nullptr : X(p)));
  }
  return Element(state_, n);
}

std::string Document::Xml() const {
  if (!state_) return {};
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(state_->doc.get(), &mem, &size, "UTF-8");
  CharPtr owned(mem);
  return mem ? std::string(C(mem), static_cast<size_t>(size)) : std::string();
}

bool Document::SaveFile(const std::filesystem::path& path) const {
  if (!state_) return false;
  return util::WriteFileAtomic(path, Xml());
}

Document Document::Clone() const {
  Document copy;
  if (state_) copy.state_ = std::make_shared<DocState>(DocPtr(xmlCopyDoc(state_->doc.get(), 1)));
  return copy;
}

_xmlDoc* Document::raw() const {
  return state_ ? state_->doc.get() : nullptr;
}

}  // namespace zorbel::cfdi::xml

#pragma once
// The XML layer of the document model: a small tree over libxml2.
//
// `Document` owns a parsed or built tree; `Element` is a cheap handle to one
// element of it. A handle shares ownership of its tree, so it stays valid
// after the Document it came from has loaded other text or been destroyed.
// Texts in and out are UTF-8. Attribute order and namespace prefixes are
// kept as written; serialisation is UTF-8.
//
// Names: an element tag or attribute name given as "p:name" is looked up
// with prefix p as declared in scope; a plain "name" means no namespace for
// attributes and the local name (any namespace) for child elements, unless
// a namespace URI is passed.
//
// Outside input is parsed hardened: no network access, no DTD loading, no
// entity substitution, documents with a DOCTYPE are refused, and texts over
// kMaxDocumentBytes are refused before parsing, documents nested deeper than
// kMaxDocumentDepth after it.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace zorbel::cfdi::xml {

// Largest XML text accepted by the Load operations.
inline constexpr size_t kMaxDocumentBytes = 32u * 1024u * 1024u;
// Deepest nesting of elements accepted by the Load operations (libxml2's own
// default, kept while its size limits are lifted for kMaxDocumentBytes).
inline constexpr size_t kMaxDocumentDepth = 256;

// True when no element of `doc` is nested deeper than kMaxDocumentDepth.
// Walks the tree without recursion.
bool WithinMaxDepth(const _xmlDoc* doc);
// The message for a document that is not.
inline std::string DepthMessage() {
  return "El documento XML tiene más de " + std::to_string(kMaxDocumentDepth) +
         " niveles de anidamiento";
}

inline constexpr std::string_view kXmlSchemaNs = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kXmlSchemaInstanceNs =
    "http://www.w3.org/2001/XMLSchema-instance";

struct DocState;  // the owned libxml2 tree, shared by Document and Elements

struct Attribute {
  std::string name;  // as written, with its prefix ("xsi:schemaLocation")
  std::string value;
};

struct NamespaceDecl {
  std::string prefix;  // empty for a default namespace declaration
  std::string uri;
};

class Element {
 public:
  Element() = default;  // the null handle

  explicit operator bool() const { return node_ != nullptr; }
  bool operator==(const Element& other) const { return node_ == other.node_; }

  // Local name ("Comprobante"), prefix ("cfdi" or empty), prefixed name
  // ("cfdi:Comprobante") and namespace URI (empty when none).
  std::string LocalName() const;
  std::string Prefix() const;
  std::string QualifiedName() const;
  std::string NamespaceUri() const;

  // --- Attributes -------------------------------------------------------
  bool HasAttribute(std::string_view name) const;
  // The attribute's text; empty when absent (the element is not changed).
  std::string GetAttribute(std::string_view name) const;
  // The attribute's text, or nothing when absent (one lookup).
  std::optional<std::string> FindAttribute(std::string_view name) const;
  // The same text without copying it where the tree holds it as one piece
  // (as the parser leaves most values); otherwise it is put in `copia`,
  // which the view then shows. Valid while the element and `copia` are
  // unchanged.
  std::optional<std::string_view> FindAttributeView(std::string_view name,
                                                    std::string& copia) const;
  // Writes the attribute (kept in place if it exists, appended otherwise).
  // A prefixed name whose prefix is not declared in scope is written as a
  // plain attribute with that name.
  void SetAttribute(std::string_view name, std::string_view value) const;
  // False when the element has no such attribute.
  bool RemoveAttribute(std::string_view name) const;
  // Every attribute in document order (namespace declarations excluded).
  std::vector<Attribute> Attributes() const;
  // The namespace declarations written on this element, in order.
  std::vector<NamespaceDecl> NamespaceDeclarations() const;
  // Declares `prefix` (empty: the default namespace) for `uri` on this
  // element; an existing declaration of the prefix here is overwritten.
  void DeclareNamespace(std::string_view prefix, std::string_view uri) const;

  // --- Children and text --------------------------------------------------
  // The first child element with that local name (and namespace when
  // `ns_uri` is not empty); the null handle when there is none.
  Element FirstChild(std::string_view local_name, std::string_view ns_uri = {}) const;
  // This element, or the first element below it in document order, with that
  // local name in any namespace: how a SOAP answer's part is found whatever
  // its envelope; the null handle when there is none.
  Element FirstDescendant(std::string_view local_name) const;
  // Every child element, or those with the local name (and namespace).
  std::vector<Element> Children() const;
  std::vector<Element> Children(std::string_view local_name, std::string_view ns_uri = {}) const;
  size_t CountChildren(std::string_view local_name, std::string_view ns_uri = {}) const;
  // The same three lookups in this element's own namespace (any namespace
  // when this element has none): how bound node classes reach children.
  Element FirstChildSameNs(std::string_view local_name) const;
  std::vector<Element> ChildrenSameNs(std::string_view local_name) const;
  size_t CountChildrenSameNs(std::string_view local_name) const;
  // First child element / next sibling element, for walking without vectors.
  Element FirstChildElement() const;
  Element NextSiblingElement() const;
  Element Parent() const;  // null at the root

  // New empty child element appended after the existing children (or
  // inserted before `before`, which must be a child of this element).
  // `qualified_name` may carry a prefix; the namespace `ns_uri` is reused
  // when declared in scope with that prefix, and declared on the new element
  // otherwise. An empty `ns_uri` makes an element in no namespace.
  Element AppendChild(std::string_view qualified_name, std::string_view ns_uri = {}) const;
  Element InsertChildBefore(const Element& before, std::string_view qualified_name,
                            std::string_view ns_uri = {}) const;
  // Removes this element from its tree; the handle keeps the detached
  // subtree alive but it no longer belongs to the document.
  void Remove() const;

  // Text content of the element and its descendants.
  std::string Text() const;
  // Replaces every child by one text node holding `text` (taken literally).
  void SetText(std::string_view text) const;

  // The element's XML text, without an XML declaration, carrying every
  // namespace declaration that it and its descendants need even when those
  // were written on an ancestor. Loading it alone gives the same names.
  std::string Xml() const;

  // For the other modules of this folder that must call libxml2 directly
  // (XSLT, canonical forms); null for the null handle.
  _xmlNode* raw() const { return node_; }

 private:
  friend class Document;
  Element(std::shared_ptr<DocState> state, _xmlNode* node)
      : state_(std::move(state)), node_(node) {}

  std::shared_ptr<DocState> state_;
  _xmlNode* node_ = nullptr;
};

class Document {
 public:
  Document();  // inactive: no tree yet
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Parses `text` (UTF-8; an encoding named in the declaration is ignored)
  // and makes it the whole document. On failure returns false, sets
  // `*error` to a clear Spanish message when given, and keeps the previous
  // tree.
  bool LoadXml(std::string_view text, std::string* error = nullptr);
  // Reads the file and parses it (the declared encoding applies). Same
  // failure behaviour as LoadXml; a missing file is a failure.
  bool LoadFile(const std::filesystem::path& path, std::string* error = nullptr);
  // Makes a deep copy of `element` (with the namespace declarations it
  // needs) the whole document. Fails only for the null handle.
  bool LoadElement(const Element& element);
  // A new empty tree (active, no root element).
  void Clear();

  bool Active() const { return state_ != nullptr; }
  // The root element; the null handle when inactive or empty.
  Element Root() const;
  // Creates (replacing any) root element; with `ns_uri` not empty the
  // namespace is declared on it with the prefix of `qualified_name` (none:
  // the default namespace). Activates the document.
  Element CreateRoot(std::string_view qualified_name, std::string_view ns_uri = {});

  // The whole document as UTF-8 text with an XML declaration
  // (version "1.0", encoding "UTF-8"); empty when inactive.
  std::string Xml() const;
  // Writes Xml() to the file, replacing it whole. False on failure.
  bool SaveFile(const std::filesystem::path& path) const;
  // A deep copy of the tree (inactive when this is inactive).
  Document Clone() const;

  _xmlDoc* raw() const;

 private:
  std::shared_ptr<DocState> state_;
};

// Where the trees under `a` and `b` first differ, as the path of prefixed
// names to the element of `b` concerned ("cfdi:Comprobante/cfdi:Addenda");
// empty when they are the same. Compared in document order: element local
// names and namespaces, attributes in any order (name, namespace, value),
// each element's namespace declarations (but those that repeat a binding in
// force), text (CDATA as text), comments and processing instructions; text
// of white space alone between elements is ignored. Declarations of a URI listed in `ns_extra_b`
// are left out of the comparison (`b` may add them where its own additions need them). Walks
// without recursion: linear in the size of the trees.
std::string FirstDifference(const Element& a, const Element& b,
                            const std::vector<std::string>& ns_extra_b = {});

}  // namespace zorbel::cfdi::xml

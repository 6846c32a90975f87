#pragma once
// The typed-binding frame shared by the Comprobante binding and every
// complement binding.
//
// A node class is a handle over one element of an xml::Document (it shares
// ownership of the tree, so it stays valid as long as it is held). Node
// classes declare their typed accessors with the ZORBEL_XML_* macros below,
// one line per attribute, child or list:
//   - ZORBEL_XML_ATTR(Name): `std::string Name()` reads the attribute; an
//     absent attribute is added empty and reads empty. `Set_Name(v)` writes
//     it only when `v` is not empty.
//   - ZORBEL_XML_ATTR_W(Name): the same, but the setter writes any value.
//   - ZORBEL_XML_INT(Name) / ZORBEL_XML_INT_W(Name): integer attributes;
//     absent or empty reads 0, other non-numeric text throws
//     EConvertError; `Set_Name(0)` writes nothing (_W: writes "0").
//   - ZORBEL_XML_CHILD(Class, Tag): `Class Tag()` is the first child element
//     `Tag`, created empty (appended, in the parent's prefix and namespace)
//     when absent.
//   - ZORBEL_XML_LIST(Class, Tag): `Class TagList()`, the list of every
//     child element `Tag` (a TXMLNodeList).
//   - ZORBEL_XML_TEXT(Tag): `std::string Tag()` reads the text of child
//     element `Tag` (created when absent), `Set_Tag(v)` writes it.
// A node whose children are all one item tag derives from
// TXMLNodeCollection<Item> and names its item tag with ZORBEL_XML_ITEMS.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/xml.h"

namespace zorbel::cfdi {

// A document's root has another tag or namespace than the binding expects.
class EXMLBindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// XML text that does not parse (the message says why and where).
class EXMLParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An integer attribute whose text is not a number.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The generic element node: attribute and child access by name.
class TXMLNode {
 public:
  TXMLNode() = default;
  explicit TXMLNode(xml::Element element) : element_(std::move(element)) {}

  explicit operator bool() const { return static_cast<bool>(element_); }
  const xml::Element& Element() const { return element_; }

  std::string LocalName() const { return element_.LocalName(); }
  std::string NodeName() const { return element_.QualifiedName(); }
  std::string NamespaceURI() const { return element_.NamespaceUri(); }

  // Generic attribute access: an absent attribute reads empty and is not
  // added; the setter writes whatever it is given.
  bool HasAttribute(std::string_view name) const { return element_.HasAttribute(name); }
  std::string GetAttribute(std::string_view name) const { return element_.GetAttribute(name); }
  void SetAttribute(std::string_view name, std::string_view value) const {
    element_.SetAttribute(name, value);
  }
  // The first child element with that tag (local name, in this element's
  // namespace), created empty when absent.
  xml::Element ChildNode(std::string_view tag) const { return Reach(tag); }
  // The first child element with that tag, or the null handle; adds nothing.
  xml::Element FindChild(std::string_view tag) const { return element_.FirstChildSameNs(tag); }
  // Appends a child element with the given (possibly prefixed) tag and
  // namespace.
  xml::Element AddChild(std::string_view qualified_tag, std::string_view ns_uri) const {
    return element_.AppendChild(qualified_tag, ns_uri);
  }
  void DeclareNamespace(std::string_view prefix, std::string_view uri) const {
    element_.DeclareNamespace(prefix, uri);
  }
  // The element's own text content (elements that carry a value as text).
  std::string NodeText() const { return element_.Text(); }
  void Set_NodeText(std::string_view text) const { element_.SetText(text); }
  // The element's XML text with the namespace declarations it needs.
  std::string XML() const { return element_.Xml(); }

 protected:
  std::string ReadText(std::string_view name) const;
  void WriteText(std::string_view name, std::string_view value) const;
  void WriteTextAlways(std::string_view name, std::string_view value) const;
  int ReadInt(std::string_view name) const;
  void WriteInt(std::string_view name, int value) const;
  void WriteIntAlways(std::string_view name, int value) const;
  xml::Element Reach(std::string_view tag) const;
  std::string ReadChildText(std::string_view tag) const;
  void WriteChildText(std::string_view tag, std::string_view value) const;

  xml::Element element_;
};

// A new child `tag` of `parent`, in the parent's prefix and namespace;
// inserted before `before` when that is not null, appended otherwise.
xml::Element NewChildLikeParent(const xml::Element& parent, std::string_view tag,
                                const xml::Element& before = {});

// The list of every child element `tag` of one parent, wrapped as Item.
template <class Item>
class TXMLNodeList {
 public:
  TXMLNodeList() = default;
  TXMLNodeList(xml::Element parent, std::string_view tag) : parent_(std::move(parent)), tag_(tag) {}

  int Count() const { return static_cast<int>(parent_.CountChildrenSameNs(tag_)); }
  // The item at a zero-based index; std::out_of_range outside the list.
  Item Get(int index) const { return Item(Nth(index)); }
  Item operator[](int index) const { return Get(index); }
  // Appends a new empty item after every child of the parent.
  Item Add() const { return Item(NewChildLikeParent(parent_, tag_)); }
  // Creates a new empty item at `index` (0..Count()).
  Item Insert(int index) const {
    int count = Count();
    if (index < 0 || index > count) throw std::out_of_range("Índice de lista fuera de rango");
    xml::Element before = index < count
                              ? Nth(index)
                              : (count > 0 ? Nth(count - 1).NextSiblingElement() : xml::Element());
    return Item(NewChildLikeParent(parent_, tag_, before));
  }
  void Delete(int index) const { Nth(index).Remove(); }
  void Clear() const {
    for (const xml::Element& e : parent_.ChildrenSameNs(tag_)) e.Remove();
  }
  std::vector<Item> Items() const {
    std::vector<Item> out;
    for (xml::Element& e : parent_.ChildrenSameNs(tag_)) out.emplace_back(std::move(e));
    return out;
  }

 private:
  xml::Element Nth(int index) const {
    if (index >= 0) {
      std::vector<xml::Element> items = parent_.ChildrenSameNs(tag_);
      if (static_cast<size_t>(index) < items.size()) return items[static_cast<size_t>(index)];
    }
    throw std::out_of_range("Índice de lista fuera de rango (" + std::to_string(index) + ")");
  }

  xml::Element parent_;
  std::string_view tag_;  // always a string literal of a node class
};

// A node whose children are all items of one tag.
template <class Item>
class TXMLNodeCollection : public TXMLNode {
 public:
  TXMLNodeCollection() = default;
  TXMLNodeCollection(xml::Element element, std::string_view item_tag)
      : TXMLNode(std::move(element)), item_tag_(item_tag) {}

  int Count() const { return List().Count(); }
  Item Get(int index) const { return List().Get(index); }
  Item operator[](int index) const { return Get(index); }
  Item Add() const { return List().Add(); }
  Item Insert(int index) const { return List().Insert(index); }
  void Delete(int index) const { List().Delete(index); }
  void Clear() const { List().Clear(); }
  std::vector<Item> Items() const { return List().Items(); }

 private:
  TXMLNodeList<Item> List() const { return TXMLNodeList<Item>(element_, item_tag_); }
  std::string_view item_tag_;
};

// Binds the root of `doc` as `Root`: activates the document, creates the
// root (`prefix`:`tag` in `ns_uri`) when it has none, and throws
// EXMLBindingError when the existing root has another local name or, with
// `ns_uri` not empty, another namespace. An empty `ns_uri` accepts the tag
// in any namespace.
xml::Element BindRootElement(xml::Document& doc, std::string_view tag, std::string_view ns_uri,
                             std::string_view prefix);

template <class Root>
Root BindRoot(xml::Document& doc, std::string_view tag, std::string_view ns_uri,
              std::string_view prefix) {
  return Root(BindRootElement(doc, tag, ns_uri, prefix));
}

}  // namespace zorbel::cfdi

#define ZORBEL_XML_ATTR_AS(Ident, XmlName)         \
  std::string Ident() const {                      \
    return ReadText(XmlName);                      \
  }                                                \
  void Set_##Ident(std::string_view value) const { \
    WriteText(XmlName, value);                     \
  }
#define ZORBEL_XML_ATTR(Name) ZORBEL_XML_ATTR_AS(Name, #Name)

#define ZORBEL_XML_ATTR_W_AS(Ident, XmlName)       \
  std::string Ident() const {                      \
    return ReadText(XmlName);                      \
  }                                                \
  void Set_##Ident(std::string_view value) const { \
    WriteTextAlways(XmlName, value);               \
  }
#define ZORBEL_XML_ATTR_W(Name) ZORBEL_XML_ATTR_W_AS(Name, #Name)

#define ZORBEL_XML_INT_AS(Ident, XmlName) \
  int Ident() const {                     \
    return ReadInt(XmlName);              \
  }                                       \
  void Set_##Ident(int value) const {     \
    WriteInt(XmlName, value);             \
  }
#define ZORBEL_XML_INT(Name) ZORBEL_XML_INT_AS(Name, #Name)

#define ZORBEL_XML_INT_W_AS(Ident, XmlName) \
  int Ident() const {                       \
    return ReadInt(XmlName);                \
  }                                         \
  void Set_##Ident(int value) const {       \
    WriteIntAlways(XmlName, value);         \
  }
#define ZORBEL_XML_INT_W(Name) ZORBEL_XML_INT_W_AS(Name, #Name)

#define ZORBEL_XML_CHILD(Class, Tag) \
  Class Tag() const {                \
    return Class(Reach(#Tag));       \
  }

#define ZORBEL_XML_LIST(Class, Tag) \
  Class Tag##List() const {         \
    return Class(element_, #Tag);   \
  }

#define ZORBEL_XML_TEXT(Tag)                     \
  std::string Tag() const {                      \
    return ReadChildText(#Tag);                  \
  }                                              \
  void Set_##Tag(std::string_view value) const { \
    WriteChildText(#Tag, value);                 \
  }

// Constructors of a collection node class whose items are `ItemTag`.
#define ZORBEL_XML_ITEMS(Class, ItemTag) \
  Class() = default;                     \
  explicit Class(::zorbel::cfdi::xml::Element e) : TXMLNodeCollection(std::move(e), ItemTag) {}

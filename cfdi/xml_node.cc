#include "cfdi/xml_node.h"

#include <charconv>

#include "util/strings.h"

namespace zorbel::cfdi {

std::string TXMLNode::ReadText(std::string_view name) const {
  if (std::optional<std::string> value = element_.FindAttribute(name)) return std::move(*value);
  // Reaching an attribute through its typed getter adds it, empty.
  element_.SetAttribute(name, "");
  return {};
}

void TXMLNode::WriteText(std::string_view name, std::string_view value) const {
  if (!value.empty()) element_.SetAttribute(name, value);
}

void TXMLNode::WriteTextAlways(std::string_view name, std::string_view value) const {
  element_.SetAttribute(name, value);
}

int TXMLNode::ReadInt(std::string_view name) const {
  std::string text = util::Trim(ReadText(name));
  if (text.empty()) return 0;
  int value = 0;
  const char* begin = text.data();
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    throw EConvertError("'" + text + "' no es un valor entero válido");
  }
  return value;
}

void TXMLNode::WriteInt(std::string_view name, int value) const {
  if (value != 0) element_.SetAttribute(name, std::to_string(value));
}

void TXMLNode::WriteIntAlways(std::string_view name, int value) const {
  element_.SetAttribute(name, std::to_string(value));
}

xml::Element TXMLNode::Reach(std::string_view tag) const {
  if (!element_) return {};
  if (xml::Element child = element_.FirstChildSameNs(tag)) return child;
  return NewChildLikeParent(element_, tag);
}

std::string TXMLNode::ReadChildText(std::string_view tag) const {
  return Reach(tag).Text();
}

void TXMLNode::WriteChildText(std::string_view tag, std::string_view value) const {
  Reach(tag).SetText(value);
}

xml::Element NewChildLikeParent(const xml::Element& parent, std::string_view tag,
                                const xml::Element& before) {
  std::string prefix = parent.Prefix();
  std::string qualified = prefix.empty() ? std::string(tag) : prefix + ":" + std::string(tag);
  std::string uri = parent.NamespaceUri();
  return before ? parent.InsertChildBefore(before, qualified, uri)
                : parent.AppendChild(qualified, uri);
}

xml::Element BindRootElement(xml::Document& doc, std::string_view tag, std::string_view ns_uri,
                             std::string_view prefix) {
  if (!doc.Active()) doc.Clear();
  xml::Element root = doc.Root();
  if (!root) {
    std::string qualified =
        prefix.empty() ? std::string(tag) : std::string(prefix) + ":" + std::string(tag);
    return doc.CreateRoot(qualified, ns_uri);
  }
  if (root.LocalName() != tag || (!ns_uri.empty() && root.NamespaceUri() != ns_uri)) {
    std::string expected = std::string(tag);
    if (!ns_uri.empty()) expected += " (" + std::string(ns_uri) + ")";
    std::string found = root.LocalName();
    if (!root.NamespaceUri().empty()) found += " (" + root.NamespaceUri() + ")";
    throw EXMLBindingError("El elemento raíz del documento es " + found + "; se esperaba " +
                           expected);
  }
  return root;
}

}  // namespace zorbel::cfdi

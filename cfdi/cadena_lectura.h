#pragma once
// The parse of a document's text for the cadena (cadena.cc only): hardened
// exactly as the XML layer's Document::LoadXml (no network, no DTD, a
// DOCTYPE refused, the same size limit and messages), and with short texts
// kept inside their nodes, which saves an allocation per text. The tree is
// read only by the walk.

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>

namespace zorbel::cfdi::cadena_internal {

struct XmlDocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// The parsed document (UTF-8 text; a declared encoding is ignored), or null
// with a Spanish message in `*error`.
DocPtr LeeTexto(std::string_view text, std::string* error);

}  // namespace zorbel::cfdi::cadena_internal

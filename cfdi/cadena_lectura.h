#pragma once
// The private document that the cadena walks (cadena.cc only): parsed from
// a text, or copied from an element of a document held elsewhere. The walk
// only reads it; the caller's document is never touched.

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
// with a Spanish message in `*error`. Hardened exactly as the XML layer's
// Document::LoadXml (no network, no DTD, a DOCTYPE refused, the same size
// limit and messages); short texts are kept inside their nodes, which saves
// an allocation per text.
DocPtr LeeTexto(std::string_view text, std::string* error);

// A copy of `origen` and what it holds that the walk reads: elements,
// attributes without a namespace, texts (not the blanks between elements),
// sharing the source's name dictionary. Each copied element points to its
// source element through `_private` (the white space between elements is
// not copied; the source has it). Throws CadenaError when memory runs out.
// The copy must be released before the source document.
DocPtr CopiaPrivada(const xmlNode* origen);

}  // namespace zorbel::cfdi::cadena_internal

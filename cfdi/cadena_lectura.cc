#include "cfdi/cadena_lectura.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include "cfdi/xml.h"
#include "util/strings.h"

namespace zorbel::cfdi::cadena_internal {

namespace {

struct ParserCtxtFree {
  void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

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
  constexpr int kOpciones =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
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
  return doc;
}

}  // namespace zorbel::cfdi::cadena_internal

#include "cfdi/esquema.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlregexp.h>
#include <libxml/xmlschemas.h>

#include <mutex>
#include <string>

namespace zorbel::cfdi::xml {

namespace {

// Schema files are addressed under this made-up absolute folder, so that
// relative imports resolve to names the loader recognises.
constexpr std::string_view kBase = "/zorbel-esquemas/";

// The files of the compilation in progress; the loader reads them. Compiling
// is serialised by g_compilando, so one pointer is enough.
std::span<const ArchivoEsquema>* g_archivos = nullptr;
std::mutex g_compilando;

// Collapses "a/b/../c" to "a/c" and drops "./".
std::string Normalizar(std::string_view ruta) {
  std::vector<std::string> partes;
  size_t inicio = 0;
  while (inicio <= ruta.size()) {
    size_t fin = ruta.find('/', inicio);
    if (fin == std::string_view::npos) fin = ruta.size();
    std::string parte(ruta.substr(inicio, fin - inicio));
    if (parte == "..") {
      if (!partes.empty()) partes.pop_back();
    } else if (!parte.empty() && parte != ".") {
      partes.push_back(parte);
    }
    inicio = fin + 1;
  }
  std::string out;
  for (const auto& p : partes) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

xmlParserInputPtr Cargador(const char* url, const char* /*id*/, xmlParserCtxtPtr ctxt) {
  std::string_view u = url == nullptr ? std::string_view() : std::string_view(url);
  if (g_archivos != nullptr && u.starts_with(kBase)) {
    const std::string ruta = Normalizar(u.substr(kBase.size()));
    for (const ArchivoEsquema& a : *g_archivos) {
      if (Normalizar(a.ruta) != ruta) continue;
      xmlParserInputBufferPtr buf = xmlParserInputBufferCreateMem(
          a.texto.data(), static_cast<int>(a.texto.size()), XML_CHAR_ENCODING_NONE);
      if (buf == nullptr) return nullptr;
      xmlParserInputPtr in = xmlNewIOInputStream(ctxt, buf, XML_CHAR_ENCODING_NONE);
      if (in == nullptr) {
        xmlFreeParserInputBuffer(buf);
        return nullptr;
      }
      in->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
      return in;
    }
  }
  // Nothing outside the given files: no disk, no network.
  return nullptr;
}

std::string UnaLinea(const char* texto) {
  std::string s = texto == nullptr ? std::string() : std::string(texto);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  // An enumeration facet lists the whole catalogue; the value is what matters.
  const size_t conjunto = s.find(" is not an element of the set {");
  if (conjunto != std::string::npos) s = s.substr(0, conjunto) + " is not in the catalogue.";
  // So does a pattern that lists a catalogue's keys.
  constexpr std::string_view kPatron = " is not accepted by the pattern '";
  const size_t patron = s.find(kPatron);
  if (patron != std::string::npos && s.size() - patron > 300) {
    s = s.substr(0, patron) + " is not in the catalogue.";
  }
  return s;
}

void AlCompilar(void* ctx, xmlError* error) {
  auto* primero = static_cast<std::string*>(ctx);
  if (primero->empty() && error != nullptr) *primero = UnaLinea(error->message);
}

void AlValidar(void* ctx, xmlError* error) {
  if (error == nullptr) return;
  auto* errores = static_cast<std::vector<ErrorEsquema>*>(ctx);
  ErrorEsquema e;
  e.linea = error->line;
  e.mensaje = UnaLinea(error->message);
  const auto* nodo = static_cast<const xmlNode*>(error->node);
  if (nodo != nullptr && nodo->type == XML_ATTRIBUTE_NODE) {
    e.atributo = reinterpret_cast<const char*>(nodo->name);
    nodo = nodo->parent;
  } else {
    // The engine names the attribute in its text: "attribute 'X': ...".
    const size_t a = e.mensaje.find("attribute '");
    if (a != std::string::npos) {
      const size_t ini = a + 11;
      const size_t fin = e.mensaje.find('\'', ini);
      if (fin != std::string::npos) e.atributo = e.mensaje.substr(ini, fin - ini);
    }
  }
  e.nodo = nodo;
  if (e.linea == 0 && nodo != nullptr) e.linea = static_cast<int>(xmlGetLineNo(nodo));
  errores->push_back(std::move(e));
}

}  // namespace

Esquema::~Esquema() {
  if (schema_ != nullptr) xmlSchemaFree(schema_);
}

std::unique_ptr<Esquema> Esquema::Compilar(std::string_view principal,
                                           std::span<const ArchivoEsquema> archivos,
                                           std::string* error) {
  std::lock_guard<std::mutex> candado(g_compilando);
  std::string primero;
  g_archivos = &archivos;
  const xmlExternalEntityLoader anterior = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(Cargador);

  const std::string url = std::string(kBase) + std::string(principal);
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(url.c_str());
  xmlSchemaPtr schema = nullptr;
  if (pctxt != nullptr) {
    xmlSchemaSetParserStructuredErrors(pctxt, AlCompilar, &primero);
    schema = xmlSchemaParse(pctxt);
    xmlSchemaFreeParserCtxt(pctxt);
  }

  xmlSetExternalEntityLoader(anterior);
  g_archivos = nullptr;
  if (schema == nullptr) {
    if (error != nullptr) {
      *error = "No se pudo compilar el esquema " + std::string(principal) +
               (primero.empty() ? std::string() : ": " + primero);
    }
    return nullptr;
  }
  return std::unique_ptr<Esquema>(new Esquema(schema));
}

std::vector<ErrorEsquema> Esquema::Validar(const Document& doc) const {
  std::vector<ErrorEsquema> errores;
  if (!doc.Active() || !doc.Root()) {
    errores.push_back({0, "El documento está vacío.", nullptr, {}});
    return errores;
  }
  xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema_);
  if (vctxt == nullptr) {
    errores.push_back({0, "No hay memoria para validar el esquema.", nullptr, {}});
    return errores;
  }
  xmlSchemaSetValidStructuredErrors(vctxt, AlValidar, &errores);
  const int rc = xmlSchemaValidateDoc(vctxt, doc.raw());
  xmlSchemaFreeValidCtxt(vctxt);
  if (rc != 0 && errores.empty()) {
    errores.push_back({0, "El esquema no pudo validar el documento.", nullptr, {}});
  }
  return errores;
}

std::optional<bool> CoincideConPatron(std::string_view patron, std::string_view texto) {
  const std::string p(patron), t(texto);
  xmlRegexpPtr re = xmlRegexpCompile(reinterpret_cast<const xmlChar*>(p.c_str()));
  if (re == nullptr) return std::nullopt;
  const int rc = xmlRegexpExec(re, reinterpret_cast<const xmlChar*>(t.c_str()));
  xmlRegFreeRegexp(re);
  if (rc < 0) return std::nullopt;
  return rc == 1;
}

}  // namespace zorbel::cfdi::xml

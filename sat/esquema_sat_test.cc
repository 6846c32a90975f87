// The catalogue schema carried in the program is the one the SAT's
// catalogues give, and the compiled schemas refuse a key no catalogue has.
#include "sat/esquema_sat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cfdi/esquema.h"
#include "rutas_compilacion.h"
#include "sat/catalogos.h"
#include "sat/datos_sat.h"
#include "util/file.h"

namespace zorbel::sat {
namespace {

// The file that carries the catalogue schemas, written from the catalogues.
std::string ArchivoCatalogo() {
  std::string texto =
      "// Written by sat/esquema_sat_test.cc from the SAT's catalogues (data/sat/catalogos):\n"
      "// the catCFDI schema of each set of complements. Do not edit; when the catalogues\n"
      "// change, run the test with ZORBEL_ESCRIBIR_CATALOGO=1 to write it again.\n"
      "#include \"sat/esquema_sat.h\"\n\n"
      "namespace zorbel::sat {\n\n";
  const std::pair<const char*, Complementos> conjuntos[] = {{"Comunes", Complementos::comunes},
                                                            {"Todos", Complementos::todos}};
  for (const auto& [nombre, conjunto] : conjuntos) {
    texto += std::string("extern const std::string_view kCatalogoCfdi") + nombre + ";\n";
    texto += std::string("const std::string_view kCatalogoCfdi") + nombre + " = R\"zorbelcat(" +
             CatalogoCfdiXsd(conjunto) + ")zorbelcat\";\n\n";
  }
  texto += "}  // namespace zorbel::sat\n";
  return texto;
}

TEST(CatalogoCfdiTest, TheCarriedSchemaIsTheOneTheCatalogsGive) {
  const std::string ruta = ZORBEL_SOURCE_DIR "/sat/catalogo_cfdi_xsd.cc";
  const std::string esperado = ArchivoCatalogo();
  const char* escribir = std::getenv("ZORBEL_ESCRIBIR_CATALOGO");
  if (escribir != nullptr && std::string(escribir) == "1") {
    ASSERT_TRUE(util::WriteFileAtomic(ruta, esperado));
  }
  EXPECT_EQ(util::ReadFile(ruta).value_or(""), esperado)
      << "sat/catalogo_cfdi_xsd.cc is out of date: run this test with "
         "ZORBEL_ESCRIBIR_CATALOGO=1";
  EXPECT_EQ(CatalogoCfdiCompilado(Complementos::comunes), CatalogoCfdiXsd(Complementos::comunes));
  EXPECT_EQ(CatalogoCfdiCompilado(Complementos::todos), CatalogoCfdiXsd(Complementos::todos));
}

// The pattern the schema carries for a catalogue type.
std::string PatronDe(const std::string& xsd, const std::string& tipo) {
  const size_t t = xsd.find("<xs:simpleType name=\"" + tipo + "\">");
  constexpr std::string_view kValor = "<xs:pattern value=\"";
  const size_t ini = xsd.find(kValor, t) + kValor.size();
  return xsd.substr(ini, xsd.find('"', ini) - ini);
}

// The catalogues written as one pattern (keys factored by their beginnings,
// their last characters as classes) accept every key and nothing else.
TEST(CatalogoCfdiTest, APatternOfKeysAcceptsEachKeyAndNoOther) {
  const std::string xsd = CatalogoCfdiXsd(Complementos::todos);
  const Catalogos& cat = Catalogos::Sat();
  const struct {
    const char* tipo;
    const char* tabla;
    const char* columna;
    std::vector<std::string> ajenas;
  } casos[] = {
      {"c_Pais", "cfdi_40_paises", "id", {"ABX", "AB", "ABWW", "ZZZ", "abw", "", "A[B"}},
      {"c_Moneda", "cfdi_40_monedas", "id", {"MXM", "MX", "MXNN", "XXY", "mxn"}},
      {"c_ClaveUnidad", "cfdi_40_claves_unidades", "id", {"H8", "H877", "ZZZZ", "h87"}},
      {"c_Municipio", "cfdi_40_municipios", "municipio", {"9999", "0000", "1"}},
  };
  for (const auto& c : casos) {
    const std::string patron = PatronDe(xsd, c.tipo);
    ASSERT_GT(patron.size(), 100u) << c.tipo;
    for (const Fila& f : cat[c.tabla].Filas()) {
      ASSERT_EQ(cfdi::xml::CoincideConPatron(patron, f[c.columna]), true)
          << c.tipo << " " << f[c.columna];
    }
    for (const std::string& ajena : c.ajenas) {
      if (cat[c.tabla].Buscar(ajena) != nullptr) continue;
      EXPECT_EQ(cfdi::xml::CoincideConPatron(patron, ajena), false) << c.tipo << " " << ajena;
    }
  }
}

// Every run compiles the schemas; the SAT's documentation in them is more
// than half of their text and means nothing to the check.
TEST(EsquemasSat, AreCarriedWithoutTheirDocumentation) {
  size_t vistos = 0;
  for (size_t i = 0; i < datos::kNumEsquemas; ++i) {
    const datos::ArchivoIncrustado& e = datos::kEsquemas[i];
    if (e.ruta != "cfdv40.xsd" && e.ruta != "tdCFDI.xsd" && e.ruta != "Pagos20.xsd") continue;
    ++vistos;
    EXPECT_EQ(e.texto.find("<xs:documentation"), std::string_view::npos) << e.ruta;
  }
  EXPECT_EQ(vistos, 3u);
}

}  // namespace
}  // namespace zorbel::sat

#include "cfdi/esquema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorbel::cfdi::xml {
namespace {

constexpr const char* kPrincipal = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    xmlns:t="urn:tipos" targetNamespace="urn:doc" elementFormDefault="qualified">
  <xs:import namespace="urn:tipos" schemaLocation="tipos/t.xsd"/>
  <xs:element name="Doc">
    <xs:complexType><xs:attribute name="Clave" type="t:Clave" use="required"/></xs:complexType>
  </xs:element>
</xs:schema>)";

constexpr const char* kTipos = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
    targetNamespace="urn:tipos">
  <xs:simpleType name="Clave"><xs:restriction base="xs:string">
    <xs:enumeration value="A"/><xs:enumeration value="B"/>
  </xs:restriction></xs:simpleType>
</xs:schema>)";

TEST(Esquema, CompilesFromMemoryAndReportsLineAndAttribute) {
  const std::vector<ArchivoEsquema> archivos = {{"principal.xsd", kPrincipal},
                                                {"tipos/t.xsd", kTipos}};
  std::string error;
  auto esquema = Esquema::Compilar("principal.xsd", archivos, &error);
  ASSERT_TRUE(esquema) << error;

  Document bueno;
  ASSERT_TRUE(bueno.LoadXml("<Doc xmlns=\"urn:doc\" Clave=\"A\"/>"));
  EXPECT_TRUE(esquema->Validar(bueno).empty());

  Document malo;
  ASSERT_TRUE(malo.LoadXml("<?xml version=\"1.0\"?>\n\n<Doc xmlns=\"urn:doc\" Clave=\"Z\"/>"));
  const auto errores = esquema->Validar(malo);
  ASSERT_EQ(errores.size(), 1u);
  EXPECT_EQ(errores[0].linea, 3);
  EXPECT_EQ(errores[0].atributo, "Clave");
  EXPECT_EQ(errores[0].nodo, malo.Root().raw());
  // The enumeration's whole list is not repeated in the message.
  EXPECT_NE(errores[0].mensaje.find("is not in the catalogue."), std::string::npos)
      << errores[0].mensaje;
}

// An import outside the files given is refused: no disk, no network.
TEST(Esquema, RefusesAnyFileNotGiven) {
  for (const char* ubicacion : {"/etc/hostname", "../../../../etc/hostname",
                                "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd"}) {
    std::string principal = kPrincipal;
    principal.replace(principal.find("tipos/t.xsd"), 11, ubicacion);
    const std::vector<ArchivoEsquema> archivos = {{"principal.xsd", principal}};
    std::string error;
    EXPECT_FALSE(Esquema::Compilar("principal.xsd", archivos, &error)) << ubicacion;
    EXPECT_NE(error.find("No se pudo compilar el esquema principal.xsd"), std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace zorbel::cfdi::xml

namespace zorbel::cfdi::xml {
namespace {

TEST(Esquema, MatchesACataloguePatternWhole) {
  EXPECT_EQ(CoincideConPatron("[0-9]{9}", "123456789"), true);
  EXPECT_EQ(CoincideConPatron("[0-9]{9}", "12345678"), false);
  EXPECT_EQ(CoincideConPatron("[0-9]{9}", "1234567890"), false);
  EXPECT_EQ(CoincideConPatron("[0-9", "1"), std::nullopt);
}

}  // namespace
}  // namespace zorbel::cfdi::xml

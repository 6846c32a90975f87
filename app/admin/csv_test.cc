// The CSV reader of the imports and the checks of master data.
#include "app/admin/csv.h"

#include <gtest/gtest.h>

#include "app/admin/opciones.h"

namespace zorbel::app::admin {
namespace {

TEST(LeerCsv, SeparatorQuotesLineNumbersAndEncoding) {
  struct Caso {
    const char* texto;
    std::vector<std::string> encabezado;
    std::vector<std::pair<int, std::vector<std::string>>> registros;
  } casos[] = {
      {"a,b\n1,2\n", {"a", "b"}, {{2, {"1", "2"}}}},
      // ";" wins when the header has one; "," is then plain text.
      {"A;B\r\n1,5;\"x;\"\"y\"\"\"\r\n", {"a", "b"}, {{2, {"1,5", "x;\"y\""}}}},
      // A quoted line break; the next record keeps its own line number.
      {"a,b\n\"uno\ndos\",2\n\n  \n3,4", {"a", "b"}, {{2, {"uno\ndos", "2"}}, {6, {"3", "4"}}}},
      // Old Mac line ends and blanks around fields.
      {"a,b\r 1 , 2 \r", {"a", "b"}, {{2, {"1", "2"}}}},
      // Byte order mark dropped; Windows-1252 read when not UTF-8.
      {"\xEF\xBB\xBF"
       "n\nMAR\xC3\x8D"
       "A\n",
       {"n"},
       {{2, {"MARÍA"}}}},
      {"n\nMAR\xCD"
       "A\n",
       {"n"},
       {{2, {"MARÍA"}}}},
  };
  for (const auto& c : casos) {
    std::string error;
    auto csv = LeerCsv(c.texto, &error);
    ASSERT_TRUE(csv) << c.texto << ": " << error;
    EXPECT_EQ(csv->encabezado, c.encabezado) << c.texto;
    ASSERT_EQ(csv->registros.size(), c.registros.size()) << c.texto;
    for (size_t i = 0; i < c.registros.size(); ++i) {
      EXPECT_EQ(csv->registros[i].linea, c.registros[i].first) << c.texto;
      EXPECT_EQ(csv->registros[i].campos, c.registros[i].second) << c.texto;
    }
  }
  std::string error;
  EXPECT_FALSE(LeerCsv("a,b\n\"abierta,2\n", &error));
  EXPECT_NE(error.find("renglón 2"), std::string::npos) << error;
  EXPECT_FALSE(LeerCsv("", &error));
  EXPECT_FALSE(LeerCsv("\n\na\n", &error));
}

TEST(EsUtf8, RefusesWhatIsNotUtf8) {
  EXPECT_TRUE(EsUtf8("año €"));
  for (const char* malo : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\xE9z"}) {
    EXPECT_FALSE(EsUtf8(malo)) << malo;
  }
}

TEST(RevisarDatos, RfcRegimenUsoYClaves) {
  struct Caso {
    std::string motivo;
    const char* contiene;  // nullptr: accepted
  } casos[] = {
      {RevisarRfc("XOJI740919U48"), nullptr},
      {RevisarRfc("EKU9003173C9"), nullptr},
      {RevisarRfc("ÑAÑ8001011A1"), nullptr},
      {RevisarRfc("H&E951128469"), nullptr},
      {RevisarRfc("XOJI741319U48"), "forma"},      // month 13
      {RevisarRfc("XOJI740931U48"), "no existe"},  // 31 September
      {RevisarRfc("XOJI740919U4"), "forma"},       // homoclave short: 12 with 4 letters
      {RevisarRfc("XOJI740919U4B"), "forma"},      // check digit
      {RevisarRfc("XO1I740919U48"), "forma"},
      {RevisarRegimen("612", "Física"), nullptr},
      {RevisarRegimen("626", "Moral"), nullptr},
      {RevisarRegimen("601", "Física"), "personas físicas"},
      {RevisarRegimen("700", "Física"), "catálogo"},
      {RevisarUso("G03", "Moral", "601"), nullptr},
      {RevisarUso("G03", "Física", "605"), "no admite"},
      {RevisarUso("D01", "Moral", "601"), "personas morales"},
      {RevisarUso("Z99", "Moral", "601"), "catálogo"},
      {RevisarCodigoPostal("01000"), nullptr},
      {RevisarCodigoPostal("1000"), "cinco"},
      {RevisarClaveProdServ("01010101"), nullptr},
      {RevisarClaveProdServ("0101010A"), "ocho"},
      {RevisarClaveUnidad("E48"), nullptr},
      {RevisarClaveUnidad("e48"), "catálogo"},
      {RevisarPrecio("0"), nullptr},
      {RevisarPrecio("1234.5678"), nullptr},
      {RevisarPrecio("1.23456"), "número"},
      {RevisarPrecio("1,000"), "número"},
      {RevisarPrecio(" 1"), "número"},
  };
  for (const auto& c : casos) {
    if (c.contiene == nullptr) {
      EXPECT_EQ(c.motivo, "");
    } else {
      EXPECT_NE(c.motivo.find(c.contiene), std::string::npos) << c.motivo;
    }
  }
  EXPECT_EQ(TipoPersonaDeRfc("ÑAÑ8001011A1"), "Moral");
  EXPECT_EQ(TipoPersonaDeRfc(" XOJI740919U48"), "Física");
}

}  // namespace
}  // namespace zorbel::app::admin

// The CSV reader of the imports and the checks of master data.
#include "admin/csv.h"

#include <gtest/gtest.h>

#include "admin/opciones.h"

namespace zorbel::admin {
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
  EXPECT_FALSE(LeerCsv("", &error));
  EXPECT_FALSE(LeerCsv("\n\na\n", &error));
}

// An inch mark (1/2") once opened a quote that swallowed the rest of the
// file, and one quote left open refused the whole file.
TEST(LeerCsv, QuoteOpensOnlyAFieldAndOneLeftOpenRejectsItsRow) {
  struct Caso {
    const char* texto;
    std::vector<std::pair<int, std::vector<std::string>>> leidos;
    std::vector<int> rechazados;  // lines of the records that come with an error
  } casos[] = {
      {"a,b\nP1,TUBO 1/2\"\nP2,\"CODO \"\"3/4\"\"\"\n",
       {{2, {"P1", "TUBO 1/2\""}}, {3, {"P2", "CODO \"3/4\""}}},
       {}},
      // Blanks around a quoted field; a thousands comma kept by quotes.
      {"a,b\n  \"x\" ,\"1,234.50\"\r\n", {{2, {"x", "1,234.50"}}}, {}},
      // Left open: the row is rejected, reading goes on at the next line.
      {"a,b\n1,\"abierta\n2,3\n4,\"x\ny\"\n", {{3, {"2", "3"}}, {4, {"4", "x\ny"}}}, {2}},
      // Text after a closing quote leaves the field open too.
      {"a,b\n\"x\"y,1\n5,6", {{3, {"5", "6"}}}, {2}},
      {"a,b\n1,\"z", {}, {2}},
      // A record over two lines whose second quote stays open: reading goes
      // on after the line of that quote, not inside the first field.
      {"a,b,c\n\"uno\ndos\",\"tres\n4,5,6\n", {{4, {"4", "5", "6"}}}, {2}},
  };
  for (const auto& c : casos) {
    std::string error;
    auto csv = LeerCsv(c.texto, &error);
    ASSERT_TRUE(csv) << c.texto << ": " << error;
    std::vector<std::pair<int, std::vector<std::string>>> leidos;
    std::vector<int> rechazados;
    for (const auto& r : csv->registros) {
      if (r.error.empty()) {
        leidos.emplace_back(r.linea, r.campos);
      } else {
        rechazados.push_back(r.linea);
        EXPECT_NE(r.error.find("unas comillas no se cierran"), std::string::npos) << r.error;
        EXPECT_TRUE(r.campos.empty());
      }
    }
    EXPECT_EQ(leidos, c.leidos) << c.texto;
    EXPECT_EQ(rechazados, c.rechazados) << c.texto;
  }
  std::string error;
  EXPECT_FALSE(LeerCsv("\"a,b\n1,2\n", &error));
  EXPECT_EQ(error.rfind("el encabezado: unas comillas no se cierran", 0), 0u) << error;
}

// Each of these was once read as Windows-1252 whole and stored: "MARÃA",
// control characters in names, a name cut at a NUL, "ÿþr" as a column.
TEST(DecodificarCsv, RefusesWhatCannotBeInvoicedNamingTheLines) {
  struct Caso {
    std::string bruto;
    const char* texto;  // nullptr: refused with `error`
    const char* error;
  } casos[] = {
      {"n\nMAR\xC3\x8D"
       "A\n",
       "n\nMARÍA\n", ""},
      {"n\r\nMAR\xCD"
       "A\tG\xD3MEZ\r\n",
       "n\r\nMARÍA\tGÓMEZ\r\n", ""},
      {"n\nMAR\xC3\x8D"
       "A\nG\xD3MEZ\nJOS\xC3\x89\nPE\xD1"
       "A\n",
       nullptr,
       "el archivo está en UTF-8 salvo los renglones 3 y 5, que no son UTF-8; guárdelo todo como "
       "UTF-8"},
      {"n\rMAR\xC3\x8D"
       "A\rG\xD3MEZ\r",
       nullptr,
       "el archivo está en UTF-8 salvo el renglón 3, que no es UTF-8; guárdelo todo como UTF-8"},
      {"n\nMAR\x81"
       "A\nG\xD3MEZ\n",
       nullptr,
       "el archivo no es UTF-8 y el renglón 2 tiene bytes que no son caracteres de Windows-1252; "
       "guárdelo como UTF-8"},
      {std::string("n\nMAR\0A\nB\x01\n", 11), nullptr,
       "los renglones 2 y 3 tienen caracteres de control (como NUL), que una factura no puede "
       "llevar"},
      {"n\nMARIA \xC2\x85\n", nullptr,
       "el renglón 2 tiene caracteres de control (como NUL), que una factura no puede llevar"},
      {"\xFF\xFEr\0f\0c\0", nullptr,
       "el archivo está en UTF-16; guárdelo como CSV en UTF-8 o en Windows-1252"},
      {std::string("\xFF\xFE\0\0r\0\0\0", 8), nullptr,
       "el archivo está en UTF-32; guárdelo como CSV en UTF-8 o en Windows-1252"},
  };
  for (const auto& c : casos) {
    std::string error;
    auto texto = DecodificarCsv(c.bruto, &error);
    if (c.texto != nullptr) {
      EXPECT_EQ(texto, c.texto) << error;
    } else {
      EXPECT_EQ(texto, std::nullopt) << c.bruto;
      EXPECT_EQ(error, c.error);
    }
  }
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
      // As the CFDI's schema counts: characters, blanks collapsed, no "|".
      {RevisarTextoCfdi(std::string(300, 'A'), "el nombre", 300), nullptr},
      {RevisarTextoCfdi("A" + std::string(400, ' ') + "B", "el nombre", 3), nullptr},
      {RevisarTextoCfdi(
           [] {
             std::string n;
             for (int i = 0; i < 300; ++i) n += "Ñ";
             return n;
           }(),
           "el nombre", 300),
       nullptr},
      {RevisarTextoCfdi(std::string(301, 'A'), "el nombre", 300),
       "el nombre tiene 301 caracteres; el CFDI admite hasta 300"},
      {RevisarTextoCfdi("A|B", "la descripción", 1000), "lleva \"|\""},
      {RevisarTextoCfdi(" \t ", "la clave", 100), "falta la clave"},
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

// "1,234.50" was refused though the run takes it, and five decimals were
// "no es un número".
TEST(RevisarPrecio, ReadsPricesAsTheRunDoes) {
  struct Caso {
    const char* precio;
    int64_t valor;       // times 10000, when accepted
    const char* motivo;  // empty: accepted
  } casos[] = {
      {"0", 0, ""},
      {" 1 ", 10000, ""},
      {"1234.5678", 12345678, ""},
      {"1,234.50", 12345000, ""},
      {"1,234,567", 12345670000, ""},
      {"1.234500", 12345, ""},
      {"", 0, "falta el precio"},
      {"1,5", 0,
       "el precio \"1,5\" no es un número: la coma sólo separa miles y los decimales van "
       "después del punto (1,234.50)"},
      {"1.5.5", 0,
       "el precio \"1.5.5\" no es un número: la coma sólo separa miles y los decimales van "
       "después del punto (1,234.50)"},
      {"1e3", 0,
       "el precio \"1e3\" no es un número: la coma sólo separa miles y los decimales van "
       "después del punto (1,234.50)"},
      {"-1", 0, "el precio \"-1\" es negativo"},
      {"1.23456", 0,
       "el precio \"1.23456\" tiene más de cuatro decimales, los que guarda el catálogo de "
       "productos"},
      {"1.1234567", 0, "el precio \"1.1234567\" tiene más de seis decimales"},
      {"1000000000000", 0, "el precio \"1000000000000\" pasa del máximo de 999,999,999,999.9999"},
  };
  for (const auto& c : casos) {
    util::Currency valor = util::Currency::FromInt(-7);
    EXPECT_EQ(RevisarPrecio(c.precio, &valor), c.motivo) << c.precio;
    if (*c.motivo == '\0') {
      EXPECT_EQ(valor.raw(), c.valor) << c.precio;
    }
  }
}

}  // namespace
}  // namespace zorbel::admin

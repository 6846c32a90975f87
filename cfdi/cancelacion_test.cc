#include "cfdi/cancelacion.h"

#include <gtest/gtest.h>

#include "util/strings.h"

namespace zorbel::cfdi::cancelacion {
namespace {

TEST(SolicitudCancelacionTest, WritesOneFolioPerFoliosAndTheReplacementOnlyWhenGiven) {
  const std::string s = Solicitud(
      "EKU9003173C9", "2026-12-13T10:15:00",
      {{"aaaaaaaa-2222-3333-4444-555555555555", "01", "bbbbbbbb-7777-8888-9999-000000000000"},
       {"CCCCCCCC-2222-3333-4444-555555555555", "02", ""}});
  EXPECT_EQ(s,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<Cancelacion xmlns=\"http://cancelacfd.sat.gob.mx\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" RfcEmisor=\"EKU9003173C9\" "
            "Fecha=\"2026-12-13T10:15:00\"><Folios><Folio "
            "UUID=\"AAAAAAAA-2222-3333-4444-555555555555\" Motivo=\"01\" "
            "FolioSustitucion=\"BBBBBBBB-7777-8888-9999-000000000000\"/></Folios><Folios><Folio "
            "UUID=\"CCCCCCCC-2222-3333-4444-555555555555\" Motivo=\"02\"/></Folios></Cancelacion>");

  SolicitudLeida leida;
  std::string error;
  ASSERT_TRUE(LeerSolicitud(s, &leida, &error)) << error;
  EXPECT_EQ(leida.rfc_emisor, "EKU9003173C9");
  ASSERT_EQ(leida.folios.size(), 2u);
  EXPECT_EQ(leida.folios[0].folio_sustitucion, "BBBBBBBB-7777-8888-9999-000000000000");
  EXPECT_EQ(leida.folios[1].motivo, "02");
  EXPECT_EQ(leida.folios[1].folio_sustitucion, "");

  EXPECT_FALSE(LeerSolicitud("<Cancelacion RfcEmisor=\"X\"/>", &leida, &error));
  EXPECT_EQ(error, "El documento no es una solicitud de cancelación.");
}

TEST(AcuseCancelacionTest, ItsDigestCoversEverythingButTheSignature) {
  const std::string sin_sello = AcuseSinSello("2026-12-13T10:15:01", "EKU9003173C9",
                                              {{"AAAAAAAA-2222-3333-4444-555555555555", "201"}});
  const std::string con_sello = ConSelloSat(sin_sello, "RESUMEN", "VALOR");
  // The signature does not change what it covers; a changed status does.
  EXPECT_EQ(CanonicoSinFirma(con_sello), CanonicoSinFirma(sin_sello));
  EXPECT_NE(CanonicoSinFirma(util::ReplaceText(con_sello, ">201<", ">202<")),
            CanonicoSinFirma(sin_sello));
  EXPECT_EQ(CanonicoSinFirma("no es XML"), "");

  // As a PAC hands it over: inside a SOAP envelope.
  const std::string en_sobre =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>" +
      con_sello.substr(con_sello.find('<', 1)) + "</s:Body></s:Envelope>";
  for (const std::string& texto : {con_sello, en_sobre}) {
    Acuse a;
    std::string error;
    ASSERT_TRUE(LeerAcuse(texto, &a, &error)) << error;
    EXPECT_EQ(a.fecha, "2026-12-13T10:15:01");
    EXPECT_EQ(a.rfc_emisor, "EKU9003173C9");
    ASSERT_EQ(a.folios.size(), 1u);
    EXPECT_EQ(a.folios[0].uuid, "AAAAAAAA-2222-3333-4444-555555555555");
    EXPECT_EQ(a.folios[0].estatus, "201");
    EXPECT_EQ(a.digest, "RESUMEN");
    EXPECT_EQ(a.firma, "VALOR");
  }
  Acuse a;
  std::string error;
  ASSERT_TRUE(LeerAcuse(sin_sello, &a, &error));
  EXPECT_EQ(a.digest, "");
  EXPECT_EQ(a.info_firmada, "");
  EXPECT_FALSE(LeerAcuse("<Otro/>", &a, &error));
  EXPECT_EQ(error, "La respuesta no es un acuse de cancelación del SAT.");
}

// The signature value is over the canonical SignedInfo in its context (its
// namespace rendered on it), which the value itself is no part of: the
// sealer computes it from the acknowledgement sealed with any value.
TEST(AcuseCancelacionTest, ItsSignedInfoIsReadCanonicalAndWithoutTheValue) {
  const std::string sin_sello = AcuseSinSello("2026-12-13T10:15:01", "EKU9003173C9",
                                              {{"AAAAAAAA-2222-3333-4444-555555555555", "201"}});
  Acuse uno, otro;
  std::string error;
  ASSERT_TRUE(LeerAcuse(ConSelloSat(sin_sello, "RESUMEN", "UNO", "llave-1"), &uno, &error));
  ASSERT_TRUE(LeerAcuse(ConSelloSat(sin_sello, "RESUMEN", "OTRO", "llave-1"), &otro, &error));
  EXPECT_EQ(uno.llave, "llave-1");
  EXPECT_EQ(uno.metodo, kMetodoSelloSat);
  EXPECT_EQ(uno.info_firmada, otro.info_firmada);
  EXPECT_EQ(uno.info_firmada.rfind("<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                   "<CanonicalizationMethod",
                                   0),
            0u)
      << uno.info_firmada;
  EXPECT_NE(uno.info_firmada.find("<DigestValue>RESUMEN</DigestValue></Reference></SignedInfo>"),
            std::string::npos)
      << uno.info_firmada;
  ASSERT_TRUE(LeerAcuse(ConSelloSat(sin_sello, "OTRO", "UNO", "llave-1"), &otro, &error));
  EXPECT_NE(uno.info_firmada, otro.info_firmada);
}

}  // namespace
}  // namespace zorbel::cfdi::cancelacion

#pragma once
// The SAT's cancellation messages: the issuer's request (`Cancelacion`, in
// the namespace http://cancelacfd.sat.gob.mx, one `Folio` in each `Folios`)
// before it is signed, and the SAT's acknowledgement (`CancelaCFDResponse`
// with its `SelloSAT` signature), written and read here; the signature of
// the request is crypto/firma_xml.h's.

#include <string>
#include <string_view>
#include <vector>

namespace zorbel::cfdi::cancelacion {

inline constexpr std::string_view kNamespace = "http://cancelacfd.sat.gob.mx";
inline constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";

// The reasons of the SAT's catalogue.
inline constexpr std::string_view kMotivoConRelacion = "01";       // replaced by FolioSustitucion
inline constexpr std::string_view kMotivoSinRelacion = "02";       // errors, not replaced
inline constexpr std::string_view kMotivoNoSeRealizo = "03";       // the operation did not happen
inline constexpr std::string_view kMotivoNominativaGlobal = "04";  // a ticket of a global invoice

// True for "01", "02", "03" and "04".
bool EsMotivo(std::string_view motivo);

struct Folio {
  std::string uuid;
  std::string motivo;
  std::string folio_sustitucion;  // with motivo 01 only; empty otherwise
};

// The request without its signature, on one line: RfcEmisor, Fecha
// ("aaaa-mm-ddThh:mm:ss", local time), one `Folios` per folio;
// FolioSustitucion is written only when not empty. The UUIDs in upper case.
std::string Solicitud(std::string_view rfc_emisor, std::string_view fecha,
                      const std::vector<Folio>& folios);

struct SolicitudLeida {
  std::string rfc_emisor;
  std::string fecha;
  std::vector<Folio> folios;
};

// Reads a request (signed or not). False with a Spanish reason in `*error`
// when the text is not XML, its root is not a `Cancelacion` of the SAT's
// namespace, or it names no folio.
bool LeerSolicitud(std::string_view xml, SolicitudLeida* out, std::string* error);

struct EstatusFolio {
  std::string uuid;
  std::string estatus;  // EstatusUUID: "201" received, "202" already cancelled, …
};

struct Acuse {
  std::string fecha;
  std::string rfc_emisor;
  std::vector<EstatusFolio> folios;
  // The SelloSAT signature's DigestValue and SignatureValue; empty when the
  // acknowledgement carries none.
  std::string digest;
  std::string firma;
  // The key it names (KeyInfo/KeyName), its SignatureMethod, and the bytes
  // its SignatureValue signs: SignedInfo in canonical form (C14N 1.0
  // inclusive, in its context).
  std::string llave;
  std::string metodo;
  std::string info_firmada;
};

// The SelloSAT's method: HMAC-SHA512, a key the SAT keeps to itself, so
// that nobody else can check the SAT's own acknowledgements; only those
// sealed with a key this program knows are checked.
inline constexpr std::string_view kMetodoSelloSat =
    "http://www.w3.org/2001/04/xmldsig-more#hmac-sha512";
// The test key of the local PAC (tools/), named in the KeyName of its
// acknowledgements; not a secret, so it is trusted only from a PAC on this
// machine.
inline constexpr std::string_view kLlavePruebaNombre = "zorbel-pac-simulador";
inline constexpr std::string_view kLlavePruebaSecreto =
    "clave del sello SAT del simulador local de PAC";

// The acknowledgement without its signature (what the SAT signs).
std::string AcuseSinSello(std::string_view fecha, std::string_view rfc_emisor,
                          const std::vector<EstatusFolio>& folios);
// `acuse` with the SAT's SelloSAT signature appended to CancelaCFDResult,
// given its values: the SHA-512 digest of the rest (DigestValue), the
// HMAC-SHA512 of its canonical SignedInfo (SignatureValue; the SignedInfo
// does not hold it, so it is read from the acknowledgement sealed with any
// value) and the key's name (KeyInfo/KeyName; none when empty).
std::string ConSelloSat(std::string_view acuse, std::string_view digest, std::string_view valor,
                        std::string_view llave = {});

// Reads an acknowledgement: CancelaCFDResponse/CancelaCFDResult, alone or
// inside a SOAP envelope. False with a Spanish reason in `*error` when it is
// not one.
bool LeerAcuse(std::string_view xml, Acuse* out, std::string* error);

// The canonical form (C14N 1.0 inclusive, no comments) of the document
// without any XML-DSig `Signature` element and what it holds: the bytes the
// SAT's SelloSAT digest covers. Empty when the text is not XML.
std::string CanonicoSinFirma(std::string_view xml);

}  // namespace zorbel::cfdi::cancelacion

#pragma once
// The XML documents the commands of zorbel-admin read (validar, cadena, qr,
// pdf, sellar): a regular file of at most 32 MB in UTF-8, the CFDI's
// encoding.

#include <optional>
#include <string>

namespace zorbel::admin {

// The file's bytes, or nothing with the reason in `error`: what
// util::ReadInputFile refuses, and a document in another encoding, saying
// what was found: a UTF-16 or UTF-32 byte order mark, a declaration of
// another encoding, or the first line that is not UTF-8.
std::optional<std::string> LeerXmlUtf8(const std::string& archivo, std::string* error);

}  // namespace zorbel::admin

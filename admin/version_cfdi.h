#pragma once
// The CFDI versions the commands that read a document know.

#include <string>

#include "cfdi/xml.h"

namespace zorbel::admin {

// "3.3" or "4.0" when `raiz` is a `Comprobante` of that version: its
// `Version` attribute says so and it is in that version's namespace; empty
// for anything else (an unknown version such as "9.9", an older one, a
// version that is not its namespace's).
std::string VersionCfdiConocida(const cfdi::xml::Element& raiz);

// The message of a command refusing `archivo` because of its version.
std::string VersionDesconocida(const std::string& comando, const std::string& archivo,
                               const cfdi::xml::Element& raiz);

}  // namespace zorbel::admin

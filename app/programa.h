#pragma once
// Where the program lives and how its settings are found.

#include <filesystem>
#include <string>

#include "util/settings.h"

namespace zorbel::app {

// The folder of the running executable: the folder of argv0 when it holds a
// path, else that of the executable's own path as the system gives it.
// ZORBEL_CARPETA overrides it (tests, installations that keep data apart).
std::filesystem::path CarpetaPrograma(const char* argv0);

// Name of the settings file inside the program folder.
inline constexpr const char* kArchivoAjustes = "zorbel.ini";

// Loads the program folder's settings file (a missing file is no error).
bool CargarAjustes(const std::filesystem::path& carpeta, util::Settings& settings,
                   std::string* err);

}  // namespace zorbel::app

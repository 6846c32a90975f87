#pragma once
// A shared library loaded while the program runs (the database engines a
// setting names): dlopen on POSIX, LoadLibraryW on Windows.

#include <string>

namespace zorbel::util {

// Loads `nombre` (searched as the system searches), its symbols visible to
// what it loads after; never unloaded. Nothing, with the system's reason
// in `*error`, when it cannot be loaded.
void* AbrirBiblioteca(const std::string& nombre, std::string* error);

// The address of `simbolo` in `biblioteca`; nothing, with the system's
// reason in `*error`, when it has none.
void* SimboloDe(void* biblioteca, const char* simbolo, std::string* error);

}  // namespace zorbel::util

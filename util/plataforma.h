#pragma once
// The small calls whose names differ between POSIX and Windows, so that no
// file above util/ asks which system it runs on.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zorbel::util {

// Once at the start of main: the Windows console shows and reads UTF-8
// ("ó", "Ñ" right in cmd.exe); nothing to do on POSIX.
//
// It does not make std::filesystem::path take a std::string as UTF-8: on
// Windows libstdc++ reads each byte of it as one character (the C
// runtime's conversion in the "C" locale), whatever the code page or the
// global locale. Paths made from text go through util/ruta.h.
void PrepararProceso();

// The environment variable `nombre` as UTF-8 (Windows keeps it in UTF-16);
// nothing when it is not set.
std::optional<std::string> VariableDeEntorno(const std::string& nombre);

// Sets the environment variable `nombre` to the UTF-8 `valor` for this
// process and the programs it starts; false when the system refused it.
bool FijarVariableDeEntorno(const std::string& nombre, const std::string& valor);

// Removes the environment variable `nombre` from this process.
void BorrarVariableDeEntorno(const std::string& nombre);

// `t` as the machine's local time (localtime_r / localtime_s).
std::tm HoraLocal(std::time_t t);

// `t` as UTC (gmtime_r / gmtime_s).
std::tm HoraUtc(std::time_t t);

// The instant of the UTC calendar time `utc` (timegm / _mkgmtime); -1 when
// it cannot be represented.
std::time_t InstanteDeUtc(std::tm utc);

// The running executable's own path (/proc/self/exe, GetModuleFileNameW);
// empty when the system does not say.
std::filesystem::path RutaDelEjecutable();

// The program's arguments after its name, in UTF-8: `argv` on POSIX; on
// Windows, whose `argv` is in the ANSI code page (an "Ñ" of an RFC lost), the
// UTF-16 command line split by CommandLineToArgvW.
std::vector<std::string> ArgumentosDelPrograma(int argc, char** argv);

// This process's id, as the system shows it (getpid / GetCurrentProcessId).
long IdDeEsteProceso();

// Overwrites `n` bytes at `p` with zeros in a way the compiler may not
// drop (explicit_bzero / SecureZeroMemory): a secret no longer needed.
void BorrarSecreto(void* p, size_t n);

}  // namespace zorbel::util

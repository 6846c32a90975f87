#pragma once
// One start of the program: settings, database, steps and prompts put
// together, the run walked, the outcome reported.

#include <iosfwd>
#include <string>

namespace zorbel::app {

// Runs the program for `argumento`. Writes the run's final text to `out` and
// messages to `err`. True when the invoice was stored and issued, or, for an
// empty argument, when the master data were loaded without error.
bool CorrerPrograma(const char* argv0, const std::string& argumento, std::ostream& out,
                    std::ostream& err);

}  // namespace zorbel::app

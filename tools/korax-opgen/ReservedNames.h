// The names that the implementation and the headers keep for themselves, which no name written
// into the generated code may be: the reserved identifiers and the names that a header may
// define as a macro. The macro rule mirrors the headers that the generated code and the
// dialect's sources include; the generator's tests read the macros the compiler sees in them and
// fail when the rule lets one through.
#pragma once

#include <string>

namespace opgen {

// An identifier the implementation reserves in every scope: a leading '_' and a capital, or '__'.
bool isReserved(const std::string &name);

// Who may define `name` as a macro, which would replace it in the generated code: "the C and C++
// libraries" for a macro that the C, C++ and POSIX headers define or reserve a pattern for
// (`EOF`, `NULL`, `errno`, `E` and a digit or a capital, `SIG` and a capital, `INT32_MAX`), "the
// project's headers" for the prefixes of the project's macros (`KORAX_`, `VYRA_`, `ZELK_`), "the
// compiler" for the macros it predefines in its GNU modes (`linux`, `unix`), and "" for a name no
// header may define.
std::string macroOwner(const std::string &name);

} // namespace opgen

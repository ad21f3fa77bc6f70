// Text split into pieces: the raw text of a shape use's arguments and of a builder's parameters,
// split at its top-level commas, and the generator's own lists of names, split at their blanks.
#pragma once

#include <string>
#include <vector>

#include "Lexer.h"

namespace opgen {

// `s` without the blanks and line ends around it.
std::string trim(const std::string &s);
// The bytes [b, e) of `t`, at their places.
PlacedText slice(const PlacedText &t, size_t b, size_t e);
// `t` without the blanks and line ends around it, at their places.
PlacedText trimmed(const PlacedText &t);

// Splits raw argument text at top-level commas, each argument without the blanks around it, a
// `\` before a line end read as a blank.
std::vector<std::string> splitArgs(const std::string &raw);
// The same keeping the places of the arguments' bytes.
std::vector<PlacedText> splitArgs(const PlacedText &raw);

// Splits a list of names separated by blanks.
std::vector<std::string> words(const char *list);

} // namespace opgen

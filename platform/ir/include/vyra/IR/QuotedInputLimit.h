// How much of a text from the input a message quotes (see printQuotedInput, vyra/IR/Diagnostics.h).
// The bound is on the standard library alone, so that a tool built before the libraries (the
// operation-definition generator) cuts the text its messages quote as the IR's messages do.
#pragma once

#include <cstddef>

namespace vyra {

inline constexpr size_t kQuotedInputLimit = 100;

} // namespace vyra

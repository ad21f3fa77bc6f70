// The limits the text parser holds every input to, and the parse entry points that report how
// much an attribute or type took, so that the bytecode reader holds what it builds to the same
// limits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "zelk/StringRef.h"

namespace vyra {
class Attribute;
class Type;
class VYRAContext;
} // namespace vyra

namespace vyra::detail {

// Attributes and types may nest this many levels (each bracket, element type or dialect item is
// one), and regions as many.
constexpr unsigned kMaxTextNesting = 256;

inline uint64_t saturatingAdd(uint64_t a, uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// How many attribute and type nodes the uses of shared attributes (text aliases, shared
// bytecode table entries) may stand for in an input of `inputBytes`: printing the input writes
// each node, so this bounds how much larger than the input its printed text can be.
inline uint64_t aliasExpansionBudget(size_t inputBytes) {
  return std::max<uint64_t>(uint64_t(1) << 20, uint64_t(64) * inputBytes);
}

// The levels an attribute or type takes and its nodes (aliases expanded).
struct TextSize {
  unsigned depth = 0;
  uint64_t nodes = 0;
};

// `parseAttribute` / `parseType` of Parser.h, also giving the size of what was parsed.
Attribute parseAttributeMeasured(zelk::StringRef text, VYRAContext *ctx, Type type, TextSize &size);
Type parseTypeMeasured(zelk::StringRef text, VYRAContext *ctx, TextSize &size);

} // namespace vyra::detail

// The float kinds' values and bit patterns: how a FloatAttr rounds a double to its type, and the
// bit patterns of hexadecimal float literals, shared by the attribute, the parser and the printer.
#pragma once

#include <cstdint>
#include <optional>

#include "vyra/IR/BuiltinTypes.h"

namespace vyra::detail {

// `value` rounded to the kind (to nearest, ties to even, with subnormals; through f32 for the
// kinds narrower than f32). Overflow gives infinity, or NaN for f8e4m3. Every NaN of a kind
// narrower than f32 becomes that kind's one quiet NaN of its sign, so that each of its values is
// one double. f64, f80 and f128 keep the double.
double roundToFloatKind(FloatType::Kind kind, double value);

// The width of a hexadecimal literal's bit pattern: the kind's own encoding for f16, bf16, f32
// and the 8-bit kinds; tf32 takes the f32 pattern, f80 and f128 (held as doubles) the f64 one.
unsigned floatPatternWidth(FloatType::Kind kind);
// The value of a pattern of that width (wider bits must be zero), rounded to the kind.
double floatFromPattern(FloatType::Kind kind, uint64_t bits);
// The pattern of a value of the kind (one `roundToFloatKind` gives).
uint64_t floatToPattern(FloatType::Kind kind, double value);

} // namespace vyra::detail

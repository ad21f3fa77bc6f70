/*
 * Rounds doubles to the float kinds and converts between values and bit patterns, with a double
 * carrying the value throughout. For the narrow formats, a small description of field widths
 * supplies what rounding, decoding and encoding need; f32 uses plain casts, and f64, f80 and f128
 * keep the double as it is. Encoding expects a value already rounded to its kind, because it cuts
 * off extra bits instead of rounding them. The public functions dereference the format description
 * unchecked, so a new kind needs either an entry there or a case of its own in each switch.
 */
#include "FloatFormats.h"

#include <bit>
#include <cmath>

namespace vyra::detail {

namespace {
// A binary floating-point format narrower than f32.
struct SmallFormat {
  int mantissaBits; // stored fraction bits
  // Width and bias follow from the field sizes: f16 with 5 exponent and 10 fraction bits has width
  // 1 + 5 + 10 = 16 and bias 2^4 - 1 = 15.
  int exponentBits;
  bool hasInfinity; // false: the top exponent holds finite values, and all ones is NaN
  int width() const { return 1 + exponentBits + mantissaBits; }
  int bias() const { return (1 << (exponentBits - 1)) - 1; }
};

std::optional<SmallFormat> smallFormat(FloatType::Kind kind) {
  switch (kind) {
  case FloatType::Kind::F16:
    return SmallFormat{10, 5, true};
  case FloatType::Kind::BF16:
    return SmallFormat{7, 8, true};
  case FloatType::Kind::TF32:
    // width() would be 19 here, but the pattern functions handle this kind together with f32 and
    // do not use it.
    return SmallFormat{10, 8, true};
  case FloatType::Kind::F8E4M3:
    return SmallFormat{3, 4, false};
  case FloatType::Kind::F8E5M2:
    return SmallFormat{2, 5, true};
  default:
    return std::nullopt;
  }
}

// Finds the spacing of the format's values around x and rounds x to a multiple of it. NaN, zero
// and infinity are handled first, as the exponent arithmetic needs a finite nonzero value.
double roundToFormat(double x, SmallFormat format) {
  if (std::isnan(x))
    return std::copysign(std::nan(""), x);
  if (x == 0)
    return x;
  if (std::isinf(x))
    return format.hasInfinity ? x : std::copysign(std::nan(""), x);
  int minExp = 1 - format.bias();
  // Largest finite value: IEEE formats reserve the top exponent; the others lose only the
  // all-ones pattern (which is NaN), so their top binade ends one step below 2^(maxExp+1).
  int maxExp = format.hasInfinity ? format.bias() : format.bias() + 1;
  // For f16 this is (2 - 2^-10) * 2^15 = 65504, and for f8e4m3 (2 - 2^-2) * 2^8 = 448.
  double maxFinite = format.hasInfinity
                         ? std::ldexp(2.0 - std::ldexp(1.0, -format.mantissaBits), maxExp)
                         : std::ldexp(2.0 - std::ldexp(1.0, 1 - format.mantissaBits), maxExp);
  int exp;
  std::frexp(x, &exp); // x = m * 2^exp, 0.5 <= |m| < 1
  // Below the smallest normal exponent the spacing stops shrinking, which yields the subnormals:
  // in f16 any x under 2^-14 is rounded to a multiple of 2^-24.
  int e = std::max(exp - 1, minExp);
  double quantum = std::ldexp(1.0, e - format.mantissaBits);
  // The quantum is a power of two, so only nearbyint rounds, with ties to even in the default
  // rounding mode. In f16, 2049 has quantum 2, and 1024.5 becomes 1024, giving 2048.
  double r = std::nearbyint(x / quantum) * quantum;
  // Overflow is judged after rounding: in f16, 65519 still rounds down to 65504, while 65520
  // rounds to 65536 and becomes infinity.
  if (std::fabs(r) > maxFinite)
    return format.hasInfinity ? std::copysign(INFINITY, x) : std::copysign(std::nan(""), x);
  return r;
}

// The f8e4m3 pattern 0x7E has exponent 15 and fraction 6. With the implicit leading one that is 14
// * 2^(15 - 7 - 3) = 448.
double decode(uint64_t bits, SmallFormat f) {
  bool negative = (bits >> (f.width() - 1)) & 1;
  uint64_t expMask = (uint64_t(1) << f.exponentBits) - 1;
  uint64_t mantMask = (uint64_t(1) << f.mantissaBits) - 1;
  uint64_t exp = (bits >> f.mantissaBits) & expMask, mant = bits & mantMask;
  double v;
  // Without infinities only the all-ones fraction is NaN; other fractions under the top exponent
  // fall through to the normal case.
  if (exp == expMask && (f.hasInfinity || mant == mantMask))
    v = (f.hasInfinity && mant == 0) ? INFINITY : std::nan("");
  else if (exp == 0)
    v = std::ldexp(static_cast<double>(mant), 1 - f.bias() - f.mantissaBits);
  else
    v = std::ldexp(static_cast<double>(mant | (mantMask + 1)),
                   static_cast<int>(exp) - f.bias() - f.mantissaBits);
  return negative ? -v : v;
}

uint64_t encode(double v, SmallFormat f) {
  // signbit also sees the sign of -0.0 and of a NaN, which a comparison with zero would miss.
  uint64_t sign = std::signbit(v) ? uint64_t(1) << (f.width() - 1) : 0;
  uint64_t expMask = (uint64_t(1) << f.exponentBits) - 1;
  uint64_t mantMask = (uint64_t(1) << f.mantissaBits) - 1;
  if (std::isnan(v)) // the quiet NaN (all ones where there are no infinities)
    return sign | (expMask << f.mantissaBits) |
           (f.hasInfinity ? uint64_t(1) << (f.mantissaBits - 1) : mantMask);
  if (std::isinf(v))
    return sign | (expMask << f.mantissaBits);
  double a = std::fabs(v);
  if (a == 0)
    return sign;
  int exp;
  std::frexp(a, &exp);
  int e = exp - 1 + f.bias(); // the biased exponent of a normal value
  // A subnormal is stored as a count of the smallest step with a zero exponent field: 2^-24 in f16
  // is scaled by 2^(15 - 1 + 10) and gives 1.
  if (e <= 0)                 // subnormal
    return sign | static_cast<uint64_t>(std::ldexp(a, f.bias() - 1 + f.mantissaBits));
  // The mask drops the implicit leading one. For 1.5 in f16, 1.5 * 1024 = 0x600 becomes 0x200, and
  // with the biased exponent 15 the pattern is 0x3E00.
  uint64_t mant = static_cast<uint64_t>(std::ldexp(a, f.mantissaBits - (exp - 1))) & mantMask;
  return sign | (uint64_t(e) << f.mantissaBits) | mant;
}
} // namespace

double roundToFloatKind(FloatType::Kind kind, double value) {
  switch (kind) {
  case FloatType::Kind::F64:
  case FloatType::Kind::F80:
  case FloatType::Kind::F128:
    return value;
  case FloatType::Kind::F32:
    return static_cast<float>(value);
  default:
    return roundToFormat(static_cast<float>(value), *smallFormat(kind));
  }
}

unsigned floatPatternWidth(FloatType::Kind kind) {
  switch (kind) {
  case FloatType::Kind::F32:
  case FloatType::Kind::TF32:
    return 32;
  case FloatType::Kind::F64:
  case FloatType::Kind::F80:
  case FloatType::Kind::F128:
    return 64;
  default:
    return static_cast<unsigned>(smallFormat(kind)->width());
  }
}

double floatFromPattern(FloatType::Kind kind, uint64_t bits) {
  switch (kind) {
  case FloatType::Kind::F32:
  case FloatType::Kind::TF32:
    // For tf32 the rounding drops the fraction bits that f32 has beyond its ten.
    return roundToFloatKind(kind, std::bit_cast<float>(static_cast<uint32_t>(bits)));
  case FloatType::Kind::F64:
  case FloatType::Kind::F80:
  case FloatType::Kind::F128:
    return std::bit_cast<double>(bits);
  default:
    return roundToFloatKind(kind, decode(bits, *smallFormat(kind)));
  }
}

uint64_t floatToPattern(FloatType::Kind kind, double value) {
  switch (kind) {
  case FloatType::Kind::F32:
  case FloatType::Kind::TF32:
    return std::bit_cast<uint32_t>(static_cast<float>(value));
  case FloatType::Kind::F64:
  case FloatType::Kind::F80:
  case FloatType::Kind::F128:
    return std::bit_cast<uint64_t>(value);
  default:
    return encode(value, *smallFormat(kind));
  }
}

} // namespace vyra::detail

// Fixed-width integers of any width, held as 64-bit words (low word first); only the words a value
// needs are kept, the rest of the width being their sign extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zelk/Hashing.h"
#include "zelk/SmallVector.h"
#include "zelk/StringRef.h"

namespace zelk {

class raw_ostream;

class APInt {
public:
  APInt() : width_(1) { words_.push_back(0); }
  // The low `width` bits of `value`; a signed value is sign-extended first.
  APInt(unsigned width, uint64_t value, bool isSigned = false);
  // From words, low first; missing words are zero, extra bits dropped.
  APInt(unsigned width, ArrayRef<uint64_t> words);
  // From words, low first, sign-extended from the top bit of the last one to `width` bits
  // (extra bits dropped): the inverse of significantWords().
  static APInt fromSignificantWords(unsigned width, ArrayRef<uint64_t> words);

  unsigned getBitWidth() const { return width_; }
  // The words of the width (at least one).
  unsigned getNumWords() const { return width_ == 0 ? 1 : (width_ + 63) / 64; }
  // Word `i` of the value, low first, for i < getNumWords().
  uint64_t getWord(unsigned i) const;
  // The fewest low words from which the value is their sign extension to the width (at least
  // one): the value is held in these alone, so that a wide type costs only the words its value
  // needs.
  ArrayRef<uint64_t> significantWords() const { return words_; }

  // The low 64 bits.
  uint64_t getZExtValue() const { return words_[0]; }
  // The value sign-extended from its width, then its low 64 bits as signed.
  int64_t getSExtValue() const;
  bool isNegative() const { return width_ > 0 && getBit(width_ - 1); }
  bool isZero() const { return words_.size() == 1 && words_[0] == 0; }
  bool getBit(unsigned i) const { return (getWord(i / 64) >> (i % 64)) & 1; }
  // Number of bits needed to hold the value as unsigned.
  unsigned getActiveBits() const;

  // Each of these also truncates when `width` is smaller; trunc zero-extends when it is larger.
  APInt zext(unsigned width) const;
  APInt sext(unsigned width) const;
  APInt trunc(unsigned width) const;
  APInt zextOrTrunc(unsigned width) const;

  bool operator==(const APInt &o) const { return width_ == o.width_ && words_ == o.words_; }
  bool operator!=(const APInt &o) const { return !(*this == o); }
  // Compares values of equal width, as unsigned.
  bool ult(const APInt &o) const;

  // Decimal text (or `0x` and upper-case hexadecimal digits), as unsigned or as signed two's
  // complement (a negative value as `-` and its magnitude). Costs the value's active bits, not
  // its width.
  std::string toString(bool isSigned, bool hex = false) const;
  void print(raw_ostream &os, bool isSigned) const;

  // Parses decimal digits (optionally "0x" hexadecimal) into an unsigned value of `width`
  // bits; empty when the text is malformed or the value needs more than `width` bits.
  static std::optional<APInt> fromString(unsigned width, StringRef text);
  // The same, as wide as the value's active bits (at least 1); empty beyond `maxBits` bits.
  static std::optional<APInt> parseUnsigned(StringRef text, unsigned maxBits);
  // Two's-complement negation in the same width.
  APInt negate() const;

  friend hash_code hash_value(const APInt &v) {
    return hash_combine(v.width_, hash_combine_range(v.words_.begin(), v.words_.end()));
  }

private:
  // The word every word above the held ones repeats.
  uint64_t fill() const { return static_cast<uint64_t>(static_cast<int64_t>(words_.back()) >> 63); }
  // Brings words_ to the canonical form: at most the width's words, the unused bits of the top
  // word of the width cleared, no held word above the first that its sign extension repeats.
  void normalize();
  unsigned width_;
  SmallVector<uint64_t, 1> words_;
};

} // namespace zelk

#include "zelk/APInt.h"

#include <algorithm>

#include "zelk/raw_ostream.h"

namespace zelk {

static unsigned wordsFor(unsigned width) { return width == 0 ? 1 : (width + 63) / 64; }

APInt::APInt(unsigned width, uint64_t value, bool isSigned) : width_(width) {
  words_.resize(wordsFor(width), (isSigned && static_cast<int64_t>(value) < 0) ? ~0ULL : 0);
  words_[0] = value;
  clearUnused();
}

APInt::APInt(unsigned width, ArrayRef<uint64_t> words) : width_(width) {
  words_.resize(wordsFor(width), 0);
  for (size_t i = 0; i < words.size() && i < words_.size(); ++i)
    words_[i] = words[i];
  clearUnused();
}

void APInt::clearUnused() {
  if (width_ == 0) {
    words_[0] = 0;
    return;
  }
  unsigned rem = width_ % 64;
  if (rem)
    words_.back() &= (~0ULL >> (64 - rem));
}

int64_t APInt::getSExtValue() const {
  if (width_ == 0)
    return 0;
  if (width_ >= 64)
    return static_cast<int64_t>(words_[0]);
  uint64_t v = words_[0];
  if (isNegative())
    v |= ~0ULL << width_;
  return static_cast<int64_t>(v);
}

bool APInt::isZero() const {
  return std::all_of(words_.begin(), words_.end(), [](uint64_t w) { return w == 0; });
}

unsigned APInt::getActiveBits() const {
  for (size_t i = words_.size(); i-- > 0;)
    if (words_[i])
      return static_cast<unsigned>(i * 64 + 64 - __builtin_clzll(words_[i]));
  return 0;
}

APInt APInt::zext(unsigned width) const { return APInt(width, words_); }

APInt APInt::sext(unsigned width) const {
  APInt r(width, words_);
  if (isNegative())
    for (unsigned i = width_; i < width; ++i)
      r.words_[i / 64] |= 1ULL << (i % 64);
  return r;
}

APInt APInt::trunc(unsigned width) const { return APInt(width, words_); }
APInt APInt::zextOrTrunc(unsigned width) const { return APInt(width, words_); }

bool APInt::ult(const APInt &o) const {
  for (size_t i = std::max(words_.size(), o.words_.size()); i-- > 0;) {
    uint64_t a = i < words_.size() ? words_[i] : 0;
    uint64_t b = i < o.words_.size() ? o.words_[i] : 0;
    if (a != b)
      return a < b;
  }
  return false;
}

APInt APInt::negate() const {
  APInt r(width_, words_);
  uint64_t carry = 1;
  for (uint64_t &w : r.words_) {
    w = ~w + carry;
    carry = (carry && w == 0) ? 1 : 0;
  }
  r.clearUnused();
  return r;
}

// Divides the words in place by 10 and returns the remainder.
static unsigned divmod10(SmallVectorImpl<uint64_t> &w) {
  unsigned __int128 rem = 0;
  for (size_t i = w.size(); i-- > 0;) {
    unsigned __int128 cur = (rem << 64) | w[i];
    w[i] = static_cast<uint64_t>(cur / 10);
    rem = cur % 10;
  }
  return static_cast<unsigned>(rem);
}

std::string APInt::toString(bool isSigned) const {
  bool neg = isSigned && isNegative();
  APInt mag = neg ? negate() : *this;
  SmallVector<uint64_t, 2> w(mag.words_.begin(), mag.words_.end());
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + divmod10(w)));
  } while (std::any_of(w.begin(), w.end(), [](uint64_t x) { return x != 0; }));
  if (neg)
    digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

void APInt::print(raw_ostream &os, bool isSigned) const {
  if (width_ <= 64) {
    if (isSigned)
      os << static_cast<long long>(getSExtValue());
    else
      os << static_cast<unsigned long long>(getZExtValue());
    return;
  }
  os << toString(isSigned);
}

std::optional<APInt> APInt::fromString(unsigned width, StringRef text) {
  unsigned radix = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    text = text.drop_front(2);
  }
  if (text.empty())
    return std::nullopt;
  // Accumulate into one spare word beyond the width so overflow shows.
  SmallVector<uint64_t, 2> w(wordsFor(width) + 1, 0);
  for (char c : text) {
    unsigned d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (radix == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (radix == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    unsigned __int128 carry = d;
    for (uint64_t &x : w) {
      unsigned __int128 cur = static_cast<unsigned __int128>(x) * radix + carry;
      x = static_cast<uint64_t>(cur);
      carry = cur >> 64;
    }
    if (carry || w.back() != 0)
      return std::nullopt;
  }
  APInt full(static_cast<unsigned>(w.size() * 64), w);
  if (full.getActiveBits() > width)
    return std::nullopt;
  return APInt(width, w);
}

} // namespace zelk

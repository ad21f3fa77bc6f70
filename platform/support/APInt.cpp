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

// Divides the words in place by `divisor` and returns the remainder.
static uint64_t divmodWord(SmallVectorImpl<uint64_t> &w, uint64_t divisor) {
  unsigned __int128 rem = 0;
  for (size_t i = w.size(); i-- > 0;) {
    unsigned __int128 cur = (rem << 64) | w[i];
    w[i] = static_cast<uint64_t>(cur / divisor);
    rem = cur % divisor;
  }
  return static_cast<uint64_t>(rem);
}

std::string APInt::toString(bool isSigned, bool hex) const {
  bool neg = isSigned && isNegative();
  APInt mag = neg ? negate() : *this;
  // Only the words that hold bits take part: the width may be far larger than the value.
  SmallVector<uint64_t, 2> w(mag.words_.begin(),
                             mag.words_.begin() + (mag.getActiveBits() + 63) / 64);
  std::string digits; // least significant first
  if (hex) {
    static const char hexDigits[] = "0123456789ABCDEF";
    for (uint64_t word : w)
      for (int i = 0; i < 16; ++i)
        digits.push_back(hexDigits[(word >> (4 * i)) & 15]);
  } else {
    // 19 decimal digits per division, dropping the top words as they become zero.
    constexpr uint64_t kChunk = 10000000000000000000ULL;
    while (!w.empty()) {
      uint64_t rem = divmodWord(w, kChunk);
      while (!w.empty() && w.back() == 0)
        w.pop_back();
      for (int i = 0; i < 19 && (rem || !w.empty()); ++i, rem /= 10)
        digits.push_back(static_cast<char>('0' + rem % 10));
    }
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  if (digits.empty())
    digits.push_back('0');
  if (hex)
    digits.append("x0");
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

std::optional<APInt> APInt::parseUnsigned(StringRef text, unsigned maxBits) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex)
    text = text.drop_front(2);
  if (text.empty())
    return std::nullopt;
  size_t zeros = 0;
  while (zeros + 1 < text.size() && text[zeros] == '0')
    ++zeros;
  text = text.drop_front(zeros);
  size_t n = text.size();
  // Cheap rejection of literals far too long, before any arithmetic.
  if (hex ? (n - 1) * 4 > maxBits : (n - 1) * 3 > static_cast<size_t>(maxBits) + 1)
    return std::nullopt;
  if (!hex && n <= 19) {
    // Fits one word (below 10^19): no word list to build.
    uint64_t v = 0;
    for (char c : text) {
      if (c < '0' || c > '9')
        return std::nullopt;
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    unsigned bits = v ? static_cast<unsigned>(64 - __builtin_clzll(v)) : 0;
    if (bits > maxBits)
      return std::nullopt;
    return APInt(bits ? bits : 1, v);
  }
  auto digitValue = [hex](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
      return (c | 0x20) - 'a' + 10;
    return -1;
  };
  SmallVector<uint64_t, 2> w;
  if (hex) {
    w.resize(n / 16 + 1, 0);
    for (size_t i = 0; i < n; ++i) {
      int d = digitValue(text[n - 1 - i]);
      if (d < 0)
        return std::nullopt;
      w[i / 16] |= uint64_t(d) << (4 * (i % 16));
    }
  } else {
    // Multiply-accumulate 19 digits at a time, over the words that hold bits so far.
    for (size_t pos = 0; pos < n;) {
      size_t k = std::min<size_t>(19, n - pos);
      uint64_t chunk = 0, scale = 1;
      for (size_t i = 0; i < k; ++i) {
        int d = digitValue(text[pos + i]);
        if (d < 0)
          return std::nullopt;
        chunk = chunk * 10 + static_cast<uint64_t>(d);
        scale *= 10;
      }
      pos += k;
      unsigned __int128 carry = chunk;
      for (uint64_t &x : w) {
        unsigned __int128 cur = static_cast<unsigned __int128>(x) * scale + carry;
        x = static_cast<uint64_t>(cur);
        carry = cur >> 64;
      }
      if (carry)
        w.push_back(static_cast<uint64_t>(carry));
      if (w.size() > size_t(maxBits) / 64 + 1)
        return std::nullopt;
    }
  }
  while (w.size() > 1 && w.back() == 0)
    w.pop_back();
  if (w.empty())
    w.push_back(0);
  unsigned bits =
      w.back() ? static_cast<unsigned>((w.size() - 1) * 64 + 64 - __builtin_clzll(w.back())) : 0;
  if (bits > maxBits)
    return std::nullopt;
  return APInt(bits ? bits : 1, w);
}

std::optional<APInt> APInt::fromString(unsigned width, StringRef text) {
  std::optional<APInt> value = parseUnsigned(text, width);
  if (!value)
    return std::nullopt;
  return value->zext(width);
}

} // namespace zelk

#include "zelk/APInt.h"

#include <algorithm>

#include "zelk/raw_ostream.h"

namespace zelk {

static unsigned wordsFor(unsigned width) { return width == 0 ? 1 : (width + 63) / 64; }

// The bits of the top word of `width` that belong to it.
static uint64_t topMask(unsigned width) {
  if (width == 0)
    return 0;
  unsigned rem = width % 64;
  return rem ? ~0ULL >> (64 - rem) : ~0ULL;
}

static uint64_t signFill(uint64_t word) {
  return static_cast<uint64_t>(static_cast<int64_t>(word) >> 63);
}

APInt::APInt(unsigned width, uint64_t value, bool isSigned) : width_(width) {
  if (width <= 64) {
    words_.push_back(value & topMask(width));
    return;
  }
  words_.push_back(value);
  // An unsigned value with its top bit set is followed by zeros, not by its sign extension.
  if (!isSigned && static_cast<int64_t>(value) < 0 && wordsFor(width) > 1)
    words_.push_back(0);
  normalize();
}

APInt::APInt(unsigned width, ArrayRef<uint64_t> words) : width_(width) {
  size_t n = std::min<size_t>(words.size(), wordsFor(width));
  words_.assign(words.begin(), words.begin() + n);
  if (words_.empty())
    words_.push_back(0);
  else if (static_cast<int64_t>(words_.back()) < 0 && n < wordsFor(width))
    words_.push_back(0);
  normalize();
}

APInt APInt::fromSignificantWords(unsigned width, ArrayRef<uint64_t> words) {
  APInt r;
  r.width_ = width;
  size_t n = std::min<size_t>(words.size(), wordsFor(width));
  r.words_.assign(words.begin(), words.begin() + n);
  if (r.words_.empty())
    r.words_.push_back(0);
  r.normalize();
  return r;
}

void APInt::normalize() {
  unsigned numWords = wordsFor(width_);
  if (words_.size() == 1) {
    if (numWords == 1)
      words_[0] &= topMask(width_);
    return;
  }
  if (words_.size() > numWords)
    words_.resize(numWords);
  if (words_.size() == numWords)
    words_.back() &= topMask(width_);
  // A top word that the sign extension of the word below gives (within the width) is dropped.
  while (words_.size() > 1) {
    size_t top = words_.size() - 1;
    uint64_t extended = signFill(words_[top - 1]);
    if (top == numWords - 1)
      extended &= topMask(width_);
    if (words_[top] != extended)
      break;
    words_.pop_back();
  }
}

uint64_t APInt::getWord(unsigned i) const {
  uint64_t word = i < words_.size() ? words_[i] : fill();
  return i + 1 == wordsFor(width_) ? word & topMask(width_) : word;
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

unsigned APInt::getActiveBits() const {
  if (words_.size() == 1 && width_ <= 64)
    return words_[0] ? static_cast<unsigned>(64 - __builtin_clzll(words_[0])) : 0;
  // Ones above the held words reach the top bit of the width.
  if (words_.size() < wordsFor(width_) && fill())
    return width_;
  for (size_t i = words_.size(); i-- > 0;)
    if (words_[i])
      return static_cast<unsigned>(i * 64 + 64 - __builtin_clzll(words_[i]));
  return 0;
}

APInt APInt::zext(unsigned width) const {
  if (width <= 64 && width_ <= 64)
    return APInt(width, words_[0]);
  if (width <= width_ || !isNegative())
    return fromSignificantWords(width, words_);
  // The sign bit becomes a value bit: every word of the old width is needed.
  SmallVector<uint64_t, 2> all;
  for (unsigned i = 0, e = wordsFor(width_); i < e; ++i)
    all.push_back(getWord(i));
  return APInt(width, all);
}

APInt APInt::sext(unsigned width) const {
  if (width <= 64 && width_ <= 64)
    return APInt(width, static_cast<uint64_t>(getSExtValue()));
  if (width <= width_ || !isNegative())
    return fromSignificantWords(width, words_);
  // Set the bits above the width in the top word, so that the sign extension of the held words
  // continues the value.
  SmallVector<uint64_t, 2> w(words_.begin(), words_.end());
  if (w.size() == wordsFor(width_))
    w.back() |= ~topMask(width_);
  return fromSignificantWords(width, w);
}

APInt APInt::trunc(unsigned width) const {
  if (width <= 64 && width_ <= 64)
    return APInt(width, words_[0]);
  return width <= width_ ? fromSignificantWords(width, words_) : zext(width);
}
APInt APInt::zextOrTrunc(unsigned width) const { return zext(width); }

bool APInt::ult(const APInt &o) const {
  // Above the words either holds, both are their fills (cut to the width).
  size_t held = std::max(words_.size(), o.words_.size());
  size_t numWords = std::max(wordsFor(width_), wordsFor(o.width_));
  if (held < numWords && width_ == o.width_ && fill() != o.fill())
    return fill() < o.fill();
  for (size_t i = width_ == o.width_ ? std::min(held, numWords) : numWords; i-- > 0;) {
    unsigned k = static_cast<unsigned>(i);
    uint64_t a = k < wordsFor(width_) ? getWord(k) : 0;
    uint64_t b = k < wordsFor(o.width_) ? o.getWord(k) : 0;
    if (a != b)
      return a < b;
  }
  return false;
}

APInt APInt::negate() const {
  // One word of the fill joins the held words, so that the result's own sign extension
  // continues it.
  SmallVector<uint64_t, 2> w(words_.begin(), words_.end());
  if (w.size() < wordsFor(width_))
    w.push_back(fill());
  uint64_t carry = 1;
  for (uint64_t &x : w) {
    x = ~x + carry;
    carry = (carry && x == 0) ? 1 : 0;
  }
  return fromSignificantWords(width_, w);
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
  SmallVector<uint64_t, 2> w;
  for (unsigned i = 0, e = (mag.getActiveBits() + 63) / 64; i < e; ++i)
    w.push_back(mag.getWord(i));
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

// Hashing of handles and byte sequences. Byte sequences use XXH3-64.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zelk/ArrayRef.h"
#include "zelk/SmallVector.h"
#include "zelk/StringRef.h"

namespace zelk {

uint64_t xxh3_64bits(ArrayRef<uint8_t> data);
inline uint64_t xxh3_64bits(StringRef s) {
  return xxh3_64bits(ArrayRef<uint8_t>(reinterpret_cast<const uint8_t *>(s.data()), s.size()));
}

// A hash value; its numbers are not stable across builds and not part of any format.
class hash_code {
public:
  hash_code() = default;
  constexpr hash_code(uint64_t v) : v_(v) {}
  constexpr operator uint64_t() const { return v_; }
  friend bool operator==(hash_code a, hash_code b) { return a.v_ == b.v_; }
  friend bool operator!=(hash_code a, hash_code b) { return a.v_ != b.v_; }

private:
  uint64_t v_ = 0;
};

namespace hashing_detail {
// The constant folded into every value and every combination, so that combining no values has a
// fixed hash.
constexpr uint64_t kSeedMix = 0xff51afd7ed558ccdULL;
// The 64-bit integer hash: the value with the seed folded in, then a 64-bit finalizer.
constexpr uint64_t mix(uint64_t v) {
  uint64_t x = v ^ kSeedMix;
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}
// The words laid end to end in little-endian byte order, hashed, and the seed folded in.
inline uint64_t combineWords(const uint64_t *words, size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    return xxh3_64bits(
               ArrayRef<uint8_t>(reinterpret_cast<const uint8_t *>(words), n * sizeof(uint64_t))) ^
           kSeedMix;
  } else {
    SmallVector<uint8_t, 128> bytes;
    for (size_t i = 0; i < n; ++i)
      for (unsigned b = 0; b < 8; ++b)
        bytes.push_back(static_cast<uint8_t>(words[i] >> (8 * b)));
    return xxh3_64bits(ArrayRef<uint8_t>(bytes.data(), bytes.size())) ^ kSeedMix;
  }
}
} // namespace hashing_detail

template <typename T>
std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, hash_code> hash_value(T v) {
  return hashing_detail::mix(static_cast<uint64_t>(v));
}
// A handle hashes by identity; a null handle as 0.
template <typename T> hash_code hash_value(const T *p) {
  return hashing_detail::mix(reinterpret_cast<uintptr_t>(p));
}
inline hash_code hash_value(StringRef s) { return xxh3_64bits(s); }
inline hash_code hash_value(hash_code h) { return h; }

// Combines values in order: their `hash_value`s as 64-bit words laid end to end in
// little-endian byte order, hashed with XXH3-64, the result exclusive-or kSeedMix. Combining no
// values gives xxh3_64bits of zero bytes exclusive-or kSeedMix. Over handles (a properties
// record, say) each word is the handle's identity p (0 for null) mixed as
// x = p ^ kSeedMix; x ^= x >> 30; x *= 0xbf58476d1ce4e5b9; x ^= x >> 27;
// x *= 0x94d049bb133111eb; x ^= x >> 31.
template <typename... Ts> hash_code hash_combine(const Ts &...values) {
  uint64_t parts[sizeof...(Ts) == 0 ? 1 : sizeof...(Ts)] = {
      static_cast<uint64_t>(hash_value(values))...};
  return hashing_detail::combineWords(parts, sizeof...(Ts));
}

template <typename It> hash_code hash_combine_range(It first, It last) {
  SmallVector<uint64_t, 16> parts;
  for (; first != last; ++first)
    parts.push_back(static_cast<uint64_t>(hash_value(*first)));
  return hashing_detail::combineWords(parts.data(), parts.size());
}

} // namespace zelk

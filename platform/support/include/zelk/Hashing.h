// Hashing of handles and byte sequences. Byte sequences use XXH3-64.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zelk/ArrayRef.h"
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
// The constant folded into every combination, so that combining no values has a fixed hash.
constexpr uint64_t kSeedMix = 0xff51afd7ed558ccdULL;
inline uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}
} // namespace hashing_detail

template <typename T>
std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, hash_code> hash_value(T v) {
  return hashing_detail::mix(static_cast<uint64_t>(v) ^ hashing_detail::kSeedMix);
}
template <typename T> hash_code hash_value(const T *p) {
  return hashing_detail::mix(reinterpret_cast<uintptr_t>(p) ^ hashing_detail::kSeedMix);
}
inline hash_code hash_value(StringRef s) { return xxh3_64bits(s); }
inline hash_code hash_value(hash_code h) { return h; }

// Combines the hashes of the values in order: their `hash_value`s laid out as bytes and hashed
// with XXH3-64. Combining no values gives xxh3_64bits of zero bytes exclusive-or kSeedMix.
template <typename... Ts> hash_code hash_combine(const Ts &...values) {
  uint64_t parts[sizeof...(Ts) == 0 ? 1 : sizeof...(Ts)] = {
      static_cast<uint64_t>(hash_value(values))...};
  return xxh3_64bits(ArrayRef<uint8_t>(reinterpret_cast<const uint8_t *>(parts),
                                       sizeof...(Ts) * sizeof(uint64_t))) ^
         hashing_detail::kSeedMix;
}

template <typename It> hash_code hash_combine_range(It first, It last) {
  SmallVector<uint64_t, 16> parts;
  for (; first != last; ++first)
    parts.push_back(static_cast<uint64_t>(hash_value(*first)));
  return xxh3_64bits(ArrayRef<uint8_t>(reinterpret_cast<const uint8_t *>(parts.data()),
                                       parts.size() * sizeof(uint64_t))) ^
         hashing_detail::kSeedMix;
}

} // namespace zelk

// The pieces of the bytecode container shared by the writer and the reader: the layout
// constants, varints and the encoding of integer values. docs/platform/bytecode.md describes
// the container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zelk/APInt.h"
#include "zelk/StringRef.h"

namespace vyra::bytecode {

// The bits of an operation's flags varint.
enum OpFlags : uint64_t {
  kOpHasOperands = 1u << 0,
  kOpHasResults = 1u << 1,
  kOpHasAttrs = 1u << 2,
  kOpHasRegions = 1u << 3,
  // Two bits: how the properties are stored (PropertiesKind).
  kOpPropertiesShift = 4,
  kOpPropertiesMask = 3u << kOpPropertiesShift,
  kOpAllFlags = kOpHasOperands | kOpHasResults | kOpHasAttrs | kOpHasRegions | kOpPropertiesMask,
};

enum class PropertiesKind : uint64_t {
  None = 0,
  // The bytes written by the operation's BytecodeOpInterface::writeProperties.
  Stream = 1,
  // An attribute (normally a dictionary) from getPropertiesAsAttribute.
  Attribute = 2,
};

// The low two bits of an inline location code.
enum LocTag : uint64_t {
  kLocUnknown = 0,
  // file:line:col in the file of the previous file location; the rest of the code is the
  // zigzag line difference to it; the column follows.
  kLocSameFile = 1,
  // file:line:col; the rest of the code is the file's string index; line and column follow.
  kLocNewFile = 2,
  // Any other location; the rest of the code is its attribute index.
  kLocAttr = 3,
};

inline uint64_t zigzagEncode(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int64_t zigzagDecode(uint64_t v) {
  return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Appends LEB128 varints and raw bytes to a byte string.
class ByteWriter {
public:
  explicit ByteWriter(std::string &out) : out_(out) {}
  void writeVarInt(uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<char>(v));
  }
  void writeSignedVarInt(int64_t v) { writeVarInt(zigzagEncode(v)); }
  void writeByte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void writeFixed64(uint64_t v) {
    for (int i = 0; i < 8; ++i)
      out_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  void writeBytes(zelk::StringRef bytes) { out_.append(bytes.data(), bytes.size()); }
  // An integer value of a known width: up to 64 bits one signed varint of the value
  // sign-extended from its width; wider values their 64-bit words, low first, as varints.
  // Gives the number of bytes written.
  uint64_t writeAPInt(const zelk::APInt &value);
  std::string &buffer() { return out_; }

private:
  std::string &out_;
};

// Which values an operand may name, as in the text form: values defined before it in reading
// order, in its region or an enclosing one, and not across the regions of an operation that is
// isolated from above. Value numbers are given in reading order (block arguments at their
// block, an operation's results after its regions), so "defined before" is "numbered lower".
class ValueScopes {
public:
  explicit ValueScopes(size_t numValues) : info_(numValues) { scopes_.push_back({0, 0}); }

  // Entering a region whose first value will be `nextValue`.
  void pushRegion(uint64_t nextValue, bool isolated) {
    scopes_.push_back({nextValue, isolated ? nextValue : scopes_.back().floor});
  }
  void popRegion() { scopes_.pop_back(); }
  // Value `id` (below the count given at construction) is defined in the current region.
  void define(uint64_t id) {
    info_[id] = {scopes_.back().first, static_cast<uint32_t>(scopes_.size() - 1)};
  }
  // Whether defined value `id` may be used here: its region is still open (not a sibling's
  // that has ended) and it is not outside an isolated region.
  bool isVisible(uint64_t id) const {
    const Info &info = info_[id];
    return info.depth < scopes_.size() && scopes_[info.depth].first == info.scopeFirst &&
           id >= scopes_.back().floor;
  }

private:
  struct Scope {
    uint64_t first; // the first value number of the region
    uint64_t floor; // values below this are hidden by an isolated region
  };
  struct Info {
    uint64_t scopeFirst = 0;
    uint32_t depth = 0;
  };
  std::vector<Scope> scopes_;
  std::vector<Info> info_;
};

// What a primitive read found.
enum class ReadStatus { Ok, Truncated, Malformed };

// Reads a LEB128 varint at `p` (not past `end`), advancing `p` on success. A varint of more
// than ten bytes, or one whose value does not fit 64 bits, is malformed.
inline ReadStatus readVarIntAt(const uint8_t *&p, const uint8_t *end, uint64_t &result) {
  uint64_t value = 0;
  const uint8_t *q = p;
  for (unsigned shift = 0; shift < 70; shift += 7) {
    if (q == end)
      return ReadStatus::Truncated;
    uint8_t byte = *q++;
    if (shift == 63 && (byte & 0x7e) != 0)
      return ReadStatus::Malformed;
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) {
      result = value;
      p = q;
      return ReadStatus::Ok;
    }
  }
  return ReadStatus::Malformed;
}

// Whether `v` is the sign extension of its own low `width` bits: the only form the writer
// produces for a value of that width (zero for width 0).
inline bool fitsSignedWidth(int64_t v, unsigned width) {
  if (width == 0)
    return v == 0;
  if (width >= 64)
    return true;
  int64_t lo = -(int64_t(1) << (width - 1));
  int64_t hi = (int64_t(1) << (width - 1)) - 1;
  return v >= lo && v <= hi;
}

} // namespace vyra::bytecode

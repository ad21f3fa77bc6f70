// The bytecode reader's state and primitives, shared by the reading of the tables
// (ReadTables.cpp) and of the operations (Reader.cpp). Private to the library.
#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "../LocationTable.h"
#include "../Parser/ParseLimits.h"
#include "Encoding.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/BytecodeOpInterface.h"

namespace vyra::bytecode {

using zelk::failure;
using zelk::LogicalResult;
using zelk::StringRef;
using zelk::success;

// A window of the buffer being read.
struct Cursor {
  const uint8_t *p;
  const uint8_t *end;
  size_t remaining() const { return static_cast<size_t>(end - p); }
  bool atEnd() const { return p == end; }
};

// How the entries of a table kind are encoded, resolved once per kind-name string.
enum class TypeKind : uint8_t {
  Unresolved,
  Integer,
  Float,
  Index,
  None,
  Vector,
  Tensor,
  Function,
  Text
};
enum class AttrKind : uint8_t {
  Unresolved,
  Integer,
  Float,
  String,
  Unit,
  Array,
  Dictionary,
  Type,
  FileLoc,
  UnknownLoc,
  Text
};

TypeKind classifyType(StringRef name);
AttrKind classifyAttr(StringRef name);
// Every kind the float type has; a value outside them is refused.
bool toFloatKind(uint64_t value, FloatType::Kind &kind);

class Reader;

// What a table entry's printed text takes: its levels of nesting and its attribute and type
// nodes (shared entries counted at every use), as the text parser would count them.
struct EntrySize {
  uint32_t depth = 0;
  bool location = false; // a location kind, which is no attribute value in text
  uint64_t nodes = 0;
};

// The reader handed to an operation's readProperties, over the bytes of its properties.
class PropertiesReader final : public DialectBytecodeReader {
public:
  explicit PropertiesReader(Reader &reader) : reader_(reader), cursor_{nullptr, nullptr} {}
  // Starts on the properties bytes of another operation.
  void reset(Cursor cursor) {
    cursor_ = cursor;
    reported_ = false;
  }

  VYRAContext *getContext() const override;
  InFlightDiagnostic emitError(StringRef message = {}) const override;
  LogicalResult readAttribute(Attribute &result) override;
  LogicalResult readOptionalAttribute(Attribute &result) override;
  LogicalResult readType(Type &result) override;
  LogicalResult readVarInt(uint64_t &result) override;
  LogicalResult readSignedVarInt(int64_t &result) override;
  LogicalResult readString(StringRef &result) override;
  LogicalResult readAPIntWithKnownWidth(unsigned width, zelk::APInt &result) override;

  using DialectBytecodeReader::readAttribute;
  using DialectBytecodeReader::readOptionalAttribute;
  using DialectBytecodeReader::readType;

  const Cursor &cursor() const { return cursor_; }
  bool reported() const { return reported_; }

private:
  // Notes that a failed read has reported.
  LogicalResult track(LogicalResult result) {
    if (zelk::failed(result))
      reported_ = true;
    return result;
  }

  Reader &reader_;
  Cursor cursor_;
  mutable bool reported_ = false;
};

class Reader {
public:
  Reader(StringRef buffer, VYRAContext *ctx, StringRef name)
      : begin_(reinterpret_cast<const uint8_t *>(buffer.data())), end_(begin_ + buffer.size()),
        ctx_(ctx), name_(name), locs_(ctx->getFileLineColLocTable()), propertiesReader_(*this) {}

  OwningOpRef<ModuleOp> read();

  VYRAContext *getContext() const { return ctx_; }
  // An error at the byte `at` of the buffer.
  InFlightDiagnostic error(const uint8_t *at) const {
    uint64_t column = static_cast<uint64_t>(at - begin_) + 1;
    unsigned col = column > std::numeric_limits<unsigned>::max()
                       ? std::numeric_limits<unsigned>::max()
                       : static_cast<unsigned>(column);
    return emitError(FileLineColLoc::get(ctx_, name_, 0, col));
  }

  // Primitive reads; each reports its own failure. `what` names the field in messages.
  LogicalResult readVarInt(Cursor &c, uint64_t &value, const char *what) {
    // Most varints are one or two bytes.
    if (c.p != c.end) {
      uint64_t low = *c.p;
      if (low < 0x80) {
        ++c.p;
        value = low;
        return success();
      }
      if (c.end - c.p >= 2 && c.p[1] < 0x80) {
        value = (low & 0x7f) | uint64_t(c.p[1]) << 7;
        c.p += 2;
        return success();
      }
    }
    return readLongVarInt(c, value, what);
  }
  LogicalResult readSignedVarInt(Cursor &c, int64_t &value, const char *what);
  // A count of items that take at least `minBytes` bytes each.
  LogicalResult readCount(Cursor &c, uint64_t &count, uint64_t minBytes, const char *what) {
    // A one-byte count that the rest of the window can hold.
    if (c.p != c.end && *c.p < 0x80 && uint64_t(*c.p) * minBytes < c.remaining()) {
      count = *c.p++;
      return success();
    }
    return readCountSlow(c, count, minBytes, what);
  }
  LogicalResult readU32(Cursor &c, unsigned &value, const char *what);
  LogicalResult readStringRef(Cursor &c, StringRef &s, uint64_t *indexOut = nullptr);
  // The references give the entry's size when `size` is given. Once the tables are read, each
  // reference counts the nodes its entry stands for against the budget of the file.
  LogicalResult readTypeRef(Cursor &c, Type &type, EntrySize *size = nullptr);
  // 0 for null, else the index plus one.
  LogicalResult readNullableAttrRef(Cursor &c, Attribute &attr, EntrySize *size = nullptr);
  LogicalResult readAttrRef(Cursor &c, Attribute &attr, EntrySize *size = nullptr);
  LogicalResult readAPInt(Cursor &c, unsigned width, zelk::APInt &value);
  // A nullable attribute reference of a property, which prints as an attribute of its own (only
  // a whole dictionary of them may take the one extra level of nesting).
  LogicalResult readPropertyAttr(Cursor &c, Attribute &attr);

private:
  // What readOp needs of an operation name, resolved once per name string.
  using RecordReader = zelk::LogicalResult (*)(DialectBytecodeReader &, OpaqueProperties);
  struct OpNameInfo {
    OperationName name;
    const BytecodeOpInterfaceConcept *bytecode; // null: no BytecodeOpInterface
    // The class's read of its record without a state, when the record fits the stack buffer.
    RecordReader readRecord;
    bool isolated; // regions isolated from above
  };
  LogicalResult readPropertyAttrSlow(Cursor &c, Attribute &attr);
  LogicalResult readCountSlow(Cursor &c, uint64_t &count, uint64_t minBytes, const char *what);
  LogicalResult readLongVarInt(Cursor &c, uint64_t &value, const char *what);
  LogicalResult readSection(Cursor &file, Cursor &section, const char *what);
  LogicalResult expectEnd(const Cursor &c, const char *what);
  LogicalResult readStrings(Cursor c);
  LogicalResult readTypes(Cursor c);
  LogicalResult readType(Cursor &c);
  LogicalResult readAttrs(Cursor c);
  LogicalResult readAttr(Cursor &c);
  LogicalResult readTextEntry(Cursor &c, StringRef kind, bool isType);
  LogicalResult readLocation(Cursor &c, LocationAttr &loc);
  LogicalResult readLocationSlow(Cursor &c, LocationAttr &loc);
  LogicalResult readOperationName(Cursor &c, const OpNameInfo *&info);
  // The name at string `index` (read at `at`), checked and resolved on its first use.
  LogicalResult resolveOperationName(const uint8_t *at, uint64_t index, const OpNameInfo *&info);
  // Hands the properties bytes to `read` and checks that it consumed them exactly.
  LogicalResult readPropertiesStream(Cursor props, const uint8_t *at, const OperationName &name,
                                     zelk::function_ref<LogicalResult(PropertiesReader &)> read);
  LogicalResult readOp(Cursor &c, Block *parent, unsigned depth);
  // The region count, when `flags` has regions (else 0).
  LogicalResult readRegionCount(Cursor &c, uint64_t flags, uint64_t &numRegions);
  // The rest of an operation whose properties the class reads into an OperationState, up to
  // its regions: the properties, the region count, then the operation made.
  LogicalResult readOpWithState(Cursor &c, uint64_t flags, Location loc, const OperationName &name,
                                const BytecodeOpInterfaceConcept *iface, Cursor props,
                                const uint8_t *propsAt, Operation *&op);
  // Reads an operation up to its regions, makes it (with empty regions) and appends it to
  // `parent`; `isolated` tells whether its regions are isolated from above.
  LogicalResult readOpWithoutRegions(Cursor &c, Block *parent, Operation *&op, bool &isolated);
  LogicalResult defineValue(const uint8_t *at, Value v) {
    if (nextValue_ >= values_.size())
      return tooManyValues(at);
    scopes_->define(nextValue_);
    values_[nextValue_++] = v;
    return success();
  }
  LogicalResult tooManyValues(const uint8_t *at);
  // Checks and counts a reference to an attribute entry (from a table or an operation).
  LogicalResult useAttr(const uint8_t *at, uint64_t index, EntrySize *size);
  LogicalResult countUse(const uint8_t *at, const EntrySize &size);
  // The reports of the references above, out of their inline paths. `kind` is "string",
  // "type" or "attribute".
  LogicalResult indexOutOfRange(const uint8_t *at, const char *kind, uint64_t index, size_t size);
  LogicalResult namesLocation(const uint8_t *at, uint64_t index);
  LogicalResult overBudget(const uint8_t *at);
  // Appends a table entry of `size` (its sub-elements' sizes combined), checking its depth.
  LogicalResult addEntry(const uint8_t *at, bool isType, EntrySize size, bool dictionary = false);

  const uint8_t *begin_;
  const uint8_t *end_;
  VYRAContext *ctx_;
  StringRef name_;

  std::vector<StringRef> strings_;
  std::vector<TypeKind> typeKinds_;
  std::vector<AttrKind> attrKinds_;
  std::vector<std::optional<OpNameInfo>> opNames_;
  std::vector<Type> types_;
  std::vector<Attribute> attrs_;
  std::vector<EntrySize> typeSizes_;
  std::vector<EntrySize> attrSizes_;
  bool countUses_ = false;
  uint64_t usedNodes_ = 0;
  uint64_t nodeBudget_ = 0;

  std::vector<Value> values_;
  // An operation's operands and result types while it is read.
  zelk::SmallVector<Value, 8> operands_;
  zelk::SmallVector<Type, 4> resultTypes_;
  uint64_t nextValue_ = 0;
  // What operands may name (set while the operations are read).
  ValueScopes *scopes_ = nullptr;

  // The file of the previous inline file location (string index and its interned name).
  uint64_t prevFile_ = UINT64_MAX;
  StringAttr prevFileAttr_;
  int64_t prevLine_ = 0;
  detail::FileLineColLocTable &locs_;
  // Handed to each operation's read of its properties, over that operation's bytes.
  PropertiesReader propertiesReader_;
};

inline LogicalResult Reader::readOperationName(Cursor &c, const OpNameInfo *&info) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "string index")))
    return failure();
  if (index < opNames_.size() && opNames_[index]) {
    info = &*opNames_[index];
    return success();
  }
  return resolveOperationName(at, index, info);
}

// Most locations are in the file of the previous one, a few lines from it, with a column below
// 128: two bytes, decoded here; the others take the full path.
inline LogicalResult Reader::readLocation(Cursor &c, LocationAttr &loc) {
  if (c.end - c.p >= 2 && (c.p[0] & 0x83) == kLocSameFile && c.p[1] < 0x80 &&
      prevFile_ != UINT64_MAX) {
    int64_t line = prevLine_ + zigzagDecode(c.p[0] >> 2);
    if (line >= 0 && line <= int64_t(std::numeric_limits<unsigned>::max())) {
      prevLine_ = line;
      loc = FileLineColLoc(locs_.get(prevFileAttr_, static_cast<unsigned>(line), c.p[1]));
      c.p += 2;
      return success();
    }
  }
  return readLocationSlow(c, loc);
}

// The primitive reads used for every operation, inline.
inline LogicalResult Reader::readSignedVarInt(Cursor &c, int64_t &value, const char *what) {
  uint64_t raw;
  if (zelk::failed(readVarInt(c, raw, what)))
    return failure();
  value = zigzagDecode(raw);
  return success();
}

inline LogicalResult Reader::readU32(Cursor &c, unsigned &value, const char *what) {
  const uint8_t *at = c.p;
  uint64_t raw;
  if (zelk::failed(readVarInt(c, raw, what)))
    return failure();
  if (raw > std::numeric_limits<unsigned>::max())
    return error(at) << what << " " << raw << " is too large";
  value = static_cast<unsigned>(raw);
  return success();
}

inline LogicalResult Reader::readStringRef(Cursor &c, StringRef &s, uint64_t *indexOut) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "string index")))
    return failure();
  if (index >= strings_.size())
    return indexOutOfRange(at, "string", index, strings_.size());
  s = strings_[index];
  if (indexOut)
    *indexOut = index;
  return success();
}

inline LogicalResult Reader::readTypeRef(Cursor &c, Type &type, EntrySize *size) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "type index")))
    return failure();
  if (index >= types_.size())
    return indexOutOfRange(at, "type", index, types_.size());
  type = types_[index];
  if (size)
    *size = typeSizes_[index];
  if (countUses_)
    return countUse(at, typeSizes_[index]);
  return success();
}

inline LogicalResult Reader::readNullableAttrRef(Cursor &c, Attribute &attr, EntrySize *size) {
  const uint8_t *at = c.p;
  uint64_t ref;
  if (zelk::failed(readVarInt(c, ref, "attribute reference")))
    return failure();
  if (ref == 0) {
    attr = Attribute();
    if (size)
      *size = EntrySize{1, false, 1};
    return success();
  }
  if (ref - 1 >= attrs_.size())
    return indexOutOfRange(at, "attribute", ref - 1, attrs_.size());
  attr = attrs_[ref - 1];
  return useAttr(at, ref - 1, size);
}

inline LogicalResult Reader::readAttrRef(Cursor &c, Attribute &attr, EntrySize *size) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "attribute index")))
    return failure();
  if (index >= attrs_.size())
    return indexOutOfRange(at, "attribute", index, attrs_.size());
  attr = attrs_[index];
  return useAttr(at, index, size);
}

// References to entries that are attribute values of a printable depth take the short way.
inline LogicalResult Reader::readPropertyAttr(Cursor &c, Attribute &attr) {
  const uint8_t *at = c.p;
  uint64_t ref;
  if (zelk::failed(readVarInt(c, ref, "attribute reference")))
    return failure();
  if (ref == 0) {
    attr = Attribute();
    return success();
  }
  if (ref - 1 < attrs_.size()) {
    const EntrySize &entry = attrSizes_[ref - 1];
    if (!entry.location && entry.depth <= detail::kMaxTextNesting) {
      attr = attrs_[ref - 1];
      return countUses_ ? countUse(at, entry) : success();
    }
  }
  c.p = at;
  return readPropertyAttrSlow(c, attr);
}

inline LogicalResult Reader::useAttr(const uint8_t *at, uint64_t index, EntrySize *size) {
  const EntrySize &entry = attrSizes_[index];
  if (entry.location)
    return namesLocation(at, index);
  if (size)
    *size = entry;
  if (countUses_)
    return countUse(at, entry);
  return success();
}

inline LogicalResult Reader::countUse(const uint8_t *at, const EntrySize &size) {
  usedNodes_ = detail::saturatingAdd(usedNodes_, size.nodes);
  if (usedNodes_ > nodeBudget_)
    return overBudget(at);
  return success();
}

} // namespace vyra::bytecode

// The bytecode reader. It trusts nothing in the file: every varint, length, count and index is
// checked against the bytes that remain and the tables read so far before it is used, so a
// damaged or truncated file ends in a diagnostic and a null result. Diagnostics point at a byte
// offset as "NAME:0:OFFSET+1".
#include <cstring>
#include <limits>

#include "Encoding.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {
namespace {

using namespace bytecode;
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

TypeKind classifyType(StringRef name) {
  if (name == IntegerType::name)
    return TypeKind::Integer;
  if (name == FloatType::name)
    return TypeKind::Float;
  if (name == IndexType::name)
    return TypeKind::Index;
  if (name == NoneType::name)
    return TypeKind::None;
  if (name == VectorType::name)
    return TypeKind::Vector;
  if (name == RankedTensorType::name)
    return TypeKind::Tensor;
  if (name == FunctionType::name)
    return TypeKind::Function;
  return TypeKind::Text;
}

AttrKind classifyAttr(StringRef name) {
  if (name == IntegerAttr::name)
    return AttrKind::Integer;
  if (name == FloatAttr::name)
    return AttrKind::Float;
  if (name == StringAttr::name)
    return AttrKind::String;
  if (name == UnitAttr::name)
    return AttrKind::Unit;
  if (name == ArrayAttr::name)
    return AttrKind::Array;
  if (name == DictionaryAttr::name)
    return AttrKind::Dictionary;
  if (name == TypeAttr::name)
    return AttrKind::Type;
  if (name == FileLineColLoc::name)
    return AttrKind::FileLoc;
  if (name == UnknownLoc::name)
    return AttrKind::UnknownLoc;
  return AttrKind::Text;
}

// Every kind the float type has; a value outside them is refused.
bool toFloatKind(uint64_t value, FloatType::Kind &kind) {
  if (value > std::numeric_limits<uint8_t>::max())
    return false;
  kind = static_cast<FloatType::Kind>(value);
  switch (kind) {
  case FloatType::Kind::BF16:
  case FloatType::Kind::F16:
  case FloatType::Kind::TF32:
  case FloatType::Kind::F32:
  case FloatType::Kind::F64:
  case FloatType::Kind::F80:
  case FloatType::Kind::F128:
  case FloatType::Kind::F8E4M3:
  case FloatType::Kind::F8E5M2:
    return true;
  }
  return false;
}

class Reader;

// The reader handed to an operation's readProperties, over the bytes of its properties.
class PropertiesReader : public DialectBytecodeReader {
public:
  PropertiesReader(Reader &reader, Cursor cursor) : reader_(reader), cursor_(cursor) {}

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
        ctx_(ctx), name_(name) {}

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
    // Most varints are one byte.
    if (c.p != c.end && *c.p < 0x80) {
      value = *c.p++;
      return success();
    }
    return readLongVarInt(c, value, what);
  }
  LogicalResult readSignedVarInt(Cursor &c, int64_t &value, const char *what);
  // A count of items that take at least `minBytes` bytes each.
  LogicalResult readCount(Cursor &c, uint64_t &count, uint64_t minBytes, const char *what);
  LogicalResult readU32(Cursor &c, unsigned &value, const char *what);
  LogicalResult readStringRef(Cursor &c, StringRef &s, uint64_t *indexOut = nullptr);
  LogicalResult readTypeRef(Cursor &c, Type &type);
  // 0 for null, else the index plus one.
  LogicalResult readNullableAttrRef(Cursor &c, Attribute &attr);
  LogicalResult readAttrRef(Cursor &c, Attribute &attr);
  LogicalResult readAPInt(Cursor &c, unsigned width, zelk::APInt &value);

private:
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
  LogicalResult readOperationName(Cursor &c, OperationName *&name);
  LogicalResult readOp(Cursor &c, Block *parent, unsigned depth);
  LogicalResult defineValue(const uint8_t *at, Value v);

  const uint8_t *begin_;
  const uint8_t *end_;
  VYRAContext *ctx_;
  StringRef name_;

  std::vector<StringRef> strings_;
  std::vector<TypeKind> typeKinds_;
  std::vector<AttrKind> attrKinds_;
  std::vector<std::optional<OperationName>> opNames_;
  std::vector<Type> types_;
  std::vector<Attribute> attrs_;

  std::vector<Value> values_;
  uint64_t nextValue_ = 0;
  // Operands that use a value defined later in the file, patched once everything is read.
  struct Fixup {
    Operation *op;
    unsigned operand;
    uint64_t value;
  };
  std::vector<Fixup> fixups_;

  uint64_t prevFile_ = UINT64_MAX;
  int64_t prevLine_ = 0;
};

//===----------------------------------------------------------------------===//
// Primitives
//===----------------------------------------------------------------------===//

LogicalResult Reader::readLongVarInt(Cursor &c, uint64_t &value, const char *what) {
  const uint8_t *at = c.p;
  switch (readVarIntAt(c.p, c.end, value)) {
  case ReadStatus::Ok:
    return success();
  case ReadStatus::Truncated:
    return error(at) << "unexpected end of bytecode while reading " << what;
  case ReadStatus::Malformed:
    return error(at) << "malformed varint while reading " << what;
  }
  return failure();
}

LogicalResult Reader::readSignedVarInt(Cursor &c, int64_t &value, const char *what) {
  uint64_t raw;
  if (zelk::failed(readVarInt(c, raw, what)))
    return failure();
  value = zigzagDecode(raw);
  return success();
}

LogicalResult Reader::readCount(Cursor &c, uint64_t &count, uint64_t minBytes, const char *what) {
  const uint8_t *at = c.p;
  if (zelk::failed(readVarInt(c, count, what)))
    return failure();
  if (count > std::numeric_limits<unsigned>::max() || count > c.remaining() / minBytes)
    return error(at) << "invalid " << what << " " << count << ": only " << c.remaining()
                     << " bytes remain";
  return success();
}

LogicalResult Reader::readU32(Cursor &c, unsigned &value, const char *what) {
  const uint8_t *at = c.p;
  uint64_t raw;
  if (zelk::failed(readVarInt(c, raw, what)))
    return failure();
  if (raw > std::numeric_limits<unsigned>::max())
    return error(at) << what << " " << raw << " is too large";
  value = static_cast<unsigned>(raw);
  return success();
}

LogicalResult Reader::readStringRef(Cursor &c, StringRef &s, uint64_t *indexOut) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "string index")))
    return failure();
  if (index >= strings_.size())
    return error(at) << "string index " << index << " out of range (" << strings_.size()
                     << " strings)";
  s = strings_[index];
  if (indexOut)
    *indexOut = index;
  return success();
}

LogicalResult Reader::readTypeRef(Cursor &c, Type &type) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "type index")))
    return failure();
  if (index >= types_.size())
    return error(at) << "type index " << index << " out of range (" << types_.size() << " types)";
  type = types_[index];
  return success();
}

LogicalResult Reader::readNullableAttrRef(Cursor &c, Attribute &attr) {
  const uint8_t *at = c.p;
  uint64_t ref;
  if (zelk::failed(readVarInt(c, ref, "attribute reference")))
    return failure();
  if (ref == 0) {
    attr = Attribute();
    return success();
  }
  if (ref - 1 >= attrs_.size())
    return error(at) << "attribute index " << (ref - 1) << " out of range (" << attrs_.size()
                     << " attributes)";
  attr = attrs_[ref - 1];
  return success();
}

LogicalResult Reader::readAttrRef(Cursor &c, Attribute &attr) {
  const uint8_t *at = c.p;
  uint64_t index;
  if (zelk::failed(readVarInt(c, index, "attribute index")))
    return failure();
  if (index >= attrs_.size())
    return error(at) << "attribute index " << index << " out of range (" << attrs_.size()
                     << " attributes)";
  attr = attrs_[index];
  return success();
}

LogicalResult Reader::readAPInt(Cursor &c, unsigned width, zelk::APInt &value) {
  const uint8_t *at = c.p;
  if (width <= 64) {
    int64_t v;
    if (zelk::failed(readSignedVarInt(c, v, "integer value")))
      return failure();
    if (!fitsSignedWidth(v, width))
      return error(at) << "integer value " << v << " does not fit in " << width << " bits";
    value = zelk::APInt(width, static_cast<uint64_t>(v), /*isSigned=*/true);
    return success();
  }
  uint64_t numWords = (uint64_t(width) + 63) / 64;
  if (numWords > c.remaining())
    return error(at) << "unexpected end of bytecode while reading a " << width
                     << "-bit integer value";
  zelk::SmallVector<uint64_t, 4> words;
  words.reserve(numWords);
  for (uint64_t i = 0; i < numWords; ++i) {
    uint64_t word;
    if (zelk::failed(readVarInt(c, word, "integer value")))
      return failure();
    words.push_back(word);
  }
  unsigned rem = width % 64;
  if (rem && (words.back() >> rem) != 0)
    return error(at) << "integer value does not fit in " << width << " bits";
  value = zelk::APInt(width, zelk::ArrayRef<uint64_t>(words));
  return success();
}

//===----------------------------------------------------------------------===//
// Container and tables
//===----------------------------------------------------------------------===//

LogicalResult Reader::readSection(Cursor &file, Cursor &section, const char *what) {
  const uint8_t *at = file.p;
  uint64_t length;
  if (zelk::failed(readVarInt(file, length, what)))
    return failure();
  if (length > file.remaining())
    return error(at) << "the " << what << " needs " << length << " bytes, but only "
                     << file.remaining() << " remain";
  section = Cursor{file.p, file.p + length};
  file.p += length;
  return success();
}

LogicalResult Reader::expectEnd(const Cursor &c, const char *what) {
  if (!c.atEnd())
    return error(c.p) << "unexpected data at the end of the " << what << " (" << c.remaining()
                      << (c.remaining() == 1 ? " byte)" : " bytes)");
  return success();
}

LogicalResult Reader::readStrings(Cursor c) {
  uint64_t count;
  if (zelk::failed(readCount(c, count, 1, "string count")))
    return failure();
  strings_.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t *at = c.p;
    uint64_t length;
    if (zelk::failed(readVarInt(c, length, "string length")))
      return failure();
    if (length > c.remaining())
      return error(at) << "string of " << length << " bytes but only " << c.remaining()
                       << " bytes remain";
    strings_.emplace_back(reinterpret_cast<const char *>(c.p), length);
    c.p += length;
  }
  typeKinds_.assign(strings_.size(), TypeKind::Unresolved);
  attrKinds_.assign(strings_.size(), AttrKind::Unresolved);
  opNames_.resize(strings_.size());
  return expectEnd(c, "string table");
}

LogicalResult Reader::readTypes(Cursor c) {
  uint64_t count;
  if (zelk::failed(readCount(c, count, 1, "type count")))
    return failure();
  types_.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    if (zelk::failed(readType(c)))
      return failure();
  return expectEnd(c, "type table");
}

// Reads the text of a kind without a builtin encoding and checks it gives that kind.
LogicalResult Reader::readTextEntry(Cursor &c, StringRef kind, bool isType) {
  const uint8_t *at = c.p;
  StringRef text;
  if (zelk::failed(readStringRef(c, text)))
    return failure();
  std::string parseError;
  Attribute attr;
  Type type;
  {
    ScopedDiagnosticHandler capture(ctx_, [&](Diagnostic &diag) {
      if (parseError.empty() && diag.getSeverity() == DiagnosticSeverity::Error)
        parseError = diag.str();
      return success();
    });
    std::string source = text.str(); // the parser gets a terminated copy
    if (isType)
      type = parseType(source, ctx_);
    else
      attr = parseAttribute(source, ctx_);
  }
  const char *noun = isType ? "type" : "attribute";
  if (isType ? !type : !attr)
    return error(at) << "cannot read " << noun << " '" << text << "': " << parseError;
  StringRef actual =
      isType ? type.getAbstractType().getName() : attr.getAbstractAttribute().getName();
  if (actual != kind)
    return error(at) << noun << " '" << text << "' is of kind '" << actual << "', expected '"
                     << kind << "'";
  if (isType)
    types_.push_back(type);
  else
    attrs_.push_back(attr);
  return success();
}

LogicalResult Reader::readType(Cursor &c) {
  const uint8_t *at = c.p;
  StringRef kindName;
  uint64_t kindIndex;
  if (zelk::failed(readStringRef(c, kindName, &kindIndex)))
    return failure();
  TypeKind &kind = typeKinds_[kindIndex];
  if (kind == TypeKind::Unresolved)
    kind = classifyType(kindName);
  at = c.p;
  switch (kind) {
  case TypeKind::Unresolved:
    break;
  case TypeKind::Integer: {
    uint64_t packed;
    if (zelk::failed(readVarInt(c, packed, "integer type")))
      return failure();
    uint64_t width = packed >> 2, signedness = packed & 3;
    if (width > IntegerType::kMaxWidth || signedness > uint64_t(IntegerType::Unsigned))
      return error(at) << "invalid integer type (width " << width << ", signedness " << signedness
                       << ")";
    types_.push_back(IntegerType::get(ctx_, static_cast<unsigned>(width),
                                      static_cast<IntegerType::SignednessSemantics>(signedness)));
    return success();
  }
  case TypeKind::Float: {
    uint64_t raw;
    FloatType::Kind fk;
    if (zelk::failed(readVarInt(c, raw, "float type")))
      return failure();
    if (!toFloatKind(raw, fk))
      return error(at) << "invalid float type kind " << raw;
    types_.push_back(FloatType::get(ctx_, fk));
    return success();
  }
  case TypeKind::Index:
    types_.push_back(IndexType::get(ctx_));
    return success();
  case TypeKind::None:
    types_.push_back(NoneType::get(ctx_));
    return success();
  case TypeKind::Vector:
  case TypeKind::Tensor: {
    bool isVector = kind == TypeKind::Vector;
    uint64_t rank;
    if (zelk::failed(readCount(c, rank, 1, "rank")))
      return failure();
    zelk::SmallVector<int64_t, 4> shape;
    for (uint64_t i = 0; i < rank; ++i) {
      const uint8_t *dimAt = c.p;
      int64_t dim;
      if (zelk::failed(readSignedVarInt(c, dim, "dimension")))
        return failure();
      bool valid = isVector ? dim > 0 : (dim >= 0 || dim == ShapedType::kDynamic);
      if (!valid)
        return error(dimAt) << "invalid dimension " << dim;
      shape.push_back(dim);
    }
    zelk::SmallVector<bool, 4> scalable;
    if (isVector) {
      const uint8_t *flagAt = c.p;
      uint64_t hasScalable;
      if (zelk::failed(readVarInt(c, hasScalable, "scalable flags")))
        return failure();
      if (hasScalable > 1)
        return error(flagAt) << "invalid scalable flags marker " << hasScalable;
      if (hasScalable) {
        if (rank > c.remaining())
          return error(c.p) << "unexpected end of bytecode while reading scalable flags";
        for (uint64_t i = 0; i < rank; ++i) {
          uint8_t flag = *c.p;
          if (flag > 1)
            return error(c.p) << "invalid scalable flag " << unsigned(flag);
          ++c.p;
          scalable.push_back(flag != 0);
        }
      }
    }
    Type element;
    if (zelk::failed(readTypeRef(c, element)))
      return failure();
    // Any element type is safe to build; checking what makes sense is the verifier's job.
    if (isVector)
      types_.push_back(VectorType::get(shape, element, scalable));
    else
      types_.push_back(RankedTensorType::get(shape, element));
    return success();
  }
  case TypeKind::Function: {
    zelk::SmallVector<Type, 4> inputs, results;
    for (auto *list : {&inputs, &results}) {
      uint64_t n;
      if (zelk::failed(readCount(c, n, 1, "function type arity")))
        return failure();
      for (uint64_t i = 0; i < n; ++i) {
        Type t;
        if (zelk::failed(readTypeRef(c, t)))
          return failure();
        list->push_back(t);
      }
    }
    types_.push_back(FunctionType::get(ctx_, inputs, results));
    return success();
  }
  case TypeKind::Text:
    return readTextEntry(c, kindName, /*isType=*/true);
  }
  return error(at) << "invalid type kind";
}

LogicalResult Reader::readAttrs(Cursor c) {
  uint64_t count;
  if (zelk::failed(readCount(c, count, 1, "attribute count")))
    return failure();
  attrs_.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    if (zelk::failed(readAttr(c)))
      return failure();
  return expectEnd(c, "attribute table");
}

LogicalResult Reader::readAttr(Cursor &c) {
  StringRef kindName;
  uint64_t kindIndex;
  if (zelk::failed(readStringRef(c, kindName, &kindIndex)))
    return failure();
  AttrKind &kind = attrKinds_[kindIndex];
  if (kind == AttrKind::Unresolved)
    kind = classifyAttr(kindName);
  const uint8_t *at = c.p;
  switch (kind) {
  case AttrKind::Unresolved:
    break;
  case AttrKind::Integer: {
    Type type;
    if (zelk::failed(readTypeRef(c, type)))
      return failure();
    unsigned width;
    if (auto integer = dyn_cast<IntegerType>(type))
      width = integer.getWidth();
    else if (isa<IndexType>(type))
      width = 64;
    else
      return error(at) << "invalid type " << type << " of an integer attribute";
    zelk::APInt value;
    if (zelk::failed(readAPInt(c, width, value)))
      return failure();
    attrs_.push_back(IntegerAttr::get(type, value));
    return success();
  }
  case AttrKind::Float: {
    Type type;
    if (zelk::failed(readTypeRef(c, type)))
      return failure();
    if (!isa<FloatType>(type))
      return error(at) << "invalid type " << type << " of a float attribute";
    if (c.remaining() < 8)
      return error(c.p) << "unexpected end of bytecode while reading a float value";
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= uint64_t(c.p[i]) << (8 * i);
    c.p += 8;
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    attrs_.push_back(FloatAttr::get(type, value));
    return success();
  }
  case AttrKind::String: {
    StringRef s;
    if (zelk::failed(readStringRef(c, s)))
      return failure();
    attrs_.push_back(StringAttr::get(ctx_, s));
    return success();
  }
  case AttrKind::Unit:
    attrs_.push_back(UnitAttr::get(ctx_));
    return success();
  case AttrKind::Array: {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 1, "array size")))
      return failure();
    zelk::SmallVector<Attribute, 8> elements;
    elements.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
      Attribute element;
      if (zelk::failed(readNullableAttrRef(c, element)))
        return failure();
      elements.push_back(element);
    }
    attrs_.push_back(ArrayAttr::get(ctx_, elements));
    return success();
  }
  case AttrKind::Dictionary: {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 2, "dictionary size")))
      return failure();
    zelk::SmallVector<NamedAttribute, 8> entries;
    entries.reserve(n);
    StringRef prev;
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t *nameAt = c.p;
      StringRef name;
      Attribute value;
      if (zelk::failed(readStringRef(c, name)))
        return failure();
      if (i > 0 && !(prev < name))
        return error(nameAt) << "dictionary entry '" << name << "' is out of order";
      if (zelk::failed(readNullableAttrRef(c, value)))
        return failure();
      entries.push_back(NamedAttribute(StringAttr::get(ctx_, name), value));
      prev = name;
    }
    attrs_.push_back(DictionaryAttr::getWithSorted(ctx_, entries));
    return success();
  }
  case AttrKind::Type: {
    Type type;
    if (zelk::failed(readTypeRef(c, type)))
      return failure();
    attrs_.push_back(TypeAttr::get(type));
    return success();
  }
  case AttrKind::FileLoc: {
    StringRef file;
    unsigned line, col;
    if (zelk::failed(readStringRef(c, file)) || zelk::failed(readU32(c, line, "line")) ||
        zelk::failed(readU32(c, col, "column")))
      return failure();
    attrs_.push_back(FileLineColLoc::get(ctx_, file, line, col));
    return success();
  }
  case AttrKind::UnknownLoc:
    attrs_.push_back(UnknownLoc::get(ctx_));
    return success();
  case AttrKind::Text:
    return readTextEntry(c, kindName, /*isType=*/false);
  }
  return error(at) << "invalid attribute kind";
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

LogicalResult Reader::readLocation(Cursor &c, LocationAttr &loc) {
  const uint8_t *at = c.p;
  uint64_t code;
  if (zelk::failed(readVarInt(c, code, "location")))
    return failure();
  uint64_t rest = code >> 2;
  switch (code & 3) {
  case kLocUnknown:
    if (rest != 0)
      return error(at) << "invalid location code " << code;
    loc = UnknownLoc::get(ctx_);
    return success();
  case kLocSameFile:
  case kLocNewFile: {
    int64_t line;
    if ((code & 3) == kLocSameFile) {
      if (prevFile_ == UINT64_MAX)
        return error(at) << "location refers to a previous file, but there is none";
      int64_t delta = zigzagDecode(rest);
      if (delta < -prevLine_ || delta > int64_t(std::numeric_limits<unsigned>::max()) - prevLine_)
        return error(at) << "invalid location line";
      line = prevLine_ + delta;
    } else {
      if (rest >= strings_.size())
        return error(at) << "string index " << rest << " out of range (" << strings_.size()
                         << " strings)";
      prevFile_ = rest;
      unsigned l;
      if (zelk::failed(readU32(c, l, "line")))
        return failure();
      line = l;
    }
    unsigned col;
    if (zelk::failed(readU32(c, col, "column")))
      return failure();
    prevLine_ = line;
    loc = FileLineColLoc::get(ctx_, strings_[prevFile_], static_cast<unsigned>(line), col);
    return success();
  }
  case kLocAttr: {
    if (rest >= attrs_.size())
      return error(at) << "attribute index " << rest << " out of range (" << attrs_.size()
                       << " attributes)";
    loc = dyn_cast<LocationAttr>(attrs_[rest]);
    if (!loc)
      return error(at) << "expected a location, but got: " << attrs_[rest];
    return success();
  }
  }
  return failure();
}

LogicalResult Reader::readOperationName(Cursor &c, OperationName *&name) {
  const uint8_t *at = c.p;
  StringRef text;
  uint64_t index;
  if (zelk::failed(readStringRef(c, text, &index)))
    return failure();
  std::optional<OperationName> &cached = opNames_[index];
  if (!cached) {
    if (text.empty())
      return error(at) << "invalid operation name ''";
    OperationName opName(text, ctx_);
    if (!opName.isRegistered() && !ctx_->allowsUnregisteredDialects())
      return error(at) << "operation '" << text
                       << "' is not registered (unregistered operations are not allowed)";
    cached = opName;
  }
  name = &*cached;
  return success();
}

LogicalResult Reader::defineValue(const uint8_t *at, Value v) {
  if (nextValue_ >= values_.size())
    return error(at) << "more values are defined than the " << values_.size() << " declared";
  values_[nextValue_++] = v;
  return success();
}

LogicalResult Reader::readOp(Cursor &c, Block *parent, unsigned depth) {
  const uint8_t *opAt = c.p;
  if (depth >= kMaxOpNesting)
    return error(opAt) << "operations are nested deeper than " << kMaxOpNesting << " levels";
  OperationName *name;
  if (zelk::failed(readOperationName(c, name)))
    return failure();
  const uint8_t *at = c.p;
  uint64_t flags;
  if (zelk::failed(readVarInt(c, flags, "operation flags")))
    return failure();
  uint64_t propsKind = (flags & kOpPropertiesMask) >> kOpPropertiesShift;
  if ((flags & ~uint64_t(kOpAllFlags)) || propsKind > uint64_t(PropertiesKind::Attribute))
    return error(at) << "invalid operation flags " << flags;
  LocationAttr loc;
  if (zelk::failed(readLocation(c, loc)))
    return failure();

  OperationState state{Location(loc), *name};
  zelk::SmallVector<std::pair<unsigned, uint64_t>, 2> forward;
  uint64_t base = nextValue_;
  if (flags & kOpHasOperands) {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 1, "operand count")))
      return failure();
    for (uint64_t i = 0; i < n; ++i) {
      at = c.p;
      int64_t rel;
      if (zelk::failed(readSignedVarInt(c, rel, "operand")))
        return failure();
      // `rel` counts back from the last value defined before this operation.
      uint64_t id;
      bool valid;
      if (rel >= 0) {
        valid = uint64_t(rel) < base;
        id = base - 1 - uint64_t(rel);
      } else {
        uint64_t ahead = uint64_t(-(rel + 1)); // distance past the last defined value, minus 1
        valid = ahead < values_.size() - base;
        id = base + ahead;
      }
      if (!valid)
        return error(at) << "operand refers to an undefined value";
      if (id < nextValue_) {
        state.operands.push_back(values_[id]);
      } else {
        forward.push_back({static_cast<unsigned>(i), id});
        state.operands.push_back(Value());
      }
    }
  }
  if (flags & kOpHasResults) {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 1, "result count")))
      return failure();
    for (uint64_t i = 0; i < n; ++i) {
      Type type;
      if (zelk::failed(readTypeRef(c, type)))
        return failure();
      state.types.push_back(type);
    }
  }
  DictionaryAttr attrs;
  if (flags & kOpHasAttrs) {
    at = c.p;
    Attribute attr;
    if (zelk::failed(readAttrRef(c, attr)))
      return failure();
    attrs = dyn_cast<DictionaryAttr>(attr);
    if (!attrs)
      return error(at) << "expected a dictionary of attributes, but got: " << attr;
  }
  const uint8_t *propsAt = c.p;
  Attribute propsAttr;
  if (propsKind == uint64_t(PropertiesKind::Stream)) {
    uint64_t length;
    if (zelk::failed(readCount(c, length, 1, "properties length")))
      return failure();
    Cursor props{c.p, c.p + length};
    c.p += length;
    const BytecodeOpInterfaceConcept *iface =
        name->isRegistered() ? name->getInterface<BytecodeOpInterface>() : nullptr;
    if (!iface)
      return error(propsAt) << "operation '" << name->getStringRef()
                            << "' has no bytecode encoding of properties";
    PropertiesReader reader(*this, props);
    if (zelk::failed(iface->readProperties(reader, state))) {
      if (!reader.reported())
        return error(propsAt) << "cannot read the properties of '" << name->getStringRef() << "'";
      return failure();
    }
    if (!reader.cursor().atEnd())
      return error(reader.cursor().p)
             << "unexpected data at the end of the properties of '" << name->getStringRef() << "' ("
             << reader.cursor().remaining()
             << (reader.cursor().remaining() == 1 ? " byte)" : " bytes)");
  } else if (propsKind == uint64_t(PropertiesKind::Attribute)) {
    if (zelk::failed(readAttrRef(c, propsAttr)))
      return failure();
  }
  uint64_t numRegions = 0;
  if (flags & kOpHasRegions) {
    at = c.p;
    if (zelk::failed(readVarInt(c, numRegions, "region count")))
      return failure();
    if (numRegions == 0 || numRegions > kMaxRegions)
      return error(at) << "invalid region count " << numRegions;
  }
  for (uint64_t i = 0; i < numRegions; ++i)
    state.addRegion();

  Operation *op = Operation::create(state);
  parent->push_back(op);
  if (attrs)
    op->setDiscardableAttrs(attrs);
  if (propsAttr) {
    auto emitPropsError = [&]() -> InFlightDiagnostic {
      return error(propsAt) << "invalid properties of '" << name->getStringRef() << "': ";
    };
    if (zelk::failed(op->setPropertiesFromAttribute(propsAttr, emitPropsError)))
      return failure();
  }
  for (auto [operand, id] : forward)
    fixups_.push_back({op, operand, id});
  for (unsigned i = 0, e = op->getNumResults(); i < e; ++i)
    if (zelk::failed(defineValue(opAt, op->getResult(i))))
      return failure();

  for (uint64_t r = 0; r < numRegions; ++r) {
    Region &region = op->getRegion(static_cast<unsigned>(r));
    uint64_t numBlocks;
    // A block takes at least its argument and operation counts.
    if (zelk::failed(readCount(c, numBlocks, 2, "block count")))
      return failure();
    for (uint64_t b = 0; b < numBlocks; ++b) {
      Block *block = region.emplaceBlock();
      uint64_t numArgs;
      if (zelk::failed(readCount(c, numArgs, 2, "block argument count")))
        return failure();
      for (uint64_t a = 0; a < numArgs; ++a) {
        at = c.p;
        Type type;
        LocationAttr argLoc;
        if (zelk::failed(readTypeRef(c, type)) || zelk::failed(readLocation(c, argLoc)))
          return failure();
        if (zelk::failed(defineValue(at, block->addArgument(type, Location(argLoc)))))
          return failure();
      }
      uint64_t numOps;
      if (zelk::failed(readCount(c, numOps, 3, "operation count")))
        return failure();
      for (uint64_t o = 0; o < numOps; ++o)
        if (zelk::failed(readOp(c, block, depth + 1)))
          return failure();
    }
  }
  return success();
}

OwningOpRef<ModuleOp> Reader::read() {
  Cursor file{begin_, end_};
  if (file.remaining() < kBytecodeMagic.size() ||
      std::memcmp(file.p, kBytecodeMagic.data(), kBytecodeMagic.size()) != 0) {
    error(file.p) << "not a bytecode file (missing \"" << kBytecodeMagic << "\" magic)";
    return nullptr;
  }
  file.p += kBytecodeMagic.size();
  const uint8_t *at = file.p;
  uint64_t version;
  if (zelk::failed(readVarInt(file, version, "the version")))
    return nullptr;
  if (version != kBytecodeVersion) {
    error(at) << "unsupported bytecode version " << version << " (expected " << kBytecodeVersion
              << ")";
    return nullptr;
  }
  Cursor strings, types, attrs, ops;
  if (zelk::failed(readSection(file, strings, "string table section")) ||
      zelk::failed(readSection(file, types, "type table section")) ||
      zelk::failed(readSection(file, attrs, "attribute table section")) ||
      zelk::failed(readSection(file, ops, "operations section")) ||
      zelk::failed(expectEnd(file, "file")))
    return nullptr;
  if (zelk::failed(readStrings(strings)) || zelk::failed(readTypes(types)) ||
      zelk::failed(readAttrs(attrs)))
    return nullptr;

  uint64_t numValues;
  if (zelk::failed(readCount(ops, numValues, 1, "value count")))
    return nullptr;
  values_.assign(numValues, Value());
  // Owns what has been read until it is complete; destroying it frees a partial read.
  Block holder;
  if (zelk::failed(readOp(ops, &holder, 0)) || zelk::failed(expectEnd(ops, "operations section")))
    return nullptr;
  if (nextValue_ != values_.size()) {
    error(ops.p) << values_.size() << " values are declared but " << nextValue_ << " are defined";
    return nullptr;
  }
  for (const Fixup &fixup : fixups_)
    fixup.op->setOperand(fixup.operand, values_[fixup.value]);

  Operation *root = &holder.front();
  holder.remove(root);
  if (isa<ModuleOp>(root)) {
    if (root->getNumRegions() != 1 || root->getRegion(0).getNumBlocks() != 1) {
      error(begin_) << "the top-level module must have one region with one block";
      root->destroy();
      return nullptr;
    }
    return OwningOpRef<ModuleOp>(ModuleOp(root));
  }
  ModuleOp module = ModuleOp::create(UnknownLoc::get(ctx_));
  module.getBody()->push_back(root);
  return OwningOpRef<ModuleOp>(module);
}

//===----------------------------------------------------------------------===//
// PropertiesReader
//===----------------------------------------------------------------------===//

VYRAContext *PropertiesReader::getContext() const { return reader_.getContext(); }

InFlightDiagnostic PropertiesReader::emitError(StringRef message) const {
  reported_ = true;
  return reader_.error(cursor_.p) << message;
}

LogicalResult PropertiesReader::readAttribute(Attribute &result) {
  const uint8_t *at = cursor_.p;
  if (zelk::failed(track(reader_.readNullableAttrRef(cursor_, result))))
    return failure();
  if (!result)
    return track(reader_.error(at) << "expected an attribute, but it is absent");
  return success();
}

LogicalResult PropertiesReader::readOptionalAttribute(Attribute &result) {
  return track(reader_.readNullableAttrRef(cursor_, result));
}

LogicalResult PropertiesReader::readType(Type &result) {
  return track(reader_.readTypeRef(cursor_, result));
}

LogicalResult PropertiesReader::readVarInt(uint64_t &result) {
  return track(reader_.readVarInt(cursor_, result, "an integer"));
}

LogicalResult PropertiesReader::readSignedVarInt(int64_t &result) {
  return track(reader_.readSignedVarInt(cursor_, result, "an integer"));
}

LogicalResult PropertiesReader::readString(StringRef &result) {
  return track(reader_.readStringRef(cursor_, result));
}

LogicalResult PropertiesReader::readAPIntWithKnownWidth(unsigned width, zelk::APInt &result) {
  return track(reader_.readAPInt(cursor_, width, result));
}

} // namespace

OwningOpRef<ModuleOp> readBytecodeFile(zelk::StringRef buffer, VYRAContext *ctx,
                                       zelk::StringRef bufferName) {
  return Reader(buffer, ctx, bufferName).read();
}

} // namespace vyra

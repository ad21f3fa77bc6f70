// The bytecode reader: primitives and the string, type and attribute tables. Every varint,
// length, count and index is checked against the bytes that remain and the tables read so far
// before it is used.
#include <algorithm>
#include <cstring>
#include <limits>

#include "Reader.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra::bytecode {

// Maps a kind name from the string table to the case readType switches on. readType keeps the
// answer in typeKinds_ under the name's string index, so the comparisons run at the first use of
// an index and not for each entry. A name that matches no builtin kind is not an error here: it
// becomes Text, and readTextEntry then checks it against what the entry's text parses to.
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

// The attribute counterpart of classifyType, with its answers kept in attrKinds_ by readAttr. A
// location kind other than the two listed here falls to Text like any kind without a builtin
// encoding.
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

// The range is tested before the cast, since a narrowing cast could turn 256 + k into the valid
// kind k. The switch then refuses numbers inside the byte range that name no listed kind. On a
// false result `kind` may already hold the refused value, so callers must not use it.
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

//===----------------------------------------------------------------------===//
// Primitives
//===----------------------------------------------------------------------===//

LogicalResult Reader::readLongVarInt(Cursor &c, uint64_t &value, const char *what) {
  // readVarIntAt moves c.p and writes `value` on success alone, so after a failure the cursor
  // still stands at the start of the varint, which is also where the diagnostic points.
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

// `kind` serves as the noun and, with an "s" added, as its plural: kind "type", index 7 and size 5
// give "type index 7 out of range (5 types)". The diagnostic converts to failure, so a caller can
// return this call directly.
LogicalResult Reader::indexOutOfRange(const uint8_t *at, const char *kind, uint64_t index,
                                      size_t size) {
  return error(at) << kind << " index " << index << " out of range (" << size << " " << kind
                   << "s)";
}

LogicalResult Reader::namesLocation(const uint8_t *at, uint64_t index) {
  return error(at) << "attribute index " << index
                   << " names a location, which is not an attribute value";
}

// An entry may refer to an earlier one several times, so a short table can stand for a huge text.
// If each array holds the previous entry twice, the nodes go 1, 3, 7 and so on, which is more than
// a billion after 30 levels. The budget is set in read() after the tables are read, so it bounds
// what the operations refer to.
LogicalResult Reader::overBudget(const uint8_t *at) {
  return error(at) << "shared attributes and types expand too much: the operations refer to "
                      "more than "
                   << nodeBudget_ << " of them";
}

// Reads a count and bounds it before a caller reserves memory or loops by it. Each counted item
// takes at least `minBytes` bytes, so a larger count cannot be genuine: a count of 5 with
// `minBytes` 2 needs 10 bytes and is refused when 9 remain after the count itself. A caller that
// passes too large a `minBytes` would refuse valid files.
LogicalResult Reader::readCountSlow(Cursor &c, uint64_t &count, uint64_t minBytes,
                                    const char *what) {
  const uint8_t *at = c.p;
  if (zelk::failed(readVarInt(c, count, what)))
    return failure();
  // `minBytes` is small, so the product cannot overflow for a count below 2^32.
  if (count > std::numeric_limits<unsigned>::max() || count * minBytes > c.remaining())
    return error(at) << "invalid " << what << " " << count << ": only " << c.remaining()
                     << " bytes remain";
  return success();
}

// The inverse of ByteWriter::writeAPInt. The width is not in the stream, so the caller must pass
// the one the value was written with: it decides between one signed varint and a row of words. An
// 8-bit value with all bits set is -1 and is stored as the zigzag varint 1.
LogicalResult Reader::readAPInt(Cursor &c, unsigned width, zelk::APInt &value) {
  const uint8_t *at = c.p;
  if (width <= 64) {
    int64_t v;
    if (zelk::failed(readSignedVarInt(c, v, "integer value")))
      return failure();
    // Keeps one encoding for each value. For 8 bits the range is -128 to 127, so 200 is refused
    // although its bits would fit: the writer stores that bit pattern as -56.
    if (!fitsSignedWidth(v, width))
      return error(at) << "integer value " << v << " does not fit in " << width << " bits";
    value = zelk::APInt(width, static_cast<uint64_t>(v), /*isSigned=*/true);
    return success();
  }
  // The width is widened before 63 is added, so the sum cannot wrap. 65 bits and 128 bits both
  // give 2 words. Each word takes at least one byte, so the check that follows also bounds the
  // memory reserved below.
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
  // The top word must be cut to the width and not sign-extended, unlike the narrow form. For 70
  // bits `rem` is 6, so the top word must be below 64, and -1 has 63 there. When `rem` is 0 the
  // test is skipped, because a shift by 0 would refuse every nonzero top word of a full-width
  // value.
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
  // Kept from before the length is read, so the diagnostic points at the length and not at the
  // section's first byte.
  const uint8_t *at = file.p;
  uint64_t length;
  if (zelk::failed(readVarInt(file, length, what)))
    return failure();
  if (length > file.remaining())
    return error(at) << "the " << what << " needs " << length << " bytes, but only "
                     << file.remaining() << " remain";
  // The section gets a cursor over exactly its own bytes, so its reader cannot run into the next
  // section. The length was compared with the bytes that remain, which avoids forming a pointer
  // past the end. `file` then stands at the next section's length.
  section = Cursor{file.p, file.p + length};
  file.p += length;
  return success();
}

// Refuses bytes left over once the declared content is read. It is used for the tables, the
// operations section and the whole file, so unread data in one of them makes the read fail instead
// of being dropped.
LogicalResult Reader::expectEnd(const Cursor &c, const char *what) {
  if (!c.atEnd())
    return error(c.p) << "unexpected data at the end of the " << what << " (" << c.remaining()
                      << (c.remaining() == 1 ? " byte)" : " bytes)");
  return success();
}

// Must run before the other tables, whose entries name their kinds, texts and names by string
// index. An empty string still takes its length byte, hence the minimum of one byte per string.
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
  // These three caches run parallel to strings_ and are filled at the first use of an index by
  // readType, readAttr and resolveOperationName. They are sized after the loop, when the number of
  // strings is final, so references and pointers into them stay valid while the rest is read.
  typeKinds_.assign(strings_.size(), TypeKind::Unresolved);
  attrKinds_.assign(strings_.size(), AttrKind::Unresolved);
  opNames_.resize(strings_.size());
  return expectEnd(c, "string table");
}

// Entries are appended in file order, and a reference inside an entry is checked against the
// entries read so far. A type can therefore be built from earlier types but not from itself or a
// later one, which rules out cycles.
LogicalResult Reader::readTypes(Cursor c) {
  uint64_t count;
  if (zelk::failed(readCount(c, count, 1, "type count")))
    return failure();
  types_.reserve(count);
  typeSizes_.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    if (zelk::failed(readType(c)))
      return failure();
  return expectEnd(c, "type table");
}

// Reads the text of a kind without a builtin encoding and checks it gives that kind.
LogicalResult Reader::readTextEntry(Cursor &c, StringRef kind, bool isType) {
  // The text is named by string index, so this is the offset of that index within the entry. It
  // serves the diagnostics and the nesting check at the end.
  const uint8_t *at = c.p;
  StringRef text;
  if (zelk::failed(readStringRef(c, text)))
    return failure();
  std::string parseError;
  Attribute attr;
  Type type;
  detail::TextSize textSize;
  {
    // Takes the parser's diagnostics and keeps the first error, so that a failure is reported
    // once, below, with a byte offset in the bytecode. The block ends the handler's life before
    // that report; otherwise the handler would take the reader's own diagnostic as well.
    ScopedDiagnosticHandler capture(ctx_, [&](Diagnostic &diag) {
      if (parseError.empty() && diag.getSeverity() == DiagnosticSeverity::Error)
        parseError = diag.str();
      return success();
    });
    std::string source = text.str(); // the parser gets a terminated copy
    if (isType)
      type = detail::parseTypeMeasured(source, ctx_, textSize);
    else
      attr = detail::parseAttributeMeasured(source, ctx_, Type(), textSize);
  }
  const char *noun = isType ? "type" : "attribute";
  if (isType ? !type : !attr)
    return error(at) << "cannot read " << noun << " '" << quotedInput(text) << "': " << parseError;
  StringRef actual =
      isType ? type.getAbstractType().getName() : attr.getAbstractAttribute().getName();
  // The kind name and the text are stored separately, so they may disagree. Text that parses to a
  // builtin type under another kind's name is refused here, even though the parse succeeded.
  if (actual != kind)
    return error(at) << noun << " '" << quotedInput(text) << "' is of kind '" << actual
                     << "', expected '" << quotedInput(kind) << "'";
  if (isType)
    types_.push_back(type);
  else
    attrs_.push_back(attr);
  // The size comes from the parser, as this entry's parts are in its text and not in table
  // references that could be added up.
  return addEntry(at, isType, EntrySize{textSize.depth, false, textSize.nodes});
}

// The size of an entry over sub-elements of `children` (combined with `combine`).
static EntrySize above(EntrySize children) {
  // The entry itself adds one level and one node: a vector over an element of depth 1 with 1 node
  // has depth 2 with 2 nodes. The addition saturates, because a wrapped sum would look small and
  // pass the budget.
  return EntrySize{children.depth + 1, false, detail::saturatingAdd(children.nodes, 1)};
}
// Depth takes the deepest child and nodes add up: children (1, 1) and (2, 2) give (2, 3), and
// above() then gives (3, 4). A child named twice counts twice, since the printed text would repeat
// it.
static void combine(EntrySize &acc, const EntrySize &child) {
  acc.depth = std::max(acc.depth, child.depth);
  acc.nodes = detail::saturatingAdd(acc.nodes, child.nodes);
}

// Each reader pushes its value first and then calls this once, which keeps the size table parallel
// to the value table. A path that pushes a value without this call would shift the size of every
// later entry.
LogicalResult Reader::addEntry(const uint8_t *at, bool isType, EntrySize size, bool dictionary) {
  (isType ? typeSizes_ : attrSizes_).push_back(size);
  // A dictionary may be one level deeper: as the attribute dictionary or the properties of an
  // operation, text writes it without a level of its own. Anywhere else its user exceeds the
  // limit (a table entry above it, or a property read).
  if (size.depth > detail::kMaxTextNesting + (dictionary ? 1 : 0))
    return error(at) << "nesting too deep: more than " << detail::kMaxTextNesting << " levels";
  return success();
}

// An entry is the string index of its kind name followed by a body that depends on the kind. Each
// successful path pushes exactly one type and ends in addEntry, directly or through readTextEntry.
LogicalResult Reader::readType(Cursor &c) {
  const uint8_t *at = c.p;
  const uint8_t *entryAt = c.p;
  EntrySize children;
  StringRef kindName;
  uint64_t kindIndex = 0;
  if (zelk::failed(readStringRef(c, kindName, &kindIndex)))
    return failure();
  // A reference into the cache, so the classification below is stored for later entries that use
  // the same string index.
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
    // The low two bits hold the signedness and the rest the width: 130 gives width 32 and
    // signedness 2. Both are checked as 64-bit numbers, before the casts could cut them.
    uint64_t width = packed >> 2, signedness = packed & 3;
    if (width > IntegerType::kMaxWidth || signedness > uint64_t(IntegerType::Unsigned))
      return error(at) << "invalid integer type (width " << width << ", signedness " << signedness
                       << ")";
    types_.push_back(IntegerType::get(ctx_, static_cast<unsigned>(width),
                                      static_cast<IntegerType::SignednessSemantics>(signedness)));
    return addEntry(entryAt, true, above(children));
  }
  case TypeKind::Float: {
    uint64_t raw;
    FloatType::Kind fk;
    if (zelk::failed(readVarInt(c, raw, "float type")))
      return failure();
    if (!toFloatKind(raw, fk))
      return error(at) << "invalid float type kind " << raw;
    types_.push_back(FloatType::get(ctx_, fk));
    return addEntry(entryAt, true, above(children));
  }
  case TypeKind::Index:
    types_.push_back(IndexType::get(ctx_));
    return addEntry(entryAt, true, above(children));
  case TypeKind::None:
    types_.push_back(NoneType::get(ctx_));
    return addEntry(entryAt, true, above(children));
  // Vectors and tensors share the layout of rank, dimensions and element type. A vector also has a
  // marker and optional scalable flags between its dimensions and its element.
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
      // A vector needs positive dimensions. A tensor also takes zero and kDynamic, while other
      // negative numbers are refused for both.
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
        // The flags are one raw byte per dimension and not varints, so this one check covers the
        // reads in the loop. When the marker is 0, `scalable` stays empty.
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
    const uint8_t *elementAt = c.p;
    Type element;
    // There is a single child, so its size goes straight into `children` without combine().
    if (zelk::failed(readTypeRef(c, element, &children)))
      return failure();
    // The element types the text accepts, with its message.
    if (isVector && !VectorType::isValidElementType(element))
      return error(elementAt)
             << "vector elements must be integer, index or floating-point types, but found "
             << element;
    // What is left to check (the element count) is the constructor's, with its message.
    auto emitAtEntry = [&] { return error(entryAt); };
    Type type = isVector ? Type(VectorType::getChecked(emitAtEntry, shape, element, scalable))
                         : Type(RankedTensorType::getChecked(emitAtEntry, shape, element));
    // getChecked has reported through emitAtEntry by the time it gives a null type, so no second
    // diagnostic is added.
    if (!type)
      return failure();
    types_.push_back(type);
    return addEntry(entryAt, true, above(children));
  }
  case TypeKind::Function: {
    zelk::SmallVector<Type, 4> inputs, results;
    // Reads the inputs and then the results with the same code; the order is that of the stream.
    // Both counts are present even when zero.
    for (auto *list : {&inputs, &results}) {
      uint64_t n;
      if (zelk::failed(readCount(c, n, 1, "function type arity")))
        return failure();
      for (uint64_t i = 0; i < n; ++i) {
        Type t;
        EntrySize size;
        if (zelk::failed(readTypeRef(c, t, &size)))
          return failure();
        combine(children, size);
        list->push_back(t);
      }
    }
    types_.push_back(FunctionType::get(ctx_, inputs, results));
    return addEntry(entryAt, true, above(children));
  }
  case TypeKind::Text:
    return readTextEntry(c, kindName, /*isType=*/true);
  }
  return error(at) << "invalid type kind";
}

// Needs the string and type tables complete, as attributes refer to both. As with types, an
// attribute can refer only to attributes before it in the table.
LogicalResult Reader::readAttrs(Cursor c) {
  uint64_t count;
  if (zelk::failed(readCount(c, count, 1, "attribute count")))
    return failure();
  attrs_.reserve(count);
  attrSizes_.reserve(count);
  for (uint64_t i = 0; i < count; ++i)
    if (zelk::failed(readAttr(c)))
      return failure();
  return expectEnd(c, "attribute table");
}

// Works like readType: a kind name index, a body by kind, one push to attrs_ and one addEntry.
// Locations stored as attributes are entries of this same table.
LogicalResult Reader::readAttr(Cursor &c) {
  const uint8_t *entryAt = c.p;
  StringRef kindName;
  uint64_t kindIndex = 0;
  if (zelk::failed(readStringRef(c, kindName, &kindIndex)))
    return failure();
  AttrKind &kind = attrKinds_[kindIndex];
  if (kind == AttrKind::Unresolved)
    kind = classifyAttr(kindName);
  const uint8_t *at = c.p;
  EntrySize children;
  switch (kind) {
  case AttrKind::Unresolved:
    break;
  case AttrKind::Integer: {
    Type type;
    if (zelk::failed(readTypeRef(c, type, &children)))
      return failure();
    unsigned width;
    // The type comes first in the stream because the value's encoding depends on its width. An
    // index has no width of its own and is stored as 64 bits.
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
    return addEntry(entryAt, false, above(children));
  }
  case AttrKind::Float: {
    Type type;
    if (zelk::failed(readTypeRef(c, type, &children)))
      return failure();
    if (!isa<FloatType>(type))
      return error(at) << "invalid type " << type << " of a float attribute";
    if (c.remaining() < 8)
      return error(c.p) << "unexpected end of bytecode while reading a float value";
    // The bytes are assembled low first, as ByteWriter::writeFixed64 puts them, so the result does
    // not depend on the host's byte order. The stored value is a double whatever the float type,
    // so an F16 attribute also takes 8 bytes. memcpy then carries the bits over without a numeric
    // conversion.
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= uint64_t(c.p[i]) << (8 * i);
    c.p += 8;
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    attrs_.push_back(FloatAttr::get(type, value));
    return addEntry(entryAt, false, above(children));
  }
  case AttrKind::String: {
    StringRef s;
    if (zelk::failed(readStringRef(c, s)))
      return failure();
    attrs_.push_back(StringAttr::get(ctx_, s));
    return addEntry(entryAt, false, above(children));
  }
  case AttrKind::Unit:
    attrs_.push_back(UnitAttr::get(ctx_));
    return addEntry(entryAt, false, above(children));
  case AttrKind::Array: {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 1, "array size")))
      return failure();
    zelk::SmallVector<Attribute, 8> elements;
    elements.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
      Attribute element;
      EntrySize size;
      // Elements may be null, so an absent one is kept in its place and the later elements keep
      // their positions.
      if (zelk::failed(readNullableAttrRef(c, element, &size)))
        return failure();
      combine(children, size);
      elements.push_back(element);
    }
    attrs_.push_back(ArrayAttr::get(ctx_, elements));
    return addEntry(entryAt, false, above(children));
  }
  case AttrKind::Dictionary: {
    uint64_t n;
    // An entry takes at least two bytes, one for the name's index and one for the value's
    // reference.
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
      if (name.empty())
        return error(nameAt) << "dictionary entry with an empty name";
      // Names must rise strictly, which refuses duplicates as well as disorder: "a", "b" passes,
      // "a", "a" does not. getWithSorted relies on this order, so the check has to come before the
      // dictionary is made.
      if (i > 0 && !(prev < name))
        return error(nameAt) << "dictionary entry '" << quotedInput(name) << "' is out of order";
      EntrySize size;
      if (zelk::failed(readNullableAttrRef(c, value, &size)))
        return failure();
      combine(children, size);
      entries.push_back(NamedAttribute(StringAttr::get(ctx_, name), value));
      prev = name;
    }
    attrs_.push_back(DictionaryAttr::getWithSorted(ctx_, entries));
    return addEntry(entryAt, false, above(children), /*dictionary=*/true);
  }
  case AttrKind::Type: {
    Type type;
    if (zelk::failed(readTypeRef(c, type, &children)))
      return failure();
    attrs_.push_back(TypeAttr::get(type));
    return addEntry(entryAt, false, above(children));
  }
  case AttrKind::FileLoc: {
    StringRef file;
    unsigned line, col;
    // The || operators run left to right, which gives the stream order of file, line and column,
    // and stop at the first failure.
    if (zelk::failed(readStringRef(c, file)) || zelk::failed(readU32(c, line, "line")) ||
        zelk::failed(readU32(c, col, "column")))
      return failure();
    attrs_.push_back(FileLineColLoc::get(ctx_, file, line, col));
    // A file location counts as one node of depth 1, as it refers to strings and numbers but to no
    // other entry. The flag is set for the two location kinds that have their own encoding.
    return addEntry(entryAt, false, EntrySize{1, true, 1});
  }
  case AttrKind::UnknownLoc:
    attrs_.push_back(UnknownLoc::get(ctx_));
    return addEntry(entryAt, false, EntrySize{1, true, 1});
  case AttrKind::Text:
    return readTextEntry(c, kindName, /*isType=*/false);
  }
  return error(at) << "invalid attribute kind";
}

} // namespace vyra::bytecode

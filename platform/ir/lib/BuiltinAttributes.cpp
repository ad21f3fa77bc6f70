// The builtin attributes and their uniqued storage.
#include "vyra/IR/BuiltinAttributes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FloatFormats.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra {
namespace detail {

// Like the other storages here, this pairs a key with three functions: hashKey and operator== find
// an existing instance, and construct makes a new one when there is none. Keys that compare equal
// must hash equal, so a field added to one has to be added to the other. The type is part of the
// key, so 5 as a 32-bit and 5 as a 64-bit integer are two attributes.
struct IntegerAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Type, zelk::APInt>;
  IntegerAttrStorage(Type t, const zelk::APInt &v) : type(t), value(v) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_combine(k.first, k.second); }
  // The type is compared first: the width follows from the type, so the values are compared only
  // when they have the same width.
  bool operator==(const KeyTy &k) const { return k.first == type && k.second == value; }
  static IntegerAttrStorage *construct(StorageAllocator &a, const KeyTy &k) {
    // The object is placed in allocator memory with placement new, so its destructor runs only if
    // it is registered.
    auto *s = new (a.allocate<IntegerAttrStorage>()) IntegerAttrStorage(k.first, k.second);
    // Values that need more than one word keep their words on the heap.
    if (k.second.significantWords().size() > 1)
      a.addDestructor(s,
                      [](void *p) { static_cast<IntegerAttrStorage *>(p)->~IntegerAttrStorage(); });
    return s;
  }
  Type type;
  zelk::APInt value;
};

struct FloatAttrStorage : public AttributeStorage {
  // The value is compared and hashed by its bits, so -0.0 and 0.0 (and NaNs) stay apart.
  using KeyTy = std::pair<Type, uint64_t>;
  FloatAttrStorage(Type t, uint64_t b) : type(t), bits(b) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_combine(k.first, k.second); }
  bool operator==(const KeyTy &k) const { return k.first == type && k.second == bits; }
  static FloatAttrStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<FloatAttrStorage>()) FloatAttrStorage(k.first, k.second);
  }
  Type type;
  // Holds the bit pattern of a double whatever the float type is: 1.5 as f16 is kept as
  // 0x3FF8000000000000, not as a 16-bit pattern.
  uint64_t bits;
};

struct StringAttrStorage : public AttributeStorage {
  using KeyTy = zelk::StringRef;
  explicit StringAttrStorage(zelk::StringRef v) : value(v) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_value(k); }
  bool operator==(const KeyTy &k) const { return k == value; }
  // The key views the caller's characters, which may be gone after the call, so the text is copied
  // into the allocator before it is stored.
  static StringAttrStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<StringAttrStorage>()) StringAttrStorage(a.copyInto(k));
  }
  zelk::StringRef value;
};

struct ArrayAttrStorage : public AttributeStorage {
  using KeyTy = zelk::ArrayRef<Attribute>;
  explicit ArrayAttrStorage(KeyTy v) : value(v) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_combine_range(k.begin(), k.end()); }
  bool operator==(const KeyTy &k) const { return k == value; }
  // Copies the array of handles, for the key may view a temporary array of the caller. Order
  // counts in both hash and comparison, so [a, b] and [b, a] are different attributes.
  static ArrayAttrStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<ArrayAttrStorage>()) ArrayAttrStorage(a.copyInto(k));
  }
  zelk::ArrayRef<Attribute> value;
};

struct DictionaryAttrStorage : public AttributeStorage {
  using KeyTy = zelk::ArrayRef<NamedAttribute>;
  explicit DictionaryAttrStorage(KeyTy v) : value(v) {}
  // Hashes entry by entry in the order given. Two dictionaries with the same entries are therefore
  // one attribute only if they arrive in the same order, which DictionaryAttr::get ensures by
  // sorting.
  static size_t hashKey(const KeyTy &k) {
    zelk::SmallVector<zelk::hash_code, 16> parts;
    for (const NamedAttribute &e : k)
      parts.push_back(zelk::hash_combine(e.getName(), e.getValue()));
    return zelk::hash_combine_range(parts.begin(), parts.end());
  }
  bool operator==(const KeyTy &k) const { return k == value; }
  static DictionaryAttrStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<DictionaryAttrStorage>()) DictionaryAttrStorage(a.copyInto(k));
  }
  zelk::ArrayRef<NamedAttribute> value;
};

struct TypeAttrStorage : public AttributeStorage {
  using KeyTy = Type;
  explicit TypeAttrStorage(Type t) : value(t) {}
  static size_t hashKey(const KeyTy &k) { return hash_value(k); }
  bool operator==(const KeyTy &k) const { return k == value; }
  static TypeAttrStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<TypeAttrStorage>()) TypeAttrStorage(k);
  }
  Type value;
};

// The empty key has one value, so the constant hash and the comparison that is true for all keys
// make unit attributes of one context share a single instance.
struct UnitAttrStorage : public AttributeStorage {
  struct KeyTy {};
  static size_t hashKey(const KeyTy &) { return 0; }
  bool operator==(const KeyTy &) const { return true; }
  static UnitAttrStorage *construct(StorageAllocator &a, const KeyTy &) {
    return new (a.allocate<UnitAttrStorage>()) UnitAttrStorage();
  }
};

} // namespace detail

//===----------------------------------------------------------------------===//
// NamedAttribute
//===----------------------------------------------------------------------===//

NamedAttribute::NamedAttribute(StringAttr name, Attribute value) : name_(name), value_(value) {}
// The name text must be uniqued in a context, and value is the one source of it here; that is why
// null is refused before name_ is set.
NamedAttribute::NamedAttribute(zelk::StringRef name, Attribute value) : value_(value) {
  if (!value)
    zelk::report_fatal_error("a named attribute built from name text needs a non-null value",
                             false);
  name_ = StringAttr::get(value.getContext(), name);
}
StringAttr NamedAttribute::getName() const { return StringAttr(name_); }
// A null name reads as empty text, so entries without a name can still be compared and sorted.
zelk::StringRef NamedAttribute::getNameStr() const {
  return name_ ? StringAttr(name_).getValue() : zelk::StringRef();
}
// The dialect is the text before the first dot: "a.b.c" gives "a". A name without a dot gives an
// empty result, and so does one that starts with a dot.
zelk::StringRef NamedAttribute::getNameDialect() const {
  zelk::StringRef name = getNameStr();
  size_t dot = name.find('.');
  return dot == zelk::StringRef::npos ? zelk::StringRef() : name.substr(0, dot);
}
// Orders by the text of the name and ignores the value. Entries with the same name are thus
// equivalent to a sort, which DictionaryAttr::get relies on to keep them in input order.
bool NamedAttribute::operator<(const NamedAttribute &o) const {
  return getNameStr() < o.getNameStr();
}

//===----------------------------------------------------------------------===//
// IntegerAttr and BoolAttr
//===----------------------------------------------------------------------===//

// The width an integer attribute of `type` holds its value at.
static unsigned integerAttrWidth(Type type) {
  if (IntegerType t = vyra::dyn_cast<IntegerType>(type))
    return t.getWidth();
  // Index has no width of its own, so its values are held at 64 bits; getIntOrFloatBitWidth
  // reports 0 for the same type.
  if (vyra::isa<IndexType>(type))
    return 64;
  zelk::report_fatal_error("integer attribute of a type that is neither integer nor index", false);
}

// Attributes of at most 64 bits are found in the context's table first (keyed by a hash of the
// type and the bits, checked on a hit): most integer attributes written or built are small ones
// made before, and a hit needs no APInt, no hashing of its words and no uniquer probe.
static Attribute &integerAttrSlot(Type type, uint64_t bits) {
  // Mixes the type's address with the value bits. The shift by 56 leaves the top 8 bits of the
  // product, 0 to 255, and the modulo brings that into the table. Different pairs may share a
  // slot, so the caller must check what it finds there.
  uint64_t key =
      reinterpret_cast<uintptr_t>(type.getAsOpaquePointer()) ^ (bits * 0x9E3779B97F4A7C15ull);
  return type.getContext()->getIntegerAttrCache(
      static_cast<unsigned>((key * 0xFF51AFD7ED558CCDull) >> 56) %
      VYRAContext::kIntegerAttrCacheSize);
}

IntegerAttr IntegerAttr::get(Type type, int64_t value) {
  unsigned width = integerAttrWidth(type);
  // Wider values skip the table because 64 key bits cannot describe them. The signed flag matters
  // here: -1 at 128 bits must set all 128 bits, not just the low 64.
  if (width == 0 || width > 64)
    return Base::get(type.getContext(), type,
                     zelk::APInt(width, static_cast<uint64_t>(value), /*isSigned=*/true));
  // The low `width` bits: what the sign-extended value keeps at that width.
  uint64_t bits = static_cast<uint64_t>(value);
  // A shift by 64 would be undefined, so width 64 is left unmasked. At width 8, both -1 and 255
  // become 0xFF and so give the same attribute.
  if (width < 64)
    bits &= (uint64_t(1) << width) - 1;
  Attribute &slot = integerAttrSlot(type, bits);
  // The slot may be empty or hold another attribute that landed on the same index. The type is
  // checked first; once it matches, the width is at most 64, so getZExtValue reads the whole
  // value.
  if (IntegerAttr cached = vyra::dyn_cast_or_null<IntegerAttr>(slot))
    if (cached.getType() == type && cached.getValue().getZExtValue() == bits)
      return cached;
  IntegerAttr attr = Base::get(type.getContext(), type, zelk::APInt(width, bits));
  // Overwrites whatever shared the slot. The displaced attribute is still uniqued, so asking for
  // it again costs a lookup but returns the same storage.
  slot = attr;
  return attr;
}

// Narrow values go through the int64_t overload and its table. They are zero-extended on the way,
// so an 8-bit 0xFF for a 32-bit type gives 255, not -1.
IntegerAttr IntegerAttr::get(Type type, const zelk::APInt &value) {
  unsigned width = integerAttrWidth(type);
  if (width != 0 && width <= 64 && value.getBitWidth() <= 64)
    return get(type, static_cast<int64_t>(value.getZExtValue()));
  if (value.getBitWidth() == width)
    return Base::get(type.getContext(), type, value);
  // The widths differ and at least one is above 64: a narrower value gains zero bits on top, and a
  // 128-bit value for a 32-bit type keeps its low 32 bits.
  return Base::get(type.getContext(), type, value.zextOrTrunc(width));
}

Type IntegerAttr::getType() const { return getImpl()->type; }
const zelk::APInt &IntegerAttr::getValue() const { return getImpl()->value; }
// Unsigned types are zero-extended; signed, signless and index values are sign-extended. The bits
// 0xFF read as 255 for an unsigned 8-bit type and as -1 for a signless one. An unsigned 64-bit
// value above the int64_t maximum comes back negative, so getUInt is the one to use there.
int64_t IntegerAttr::getInt() const {
  IntegerType t = vyra::dyn_cast<IntegerType>(getType());
  if (t && t.isUnsigned())
    return static_cast<int64_t>(getUInt());
  return getSInt();
}
int64_t IntegerAttr::getSInt() const { return getValue().getSExtValue(); }
uint64_t IntegerAttr::getUInt() const { return getValue().getZExtValue(); }

// A bool attribute is not a kind of its own but an integer attribute of signless 1-bit type. Null
// gives false, and so do signed or unsigned 1-bit integers.
bool BoolAttr::classof(Attribute a) {
  IntegerAttr i = vyra::dyn_cast_or_null<IntegerAttr>(a);
  return i && i.getType().isSignlessInteger(1);
}
BoolAttr BoolAttr::get(VYRAContext *ctx, bool value) {
  return BoolAttr(IntegerAttr::get(IntegerType::get(ctx, 1), value ? 1 : 0));
}
// Tests for nonzero instead of comparing with 1, because a set signless single bit is
// sign-extended by getInt and reads as -1.
bool BoolAttr::getValue() const { return !vyra::cast<IntegerAttr>(*this).getValue().isZero(); }

//===----------------------------------------------------------------------===//
// FloatAttr
//===----------------------------------------------------------------------===//

static double roundToType(Type type, double value) {
  FloatType f = vyra::dyn_cast<FloatType>(type);
  if (!f)
    zelk::report_fatal_error("float attribute of a type that is not a float type", false);
  return detail::roundToFloatKind(f.getKind(), value);
}

FloatAttr FloatAttr::get(Type type, double value) {
  // Rounding comes before uniquing, so inputs that round to one value share one attribute: for
  // f32, the double 0.1 and the float 0.1f both become 0.10000000149011612.
  double rounded = roundToType(type, value);
  uint64_t bits;
  // memcpy reads the bits of the double without breaking the aliasing rules; getValueAsDouble
  // reverses it.
  std::memcpy(&bits, &rounded, sizeof(bits));
  return Base::get(type.getContext(), type, bits);
}
Type FloatAttr::getType() const { return getImpl()->type; }
// Returns the rounded value, which may differ from the one passed to get.
double FloatAttr::getValueAsDouble() const {
  double v;
  std::memcpy(&v, &getImpl()->bits, sizeof(v));
  return v;
}

//===----------------------------------------------------------------------===//
// StringAttr, UnitAttr, ArrayAttr, TypeAttr
//===----------------------------------------------------------------------===//

StringAttr StringAttr::get(VYRAContext *ctx, zelk::StringRef value) {
  return Base::get(ctx, value);
}
// The result views the copy held by the uniqued storage, not the text that was passed to get.
zelk::StringRef StringAttr::getValue() const { return getImpl()->value; }
zelk::StringRef StringAttr::getDialectNamespace() const {
  zelk::StringRef v = getValue();
  size_t dot = v.find('.');
  return dot == zelk::StringRef::npos ? zelk::StringRef() : v.substr(0, dot);
}

UnitAttr UnitAttr::get(VYRAContext *ctx) { return Base::get(ctx); }

ArrayAttr ArrayAttr::get(VYRAContext *ctx, zelk::ArrayRef<Attribute> elements) {
  return Base::get(ctx, elements);
}
zelk::ArrayRef<Attribute> ArrayAttr::getValue() const { return getImpl()->value; }

// The context is taken from the type, so a null type has to be refused before it is asked for one.
TypeAttr TypeAttr::get(Type type) {
  if (!type)
    zelk::report_fatal_error("type attribute of a null type", false);
  return Base::get(type.getContext(), type);
}
Type TypeAttr::getValue() const { return getImpl()->value; }

//===----------------------------------------------------------------------===//
// DictionaryAttr
//===----------------------------------------------------------------------===//

static bool isSortedUnique(zelk::ArrayRef<NamedAttribute> entries) {
  // The strict comparison also rejects neighbours with equal names, so true means sorted and free
  // of duplicates. Zero or one entry passes without a comparison.
  for (size_t i = 1; i < entries.size(); ++i)
    if (!(entries[i - 1].getNameStr() < entries[i].getNameStr()))
      return false;
  return true;
}

DictionaryAttr DictionaryAttr::get(VYRAContext *ctx, zelk::ArrayRef<NamedAttribute> entries) {
  if (entries.empty()) {
    // The slot in the context is taken by reference and filled on first use, so later empty
    // dictionaries need no hashing or lookup.
    Attribute &cached = ctx->getEmptyDictionaryCache();
    if (!cached)
      cached = Base::get(ctx, entries);
    return DictionaryAttr(cached);
  }
  if (isSortedUnique(entries))
    return Base::get(ctx, entries);
  zelk::SmallVector<NamedAttribute, 8> sorted(entries.begin(), entries.end());
  // Stability keeps entries of one name in input order, which gives "last" its meaning below.
  // {b=1, a=2, b=3} sorts to a=2, b=1, b=3 and ends as a=2, b=3.
  std::stable_sort(sorted.begin(), sorted.end());
  // Of the entries with one name, keep the last.
  zelk::SmallVector<NamedAttribute, 8> unique;
  for (size_t i = 0; i < sorted.size(); ++i) {
    // An entry is dropped when its right neighbour has the same name, so a run of three loses its
    // first two. The bound is tested first, since the final entry has no neighbour.
    if (i + 1 < sorted.size() && sorted[i].getNameStr() == sorted[i + 1].getNameStr())
      continue;
    unique.push_back(sorted[i]);
  }
  return Base::get(ctx, zelk::ArrayRef<NamedAttribute>(unique));
}

DictionaryAttr DictionaryAttr::getWithSorted(VYRAContext *ctx,
                                             zelk::ArrayRef<NamedAttribute> entries) {
  // Checking is linear; a caller's mistake then costs a sort instead of a broken dictionary.
  return get(ctx, entries);
}

zelk::ArrayRef<NamedAttribute> DictionaryAttr::getValue() const { return getImpl()->value; }

std::optional<NamedAttribute> DictionaryAttr::getNamed(zelk::StringRef name) const {
  zelk::ArrayRef<NamedAttribute> entries = getValue();
  // The binary search depends on the order set up by get. It compares text, so a lookup need not
  // create a StringAttr for the name.
  const NamedAttribute *it = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const NamedAttribute &e, zelk::StringRef n) { return e.getNameStr() < n; });
  // lower_bound stops at the first name that is not less than the one sought, which may be a
  // different name or the end.
  if (it != entries.end() && it->getNameStr() == name)
    return *it;
  return std::nullopt;
}

// A missing name gives a null attribute, the same result as an entry whose value is null; getNamed
// tells the two apart.
Attribute DictionaryAttr::get(zelk::StringRef name) const {
  std::optional<NamedAttribute> e = getNamed(name);
  return e ? e->getValue() : Attribute();
}
Attribute DictionaryAttr::get(StringAttr name) const {
  return name ? get(name.getValue()) : Attribute();
}

} // namespace vyra

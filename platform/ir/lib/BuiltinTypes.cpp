// The builtin types and their uniqued storage.
#include "vyra/IR/BuiltinTypes.h"

#include <tuple>
#include <utility>

#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/VYRAContext.h"
#include "zelk/CheckedArithmetic.h"

namespace vyra {
namespace detail {

// Width and signedness together identify the type, so signless, signed and unsigned integers of 32
// bits are three different types.
struct IntegerTypeStorage : public TypeStorage {
  using KeyTy = std::pair<unsigned, IntegerType::SignednessSemantics>;
  explicit IntegerTypeStorage(const KeyTy &k) : width(k.first), signedness(k.second) {}
  static size_t hashKey(const KeyTy &k) {
    return zelk::hash_combine(k.first, static_cast<unsigned>(k.second));
  }
  bool operator==(const KeyTy &k) const { return k.first == width && k.second == signedness; }
  static IntegerTypeStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<IntegerTypeStorage>()) IntegerTypeStorage(k);
  }
  unsigned width;
  IntegerType::SignednessSemantics signedness;
};

struct FloatTypeStorage : public TypeStorage {
  using KeyTy = FloatType::Kind;
  explicit FloatTypeStorage(KeyTy k) : kind(k) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_value(static_cast<unsigned>(k)); }
  bool operator==(const KeyTy &k) const { return k == kind; }
  static FloatTypeStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<FloatTypeStorage>()) FloatTypeStorage(k);
  }
  FloatType::Kind kind;
};

// Kinds with a single instance per context.
struct SimpleTypeStorage : public TypeStorage {
  struct KeyTy {};
  static size_t hashKey(const KeyTy &) { return 0; }
  bool operator==(const KeyTy &) const { return true; }
  static SimpleTypeStorage *construct(StorageAllocator &a, const KeyTy &) {
    return new (a.allocate<SimpleTypeStorage>()) SimpleTypeStorage();
  }
};

// Shape, element type and (vectors only) the scalable flags, empty when no dimension is scalable.
struct ShapedStorageKey {
  // During a lookup the arrays view the caller's memory; in a stored key they view copies owned by
  // the allocator, made in construct.
  zelk::ArrayRef<int64_t> shape;
  Type elementType;
  zelk::ArrayRef<bool> scalable;
  // The flags default to empty, so a tensor can use the same key without mentioning them.
  ShapedStorageKey(zelk::ArrayRef<int64_t> s, Type e, zelk::ArrayRef<bool> sc = {})
      : shape(s), elementType(e), scalable(sc) {}
  bool operator==(const ShapedStorageKey &o) const {
    return shape == o.shape && elementType == o.elementType && scalable == o.scalable;
  }
  // Covers the same three fields as operator==. The flags belong to the identity: a scalable
  // vector of 4 elements is not the fixed one of 4.
  size_t hash() const {
    return zelk::hash_combine(zelk::hash_combine_range(shape.begin(), shape.end()), elementType,
                              zelk::hash_combine_range(scalable.begin(), scalable.end()));
  }
};

struct VectorTypeStorage : public TypeStorage {
  using KeyTy = ShapedStorageKey;
  explicit VectorTypeStorage(const KeyTy &k) : key(k) {}
  static size_t hashKey(const KeyTy &k) { return k.hash(); }
  bool operator==(const KeyTy &k) const { return key == k; }
  static VectorTypeStorage *construct(StorageAllocator &a, const KeyTy &k) {
    // The key is rebuilt from copies of both arrays. Storing k as it stands would leave the type
    // viewing memory of the caller.
    return new (a.allocate<VectorTypeStorage>())
        VectorTypeStorage(KeyTy(a.copyInto(k.shape), k.elementType, a.copyInto(k.scalable)));
  }
  KeyTy key;
};

struct TensorTypeStorage : public TypeStorage {
  using KeyTy = ShapedStorageKey;
  explicit TensorTypeStorage(const KeyTy &k) : key(k) {}
  static size_t hashKey(const KeyTy &k) { return k.hash(); }
  bool operator==(const KeyTy &k) const { return key == k; }
  static TensorTypeStorage *construct(StorageAllocator &a, const KeyTy &k) {
    // Only the shape needs copying, as a tensor key carries no scalable flags.
    return new (a.allocate<TensorTypeStorage>())
        TensorTypeStorage(KeyTy(a.copyInto(k.shape), k.elementType));
  }
  KeyTy key;
};

// Inputs followed by results in one array.
struct FunctionTypeStorage : public TypeStorage {
  using KeyTy = std::pair<zelk::ArrayRef<Type>, unsigned>; // all types, number of inputs
  // The input count is needed to tell signatures apart: (i32) -> i32 and (i32, i32) -> () have the
  // same array [i32, i32] and differ in the count, 1 against 2.
  FunctionTypeStorage(zelk::ArrayRef<Type> t, unsigned n) : types(t), numInputs(n) {}
  static size_t hashKey(const KeyTy &k) {
    return zelk::hash_combine(zelk::hash_combine_range(k.first.begin(), k.first.end()), k.second);
  }
  bool operator==(const KeyTy &k) const { return k.first == types && k.second == numInputs; }
  static FunctionTypeStorage *construct(StorageAllocator &a, const KeyTy &k) {
    return new (a.allocate<FunctionTypeStorage>())
        FunctionTypeStorage(a.copyInto(k.first), k.second);
  }
  zelk::ArrayRef<Type> types;
  unsigned numInputs;
};

} // namespace detail

//===----------------------------------------------------------------------===//
// Type queries
//===----------------------------------------------------------------------===//

bool Type::isInteger(unsigned width) const {
  // Signedness is not looked at, so a signed or unsigned integer of this width passes too;
  // isSignlessInteger is the stricter test.
  IntegerType t = vyra::dyn_cast<IntegerType>(*this);
  return t && t.getWidth() == width;
}
bool Type::isSignlessInteger() const {
  IntegerType t = vyra::dyn_cast<IntegerType>(*this);
  return t && t.isSignless();
}
bool Type::isSignlessInteger(unsigned width) const {
  IntegerType t = vyra::dyn_cast<IntegerType>(*this);
  return t && t.isSignless() && t.getWidth() == width;
}
static bool isFloatKind(Type t, FloatType::Kind kind) {
  FloatType f = vyra::dyn_cast<FloatType>(t);
  return f && f.getKind() == kind;
}
bool Type::isF16() const { return isFloatKind(*this, FloatType::Kind::F16); }
bool Type::isBF16() const { return isFloatKind(*this, FloatType::Kind::BF16); }
bool Type::isF32() const { return isFloatKind(*this, FloatType::Kind::F32); }
bool Type::isF64() const { return isFloatKind(*this, FloatType::Kind::F64); }
bool Type::isIndex() const { return vyra::isa<IndexType>(*this); }

// Zero means "neither integer nor float", which includes index and shaped types; the element type
// of a vector is not looked into.
unsigned Type::getIntOrFloatBitWidth() const {
  if (IntegerType t = vyra::dyn_cast<IntegerType>(*this))
    return t.getWidth();
  if (FloatType t = vyra::dyn_cast<FloatType>(*this))
    return t.getWidth();
  return 0;
}

//===----------------------------------------------------------------------===//
// IntegerType, FloatType, IndexType, NoneType
//===----------------------------------------------------------------------===//

IntegerType IntegerType::get(VYRAContext *ctx, unsigned width, SignednessSemantics signedness) {
  if (width > kMaxWidth)
    zelk::report_fatal_error("integer type width is above the maximum", false);
  // The context's table has slots just for signless widths 0 to 64, indexed by the width itself.
  // Others go to the uniquer on each call.
  if (signedness != Signless || width > 64)
    return Base::get(ctx, width, signedness);
  // The slot is held by reference so that the first request for a width fills it and later ones
  // return from it.
  Type &cached = ctx->getBuiltinTypeCache(width);
  if (!cached)
    cached = Base::get(ctx, width, signedness);
  return IntegerType(cached.getImpl());
}
unsigned IntegerType::getWidth() const { return getImpl()->width; }
IntegerType::SignednessSemantics IntegerType::getSignedness() const {
  return getImpl()->signedness;
}

// The slot index comes from the numeric value of the enumerator, so the table in the context must
// have room for 65 plus the largest kind.
FloatType FloatType::get(VYRAContext *ctx, Kind kind) {
  // After the 65 signless integer slots.
  Type &cached = ctx->getBuiltinTypeCache(65 + static_cast<unsigned>(kind));
  if (!cached)
    cached = Base::get(ctx, kind);
  return FloatType(cached.getImpl());
}
FloatType::Kind FloatType::getKind() const { return getImpl()->kind; }

unsigned FloatType::getWidth() const {
  // There is no default case, so a compiler that checks switches over enumerations can point here
  // when a kind is added.
  switch (getKind()) {
  case Kind::F8E4M3:
  case Kind::F8E5M2:
    return 8;
  case Kind::BF16:
  case Kind::F16:
    return 16;
  // 19 counts the sign, 8 exponent and 10 fraction bits of the format, although its name suggests
  // 32.
  case Kind::TF32:
    return 19;
  case Kind::F32:
    return 32;
  case Kind::F64:
    return 64;
  case Kind::F80:
    return 80;
  case Kind::F128:
    return 128;
  }
  // Reached only if the stored kind is not one of the enumerators above.
  return 0;
}

// The keyword of every float kind, in the order of the enumeration; the parser and the printer
// both read this one table.
static constexpr std::pair<FloatType::Kind, zelk::StringRef> kFloatKeywords[] = {
    {FloatType::Kind::BF16, "bf16"},     {FloatType::Kind::F16, "f16"},
    {FloatType::Kind::TF32, "tf32"},     {FloatType::Kind::F32, "f32"},
    {FloatType::Kind::F64, "f64"},       {FloatType::Kind::F80, "f80"},
    {FloatType::Kind::F128, "f128"},     {FloatType::Kind::F8E4M3, "f8e4m3"},
    {FloatType::Kind::F8E5M2, "f8e5m2"},
};

// A kind without a table entry gives empty text, so a new kind needs a row in kFloatKeywords as
// well as a case in getWidth.
zelk::StringRef FloatType::getKeyword(Kind kind) {
  for (const auto &[k, keyword] : kFloatKeywords)
    if (k == kind)
      return keyword;
  return "";
}

// The match is exact and case-sensitive: "f32" is found, while "F32" gives nullopt.
std::optional<FloatType::Kind> FloatType::kindOfKeyword(zelk::StringRef keyword) {
  for (const auto &[k, text] : kFloatKeywords)
    if (text == keyword)
      return k;
  return std::nullopt;
}

// There is no separate storage for this class; it is a FloatType whose kind is BF16, which is why
// the test looks at the kind.
bool BFloat16Type::classof(Type t) {
  FloatType f = vyra::dyn_cast<FloatType>(t);
  return f && f.getKind() == Kind::BF16;
}

IndexType IndexType::get(VYRAContext *ctx) { return Base::get(ctx); }
NoneType NoneType::get(VYRAContext *ctx) { return Base::get(ctx); }

//===----------------------------------------------------------------------===//
// Shaped types
//===----------------------------------------------------------------------===//

namespace {

constexpr const char *kVectorTooManyElements = "vector type has more elements than fit in 64 bits";
constexpr const char *kTensorTooManyElements = "tensor type has more elements than fit in 64 bits";

// Whether the product of the dimensions other than dynamic ones fits in int64_t. A zero
// dimension makes the product zero whatever the others are.
bool elementCountFits(zelk::ArrayRef<int64_t> shape) {
  int64_t n = 1;
  bool fits = true;
  for (int64_t d : shape) {
    // The size of a dynamic dimension is unknown, so it is left out of the product. This test must
    // come first, as the marker is not a size to multiply by.
    if (d == ShapedType::kDynamic)
      continue;
    // This is why an overflow is remembered in fits instead of returned at once. For {2^62, 4, 0}
    // the product overflows at 4, yet the zero that follows makes the count 0 and the shape valid.
    if (d == 0)
      return true;
    // The product goes back into n. Once a step has failed, the &= keeps fits false, whatever n
    // holds afterwards.
    fits &= zelk::checkedMul(n, d, n);
  }
  return fits;
}

// Why a vector of these parts cannot be made, or null when it can: the message of get's fatal
// error and of getChecked's diagnostic.
const char *vectorProblem(zelk::ArrayRef<int64_t> shape, Type elementType,
                          zelk::ArrayRef<bool> scalableDims) {
  // Most vectors have one dimension and no scalable flags: one positive size always fits.
  if (shape.size() == 1 && scalableDims.empty() && elementType && shape[0] > 0)
    return nullptr;
  // Checked before the shape, and relied on by uniqueVector, which takes the context from the
  // element type.
  if (!elementType)
    return "vector type with a null element type";
  // Flags are either left out or given one per dimension; {true} for a vector of rank 2 is
  // refused.
  if (!scalableDims.empty() && scalableDims.size() != shape.size())
    return "vector type with a scalable flag count other than its rank";
  // Zero is refused here, unlike for tensors. A shape of rank 0 has nothing to test and passes,
  // with an element count of 1.
  for (int64_t d : shape)
    if (d <= 0)
      return "vector type with a dimension that is not positive";
  return elementCountFits(shape) ? nullptr : kVectorTooManyElements;
}

const char *tensorProblem(zelk::ArrayRef<int64_t> shape, Type elementType) {
  if (!elementType)
    return "tensor type with a null element type";
  // Zero is a valid size for a tensor, and kDynamic is let through as the marker of an unknown
  // size.
  for (int64_t d : shape)
    if (d < 0 && d != ShapedType::kDynamic)
      return "tensor type with a negative dimension";
  return elementCountFits(shape) ? nullptr : kTensorTooManyElements;
}

// The product of the dimensions of a type that was made, kDynamic when one is dynamic. The
// product fits (elementCountFits held it to int64_t), so multiplying modulo 2^64 gives it exactly,
// also where the partial product before a zero dimension would not fit. A vector has no dynamic
// dimension, so its count skips that test.
template <bool MayBeDynamic = true> int64_t productOf(zelk::ArrayRef<int64_t> shape) {
  // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. Starting
  // from 1 gives a rank 0 shape one element; {2, 3, 4} gives 24.
  uint64_t n = 1;
  for (int64_t d : shape) {
    // The first dynamic dimension decides the result, even next to a zero: {0, kDynamic} gives
    // kDynamic, not 0.
    if constexpr (MayBeDynamic)
      if (d == ShapedType::kDynamic)
        return ShapedType::kDynamic;
    n *= static_cast<uint64_t>(d);
  }
  return static_cast<int64_t>(n);
}

// A vector of valid parts (see vectorProblem).
VectorType uniqueVector(zelk::ArrayRef<int64_t> shape, Type elementType,
                        zelk::ArrayRef<bool> scalableDims) {
  // No scalable dimension is stored as no flags, so both spellings give one type.
  bool anyScalable = false;
  for (bool b : scalableDims)
    anyScalable |= b;
  // The flags {false, false} become an empty list before the key is formed. isScalable depends on
  // this, since it tests only whether the list is empty.
  if (!anyScalable)
    scalableDims = {};
  // Other ranks and scalable vectors must stay out of the table: the check on a hit compares just
  // the element type and the first dimension, so it could not tell them from a plain vector.
  if (shape.size() != 1 || anyScalable)
    return VectorType::Base::get(elementType.getContext(), shape, elementType, scalableDims);
  // One dimension, not scalable: most vectors written; try the context's table first.
  VYRAContext *ctx = elementType.getContext();
  // The size is shifted into the upper half and combined with the address of the element type.
  // Sizes that differ by a multiple of 2^32 give the same key, which the comparison below sorts
  // out.
  uint64_t key = reinterpret_cast<uintptr_t>(elementType.getAsOpaquePointer()) ^
                 (static_cast<uint64_t>(shape[0]) << 32);
  // The multiplication is done before the shift, so the index comes from the top 8 bits of the
  // product, reduced to the table size.
  Type &cached = ctx->getVectorTypeCache(static_cast<unsigned>(key * 0x9E3779B97F4A7C15ull >> 56) %
                                         VYRAContext::kVectorTypeCacheSize);
  // An empty slot gives null here, and a slot taken by another vector fails the comparison; both
  // cases go on to the uniquer.
  if (auto v = vyra::dyn_cast_or_null<VectorType>(cached))
    if (v.getElementType() == elementType && v.getShape()[0] == shape[0])
      return v;
  VectorType v = VectorType::Base::get(ctx, shape, elementType, scalableDims);
  // Replaces the previous holder of the slot, which stays uniqued and is found again through
  // Base::get.
  cached = v;
  return v;
}

} // namespace

bool ShapedType::classof(Type t) { return vyra::isa<VectorType, RankedTensorType>(t); }

// The two shaped kinds keep their data in different storage classes, so the call has to be passed
// on to the actual kind. The cast covers the tensor, the one other kind that classof admits.
zelk::ArrayRef<int64_t> ShapedType::getShape() const {
  if (VectorType v = vyra::dyn_cast<VectorType>(*this))
    return v.getShape();
  return vyra::cast<RankedTensorType>(*this).getShape();
}
Type ShapedType::getElementType() const {
  if (VectorType v = vyra::dyn_cast<VectorType>(*this))
    return v.getElementType();
  return vyra::cast<RankedTensorType>(*this).getElementType();
}
// Works for both kinds, so it must allow for dynamic dimensions: a tensor shape {4, kDynamic}
// gives kDynamic. Callers have to test for that before using the count as a number.
int64_t ShapedType::getNumElements() const { return productOf(getShape()); }
// A shape of rank 0 is static, as it has no dimension to fail the test.
bool ShapedType::hasStaticShape() const {
  for (int64_t d : getShape())
    if (d == kDynamic)
      return false;
  return true;
}

VectorType VectorType::get(zelk::ArrayRef<int64_t> shape, Type elementType,
                           zelk::ArrayRef<bool> scalableDims) {
  // Bad parts are fatal here; getChecked runs the same test and reports them to the caller
  // instead. uniqueVector must not be reached with parts that fail it.
  if (const char *problem = vectorProblem(shape, elementType, scalableDims))
    zelk::report_fatal_error(problem, false);
  return uniqueVector(shape, elementType, scalableDims);
}
VectorType VectorType::getChecked(zelk::function_ref<InFlightDiagnostic()> emitError,
                                  zelk::ArrayRef<int64_t> shape, Type elementType,
                                  zelk::ArrayRef<bool> scalableDims) {
  if (const char *problem = vectorProblem(shape, elementType, scalableDims)) {
    // The callback may be empty, in which case the null type returned is the only sign of failure.
    if (emitError)
      emitError() << problem;
    return VectorType();
  }
  // get checks the parts again, which for the common one-dimension vector is a few tests; the
  // uniquing then has one caller and stays inlined in get, the text parser's common path.
  return get(shape, elementType, scalableDims);
}
zelk::ArrayRef<int64_t> VectorType::getShape() const { return getImpl()->key.shape; }
Type VectorType::getElementType() const { return getImpl()->key.elementType; }
// Empty unless at least one dimension is scalable, so test isScalable before indexing by
// dimension; otherwise it has one flag per dimension.
zelk::ArrayRef<bool> VectorType::getScalableDims() const { return getImpl()->key.scalable; }
bool VectorType::isScalable() const { return !getImpl()->key.scalable.empty(); }
// Multiplies the written sizes without looking at the flags, so a scalable dimension of 4 counts
// as 4.
int64_t VectorType::getNumElements() const { return productOf</*MayBeDynamic=*/false>(getShape()); }
// Separate from vectorProblem, which looks only for a null element type.
bool VectorType::isValidElementType(Type t) {
  return vyra::isa<IntegerType, FloatType, IndexType>(t);
}

// The null test in tensorProblem has to come before the element type is asked for its context.
// Tensors have no table of recent types and go straight to the uniquer.
RankedTensorType RankedTensorType::get(zelk::ArrayRef<int64_t> shape, Type elementType) {
  if (const char *problem = tensorProblem(shape, elementType))
    zelk::report_fatal_error(problem, false);
  return Base::get(elementType.getContext(), shape, elementType);
}
// Bad parts give a null type, with a diagnostic if emitError is set. The parts have passed once
// the test is behind, so the uniquer is called directly instead of through get.
RankedTensorType RankedTensorType::getChecked(zelk::function_ref<InFlightDiagnostic()> emitError,
                                              zelk::ArrayRef<int64_t> shape, Type elementType) {
  if (const char *problem = tensorProblem(shape, elementType)) {
    if (emitError)
      emitError() << problem;
    return RankedTensorType();
  }
  return Base::get(elementType.getContext(), shape, elementType);
}
zelk::ArrayRef<int64_t> RankedTensorType::getShape() const { return getImpl()->key.shape; }
Type RankedTensorType::getElementType() const { return getImpl()->key.elementType; }

//===----------------------------------------------------------------------===//
// FunctionType
//===----------------------------------------------------------------------===//

FunctionType FunctionType::get(VYRAContext *ctx, TypeRange inputs, TypeRange results) {
  zelk::SmallVector<Type, 8> all;
  // Most function types written are made again and again: the context's table is tried first,
  // indexed by a cheap hash of the types (checked on a hit).
  uint64_t key = inputs.size();
  // Inputs go in before results, the layout that FunctionTypeStorage expects, and one contiguous
  // array serves for the hash, the comparison and the new key.
  for (Type t : inputs)
    all.push_back(t);
  for (Type t : results)
    all.push_back(t);
  // Multiplying after each type makes the order count, so swapped parameters get another key. The
  // start value, the number of inputs, separates signatures that differ just in where the inputs
  // end.
  for (Type t : all)
    key = (key ^ reinterpret_cast<uintptr_t>(t.getAsOpaquePointer())) * 0x9E3779B97F4A7C15ull;
  Type &cached = ctx->getFunctionTypeCache(static_cast<unsigned>(key >> 56) %
                                           VYRAContext::kFunctionTypeCacheSize);
  // A slot can hold a different signature with the same index, so both the split and the full type
  // list are compared.
  if (auto f = vyra::dyn_cast_or_null<FunctionType>(cached))
    if (f.getImpl()->numInputs == inputs.size() && f.getImpl()->types == zelk::ArrayRef<Type>(all))
      return f;
  FunctionType f = Base::get(ctx, zelk::ArrayRef<Type>(all), static_cast<unsigned>(inputs.size()));
  // The newest signature takes the slot; the one it replaces remains uniqued and is returned
  // unchanged when requested again.
  cached = f;
  return f;
}
// Inputs are the leading numInputs entries of the shared array: with [i32, i64, f32] and a count
// of 2 they are i32 and i64, and getResults gives the remaining f32. Both return views of the
// uniqued storage, not copies.
zelk::ArrayRef<Type> FunctionType::getInputs() const {
  return getImpl()->types.take_front(getImpl()->numInputs);
}
zelk::ArrayRef<Type> FunctionType::getResults() const {
  return getImpl()->types.drop_front(getImpl()->numInputs);
}

} // namespace vyra

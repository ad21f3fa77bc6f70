// The shared type and attribute constraints of the korax operations.
//
// Every type constraint is one of a few shapes (a scalar, a ZELK-compatible vector, a scalar or
// such a vector, a fixed-length builtin vector, a ZELK pointer, ...) over one element test; its
// summary is derived from the shape and the element. Every attribute constraint is a predicate
// and a summary. The numbered functions only name the constraint that each number stands for.

#include "Constraints.h"

#include "korax/KORAXAttributes.h"
#include "vyra/ZELK/AliasAnalysisAttrs.h"
#include "vyra/ZELK/ConstantRangeAttr.h"
#include "vyra/ZELK/TypeCompatibility.h"
#include "vyra/ZELK/ZELKTypes.h"

namespace vyra::KORAX {

//===----------------------------------------------------------------------===//
// Type constraints
//===----------------------------------------------------------------------===//

namespace {

enum class Elem : uint8_t { I1, I16, I32, I64, F16, BF16, F32, F64, AnyInteger, ZelkFloat };

// The tests are inlined into each numbered constraint, where the shape and the element are
// constants: each constraint compiles to its own few tests, and only a failure calls the
// report, which builds the message.
#define KORAX_INLINE_TEST [[gnu::always_inline]] inline

KORAX_INLINE_TEST bool isElem(Type type, Elem elem) {
  switch (elem) {
  case Elem::I1:
    return type.isSignlessInteger(1);
  case Elem::I16:
    return type.isSignlessInteger(16);
  case Elem::I32:
    return type.isSignlessInteger(32);
  case Elem::I64:
    return type.isSignlessInteger(64);
  case Elem::F16:
    return type.isF16();
  case Elem::BF16:
    return isa<BFloat16Type>(type);
  case Elem::F32:
    return type.isF32();
  case Elem::F64:
    return type.isF64();
  case Elem::AnyInteger:
    return isa<IntegerType>(type);
  case Elem::ZelkFloat:
    return ZELK::isCompatibleFloatingPointType(type);
  }
  return false;
}

zelk::StringRef elemSummary(Elem elem) {
  switch (elem) {
  case Elem::I1:
    return "1-bit signless integer";
  case Elem::I16:
    return "16-bit signless integer";
  case Elem::I32:
    return "32-bit signless integer";
  case Elem::I64:
    return "64-bit signless integer";
  case Elem::F16:
    return "16-bit float";
  case Elem::BF16:
    return "bfloat16 type";
  case Elem::F32:
    return "32-bit float";
  case Elem::F64:
    return "64-bit float";
  case Elem::AnyInteger:
    return "integer";
  case Elem::ZelkFloat:
    return "floating point ZELK type";
  }
  return {};
}

enum class Shape : uint8_t {
  Scalar,             // the element test on the type itself
  ZelkVector,         // a ZELK-compatible vector whose element type passes
  ScalarOrZelkVector, // either of the two
  FixedVector,        // a builtin vector, no scalable dimension, `param` elements that pass
  Pointer,            // a ZELK pointer in address space `param`
  AnyPointer,         // a ZELK pointer in any address space
  ZelkCompatible,     // any type the ZELK dialect accepts as an outer type
  I32Pair,            // a ZELK struct of exactly two signless 32-bit integers
};

struct TypeConstraint {
  Shape shape;
  Elem elem;
  unsigned param;
};

constexpr TypeConstraint scalar(Elem elem) { return {Shape::Scalar, elem, 0}; }
constexpr TypeConstraint zelkVector(Elem elem) { return {Shape::ZelkVector, elem, 0}; }
constexpr TypeConstraint scalarOrZelkVector(Elem elem) {
  return {Shape::ScalarOrZelkVector, elem, 0};
}
constexpr TypeConstraint fixedVector(Elem elem, unsigned length) {
  return {Shape::FixedVector, elem, length};
}
constexpr TypeConstraint pointer(unsigned addressSpace) {
  return {Shape::Pointer, Elem::I1, addressSpace};
}
constexpr TypeConstraint kAnyPointer = {Shape::AnyPointer, Elem::I1, 0};
constexpr TypeConstraint kZelkCompatible = {Shape::ZelkCompatible, Elem::I1, 0};
constexpr TypeConstraint kI32Pair = {Shape::I32Pair, Elem::I32, 0};

// The element type is read only from a vector that the ZELK dialect accepts.
KORAX_INLINE_TEST bool isZelkVectorOf(Type type, Elem elem) {
  if (!ZELK::isCompatibleVectorType(type))
    return false;
  VectorType vector = dyn_cast<VectorType>(type);
  return vector && isElem(vector.getElementType(), elem);
}

KORAX_INLINE_TEST bool satisfies(const TypeConstraint &c, Type type) {
  if (!type)
    return false;
  switch (c.shape) {
  case Shape::Scalar:
    return isElem(type, c.elem);
  case Shape::ZelkVector:
    return isZelkVectorOf(type, c.elem);
  case Shape::ScalarOrZelkVector:
    return isElem(type, c.elem) || isZelkVectorOf(type, c.elem);
  case Shape::FixedVector: {
    VectorType vector = dyn_cast<VectorType>(type);
    if (!vector)
      return false;
    for (bool scalable : vector.getScalableDims())
      if (scalable)
        return false;
    // The rank is not tested: any shape whose sizes multiply to the length passes.
    return isElem(vector.getElementType(), c.elem) &&
           vector.getNumElements() == static_cast<int64_t>(c.param);
  }
  case Shape::Pointer: {
    ZELK::ZELKPointerType ptr = dyn_cast<ZELK::ZELKPointerType>(type);
    return ptr && ptr.getAddressSpace() == c.param;
  }
  case Shape::AnyPointer:
    return isa<ZELK::ZELKPointerType>(type);
  case Shape::ZelkCompatible:
    return ZELK::isCompatibleOuterType(type);
  case Shape::I32Pair: {
    ZELK::ZELKStructType st = dyn_cast<ZELK::ZELKStructType>(type);
    if (!st)
      return false;
    zelk::ArrayRef<Type> body = st.getBody();
    return body.size() == 2 && isElem(body[0], Elem::I32) && isElem(body[1], Elem::I32);
  }
  }
  return false;
}

void appendSummary(InFlightDiagnostic &diag, const TypeConstraint &c) {
  zelk::StringRef elem = elemSummary(c.elem);
  switch (c.shape) {
  case Shape::Scalar:
    diag << elem;
    return;
  case Shape::ZelkVector:
    diag << "ZELK dialect-compatible vector of " << elem;
    return;
  case Shape::ScalarOrZelkVector:
    diag << elem << " or ZELK dialect-compatible vector of " << elem;
    return;
  case Shape::FixedVector:
    diag << "fixed-length vector of " << elem << " values of length " << c.param;
    return;
  case Shape::Pointer:
    diag << "ZELK pointer in address space " << c.param;
    return;
  case Shape::AnyPointer:
    diag << "ZELK pointer type";
    return;
  case Shape::ZelkCompatible:
    diag << "ZELK dialect-compatible type";
    return;
  case Shape::I32Pair:
    // The member summaries are joined by "and" without blanks.
    diag << "ZELK dialect-compatible struct of " << elem << "and" << elem;
    return;
  }
}

[[gnu::noinline, gnu::cold]] zelk::LogicalResult reportType(const TypeConstraint &c, Operation *op,
                                                            Type type, zelk::StringRef valueKind,
                                                            unsigned valueIndex) {
  InFlightDiagnostic diag = op->emitOpError(valueKind);
  diag << " #" << valueIndex << " must be ";
  appendSummary(diag, c);
  diag << ", but got " << type;
  return diag;
}

KORAX_INLINE_TEST zelk::LogicalResult checkType(const TypeConstraint &c, Operation *op, Type type,
                                                zelk::StringRef valueKind, unsigned valueIndex) {
  if (satisfies(c, type))
    return zelk::success();
  return reportType(c, op, type, valueKind, valueIndex);
}

// Indexed by the constraint's number; entry 0 and the numbers without a shared function
// (28, 30) are unused.
constexpr TypeConstraint kTypeConstraints[] = {
    {},                                   // 0
    scalar(Elem::ZelkFloat),              // 1
    scalar(Elem::I1),                     // 2
    kZelkCompatible,                      // 3
    pointer(3),                           // 4
    pointer(1),                           // 5
    scalar(Elem::I32),                    // 6
    scalar(Elem::F32),                    // 7
    fixedVector(Elem::I32, 3),            // 8
    fixedVector(Elem::BF16, 16),          // 9
    fixedVector(Elem::F16, 16),           // 10
    fixedVector(Elem::F32, 16),           // 11
    fixedVector(Elem::I32, 2),            // 12
    fixedVector(Elem::BF16, 8),           // 13
    fixedVector(Elem::F16, 8),            // 14
    fixedVector(Elem::F32, 8),            // 15
    fixedVector(Elem::I32, 6),            // 16
    fixedVector(Elem::F16, 2),            // 17
    fixedVector(Elem::BF16, 32),          // 18
    fixedVector(Elem::F16, 32),           // 19
    fixedVector(Elem::F32, 32),           // 20
    fixedVector(Elem::BF16, 2),           // 21
    fixedVector(Elem::I16, 2),            // 22
    fixedVector(Elem::F32, 2),            // 23
    scalar(Elem::BF16),                   // 24
    scalar(Elem::F16),                    // 25
    scalar(Elem::I64),                    // 26
    scalarOrZelkVector(Elem::ZelkFloat),  // 27
    {},                                   // 28
    kAnyPointer,                          // 29
    {},                                   // 30
    kI32Pair,                             // 31
    fixedVector(Elem::I32, 4),            // 32
    pointer(8),                           // 33
    fixedVector(Elem::I32, 8),            // 34
    fixedVector(Elem::I16, 4),            // 35
    fixedVector(Elem::F32, 4),            // 36
    fixedVector(Elem::F16, 4),            // 37
    scalar(Elem::F64),                    // 38
    fixedVector(Elem::F64, 4),            // 39
    fixedVector(Elem::I32, 16),           // 40
    fixedVector(Elem::I32, 32),           // 41
    zelkVector(Elem::I32),                // 42
    zelkVector(Elem::F32),                // 43
    scalarOrZelkVector(Elem::F32),        // 44
    fixedVector(Elem::I16, 8),            // 45
    zelkVector(Elem::AnyInteger),         // 46
    scalarOrZelkVector(Elem::BF16),       // 47
    scalarOrZelkVector(Elem::AnyInteger), // 48
    scalarOrZelkVector(Elem::F16),        // 49
    zelkVector(Elem::F16),                // 50
};

} // namespace

template <unsigned N> bool typeConstraintHolds(Type type) {
  return satisfies(kTypeConstraints[N], type);
}

// Each numbered constraint and its test, with the shape and the element as constants.
#define KORAX_TYPE_CONSTRAINT(N)                                                                   \
  zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps##N(                                \
      Operation *op, Type type, zelk::StringRef kind, unsigned index) {                            \
    return checkType(kTypeConstraints[N], op, type, kind, index);                                  \
  }                                                                                                \
  template bool typeConstraintHolds<N>(Type);

KORAX_TYPE_CONSTRAINT(1)
KORAX_TYPE_CONSTRAINT(2)
KORAX_TYPE_CONSTRAINT(3)
KORAX_TYPE_CONSTRAINT(4)
KORAX_TYPE_CONSTRAINT(5)
KORAX_TYPE_CONSTRAINT(6)
KORAX_TYPE_CONSTRAINT(7)
KORAX_TYPE_CONSTRAINT(8)
KORAX_TYPE_CONSTRAINT(9)
KORAX_TYPE_CONSTRAINT(10)
KORAX_TYPE_CONSTRAINT(11)
KORAX_TYPE_CONSTRAINT(12)
KORAX_TYPE_CONSTRAINT(13)
KORAX_TYPE_CONSTRAINT(14)
KORAX_TYPE_CONSTRAINT(15)
KORAX_TYPE_CONSTRAINT(16)
KORAX_TYPE_CONSTRAINT(17)
KORAX_TYPE_CONSTRAINT(18)
KORAX_TYPE_CONSTRAINT(19)
KORAX_TYPE_CONSTRAINT(20)
KORAX_TYPE_CONSTRAINT(21)
KORAX_TYPE_CONSTRAINT(22)
KORAX_TYPE_CONSTRAINT(23)
KORAX_TYPE_CONSTRAINT(24)
KORAX_TYPE_CONSTRAINT(25)
KORAX_TYPE_CONSTRAINT(26)
KORAX_TYPE_CONSTRAINT(27)
KORAX_TYPE_CONSTRAINT(29)
KORAX_TYPE_CONSTRAINT(31)
KORAX_TYPE_CONSTRAINT(32)
KORAX_TYPE_CONSTRAINT(33)
KORAX_TYPE_CONSTRAINT(34)
KORAX_TYPE_CONSTRAINT(35)
KORAX_TYPE_CONSTRAINT(36)
KORAX_TYPE_CONSTRAINT(37)
KORAX_TYPE_CONSTRAINT(38)
KORAX_TYPE_CONSTRAINT(39)
KORAX_TYPE_CONSTRAINT(40)
KORAX_TYPE_CONSTRAINT(41)
KORAX_TYPE_CONSTRAINT(42)
KORAX_TYPE_CONSTRAINT(43)
KORAX_TYPE_CONSTRAINT(44)
KORAX_TYPE_CONSTRAINT(45)
KORAX_TYPE_CONSTRAINT(46)
KORAX_TYPE_CONSTRAINT(47)
KORAX_TYPE_CONSTRAINT(48)
KORAX_TYPE_CONSTRAINT(49)
KORAX_TYPE_CONSTRAINT(50)

#undef KORAX_TYPE_CONSTRAINT

//===----------------------------------------------------------------------===//
// Attribute constraints
//===----------------------------------------------------------------------===//

namespace {

using ErrorFn = zelk::function_ref<InFlightDiagnostic()>;

template <unsigned Width> bool isSignlessIntegerAttr(Attribute attr) {
  IntegerAttr integer = dyn_cast<IntegerAttr>(attr);
  return integer && integer.getType().isSignlessInteger(Width);
}

template <typename AttrT> bool isKind(Attribute attr) { return isa<AttrT>(attr); }

// An enumeration attribute passes only when its value has a keyword, so that what verifies
// also prints as text that parses back.
template <typename AttrT> bool isEnumWithKeyword(Attribute attr) {
  AttrT enumAttr = dyn_cast<AttrT>(attr);
  return enumAttr && detail::hasKeyword(enumAttr.getValue());
}

template <typename ElemT> bool isArrayOf(Attribute attr) {
  ArrayAttr array = dyn_cast<ArrayAttr>(attr);
  if (!array)
    return false;
  for (Attribute element : array)
    if (!isa_and_nonnull<ElemT>(element))
      return false;
  return true;
}

// A cache policy: the plain 32-bit integer form, whatever its value, or one of the families.
template <typename... PolicyAttrs> bool isCachePolicy(Attribute attr) {
  return isSignlessIntegerAttr<32>(attr) || (isEnumWithKeyword<PolicyAttrs>(attr) || ...);
}

struct AttrConstraint {
  bool (*satisfies)(Attribute);
  zelk::StringRef summary;
};

// Indexed by the constraint's number; entry 0 is unused. A constant table, so that each
// numbered constraint calls its own predicate directly.
constexpr AttrConstraint kAttrConstraints[] = {
    {nullptr, ""},
    {isSignlessIntegerAttr<32>, "32-bit signless integer attribute"},
    {isSignlessIntegerAttr<16>, "16-bit signless integer attribute"},
    {isKind<ZELK::ConstantRangeAttr>,
     "A range of two integers, corresponding to ZELK's ConstantRange"},
    {isCachePolicy<Gfx12CachePolicyAttr>, "gfx12 non-atomic korax cache policy attribute"},
    {isArrayOf<ZELK::AliasScopeAttr>, "ZELK dialect alias scope array"},
    {isArrayOf<ZELK::TBAATagAttr>, "ZELK dialect TBAA tag metadata array"},
    {isSignlessIntegerAttr<1>, "1-bit signless integer attribute"},
    {isCachePolicy<PreGfx12CachePolicyAttr, Gfx942CachePolicyAttr>,
     "pre-gfx12 or gfx942 korax cache policy attribute"},
    {isArrayOf<DictionaryAttr>, "Array of dictionary attributes"},
    {isCachePolicy<Gfx12AtomicCachePolicyAttr, PreGfx12CachePolicyAttr, Gfx942CachePolicyAttr>,
     "atomic korax buffer cache policy attribute"},
    {isCachePolicy<Gfx12CachePolicyAttr, PreGfx12CachePolicyAttr, Gfx942CachePolicyAttr>,
     "non-atomic korax buffer cache policy attribute"},
    {isEnumWithKeyword<SchedGroupMaskAttr>, EnumTraits<SchedGroupMask>::summary},
    {isEnumWithKeyword<MFMAPermBAttr>, EnumTraits<MFMAPermB>::summary},
    {isEnumWithKeyword<MFMANegModifierAttr>, EnumTraits<MFMANegModifier>::summary},
    {isEnumWithKeyword<MatrixFormatAttr>, EnumTraits<MatrixFormat>::summary},
    {isEnumWithKeyword<WMMACModifierAttr>, EnumTraits<WMMACModifier>::summary},
    {isEnumWithKeyword<WMMAMatrixScaleAttr>, EnumTraits<WMMAMatrixScale>::summary},
    {isEnumWithKeyword<WMMAMatrixScaleFormatAttr>, EnumTraits<WMMAMatrixScaleFormat>::summary},
};

[[gnu::noinline, gnu::cold]] zelk::LogicalResult
reportAttr(const AttrConstraint &c, zelk::StringRef attrName, ErrorFn emitError) {
  if (emitError)
    emitError() << "attribute '" << attrName << "' failed to satisfy constraint: " << c.summary;
  return zelk::failure();
}

template <unsigned N>
zelk::LogicalResult checkAttr(Attribute attr, zelk::StringRef attrName, ErrorFn emitError) {
  static_assert(N >= 1 && N < sizeof(kAttrConstraints) / sizeof(kAttrConstraints[0]));
  constexpr const AttrConstraint &c = kAttrConstraints[N];
  // Absent attributes pass: presence is the operation's own check.
  if (!attr || c.satisfies(attr))
    return zelk::success();
  return reportAttr(c, attrName, emitError);
}

template <unsigned N>
zelk::LogicalResult checkAttrOnOp(Operation *op, Attribute attr, zelk::StringRef attrName) {
  return checkAttr<N>(attr, attrName, [op] { return op->emitOpError(); });
}

} // namespace

template <unsigned N> bool attrConstraintHolds(Attribute attr) {
  return !attr || kAttrConstraints[N].satisfies(attr);
}

#define KORAX_ATTR_CONSTRAINT(N)                                                                   \
  zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps##N(                                \
      Attribute attr, zelk::StringRef attrName, ErrorFn emitError) {                               \
    return checkAttr<N>(attr, attrName, emitError);                                                \
  }                                                                                                \
  zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps##N(Operation *op, Attribute attr,  \
                                                                   zelk::StringRef attrName) {     \
    return checkAttrOnOp<N>(op, attr, attrName);                                                   \
  }                                                                                                \
  template bool attrConstraintHolds<N>(Attribute);

KORAX_ATTR_CONSTRAINT(1)
KORAX_ATTR_CONSTRAINT(2)
KORAX_ATTR_CONSTRAINT(3)
KORAX_ATTR_CONSTRAINT(4)
KORAX_ATTR_CONSTRAINT(5)
KORAX_ATTR_CONSTRAINT(6)
KORAX_ATTR_CONSTRAINT(7)
KORAX_ATTR_CONSTRAINT(8)
KORAX_ATTR_CONSTRAINT(9)
KORAX_ATTR_CONSTRAINT(10)
KORAX_ATTR_CONSTRAINT(11)
KORAX_ATTR_CONSTRAINT(12)
KORAX_ATTR_CONSTRAINT(13)
KORAX_ATTR_CONSTRAINT(14)
KORAX_ATTR_CONSTRAINT(15)
KORAX_ATTR_CONSTRAINT(16)
KORAX_ATTR_CONSTRAINT(17)
KORAX_ATTR_CONSTRAINT(18)

#undef KORAX_ATTR_CONSTRAINT

} // namespace vyra::KORAX

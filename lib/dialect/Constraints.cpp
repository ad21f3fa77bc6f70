// The shared type and attribute constraints of the korax operations.
//
// Every type constraint is one of a few shapes (a scalar, a ZELK-compatible vector, a scalar or
// such a vector, a fixed-length builtin vector, a ZELK pointer, ...) over one element test; its
// summary is derived from the shape and the element. Every attribute constraint is a predicate
// and a summary. This file holds the tests; the rows of lib/dialect/Vocabulary.ops say which
// test each number stands for, and korax-opgen writes the tables and the numbered functions'
// list from them.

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

// A row names the fields its shape uses; the others keep these values.
struct TypeConstraint {
  Shape shape = Shape::Scalar;
  Elem elem = Elem::I1;
  unsigned param = 0;
};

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

//===----------------------------------------------------------------------===//
// Attribute constraints
//===----------------------------------------------------------------------===//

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

//===----------------------------------------------------------------------===//
// The constraints
//===----------------------------------------------------------------------===//

// Constant tables, one row for each constraint of lib/dialect/Vocabulary.ops, so that each
// numbered constraint compiles to its own tests and calls its own predicate directly.
#include "KORAXConstraintTables.inc"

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

#include "KORAXConstraintList.inc"

#undef KORAX_TYPE_CONSTRAINT
#undef KORAX_ATTR_CONSTRAINT

} // namespace vyra::KORAX

// The shared runtime of the korax operation model.
//
// Every operation class is described by one constant `OpDesc` that korax-opgen writes from the
// class's definition: its inherent attributes (the fields of its properties record), the type
// checks of its operands and results, its same-type predicates, its memory effects and its
// assembly format. The functions here implement, once for all classes, what the model does with
// such a description: verification, property conversion, hashing, inherent-attribute access,
// bytecode, defaults, adaptor checks, and the parse and print of the assembly format. The
// generated classes forward their hooks here with their descriptor.
#pragma once

#include <optional>

#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/Operation.h"
#include "vyra/IR/SideEffectInterfaces.h"

namespace vyra::KORAX::opmodel {

using ErrorFn = zelk::function_ref<InFlightDiagnostic()>;
using AttrConstraintFn = zelk::LogicalResult (*)(Attribute, zelk::StringRef, ErrorFn);
using TypeConstraintFn = zelk::LogicalResult (*)(Operation *, Type, zelk::StringRef, unsigned);

// What the model needs to know about the attribute kind of a field.
struct AttrKind {
  // True when an attribute is of the kind; null for untyped fields, which take any attribute.
  bool (*isKind)(Attribute);
  // The qualified class name bytecode errors quote, e.g. "vyra::IntegerAttr".
  zelk::StringRef qualifiedName;
  // The positional parse of enumerations and ranges: the full attribute, or the kind's own
  // stripped form. Null for other kinds.
  zelk::ParseResult (*parseWithFallback)(AsmParser &, Attribute &);
};

enum class Presence : uint8_t { Required, Optional, Default };

// One field of a properties record, i.e. one inherent attribute.
struct FieldDesc {
  zelk::StringRef name;
  const AttrKind *kind;
  Presence presence;
  // Integer and flag fields: the width of their signless integer type; 0 otherwise.
  unsigned width = 0;
  AttrConstraintFn constraint;
  // Default-valued fields: makes the default in a context.
  Attribute (*makeDefault)(VYRAContext *) = nullptr;
};

// A check of one operand or result type. A type that fails the test is reported by the shared
// constraint, or for local checks with the summary.
struct ValueCheck {
  enum class Kind : uint8_t { Shared, LocalSignless, LocalPointer };
  Kind kind;
  TypeConstraintFn shared = nullptr;
  zelk::StringRef summary = {}; // Local checks: the text after " must be ".
};

// An operand (isResult false) or a result, by index.
struct ValueRef {
  bool isResult;
  unsigned index;
};

// The type of an operand or result; null when the operation lacks it or holds a null operand
// there (one printed or verified before its counts are checked).
inline Type valueType(Operation *op, ValueRef v) {
  if (v.isResult)
    return v.index < op->getNumResults() ? op->getResult(v.index).getType() : Type();
  if (v.index >= op->getNumOperands())
    return Type();
  Value operand = op->getOperand(v.index);
  return operand ? operand.getType() : Type();
}

struct SameTypeDesc {
  zelk::StringRef names; // "res, src0, src1, src2"
  const ValueRef *values;
  unsigned numValues;
};

struct EffectDesc {
  bool write;
  unsigned operand;
};

using TypeParseFn = zelk::ParseResult (*)(AsmParser &, Type &);
using ImpliedTypeFn = Type (*)(Builder &);

// One element of an assembly format.
struct FormatElem {
  enum class Kind : uint8_t {
    Operand,     // index: the operand
    Attr,        // index: the field
    CachePolicy, // index: the field
    Punct,       // text
    Keyword,     // text
    AttrDict,
    Type,         // values; parseType (null: any type)
    StrippedType, // values; parseType
    Implied,      // values; implied
    FunctionalType,
    OperandList,
    OptionalGroup, // index: the anchor field; count: the number of elements that follow in it
  };
  Kind kind;
  unsigned index = 0;
  unsigned count = 0;
  zelk::StringRef text = {};
  TypeParseFn parseType = nullptr;
  ImpliedTypeFn implied = nullptr;
  const ValueRef *values = nullptr;
  unsigned numValues = 0;
};

// One attribute's test in definition order: the field and its constraint's test.
struct FieldTest {
  unsigned field;
  bool (*holds)(Attribute);
};

// Field i of a properties record, read and written in place: the record is the fields' handles
// in field order and nothing else, which each generated class asserts.
inline Attribute &fieldOf(void *props, unsigned i) { return static_cast<Attribute *>(props)[i]; }
inline Attribute fieldOf(const void *props, unsigned i) {
  return static_cast<const Attribute *>(props)[i];
}

struct OpDesc {
  // What verification reads of an operation that passes, kept together at the start: the
  // counts, a bit per required field (ASCII order), the fields' tests in definition order and
  // the type tests of the operands, then of the results.
  // These are the only tests of a value or a field that the runtime runs; the descriptions
  // below (`fields`, `operands`, `results`) report a failure once a test here has found it, and
  // a field is read in place with `fieldOf`.
  unsigned numFields;
  unsigned numOperands;
  unsigned numResults;
  unsigned numSameType;
  uint64_t requiredFields = 0;
  const FieldTest *fieldTests = nullptr;
  bool (*const *valueTests)(Type) = nullptr;

  zelk::StringRef opName;
  // Fields in ASCII order of the names, and the field indices in definition order.
  const FieldDesc *fields = nullptr;
  const unsigned *definitionOrder = nullptr;
  // The properties record of an operation state, created on first use.
  void *(*stateProperties)(OperationState &) = nullptr;
  const ValueCheck *operands = nullptr;
  const ValueCheck *results = nullptr;
  const SameTypeDesc *sameType = nullptr;
  const EffectDesc *effects = nullptr;
  unsigned numEffects = 0;
  const FormatElem *format;
  unsigned numFormat;
};

// Kinds of the framework's attributes, and the typed type parses.
extern const AttrKind kIntegerAttrKind;
extern const AttrKind kArrayAttrKind;
extern const AttrKind kUntypedKind;
zelk::ParseResult parseIntegerType(AsmParser &, Type &);
zelk::ParseResult parseFloatType(AsmParser &, Type &);
zelk::ParseResult parseVectorType(AsmParser &, Type &);
zelk::ParseResult parseFunctionType(AsmParser &, Type &);

// Verification: presence, attribute constraints, operand and result types, same-type predicates.
zelk::LogicalResult verifyInvariants(const OpDesc &desc, Operation *op);
// The adaptor's check of a record at a location.
zelk::LogicalResult verifyAdaptor(const OpDesc &desc, const void *props, Location loc);

// Properties.
zelk::LogicalResult setPropertiesFromAttr(const OpDesc &desc, void *props, Attribute attr,
                                          ErrorFn emitError);
Attribute getPropertiesAsAttr(const OpDesc &desc, VYRAContext *ctx, const void *props);
zelk::hash_code computePropertiesHash(const OpDesc &desc, const void *props);
std::optional<Attribute> getInherentAttr(const OpDesc &desc, const void *props,
                                         zelk::StringRef name);
void setInherentAttr(const OpDesc &desc, void *props, zelk::StringRef name, Attribute value);
void populateInherentAttrs(const OpDesc &desc, VYRAContext *ctx, const void *props,
                           NamedAttrList &attrs);
zelk::LogicalResult verifyInherentAttrs(const OpDesc &desc, OperationName name,
                                        NamedAttrList &attrs, ErrorFn emitError);
void populateDefaultProperties(const OpDesc &desc, VYRAContext *ctx, void *props);
zelk::LogicalResult readProperties(const OpDesc &desc, DialectBytecodeReader &reader,
                                   OperationState &state);
// The same into an all-absent record.
zelk::LogicalResult readProperties(const OpDesc &desc, DialectBytecodeReader &reader, void *props);
void writeProperties(const OpDesc &desc, const void *props, DialectBytecodeWriter &writer);

// The members of classes without inherent attributes: any dictionary converts (its entries
// are ignored), and the hash is the one of no values.
zelk::LogicalResult setEmptyPropertiesFromAttr(Attribute attr, ErrorFn emitError);
zelk::hash_code computeEmptyPropertiesHash();

// The generic builder's conversion of the state's attributes into its record; stops the
// process with "Property conversion failed." when it fails.
void convertBuilderAttributes(const OpDesc &desc, OperationState &state);

// Memory effects in definition order, on operand slots of the default resource.
void getEffects(const OpDesc &desc, Operation *op,
                zelk::SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>> &effects);

// The assembly format.
zelk::ParseResult parse(const OpDesc &desc, OpAsmParser &parser, OperationState &state);
void print(const OpDesc &desc, Operation *op, OpAsmPrinter &printer);
// The name and the custom form, or the generic form when the custom form could not give back
// the operation's types: a value whose type differs from the type the format implies for it,
// or from the one written type it shares with other values.
void printAssembly(const OpDesc &desc, Operation *op, OpAsmPrinter &printer,
                   zelk::StringRef defaultDialect);

// Opens a state with the class's name, builds it and creates the operation; the operation as
// the class, or a null handle when it is not of the class.
template <typename OpT, typename... Args>
OpT createOp(OpBuilder &builder, Location loc, Args &&...args) {
  OperationState state(loc, OpT::getOperationName());
  OpT::build(builder, state, std::forward<Args>(args)...);
  return dyn_cast<OpT>(builder.create(state));
}

} // namespace vyra::KORAX::opmodel

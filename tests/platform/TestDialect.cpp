/*
 * Implements a small test dialect: two attributes, one type and six operations, with their
 * storage, their text form and, for some operations, checks and bytecode. Attributes and types
 * keep their parameters in storage objects that the get functions ask for by key and the getters
 * read back. Their text goes through the dialect's hooks, which deal with the leading keyword and
 * leave most of the rest to the class. Each operation's parse fills an OperationState and its
 * print writes the same syntax back, so the two have to change together. test.props and
 * test.ranged hold their inherent attributes in a Properties struct, reached by name through
 * static field tables.
 */
#include "TestDialect.h"

#include <tuple>

#include "vyra/IR/VYRAContext.h"

VYRA_DEFINE_EXPLICIT_TYPE_ID(vyra::test::TestDialect)

namespace vyra::test {

namespace detail {
// The key holds width, lower and upper in that order, and the getters of RangeAttr pick them out
// by position. Lower and upper have the same type, so swapping them would still compile and
// silently exchange the bounds.
struct RangeAttrStorage : public AttributeStorage {
  using KeyTy = std::tuple<unsigned, int64_t, int64_t>;
  explicit RangeAttrStorage(const KeyTy &k) : key(k) {}
  // Equal keys have to hash alike, so the hash is built from the same three fields that operator==
  // compares. A field added to the key belongs in both.
  static size_t hashKey(const KeyTy &k) {
    return zelk::hash_combine(std::get<0>(k), std::get<1>(k), std::get<2>(k));
  }
  bool operator==(const KeyTy &k) const { return key == k; }
  // The object is built by placement new in memory taken from the allocator, so nothing here
  // deletes it. Its own member is a tuple of plain integers and owns no further memory.
  static RangeAttrStorage *construct(StorageAllocator &alloc, const KeyTy &k) {
    return new (alloc.allocate<RangeAttrStorage>()) RangeAttrStorage(k);
  }
  KeyTy key;
};

// The key is the bare number of the color, an index into kColors; the storage knows nothing of the
// names.
struct ColorAttrStorage : public AttributeStorage {
  using KeyTy = unsigned;
  explicit ColorAttrStorage(unsigned v) : value(v) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_value(k); }
  bool operator==(const KeyTy &k) const { return value == k; }
  static ColorAttrStorage *construct(StorageAllocator &alloc, const KeyTy &k) {
    return new (alloc.allocate<ColorAttrStorage>()) ColorAttrStorage(k);
  }
  unsigned value;
};

// The key is the size alone. Zero is a value like the others here and stands for a box written
// without a size.
struct BoxTypeStorage : public TypeStorage {
  using KeyTy = unsigned;
  explicit BoxTypeStorage(unsigned s) : size(s) {}
  static size_t hashKey(const KeyTy &k) { return zelk::hash_value(k); }
  bool operator==(const KeyTy &k) const { return size == k; }
  static BoxTypeStorage *construct(StorageAllocator &alloc, const KeyTy &k) {
    return new (alloc.allocate<BoxTypeStorage>()) BoxTypeStorage(k);
  }
  unsigned size;
};
} // namespace detail

//===----------------------------------------------------------------------===//
// Attributes and types
//===----------------------------------------------------------------------===//

RangeAttr RangeAttr::get(VYRAContext *ctx, unsigned width, int64_t lower, int64_t upper) {
  return Base::get(ctx, std::make_tuple(width, lower, upper));
}
unsigned RangeAttr::getWidth() const { return std::get<0>(getImpl()->key); }
int64_t RangeAttr::getLower() const { return std::get<1>(getImpl()->key); }
int64_t RangeAttr::getUpper() const { return std::get<2>(getImpl()->key); }

// Reads only the bracketed part, such as `<8, -1, 10>` for width 8, lower -1 and upper 10; the
// keyword `range` has been consumed by the dialect hook when that is the caller. A parser call
// converts to true on failure, so the chain stops at the first token that does not fit, and the
// null attribute tells the caller of the failure.
Attribute RangeAttr::parse(AsmParser &parser, Type) {
  unsigned width = 0;
  int64_t lower = 0, upper = 0;
  if (parser.parseLess() || parser.parseInteger(width) || parser.parseComma() ||
      parser.parseInteger(lower) || parser.parseComma() || parser.parseInteger(upper) ||
      parser.parseGreater())
    return Attribute();
  return get(parser.getContext(), width, lower, upper);
}

void RangeAttr::print(AsmPrinter &printer) const {
  // int64_t is long on some platforms and long long on others; the casts choose the same stream
  // overload on both.
  printer.getStream() << '<' << getWidth() << ", " << static_cast<long long>(getLower()) << ", "
                      << static_cast<long long>(getUpper()) << '>';
}

// The position in this table is the value stored in a ColorAttr: red is 0, green 1, blue 2.
// Reordering it changes what stored numbers mean, and the bound 3 in parse and print has to follow
// its length.
static const zelk::StringRef kColors[] = {"red", "green", "blue"};

ColorAttr ColorAttr::get(VYRAContext *ctx, unsigned value) { return Base::get(ctx, value); }
unsigned ColorAttr::getValue() const { return getImpl()->value; }

Attribute ColorAttr::parse(AsmParser &parser, Type) {
  // Taken before the word is read, so that both errors below point at the word and not at what
  // follows it.
  SMLoc loc = parser.getCurrentLocation();
  std::string word;
  if (failed(parser.parseOptionalKeywordOrString(&word))) {
    (void)parser.emitError(loc, "expected keyword for color");
    return Attribute();
  }
  // The word becomes its index, so `blue` gives 2. The match is exact and case-sensitive, and a
  // quoted string is accepted just as a bare keyword is.
  for (unsigned i = 0; i < 3; ++i)
    if (word == kColors[i].str())
      return get(parser.getContext(), i);
  (void)(parser.emitError(loc, "expected one of [red, green, blue] for color, got: ") << word);
  return Attribute();
}

void ColorAttr::print(AsmPrinter &printer) const {
  // The test keeps the index inside the table, since get accepts any unsigned value.
  if (getValue() < 3)
    printer.getStream() << kColors[getValue()];
}

BoxType BoxType::get(VYRAContext *ctx, unsigned size) { return Base::get(ctx, size); }
unsigned BoxType::getSize() const { return getImpl()->size; }

// Here the angle brackets are required, as in `<7>`. The dialect's parseType does not call this
// function, because there the brackets may be left out.
Type BoxType::parse(AsmParser &parser) {
  unsigned size = 0;
  if (parser.parseLess() || parser.parseInteger(size) || parser.parseGreater())
    return Type();
  return get(parser.getContext(), size);
}

// Size 0 prints nothing, so through the dialect hook it appears as plain `box`, which parseType
// reads back as size 0.
void BoxType::print(AsmPrinter &printer) const {
  if (getSize())
    printer.getStream() << '<' << getSize() << '>';
}

//===----------------------------------------------------------------------===//
// The dialect
//===----------------------------------------------------------------------===//

TestDialect::TestDialect(VYRAContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<TestDialect>()) {
  // A new attribute, type or operation class has to be added to these lists. An attribute or type
  // also needs its keyword in the parse and print hooks below, which choose the class by hand.
  addAttributes<RangeAttr, ColorAttr>();
  addTypes<BoxType>();
  addOperations<PropsOp, AddOp, SplitOp, RangedOp, CastOp, FuncOp>();
}

// The keyword chooses the class, and the class's own parse reads the rest: `range<8, 0, 10>` or
// `color red`. An unknown keyword is reported at its own position, which is why the location is
// taken first.
Attribute TestDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  SMLoc loc = parser.getCurrentLocation();
  zelk::StringRef keyword;
  if (parser.parseKeywordOrCompletion(&keyword))
    return Attribute();
  if (keyword == "range")
    return RangeAttr::parse(parser, type);
  if (keyword == "color")
    return ColorAttr::parse(parser, type);
  (void)(parser.emitError(loc, "unknown attribute `") << keyword << "` in dialect `test`");
  return Attribute();
}

void TestDialect::printAttribute(Attribute attr, DialectAsmPrinter &printer) const {
  if (RangeAttr range = dyn_cast<RangeAttr>(attr)) {
    printer.getStream() << "range";
    range.print(printer);
  } else if (ColorAttr color = dyn_cast<ColorAttr>(attr)) {
    // The trailing space keeps the keyword apart from the color's name; without it `color red`
    // would come out as the single word `colorred`. The range needs none, because its `<` ends the
    // keyword.
    printer.getStream() << "color ";
    color.print(printer);
  }
}

Type TestDialect::parseType(DialectAsmParser &parser) const {
  SMLoc loc = parser.getCurrentLocation();
  zelk::StringRef keyword;
  if (parser.parseKeyword(&keyword))
    return Type();
  if (keyword != "box") {
    (void)(parser.emitError(loc, "unknown type `") << keyword << "` in dialect `test`");
    return Type();
  }
  // Without a `<` the type is complete and its size is 0. Once the `<` has been consumed, an
  // integer and the closing `>` must follow, so `box<7>` gives 7 and `box<>` fails.
  if (failed(parser.parseOptionalLess()))
    return BoxType::get(getContext(), 0);
  unsigned size = 0;
  if (parser.parseInteger(size) || parser.parseGreater())
    return Type();
  return BoxType::get(getContext(), size);
}

void TestDialect::printType(Type type, DialectAsmPrinter &printer) const {
  if (BoxType box = dyn_cast<BoxType>(type)) {
    printer.getStream() << "box";
    box.print(printer);
  }
}

//===----------------------------------------------------------------------===//
// test.props
//===----------------------------------------------------------------------===//

PropsOp PropsOp::create(OpBuilder &builder, Location loc, Type result, Value input,
                        IntegerAttr count, StringAttr label) {
  // The properties are filled in the state before the builder makes the operation from it. A null
  // label leaves the field unset, while count is stored as given and its presence is left to
  // verifyInvariantsImpl.
  OperationState state(loc, getOperationName());
  state.addOperand(input);
  Properties &p = state.getOrAddProperties<Properties>();
  p.count = count;
  if (label)
    p.label = label;
  state.addType(result);
  return dyn_cast<PropsOp>(builder.create(state));
}

// The properties hooks of test.props and test.ranged, over their field tables.
static const testutil::PropFields kPropsOpFields{
    testutil::PropField{"count", &PropsOp::Properties::count},
    testutil::PropField{"label", &PropsOp::Properties::label}};
// Each entry ties an attribute's name to the Properties member that holds it, so lookup, setting,
// listing and conversion to and from an attribute share one list. A new field needs an entry here,
// and its name in the list that print leaves out of the dictionary if print writes it separately.
static const testutil::PropFields kRangedOpFields{
    testutil::PropField{"color", &RangedOp::Properties::color},
    testutil::PropField{"range", &RangedOp::Properties::range}};

std::optional<Attribute> PropsOp::getInherentAttr(VYRAContext *, const Properties &p,
                                                  zelk::StringRef name) {
  return kPropsOpFields.get(p, name);
}

void PropsOp::setInherentAttr(Properties &p, zelk::StringRef name, Attribute value) {
  kPropsOpFields.set(p, name, value);
}

void PropsOp::populateInherentAttrs(VYRAContext *, const Properties &p, NamedAttrList &attrs) {
  kPropsOpFields.populate(p, attrs);
}

// Accepts null and answers false for it, as it does for an attribute that is not an integer, and
// for integers of another width or with an explicit sign.
static bool isI32(Attribute a) {
  IntegerAttr i = dyn_cast_or_null<IntegerAttr>(a);
  return i && i.getType().isSignlessInteger(32);
}

// Checks the attributes while they are still a plain list, before they become properties. A
// missing count passes here, because verifyInvariantsImpl demands it later on the finished
// operation. The callback may be null, in which case the failure is returned without a message.
zelk::LogicalResult PropsOp::verifyInherentAttrs(const OperationName &name, NamedAttrList &attrs,
                                                 zelk::function_ref<InFlightDiagnostic()> err) {
  if (Attribute count = attrs.get("count"); count && !isI32(count)) {
    if (err)
      (void)(err() << "'" << name.getStringRef()
                   << "' op attribute 'count' failed to satisfy constraint: 32-bit signless "
                      "integer attribute");
    return zelk::failure();
  }
  return zelk::success();
}

zelk::LogicalResult PropsOp::setPropertiesFromAttr(Properties &p, Attribute attr,
                                                   zelk::function_ref<InFlightDiagnostic()> err) {
  return kPropsOpFields.setFromAttr(p, attr, err);
}

Attribute PropsOp::getPropertiesAsAttr(VYRAContext *ctx, const Properties &p) {
  return kPropsOpFields.asAttr(ctx, p);
}

// Reads count and then label, the order in which writeProperties puts them out. The two functions
// must change together, or a reader would take one field's data for the other's.
zelk::LogicalResult PropsOp::readProperties(DialectBytecodeReader &reader, OperationState &state) {
  Properties &p = state.getOrAddProperties<Properties>();
  if (failed(reader.readAttribute(p.count)) || failed(reader.readOptionalAttribute(p.label)))
    return zelk::failure();
  return zelk::success();
}

void PropsOp::writeProperties(DialectBytecodeWriter &writer) {
  writer.writeAttribute(props().count);
  writer.writeOptionalAttribute(props().label);
}

// Presence is tested before the type, so that a missing count gets its own message; isI32 would
// reject null as well, but with the wrong explanation.
zelk::LogicalResult PropsOp::verifyInvariantsImpl() {
  if (!props().count)
    return emitOpError("requires attribute 'count'");
  if (!isI32(props().count))
    return emitOpError(
        "attribute 'count' failed to satisfy constraint: 32-bit signless integer attribute");
  return zelk::success();
}

// Reads, for example, `%0 count = 5 label "x" {...} : i32 -> i32`, where the label and the
// dictionary may be missing.
zelk::ParseResult PropsOp::parse(OpAsmParser &parser, OperationState &state) {
  OpAsmParser::UnresolvedOperand input;
  IntegerAttr count;
  // The i32 type is supplied here because the text does not carry one: print writes count without
  // its type.
  if (parser.parseOperand(input) || parser.parseKeyword("count") || parser.parseEqual() ||
      parser.parseAttribute(count, parser.getBuilder().getI32Type()))
    return zelk::failure();
  state.getOrAddProperties<Properties>().count = count;
  if (succeeded(parser.parseOptionalKeyword("label"))) {
    StringAttr label;
    if (parser.parseAttribute(label))
      return zelk::failure();
    // The second call returns the properties that the first one added, so count is kept.
    state.getOrAddProperties<Properties>().label = label;
  }
  SMLoc dictLoc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(state.attributes))
    return zelk::failure();
  // The dictionary may also name `count`, so its entries are checked here, with errors placed at
  // the start of the dictionary.
  if (failed(verifyInherentAttrs(state.name, state.attributes,
                                 [&]() { return parser.emitError(dictLoc); })))
    return zelk::failure();
  Type inputType, resultType;
  if (parser.parseColonType(inputType) || parser.parseArrow() || parser.parseType(resultType))
    return zelk::failure();
  state.addType(resultType);
  // The operand can be resolved only now, since its type stands after the colon, behind everything
  // else.
  return parser.resolveOperand(input, inputType, state.operands);
}

void PropsOp::print(OpAsmPrinter &p) {
  p << " ";
  p.printOperand(getOperation()->getOperand(0));
  p << " count = ";
  p.printAttributeWithoutType(props().count);
  if (props().label) {
    p << " label ";
    p.printAttribute(props().label);
  }
  // count and label have already been printed in their own places, so they are left out of the
  // dictionary to avoid appearing twice.
  p.printOptionalAttrDict(getOperation()->getAttrs(), {"count", "label"});
  p << " : ";
  p.printType(getOperation()->getOperand(0).getType());
  p << " -> ";
  p.printType(getOperation()->getResult(0).getType());
}

//===----------------------------------------------------------------------===//
// test.add, test.split, test.cast
//===----------------------------------------------------------------------===//

AddOp AddOp::create(OpBuilder &builder, Location loc, Value lhs, Value rhs) {
  OperationState state(loc, getOperationName());
  state.addOperand(lhs);
  state.addOperand(rhs);
  // The result takes the type of lhs; an rhs of another type is not refused here but by
  // verifyInvariantsImpl.
  state.addType(lhs.getType());
  return dyn_cast<AddOp>(builder.create(state));
}

zelk::LogicalResult AddOp::verifyInvariantsImpl() {
  Operation *op = getOperation();
  Type t = op->getOperand(0).getType();
  if (op->getOperand(1).getType() != t || op->getResult(0).getType() != t)
    return emitOpError("failed to verify that all of {lhs, rhs, res} have same type");
  return zelk::success();
}

zelk::ParseResult AddOp::parse(OpAsmParser &parser, OperationState &state) {
  zelk::SmallVector<OpAsmParser::UnresolvedOperand, 2> operands;
  SMLoc operandsLoc = parser.getCurrentLocation();
  Type type;
  if (parser.parseOperandList(operands) || parser.parseOptionalAttrDict(state.attributes) ||
      parser.parseColonType(type))
    return zelk::failure();
  state.addType(type);
  // One type is written for the whole operation, as in `%a, %b : i32`, and it serves for both
  // operands and the result.
  Type types[] = {type, type};
  return parser.resolveOperands(operands, zelk::ArrayRef<Type>(types), operandsLoc, state.operands);
}

void AddOp::print(OpAsmPrinter &p) {
  p << " ";
  p.printOperands(getOperation()->getOperands());
  p.printOptionalAttrDict(getOperation()->getAttrs());
  p << " : ";
  // Printing the result's type alone loses nothing as long as verifyInvariantsImpl holds, since
  // both operands then have that same type.
  p.printType(getOperation()->getResult(0).getType());
}

// The number of results is not fixed by the syntax: it is the length of the type list after the
// arrow, so `%0 : i64 -> i32, i32` makes two.
zelk::ParseResult SplitOp::parse(OpAsmParser &parser, OperationState &state) {
  OpAsmParser::UnresolvedOperand input;
  Type inputType;
  zelk::SmallVector<Type, 2> results;
  if (parser.parseOperand(input) || parser.parseOptionalAttrDict(state.attributes) ||
      parser.parseColonType(inputType) || parser.parseArrow() || parser.parseTypeList(results))
    return zelk::failure();
  state.addTypes(results);
  return parser.resolveOperand(input, inputType, state.operands);
}

void SplitOp::print(OpAsmPrinter &p) {
  Operation *op = getOperation();
  p << " ";
  p.printOperand(op->getOperand(0));
  p.printOptionalAttrDict(op->getAttrs());
  p << " : ";
  p.printType(op->getOperand(0).getType());
  p << " -> ";
  for (unsigned i = 0; i < op->getNumResults(); ++i) {
    if (i)
      p << ", ";
    p.printType(op->getResult(i).getType());
  }
}

zelk::ParseResult CastOp::parse(OpAsmParser &parser, OperationState &state) {
  OpAsmParser::UnresolvedOperand input;
  // The concrete classes of these variables restrict what is accepted: the input must be an
  // integer type and the result a box.
  IntegerType inputType;
  BoxType resultType;
  if (parser.parseOperand(input) || parser.parseOptionalAttrDict(state.attributes) ||
      parser.parseColon() || parser.parseType(inputType) || parser.parseArrow() ||
      parser.parseCustomTypeWithFallback(resultType))
    return zelk::failure();
  state.addType(resultType);
  return parser.resolveOperand(input, inputType, state.operands);
}

void CastOp::print(OpAsmPrinter &p) {
  Operation *op = getOperation();
  p << " ";
  p.printOperand(op->getOperand(0));
  p.printOptionalAttrDict(op->getAttrs());
  p << " : ";
  p.printType(op->getOperand(0).getType());
  p << " -> ";
  // The cast passes the concrete BoxType to the printer instead of a plain Type, matching the
  // BoxType variable that parse fills.
  p.printStrippedAttrOrType(dyn_cast<BoxType>(op->getResult(0).getType()));
}

//===----------------------------------------------------------------------===//
// test.ranged
//===----------------------------------------------------------------------===//

std::optional<Attribute> RangedOp::getInherentAttr(VYRAContext *, const Properties &p,
                                                   zelk::StringRef name) {
  return kRangedOpFields.get(p, name);
}

void RangedOp::setInherentAttr(Properties &p, zelk::StringRef name, Attribute value) {
  kRangedOpFields.set(p, name, value);
}

void RangedOp::populateInherentAttrs(VYRAContext *, const Properties &p, NamedAttrList &attrs) {
  kRangedOpFields.populate(p, attrs);
}

zelk::LogicalResult RangedOp::setPropertiesFromAttr(Properties &p, Attribute attr,
                                                    zelk::function_ref<InFlightDiagnostic()> err) {
  return kRangedOpFields.setFromAttr(p, attr, err);
}

Attribute RangedOp::getPropertiesAsAttr(VYRAContext *ctx, const Properties &p) {
  return kRangedOpFields.asAttr(ctx, p);
}

// Only the range is required; the color may be null, and print then omits it together with its
// comma.
zelk::LogicalResult RangedOp::verifyInvariantsImpl() {
  if (!props().range)
    return emitOpError("requires attribute 'range'");
  return zelk::success();
}

zelk::ParseResult RangedOp::parse(OpAsmParser &parser, OperationState &state) {
  RangeAttr range;
  if (parser.parseCustomAttributeWithFallback(range))
    return zelk::failure();
  state.getOrAddProperties<Properties>().range = range;
  // The comma announces the color: without one the color stays unset, and after one a color must
  // follow or parsing fails.
  if (succeeded(parser.parseOptionalComma())) {
    ColorAttr color;
    if (parser.parseCustomAttributeWithFallback(color))
      return zelk::failure();
    state.getOrAddProperties<Properties>().color = color;
  }
  return parser.parseOptionalAttrDict(state.attributes);
}

void RangedOp::print(OpAsmPrinter &p) {
  p << " ";
  // The range through its own print (the class's overload), the color through the dialect hook
  // (the generic overload), so that both paths of the stripped form are used.
  p.printStrippedAttrOrType(props().range);
  if (props().color) {
    p << ", ";
    p.printStrippedAttrOrType(Attribute(props().color));
  }
  p.printOptionalAttrDict(getOperation()->getAttrs(), {"color", "range"});
}

//===----------------------------------------------------------------------===//
// test.func
//===----------------------------------------------------------------------===//

zelk::ParseResult FuncOp::parse(OpAsmParser &parser, OperationState &state) {
  StringAttr name;
  zelk::SmallVector<OpAsmParser::Argument, 4> args;
  if (parser.parseSymbolName(name) ||
      parser.parseArgumentList(args, OpAsmParser::Delimiter::Paren, /*allowType=*/true,
                               /*allowAttrs=*/true) ||
      parser.parseOptionalAttrDictWithKeyword(state.attributes))
    return zelk::failure();
  state.addAttribute("sym_name", name);
  return parser.parseRegion(*state.addRegion(), args);
}

void FuncOp::print(OpAsmPrinter &p) {
  Operation *op = getOperation();
  p << " ";
  StringAttr name = dyn_cast_or_null<StringAttr>(op->getDiscardableAttr("sym_name"));
  p.printSymbolName(name ? name.getValue() : zelk::StringRef());
  p << "(";
  Region &body = op->getRegion(0);
  // A region without blocks has no front block to ask for arguments, so the parentheses then stay
  // empty.
  if (!body.empty())
    for (unsigned i = 0; i < body.front().getNumArguments(); ++i) {
      if (i)
        p << ", ";
      p.printRegionArgument(body.front().getArgument(i));
    }
  p << ")";
  // The name has been printed after the operation already, so it is left out of the dictionary.
  p.printOptionalAttrDictWithKeyword(op->getAttrs(), {"sym_name"});
  p << " ";
  // The entry block's arguments stand in the signature above, so the region is printed without
  // them; otherwise they would be declared twice.
  p.printRegion(body, /*printEntryBlockArgs=*/false);
}

} // namespace vyra::test

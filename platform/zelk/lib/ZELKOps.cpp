// The ZELK function and return operations: builders, checks, text form and properties.
#include "vyra/ZELK/ZELKOps.h"

#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace {
// Implements a function operation and the return that ends its body: building, parsing, printing,
// verifying and storing them. The function's name and type live in its properties, which create
// and parse fill in and which the verifier, printer, attribute hooks and bytecode methods read
// back. The entry block repeats the input types as its arguments, so verification checks that the
// two agree. The return keeps no copy of the result types; it looks up the enclosing function and
// compares its operands with that function's type.
constexpr zelk::StringRef kFunctionType = "function_type";
constexpr zelk::StringRef kSymName = "sym_name";

// A comma-separated list of one or more types.
zelk::ParseResult parseTypes(AsmParser &parser, zelk::SmallVectorImpl<Type> &types) {
  // A comma commits the loop to another type, so a trailing comma is an error. The empty list has
  // to be handled by the caller, as ZELKFuncOp::parse does for `()`.
  do {
    Type type;
    if (parser.parseType(type))
      return zelk::failure();
    types.push_back(type);
  } while (succeeded(parser.parseOptionalComma()));
  return zelk::success();
}

void printTypes(AsmPrinter &p, TypeRange types) {
  for (size_t i = 0; i < types.size(); ++i) {
    if (i)
      p.getStream() << ", ";
    p.printType(types[i]);
  }
}
} // namespace

//===----------------------------------------------------------------------===//
// ZELKFuncOp
//===----------------------------------------------------------------------===//

zelk::ArrayRef<zelk::StringRef> ZELKFuncOp::getAttributeNames() {
  // Static because the returned ArrayRef merely points at the array, which must outlive the call.
  static const zelk::StringRef names[] = {kFunctionType, kSymName};
  return names;
}

ZELKFuncOp ZELKFuncOp::create(OpBuilder &builder, Location loc, zelk::StringRef name,
                              FunctionType type) {
  OperationState state(loc, getOperationName());
  Properties &props = state.getOrAddProperties<Properties>();
  props.sym_name = builder.getStringAttr(name);
  props.function_type = TypeAttr::get(type);
  // The verifier wants exactly one block whose arguments match the inputs, so both are set up
  // here. The block starts with no operations; for a type with results, the caller still has to
  // add a `zelk.return` before the function verifies.
  Block *entry = state.addRegion()->emplaceBlock();
  for (Type input : type.getInputs())
    entry->addArgument(input, loc);
  return ZELKFuncOp(builder.create(state));
}

StringAttr ZELKFuncOp::getSymNameAttr() { return props().sym_name; }
zelk::StringRef ZELKFuncOp::getSymName() {
  StringAttr name = getSymNameAttr();
  return name ? name.getValue() : zelk::StringRef();
}
FunctionType ZELKFuncOp::getFunctionType() {
  TypeAttr type = props().function_type;
  // Null comes back both for a missing property and for one that holds some other type.
  // verifyInvariantsImpl therefore looks at the raw property first, to give the two cases
  // different messages.
  return type ? dyn_cast<FunctionType>(type.getValue()) : FunctionType();
}

zelk::LogicalResult ZELKFuncOp::verifyInvariantsImpl() {
  const Properties &p = props();
  if (!p.function_type)
    return emitOpError("requires attribute 'function_type'");
  if (!p.sym_name)
    return emitOpError("requires attribute 'sym_name'");
  FunctionType type = getFunctionType();
  if (!type)
    return emitOpError("attribute 'function_type' must hold a function type, but holds ")
           << p.function_type.getValue();
  Region &body = getBodyRegion();
  // Must precede body.front(), which needs a block to exist.
  if (body.getNumBlocks() != 1)
    return emitOpError("expects a body of exactly one block, but has ")
           << static_cast<uint64_t>(body.getNumBlocks());
  Block &entry = body.front();
  zelk::ArrayRef<Type> inputs = type.getInputs();
  // Equal counts make the indexed argument lookups in the loop below valid.
  if (entry.getNumArguments() != inputs.size())
    return emitOpError("entry block has ")
           << entry.getNumArguments() << " arguments, but the function type has "
           << type.getNumInputs() << " inputs";
  for (unsigned i = 0; i < inputs.size(); ++i)
    if (entry.getArgument(i).getType() != inputs[i])
      return emitOpError("entry block argument #")
             << i << " has type " << entry.getArgument(i).getType()
             << ", but the function type's input is " << inputs[i];
  // empty() is tested before back(), which needs an operation to refer to. A function without
  // results may leave out the return, so an empty block is fine for `()` but not for `() -> i32`.
  // Whether the returned values fit is checked by the return operation itself.
  if (type.getNumResults() != 0 && (entry.empty() || !isa<ZELKReturnOp>(&entry.back())))
    return emitOpError("has results, so its body must end with 'zelk.return'");
  return zelk::success();
}

// `@name` `(` args `)` [`->` results] [`attributes` dict] region
zelk::ParseResult ZELKFuncOp::parse(OpAsmParser &parser, OperationState &state) {
  StringAttr name;
  if (parser.parseSymbolName(name))
    return zelk::failure();
  // Taken before the list is read, so a missing type is reported at the start of the list and not
  // at the argument concerned.
  SMLoc argsLoc = parser.getCurrentLocation();
  zelk::SmallVector<OpAsmParser::Argument, 4> args;
  if (parser.parseArgumentList(args, OpAsmParser::Delimiter::Paren, /*allowType=*/true))
    return zelk::failure();
  zelk::SmallVector<Type, 4> inputs;
  for (const OpAsmParser::Argument &arg : args) {
    // The list parser allows names without types, but the function type built below needs one for
    // each input.
    if (!arg.type)
      return parser.emitError(argsLoc, "expected a type for every function argument");
    inputs.push_back(arg.type);
  }
  zelk::SmallVector<Type, 4> results;
  if (succeeded(parser.parseOptionalArrow())) {
    // Three spellings are read here: `-> ()` leaves the results empty, `-> (i32, f32)` gives two,
    // and a bare `-> i32` gives one. A function type as the sole result needs the parentheses,
    // since its own opening one would be taken for the list's.
    if (succeeded(parser.parseOptionalLParen())) {
      if (failed(parser.parseOptionalRParen()) &&
          (parseTypes(parser, results) || parser.parseRParen()))
        return zelk::failure();
    } else {
      Type result;
      if (parser.parseType(result))
        return zelk::failure();
      results.push_back(result);
    }
  }
  if (parser.parseOptionalAttrDictWithKeyword(state.attributes))
    return zelk::failure();

  Properties &props = state.getOrAddProperties<Properties>();
  props.sym_name = name;
  props.function_type = TypeAttr::get(FunctionType::get(parser.getContext(), inputs, results));

  Region *body = state.addRegion();
  // Passing the arguments lets the body refer to them by the names given in the signature.
  if (parser.parseRegion(*body, args))
    return zelk::failure();
  // A body written as `{}` can come back without a block. One is added with the signature's
  // arguments, so that the block count and argument checks in the verifier hold. An argument with
  // no location of its own takes the operation's.
  if (body->empty()) {
    Block *entry = body->emplaceBlock();
    for (const OpAsmParser::Argument &arg : args)
      entry->addArgument(arg.type, arg.sourceLoc.value_or(state.location));
  }
  return zelk::success();
}

void ZELKFuncOp::print(OpAsmPrinter &p) {
  p << ' ';
  p.printSymbolName(getSymName());
  Region &body = getBodyRegion();
  p << '(';
  // An operation that has not been verified may lack a block, and then prints an empty argument
  // list.
  if (!body.empty()) {
    Block &entry = body.front();
    for (unsigned i = 0; i < entry.getNumArguments(); ++i) {
      if (i)
        p << ", ";
      p.printRegionArgument(entry.getArgument(i));
    }
  }
  p << ')';
  // With a null function type the arrow is left out, so a malformed operation can still be
  // printed. Two results give ` -> (i32, f32)`, one gives ` -> i32`, and none gives no arrow.
  if (FunctionType type = getFunctionType(); type && type.getNumResults() != 0) {
    p << " -> ";
    // A single result prints bare unless it is itself a function type, which would read back
    // as part of the list.
    bool bare = type.getNumResults() == 1 && !isa<FunctionType>(type.getResult(0));
    if (!bare)
      p << '(';
    printTypes(p, type.getResults());
    if (!bare)
      p << ')';
  }
  // Both inherent attributes are printed above, so only the discardable ones are left (without
  // uniquing the operation's full dictionary for each print).
  static const zelk::StringRef elided[] = {kFunctionType, kSymName};
  p.printOptionalAttrDictWithKeyword(getOperation()->getDiscardableAttrs(), elided);
  p << ' ';
  // The entry block's arguments were already written in the signature, so they are not repeated
  // here.
  p.printRegion(body, /*printEntryBlockArgs=*/false);
}

// nullopt means that the name is not an inherent attribute of this operation. A known name whose
// property is unset gives an optional that holds a null attribute, and callers have to tell the
// two apart.
std::optional<Attribute> ZELKFuncOp::getInherentAttr(VYRAContext *, const Properties &props,
                                                     zelk::StringRef name) {
  if (name == kFunctionType)
    return Attribute(props.function_type);
  if (name == kSymName)
    return Attribute(props.sym_name);
  return std::nullopt;
}

// A null value or one of the wrong kind clears the property without a message, and other names are
// ignored. The checks that report errors are in verifyInherentAttrs and verifyInvariantsImpl.
void ZELKFuncOp::setInherentAttr(Properties &props, zelk::StringRef name, Attribute value) {
  if (name == kFunctionType)
    props.function_type = dyn_cast_or_null<TypeAttr>(value);
  else if (name == kSymName)
    props.sym_name = dyn_cast_or_null<StringAttr>(value);
}

void ZELKFuncOp::populateInherentAttrs(VYRAContext *, const Properties &props,
                                       NamedAttrList &attrs) {
  // Unset properties are skipped, so the list holds no null values.
  if (props.function_type)
    attrs.append(kFunctionType, props.function_type);
  if (props.sym_name)
    attrs.append(kSymName, props.sym_name);
}

zelk::LogicalResult
ZELKFuncOp::verifyInherentAttrs(const OperationName &, NamedAttrList &attrs,
                                zelk::function_ref<InFlightDiagnostic()> emitError) {
  // A missing attribute passes here; verifyInvariantsImpl is what demands both. When the type is
  // present, the check looks inside the TypeAttr as well, so one holding `i32` is refused.
  if (Attribute type = attrs.get(kFunctionType)) {
    auto typeAttr = dyn_cast<TypeAttr>(type);
    if (!typeAttr || !isa<FunctionType>(typeAttr.getValue())) {
      if (emitError)
        emitError() << "attribute 'function_type' failed to satisfy constraint: type attribute "
                       "of function type";
      return zelk::failure();
    }
  }
  if (Attribute name = attrs.get(kSymName); name && !isa<StringAttr>(name)) {
    if (emitError)
      emitError() << "attribute 'sym_name' failed to satisfy constraint: string attribute";
    return zelk::failure();
  }
  return zelk::success();
}

zelk::LogicalResult
ZELKFuncOp::setPropertiesFromAttr(Properties &props, Attribute attr,
                                  zelk::function_ref<InFlightDiagnostic()> emitError) {
  auto dict = dyn_cast_or_null<DictionaryAttr>(attr);
  if (!dict) {
    if (emitError)
      emitError() << "expected DictionaryAttr to set properties";
    return zelk::failure();
  }
  // A key missing from the dictionary leaves its property as it was. The test here covers just the
  // attribute's kind; whether it holds a function type is left to the verifier.
  if (Attribute type = dict.get(kFunctionType)) {
    auto typeAttr = dyn_cast<TypeAttr>(type);
    if (!typeAttr) {
      if (emitError)
        emitError() << "Invalid attribute `function_type` in property conversion: " << type;
      return zelk::failure();
    }
    props.function_type = typeAttr;
  }
  if (Attribute name = dict.get(kSymName)) {
    auto nameAttr = dyn_cast<StringAttr>(name);
    if (!nameAttr) {
      if (emitError)
        emitError() << "Invalid attribute `sym_name` in property conversion: " << name;
      return zelk::failure();
    }
    props.sym_name = nameAttr;
  }
  return zelk::success();
}

Attribute ZELKFuncOp::getPropertiesAsAttr(VYRAContext *ctx, const Properties &props) {
  NamedAttrList attrs;
  populateInherentAttrs(ctx, props, attrs);
  // With neither property set the result is a null attribute, not an empty dictionary.
  if (attrs.empty())
    return Attribute();
  return attrs.getDictionary(ctx);
}

zelk::hash_code ZELKFuncOp::computePropertiesHash(const Properties &props) {
  return zelk::hash_combine(props.function_type, props.sym_name);
}

zelk::LogicalResult ZELKFuncOp::readProperties(DialectBytecodeReader &reader,
                                               OperationState &state) {
  return readPropertiesRecord(reader, state.getOrAddProperties<Properties>());
}

zelk::LogicalResult ZELKFuncOp::readPropertiesRecord(DialectBytecodeReader &reader,
                                                     Properties &props) {
  // The order, type and then name, must match writeProperties, because no field names are written
  // along with the values.
  if (failed(reader.readAttribute(props.function_type)) ||
      failed(reader.readAttribute(props.sym_name)))
    return zelk::failure();
  return zelk::success();
}

void ZELKFuncOp::writeProperties(DialectBytecodeWriter &writer) {
  writer.writeAttribute(props().function_type);
  writer.writeAttribute(props().sym_name);
}

//===----------------------------------------------------------------------===//
// ZELKReturnOp
//===----------------------------------------------------------------------===//

ZELKReturnOp ZELKReturnOp::create(OpBuilder &builder, Location loc, ValueRange operands) {
  OperationState state(loc, getOperationName());
  state.addOperands(operands);
  return ZELKReturnOp(builder.create(state));
}

zelk::LogicalResult ZELKReturnOp::verifyInvariantsImpl() {
  Operation *op = getOperation();
  // The parent can be null for an operation that is in no block, hence the null-tolerant cast.
  auto func = dyn_cast_or_null<ZELKFuncOp>(op->getParentOp());
  if (!func)
    return emitOpError("expects parent op 'zelk.func'");
  if (op->getNextNode())
    return emitOpError("must be the last operation of its block");
  FunctionType type = func.getFunctionType();
  if (!type) // the function reports its own malformed type
    return zelk::success();
  // Counts are compared first so that getResult(i) in the loop stays in range. With results `(i32,
  // f32)`, returning one value fails here, and returning `f32, i32` fails in the loop at value #0.
  if (op->getNumOperands() != type.getNumResults())
    return emitOpError("returns ")
           << op->getNumOperands() << " values, but the enclosing function has "
           << type.getNumResults() << " results";
  for (unsigned i = 0; i < op->getNumOperands(); ++i)
    if (op->getOperand(i).getType() != type.getResult(i))
      return emitOpError("value #")
             << i << " has type " << op->getOperand(i).getType()
             << ", but the enclosing function's result #" << i << " has type " << type.getResult(i);
  return zelk::success();
}

// [operands [attr-dict] `:` types] | [attr-dict]
zelk::ParseResult ZELKReturnOp::parse(OpAsmParser &parser, OperationState &state) {
  SMLoc loc = parser.getCurrentLocation();
  zelk::SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
  if (parser.parseOperandList(operands) || parser.parseOptionalAttrDict(state.attributes))
    return zelk::failure();
  zelk::SmallVector<Type, 4> types;
  // The colon and types are required once there are operands and are not looked for otherwise, so
  // a lone `zelk.return` is complete.
  if (!operands.empty() && (parser.parseColon() || parseTypes(parser, types)))
    return zelk::failure();
  // Operands were read as bare names; here they are matched with the types in order and turned
  // into values, with `loc` marking where the operand list began.
  return parser.resolveOperands(operands, types, loc, state.operands);
}

void ZELKReturnOp::print(OpAsmPrinter &p) {
  Operation *op = getOperation();
  if (op->getNumOperands() != 0) {
    p << ' ';
    p.printOperands(op->getOperands());
  }
  // The dictionary goes between the operands and the colon, where parse expects it, as in
  // `zelk.return %0 {...} : i32`.
  p.printOptionalAttrDict(op->getAttrs());
  if (op->getNumOperands() != 0) {
    p << " : ";
    printTypes(p, op->getOperandTypes());
  }
}

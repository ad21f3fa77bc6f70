// The parse and print of assembly formats, driven by the format of an operation's descriptor.
#include <utility>

#include "CachePolicy.h"
#include "OpModel.h"
#include "vyra/IR/Builders.h"
#include "vyra/IR/OpDefinition.h"
#include "vyra/IR/Operation.h"

namespace vyra::KORAX::opmodel {

namespace {

using Elem = FormatElem;
using EK = FormatElem::Kind;

zelk::ParseResult parsePunct(AsmParser &p, zelk::StringRef text) {
  if (text == ",")
    return p.parseComma();
  if (text == ":")
    return p.parseColon();
  if (text == "->")
    return p.parseArrow();
  if (text == "=")
    return p.parseEqual();
  if (text == "(")
    return p.parseLParen();
  if (text == ")")
    return p.parseRParen();
  if (text == "[")
    return p.parseLSquare();
  if (text == "]")
    return p.parseRSquare();
  if (text == "<")
    return p.parseLess();
  return p.parseGreater();
}

// What parsing collects before operands are resolved.
struct Collected {
  zelk::SmallVector<OpAsmParser::UnresolvedOperand, 8> operands;
  zelk::SmallVector<Type, 8> operandTypes;
  zelk::SmallVector<Type, 2> resultTypes;
  zelk::SmallVector<OpAsmParser::UnresolvedOperand, 8> list;
  SMLoc listLoc;
  bool hasList = false;
  FunctionType functionType;
  bool hasFunctionType = false;
};

class FormatParser {
public:
  FormatParser(const OpDesc &desc, OpAsmParser &parser, OperationState &state)
      : desc_(desc), p_(parser), state_(state) {
    c_.operands.resize(desc.numOperands);
    c_.operandTypes.resize(desc.numOperands);
    c_.resultTypes.resize(desc.numResults);
  }

  zelk::ParseResult run() {
    if (elems(0, desc_.numFormat))
      return zelk::failure();
    if (c_.hasFunctionType)
      state_.addTypes(c_.functionType.getResults());
    else
      for (Type t : c_.resultTypes)
        state_.addType(t);
    if (c_.hasFunctionType)
      return p_.resolveOperands(c_.operands, c_.functionType.getInputs(), p_.getNameLoc(),
                                state_.operands);
    if (c_.hasList)
      return p_.resolveOperands(c_.list, c_.operandTypes, c_.listLoc, state_.operands);
    for (unsigned i = 0; i < desc_.numOperands; ++i)
      if (p_.resolveOperand(c_.operands[i], c_.operandTypes[i], state_.operands))
        return zelk::failure();
    return zelk::success();
  }

private:
  void store(unsigned field, Attribute a) {
    if (a)
      desc_.field(desc_.stateProperties(state_), field) = a;
  }
  void bind(const Elem &e, Type t) {
    for (unsigned v = 0; v < e.numValues; ++v) {
      if (e.values[v].isResult)
        c_.resultTypes[e.values[v].index] = t;
      else
        c_.operandTypes[e.values[v].index] = t;
    }
  }
  zelk::ParseResult elems(unsigned begin, unsigned end);
  zelk::ParseResult elem(const Elem &e);

  const OpDesc &desc_;
  OpAsmParser &p_;
  OperationState &state_;
  Collected c_;
};

zelk::ParseResult FormatParser::elems(unsigned begin, unsigned end) {
  for (unsigned i = begin; i < end; ++i) {
    const Elem &e = desc_.format[i];
    if (e.kind != EK::OptionalGroup) {
      if (elem(e))
        return zelk::failure();
      continue;
    }
    // A group is there when its leading keyword is.
    unsigned groupEnd = i + 1 + e.count;
    if (succeeded(p_.parseOptionalKeyword(desc_.format[i + 1].text)) && elems(i + 2, groupEnd))
      return zelk::failure();
    i = groupEnd - 1;
  }
  return zelk::success();
}

zelk::ParseResult FormatParser::elem(const Elem &e) {
  switch (e.kind) {
  case EK::Operand:
    return p_.parseOperand(c_.operands[e.index]);
  case EK::Attr: {
    const FieldDesc &f = desc_.fields[e.index];
    Attribute a;
    if (f.kind->parseWithFallback) {
      if (f.kind->parseWithFallback(p_, a))
        return zelk::failure();
    } else {
      IntegerAttr i;
      if (p_.parseAttribute(i, p_.getBuilder().getIntegerType(f.width)))
        return zelk::failure();
      a = i;
    }
    store(e.index, a);
    return zelk::success();
  }
  case EK::CachePolicy: {
    Attribute a;
    if (parseCachePolicy(p_, a))
      return zelk::failure();
    store(e.index, a);
    return zelk::success();
  }
  case EK::Punct:
    return parsePunct(p_, e.text);
  case EK::Keyword:
    return p_.parseKeyword(e.text);
  case EK::AttrDict: {
    SMLoc loc = p_.getCurrentLocation();
    if (p_.parseOptionalAttrDict(state_.attributes))
      return zelk::failure();
    if (!desc_.numFields)
      return zelk::success();
    // Inherent entries are checked where the dictionary begins, behind the operation's prefix.
    auto prefixed = [&] {
      InFlightDiagnostic d = p_.emitError(loc);
      d << "'" << state_.name.getStringRef() << "' op ";
      return d;
    };
    return verifyInherentAttrs(desc_, state_.name, state_.attributes, prefixed);
  }
  case EK::Type:
  case EK::StrippedType: {
    Type t;
    if (e.parseType ? e.parseType(p_, t) : p_.parseType(t))
      return zelk::failure();
    bind(e, t);
    return zelk::success();
  }
  case EK::Implied:
    bind(e, e.implied(p_.getBuilder()));
    return zelk::success();
  case EK::FunctionalType:
    if (p_.parseType(c_.functionType))
      return zelk::failure();
    c_.hasFunctionType = true;
    return zelk::success();
  case EK::OperandList:
    c_.listLoc = p_.getCurrentLocation();
    c_.hasList = true;
    return p_.parseOperandList(c_.list);
  case EK::OptionalGroup:
    break;
  }
  return zelk::success();
}

class FormatPrinter {
public:
  FormatPrinter(const OpDesc &desc, Operation *op, OpAsmPrinter &printer)
      : desc_(desc), op_(op), p_(printer), os_(printer.getStream()),
        props_(op->getPropertiesStorage().get()) {}

  void run() { elems(0, desc_.numFormat); }

private:
  // A blank before the element, unless the one before it asks for none.
  void lead() {
    if (blank_)
      os_ << ' ';
    blank_ = true;
  }
  Attribute field(unsigned i) const { return desc_.field(props_, i); }
  // A field printed in its own place: a default-valued one cleared after creation prints as its
  // default, so that the text still has the value the parser needs there.
  Attribute placed(unsigned i) const {
    Attribute a = field(i);
    if (!a && desc_.fields[i].presence == Presence::Default)
      a = desc_.fields[i].makeDefault(op_->getContext());
    return a;
  }
  // An operation printed before verification may lack operands or results the format names;
  // those print as null values and types instead of being read out of range.
  Value operand(unsigned i) const {
    return i < op_->getNumOperands() ? op_->getOperand(i) : Value();
  }
  Type type(const Elem &e) const {
    ValueRef v = e.values[0];
    if (v.isResult)
      return v.index < op_->getNumResults() ? op_->getResult(v.index).getType() : Type();
    Value o = operand(v.index);
    return o ? o.getType() : Type();
  }
  void printAttr(Attribute a, bool stripped) {
    if (!a)
      p_.printAttribute(a);
    else if (stripped)
      p_.printStrippedAttrOrType(a);
    else
      p_.printAttributeWithoutType(a);
  }
  void elems(unsigned begin, unsigned end);
  void elem(const Elem &e);
  void attrDict();

  const OpDesc &desc_;
  Operation *op_;
  OpAsmPrinter &p_;
  zelk::raw_ostream &os_;
  void *props_;
  bool blank_ = true;
  bool afterDict_ = false;
};

void FormatPrinter::elems(unsigned begin, unsigned end) {
  for (unsigned i = begin; i < end; ++i) {
    const Elem &e = desc_.format[i];
    if (e.kind != EK::OptionalGroup) {
      elem(e);
      afterDict_ = e.kind == EK::AttrDict;
      continue;
    }
    afterDict_ = false;
    if (field(e.index))
      elems(i + 1, i + 1 + e.count);
    i += e.count;
  }
}

void FormatPrinter::attrDict() {
  // What the operation's attribute dictionary (discardable entries, then the set inherent
  // fields, which win over a discardable entry of the same name) would print, without uniquing
  // a dictionary or a name for each print: left out are the fields the format prints in their
  // own place and default-valued fields that hold their default.
  zelk::SmallVector<bool, 8> inPlace(desc_.numFields, false);
  for (unsigned i = 0; i < desc_.numFormat; ++i) {
    const Elem &e = desc_.format[i];
    if (e.kind == EK::Attr || e.kind == EK::CachePolicy)
      inPlace[e.index] = true;
  }
  zelk::SmallVector<NamedAttribute, 8> entries;
  if (DictionaryAttr discardable = op_->getDiscardableAttrDictionary())
    for (const NamedAttribute &entry : discardable) {
      bool shadowed = false;
      for (unsigned i = 0; i < desc_.numFields && !shadowed; ++i)
        shadowed = desc_.fields[i].name == entry.getNameStr() && (inPlace[i] || field(i));
      if (!shadowed)
        entries.push_back(entry);
    }
  VYRAContext *ctx = op_->getContext();
  zelk::ArrayRef<StringAttr> names = op_->getName().getAttributeNames();
  for (unsigned i = 0; i < desc_.numFields; ++i) {
    const FieldDesc &f = desc_.fields[i];
    Attribute a = field(i);
    if (!a || inPlace[i] || (f.presence == Presence::Default && a == f.makeDefault(ctx)))
      continue;
    StringAttr name =
        i < names.size() && names[i].getValue() == f.name ? names[i] : StringAttr::get(ctx, f.name);
    entries.push_back(NamedAttribute(name, a));
  }
  if (entries.empty())
    return;
  // Insertion sort (stable): the lists are short and mostly in order already.
  for (size_t i = 1; i < entries.size(); ++i)
    for (size_t j = i; j > 0 && entries[j].getNameStr() < entries[j - 1].getNameStr(); --j)
      std::swap(entries[j], entries[j - 1]);
  p_.printOptionalAttrDict(entries, {});
}

void FormatPrinter::elem(const Elem &e) {
  switch (e.kind) {
  case EK::Operand:
    lead();
    if (Value v = operand(e.index))
      p_.printOperand(v);
    else
      os_ << "<<NULL VALUE>>";
    return;
  case EK::Attr:
    lead();
    printAttr(placed(e.index), desc_.fields[e.index].kind->parseWithFallback != nullptr);
    return;
  case EK::CachePolicy:
    lead();
    printCachePolicy(p_, op_, placed(e.index));
    return;
  case EK::Punct: {
    zelk::StringRef t = e.text;
    // A "(" right after the attribute dictionary takes no blank: the dictionary writes its own.
    if (t == "(" && afterDict_)
      blank_ = false;
    if (t == "(" || t == ":" || t == "->" || t == "=")
      lead();
    os_ << t;
    // No blank after an opening bracket; every other mark is followed by one.
    blank_ = !(t == "(" || t == "[" || t == "<");
    return;
  }
  case EK::Keyword:
    lead();
    os_ << e.text;
    return;
  case EK::AttrDict:
    attrDict();
    blank_ = true;
    return;
  case EK::Type:
    lead();
    p_.printType(type(e));
    return;
  case EK::StrippedType:
    lead();
    if (Type t = type(e))
      p_.printStrippedAttrOrType(t);
    else
      p_.printType(t);
    return;
  case EK::Implied:
    return;
  case EK::FunctionalType:
    lead();
    p_.printFunctionalType(op_->getOperandTypes(), op_->getResultTypes());
    return;
  case EK::OperandList:
    lead();
    p_.printOperands(op_->getOperands());
    return;
  case EK::OptionalGroup:
    return;
  }
}

// Whether the text of elements [begin, end) reads back the types the operation has: every value
// the format implies a type for has that type, and the values that share one written type have
// the same type. Elements of an optional group count only when the group is printed.
bool typesReadBack(const OpDesc &desc, Operation *op, Builder &b, unsigned begin, unsigned end) {
  auto typeOf = [op](ValueRef v) -> Type {
    if (v.isResult)
      return v.index < op->getNumResults() ? op->getResult(v.index).getType() : Type();
    return v.index < op->getNumOperands() && op->getOperand(v.index)
               ? op->getOperand(v.index).getType()
               : Type();
  };
  for (unsigned i = begin; i < end; ++i) {
    const Elem &e = desc.format[i];
    switch (e.kind) {
    case EK::OptionalGroup:
      if (desc.field(op->getPropertiesStorage().get(), e.index) &&
          !typesReadBack(desc, op, b, i + 1, i + 1 + e.count))
        return false;
      i += e.count;
      break;
    case EK::Implied: {
      Type implied = e.implied(b);
      for (unsigned v = 0; v < e.numValues; ++v)
        if (typeOf(e.values[v]) != implied)
          return false;
      break;
    }
    case EK::Type:
    case EK::StrippedType:
      for (unsigned v = 1; v < e.numValues; ++v)
        if (typeOf(e.values[v]) != typeOf(e.values[0]))
          return false;
      break;
    default:
      break;
    }
  }
  return true;
}

} // namespace

zelk::ParseResult parse(const OpDesc &desc, OpAsmParser &parser, OperationState &state) {
  return FormatParser(desc, parser, state).run();
}

void print(const OpDesc &desc, Operation *op, OpAsmPrinter &printer) {
  FormatPrinter(desc, op, printer).run();
}

void printAssembly(const OpDesc &desc, Operation *op, OpAsmPrinter &printer,
                   zelk::StringRef defaultDialect) {
  // A verified operation may hold a type its custom form cannot write (a resource vector of
  // two by two words where the format implies vector<4xi32>); the generic form writes them all.
  Builder b(op->getContext());
  if (!typesReadBack(desc, op, b, 0, desc.numFormat)) {
    printer.printGenericOp(op);
    return;
  }
  OpState::printOpName(op, printer, defaultDialect);
  print(desc, op, printer);
}

} // namespace vyra::KORAX::opmodel

// The parse and print of assembly formats, driven by the format of an operation's descriptor.
#include <memory>
#include <string>
#include <utility>
#include <vector>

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
      fieldOf(desc_.stateProperties(state_), field) = a;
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
      d << "'" << quotedInput(state_.name.getStringRef()) << "' op ";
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

// The blanks of a printed format, for both ways of printing one: compiled ahead into the fixed
// text between values (FormatPlan) and walked element by element (FormatPrinter). "(", ":",
// "->" and "=" take a blank before them, other marks none; keywords and values take one unless
// the element before asks for none. An opening bracket asks for none after it, every other mark
// and element for one; a "(" right after the attribute dictionary takes none, as the dictionary
// writes its own.
class Spacing {
public:
  enum : uint8_t { kLead = 1, kNoBlankAfter = 2, kOpenParen = 4 };
  // How a mark is spaced, as kept per element.
  static uint8_t ofMark(zelk::StringRef t) {
    uint8_t spacing = 0;
    if (t == "(" || t == ":" || t == "->" || t == "=")
      spacing |= kLead;
    if (t == "(" || t == "[" || t == "<")
      spacing |= kNoBlankAfter;
    if (t == "(")
      spacing |= kOpenParen;
    return spacing;
  }
  // Writes what element `e`, the next in the order printed, puts before its value: its blank,
  // and for a mark or a keyword the text itself. True when `e` prints a value (or the
  // dictionary) right after. `mark` is the spacing of a mark (ofMark).
  bool before(const FormatElem &e, uint8_t mark, zelk::raw_ostream &os) {
    bool prints = false;
    switch (e.kind) {
    case EK::Punct:
      if ((mark & kOpenParen) && afterDict_)
        blank_ = false;
      if ((mark & kLead) && blank_)
        os << ' ';
      os << e.text;
      blank_ = !(mark & kNoBlankAfter);
      break;
    case EK::Keyword:
      lead(os);
      os << e.text;
      break;
    case EK::AttrDict:
      blank_ = true;
      prints = true;
      break;
    case EK::Implied:
    case EK::OptionalGroup:
      break;
    default:
      lead(os);
      prints = true;
      break;
    }
    afterDict_ = e.kind == EK::AttrDict;
    return prints;
  }

private:
  void lead(zelk::raw_ostream &os) {
    if (blank_)
      os << ' ';
    blank_ = true;
  }
  bool blank_ = true;
  bool afterDict_ = false;
};

// What printing a class's format derives from its description, once per print: the fields'
// defaults, the names the dictionary prints them under and which of them the format prints in
// their own place; the types it implies; how each mark is spaced.
struct FormatPlan : OpAsmPrinter::PrintState {
  FormatPlan(const OpDesc &desc, VYRAContext *ctx, zelk::ArrayRef<StringAttr> attrNames);

  zelk::SmallVector<Attribute, 4> defaults; // per field: null unless default-valued
  zelk::SmallVector<StringAttr, 4> names;   // per field
  zelk::SmallVector<bool, 4> inPlace;       // per field
  zelk::SmallVector<Type, 16> implied;      // per element: Implied elements only
  zelk::SmallVector<uint8_t, 16> spacing;   // per element: Punct elements only
  // Whether the format implies a type, or writes one type for several values.
  bool checksTypes = false;
  // A format without optional groups as what it writes: the fixed text before each element
  // that prints a value (marks, keywords and blanks, known in advance there), then that
  // element; the last step may print none (kNoElem). Formats with groups, whose blanks depend
  // on what was printed, are walked element by element instead (`straight` false).
  static constexpr unsigned kNoElem = ~0u;
  struct Step {
    std::string text;
    unsigned elem;
  };
  bool straight = true;
  std::vector<Step> steps;
  // The elements whose types typesReadBack checks (those of optional groups too).
  zelk::SmallVector<unsigned, 4> typeChecks;

private:
  void compileSteps(const OpDesc &desc);
};

FormatPlan::FormatPlan(const OpDesc &desc, VYRAContext *ctx, zelk::ArrayRef<StringAttr> attrNames)
    : defaults(desc.numFields), names(desc.numFields), inPlace(desc.numFields, false),
      implied(desc.numFormat), spacing(desc.numFormat, 0) {
  for (unsigned i = 0; i < desc.numFields; ++i) {
    const FieldDesc &f = desc.fields[i];
    if (f.presence == Presence::Default)
      defaults[i] = f.makeDefault(ctx);
    names[i] = i < attrNames.size() && attrNames[i].getValue() == f.name
                   ? attrNames[i]
                   : StringAttr::get(ctx, f.name);
  }
  Builder b(ctx);
  for (unsigned i = 0; i < desc.numFormat; ++i) {
    const Elem &e = desc.format[i];
    switch (e.kind) {
    case EK::Attr:
    case EK::CachePolicy:
      inPlace[e.index] = true;
      break;
    case EK::Implied:
      implied[i] = e.implied(b);
      typeChecks.push_back(i);
      break;
    case EK::Type:
    case EK::StrippedType:
      if (e.numValues > 1)
        typeChecks.push_back(i);
      break;
    case EK::Punct:
      spacing[i] = Spacing::ofMark(e.text);
      break;
    case EK::OptionalGroup:
      straight = false;
      break;
    default:
      break;
    }
  }
  checksTypes = !typeChecks.empty();
  if (straight)
    compileSteps(desc);
}

void FormatPlan::compileSteps(const OpDesc &desc) {
  Spacing spacer;
  std::string text;
  zelk::raw_string_ostream os(text);
  for (unsigned i = 0; i < desc.numFormat; ++i)
    if (spacer.before(desc.format[i], spacing[i], os)) {
      steps.push_back({std::move(text), i});
      text.clear();
    }
  if (!text.empty())
    steps.push_back({std::move(text), kNoElem});
}

// The plan of `desc` kept in this print, made on first use (and kept in `local` when the
// printer keeps nothing).
const FormatPlan &planFor(const OpDesc &desc, Operation *op, OpAsmPrinter &printer,
                          std::unique_ptr<OpAsmPrinter::PrintState> &local) {
  if (OpAsmPrinter::PrintState *kept = printer.getPrintState(&desc))
    return static_cast<const FormatPlan &>(*kept);
  local = std::make_unique<FormatPlan>(desc, op->getContext(), op->getName().getAttributeNames());
  if (OpAsmPrinter::PrintState *kept = printer.keepPrintState(&desc, local))
    return static_cast<const FormatPlan &>(*kept);
  return static_cast<const FormatPlan &>(*local);
}

class FormatPrinter {
public:
  FormatPrinter(const OpDesc &desc, const FormatPlan &plan, Operation *op, OpAsmPrinter &printer)
      : desc_(desc), plan_(plan), op_(op), p_(printer), os_(printer.getStream()),
        props_(op->getPropertiesStorage().get()) {}

  void run() {
    if (!plan_.straight) {
      elems(0, desc_.numFormat);
      return;
    }
    for (const FormatPlan::Step &step : plan_.steps) {
      if (!step.text.empty())
        os_ << step.text;
      if (step.elem != FormatPlan::kNoElem)
        value(desc_.format[step.elem]);
    }
  }

private:
  Attribute field(unsigned i) const { return fieldOf(props_, i); }
  // A field printed in its own place: a default-valued one cleared after creation prints as its
  // default, so that the text still has the value the parser needs there.
  Attribute placed(unsigned i) const {
    Attribute a = field(i);
    return a ? a : plan_.defaults[i];
  }
  // An operation printed before verification may lack operands or results the format names;
  // those print as null values and types instead of being read out of range.
  Value operand(unsigned i) const {
    return i < op_->getNumOperands() ? op_->getOperand(i) : Value();
  }
  Type type(const Elem &e) const { return valueType(op_, e.values[0]); }
  void printAttr(Attribute a, bool stripped) {
    if (!a)
      p_.printAttribute(a);
    else if (stripped)
      p_.printStrippedAttrOrType(a);
    else
      p_.printAttributeWithoutType(a);
  }
  void elems(unsigned begin, unsigned end);
  // What an element that prints a value (or the dictionary) writes, without a blank before it.
  void value(const Elem &e);
  void attrDict();

  const OpDesc &desc_;
  const FormatPlan &plan_;
  Operation *op_;
  OpAsmPrinter &p_;
  zelk::raw_ostream &os_;
  const void *props_;
  Spacing spacer_;
};

void FormatPrinter::elems(unsigned begin, unsigned end) {
  for (unsigned i = begin; i < end; ++i) {
    const Elem &e = desc_.format[i];
    if (spacer_.before(e, plan_.spacing[i], os_))
      value(e);
    if (e.kind != EK::OptionalGroup)
      continue;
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
  zelk::SmallVector<NamedAttribute, 8> entries;
  if (DictionaryAttr discardable = op_->getDiscardableAttrDictionary())
    for (const NamedAttribute &entry : discardable) {
      bool shadowed = false;
      for (unsigned i = 0; i < desc_.numFields && !shadowed; ++i)
        shadowed = desc_.fields[i].name == entry.getNameStr() && (plan_.inPlace[i] || field(i));
      if (!shadowed)
        entries.push_back(entry);
    }
  for (unsigned i = 0; i < desc_.numFields; ++i) {
    Attribute a = field(i);
    if (!a || plan_.inPlace[i] || a == plan_.defaults[i])
      continue;
    entries.push_back(NamedAttribute(plan_.names[i], a));
  }
  if (entries.empty())
    return;
  // Insertion sort (stable): the lists are short and mostly in order already.
  for (size_t i = 1; i < entries.size(); ++i)
    for (size_t j = i; j > 0 && entries[j].getNameStr() < entries[j - 1].getNameStr(); --j)
      std::swap(entries[j], entries[j - 1]);
  p_.printOptionalAttrDict(entries, {});
}

void FormatPrinter::value(const Elem &e) {
  switch (e.kind) {
  case EK::Operand:
    if (Value v = operand(e.index))
      p_.printOperand(v);
    else
      os_ << "<<NULL VALUE>>";
    return;
  case EK::Attr:
    printAttr(placed(e.index), desc_.fields[e.index].kind->parseWithFallback != nullptr);
    return;
  case EK::CachePolicy:
    printCachePolicy(p_, op_, placed(e.index));
    return;
  case EK::AttrDict:
    attrDict();
    return;
  case EK::Type:
    p_.printType(type(e));
    return;
  case EK::StrippedType:
    if (Type t = type(e))
      p_.printStrippedAttrOrType(t);
    else
      p_.printType(t);
    return;
  case EK::FunctionalType:
    p_.printFunctionalType(op_->getOperandTypes(), op_->getResultTypes());
    return;
  case EK::OperandList:
    p_.printOperands(op_->getOperands());
    return;
  case EK::Punct:
  case EK::Keyword:
  case EK::Implied:
  case EK::OptionalGroup:
    return;
  }
}

// Whether the values of a Type, StrippedType or Implied element have the types its text gives
// back: the implied type, or all the type of the first value.
bool typesMatch(const Elem &e, Type implied, Operation *op) {
  Type expected = e.kind == EK::Implied ? implied : valueType(op, e.values[0]);
  for (unsigned v = e.kind == EK::Implied ? 0 : 1; v < e.numValues; ++v)
    if (valueType(op, e.values[v]) != expected)
      return false;
  return true;
}

// Whether the text of elements [begin, end) reads back the types the operation has: every value
// the format implies a type for has that type, and the values that share one written type have
// the same type. Elements of an optional group count only when the group is printed.
bool typesReadBack(const OpDesc &desc, const FormatPlan &plan, Operation *op, unsigned begin,
                   unsigned end) {
  if (plan.straight) {
    for (unsigned i : plan.typeChecks)
      if (!typesMatch(desc.format[i], plan.implied[i], op))
        return false;
    return true;
  }
  for (unsigned i = begin; i < end; ++i) {
    const Elem &e = desc.format[i];
    switch (e.kind) {
    case EK::OptionalGroup:
      if (fieldOf(op->getPropertiesStorage().get(), e.index) &&
          !typesReadBack(desc, plan, op, i + 1, i + 1 + e.count))
        return false;
      i += e.count;
      break;
    case EK::Implied:
    case EK::Type:
    case EK::StrippedType:
      if (!typesMatch(e, plan.implied[i], op))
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
  std::unique_ptr<OpAsmPrinter::PrintState> local;
  FormatPrinter(desc, planFor(desc, op, printer, local), op, printer).run();
}

void printAssembly(const OpDesc &desc, Operation *op, OpAsmPrinter &printer,
                   zelk::StringRef defaultDialect) {
  std::unique_ptr<OpAsmPrinter::PrintState> local;
  const FormatPlan &plan = planFor(desc, op, printer, local);
  // A verified operation may hold a type its custom form cannot write (a resource vector of
  // two by two words where the format implies vector<4xi32>); the generic form writes them all.
  if (plan.checksTypes && !typesReadBack(desc, plan, op, 0, desc.numFormat)) {
    printer.printGenericOp(op);
    return;
  }
  OpState::printOpName(op, printer, defaultDialect);
  FormatPrinter(desc, plan, op, printer).run();
}

} // namespace vyra::KORAX::opmodel

// Printing of types and attributes, and the AsmPrinter services over them.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "../FloatFormats.h"
#include "../Parser/Lexer.h"
#include "AsmPrinterImpl.h"

namespace vyra {
namespace detail {

namespace {
// The registered name without the dialect prefix ("zelk.ptr" -> "ptr").
zelk::StringRef mnemonicOf(zelk::StringRef registeredName, zelk::StringRef ns) {
  if (registeredName.size() > ns.size() && registeredName.starts_with(ns) &&
      registeredName[ns.size()] == '.')
    return registeredName.drop_front(ns.size() + 1);
  return registeredName;
}

bool isBuiltin(Dialect &dialect) { return dialect.getNamespace() == "builtin"; }

// What a dialect's print hook wrote, without its leading mnemonic and one blank; empty when it
// did not begin with the mnemonic.
zelk::StringRef stripMnemonic(zelk::StringRef text, zelk::StringRef mnemonic) {
  if (!text.starts_with(mnemonic))
    return {};
  zelk::StringRef rest = text.drop_front(mnemonic.size());
  if (!rest.empty() && isIdentifierChar(rest[0]))
    return {};
  if (!rest.empty() && rest[0] == ' ')
    rest = rest.drop_front();
  return rest;
}

} // namespace

void AsmPrinterImpl::printDecimal(uint64_t value) {
  // Most numbers a print writes (value names, widths, offsets) have one or two digits.
  if (value < 10) {
    os << static_cast<char>('0' + value);
    return;
  }
  if (value < 100) {
    char two[2] = {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    os.write(two, 2);
    return;
  }
  char buf[24];
  char *p = buf + sizeof buf;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  os.write(p, static_cast<size_t>(buf + sizeof buf - p));
}

//===----------------------------------------------------------------------===//
// Kept texts
//===----------------------------------------------------------------------===//

std::optional<zelk::StringRef>
AsmPrinterImpl::printAndCapture(zelk::function_ref<void(AsmPrinterImpl &)> print, unsigned &depth) {
  const char *start = buffered ? buffered->cursor() : nullptr;
  uint64_t drains = buffered ? buffered->drains() : 0;
  unsigned outerDeepest = deepest;
  bool outerTruncated = truncated;
  deepest = nesting;
  truncated = false;
  print(*this);
  std::optional<zelk::StringRef> text;
  if (buffered && !truncated && buffered->drains() == drains &&
      static_cast<size_t>(buffered->cursor() - start) <= PrintedTextCache::kMaxText)
    text = zelk::StringRef(start, static_cast<size_t>(buffered->cursor() - start));
  depth = deepest - nesting;
  deepest = std::max(deepest, outerDeepest);
  truncated = truncated || outerTruncated;
  return text;
}

bool AsmPrinterImpl::printKept(zelk::StringRef text, unsigned depth) {
  if (nesting + depth > kMaxPrintNesting)
    return false;
  os.write(text.data(), text.size());
  deepest = std::max(deepest, nesting + depth);
  return true;
}

bool AsmPrinterImpl::printCached(const void *key, PrintedTextCache::Form form,
                                 zelk::function_ref<void(AsmPrinterImpl &)> print) {
  PrintedTextCache::Entry &entry = textCache->slot(key, form);
  if (entry.key == key && entry.form == form)
    return printKept(entry.text, entry.depth);
  unsigned depth;
  if (std::optional<zelk::StringRef> text = printAndCapture(print, depth)) {
    // What it printed within may have taken this same slot meanwhile.
    PrintedTextCache::Entry &kept = textCache->slot(key, form);
    kept.key = key;
    kept.form = form;
    kept.depth = depth;
    kept.text.assign(text->begin(), text->end());
  }
  return true;
}

bool AsmPrinterImpl::printMeasured(const void *key, PrintedTextCache::Form form,
                                   zelk::function_ref<void(AsmPrinterImpl &)> print) {
  if (!message->full())
    return false;
  if (!lengths || message->overflowed())
    return true;
  if (const PrintedLengths::Entry *counted = lengths->find(key, form)) {
    if (nesting + counted->depth > kMaxPrintNesting)
      return false;
    message->skip(counted->length);
    deepest = std::max(deepest, nesting + counted->depth);
    return true;
  }
  uint64_t start = os.tell();
  unsigned outerDeepest = deepest;
  bool outerTruncated = truncated;
  deepest = nesting;
  truncated = false;
  print(*this);
  // A print that met a level too deep printed a placeholder that another place need not.
  if (!truncated && !message->overflowed())
    lengths->insert(key, form, {os.tell() - start, deepest - nesting});
  deepest = std::max(deepest, outerDeepest);
  truncated = truncated || outerTruncated;
  return true;
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

void AsmPrinterImpl::printTypeList(TypeRange types) {
  for (size_t i = 0; i < types.size(); ++i) {
    if (i)
      os << ", ";
    printType(types[i]);
  }
}

void AsmPrinterImpl::printArrowTypeList(TypeRange types) {
  os << " -> ";
  if (types.size() == 1 && !isa_and_nonnull<FunctionType>(types[0])) {
    printType(types[0]);
    return;
  }
  os << '(';
  printTypeList(types);
  os << ')';
}

void AsmPrinterImpl::printTypeText(Type type) {
  NestingLevel level(*this);
  if (!level.ok())
    return;
  if (!type) {
    os << "<<NULL TYPE>>";
    return;
  }
  if (IntegerType it = dyn_cast<IntegerType>(type)) {
    os << (it.isSigned() ? "si" : it.isUnsigned() ? "ui" : "i");
    printDecimal(it.getWidth());
    return;
  }
  if (FloatType ft = dyn_cast<FloatType>(type)) {
    os << ft.getKeyword();
    return;
  }
  if (isa<IndexType>(type)) {
    os << "index";
    return;
  }
  if (isa<NoneType>(type)) {
    os << "none";
    return;
  }
  if (VectorType vt = dyn_cast<VectorType>(type)) {
    os << "vector<";
    zelk::ArrayRef<int64_t> shape = vt.getShape();
    zelk::ArrayRef<bool> scalable = vt.getScalableDims();
    for (size_t i = 0; i < shape.size(); ++i) {
      bool isScalable = i < scalable.size() && scalable[i];
      if (isScalable)
        os << '[';
      os << static_cast<long long>(shape[i]);
      if (isScalable)
        os << ']';
      os << 'x';
    }
    printType(vt.getElementType());
    os << '>';
    return;
  }
  if (RankedTensorType tt = dyn_cast<RankedTensorType>(type)) {
    os << "tensor<";
    for (int64_t d : tt.getShape()) {
      if (d == ShapedType::kDynamic)
        os << '?';
      else
        os << static_cast<long long>(d);
      os << 'x';
    }
    printType(tt.getElementType());
    os << '>';
    return;
  }
  if (FunctionType fn = dyn_cast<FunctionType>(type)) {
    os << '(';
    printTypeList(fn.getInputs());
    os << ')';
    printArrowTypeList(fn.getResults());
    return;
  }
  Dialect &dialect = type.getDialect();
  zelk::StringRef mnemonic = mnemonicOf(type.getAbstractType().getName(), dialect.getNamespace());
  if (isBuiltin(dialect)) {
    os << "<<UNPRINTABLE TYPE " << type.getAbstractType().getName() << ">>";
    return;
  }
  os << '!' << dialect.getNamespace() << '.';
  uint64_t before = os.tell();
  DialectAsmPrinter printer(*this);
  dialect.printType(type, printer);
  if (os.tell() == before)
    os << mnemonic;
}

void AsmPrinterImpl::printStrippedType(Type type) {
  if (!type || isBuiltin(type.getDialect())) {
    printType(type);
    return;
  }
  if (printRemembered(type.getImpl(), PrintedTextCache::Form::StrippedType, true,
                      [type](AsmPrinterImpl &p) { p.printStrippedTypeText(type); }))
    return;
  printStrippedTypeText(type);
}

void AsmPrinterImpl::printStrippedTypeText(Type type) {
  Dialect &dialect = type.getDialect();
  std::string text;
  zelk::raw_string_ostream tmp(text);
  AsmPrinterImpl sub(tmp, flags, names);
  sub.textCache = textCache;
  sub.writeStringBody = writeStringBody;
  sub.nesting = sub.deepest = nesting;
  DialectAsmPrinter printer(sub);
  dialect.printType(type, printer);
  deepest = std::max(deepest, sub.deepest);
  truncated = truncated || sub.truncated;
  zelk::StringRef rest =
      stripMnemonic(text, mnemonicOf(type.getAbstractType().getName(), dialect.getNamespace()));
  if (rest.empty())
    printType(type);
  else
    os << rest;
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

void AsmPrinterImpl::printString(zelk::StringRef s) {
  os << '"';
  writeStringBody(os, s);
  os << '"';
}

void AsmPrinterImpl::printKeywordOrString(zelk::StringRef s) {
  if (isBareIdentifier(s))
    os << s;
  else
    printString(s);
}

void AsmPrinterImpl::printFloatValue(double value, FloatType type) {
  if (!std::isfinite(value)) {
    os << "0x";
    os.writeHex(type ? floatToPattern(type.getKind(), value) : std::bit_cast<uint64_t>(value));
    return;
  }
  // The fewest significant digits that read back as exactly the same value: as a float for
  // f32/tf32, as a double otherwise (so the narrower kinds print their exact value).
  bool asFloat =
      type && (type.getKind() == FloatType::Kind::F32 || type.getKind() == FloatType::Kind::TF32);
  char buf[40];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    double back = std::strtod(buf, nullptr);
    if (asFloat ? static_cast<float>(back) == static_cast<float>(value) : back == value)
      break;
  }
  // `buf` is [-]d.ddde[+-]XX: split it into sign, digits and exponent.
  zelk::StringRef text(buf);
  bool negative = text.consume_front("-");
  size_t e = text.find('e');
  std::string digits = text.substr(0, e).str();
  if (digits.size() > 1)
    digits.erase(1, 1); // the '.'
  int exponent = std::atoi(text.substr(e + 1).str().c_str());
  if (negative)
    os << '-';
  // Plain notation for moderate exponents, else d.ddde+XX; always with a '.' so that the text
  // reads back as a float.
  if (exponent >= -5 && exponent <= 16) {
    if (exponent >= 0) {
      size_t intDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() < intDigits)
        digits.append(intDigits - digits.size(), '0');
      os << zelk::StringRef(digits).substr(0, intDigits) << '.';
      zelk::StringRef frac = zelk::StringRef(digits).substr(intDigits);
      os << (frac.empty() ? zelk::StringRef("0") : frac);
    } else {
      os << "0.";
      for (int i = 0; i < -exponent - 1; ++i)
        os << '0';
      os << digits;
    }
    return;
  }
  os << digits[0] << '.';
  os << (digits.size() > 1 ? zelk::StringRef(digits).substr(1) : zelk::StringRef("0"));
  os << 'e' << (exponent < 0 ? '-' : '+');
  int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10)
    os << '0';
  os << magnitude;
}

void AsmPrinterImpl::printDictionaryEntries(zelk::ArrayRef<NamedAttribute> entries) {
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i)
      os << ", ";
    const NamedAttribute &entry = entries[i];
    if (!entry.getName())
      os << "<<NULL NAME>>";
    else
      printKeywordOrString(entry.getNameStr());
    if (isa_and_nonnull<UnitAttr>(entry.getValue()))
      continue;
    os << " = ";
    printAttribute(entry.getValue());
  }
}

void AsmPrinterImpl::printAttributeText(Attribute attr, bool elideType) {
  NestingLevel level(*this);
  if (!level.ok())
    return;
  if (!attr) {
    os << "<<NULL ATTRIBUTE>>";
    return;
  }
  if (IntegerAttr ia = dyn_cast<IntegerAttr>(attr)) {
    Type type = ia.getType();
    IntegerType it = dyn_cast<IntegerType>(type);
    if (it && it.getWidth() == 1 && it.isSignless()) {
      os << (ia.getValue().isZero() ? "false" : "true");
      return;
    }
    const zelk::APInt &value = ia.getValue();
    bool isUnsigned = it && it.isUnsigned();
    if (value.getBitWidth() <= 64) {
      if (isUnsigned)
        printDecimal(value.getZExtValue());
      else if (value.isNegative()) {
        os << '-';
        printDecimal(0 - static_cast<uint64_t>(value.getSExtValue()));
      } else {
        printDecimal(value.getZExtValue());
      }
    } else {
      // Decimal conversion costs the square of the value's size; values past a few thousand
      // bits print in hexadecimal, which costs their size alone and reads back the same.
      bool negative = !isUnsigned && value.isNegative();
      unsigned bits = (negative ? value.negate() : value).getActiveBits();
      os << value.toString(!isUnsigned, /*hex=*/bits > kMaxDecimalIntegerBits);
    }
    if (!elideType && !(it && it.getWidth() == 64 && it.isSignless())) {
      os << " : ";
      printType(type);
    }
    return;
  }
  if (FloatAttr fa = dyn_cast<FloatAttr>(attr)) {
    FloatType type = dyn_cast<FloatType>(fa.getType());
    double value = fa.getValueAsDouble();
    printFloatValue(value, type);
    // A non-finite value prints as a hexadecimal bit pattern, which reads back as an integer
    // unless its type follows, so the type is never left out then.
    bool implicitType = type && type.getKind() == FloatType::Kind::F64 && std::isfinite(value);
    if (!elideType && !implicitType) {
      os << " : ";
      printType(fa.getType());
    }
    return;
  }
  if (StringAttr sa = dyn_cast<StringAttr>(attr)) {
    printString(sa.getValue());
    return;
  }
  if (isa<UnitAttr>(attr)) {
    os << "unit";
    return;
  }
  if (ArrayAttr aa = dyn_cast<ArrayAttr>(attr)) {
    os << '[';
    zelk::ArrayRef<Attribute> elements = aa.getValue();
    for (size_t i = 0; i < elements.size(); ++i) {
      if (i)
        os << ", ";
      printAttribute(elements[i]);
    }
    os << ']';
    return;
  }
  if (DictionaryAttr da = dyn_cast<DictionaryAttr>(attr)) {
    os << '{';
    printDictionaryEntries(da.getValue());
    os << '}';
    return;
  }
  if (TypeAttr ta = dyn_cast<TypeAttr>(attr)) {
    printType(ta.getValue());
    return;
  }
  if (FileLineColLoc loc = dyn_cast<FileLineColLoc>(attr)) {
    os << "loc(";
    printString(loc.getFilename());
    os << ':';
    printDecimal(loc.getLine());
    os << ':';
    printDecimal(loc.getColumn());
    os << ')';
    return;
  }
  if (isa<UnknownLoc>(attr)) {
    os << "loc(unknown)";
    return;
  }
  Dialect &dialect = attr.getDialect();
  zelk::StringRef mnemonic =
      mnemonicOf(attr.getAbstractAttribute().getName(), dialect.getNamespace());
  if (isBuiltin(dialect)) {
    os << "<<UNPRINTABLE ATTRIBUTE " << attr.getAbstractAttribute().getName() << ">>";
    return;
  }
  os << '#' << dialect.getNamespace() << '.';
  uint64_t before = os.tell();
  DialectAsmPrinter printer(*this);
  dialect.printAttribute(attr, printer);
  if (os.tell() == before)
    os << mnemonic;
}

void AsmPrinterImpl::printStrippedAttribute(Attribute attr) {
  if (!attr || isBuiltin(attr.getDialect())) {
    printAttribute(attr);
    return;
  }
  if (printRemembered(attr.getImpl(), PrintedTextCache::Form::StrippedAttribute, true,
                      [attr](AsmPrinterImpl &p) { p.printStrippedAttributeText(attr); }))
    return;
  printStrippedAttributeText(attr);
}

void AsmPrinterImpl::printStrippedAttributeText(Attribute attr) {
  Dialect &dialect = attr.getDialect();
  std::string text;
  zelk::raw_string_ostream tmp(text);
  AsmPrinterImpl sub(tmp, flags, names);
  sub.textCache = textCache;
  sub.writeStringBody = writeStringBody;
  sub.nesting = sub.deepest = nesting;
  DialectAsmPrinter printer(sub);
  dialect.printAttribute(attr, printer);
  deepest = std::max(deepest, sub.deepest);
  truncated = truncated || sub.truncated;
  zelk::StringRef rest = stripMnemonic(
      text, mnemonicOf(attr.getAbstractAttribute().getName(), dialect.getNamespace()));
  if (rest.empty())
    printAttribute(attr);
  else
    os << rest;
}

//===----------------------------------------------------------------------===//
// Types and attributes in messages
//===----------------------------------------------------------------------===//

namespace {
void writeQuotedStringBody(zelk::raw_ostream &os, zelk::StringRef s) {
  printQuotedInput(os, s, zelk::EscapeStyle::StringLiteral);
}

// Runs `print` on a printer that cuts each string, and writes at most kPrintedInMessageLimit
// bytes of what it printed (and the mark) to `os`. Both prints cost what the input holds, not
// what its shared parts stand for: the first stops once it has the text it keeps, the second
// counts each distinct type and attribute once.
void printBounded(zelk::raw_ostream &os, zelk::function_ref<void(AsmPrinterImpl &)> print) {
  // Three bytes past the limit show whether a character runs past it.
  MessageStream text(kPrintedInMessageLimit + 3);
  AsmPrinterImpl printer(text);
  printer.writeStringBody = writeQuotedStringBody;
  printer.message = &text;
  print(printer);
  zelk::StringRef kept = text.kept();
  if (text.tell() <= kPrintedInMessageLimit) {
    os << kept;
    return;
  }
  // Never inside a character or an escape of a string.
  size_t n = zelk::cutLengthOfEscaped(kept, kPrintedInMessageLimit);
  os << kept.substr(0, n);
  // The mark gives the length of the text as the printer writes it, its strings whole: a
  // second print, counted and not kept, so that the printer's string writer stays a plain
  // function and the print to output files pays nothing for messages. Types and attributes
  // are uniqued, so a handle met again adds the length it printed the first time.
  MessageStream whole(0);
  PrintedLengths lengths;
  AsmPrinterImpl wholePrinter(whole);
  wholePrinter.message = &whole;
  wholePrinter.lengths = &lengths;
  print(wholePrinter);
  if (whole.overflowed())
    printCutMarkPast(os, UINT64_MAX);
  else
    printCutMark(os, whole.tell());
}
} // namespace

void printForMessage(zelk::raw_ostream &os, Type type) {
  printBounded(os, [type](AsmPrinterImpl &p) { p.printType(type); });
}

void printForMessage(zelk::raw_ostream &os, Attribute attr) {
  printBounded(os, [attr](AsmPrinterImpl &p) { p.printAttribute(attr); });
}

} // namespace detail

//===----------------------------------------------------------------------===//
// AsmPrinter services
//===----------------------------------------------------------------------===//

AsmPrinter::~AsmPrinter() = default;

zelk::raw_ostream &AsmPrinter::getStream() const { return impl_->os; }
void AsmPrinter::printType(Type type) { impl_->printType(type); }
void AsmPrinter::printAttribute(Attribute attr) { impl_->printAttribute(attr); }
void AsmPrinter::printAttributeWithoutType(Attribute attr) {
  impl_->printAttribute(attr, /*elideType=*/true);
}
void AsmPrinter::printStrippedAttrOrType(Attribute attr) { impl_->printStrippedAttribute(attr); }
void AsmPrinter::printStrippedAttrOrType(Type type) { impl_->printStrippedType(type); }
void AsmPrinter::printString(zelk::StringRef s) { impl_->printString(s); }
void AsmPrinter::printKeywordOrString(zelk::StringRef s) { impl_->printKeywordOrString(s); }
void AsmPrinter::printSymbolName(zelk::StringRef name) {
  impl_->os << '@';
  impl_->printKeywordOrString(name);
}
void AsmPrinter::printFloat(double value) { impl_->printFloatValue(value, FloatType()); }
void AsmPrinter::printFunctionalType(TypeRange inputs, TypeRange results) {
  impl_->os << '(';
  impl_->printTypeList(inputs);
  impl_->os << ')';
  impl_->printArrowTypeList(results);
}
void AsmPrinter::printArrowTypeList(TypeRange types) { impl_->printArrowTypeList(types); }
zelk::LogicalResult AsmPrinter::printAlias(Attribute) { return zelk::failure(); }
zelk::LogicalResult AsmPrinter::printAlias(Type) { return zelk::failure(); }

//===----------------------------------------------------------------------===//
// print / dump of types, attributes and locations
//===----------------------------------------------------------------------===//

void Type::print(zelk::raw_ostream &os) const {
  detail::AsmPrinterImpl printer(os);
  printer.printType(*this);
}

void Type::dump() const {
  print(zelk::errs());
  zelk::errs() << "\n";
}

zelk::raw_ostream &operator<<(zelk::raw_ostream &os, Type t) {
  t.print(os);
  return os;
}

void Attribute::print(zelk::raw_ostream &os) const {
  detail::AsmPrinterImpl printer(os);
  printer.printAttribute(*this);
}

void Attribute::dump() const {
  print(zelk::errs());
  zelk::errs() << "\n";
}

zelk::raw_ostream &operator<<(zelk::raw_ostream &os, Attribute a) {
  a.print(os);
  return os;
}

void Location::print(zelk::raw_ostream &os) const {
  if (FileLineColLoc loc = dyn_cast<FileLineColLoc>(Attribute(impl_))) {
    // The name may come from a bytecode file: escaped like any input a message quotes.
    printFileName(os, loc.getFilename());
    os << ':' << loc.getLine() << ':' << loc.getColumn();
    return;
  }
  if (isa_and_nonnull<UnknownLoc>(Attribute(impl_))) {
    os << "<unknown>";
    return;
  }
  os << "<<NULL LOCATION>>";
}

} // namespace vyra

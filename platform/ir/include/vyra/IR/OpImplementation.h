// The parser and printer services that custom assembly formats call.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "vyra/IR/Builders.h"

namespace vyra {

namespace detail {
class AsmPrinterImpl;
class ParserImpl;
} // namespace detail

// A position in the source text being parsed.
struct SMLoc {
  const char *ptr = nullptr;
  static SMLoc getFromPointer(const char *p) { return SMLoc{p}; }
  const char *getPointer() const { return ptr; }
  bool isValid() const { return ptr != nullptr; }
  bool operator==(const SMLoc &o) const { return ptr == o.ptr; }
};

// Result of an optional parse: absent (nothing there), or the success/failure of the parse.
class OptionalParseResult {
public:
  OptionalParseResult() = default;
  OptionalParseResult(zelk::LogicalResult r) : result_(r) {}
  OptionalParseResult(zelk::ParseResult r) : result_(r) {}
  OptionalParseResult(std::nullopt_t) {}
  bool has_value() const { return result_.has_value(); }
  zelk::ParseResult value() const { return *result_; }
  zelk::ParseResult operator*() const { return *result_; }

private:
  std::optional<zelk::ParseResult> result_;
};

//===----------------------------------------------------------------------===//
// Printing
//===----------------------------------------------------------------------===//

class AsmPrinter {
public:
  explicit AsmPrinter(detail::AsmPrinterImpl &impl) : impl_(&impl) {}
  virtual ~AsmPrinter();

  zelk::raw_ostream &getStream() const;

  // Prints a type or attribute in full (aliases used where defined). A null handle prints as
  // "<<NULL TYPE>>" / "<<NULL ATTRIBUTE>>", which no parser accepts.
  void printType(Type type);
  void printAttribute(Attribute attr);
  // Integers without their type (`3`, `true`), floats and other attributes as printAttribute.
  void printAttributeWithoutType(Attribute attr);
  // An alias if the value has one, else the kind's own text without the dialect prefix; when
  // the kind prints nothing, the full form.
  void printStrippedAttrOrType(Attribute attr);
  void printStrippedAttrOrType(Type type);
  // For a class with its own `print(AsmPrinter&) const` (the stripped form): an alias if there
  // is one, else that print, else (when it wrote nothing) the full form.
  template <typename T>
  requires((std::is_base_of_v<Attribute, T> ||
            std::is_base_of_v<Type, T>)&&requires(const T &v, AsmPrinter &p) {
    v.print(p);
  }) void printStrippedAttrOrType(T value) {
    if (!value) {
      printFullForm(value);
      return;
    }
    if (zelk::succeeded(printAlias(value)))
      return;
    uint64_t before = getStream().tell();
    value.print(*this);
    if (getStream().tell() == before)
      printFullForm(value);
  }
  template <typename T> void printStrippedAttrOrType(zelk::ArrayRef<T> values) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (i)
        getStream() << ", ";
      printStrippedAttrOrType(values[i]);
    }
  }
  // Writes a quoted string with escapes (the inverse of parseString).
  void printString(zelk::StringRef s);
  void printKeywordOrString(zelk::StringRef s);
  void printSymbolName(zelk::StringRef name);
  void printFloat(double value);
  // Writes `(a, b) -> c` (a single non-function result without parentheses).
  void printFunctionalType(TypeRange inputs, TypeRange results);
  void printArrowTypeList(TypeRange types);
  // Writes the alias of the value and succeeds, or writes nothing and fails. This printer
  // defines no aliases, so it always fails.
  zelk::LogicalResult printAlias(Attribute attr);
  zelk::LogicalResult printAlias(Type type);

  AsmPrinter &operator<<(Type t) {
    printType(t);
    return *this;
  }
  AsmPrinter &operator<<(Attribute a) {
    printAttribute(a);
    return *this;
  }
  template <typename T>
  requires(!std::is_convertible_v<T, Type> && !std::is_convertible_v<T, Attribute>) AsmPrinter &
  operator<<(const T &v) {
    getStream() << v;
    return *this;
  }

protected:
  void printFullForm(Attribute a) { printAttribute(a); }
  void printFullForm(Type t) { printType(t); }

  detail::AsmPrinterImpl *impl_;
};

class OpAsmPrinter : public AsmPrinter {
public:
  using AsmPrinter::AsmPrinter;

  void printOperand(Value value);
  void printOperands(ValueRange values); // comma separated
  // Writes nothing when no attribute remains after leaving out `elidedAttrs`; else a blank
  // and the dictionary in braces, sorted.
  void printOptionalAttrDict(zelk::ArrayRef<NamedAttribute> attrs,
                             zelk::ArrayRef<zelk::StringRef> elidedAttrs = {});
  void printOptionalAttrDictWithKeyword(zelk::ArrayRef<NamedAttribute> attrs,
                                        zelk::ArrayRef<zelk::StringRef> elidedAttrs = {});
  void printFunctionalType(Operation *op);
  using AsmPrinter::printFunctionalType;
  void printNewline();
  void increaseIndent();
  void decreaseIndent();
  // Prints `{`, the region's operations on their own lines, `}`.
  void printRegion(Region &region, bool printEntryBlockArgs = false);
  void printRegionArgument(BlockArgument arg, zelk::ArrayRef<NamedAttribute> argAttrs = {});
  void printGenericOp(Operation *op);
  // Writes the operation name (printOpName uses this).
  void printOpNameText(zelk::StringRef name);

  // What a kind of operation's printer derives once and keeps for the rest of one print (for
  // example from its description), under a key of its own.
  struct PrintState {
    virtual ~PrintState();
  };
  // The state kept under `key` in this print, or null.
  PrintState *getPrintState(const void *key) const;
  // Keeps `state` under `key` for the rest of this print and returns it. A printer outside of
  // an operation print keeps nothing: `state` stays with the caller then, and null is returned.
  PrintState *keepPrintState(const void *key, std::unique_ptr<PrintState> &state);

  OpAsmPrinter &operator<<(Value v) {
    printOperand(v);
    return *this;
  }
  using AsmPrinter::operator<<;
};

class DialectAsmPrinter : public AsmPrinter {
public:
  using AsmPrinter::AsmPrinter;
};

//===----------------------------------------------------------------------===//
// Parsing
//===----------------------------------------------------------------------===//

class AsmParser {
public:
  explicit AsmParser(detail::ParserImpl &impl) : impl_(&impl) {}
  virtual ~AsmParser();

  VYRAContext *getContext() const;
  Builder &getBuilder() const;
  // Where the next token begins; where the operation name began.
  SMLoc getCurrentLocation();
  SMLoc getNameLoc() const;
  Location getEncodedSourceLoc(SMLoc loc);
  // An error at `loc`.
  InFlightDiagnostic emitError(SMLoc loc, zelk::StringRef message = {});

  // Punctuation.
  zelk::ParseResult parseArrow();
  zelk::ParseResult parseOptionalArrow();
  zelk::ParseResult parseColon();
  zelk::ParseResult parseOptionalColon();
  zelk::ParseResult parseComma();
  zelk::ParseResult parseOptionalComma();
  zelk::ParseResult parseEqual();
  zelk::ParseResult parseOptionalEqual();
  zelk::ParseResult parseLess();
  zelk::ParseResult parseOptionalLess();
  zelk::ParseResult parseGreater();
  zelk::ParseResult parseOptionalGreater();
  zelk::ParseResult parseLParen();
  zelk::ParseResult parseOptionalLParen();
  zelk::ParseResult parseRParen();
  zelk::ParseResult parseOptionalRParen();
  zelk::ParseResult parseLSquare();
  zelk::ParseResult parseOptionalLSquare();
  zelk::ParseResult parseRSquare();
  zelk::ParseResult parseOptionalRSquare();
  zelk::ParseResult parseLBrace();
  zelk::ParseResult parseOptionalLBrace();
  zelk::ParseResult parseRBrace();
  zelk::ParseResult parseOptionalRBrace();
  zelk::ParseResult parseQuestion();
  zelk::ParseResult parseOptionalQuestion();
  zelk::ParseResult parseStar();
  zelk::ParseResult parseOptionalStar();
  zelk::ParseResult parsePlus();
  zelk::ParseResult parseOptionalPlus();
  zelk::ParseResult parseVerticalBar();
  zelk::ParseResult parseOptionalVerticalBar();

  // Keywords (bare identifiers: letters, digits, '_', '$', '.').
  zelk::ParseResult parseKeyword(zelk::StringRef keyword, zelk::StringRef msg = {});
  zelk::ParseResult parseKeyword(zelk::StringRef *keyword); // "expected valid keyword"
  zelk::ParseResult parseOptionalKeyword(zelk::StringRef keyword);
  zelk::ParseResult parseOptionalKeyword(zelk::StringRef *keyword);
  // Only a keyword in `allowed` is taken.
  zelk::ParseResult parseOptionalKeyword(zelk::StringRef *keyword,
                                         zelk::ArrayRef<zelk::StringRef> allowed);
  zelk::ParseResult parseKeywordOrString(std::string *result);
  zelk::ParseResult parseOptionalKeywordOrString(std::string *result);
  // A keyword parse that could offer completions; here it is a plain keyword parse.
  zelk::ParseResult parseKeywordOrCompletion(zelk::StringRef *keyword);
  void codeCompleteExpectedTokens(zelk::ArrayRef<zelk::StringRef> tokens);

  // Strings: a quoted string with escapes ("expected string").
  zelk::ParseResult parseString(std::string *string);
  zelk::ParseResult parseOptionalString(std::string *string);

  // Integers ("expected integer value"; "integer value too large" when out of range of T).
  // The literal (`-` allowed, decimal or `0x` hex) as a signed two's-complement value of width
  // max(64, bits of its magnitude + 1): isNegative() and getSExtValue() read it directly.
  OptionalParseResult parseOptionalInteger(zelk::APInt &result);
  template <typename IntT> OptionalParseResult parseOptionalInteger(IntT &result) {
    return parseOptionalIntegerAndCheck(result);
  }
  // An optional integer that must fit IntT ("integer value too large" otherwise).
  template <typename IntT> OptionalParseResult parseOptionalIntegerAndCheck(IntT &result) {
    SMLoc loc = getCurrentLocation();
    zelk::APInt value;
    OptionalParseResult r = parseOptionalInteger(value);
    if (!r.has_value() || failed(*r))
      return r;
    if (!fitsInteger(value, sizeof(IntT) * 8, std::is_signed_v<IntT>))
      return zelk::ParseResult(emitError(loc, "integer value too large"));
    result = static_cast<IntT>(std::is_signed_v<IntT> ? value.getSExtValue()
                                                      : static_cast<int64_t>(value.getZExtValue()));
    return zelk::ParseResult(zelk::success());
  }
  template <typename IntT> zelk::ParseResult parseInteger(IntT &result) {
    SMLoc loc = getCurrentLocation();
    OptionalParseResult r = parseOptionalInteger(result);
    if (!r.has_value())
      return emitError(loc, "expected integer value");
    return *r;
  }

  // Types.
  zelk::ParseResult parseType(Type &result);
  OptionalParseResult parseOptionalType(Type &result);
  // A type of kind T; another kind fails where the type began with "invalid kind of type
  // specified" and, when T names a kind, ": expected KIND, but found TYPE".
  template <typename T> zelk::ParseResult parseType(T &result) {
    SMLoc loc = getCurrentLocation();
    Type type;
    if (parseType(type))
      return zelk::failure();
    result = dyn_cast<T>(type);
    if (!result)
      return emitWrongTypeKind(loc, typeKindName<T>(), type);
    return zelk::success();
  }
  zelk::ParseResult parseColonType(Type &result);
  template <typename T> zelk::ParseResult parseColonType(T &result) {
    if (parseColon())
      return zelk::failure();
    return parseType(result);
  }
  zelk::ParseResult parseTypeList(zelk::SmallVectorImpl<Type> &result);
  zelk::ParseResult parseColonTypeList(zelk::SmallVectorImpl<Type> &result);
  zelk::ParseResult parseArrowTypeList(zelk::SmallVectorImpl<Type> &result);
  zelk::ParseResult parseFunctionalType(FunctionType &result);
  // A type of kind T written as a full type (builtin or `!dialect...`), or else in T's own
  // stripped form through `T::parse(AsmParser&)`.
  template <typename T> zelk::ParseResult parseCustomTypeWithFallback(T &result) {
    SMLoc loc = getCurrentLocation();
    if (startsFullType()) {
      return parseType(result);
    }
    Type t = T::parse(*this);
    if (!t)
      return zelk::failure();
    result = dyn_cast<T>(t);
    if (!result)
      return emitWrongTypeKind(loc, typeKindName<T>(), t);
    return zelk::success();
  }

  // Attributes. `type`, when given, is the type an integer or float literal takes.
  zelk::ParseResult parseAttribute(Attribute &result, Type type = {});
  OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {});
  // An attribute of kind T; another kind fails with "invalid kind of attribute specified".
  template <typename T> zelk::ParseResult parseAttribute(T &result, Type type = {}) {
    SMLoc loc = getCurrentLocation();
    Attribute attr;
    if (parseAttribute(attr, type))
      return zelk::failure();
    result = dyn_cast<T>(attr);
    if (!result)
      return emitError(loc, "invalid kind of attribute specified");
    return zelk::success();
  }
  template <typename T>
  zelk::ParseResult parseAttribute(T &result, zelk::StringRef name, NamedAttrList &attrs) {
    return parseAttribute(result, Type(), name, attrs);
  }
  template <typename T>
  zelk::ParseResult parseAttribute(T &result, Type type, zelk::StringRef name,
                                   NamedAttrList &attrs) {
    if (parseAttribute(result, type))
      return zelk::failure();
    attrs.append(name, result);
    return zelk::success();
  }
  // An attribute of kind T written with `#` (a dialect attribute or an alias) is parsed in
  // full; anything else goes to `T::parse(AsmParser&, Type)`.
  template <typename T>
  zelk::ParseResult parseCustomAttributeWithFallback(T &result, Type type = {}) {
    SMLoc loc = getCurrentLocation();
    if (startsHashAttribute())
      return parseAttribute(result, type);
    Attribute a = T::parse(*this, type);
    if (!a)
      return zelk::failure();
    result = dyn_cast<T>(a);
    if (!result)
      return emitError(loc, "invalid kind of attribute specified");
    return zelk::success();
  }
  // The same with the stripped form read by `parseAttrFn`.
  zelk::ParseResult parseCustomAttributeWithFallback(
      Attribute &result, Type type,
      zelk::function_ref<zelk::ParseResult(Attribute &result, Type type)> parseAttrFn);
  // A full type, or else the stripped form read by `parseTypeFn`.
  zelk::ParseResult
  parseCustomTypeWithFallback(Type &result,
                              zelk::function_ref<zelk::ParseResult(Type &result)> parseTypeFn);
  zelk::ParseResult parseOptionalAttrDict(NamedAttrList &result);
  zelk::ParseResult parseOptionalAttrDictWithKeyword(NamedAttrList &result);

  // Whether the next token starts a full type (builtin keyword, `!`, `(` or `vector`).
  bool startsFullType();
  // Whether the next token is `#`-introduced (a dialect attribute or an alias).
  bool startsHashAttribute();

protected:
  template <typename T> static zelk::StringRef typeKindName() {
    if constexpr (requires { T::name; }) {
      if (zelk::StringRef(T::name) == "builtin.float")
        return {};
      return T::name;
    } else {
      return {};
    }
  }
  zelk::ParseResult emitWrongTypeKind(SMLoc loc, zelk::StringRef kind, Type found);
  static bool fitsInteger(const zelk::APInt &value, unsigned bits, bool isSigned);

  detail::ParserImpl *impl_;
};

class OpAsmParser : public AsmParser {
public:
  using AsmParser::AsmParser;

  // An operand written as `%name` or `%name#N` (the N-th result of a multi-result op).
  struct UnresolvedOperand {
    SMLoc location;
    zelk::StringRef name;
    unsigned number = 0;
  };
  enum class Delimiter { None, Paren, Square, OptionalParen, OptionalSquare };

  zelk::ParseResult parseOperand(UnresolvedOperand &result, bool allowResultNumber = true);
  OptionalParseResult parseOptionalOperand(UnresolvedOperand &result,
                                           bool allowResultNumber = true);
  zelk::ParseResult parseOperandList(zelk::SmallVectorImpl<UnresolvedOperand> &result,
                                     Delimiter delimiter = Delimiter::None,
                                     bool allowResultNumber = true, int requiredCount = -1);
  zelk::ParseResult resolveOperand(const UnresolvedOperand &operand, Type type,
                                   zelk::SmallVectorImpl<Value> &result);
  // "number of operands and types do not match: got N operands and M types" at `loc`.
  zelk::ParseResult resolveOperands(zelk::ArrayRef<UnresolvedOperand> operands, TypeRange types,
                                    SMLoc loc, zelk::SmallVectorImpl<Value> &result);
  // Without a location: reported at the operation name.
  zelk::ParseResult resolveOperands(zelk::ArrayRef<UnresolvedOperand> operands, TypeRange types,
                                    zelk::SmallVectorImpl<Value> &result);
  // Every operand against the same type.
  zelk::ParseResult resolveOperands(zelk::ArrayRef<UnresolvedOperand> operands, Type type,
                                    zelk::SmallVectorImpl<Value> &result);

  // Function-like syntax: `@name`.
  zelk::ParseResult parseSymbolName(StringAttr &result);
  // `%name: type` block arguments, then a region body in braces.
  struct Argument {
    UnresolvedOperand ssaName;
    Type type;
    DictionaryAttr attrs;
    std::optional<Location> sourceLoc;
  };
  zelk::ParseResult parseArgumentList(zelk::SmallVectorImpl<Argument> &result, Delimiter delimiter,
                                      bool allowType = true, bool allowAttrs = false);
  zelk::ParseResult parseRegion(Region &region, zelk::ArrayRef<Argument> arguments = {});
  // The number of results the operation being parsed is assigned to (`%a:2 = ...` is 2).
  size_t getNumResults() const;
};

class DialectAsmParser : public AsmParser {
public:
  using AsmParser::AsmParser;
  // The whole text of the dialect item being parsed (after the namespace).
  zelk::StringRef getFullSymbolSpec() const;
};

//===----------------------------------------------------------------------===//
// Keyword dispatch and field parsers
//===----------------------------------------------------------------------===//

// Parses a keyword and picks the result of the matching case; `Default` runs the fallback.
template <typename ResultT = zelk::ParseResult> class KeywordSwitch {
public:
  explicit KeywordSwitch(AsmParser &parser, zelk::StringRef *keyword = nullptr)
      : parser_(parser), loc_(parser.getCurrentLocation()) {
    (void)parser_.parseOptionalKeyword(&keyword_);
    if (keyword)
      *keyword = keyword_;
    hasKeyword_ = !keyword_.empty();
  }
  KeywordSwitch &Case(zelk::StringRef str, ResultT value) {
    if (hasKeyword_ && !result_ && keyword_ == str)
      result_ = std::move(value);
    return *this;
  }
  template <typename FnT>
  requires std::is_invocable_v<FnT, zelk::StringRef, SMLoc> KeywordSwitch &Case(zelk::StringRef str,
                                                                                FnT &&fn) {
    if (hasKeyword_ && !result_ && keyword_ == str)
      result_ = fn(str, loc_);
    return *this;
  }
  template <typename FnT> ResultT Default(FnT &&fn) {
    if (result_)
      return std::move(*result_);
    return fn(keyword_, loc_);
  }
  operator ResultT() {
    if (result_)
      return std::move(*result_);
    if (!hasKeyword_)
      return parser_.emitError(loc_, "expected keyword");
    return parser_.emitError(loc_, "unexpected keyword: ") << quotedInput(keyword_);
  }
  bool hasValue() const { return result_.has_value(); }

private:
  AsmParser &parser_;
  SMLoc loc_;
  zelk::StringRef keyword_;
  bool hasKeyword_ = false;
  std::optional<ResultT> result_;
};

// Parses a parameter of a dialect attribute or type. Specialized per parameter kind.
template <typename T, typename = void> struct FieldParser;

template <typename IntT> struct FieldParser<IntT, std::enable_if_t<std::is_integral_v<IntT>>> {
  static zelk::FailureOr<IntT> parse(AsmParser &parser) {
    IntT value = 0;
    if (parser.parseInteger(value))
      return zelk::failure();
    return value;
  }
};
template <> struct FieldParser<std::string> {
  static zelk::FailureOr<std::string> parse(AsmParser &parser) {
    std::string value;
    if (parser.parseString(&value))
      return zelk::failure();
    return value;
  }
};
template <typename AttrT>
struct FieldParser<AttrT, std::enable_if_t<std::is_base_of_v<Attribute, AttrT>>> {
  static zelk::FailureOr<AttrT> parse(AsmParser &parser) {
    AttrT value;
    if (parser.parseAttribute(value))
      return zelk::failure();
    return value;
  }
};

} // namespace vyra

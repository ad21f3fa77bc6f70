// The parser services that custom assembly formats and dialect hooks call, and the dialect's
// default parse hooks.
#include "ParserImpl.h"

namespace vyra {

using detail::Token;

AsmParser::~AsmParser() = default;

VYRAContext *AsmParser::getContext() const { return impl_->getContext(); }
Builder &AsmParser::getBuilder() const { return impl_->getBuilder(); }
// This is the start of the next token to be consumed. Take it before parsing something if a later
// error should point at its beginning.
SMLoc AsmParser::getCurrentLocation() { return SMLoc::getFromPointer(impl_->tok().begin); }
// Comes from the current frame, not from the current token, so consuming tokens does not move it.
SMLoc AsmParser::getNameLoc() const { return impl_->frame().nameLoc; }
Location AsmParser::getEncodedSourceLoc(SMLoc loc) { return impl_->getLocation(loc); }
InFlightDiagnostic AsmParser::emitError(SMLoc loc, zelk::StringRef message) {
  return impl_->emitError(loc, message);
}

//===----------------------------------------------------------------------===//
// Punctuation
//===----------------------------------------------------------------------===//

#define VYRA_PUNCTUATION(NAME, KIND, TEXT)                                                         \
  zelk::ParseResult AsmParser::parse##NAME() { return impl_->parseToken(Token::KIND, TEXT); }      \
  zelk::ParseResult AsmParser::parseOptional##NAME() {                                             \
    return zelk::success(impl_->consumeIf(Token::KIND));                                           \
  }
// Each line defines two methods. For Comma, parseComma requires the token and passes "','" along
// as the text for the error, while parseOptionalComma consumes the token if it is there and
// otherwise just returns failure, leaving the token in place.
VYRA_PUNCTUATION(Arrow, arrow, "'->'")
VYRA_PUNCTUATION(Colon, colon, "':'")
VYRA_PUNCTUATION(Comma, comma, "','")
VYRA_PUNCTUATION(Equal, equal, "'='")
VYRA_PUNCTUATION(Less, less, "'<'")
VYRA_PUNCTUATION(Greater, greater, "'>'")
VYRA_PUNCTUATION(LParen, l_paren, "'('")
VYRA_PUNCTUATION(RParen, r_paren, "')'")
VYRA_PUNCTUATION(LSquare, l_square, "'['")
VYRA_PUNCTUATION(RSquare, r_square, "']'")
VYRA_PUNCTUATION(LBrace, l_brace, "'{'")
VYRA_PUNCTUATION(RBrace, r_brace, "'}'")
VYRA_PUNCTUATION(Question, question, "'?'")
VYRA_PUNCTUATION(Star, star, "'*'")
VYRA_PUNCTUATION(Plus, plus, "'+'")
VYRA_PUNCTUATION(VerticalBar, vertical_bar, "'|'")
#undef VYRA_PUNCTUATION

//===----------------------------------------------------------------------===//
// Keywords and strings
//===----------------------------------------------------------------------===//

zelk::ParseResult AsmParser::parseKeyword(zelk::StringRef keyword, zelk::StringRef msg) {
  // The token is consumed only on a match; after an error the parser still stands at the
  // unexpected token.
  if (impl_->tok().isKeyword(keyword)) {
    impl_->consume();
    return zelk::success();
  }
  // The extra message follows the closing quote directly, so it needs its own leading space: "to"
  // with " after the bound" reads expected 'to' after the bound.
  return impl_->emitErrorHere() << "expected '" << keyword << "'" << msg;
}

// Accepts any bare identifier and returns its spelling. Only this required form reports an error;
// the optional one fails silently.
zelk::ParseResult AsmParser::parseKeyword(zelk::StringRef *keyword) {
  if (succeeded(parseOptionalKeyword(keyword)))
    return zelk::success();
  return impl_->emitErrorHere("expected valid keyword");
}

zelk::ParseResult AsmParser::parseOptionalKeyword(zelk::StringRef keyword) {
  // The token is consumed only if the test before && holds. The comma expression then yields true,
  // whatever consume returns.
  return zelk::success(impl_->tok().isKeyword(keyword) && (impl_->consume(), true));
}

zelk::ParseResult AsmParser::parseOptionalKeyword(zelk::StringRef *keyword) {
  // Any other kind of token is left in place, and the output is not written.
  if (impl_->tok().isNot(Token::bare_identifier))
    return zelk::failure();
  *keyword = impl_->tok().spelling();
  // The spelling is taken before this call, because consuming moves the parser on to another
  // token.
  impl_->consume();
  return zelk::success();
}

zelk::ParseResult AsmParser::parseOptionalKeyword(zelk::StringRef *keyword,
                                                  zelk::ArrayRef<zelk::StringRef> allowed) {
  // An identifier outside the allowed list is treated like a missing one: it is not consumed and
  // no error is reported, so the caller can try something else.
  if (impl_->tok().isNot(Token::bare_identifier))
    return zelk::failure();
  zelk::StringRef spelling = impl_->tok().spelling();
  for (zelk::StringRef candidate : allowed)
    if (candidate == spelling) {
      *keyword = spelling;
      impl_->consume();
      return zelk::success();
    }
  return zelk::failure();
}

zelk::ParseResult AsmParser::parseOptionalKeywordOrString(std::string *result) {
  // This is a reference to the parser's current token, so the text must be copied into the result
  // before consume is called below.
  const Token &t = impl_->tok();
  if (t.is(Token::bare_identifier))
    *result = t.spelling().str();
  else if (t.is(Token::string))
    *result = impl_->getStringValue(t);
  else
    return zelk::failure();
  impl_->consume();
  return zelk::success();
}

zelk::ParseResult AsmParser::parseKeywordOrString(std::string *result) {
  if (succeeded(parseOptionalKeywordOrString(result)))
    return zelk::success();
  return impl_->emitErrorHere("expected valid keyword or string");
}

zelk::ParseResult AsmParser::parseKeywordOrCompletion(zelk::StringRef *keyword) {
  // No completion is offered here; this is the plain required keyword.
  return parseKeyword(keyword);
}

// The expected tokens are ignored, so formats may call this at no cost.
void AsmParser::codeCompleteExpectedTokens(zelk::ArrayRef<zelk::StringRef>) {}

zelk::ParseResult AsmParser::parseOptionalString(std::string *string) {
  // The value comes from getStringValue and not from the raw spelling. Nothing is consumed or
  // written if the token is not a string.
  if (impl_->tok().isNot(Token::string))
    return zelk::failure();
  *string = impl_->getStringValue(impl_->tok());
  impl_->consume();
  return zelk::success();
}

zelk::ParseResult AsmParser::parseString(std::string *string) {
  if (succeeded(parseOptionalString(string)))
    return zelk::success();
  return impl_->emitErrorHere("expected string");
}

//===----------------------------------------------------------------------===//
// Integers
//===----------------------------------------------------------------------===//

OptionalParseResult AsmParser::parseOptionalInteger(zelk::APInt &result) {
  return impl_->parseOptionalInteger(result);
}

// Tells whether the value can be held in the given number of bits. Unsigned, 255 has 8 active bits
// and fits 8 but not 7. Signed, a 16-bit 200 does not fit 8 bits: its low 8 bits extend back to
// -56, which differs from 200, while -56 itself does fit.
bool AsmParser::fitsInteger(const zelk::APInt &value, unsigned bits, bool isSigned) {
  unsigned width = value.getBitWidth();
  // A value with its top bit set counts as negative and is refused here, however many bits are
  // offered.
  if (!isSigned)
    return !value.isNegative() && value.getActiveBits() <= bits;
  // Enough bits for the full width always suffice. Returning here also keeps the trunc below to
  // widths smaller than the value's own.
  if (bits >= width)
    return true;
  // Zero bits can hold only zero, and there is no sign bit to extend, so this case is kept away
  // from the comparison below.
  if (bits == 0)
    return value.isZero();
  // Every bit from bits-1 upwards must equal the sign bit: the value is the sign extension of
  // its low bits (compared on the words the value holds, not bit by bit over the width).
  return value == value.trunc(bits).sext(width);
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

zelk::ParseResult AsmParser::parseType(Type &result) {
  // A null type is the parser's sign of failure. The result is overwritten in that case too, so it
  // does not keep its earlier value.
  result = impl_->parseType();
  return zelk::success(static_cast<bool>(result));
}

OptionalParseResult AsmParser::parseOptionalType(Type &result) {
  // The optional result can also say that no type was present, which a caller has to tell apart
  // from a type that failed to parse.
  return impl_->parseOptionalType(result);
}

zelk::ParseResult AsmParser::parseColonType(Type &result) {
  // A parse result tests true when parsing failed, so this branch is the error path; the same
  // reading applies to the other parse calls in conditions here.
  if (parseColon())
    return zelk::failure();
  return parseType(result);
}

zelk::ParseResult AsmParser::parseTypeList(zelk::SmallVectorImpl<Type> &result) {
  return impl_->parseTypeList(result);
}

zelk::ParseResult AsmParser::parseColonTypeList(zelk::SmallVectorImpl<Type> &result) {
  if (parseColon())
    return zelk::failure();
  return impl_->parseTypeList(result);
}

zelk::ParseResult AsmParser::parseArrowTypeList(zelk::SmallVectorImpl<Type> &result) {
  if (parseArrow())
    return zelk::failure();
  // Uses the parser's rule for function results, not the plain type list that parseColonTypeList
  // reads.
  return impl_->parseFunctionResultTypes(result);
}

zelk::ParseResult AsmParser::parseFunctionalType(FunctionType &result) {
  return parseType<FunctionType>(result);
}

zelk::ParseResult AsmParser::emitWrongTypeKind(SMLoc loc, zelk::StringRef kind, Type found) {
  // With an empty kind the message ends after "specified"; otherwise both the expected kind and
  // the type found are added.
  InFlightDiagnostic diag = emitError(loc, "invalid kind of type specified");
  if (!kind.empty())
    diag << ": expected " << kind << ", but found " << found;
  return diag;
}

bool AsmParser::startsFullType() { return impl_->startsType(); }

zelk::ParseResult
AsmParser::parseCustomTypeWithFallback(Type &result,
                                       zelk::function_ref<zelk::ParseResult(Type &)> parseTypeFn) {
  // The full type syntax has precedence, so the callback runs only when the current token cannot
  // start a type. A short form that begins like a full type never reaches the callback.
  if (startsFullType())
    return parseType(result);
  return parseTypeFn(result);
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

zelk::ParseResult AsmParser::parseAttribute(Attribute &result, Type type) {
  // As with types, a null attribute means failure and overwrites the result.
  result = impl_->parseAttribute(type);
  return zelk::success(static_cast<bool>(result));
}

OptionalParseResult AsmParser::parseOptionalAttribute(Attribute &result, Type type) {
  return impl_->parseOptionalAttribute(result, type);
}

bool AsmParser::startsHashAttribute() { return impl_->tok().is(Token::hash_identifier); }

zelk::ParseResult AsmParser::parseCustomAttributeWithFallback(
    Attribute &result, Type type,
    zelk::function_ref<zelk::ParseResult(Attribute &, Type)> parseAttrFn) {
  // Only a hash identifier selects the full attribute syntax; every other token is handed to the
  // callback.
  if (startsHashAttribute())
    return parseAttribute(result, type);
  return parseAttrFn(result, type);
}

zelk::ParseResult AsmParser::parseOptionalAttrDict(NamedAttrList &result) {
  // A missing dictionary is a success and leaves the list as it was. The brace is only looked at
  // here, since parseAttributeDict starts from it.
  if (impl_->tok().isNot(Token::l_brace))
    return zelk::success();
  return impl_->parseAttributeDict(result);
}

zelk::ParseResult AsmParser::parseOptionalAttrDictWithKeyword(NamedAttrList &result) {
  if (!impl_->tok().isKeyword("attributes"))
    return zelk::success();
  // Once the keyword has been consumed the dictionary is no longer optional: parseAttributeDict is
  // called whatever token follows.
  impl_->consume();
  return impl_->parseAttributeDict(result);
}

//===----------------------------------------------------------------------===//
// OpAsmParser
//===----------------------------------------------------------------------===//

zelk::ParseResult OpAsmParser::parseOperand(UnresolvedOperand &result, bool allowResultNumber) {
  return impl_->parseOperand(result, allowResultNumber);
}

OptionalParseResult OpAsmParser::parseOptionalOperand(UnresolvedOperand &result,
                                                      bool allowResultNumber) {
  // No operand is reported as an empty optional, with nothing consumed. Once the percent
  // identifier is seen, a problem in the operand is a real failure and not an absence.
  if (impl_->tok().isNot(Token::percent_identifier))
    return std::nullopt;
  return zelk::ParseResult(impl_->parseOperand(result, allowResultNumber));
}

namespace {
// Parses a comma-separated list in the given delimiters; `parseElement` reads one element.
zelk::ParseResult parseDelimitedList(detail::ParserImpl &p, OpAsmParser::Delimiter delimiter,
                                     bool startsElement,
                                     zelk::function_ref<zelk::ParseResult()> parseElement) {
  using Delimiter = OpAsmParser::Delimiter;
  // The eof kind stands for having no delimiters; the tests of open below rely on it.
  Token::Kind open = Token::eof, close = Token::eof;
  const char *closeText = "";
  switch (delimiter) {
  case Delimiter::None:
    break;
  case Delimiter::OptionalParen:
    // A missing opening bracket makes an empty list that succeeds. If the bracket is there, the
    // optional form continues exactly like the required one, and the closing bracket becomes
    // mandatory.
    if (p.tok().isNot(Token::l_paren))
      return zelk::success();
    [[fallthrough]];
  case Delimiter::Paren:
    open = Token::l_paren;
    close = Token::r_paren;
    closeText = "')'";
    break;
  case Delimiter::OptionalSquare:
    // The same rule as for the optional parentheses.
    if (p.tok().isNot(Token::l_square))
      return zelk::success();
    [[fallthrough]];
  case Delimiter::Square:
    open = Token::l_square;
    close = Token::r_square;
    closeText = "']'";
    break;
  }
  if (open == Token::eof) {
    // Without brackets no closing token can show that the list is empty, so the caller says
    // whether an element starts here. With brackets startsElement is not used.
    if (!startsElement)
      return zelk::success();
  } else {
    if (p.parseToken(open, open == Token::l_paren ? "'('" : "'['"))
      return zelk::failure();
    // Accepts an empty pair of brackets. It must come before the loop, which demands at least one
    // element.
    if (p.consumeIf(close))
      return zelk::success();
  }
  // Each comma must be followed by another element, so a trailing comma, as in (%a,), sends the
  // closing bracket to parseElement instead of ending the list.
  do {
    if (parseElement())
      return zelk::failure();
  } while (p.consumeIf(Token::comma));
  if (open != Token::eof)
    return p.parseToken(close, closeText);
  return zelk::success();
}
} // namespace

zelk::ParseResult OpAsmParser::parseOperandList(zelk::SmallVectorImpl<UnresolvedOperand> &result,
                                                Delimiter delimiter, bool allowResultNumber,
                                                int requiredCount) {
  // Taken before anything is consumed, so a wrong count is reported at the start of the list.
  SMLoc start = getCurrentLocation();
  // The caller's vector may already hold operands, and only new ones are counted: 2 before and 5
  // after make 3.
  size_t before = result.size();
  auto parseOne = [&]() -> zelk::ParseResult {
    // The entry is added first and filled in place, so a failed parse leaves a partial last entry
    // in the result.
    result.emplace_back();
    return impl_->parseOperand(result.back(), allowResultNumber);
  };
  if (parseDelimitedList(*impl_, delimiter, impl_->tok().is(Token::percent_identifier), parseOne))
    return zelk::failure();
  // A negative count turns the check off. An omitted optional list counts as 0 operands, so it
  // still fails when, say, 2 are required.
  if (requiredCount >= 0 && result.size() - before != static_cast<size_t>(requiredCount))
    return emitError(start) << "expected " << requiredCount << " operands";
  return zelk::success();
}

zelk::ParseResult OpAsmParser::resolveOperand(const UnresolvedOperand &operand, Type type,
                                              zelk::SmallVectorImpl<Value> &result) {
  return impl_->resolveOperand(operand, type, result);
}

zelk::ParseResult OpAsmParser::resolveOperands(zelk::ArrayRef<UnresolvedOperand> operands,
                                               TypeRange types, SMLoc loc,
                                               zelk::SmallVectorImpl<Value> &result) {
  // The check comes before any operand is resolved, so a mismatch leaves the result unchanged and
  // types[i] below stays in range.
  if (operands.size() != types.size())
    return emitError(loc) << "number of operands and types do not match: got " << operands.size()
                          << " operands and " << types.size() << " types";
  // Operands and types are paired by position. A failure part way leaves the values already
  // resolved in the result.
  for (size_t i = 0; i < operands.size(); ++i)
    if (impl_->resolveOperand(operands[i], types[i], result))
      return zelk::failure();
  return zelk::success();
}

zelk::ParseResult OpAsmParser::resolveOperands(zelk::ArrayRef<UnresolvedOperand> operands,
                                               TypeRange types,
                                               zelk::SmallVectorImpl<Value> &result) {
  // Without a location from the caller, a count mismatch is reported at the name location of the
  // current frame.
  return resolveOperands(operands, types, getNameLoc(), result);
}

zelk::ParseResult OpAsmParser::resolveOperands(zelk::ArrayRef<UnresolvedOperand> operands,
                                               Type type, zelk::SmallVectorImpl<Value> &result) {
  // One type serves for all operands, so there are no counts to compare.
  for (const UnresolvedOperand &operand : operands)
    if (impl_->resolveOperand(operand, type, result))
      return zelk::failure();
  return zelk::success();
}

zelk::ParseResult OpAsmParser::parseSymbolName(StringAttr &result) {
  // Refers to the current token, so the name must be read in full before consume is called at the
  // end.
  const Token &t = impl_->tok();
  if (t.isNot(Token::at_identifier))
    return impl_->emitErrorHere("expected valid '@'-identifier for symbol name");
  zelk::StringRef body = t.identifierBody();
  // A symbol name may be quoted, as in @"a b". The token's copy is moved one character past the @
  // so that it looks like an ordinary string token to getStringValue; the parser's own token is
  // not changed.
  if (body.starts_with("\"")) {
    Token quoted = t;
    quoted.begin += 1;
    result = StringAttr::get(getContext(), impl_->getStringValue(quoted));
  } else {
    result = StringAttr::get(getContext(), body);
  }
  impl_->consume();
  return zelk::success();
}

zelk::ParseResult OpAsmParser::parseArgumentList(zelk::SmallVectorImpl<Argument> &result,
                                                 Delimiter delimiter, bool allowType,
                                                 bool allowAttrs) {
  // An argument is added to the result only when all its parts have been parsed, so a failure
  // leaves no half-filled entry, unlike in parseOperandList.
  auto parseOne = [&]() -> zelk::ParseResult {
    Argument arg;
    if (impl_->parseOperand(arg.ssaName, /*allowResultNumber=*/false))
      return zelk::failure();
    // With allowType set, the colon and the type are both required. The type is parsed only after
    // the colon succeeded.
    if (allowType && (parseColon() || parseType(arg.type)))
      return zelk::failure();
    // The dictionary stays optional even when allowed; without a brace arg.attrs keeps its initial
    // value.
    if (allowAttrs && impl_->tok().is(Token::l_brace)) {
      NamedAttrList attrs;
      if (impl_->parseAttributeDict(attrs))
        return zelk::failure();
      arg.attrs = attrs.getDictionary(getContext());
    }
    result.push_back(arg);
    return zelk::success();
  };
  return parseDelimitedList(*impl_, delimiter, impl_->tok().is(Token::percent_identifier),
                            parseOne);
}

zelk::ParseResult OpAsmParser::parseRegion(Region &region, zelk::ArrayRef<Argument> arguments) {
  // Whether the region is isolated is taken from the current frame, so the calling format does not
  // pass it.
  return impl_->parseRegion(region, arguments, impl_->frame().isolatedRegions);
}

size_t OpAsmParser::getNumResults() const { return impl_->frame().numResults; }

zelk::StringRef DialectAsmParser::getFullSymbolSpec() const { return impl_->getSymbolSpec(); }

//===----------------------------------------------------------------------===//
// Dialect defaults
//===----------------------------------------------------------------------===//

Attribute Dialect::parseAttribute(DialectAsmParser &parser, Type) const {
  (void)(parser.emitError(parser.getNameLoc())
         << "dialect '" << getNamespace() << "' provides no attribute parsing hook");
  // The error has been reported above; the null attribute then tells the caller that parsing
  // failed, as AsmParser::parseAttribute expects.
  return Attribute();
}

Type Dialect::parseType(DialectAsmParser &parser) const {
  (void)(parser.emitError(parser.getNameLoc())
         << "dialect '" << getNamespace() << "' provides no type parsing hook");
  // Null marks the failure here as well.
  return Type();
}

// By default nothing is printed and no error is raised, in contrast to the parse hooks above.
void Dialect::printAttribute(Attribute, DialectAsmPrinter &) const {}
void Dialect::printType(Type, DialectAsmPrinter &) const {}

} // namespace vyra

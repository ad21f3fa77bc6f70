// Parsing of types: the builtin types and the `!dialect.xxx` form handed to a dialect.
#include "ParserImpl.h"
#include "zelk/CheckedArithmetic.h"

namespace vyra::detail {

namespace {
// The width of `iN`, `siN` or `uiN`: `digits` must be all digits.
bool isAllDigits(zelk::StringRef digits) {
  // An empty width is refused here, so a bare `i`, `si` or `ui` is not taken for an integer type.
  if (digits.empty())
    return false;
  for (char c : digits)
    if (c < '0' || c > '9')
      return false;
  return true;
}

// Splits an integer type keyword into its signedness and its width digits.
bool splitIntegerKeyword(zelk::StringRef kw, IntegerType::SignednessSemantics &signedness,
                         zelk::StringRef &digits) {
  // `index` also enters this branch. Its remainder `ndex` is not all digits, so the result is
  // false and callers go on to test for `index` by name. The outputs may have been written even
  // when the result is false.
  if (kw.starts_with("i")) {
    signedness = IntegerType::Signless;
    digits = kw.drop_front(1);
  } else if (kw.starts_with("si")) {
    signedness = IntegerType::Signed;
    digits = kw.drop_front(2);
  } else if (kw.starts_with("ui")) {
    signedness = IntegerType::Unsigned;
    digits = kw.drop_front(2);
  } else {
    return false;
  }
  return isAllDigits(digits);
}

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Scans the raw buffer from the body of the current dialect symbol, without moving the current
// token. The result is the leading identifier plus, when `<` follows directly, the text up to
// where the bracket depth returns to zero. For `vec<4, "a>b"> x` it is `vec<4, "a>b">`. Without a
// symbol body it is empty.
zelk::StringRef ParserImpl::getSymbolSpec() const {
  const char *p = frame_.symbolBody, *end = getBufferEnd();
  if (!p)
    return {};
  const char *q = p;
  while (q != end && isIdentifierChar(*q))
    ++q;
  if (q == end || *q != '<')
    return zelk::StringRef(p, q - p);
  unsigned depth = 0;
  for (; q != end; ++q) {
    char c = *q;
    if (c == '"') {
      // Brackets inside a quoted string must not change the depth, so the string is stepped over
      // whole. A backslash takes the next character with it, so `\"` does not end the string.
      for (++q; q != end && *q != '"'; ++q)
        if (*q == '\\' && q + 1 != end)
          ++q;
      // The string is never closed: the result runs to the end of the buffer.
      if (q == end)
        break;
    } else if (c == '<' || c == '(' || c == '[' || c == '{') {
      ++depth;
    } else if (c == '>' || c == ')' || c == ']' || c == '}') {
      if (depth == 0 || --depth == 0) {
        ++q;
        break;
      }
    }
  }
  return zelk::StringRef(p, q - p);
}

bool ParserImpl::isBuiltinTypeKeyword(zelk::StringRef kw) {
  IntegerType::SignednessSemantics signedness;
  zelk::StringRef digits;
  // The width is not checked against the limit here, so an oversized `iN` still counts as a type
  // and reaches parseType, which reports the limit.
  return splitIntegerKeyword(kw, signedness, digits) || FloatType::kindOfKeyword(kw) ||
         kw == "index" || kw == "none" || kw == "vector" || kw == "tensor";
}

bool ParserImpl::startsType() const {
  // Looks at the current token only and consumes nothing. The token kinds accepted must stay in
  // step with the switch in parseType, or parseOptionalType would skip a type that parseType can
  // read.
  switch (tok_.kind) {
  case Token::exclamation_identifier:
  case Token::l_paren:
    return true;
  case Token::bare_identifier:
    return isBuiltinTypeKeyword(tok_.spelling());
  default:
    return false;
  }
}

OptionalParseResult ParserImpl::parseOptionalType(Type &result) {
  // No type here is not an error: nothing is consumed or reported. Once a type has started, a null
  // result becomes a failure instead.
  if (!startsType())
    return std::nullopt;
  result = parseType();
  return zelk::ParseResult(zelk::success(static_cast<bool>(result)));
}

// Needs at least one type, so callers deal with `()` themselves, and a trailing comma fails. Types
// read before a failure stay in `result`.
zelk::ParseResult ParserImpl::parseTypeList(zelk::SmallVectorImpl<Type> &result) {
  do {
    Type t = parseType();
    if (!t)
      return zelk::failure();
    result.push_back(t);
  } while (consumeIf(Token::comma));
  return zelk::success();
}

zelk::ParseResult ParserImpl::parseFunctionResultTypes(zelk::SmallVectorImpl<Type> &result) {
  // An opening parenthesis always starts a result list here, so a function type that is itself the
  // result needs its own pair, as in `() -> (() -> i32)`. Without a parenthesis exactly one type
  // is read.
  if (!consumeIf(Token::l_paren)) {
    Type t = parseType();
    if (!t)
      return zelk::failure();
    result.push_back(t);
    return zelk::success();
  }
  if (consumeIf(Token::r_paren))
    return zelk::success();
  if (parseTypeList(result))
    return zelk::failure();
  return parseToken(Token::r_paren, "')'");
}

namespace {
// `dims` and `scalable` run in parallel, one entry per dimension; a `?` is held in `dims` as
// ShapedType::kDynamic.
struct Shape {
  zelk::SmallVector<int64_t, 4> dims;
  zelk::SmallVector<bool, 4> scalable;
  bool anyScalable = false;
};
} // namespace

// Reads `(N | [N] | ?)x` repeatedly at character level (a shape such as `2x3x` has no token
// boundaries), then lexes on from the element type.
static zelk::ParseResult parseDimensions(ParserImpl &p, bool allowScalable, bool allowDynamic,
                                         Shape &shape) {
  // Starts again from the first character of the current token, wherever the lexer ended that
  // token.
  const char *q = p.tok().begin;
  const char *bufEnd = p.getBufferEnd();
  for (;;) {
    const char *dimStart = q;
    bool scalable = false;
    int64_t size = 0;
    // When scalable sizes are not allowed, `[` is left unread and ends the shape, so the element
    // type parse meets it.
    if (q != bufEnd && *q == '[' && allowScalable) {
      scalable = true;
      ++q;
    }
    if (q != bufEnd && *q == '?' && allowDynamic && !scalable) {
      ++q;
      size = ShapedType::kDynamic;
    } else if (q != bufEnd && isDigitChar(*q)) {
      // Every size up to INT64_MAX is taken, as the builders and the bytecode reader take it.
      for (; q != bufEnd && isDigitChar(*q); ++q)
        if (!zelk::appendDecimalDigit(size, static_cast<unsigned>(*q - '0')))
          return p.emitError(SMLoc::getFromPointer(dimStart), "dimension size too large");
    } else {
      if (scalable)
        return p.emitError(SMLoc::getFromPointer(q), "expected a dimension size");
      // No dimension starts here, so the element type does. In `2x3xf32` the loop takes `2x` and
      // `3x`, then lexing resumes at `f32`. A shape with no dimensions, as in `tensor<f32>`,
      // leaves `dims` empty.
      p.resetTo(dimStart);
      return zelk::success();
    }
    if (scalable) {
      if (q == bufEnd || *q != ']')
        return p.emitError(SMLoc::getFromPointer(q), "expected ']'");
      ++q;
    }
    // The `x` is required after the last size too, and blanks are not skipped: `4 x f32` fails at
    // the blank.
    if (q == bufEnd || *q != 'x')
      return p.emitError(SMLoc::getFromPointer(q), "expected 'x' in a dimension list");
    ++q;
    shape.dims.push_back(size);
    shape.scalable.push_back(scalable);
    shape.anyScalable |= scalable;
  }
}

Type ParserImpl::parseFunctionType() {
  // A ParseResult tests true on failure, so `||` chains stop at the first step that fails.
  if (parseToken(Token::l_paren, "'('"))
    return Type();
  zelk::SmallVector<Type, 4> inputs, results;
  // Empty inputs are taken here because parseTypeList insists on a first type.
  if (!consumeIf(Token::r_paren)) {
    if (parseTypeList(inputs) || parseToken(Token::r_paren, "')'"))
      return Type();
  }
  if (parseToken(Token::arrow, "'->' in a function type") || parseFunctionResultTypes(results))
    return Type();
  return FunctionType::get(ctx_, inputs, results);
}

Type ParserImpl::parseType() {
  // Function inputs, results and element types in the full parse recurse through this method, so a
  // guard in each call bounds the recursion.
  NestingGuard guard(*this);
  if (!guard.ok())
    return Type();

  switch (tok_.kind) {
  case Token::exclamation_identifier:
    return parseDialectType();
  case Token::l_paren:
    return parseFunctionType();
  case Token::bare_identifier:
    break;
  default:
    (void)emitErrorHere("expected type");
    return Type();
  }

  zelk::StringRef kw = tok_.spelling();
  // Kept now because consuming the keyword moves `tok_`, and later errors still point at the start
  // of the type.
  SMLoc start = SMLoc::getFromPointer(tok_.begin);
  IntegerType::SignednessSemantics signedness;
  zelk::StringRef digits;
  if (splitIntegerKeyword(kw, signedness, digits)) {
    uint64_t width = 0;
    for (char c : digits) {
      width = width * 10 + static_cast<uint64_t>(c - '0');
      // Stopping at the first value past the limit keeps `width` below ten times the limit plus
      // ten, so a long run of digits cannot wrap it.
      if (width > IntegerType::kMaxWidth)
        break;
    }
    if (width > IntegerType::kMaxWidth) {
      (void)(emitErrorHere() << "integer bitwidth is limited to " << IntegerType::kMaxWidth
                             << " bits");
      return Type();
    }
    consume();
    return IntegerType::get(ctx_, static_cast<unsigned>(width), signedness);
  }
  if (auto kind = FloatType::kindOfKeyword(kw)) {
    consume();
    return FloatType::get(ctx_, *kind);
  }
  if (kw == "index") {
    consume();
    return IndexType::get(ctx_);
  }
  if (kw == "none") {
    consume();
    return NoneType::get(ctx_);
  }
  bool isVector = kw == "vector";
  if (!isVector && kw != "tensor") {
    (void)emitErrorHere("expected type");
    return Type();
  }
  // A null result here consumed and reported nothing, so the full parse below can start from the
  // same `vector` token.
  if (isVector)
    if (Type vector = parseCompactVectorType())
      return vector;
  consume();
  if (parseToken(Token::less, "'<'"))
    return Type();
  Shape shape;
  if (parseDimensions(*this, /*allowScalable=*/isVector, /*allowDynamic=*/!isVector, shape))
    return Type();
  // Taken before the element is parsed, so that an invalid element is reported where it stands and
  // not at the `vector` keyword.
  SMLoc elementLoc = SMLoc::getFromPointer(tok_.begin);
  Type element = parseType();
  if (!element || parseToken(Token::greater, "'>'"))
    return Type();
  auto emitAtType = [&] { return emitError(start); };
  if (!isVector)
    return RankedTensorType::getChecked(emitAtType, shape.dims, element);
  // Sizes of zero are read by parseDimensions and turned away here.
  for (int64_t d : shape.dims)
    if (d <= 0) {
      (void)emitError(start, "vector types must have positive constant sizes");
      return Type();
    }
  if (!VectorType::isValidElementType(element)) {
    (void)(emitError(elementLoc) << "vector elements must be integer, index or floating-point "
                                    "types, but found "
                                 << element);
    return Type();
  }
  // A vector with no scalable dimension passes an empty flag list, not a list of false values.
  return VectorType::getChecked(emitAtType, shape.dims, element,
                                shape.anyScalable ? zelk::ArrayRef<bool>(shape.scalable)
                                                  : zelk::ArrayRef<bool>());
}

Dialect *ParserImpl::lookupDialect(zelk::StringRef ns) {
  // Dialects stay loaded once they are: the last one found is kept.
  if (lastDialect_ && ns == lastDialectNamespace_)
    return lastDialect_;
  Dialect *dialect = ctx_->getLoadedDialect(ns);
  // Only a found dialect is remembered; a failed lookup is asked of the context again next time.
  if (dialect) {
    lastDialect_ = dialect;
    lastDialectNamespace_ = dialect->getNamespace();
  }
  return dialect;
}

void ParserImpl::startSymbolBody(const char *body) {
  // A body that begins with a keyword is that keyword up to the end of the current token, which
  // the lexer has just read: the token is narrowed to it instead of being lexed again.
  if (body != tok_.end && isIdentifierStart(*body)) {
    // The token's end stays as it was: for `!foo.bar` the token becomes the bare identifier `bar`.
    tok_.kind = Token::bare_identifier;
    tok_.begin = body;
    return;
  }
  resetTo(body);
}

// The integer, float or index type a keyword names; null for any other keyword and for widths
// past the limit (which the full parse reports).
static Type scalarTypeOfKeyword(VYRAContext *ctx, zelk::StringRef kw) {
  IntegerType::SignednessSemantics signedness;
  zelk::StringRef digits;
  if (splitIntegerKeyword(kw, signedness, digits)) {
    // Eight digits give at most 99,999,999, which fits `unsigned`. Longer widths, even ones with
    // leading zeros such as `i000000032`, go to the full parse.
    if (digits.size() > 8)
      return Type();
    unsigned width = 0;
    for (char c : digits)
      width = width * 10 + static_cast<unsigned>(c - '0');
    if (width > IntegerType::kMaxWidth)
      return Type();
    return IntegerType::get(ctx, width, signedness);
  }
  if (auto kind = FloatType::kindOfKeyword(kw))
    return FloatType::get(ctx, *kind);
  if (kw == "index")
    return IndexType::get(ctx);
  return Type();
}

// Each null return comes before any change to the token, depth or node count, and without an
// error, which lets parseType fall back to its full parse.
Type ParserImpl::parseCompactVectorType() {
  // The current token is `vector`. Its most common form, `<` positive sizes each followed by `x`
  // and a scalar element keyword then `>`, all without blanks, is read character by character;
  // any other form (and any error) is left to the full parse, from the same token.
  const char *q = tok_.end, *end = getBufferEnd();
  if (q == end || *q != '<')
    return Type();
  ++q;
  zelk::SmallVector<int64_t, 4> dims;
  do {
    int64_t size = 0;
    const char *first = q;
    for (; q != end && isDigitChar(*q); ++q) {
      // At most 18 digits are taken, so `size` stays below 10^18 and cannot overflow int64_t. A
      // 19-digit size may still fit, and the full parse decides.
      if (q - first >= 18)
        return Type();
      size = size * 10 + (*q - '0');
    }
    if (q == first || size <= 0 || q == end || *q != 'x')
      return Type();
    ++q;
    dims.push_back(size);
  } while (q != end && isDigitChar(*q));
  if (q == end || !isIdentifierStart(*q))
    return Type();
  const char *keyword = q;
  while (q != end && isIdentifierChar(*q))
    ++q;
  // `depth_` already counts the vector itself. At the limit the element would be one level too
  // deep, so the full parse is left to deal with it.
  if (q == end || *q != '>' || depth_ >= kMaxNesting)
    return Type();
  Type element = scalarTypeOfKeyword(ctx_, zelk::StringRef(keyword, q - keyword));
  if (!element || !VectorType::isValidElementType(element))
    return Type();
  // One positive size always fits; a shape whose element count does not is left to the full
  // parse, which reports it.
  VectorType vector = dims.size() == 1 ? VectorType::get(dims, element)
                                       : VectorType::getChecked(nullptr, dims, element);
  if (!vector)
    return Type();
  // The element type is one level and one node below the vector, as its own parse counts it.
  maxDepth_ = std::max(maxDepth_, depth_ + 1);
  nodes_ = saturatingAdd(nodes_, 1);
  // The text was read without consuming tokens, so the end of the last consumed text is set by
  // hand to just past `>`.
  prevEnd_ = q + 1;
  resetTo(q + 1);
  return vector;
}

Type ParserImpl::parseDialectType() {
  SMLoc start = SMLoc::getFromPointer(tok_.begin);
  zelk::StringRef full = tok_.spelling();
  auto [ns, mnemonic] = tok_.identifierBody().split('.');
  if (mnemonic.empty()) {
    (void)(emitErrorHere() << "invalid type '" << quotedInput(full)
                           << "': expected '!dialect.mnemonic'");
    return Type();
  }
  Dialect *dialect = lookupDialect(ns);
  if (!dialect) {
    (void)(emitErrorHere() << "unknown dialect '" << quotedInput(ns) << "' in type '"
                           << quotedInput(full) << "'");
    return Type();
  }
  // Skips the leading sigil, the namespace and the dot: for `!foo.bar` that is 1 + 3 + 1 = 5
  // characters, which lands on `b`.
  const char *body = tok_.begin + 1 + ns.size() + 1;
  // Must precede the writes to `frame_`: a dialect type nested in the body comes back through this
  // method and sets its own name location and body.
  FrameScope saved(*this);
  frame_.nameLoc = start;
  frame_.symbolBody = body;
  startSymbolBody(body);
  unsigned errorsBefore = numErrors_;
  DialectAsmParser parser(*this);
  unsigned outerMaxDepth = maxDepth_;
  // Restarting the maximum at the current depth measures this type alone. With `depth_` 3 and a
  // body that reaches 5, the recorded depth is 5 - 3 + 1 = 3. Afterwards the larger of the inner
  // and outer maxima is put back, so enclosing types still see the deepest level.
  maxDepth_ = depth_;
  Type type = dialect->parseType(parser);
  if (type)
    recordDepth(type.getAsOpaquePointer(), maxDepth_ - depth_ + 1);
  maxDepth_ = std::max(maxDepth_, outerMaxDepth);
  // A dialect hook may return null without reporting why; the general error is added only when the
  // error count has not moved.
  if (!type && numErrors_ == errorsBefore)
    (void)(emitError(start) << "failed to parse type '" << quotedInput(full) << "'");
  return type;
}

// Follows the same steps as parseDialectType, with `type` handed through to the dialect's hook.
Attribute ParserImpl::parseDialectAttribute(Type type) {
  SMLoc start = SMLoc::getFromPointer(tok_.begin);
  zelk::StringRef full = tok_.spelling();
  auto [ns, mnemonic] = tok_.identifierBody().split('.');
  Dialect *dialect = lookupDialect(ns);
  if (!dialect) {
    (void)(emitErrorHere() << "unknown dialect '" << quotedInput(ns) << "' in attribute '"
                           << quotedInput(full) << "'");
    return Attribute();
  }
  // Tested after the dialect lookup, so an unknown namespace without a mnemonic is reported as an
  // unknown dialect.
  if (mnemonic.empty()) {
    (void)(emitErrorHere() << "expected an attribute mnemonic after '" << quotedInput(full) << "'");
    return Attribute();
  }
  const char *body = tok_.begin + 1 + ns.size() + 1;
  FrameScope saved(*this);
  frame_.nameLoc = start;
  frame_.symbolBody = body;
  startSymbolBody(body);
  unsigned errorsBefore = numErrors_;
  DialectAsmParser parser(*this);
  unsigned outerMaxDepth = maxDepth_;
  // Measures the attribute's own nesting from here, as for a dialect type, before the outer
  // maximum is merged back.
  maxDepth_ = depth_;
  Attribute attr = dialect->parseAttribute(parser, type);
  if (attr)
    recordDepth(attr.getAsOpaquePointer(), maxDepth_ - depth_ + 1);
  maxDepth_ = std::max(maxDepth_, outerMaxDepth);
  if (!attr && numErrors_ == errorsBefore)
    (void)(emitError(start) << "failed to parse attribute '" << quotedInput(full) << "'");
  return attr;
}

} // namespace vyra::detail

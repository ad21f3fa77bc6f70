// Parsing of attributes: literals, strings, arrays, dictionaries, types, aliases and the
// `#dialect.xxx` form handed to a dialect.
#include <bit>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "../FloatFormats.h"
#include "ParserImpl.h"

namespace vyra::detail {

namespace {

// The unsigned value of an integer token's digits (decimal, or hexadecimal after "0x"); empty
// when it needs more than `maxBits` bits. The result is as wide as its active bits (at least 1).
std::optional<zelk::APInt> parseMagnitude(zelk::StringRef text, unsigned maxBits) {
  // The limit is on the value, not on the number of digits written: with a limit of 8 bits, `255`
  // and `0x00FF` both give a result and `256` gives none.
  return zelk::APInt::parseUnsigned(text, maxBits);
}

// The value of a hexadecimal bit pattern for a float type (see FloatFormats.h); empty when the
// pattern is wider than the type's.
std::optional<double> floatFromBits(FloatType type, const zelk::APInt &bits) {
  // Leading zeros do not count against the width: `0x00003C00` has 14 active bits and so fits a
  // 16-bit pattern. The test has to come before getZExtValue, which needs a value of at most 64
  // bits.
  if (bits.getActiveBits() > floatPatternWidth(type.getKind()))
    return std::nullopt;
  return floatFromPattern(type.getKind(), bits.getZExtValue());
}

} // namespace

std::string ParserImpl::getStringValue(const Token &t) const {
  // Both ends are cut blindly, so the token must be a complete string token with its two quotes.
  // The result is a copy, which stays valid after the parser moves on.
  zelk::StringRef body = t.spelling().drop_front().drop_back();
  if (!stringHasEscapes(body))
    return body.str();
  std::string out;
  unescapeString(body, out);
  return out;
}

StringAttr ParserImpl::internString(zelk::StringRef text) {
  if (const StringAttr *known = recentStrings_.find(text))
    return *known;
  StringAttr attr = StringAttr::get(ctx_, text);
  // The cache key is the attribute's own text and not the caller's view, so the entry does not
  // depend on how long `text` lives.
  recentStrings_.insert(attr.getValue(), attr);
  return attr;
}

StringAttr ParserImpl::getStringAttr(const Token &t) {
  zelk::StringRef body = t.spelling().drop_front().drop_back();
  // The cache is keyed by decoded text. A body without a backslash is its own decoded text and can
  // be looked up straight from the buffer; one with escapes is decoded first and skips the cache.
  if (stringHasEscapes(body))
    return StringAttr::get(ctx_, getStringValue(t));
  return internString(body);
}

bool ParserImpl::startsAttribute() const {
  switch (tok_.kind) {
  case Token::integer:
  case Token::floatliteral:
  case Token::minus:
  case Token::string:
  case Token::l_square:
  case Token::l_brace:
  case Token::hash_identifier:
    return true;
  case Token::bare_identifier:
    // The lexer has no keyword tokens, so these words are told apart by spelling. Another word can
    // still start an attribute if it starts a type, which parseAttribute wraps in a TypeAttr.
    if (tok_.isKeyword("true") || tok_.isKeyword("false") || tok_.isKeyword("unit"))
      return true;
    return startsType();
  default:
    return startsType();
  }
}

// The result has three states: empty when the current token starts no attribute, in which case
// nothing is consumed and the caller may try something else; failure when one started but did not
// parse; success when `result` is set.
OptionalParseResult ParserImpl::parseOptionalAttribute(Attribute &result, Type type) {
  if (!startsAttribute())
    return std::nullopt;
  result = parseAttribute(type);
  return zelk::ParseResult(zelk::success(static_cast<bool>(result)));
}

OptionalParseResult ParserImpl::parseOptionalInteger(zelk::APInt &result) {
  SMLoc start = SMLoc::getFromPointer(tok_.begin);
  bool negative = false;
  if (tok_.is(Token::minus)) {
    // The sign is looked past before it is consumed, so that a `-` with no integer behind it stays
    // in place for the caller.
    if (peekToken().isNot(Token::integer))
      return std::nullopt;
    consume();
    negative = true;
  } else if (tok_.isNot(Token::integer)) {
    return std::nullopt;
  }
  std::optional<zelk::APInt> magnitude = parseMagnitude(tok_.spelling(), IntegerType::kMaxWidth);
  if (!magnitude)
    return zelk::ParseResult(emitError(start, "integer value too large"));
  consume();
  // One bit more than the magnitude needs leaves room for the sign, so the result reads correctly
  // as a signed number. 2^64-1 has 64 active bits and comes back 65 bits wide; 5 comes back 64
  // bits wide.
  unsigned width = std::max(64u, magnitude->getActiveBits() + 1);
  result = magnitude->zext(width);
  if (negative)
    result = result.negate();
  return zelk::ParseResult(zelk::success());
}

// An integer or float literal (its `-` already consumed when `negative`), with the type it
// takes: `type` when given, else its own `: type` suffix, else i64 or f64.
static Attribute parseNumberLiteral(ParserImpl &p, SMLoc start, Type type) {
  // The sign is a token of its own and is consumed here; `start` still points at it, so range
  // errors are reported at the sign.
  bool negative = p.consumeIf(Token::minus);
  Token literal = p.tok();
  if (literal.isNot(Token::integer) && literal.isNot(Token::floatliteral)) {
    (void)p.emitErrorHere("expected an integer or floating point literal");
    return Attribute();
  }
  p.consume();
  bool isFloatLiteral = literal.is(Token::floatliteral);
  // A `: type` suffix is read only when the caller gave no type. Otherwise a following colon is
  // left alone, as it belongs to the caller's syntax.
  if (!type) {
    if (p.consumeIf(Token::colon)) {
      type = p.parseType();
      if (!type)
        return Attribute();
    } else {
      type = isFloatLiteral ? Type(p.getBuilder().getF64Type()) : Type(p.getBuilder().getI64Type());
    }
  }
  if (FloatType floatType = dyn_cast<FloatType>(type)) {
    zelk::StringRef text = literal.spelling();
    double value;
    // A hexadecimal integer token is the raw bit pattern of the float, including its sign bit,
    // which is why a written `-` is refused. A decimal integer such as `3` takes the other branch
    // and is converted like `3.0`.
    if (!isFloatLiteral && text.starts_with("0x")) {
      if (negative) {
        (void)p.emitError(start, "a hexadecimal float literal has no sign");
        return Attribute();
      }
      std::optional<zelk::APInt> bits = parseMagnitude(text, 64);
      std::optional<double> v = bits ? floatFromBits(floatType, *bits) : std::nullopt;
      if (!v) {
        (void)(p.emitError(start) << "hexadecimal float constant out of range for " << type);
        return Attribute();
      }
      value = *v;
    } else {
      value = std::strtod(text.str().c_str(), nullptr);
      if (negative)
        value = -value;
      // One rule for every kind: a decimal literal must round to a finite value of the type
      // (infinities and NaNs are written as bit patterns).
      if (!std::isfinite(roundToFloatKind(floatType.getKind(), value))) {
        (void)(p.emitError(start) << "floating point value out of range for " << type);
        return Attribute();
      }
    }
    return FloatAttr::get(type, value);
  }

  if (isFloatLiteral) {
    (void)(p.emitError(start) << "floating point value not valid for specified type " << type);
    return Attribute();
  }
  IntegerType intType = dyn_cast<IntegerType>(type);
  if (!intType && !isa<IndexType>(type)) {
    (void)(p.emitError(start) << "integer literal not valid for specified type " << type);
    return Attribute();
  }
  // An index literal is checked as a signless 64-bit integer.
  unsigned width = intType ? intType.getWidth() : 64;
  bool isSigned = intType && intType.isSigned();
  bool isUnsigned = intType && intType.isUnsigned();
  // Every bit pattern of the width is accepted for signless types: -2^(N-1) to 2^N - 1.
  std::optional<zelk::APInt> magnitude = parseMagnitude(literal.spelling(), width);
  bool fits = magnitude.has_value();
  if (fits) {
    unsigned bits = magnitude->getActiveBits();
    // `-0` is let through for unsigned types because its magnitude has no active bits.
    if (negative && isUnsigned && bits != 0) {
      (void)p.emitError(start, "negative integer literal not valid for unsigned integer type");
      return Attribute();
    }
    // For 8 bits: -128 has magnitude 10000000, whose low seven bits are zero, so it fits; -129 is
    // 10000001 and does not. A positive 128 is refused for a signed type, since it needs all 8
    // bits, but accepted for a signless or unsigned one. A type of width 0 holds just the value 0.
    if (width == 0)
      fits = bits == 0;
    else if (negative && !isUnsigned)
      fits = bits < width || (bits == width && magnitude->trunc(width - 1).isZero());
    else if (isSigned)
      fits = bits < width;
  }
  if (!fits) {
    (void)p.emitError(start, "integer value too large");
    return Attribute();
  }
  // The checks above ensure that no set bit is cut off here. Negation is two's complement within
  // the width: for 8 bits, 1 becomes 11111111 and 128 stays 10000000.
  zelk::APInt value = magnitude->zextOrTrunc(width);
  if (negative)
    value = value.negate();
  return IntegerAttr::get(type, value);
}

Attribute ParserImpl::parseAttribute(Type type) {
  // Nested elements and dictionary values come back through this method, so each takes a level
  // here and the recursion ends with an error rather than running out of stack.
  NestingGuard guard(*this);
  if (!guard.ok())
    return Attribute();
  SMLoc start = SMLoc::getFromPointer(tok_.begin);

  switch (tok_.kind) {
  case Token::integer:
  case Token::floatliteral:
  case Token::minus:
    return parseNumberLiteral(*this, start, type);

  case Token::string: {
    // The attribute must be built before consume(), which replaces the current token.
    StringAttr attr = getStringAttr(tok_);
    consume();
    return attr;
  }

  case Token::l_square: {
    consume();
    zelk::SmallVector<Attribute, 8> elements;
    if (!consumeIf(Token::r_square)) {
      do {
        // Elements get no expected type, so `[1, 2.0]` holds an i64 and an f64 unless a suffix
        // says otherwise. A comma must be followed by another element.
        Attribute element = parseAttribute(Type());
        if (!element)
          return Attribute();
        elements.push_back(element);
      } while (consumeIf(Token::comma));
      if (parseToken(Token::r_square, "']'"))
        return Attribute();
    }
    return ArrayAttr::get(ctx_, elements);
  }

  case Token::l_brace: {
    NamedAttrList entries;
    if (parseAttributeDict(entries))
      return Attribute();
    return entries.getDictionary(ctx_);
  }

  case Token::hash_identifier: {
    zelk::StringRef name = tok_.identifierBody();
    // A dot is what separates the two uses of `#`: `#a.b` goes to the dialect `a`, while `#a` is
    // an alias that must already be defined. Alias names with dots are refused at their definition
    // for the same reason.
    if (name.contains('.'))
      return parseDialectAttribute(type);
    auto it = aliases_.find(std::string_view(name));
    if (it == aliases_.end()) {
      (void)(emitErrorHere() << "undefined symbol alias id '" << quotedInput(name) << "'");
      return Attribute();
    }
    if (zelk::failed(useAlias(it->second)))
      return Attribute();
    consume();
    return it->second.value;
  }

  case Token::bare_identifier:
    if (tok_.isKeyword("true") || tok_.isKeyword("false")) {
      bool value = tok_.isKeyword("true");
      consume();
      return BoolAttr::get(ctx_, value);
    }
    if (tok_.isKeyword("unit")) {
      consume();
      return UnitAttr::get(ctx_);
    }
    break;

  default:
    break;
  }

  if (startsType()) {
    Type t = parseType();
    if (!t)
      return Attribute();
    return TypeAttr::get(t);
  }
  (void)emitErrorHere("expected attribute value");
  return Attribute();
}

// No nesting level is taken here. A dictionary that is an attribute value got its level from
// parseAttribute, while one that belongs to an operation is read by calling this directly and
// costs none.
zelk::ParseResult ParserImpl::parseAttributeDict(NamedAttrList &attrs) {
  if (parseToken(Token::l_brace, "'{'"))
    return zelk::failure();
  if (consumeIf(Token::r_brace))
    return zelk::success();
  zelk::SmallVector<zelk::StringRef, 8> seen;
  std::unordered_set<std::string_view> seenSet; // used once the dictionary grows large
  std::string decoded;
  do {
    SMLoc nameLoc = SMLoc::getFromPointer(tok_.begin);
    StringAttr name;
    if (tok_.is(Token::bare_identifier)) {
      name = internString(tok_.spelling());
    } else if (tok_.is(Token::string)) {
      decoded = getStringValue(tok_);
      if (decoded.empty())
        return emitErrorHere("expected valid attribute name");
      name = StringAttr::get(ctx_, decoded);
    } else {
      return emitErrorHere("expected attribute name");
    }
    consume();
    // The key is viewed through the attribute and not through `decoded`, which the next quoted
    // name overwrites while `seen` still holds the earlier keys.
    zelk::StringRef key = name.getValue();
    bool duplicate;
    // The first 16 keys are compared one by one. The 17th finds `seen` full and moves them into
    // the set; from then on the set is not empty, so this branch is not taken again.
    if (seenSet.empty() && seen.size() < 16) {
      duplicate = std::find(seen.begin(), seen.end(), key) != seen.end();
      seen.push_back(key);
    } else {
      if (seenSet.empty())
        for (zelk::StringRef s : seen)
          seenSet.insert(s.view());
      duplicate = !seenSet.insert(key.view()).second;
    }
    if (duplicate)
      return emitError(nameLoc) << "duplicate key '" << quotedInput(key)
                                << "' in dictionary attribute";
    Attribute value;
    if (consumeIf(Token::equal)) {
      value = parseAttribute(Type());
      if (!value)
        return zelk::failure();
    } else {
      // A name without `=` is shorthand for a unit value: `{a}` equals `{a = unit}`.
      value = UnitAttr::get(ctx_);
    }
    attrs.append(name, value);
  } while (consumeIf(Token::comma));
  return parseToken(Token::r_brace, "'}'");
}

zelk::ParseResult ParserImpl::parseAliasDefinition() {
  SMLoc nameLoc = SMLoc::getFromPointer(tok_.begin);
  zelk::StringRef name = tok_.identifierBody();
  if (name.contains('.'))
    return emitErrorHere() << "attribute alias names may not contain '.': '#" << quotedInput(name)
                           << "'";
  consume();
  if (parseToken(Token::equal, "'=' in an attribute alias definition"))
    return zelk::failure();
  // Definitions stand at top level, outside any attribute: the levels reached while parsing one
  // are the levels its attribute takes wherever it is used.
  maxDepth_ = 0;
  // The node counter keeps running over the parse, so the alias's own share is the difference
  // between its value after and before.
  uint64_t nodesBefore = nodes_;
  inAliasDefinition_ = true;
  Attribute value = parseAttribute(Type());
  // The flag is cleared before the result is tested, so a failed definition does not leave it set.
  inAliasDefinition_ = false;
  if (!value)
    return zelk::failure();
  Alias alias{value, maxDepth_, nodes_ - nodesBefore};
  // The name is entered after its value is parsed, so `#a = [#a]` reports an undefined alias
  // instead of referring to itself. On a redefinition the first value is kept and an error is
  // returned.
  if (!aliases_.emplace(std::string_view(name), alias).second)
    return emitError(nameLoc) << "redefinition of attribute alias id '" << quotedInput(name) << "'";
  return zelk::success();
}

} // namespace vyra::detail

/*
 * Turns IR text into tokens on demand: a call skips blanks and `//` comments from the saved
 * position, picks the token kind by the first character and stores a view of the text. A short
 * path handles punctuation and plain names, and passes the rest to a longer one that can start
 * over after a comment. Numbers, strings and sigil names have scanners that return the token's
 * end, which becomes the saved position. A malformed token comes back with kind `error`, its
 * message kept in the lexer until the next one. String bodies are checked while scanning but stay
 * escaped until they are decoded separately.
 */
#include "Lexer.h"

namespace vyra::detail {

static bool isDigit(char c) { return charclass::is(c, charclass::kDigit); }
static bool isHexDigit(char c) { return charclass::is(c, charclass::kHexDigit); }

// The kinds of the tokens of one punctuation character; `eof` for every other character.
static constexpr std::array<Token::Kind, 256> makePunctuationKinds() {
  // The zero fill means `eof`, because that is the first enumerator. The lookups rely on this:
  // they test the entry as a condition, so `eof` must keep the value 0. `-` has no entry, since it
  // may begin `->`.
  std::array<Token::Kind, 256> k{};
  k['('] = Token::l_paren;
  k[')'] = Token::r_paren;
  k['['] = Token::l_square;
  k[']'] = Token::r_square;
  k['{'] = Token::l_brace;
  k['}'] = Token::r_brace;
  k['<'] = Token::less;
  k['>'] = Token::greater;
  k[','] = Token::comma;
  k[':'] = Token::colon;
  k['='] = Token::equal;
  k['+'] = Token::plus;
  k['*'] = Token::star;
  k['?'] = Token::question;
  k['|'] = Token::vertical_bar;
  return k;
}
static constexpr std::array<Token::Kind, 256> kPunctuationKinds = makePunctuationKinds();

// The common tokens (punctuation, identifiers, value names) are lexed here; everything else,
// comments and the end of the buffer are left to `lexRest`, called last so that this path
// saves no registers.
void Lexer::lex(Token &t) {
  const char *p = cur_, *end = bufEnd_;
  while (p != end && charclass::is(*p, charclass::kBlank))
    ++p;
  t.begin = p;
  if (p != end) {
    char c = *p;
    // The cast keeps a byte of 0x80 or above from becoming a negative index where char is signed.
    if (Token::Kind k = kPunctuationKinds[static_cast<unsigned char>(c)]) {
      t.kind = k;
      t.end = cur_ = p + 1;
      return;
    }
    // A `%` is taken here when a name follows it. A lone `%` goes to lexRest, which reports the
    // error.
    if (isIdentifierStart(c) || (c == '%' && p + 1 != end && isIdentifierChar(p[1]))) {
      t.kind = c == '%' ? Token::percent_identifier : Token::bare_identifier;
      for (++p; p != end && isIdentifierChar(*p);)
        ++p;
      t.end = cur_ = p;
      return;
    }
  }
  lexRest(p, t);
}

void Lexer::lexRest(const char *p, Token &t) {
  const char *end = bufEnd_;
  for (;;) {
    // Blanks and `//` comments.
    while (p != end && charclass::is(*p, charclass::kBlank))
      ++p;
    if (p != end && *p == '/' && p + 1 != end && p[1] == '/') {
      // The scan stops at the newline, which the next round of the loop handles. A comment that
      // ends the buffer leads to `eof`.
      while (p != end && *p != '\n')
        ++p;
      continue;
    }
    break;
  }
  // The caller set `begin` before any comment was skipped, so it is set again. Punctuation and
  // names are tested again below because they may follow a comment.
  t.begin = p;
  if (p == end) {
    t.kind = Token::eof;
    t.end = cur_ = p;
    return;
  }
  char c = *p++;
  if (Token::Kind k = kPunctuationKinds[static_cast<unsigned char>(c)]) {
    t.kind = k;
    t.end = cur_ = p;
    return;
  }
  if (isIdentifierStart(c)) {
    while (p != end && isIdentifierChar(*p))
      ++p;
    t.kind = Token::bare_identifier;
    t.end = cur_ = p;
    return;
  }
  switch (c) {
  case '-':
    // A minus is not joined to digits: `-1` is two tokens, and the parser applies the sign.
    if (p != end && *p == '>') {
      t.kind = Token::arrow;
      ++p;
    } else {
      t.kind = Token::minus;
    }
    break;
  case '"':
    t.kind = Token::string;
    p = lexString(p, t);
    break;
  case '@':
    t.kind = Token::at_identifier;
    p = lexAtIdentifier(p, t);
    break;
  case '#':
    t.kind = Token::hash_identifier;
    p = lexSigilIdentifier(p, t);
    break;
  case '!':
    t.kind = Token::exclamation_identifier;
    p = lexSigilIdentifier(p, t);
    break;
  case '%':
    t.kind = Token::percent_identifier;
    p = lexSigilIdentifier(p, t);
    break;
  case '^':
    t.kind = Token::caret_identifier;
    p = lexSigilIdentifier(p, t);
    break;
  default:
    if (isDigit(c))
      p = lexNumber(p, t);
    else
      p = fail(p, t, "unexpected character");
    break;
  }
  t.end = cur_ = p;
}

const char *Lexer::lexSigilIdentifier(const char *p, Token &t) {
  const char *end = bufEnd_, *first = p;
  while (p != end && isIdentifierChar(*p))
    ++p;
  if (p != first)
    return p;
  switch (t.kind) {
  case Token::hash_identifier:
    return fail(p, t, "expected an attribute name after '#'");
  case Token::exclamation_identifier:
    return fail(p, t, "expected a type name after '!'");
  case Token::percent_identifier:
    return fail(p, t, "expected a value name after '%'");
  default:
    return fail(p, t, "expected a block name after '^'");
  }
}

const char *Lexer::lexAtIdentifier(const char *p, Token &t) {
  const char *end = bufEnd_;
  if (p != end && *p == '"') {
    // A malformed quoted name is reported as the string it is.
    const char *quote = p;
    // `t.begin` is still at the `@` if the string is unterminated and is then moved to the quote.
    // For a bad escape lexString has already moved it to the backslash, and it is left there.
    p = lexString(p + 1, t);
    if (t.kind == Token::error && t.begin == quote - 1)
      t.begin = quote;
    return p;
  }
  if (p == end || !isIdentifierStart(*p))
    return fail(p, t, "expected a symbol name after '@'");
  while (p != end && isIdentifierChar(*p))
    ++p;
  return p;
}

// Longer decimal integer literals are refused.
static constexpr size_t kMaxDecimalIntegerDigits = 100000;

const char *Lexer::lexNumber(const char *p, Token &t) {
  // `t.begin` holds the first digit, already consumed.
  const char *begin = t.begin, *end = bufEnd_;
  t.kind = Token::integer;
  // At least one hexadecimal digit must follow the `x`. Otherwise the token is the integer `0`,
  // and `0xg` gives `0` followed by the name `xg`.
  if (*begin == '0' && p != end && *p == 'x' && p + 1 != end && isHexDigit(p[1])) {
    ++p;
    while (p != end && isHexDigit(*p))
      ++p;
    return p;
  }
  while (p != end && isDigit(*p))
    ++p;
  // Without a dot the token is an integer, so `2e5` is `2` followed by the name `e5`. The digit
  // limit applies to this decimal case alone: 100000 digits pass and 100001 do not.
  if (p == end || *p != '.') {
    // Decimal conversion costs the square of the length; hexadecimal has no such cost.
    if (static_cast<size_t>(p - begin) > kMaxDecimalIntegerDigits)
      return fail(p, t,
                  "decimal integer literal longer than 100000 digits (write it in "
                  "hexadecimal)");
    return p;
  }
  t.kind = Token::floatliteral;
  ++p;
  while (p != end && isDigit(*p))
    ++p;
  if (p != end && (*p == 'e' || *p == 'E')) {
    // The exponent is tried on a second pointer and accepted once a digit is seen. In `1.5e+` the
    // token ends after `1.5`. Digits after the dot are optional, so `1.` is a float.
    const char *q = p + 1;
    if (q != end && (*q == '+' || *q == '-'))
      ++q;
    if (q != end && isDigit(*q)) {
      p = q;
      while (p != end && isDigit(*p))
        ++p;
    }
  }
  return p;
}

const char *Lexer::lexString(const char *p, Token &t) {
  // `p` follows the opening quote, which `t.begin` holds.
  const char *end = bufEnd_;
  while (p != end) {
    char c = *p++;
    if (c == '"')
      return p;
    // A raw line break ends the string as unterminated, so a missing quote does not swallow the
    // lines below. A line break inside a string is written as an escape.
    if (c == '\n' || c == '\r')
      break;
    if (c == '\\') {
      if (p == end)
        break;
      char e = *p;
      // `n` and `t` are not hexadecimal digits, so the one-letter escapes and the two-digit form
      // cannot be confused. Skipping the escaped quote here keeps it from ending the string.
      if (e == '"' || e == '\\' || e == 'n' || e == 't') {
        ++p;
      } else if (isHexDigit(e) && p + 1 != end && isHexDigit(p[1])) {
        p += 2;
      } else {
        t.begin = p - 1;
        return fail(p, t, "unknown escape in string literal");
      }
    }
  }
  return fail(p, t, "expected '\"' in string literal");
}

// The argument must be a hexadecimal digit; whatever is not 0-9 or a-f is treated as A-F.
static unsigned hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

void unescapeString(zelk::StringRef body, std::string &out) {
  // Clearing first lets a caller reuse one buffer, but `body` must not be a view into `out`. The
  // reserved size is enough, since decoding does not lengthen the text.
  out.clear();
  out.reserve(body.size());
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c != '\\' || i + 1 >= body.size()) {
      out.push_back(c);
      continue;
    }
    char e = body[++i];
    switch (e) {
    case 'n':
      out.push_back('\n');
      break;
    case 't':
      out.push_back('\t');
      break;
    case '"':
    case '\\':
      out.push_back(e);
      break;
    default:
      if (i + 1 < body.size()) {
        // Two digits give one byte: `\41` is 4 * 16 + 1 = 65, the letter A. The extra increment
        // skips the second digit.
        out.push_back(static_cast<char>(hexValue(e) * 16 + hexValue(body[i + 1])));
        ++i;
      }
      break;
    }
  }
}

} // namespace vyra::detail

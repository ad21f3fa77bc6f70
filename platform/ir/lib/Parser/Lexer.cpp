#include "Lexer.h"

namespace vyra::detail {

bool isBareIdentifier(zelk::StringRef s) {
  if (s.empty() || !isIdentifierStart(s[0]))
    return false;
  for (char c : s)
    if (!isIdentifierChar(c))
      return false;
  return true;
}

static bool isDigit(char c) { return c >= '0' && c <= '9'; }
static bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

Token Lexer::lexToken() {
  for (;;) {
    // Blanks and `//` comments.
    while (cur_ != bufEnd_ && (*cur_ == ' ' || *cur_ == '\t' || *cur_ == '\n' || *cur_ == '\r'))
      ++cur_;
    if (cur_ != bufEnd_ && *cur_ == '/' && cur_ + 1 != bufEnd_ && cur_[1] == '/') {
      while (cur_ != bufEnd_ && *cur_ != '\n')
        ++cur_;
      continue;
    }
    break;
  }
  const char *begin = cur_;
  if (cur_ == bufEnd_)
    return make(Token::eof, begin);
  char c = *cur_++;
  switch (c) {
  case '(':
    return make(Token::l_paren, begin);
  case ')':
    return make(Token::r_paren, begin);
  case '[':
    return make(Token::l_square, begin);
  case ']':
    return make(Token::r_square, begin);
  case '{':
    return make(Token::l_brace, begin);
  case '}':
    return make(Token::r_brace, begin);
  case '<':
    return make(Token::less, begin);
  case '>':
    return make(Token::greater, begin);
  case ',':
    return make(Token::comma, begin);
  case ':':
    return make(Token::colon, begin);
  case '=':
    return make(Token::equal, begin);
  case '+':
    return make(Token::plus, begin);
  case '*':
    return make(Token::star, begin);
  case '?':
    return make(Token::question, begin);
  case '|':
    return make(Token::vertical_bar, begin);
  case '-':
    if (cur_ != bufEnd_ && *cur_ == '>') {
      ++cur_;
      return make(Token::arrow, begin);
    }
    return make(Token::minus, begin);
  case '"':
    return lexString(begin);
  case '@':
    return lexAtIdentifier(begin);
  case '#':
    return lexSigilIdentifier(begin, Token::hash_identifier);
  case '!':
    return lexSigilIdentifier(begin, Token::exclamation_identifier);
  case '%':
    return lexSigilIdentifier(begin, Token::percent_identifier);
  case '^':
    return lexSigilIdentifier(begin, Token::caret_identifier);
  default:
    if (isIdentifierStart(c))
      return lexIdentifier(begin);
    if (isDigit(c))
      return lexNumber(begin);
    return error(begin, "unexpected character");
  }
}

Token Lexer::lexIdentifier(const char *begin) {
  while (cur_ != bufEnd_ && isIdentifierChar(*cur_))
    ++cur_;
  return make(Token::bare_identifier, begin);
}

Token Lexer::lexSigilIdentifier(const char *begin, Token::Kind kind) {
  while (cur_ != bufEnd_ && isIdentifierChar(*cur_))
    ++cur_;
  if (cur_ == begin + 1) {
    switch (kind) {
    case Token::hash_identifier:
      return error(begin, "expected an attribute name after '#'");
    case Token::exclamation_identifier:
      return error(begin, "expected a type name after '!'");
    case Token::percent_identifier:
      return error(begin, "expected a value name after '%'");
    default:
      return error(begin, "expected a block name after '^'");
    }
  }
  return make(kind, begin);
}

Token Lexer::lexAtIdentifier(const char *begin) {
  if (cur_ != bufEnd_ && *cur_ == '"') {
    Token s = lexString(cur_++);
    if (s.is(Token::error))
      return s;
    return make(Token::at_identifier, begin);
  }
  if (cur_ == bufEnd_ || !isIdentifierStart(*cur_))
    return error(begin, "expected a symbol name after '@'");
  while (cur_ != bufEnd_ && isIdentifierChar(*cur_))
    ++cur_;
  return make(Token::at_identifier, begin);
}

// Longer decimal integer literals are refused.
static constexpr size_t kMaxDecimalIntegerDigits = 100000;

Token Lexer::lexNumber(const char *begin) {
  // `begin` holds the first digit, already consumed.
  if (*begin == '0' && cur_ != bufEnd_ && *cur_ == 'x' && cur_ + 1 != bufEnd_ &&
      isHexDigit(cur_[1])) {
    ++cur_;
    while (cur_ != bufEnd_ && isHexDigit(*cur_))
      ++cur_;
    return make(Token::integer, begin);
  }
  while (cur_ != bufEnd_ && isDigit(*cur_))
    ++cur_;
  if (cur_ == bufEnd_ || *cur_ != '.') {
    // Decimal conversion costs the square of the length; hexadecimal has no such cost.
    if (static_cast<size_t>(cur_ - begin) > kMaxDecimalIntegerDigits)
      return error(begin, "decimal integer literal longer than 100000 digits (write it in "
                          "hexadecimal)");
    return make(Token::integer, begin);
  }
  ++cur_;
  while (cur_ != bufEnd_ && isDigit(*cur_))
    ++cur_;
  if (cur_ != bufEnd_ && (*cur_ == 'e' || *cur_ == 'E')) {
    const char *p = cur_ + 1;
    if (p != bufEnd_ && (*p == '+' || *p == '-'))
      ++p;
    if (p != bufEnd_ && isDigit(*p)) {
      cur_ = p;
      while (cur_ != bufEnd_ && isDigit(*cur_))
        ++cur_;
    }
  }
  return make(Token::floatliteral, begin);
}

Token Lexer::lexString(const char *begin) {
  // `begin` holds the opening quote, already consumed.
  while (cur_ != bufEnd_) {
    char c = *cur_++;
    if (c == '"')
      return make(Token::string, begin);
    if (c == '\n' || c == '\r')
      break;
    if (c == '\\') {
      if (cur_ == bufEnd_)
        break;
      char e = *cur_;
      if (e == '"' || e == '\\' || e == 'n' || e == 't') {
        ++cur_;
      } else if (isHexDigit(e) && cur_ + 1 != bufEnd_ && isHexDigit(cur_[1])) {
        cur_ += 2;
      } else {
        return error(cur_ - 1, "unknown escape in string literal");
      }
    }
  }
  return error(begin, "expected '\"' in string literal");
}

static unsigned hexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

void unescapeString(zelk::StringRef body, std::string &out) {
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
        out.push_back(static_cast<char>(hexValue(e) * 16 + hexValue(body[i + 1])));
        ++i;
      }
      break;
    }
  }
}

} // namespace vyra::detail

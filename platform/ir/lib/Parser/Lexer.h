// The lexer of the textual IR: a hand-written scanner over one buffer. Tokens are views into the
// buffer; nothing is allocated per token.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "vyra/IR/BareIdentifier.h"
#include "zelk/StringRef.h"

namespace vyra::detail {

struct Token {
  enum Kind : uint8_t {
    eof,
    error, // a malformed token; `Lexer::getErrorMessage` says why
    bare_identifier,
    at_identifier,          // @name or @"string"
    hash_identifier,        // #name
    exclamation_identifier, // !name
    percent_identifier,     // %name
    caret_identifier,       // ^name
    integer,                // decimal or 0x hexadecimal digits
    floatliteral,           // digits '.' digits [e [+-] digits]
    string,                 // "..." with escapes
    l_paren,
    r_paren,
    l_square,
    r_square,
    l_brace,
    r_brace,
    less,
    greater,
    comma,
    colon,
    equal,
    arrow,
    minus,
    plus,
    star,
    question,
    vertical_bar,
  };

  Kind kind = eof;
  const char *begin = nullptr;
  const char *end = nullptr;

  bool is(Kind k) const { return kind == k; }
  bool isNot(Kind k) const { return kind != k; }
  zelk::StringRef spelling() const { return zelk::StringRef(begin, end - begin); }
  bool isKeyword(zelk::StringRef kw) const { return kind == bare_identifier && spelling() == kw; }
  // The text of an identifier after its sigil (`%x` -> `x`).
  zelk::StringRef identifierBody() const { return spelling().drop_front(); }
};

class Lexer {
public:
  Lexer(const char *begin, const char *end) : bufBegin_(begin), bufEnd_(end), cur_(begin) {}

  // Lexes the next token into `t`.
  void lex(Token &t);
  Token lexToken() {
    Token t;
    lex(t);
    return t;
  }
  // Continues lexing at `p`, which must lie within the buffer.
  void resetPointer(const char *p) { cur_ = p; }
  const char *getCurPtr() const { return cur_; }
  const char *getBufferBegin() const { return bufBegin_; }
  const char *getBufferEnd() const { return bufEnd_; }
  // Why the last error token is malformed.
  const char *getErrorMessage() const { return errorMessage_; }

private:
  // The scanners take the position after the token's first character and return its end; on a
  // malformed token they set `kind` to `error`, `begin` where the error is and the message.
  void lexRest(const char *p, Token &t);
  const char *lexNumber(const char *p, Token &t);
  const char *lexString(const char *p, Token &t);
  const char *lexSigilIdentifier(const char *p, Token &t);
  const char *lexAtIdentifier(const char *p, Token &t);
  const char *fail(const char *p, Token &t, const char *message) {
    t.kind = Token::error;
    errorMessage_ = message;
    return p;
  }

  const char *bufBegin_;
  const char *bufEnd_;
  const char *cur_;
  const char *errorMessage_ = "";
};

// Decodes the escapes of a string token's body (the text between the quotes, already checked by
// the lexer) into `out`.
void unescapeString(zelk::StringRef body, std::string &out);
// Whether a string token's body needs decoding (contains a backslash).
inline bool stringHasEscapes(zelk::StringRef body) { return body.contains('\\'); }

} // namespace vyra::detail

/*
 * Turns definition text into tokens, one per call, and cuts out raw bracketed bodies to be read
 * later. The callers' next and peek both go through lex, with one token of lookahead kept in
 * peekTok_, while the capture functions work on the reader directly. All of them move on through
 * advance, which reports control characters as it leaves them, so a byte is reported where it
 * stands. Malformed input comes back as an Error token whose text is the message.
 */
#include "Lexer.h"

#include <cctype>

#include "Diagnostics.h"

namespace opgen {

static constexpr char kHexDigits[] = "0123456789abcdef";

// The cast matters: isalnum is undefined for a negative char, which a byte past ASCII can be.
static bool isWordStart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// A byte that no definition text holds, not even in a string or a comment: a control character
// other than tab, line feed and carriage return.
static bool isRefusedByte(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7f;
}

void Lexer::advance() {
  if (atEnd())
    return;
  if (isRefusedByte(cur())) {
    auto u = static_cast<unsigned char>(cur());
    diags_.error(here(), std::string("unexpected control character 0x") + kHexDigits[u >> 4] +
                             kHexDigits[u & 0xf]);
  }
  reader_.advance();
}

// Filling the lookahead moves the reader, so after a peek here() stands past the peeked token.
Token Lexer::peek() {
  if (!peeked_) {
    peekTok_ = lex();
    peeked_ = true;
  }
  return peekTok_;
}

Token Lexer::next() {
  if (peeked_) {
    peeked_ = false;
    return peekTok_;
  }
  return lex();
}

Token Lexer::lex() {
  for (;;) {
    char c = cur();
    // Past the end cur() gives '\0', which counts as refused; without the atEnd test this loop
    // would spin, since advance does nothing there.
    if (c == ' ' || c == '\t' || c == '\r' || (isRefusedByte(c) && !atEnd())) {
      advance();
      continue;
    }
    if (c == '#') {
      // The line feed stays, so a commented line still yields its Newline token.
      while (!atEnd() && cur() != '\n')
        advance();
      continue;
    }
    // A backslash at the end of a line joins it with the next.
    if (c == '\\' && at(1) == '\n') {
      advance();
      advance();
      continue;
    }
    break;
  }
  Token t;
  t.loc = here();
  char c = cur();
  if (atEnd()) {
    t.kind = Token::Kind::End;
    return t;
  }
  if (c == '\n') {
    advance();
    t.kind = Token::Kind::Newline;
    return t;
  }
  if (c == '"') {
    advance();
    t.kind = Token::Kind::String;
    while (atEnd() || cur() != '"') {
      // The line feed is not consumed, so the next token is Newline and reading can resume on the
      // following line.
      if (atEnd() || cur() == '\n') {
        t.kind = Token::Kind::Error;
        t.text = "unterminated string";
        return t;
      }
      if (cur() == '\\' && (at(1) == '"' || at(1) == '\\'))
        advance();
      bool refused = isRefusedByte(cur());
      t.heldRefusedByte = t.heldRefusedByte || refused;
      t.text.push_back(refused ? ' ' : cur());
      advance();
    }
    advance();
    return t;
  }
  if (isWordStart(c)) {
    t.kind = Token::Kind::Word;
    // A '-' joins only before a word character: "a-b" is one word, but "a->b" gives a, -> and b.
    while (isWordStart(cur()) || cur() == '.' || (cur() == '-' && isWordStart(at(1)))) {
      t.text.push_back(cur());
      advance();
    }
    return t;
  }
  if (c == '-' && at(1) == '>') {
    advance();
    advance();
    t.kind = Token::Kind::Punct;
    t.text = "->";
    return t;
  }
  static const std::string_view punct = "{}()[],:=<>?$@";
  if (punct.find(c) != std::string_view::npos) {
    advance();
    t.kind = Token::Kind::Punct;
    t.text = std::string(1, c);
    return t;
  }
  t.kind = Token::Kind::Error;
  // A byte past ASCII is named by its value: alone it is no character a terminal should see.
  auto u = static_cast<unsigned char>(c);
  if (u >= 0x80)
    t.text = std::string("unexpected byte 0x") + kHexDigits[u >> 4] + kHexDigits[u & 0xf];
  else
    t.text = std::string("unexpected character '") + c + "'";
  // Consuming the byte ensures that a caller reading past the error makes progress.
  advance();
  return t;
}

bool Lexer::capture(char open, char close, std::string &body, SourceLoc &start) {
  // The opening bracket must be the last token lexed, whether by next or peek; a peeked one is
  // dropped here because the reader is already past it.
  peeked_ = false;
  start = here();
  size_t begin = reader_.pos();
  int depth = 1;
  while (!atEnd()) {
    char c = cur();
    if (c == '#') {
      while (!atEnd() && cur() != '\n')
        advance();
      continue;
    }
    if (c == '"') {
      advance();
      while (!atEnd() && cur() != '"' && cur() != '\n') {
        if (cur() == '\\')
          advance();
        advance();
      }
      if (!atEnd() && cur() == '"')
        advance();
      continue;
    }
    if (c == open)
      ++depth;
    if (c == close && --depth == 0) {
      body = std::string(reader_.text().substr(begin, reader_.pos() - begin));
      // These bytes were reported while being skipped; blanks keep a second reading from reporting
      // them again, and keep the length unchanged.
      for (char &b : body)
        if (isRefusedByte(b))
          b = ' ';
      advance();
      return true;
    }
    advance();
  }
  return false;
}

bool Lexer::captureBlock(std::string &body, SourceLoc &start) {
  return capture('{', '}', body, start);
}
bool Lexer::captureParens(std::string &body, SourceLoc &start) {
  return capture('(', ')', body, start);
}

bool Lexer::captureParens(PlacedText &body) {
  PlacedReader from = reader_;
  std::string raw;
  SourceLoc start;
  if (!capture('(', ')', raw, start))
    return false;
  // The bytes as captured (a refused one a blank), each at its place.
  body = PlacedText(from.place());
  // The copied reader replays the original bytes in step with raw, which has one char for each.
  for (char c : raw) {
    body.push(c, from.place());
    from.advance();
  }
  return true;
}

// Narrower than a Word token: "4xi32" and "same-type" are words but fail here, as does an empty
// string.
bool isIdent(const std::string &s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
    return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

} // namespace opgen

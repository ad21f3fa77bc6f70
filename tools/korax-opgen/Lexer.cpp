#include "Lexer.h"

#include <cctype>

namespace opgen {

static bool isWordStart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

void Lexer::advance() {
  if (cur() == '\n') {
    ++line_;
    col_ = 1;
  } else {
    ++col_;
  }
  ++pos_;
}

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
    if (c == ' ' || c == '\t' || c == '\r') {
      advance();
      continue;
    }
    if (c == '#') {
      while (cur() != '\n' && cur() != '\0')
        advance();
      continue;
    }
    // A backslash at the end of a line joins it with the next.
    if (c == '\\' && (at(1) == '\n' || (at(1) == '\r' && at(2) == '\n'))) {
      advance();
      while (cur() != '\n')
        advance();
      advance();
      continue;
    }
    break;
  }
  Token t;
  t.loc = here();
  char c = cur();
  if (c == '\0') {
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
    while (cur() != '"') {
      if (cur() == '\0' || cur() == '\n') {
        t.kind = Token::Kind::Error;
        t.text = "unterminated string";
        return t;
      }
      if (cur() == '\\' && (at(1) == '"' || at(1) == '\\'))
        advance();
      t.text.push_back(cur());
      advance();
    }
    advance();
    return t;
  }
  if (isWordStart(c)) {
    t.kind = Token::Kind::Word;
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
  t.text = std::string("unexpected character '") + c + "'";
  advance();
  return t;
}

bool Lexer::capture(char open, char close, std::string &body, SourceLoc &start) {
  peeked_ = false;
  start = here();
  size_t begin = pos_;
  int depth = 1;
  while (cur() != '\0') {
    char c = cur();
    if (c == '#') {
      while (cur() != '\n' && cur() != '\0')
        advance();
      continue;
    }
    if (c == '"') {
      advance();
      while (cur() != '"' && cur() != '\0' && cur() != '\n') {
        if (cur() == '\\')
          advance();
        advance();
      }
      if (cur() == '"')
        advance();
      continue;
    }
    if (c == open)
      ++depth;
    if (c == close && --depth == 0) {
      body = std::string(text_.substr(begin, pos_ - begin));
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

bool isIdent(const std::string &s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
    return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

} // namespace opgen

// Tokens of definition files.
#pragma once

#include <string>
#include <string_view>

#include "Model.h"

namespace opgen {

struct Token {
  enum class Kind { Word, String, Punct, Newline, End, Error };
  Kind kind = Kind::End;
  std::string text; // Word/Punct: the text; String: the contents without quotes.
  SourceLoc loc;
  // String: it held a byte that the lexer reported and read as a blank. The text is then not
  // what the file says, and a message about it would report that byte a second time.
  bool heldRefusedByte = false;
  bool is(Kind k, std::string_view t) const { return kind == k && text == t; }
  bool isPunct(std::string_view t) const { return is(Kind::Punct, t); }
  bool isWord(std::string_view t) const { return is(Kind::Word, t); }
};

class Diagnostics;

// Splits a text into tokens. Words are letters, digits and '_', with '.' and inner '-' allowed
// after the first character ("same-type", "korax.cos" unquoted is one word, "4xi32" too).
// Punctuation: { } ( ) [ ] , : = < > ? $ @ and "->". '#' starts a comment to the end of the line.
// The text ends at its size only: a control character other than tab, line feed and carriage
// return (a NUL byte among them) is reported to `diags` where it stands, in strings and comments
// too, and read as a blank, so that the statement around it reads on. A line ends at LF: the
// readers give it text whose CR LF line ends are read as LF (withLineFeedEnds); a CR elsewhere
// is a blank between tokens, as a tab is.
class Lexer {
public:
  Lexer(std::string_view text, std::string file, Diagnostics &diags, unsigned line = 1,
        unsigned col = 1)
      : text_(text), file_(std::move(file)), diags_(diags), line_(line), col_(col) {}

  Token next();
  Token peek();

  // After a '{' token: returns the raw text up to the matching '}' (which is consumed) and the
  // location of its first character. Strings and comments are skipped over while counting.
  // Returns false when the text ends first. The control characters it reports are blanks in the
  // text returned, which is read again later (or never, for a shape nothing uses).
  bool captureBlock(std::string &body, SourceLoc &start);
  // After a '(' token: the raw text up to the matching ')', which is consumed.
  bool captureParens(std::string &body, SourceLoc &start);

  SourceLoc here() const { return {file_, line_, col_}; }

private:
  Token lex();
  bool atEnd() const { return pos_ >= text_.size(); }
  // The byte at the position, '\0' past the end (which atEnd tells from a NUL byte).
  char cur() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  char at(size_t off) const { return pos_ + off < text_.size() ? text_[pos_ + off] : '\0'; }
  // Steps over the current byte, reporting it when it is a control character that no text holds.
  void advance();
  bool capture(char open, char close, std::string &body, SourceLoc &start);

  std::string_view text_;
  std::string file_;
  Diagnostics &diags_;
  size_t pos_ = 0;
  unsigned line_, col_;
  bool peeked_ = false;
  Token peekTok_;
};

// Whether `s` is a C++ identifier: letters, digits and `_`, not starting with a digit.
bool isIdent(const std::string &s);

} // namespace opgen

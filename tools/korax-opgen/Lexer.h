// Tokens of definition files, and the places in the files of the bytes they are read from.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace opgen {

// The place of a byte of definition text in its file.
struct TextPlace {
  std::shared_ptr<const std::string> file;
  unsigned line = 1, col = 1;
  // Moves on to the byte that follows a byte `c` at this place: a line feed begins a line.
  void step(char c) {
    if (c == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  bool operator==(const TextPlace &o) const {
    return file == o.file && line == o.line && col == o.col;
  }
  SourceLoc loc() const { return {file ? *file : std::string(), line, col}; }
};

// A text with the places of its bytes in the files. A shape use reads its shape's body with the
// arguments put in, and its messages place a token of an argument on the row that wrote it, one
// of the shape's own text on the shape's line. The places are kept as pieces: from a piece's
// offset on, up to the next piece's, the bytes follow one another from the piece's place.
class PlacedText {
public:
  struct Piece {
    size_t offset;
    TextPlace place;
  };
  // An empty text that stands at `start`.
  explicit PlacedText(TextPlace start = {}) : start_(start), next_(std::move(start)) {}
  // Appends a byte that stands at `place`.
  void push(char c, const TextPlace &place) {
    if (text_.empty())
      start_ = place;
    else if (!(place == next_))
      pieces_.push_back({text_.size(), place});
    text_.push_back(c);
    if (next_.file != place.file)
      next_.file = place.file;
    next_.line = place.line;
    next_.col = place.col;
    next_.step(c);
  }
  // Appends the bytes of `t`, at their places.
  void append(const PlacedText &t) {
    if (t.text_.empty())
      return;
    size_t offset = text_.size();
    push(t.text_[0], t.start_);
    text_.append(t.text_, 1);
    for (const Piece &p : t.pieces_)
      pieces_.push_back({offset + p.offset, p.place});
    next_ = t.next_;
  }
  const std::string &text() const { return text_; }
  // The place of the first byte, or where the empty text stands.
  const TextPlace &start() const { return start_; }
  // The places where the bytes stop following one another, after the first byte's.
  const std::vector<Piece> &pieces() const { return pieces_; }

private:
  std::string text_;
  TextPlace start_, next_;
  std::vector<Piece> pieces_;
};

// Reads a text byte by byte, with the place of the byte it stands on: a text of one file from
// its start place, or a placed text.
class PlacedReader {
public:
  PlacedReader(std::string_view text, TextPlace start) : text_(text), place_(std::move(start)) {}
  explicit PlacedReader(const PlacedText &text)
      : text_(text.text()), place_(text.start()), pieces_(&text.pieces()) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  // The byte `off` bytes on, '\0' past the end (which atEnd tells from a NUL byte).
  char at(size_t off = 0) const { return pos_ + off < text_.size() ? text_[pos_ + off] : '\0'; }
  size_t pos() const { return pos_; }
  std::string_view text() const { return text_; }
  const TextPlace &place() const { return place_; }
  void advance() {
    if (atEnd())
      return;
    place_.step(text_[pos_++]);
    if (pieces_ && next_ < pieces_->size() && (*pieces_)[next_].offset == pos_)
      place_ = (*pieces_)[next_++].place;
  }

private:
  std::string_view text_;
  size_t pos_ = 0;
  TextPlace place_;
  const std::vector<PlacedText::Piece> *pieces_ = nullptr;
  size_t next_ = 0;
};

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
      : reader_(text, {std::make_shared<const std::string>(std::move(file)), line, col}),
        diags_(diags) {}
  // A placed text: its tokens stand where their first bytes came from.
  Lexer(const PlacedText &text, Diagnostics &diags) : reader_(text), diags_(diags) {}

  Token next();
  Token peek();

  // After a '{' token: returns the raw text up to the matching '}' (which is consumed) and the
  // location of its first character. Strings and comments are skipped over while counting.
  // Returns false when the text ends first. The control characters it reports are blanks in the
  // text returned, which is read again later (or never, for a shape nothing uses).
  bool captureBlock(std::string &body, SourceLoc &start);
  // After a '(' token: the raw text up to the matching ')', which is consumed.
  bool captureParens(std::string &body, SourceLoc &start);
  // The same with the places of the text's bytes (a shape use's arguments).
  bool captureParens(PlacedText &body);

  SourceLoc here() const { return reader_.place().loc(); }

private:
  Token lex();
  bool atEnd() const { return reader_.atEnd(); }
  // The byte at the position, '\0' past the end (which atEnd tells from a NUL byte).
  char cur() const { return reader_.at(); }
  char at(size_t off) const { return reader_.at(off); }
  // Steps over the current byte, reporting it when it is a control character that no text holds.
  void advance();
  bool capture(char open, char close, std::string &body, SourceLoc &start);

  PlacedReader reader_;
  Diagnostics &diags_;
  bool peeked_ = false;
  Token peekTok_;
};

// Whether `s` is a C++ identifier: letters, digits and `_`, not starting with a digit.
bool isIdent(const std::string &s);

} // namespace opgen

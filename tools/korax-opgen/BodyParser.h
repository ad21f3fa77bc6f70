// The reader of an operation body, which the definition-file reader uses: shapes and their uses,
// the body's statements and its format, and the helpers over raw text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "Lexer.h"
#include "Model.h"

namespace opgen {

struct Vocabulary;

struct Shape {
  std::string name;
  std::vector<std::string> params;
  std::string body;
  SourceLoc bodyLoc;
  SourceLoc nameLoc;
};

// The bounds on what all the shape uses of one file may cost. In bytes: the text they read,
// counted once per use, the messages reported while reading it, each of which repeats the
// notes of the uses it came through, and the notes that statements keep for later checks. In
// tokens: those of the text read, each of which may become an element of the operation. A few
// small shapes that use each other several times over would otherwise expand to gigabytes.
constexpr size_t kShapeExpansionBound = 2u << 20;
constexpr size_t kShapeTokenBound = 1u << 17;

// The shapes a file can use by name, and what their uses have cost so far.
struct ShapeMap : std::map<std::string, Shape> {
  size_t spent = 0;           // bytes
  size_t tokens = 0;          // of the text read
  size_t messagesCounted = 0; // the length of the messages when `spent` last took them in
  bool exhausted = false;     // a use crossed the bound: the file's further uses are not read
  bool unwinding = false;     // a use nested too deeply: the rest of its outermost use is not read

  // Takes in the messages reported since the last count; whether the bound still holds.
  bool withinBound(const Diagnostics &diags) {
    spent += diags.text().size() - messagesCounted;
    messagesCounted = diags.text().size();
    return spent <= kShapeExpansionBound;
  }
};

std::string trim(const std::string &s);
// Splits raw argument text at top-level commas, each argument without the blanks around it, a
// `\` before a line end read as a blank.
std::vector<std::string> splitArgs(const std::string &raw);
// The same keeping the places of the arguments' bytes.
std::vector<PlacedText> splitArgs(const PlacedText &raw);

// Reads the statements of an operation body (a row's own or a shape's, parameters substituted)
// into the operation.
class BodyParser {
public:
  BodyParser(Lexer &lex, Op &op, ShapeMap &shapes, const Vocabulary &vocab, Diagnostics &diags,
             unsigned depth)
      : lex_(lex), op_(op), shapes_(shapes), vocab_(vocab), diags_(diags), depth_(depth) {}

  bool parse();
  // The words that begin the statements, in the order the hint of an unknown one lists them.
  static const std::vector<std::string> &statementNames();

private:
  bool statement(const Token &head);
  bool skipLine();
  bool expectLineEnd();
  bool expectWord(Token &t, const char *what);
  bool expectPunct(const char *p);
  // The number of a local check: a width, or an address space of 32 bits.
  bool localParam(TypeConstraint &c);
  Token nextSkippingNewlines() {
    Token t = lex_.next();
    while (t.kind == Token::Kind::Newline)
      t = lex_.next();
    return t;
  }
  bool constraintRef(unsigned &number, bool attribute);
  bool typeConstraint(TypeConstraint &c);
  bool attrStatement(const Token &head);
  bool formatElems(std::vector<FormatElem> &out, const char *closer, bool lineMode);
  bool valueRefs(FormatElem &elem);
  // The notes of the uses the statement is read in, kept for a check made once the body is
  // read. The copy, and a message for each of the `values` the check may refuse (with the notes
  // and `repeated` bytes of the statement's text), count against the file's bound like the text.
  SourceTrail keptTrail(size_t values = 1, size_t repeated = 0);
  bool err(const SourceLoc &loc, const std::string &msg) {
    diags_.error(loc, msg);
    return false;
  }

  Lexer &lex_;
  Op &op_;
  ShapeMap &shapes_;
  const Vocabulary &vocab_;
  Diagnostics &diags_;
  unsigned depth_;
};

// Reads the body of shape `shapeName`, its arguments bound, into `op`.
bool instantiate(const std::string &shapeName, const PlacedText &argsRaw, const SourceLoc &useLoc,
                 Op &op, ShapeMap &shapes, const Vocabulary &vocab, Diagnostics &diags,
                 unsigned depth);

} // namespace opgen

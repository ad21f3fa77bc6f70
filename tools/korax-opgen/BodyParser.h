// The reader of an operation body, a row's own or a shape's: its statements and its format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "Lexer.h"
#include "Model.h"
#include "ShapeUses.h"

namespace opgen {

struct Vocabulary;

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

} // namespace opgen

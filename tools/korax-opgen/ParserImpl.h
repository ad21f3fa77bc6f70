// The pieces of the definition-file reader that its sources share: shapes, the reader of an
// operation body and the helpers over raw text.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Lexer.h"
#include "Parser.h"

namespace opgen {

struct Shape {
  std::string name;
  std::vector<std::string> params;
  std::string body;
  SourceLoc bodyLoc;
  SourceLoc nameLoc;
};

using ShapeMap = std::map<std::string, Shape>;
std::string trim(const std::string &s);
// Splits raw argument text at top-level commas.
std::vector<std::string> splitArgs(const std::string &raw);

// Reads the statements of an operation body (a row's own or a shape's, parameters substituted)
// into the operation.
class BodyParser {
public:
  BodyParser(Lexer &lex, Op &op, const ShapeMap &shapes, const Vocabulary &vocab,
             Diagnostics &diags, unsigned depth)
      : lex_(lex), op_(op), shapes_(shapes), vocab_(vocab), diags_(diags), depth_(depth) {}

  bool parse();

private:
  bool statement(const Token &head);
  bool skipLine();
  bool expectLineEnd();
  bool expectWord(Token &t, const char *what);
  bool expectPunct(const char *p);
  bool expectNumber(unsigned &value, const char *what);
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
  bool err(const SourceLoc &loc, const std::string &msg) {
    diags_.error(loc, msg);
    return false;
  }

  Lexer &lex_;
  Op &op_;
  const ShapeMap &shapes_;
  const Vocabulary &vocab_;
  Diagnostics &diags_;
  unsigned depth_;
};

// Reads the body of shape `shapeName`, its arguments bound, into `op`.
bool instantiate(const std::string &shapeName, const std::string &argsRaw, const SourceLoc &useLoc,
                 Op &op, const ShapeMap &shapes, const Vocabulary &vocab, Diagnostics &diags,
                 unsigned depth);

} // namespace opgen

// Reading an assembly format: its elements and directives, as written.
#include "ParserImpl.h"

namespace opgen {

// Reads `$a, $b` into refNames and stops at the first token after a name that is not a comma. That
// token is only peeked at, so the caller decides whether a ':' or a ')' may follow. Each comma
// commits to another name: `$a,)` fails on the ')'.
bool BodyParser::valueRefs(FormatElem &elem) {
  for (;;) {
    Token d = nextSkippingNewlines();
    if (!d.isPunct("$"))
      return err(d.loc, "expected '$' and a value name");
    Token n;
    if (!expectWord(n, "a value name"))
      return false;
    elem.refNames.push_back(n.text);
    Token sep = lex_.peek();
    // Newlines before the separator are consumed even when no comma follows, so a list may break
    // on either side of a comma.
    while (sep.kind == Token::Kind::Newline) {
      lex_.next();
      sep = lex_.peek();
    }
    if (!sep.isPunct(","))
      return true;
    lex_.next();
  }
}

// The closed set of punctuation for a format, applied alike to bare and to quoted tokens.
static bool isPunctText(const std::string &s) {
  return s == "," || s == ":" || s == "->" || s == "=" || s == "(" || s == ")" || s == "[" ||
         s == "]" || s == "<" || s == ">";
}

// Appends elements to `out` until the input ends or, with a `closer`, until that token, which is
// consumed. With a null `closer`, `lineMode` also ends the format at a newline. The opt branch
// calls this again for a group's elements.
bool BodyParser::formatElems(std::vector<FormatElem> &out, const char *closer, bool lineMode) {
  for (;;) {
    Token t = lex_.peek();
    if (t.kind == Token::Kind::End) {
      if (closer)
        return err(t.loc, std::string("expected '") + closer + "' to close the format group");
      return true;
    }
    if (t.kind == Token::Kind::Newline) {
      // The newline stays unread for the caller. Inside a group it is skipped instead, so an
      // opt(...) may span lines.
      if (lineMode && !closer)
        return true;
      lex_.next();
      continue;
    }
    // Tested before the punctuation branch, which would otherwise take a group's ')' as an element
    // of the format.
    if (closer && t.isPunct(closer)) {
      lex_.next();
      return true;
    }
    lex_.next();
    FormatElem e;
    e.loc = t.loc;
    if (t.kind == Token::Kind::Error)
      return err(t.loc, t.text);
    if (t.isPunct("$")) {
      Token n;
      if (!expectWord(n, "a value name after '$'"))
        return false;
      e.kind = FormatElem::Kind::Operand; // Operand or attribute: decided by the check.
      e.refNames.push_back(n.text);
      out.push_back(std::move(e));
      continue;
    }
    if (t.kind == Token::Kind::String) {
      // Quoting bypasses the directives: "dict" in quotes is a keyword, while bare dict is the
      // attribute dictionary.
      e.kind = isPunctText(t.text) ? FormatElem::Kind::Punct : FormatElem::Kind::Keyword;
      e.text = t.text;
      if (e.kind == FormatElem::Kind::Keyword && !isIdent(t.text))
        return err(t.loc, "'" + quotedText(t.text) + "' is neither punctuation nor a keyword");
      out.push_back(std::move(e));
      continue;
    }
    if (t.kind == Token::Kind::Punct) {
      if (!isPunctText(t.text))
        return err(t.loc, "'" + quotedText(t.text) + "' cannot stand in a format");
      e.kind = FormatElem::Kind::Punct;
      e.text = t.text;
      out.push_back(std::move(e));
      continue;
    }
    // A word: a directive, or else a keyword.
    const std::string &w = t.text;
    // Directives with arguments need the '(' as the very next token; `type` followed by anything
    // else falls through to the keyword branch.
    bool call = lex_.peek().isPunct("(");
    if (w == "dict") {
      e.kind = FormatElem::Kind::AttrDict;
    } else if (w == "functional-type") {
      e.kind = FormatElem::Kind::FunctionalType;
    } else if (w == "operand-list") {
      e.kind = FormatElem::Kind::OperandList;
    } else if (call && (w == "type" || w == "stripped-type")) {
      lex_.next();
      e.kind = w == "type" ? FormatElem::Kind::Type : FormatElem::Kind::StrippedType;
      e.via = diags_.trail();
      if (!valueRefs(e))
        return false;
      Token k = nextSkippingNewlines();
      if (k.isPunct(":")) {
        Token kind;
        if (!expectWord(kind, "a kind of type"))
          return false;
        static const std::pair<const char *, TypeParse> kinds[] = {
            {"integer", TypeParse::Integer}, {"float", TypeParse::Float},
            {"vector", TypeParse::Vector},   {"function", TypeParse::Function},
            {"ptr", TypeParse::Pointer},     {"struct", TypeParse::Struct}};
        bool found = false;
        for (auto &[n, p] : kinds)
          if (kind.text == n) {
            e.typeParse = p;
            found = true;
          }
        if (!found)
          return err(kind.loc, "unknown kind of type '" + quotedText(kind.text) +
                                   "' (expected integer, float, vector, function, ptr or struct)");
        // Moves past the kind, so the test for ')' below serves both `type($a)` and `type($a :
        // integer)`.
        k = nextSkippingNewlines();
      }
      if (!k.isPunct(")"))
        return err(k.loc, "expected ')'");
      if (e.kind == FormatElem::Kind::StrippedType && e.typeParse != TypeParse::Pointer &&
          e.typeParse != TypeParse::Struct)
        return err(t.loc, "stripped-type needs the kind 'ptr' or 'struct'");
    } else if (call && w == "implied") {
      lex_.next();
      e.kind = FormatElem::Kind::Implied;
      if (!valueRefs(e))
        return false;
      if (!expectPunct(":"))
        return false;
      std::string body;
      SourceLoc start;
      // The type expression runs to the closing parenthesis.
      if (!lex_.captureParens(body, start))
        return err(t.loc, "expected ')' after the implied type");
      // Blanks are dropped so that spacing does not matter: `ptr< 0 >` is stored as `ptr<0>`.
      for (char c : body)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
          e.text.push_back(c);
      // Each value is tested against the type, and reported with it where it fails.
      e.via = keptTrail(e.refNames.size(), e.text.size());
    } else if (call && w == "cache-policy") {
      lex_.next();
      e.kind = FormatElem::Kind::CachePolicy;
      if (!valueRefs(e))
        return false;
      if (!expectPunct(")"))
        return false;
    } else if (call && w == "opt") {
      // A ')' closer means this call is already reading a group. Refusing another keeps children
      // one level deep, which FormatRules relies on when it flattens the elements into slots.
      if (closer && std::string(closer) == ")")
        return err(t.loc, "optional groups do not nest");
      lex_.next();
      e.kind = FormatElem::Kind::OptionalGroup;
      if (!formatElems(e.children, ")", false))
        return false;
    } else {
      if (!isIdent(w))
        return err(t.loc, "'" + quotedText(w) + "' cannot be a keyword of a format");
      e.kind = FormatElem::Kind::Keyword;
      e.text = w;
    }
    // Directives are appended only once read whole, so after a failure `out` holds just the
    // elements before the bad one.
    out.push_back(std::move(e));
  }
}

} // namespace opgen

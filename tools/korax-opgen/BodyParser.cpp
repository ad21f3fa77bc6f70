// Reading the statements of an operation body: values, attributes, predicates, traits,
// builders, the format and shape uses.
#include "BodyParser.h"

#include <cctype>
#include <cstdint>
#include <utility>

#include "EmitSupport.h"
#include "SplitText.h"
#include "Vocabulary.h"
#include "VocabularyParser.h"
#include "zelk/CheckedArithmetic.h"

namespace opgen {

// Reads an operation body token by token and files what it finds in op_. parse() takes the first
// word of a statement, statement() looks it up in one table, and the matching case reads the rest
// with small helpers that report an error and return false. After a failed statement parse() skips
// ahead and goes on, so one run can report several errors. A `use` expands a shape into the same
// op_, with shapes_ bounding the total work and the trail in diags_ recording the uses that led
// there. Names are mostly stored as written, without being looked up here.
bool BodyParser::skipLine() {
  for (;;) {
    Token t = lex_.peek();
    // End is only peeked at, so it stays in the lexer for parse() to meet and stop on.
    if (t.kind == Token::Kind::End)
      return false;
    lex_.next();
    if (t.kind == Token::Kind::Newline)
      return false;
  }
}

bool BodyParser::expectLineEnd() {
  Token t = lex_.peek();
  if (t.kind == Token::Kind::Newline || t.kind == Token::Kind::End) {
    // A newline is consumed with its line, but End is left for parse(), which ends the body on it.
    if (t.kind == Token::Kind::Newline)
      lex_.next();
    return true;
  }
  err(t.loc, "expected end of line, found '" + quotedText(t.text) + "'");
  skipLine();
  return false;
}

bool BodyParser::expectWord(Token &t, const char *what) {
  t = lex_.next();
  if (t.kind != Token::Kind::Word)
    return err(t.loc, std::string("expected ") + what);
  return true;
}

bool BodyParser::expectPunct(const char *p) {
  Token t = lex_.next();
  if (!t.isPunct(p))
    return err(t.loc, std::string("expected '") + p + "'");
  return true;
}

// The caller sets c.kind first: it decides whether the digits are a width or an address space, and
// so which limit applies.
bool BodyParser::localParam(TypeConstraint &c) {
  Token t = lex_.next();
  bool pointer = c.kind == TypeConstraint::Kind::LocalPointer;
  // A width has at most 9 digits (its range is checked with the operation); an address space
  // any number of them, up to the 32 bits that the pointer type holds.
  if (t.kind != Token::Kind::Word || t.text.empty() || (!pointer && t.text.size() > 9) ||
      t.text.find_first_not_of("0123456789") != std::string::npos)
    return err(t.loc, "expected a width or an address space");
  // Nine digits make at most 999999999, which fits in 32 bits, so a width cannot reach the
  // overflow error in the loop. An address space can: 4294967295 is the last value that fits.
  uint32_t value = 0;
  for (char d : t.text)
    if (!zelk::appendDecimalDigit(value, static_cast<unsigned>(d - '0')))
      return err(t.loc, "local ptr " + quotedText(t.text) + " has an address space past 32 bits");
  c.param = value;
  return true;
}

// A reference to a shared constraint after `type` in a value row or after `constraint` in an
// attribute row: its short name in the vocabulary, or its number.
bool BodyParser::constraintRef(unsigned &number, bool attribute) {
  return readConstraintRef(lex_, vocab_, attribute, number, diags_);
}

// Copies the trail of uses for an entry that will be stored, and charges the copy to the file's
// budget. The cost is the bytes of the notes plus `repeated`, times `values`: with 100 bytes of
// notes, 20 of repeated text and 3 values it comes to 360. A row outside any shape has an empty
// trail and costs nothing.
SourceTrail BodyParser::keptTrail(size_t values, size_t repeated) {
  if (diags_.trail().empty())
    return {}; // The row's own statement: the text is the file's.
  size_t size = repeated;
  for (const SourceNote &note : diags_.trail())
    size += sizeof(SourceNote) + note.loc.file.size() + note.msg.size();
  // Charged before the bound is tested, so that the entry's own cost counts towards the decision
  // to copy.
  shapes_.spent += size * values;
  // Past the bound the use is refused once the statement is read: no copy is needed.
  return shapes_.withinBound(diags_) ? diags_.trail() : SourceTrail();
}

// Returns true only if the text ends without a failed statement; a single failure is remembered in
// `ok` while reading goes on.
bool BodyParser::parse() {
  bool ok = true;
  // The bound is tested before each token, not once per body, since a statement just read may have
  // used up the budget. The operation's own text has an empty trail and is not stopped by it.
  for (;;) {
    // The rest of a shape's text is not read past the file's bound, nor below a use nested too
    // deeply: it would repeat its errors once for every use around it.
    if (!diags_.trail().empty() &&
        (shapes_.exhausted || shapes_.unwinding || !shapes_.withinBound(diags_)))
      return false;
    Token t = lex_.next();
    if (t.kind == Token::Kind::End)
      return ok;
    if (t.kind == Token::Kind::Newline)
      continue;
    if (t.kind != Token::Kind::Word) {
      // A token of kind Error carries the lexer's message as its text, so that is reported in
      // place of the general one.
      err(t.loc, t.kind == Token::Kind::Error ? t.text : "expected a statement");
      skipLine();
      ok = false;
      continue;
    }
    if (!statement(t)) {
      ok = false;
      skipLine();
    }
  }
}

// Fills in either a shared constraint's number or a local one's parameter and summary. `local int
// 32 "a word"` gives the kind LocalSignless, the param 32 and the summary `a word`.
bool BodyParser::typeConstraint(TypeConstraint &c) {
  Token t;
  if (!expectWord(t, "'type' or 'local'"))
    return false;
  if (t.text == "type") {
    c.kind = TypeConstraint::Kind::Shared;
    return constraintRef(c.number, false);
  }
  if (t.text != "local")
    return err(t.loc, "expected 'type' or 'local'");
  Token k;
  if (!expectWord(k, "'int' or 'ptr'"))
    return false;
  // The kind has to be set before localParam() runs, which reads it to choose the limit on the
  // digits.
  if (k.text == "int")
    c.kind = TypeConstraint::Kind::LocalSignless;
  else if (k.text == "ptr")
    c.kind = TypeConstraint::Kind::LocalPointer;
  else
    return err(k.loc, "expected 'int' or 'ptr'");
  if (!localParam(c))
    return false;
  Token s = lex_.next();
  if (s.kind != Token::Kind::String)
    return err(s.loc, "expected the constraint's summary as a quoted string");
  c.summary = s.text;
  return true;
}

// Reads a row of the form `name : kind presence constraint ref`, with the enumeration's name after
// `enum` and the value after `default`. The attribute is built in a local and added to op_ only
// once its constraint is read, so a row that breaks off earlier leaves no half-filled entry.
bool BodyParser::attrStatement(const Token &head) {
  Attr a;
  Token name;
  if (!expectWord(name, "an attribute name"))
    return false;
  a.name = name.text;
  a.loc = head.loc;
  a.via = keptTrail();
  if (!expectPunct(":"))
    return false;
  Token kind;
  if (!expectWord(kind, "a storage kind"))
    return false;
  // `i1` and `flag` are two words for the same kind. A new kind needs a branch here and its word
  // in the error text at the end of the chain.
  if (kind.text == "i32")
    a.kind = AttrKind::I32;
  else if (kind.text == "i16")
    a.kind = AttrKind::I16;
  else if (kind.text == "i1" || kind.text == "flag")
    a.kind = AttrKind::Flag;
  else if (kind.text == "array")
    a.kind = AttrKind::Array;
  else if (kind.text == "range")
    a.kind = AttrKind::Range;
  else if (kind.text == "untyped")
    a.kind = AttrKind::Untyped;
  else if (kind.text == "enum") {
    a.kind = AttrKind::Enum;
    Token e;
    if (!expectWord(e, "an enumeration name"))
      return false;
    // A word is not necessarily an identifier: `same-type`, with its hyphen, is also a single word
    // to the lexer.
    if (!isIdent(e.text))
      return err(e.loc, "'" + quotedText(e.text) + "' is not an enumeration name");
    a.enumName = e.text;
  } else {
    return err(kind.loc, "unknown storage kind '" + quotedText(kind.text) +
                             "' (expected i32, i16, i1, flag, enum, array, range or untyped)");
  }
  Token presence;
  if (!expectWord(presence, "'required', 'optional' or 'default'"))
    return false;
  if (presence.text == "required") {
    a.presence = Presence::Required;
  } else if (presence.text == "optional") {
    a.presence = Presence::Optional;
  } else if (presence.text == "default") {
    a.presence = Presence::Default;
    Token v;
    if (!expectWord(v, "a default value"))
      return false;
    // Kept as text and not compared with the storage kind here; its own location is stored beside
    // it so that a later report can point at the value instead of the row.
    a.defaultValue = v.text;
    a.defaultLoc = v.loc;
  } else {
    return err(presence.loc, "expected 'required', 'optional' or 'default'");
  }
  // Where it is absent, an optional attribute stays absent and a defaulted one takes its
  // default: the two words after one another are a slip, reported as such.
  const char *clash = a.presence == Presence::Optional  ? "default"
                      : a.presence == Presence::Default ? "optional"
                                                        : nullptr;
  // A `required` row has no clashing word, so a stray `default` after it is reported by the test
  // for `constraint` instead.
  if (clash && lex_.peek().isWord(clash))
    return err(lex_.peek().loc, "an attribute is either optional or has a default, not both");
  Token c;
  if (!expectWord(c, "'constraint'"))
    return false;
  if (c.text != "constraint")
    return err(c.loc, "expected 'constraint'");
  if (!constraintRef(a.constraint, true))
    return false;
  // `definition` keeps operands and attributes in the order they were written, as a flag (true for
  // an attribute) and an index into its own list. An operand, an attribute and another operand
  // give {false, 0}, {true, 0}, {false, 1}. The index is the list's size before the push, so this
  // line has to come first.
  op_.definition.push_back({true, static_cast<unsigned>(op_.attrs.size())});
  op_.attrs.push_back(std::move(a));
  return expectLineEnd();
}

namespace {

// The statements of an operation body. The dispatch and the hint after "unknown statement" both
// read the one table, in this order.
enum class Statement {
  Operand,
  Result,
  Attr,
  SameType,
  Pure,
  ArgResAttrs,
  RegisterFirst,
  Effects,
  AliasAnalysis,
  Builder,
  Format,
  Use
};
// A new statement needs an enumerator, a row here and a case in statement(). With the case left
// out, the word would be recognised but end in a plain false, with no message to explain it.
constexpr std::pair<const char *, Statement> kStatements[] = {
    {"operand", Statement::Operand},
    {"result", Statement::Result},
    {"attr", Statement::Attr},
    {"same-type", Statement::SameType},
    {"pure", Statement::Pure},
    {"arg-res-attrs", Statement::ArgResAttrs},
    {"register-first", Statement::RegisterFirst},
    {"effects", Statement::Effects},
    {"alias-analysis", Statement::AliasAnalysis},
    {"builder", Statement::Builder},
    {"format", Statement::Format},
    {"use", Statement::Use},
};

} // namespace

const std::vector<std::string> &BodyParser::statementNames() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto &[word, kind] : kStatements)
      out.push_back(word);
    return out;
  }();
  return names;
}

// The head word is already consumed when this is called. Entries and flags go into op_ as they are
// read, so a false result does not mean that op_ is unchanged.
bool BodyParser::statement(const Token &head) {
  const std::string &w = head.text;
  const Statement *found = nullptr;
  // The binding has to be a reference: `found` keeps the address of the table's own element, which
  // outlives the loop, where a copy would leave it dangling.
  for (const auto &[word, kind] : kStatements)
    if (w == word)
      found = &kind;
  if (!found)
    return err(head.loc, "unknown statement '" + quotedText(w) + "'" +
                             nearestWordHint(w, statementNames(), "the statements are"));
  switch (*found) {
  case Statement::Operand:
  case Statement::Result: {
    bool operand = *found == Statement::Operand;
    Token name;
    if (!expectWord(name, "a value name") || !expectPunct(":"))
      return false;
    // A value is exactly one value: a list of them or an absent one is refused as such.
    Token form = lex_.peek();
    if (form.isWord("variadic") || form.isWord("optional")) {
      std::string what = operand ? "operand" : "result";
      return err(form.loc, "there are no " + form.text + " " + what +
                               "s: " + (operand ? "an " : "a ") + what + " is exactly one value");
    }
    TypeConstraint c;
    if (!typeConstraint(c))
      return false;
    // Only operands are recorded in the definition order; results have just their own list.
    if (operand) {
      op_.definition.push_back({false, static_cast<unsigned>(op_.operands.size())});
      op_.operands.push_back({name.text, c, head.loc, diags_.trail()});
      return expectLineEnd();
    }
    Result r{name.text, c, ResultClass::Type, head.loc, diags_.trail()};
    if (lex_.peek().isWord("as")) {
      lex_.next();
      Token k;
      if (!expectWord(k, "a result class"))
        return false;
      // The location of the class word is kept apart from the row's, so that a later complaint
      // about the class can point at it.
      r.typedAsLoc = k.loc;
      std::optional<ResultClass> rc = resultClassOfWord(k.text);
      if (!rc)
        return err(k.loc, "expected 'type', 'integer', 'float', 'vector', 'struct' or 'ptr'");
      r.typedAs = *rc;
    }
    op_.results.push_back(std::move(r));
    return expectLineEnd();
  }
  case Statement::Attr:
    return attrStatement(head);
  case Statement::SameType: {
    std::vector<std::string> names;
    for (;;) {
      Token n;
      if (!expectWord(n, "a value name"))
        return false;
      names.push_back(n.text);
      if (!lex_.peek().isPunct(","))
        break;
      lex_.next();
    }
    // The loop has read at least one name by now, so this catches a lone name, which has nothing
    // to be the same as.
    if (names.size() < 2)
      return err(head.loc, "same-type needs at least two values");
    op_.sameType.push_back({std::move(names), head.loc, keptTrail()});
    return expectLineEnd();
  }
  case Statement::Pure: {
    // A flag has no count: a shape and the operation that uses it may both say `pure` without
    // conflict.
    op_.pure = true;
    return expectLineEnd();
  }
  case Statement::ArgResAttrs: {
    op_.argResAttrs = true;
    return expectLineEnd();
  }
  case Statement::RegisterFirst: {
    op_.registerFirst = true;
    return expectLineEnd();
  }
  case Statement::Effects: {
    // Set before any effect is read, so `effects` with nothing after it still asks for the
    // interface, with an empty list.
    op_.hasEffectsInterface = true;
    // Effects follow one another without commas, as in `effects read(a) write(b)`; the first token
    // that is not a word ends the list.
    while (lex_.peek().kind == Token::Kind::Word) {
      Token e = lex_.next();
      if (e.text != "read" && e.text != "write")
        return err(e.loc, "expected 'read' or 'write'");
      Token n;
      if (!expectPunct("(") || !expectWord(n, "an operand name") || !expectPunct(")"))
        return false;
      // The operand is stored by name and not looked up, so the statement may stand before the
      // operand's own row.
      op_.effects.push_back({e.text == "write", 0, n.text, n.loc});
    }
    return expectLineEnd();
  }
  case Statement::AliasAnalysis: {
    op_.aliasAnalysis = true;
    Token a;
    if (!expectWord(a, "'accessed'") || a.text != "accessed")
      return err(a.loc, "expected 'accessed' and the accessed operands");
    for (;;) {
      Token n;
      if (!expectWord(n, "an operand name"))
        return false;
      op_.accessedNames.push_back({n.text, n.loc});
      if (!lex_.peek().isPunct(","))
        break;
      lex_.next();
    }
    // The interface's arrays, declared here in the definition order, with the vocabulary's
    // constraints of their rows (a missing row leaves 0, which the checks report).
    static const std::pair<const char *, const char *> arrays[] = {
        {"alias_scopes", "alias-scopes"}, {"noalias_scopes", "alias-scopes"}, {"tbaa", "tbaa"}};
    const std::map<std::string, unsigned> &rows = vocab_.attrNames;
    // The arrays take their place in the definition order where this statement stands, after
    // whatever was declared above it. Both scope arrays share the `alias-scopes` row and so get
    // the same constraint.
    for (const auto &[name, row] : arrays) {
      auto found = rows.find(row);
      unsigned constraint = found == rows.end() ? 0 : found->second;
      op_.definition.push_back({true, static_cast<unsigned>(op_.attrs.size())});
      Attr a;
      a.name = name;
      a.kind = AttrKind::Array;
      a.presence = Presence::Optional;
      a.constraint = constraint;
      a.loc = head.loc;
      a.via = diags_.trail();
      op_.attrs.push_back(std::move(a));
    }
    return expectLineEnd();
  }
  case Statement::Builder: {
    if (!expectPunct("("))
      return false;
    ExtraBuilder b;
    b.loc = head.loc;
    b.via = diags_.trail();
    SourceLoc start;
    // The opening parenthesis is already consumed. The parameters are captured as raw text, since
    // their types are not made of this language's words.
    if (!lex_.captureParens(b.params, start))
      return err(head.loc, "expected ')' closing the builder's parameters");
    b.params = trim(b.params);
    for (const std::string &p : splitArgs(b.params)) {
      size_t end = p.size();
      // Walks back over the trailing identifier characters to find the name: in `int count` it
      // stops at 4, leaving `count` as the name. A lone `count` runs back to 0, which means there
      // is no type, and is refused below. The cast is needed because std::isalnum is undefined for
      // negative values.
      while (end > 0 && (std::isalnum(static_cast<unsigned char>(p[end - 1])) || p[end - 1] == '_'))
        --end;
      std::string name = p.substr(end);
      if (!isIdent(name) || end == 0)
        return err(head.loc, "builder parameter '" + quotedText(p) + "' needs a type and a name");
      b.paramNames.push_back(name);
    }
    op_.builders.push_back(std::move(b));
    return expectLineEnd();
  }
  case Statement::Format: {
    // op_ is shared with the shapes in use, so this also catches a format from a shape meeting one
    // written in the operation.
    if (op_.hasFormat)
      return err(head.loc, "the operation already has a format");
    // Set before the elements are read: a format that fails still counts as given, and a second
    // one is refused.
    op_.hasFormat = true;
    op_.formatLoc = head.loc;
    op_.format.clear();
    op_.formatVia = diags_.trail();
    // Inside braces a format may run over several lines; without them it ends with its own line,
    // whose newline is left for expectLineEnd().
    if (lex_.peek().isPunct("{")) {
      lex_.next();
      if (!formatElems(op_.format, "}", false))
        return false;
      return expectLineEnd();
    }
    if (!formatElems(op_.format, nullptr, true))
      return false;
    return expectLineEnd();
  }
  case Statement::Use: {
    Token name;
    if (!expectWord(name, "a shape name"))
      return false;
    PlacedText args;
    if (lex_.peek().isPunct("(")) {
      lex_.next();
      if (!lex_.captureParens(args))
        return err(head.loc, "expected ')' closing the shape's arguments");
    }
    // The use's line is finished before the shape is expanded, so stray text after it is reported
    // first and nothing is added to op_.
    if (!expectLineEnd())
      return false;
    // The shape's statements write to this same op_, so its values and attributes land in the
    // definition order at the place of the use. The increased depth tells the nested reading how
    // many uses surround it.
    return instantiate(name.text, args, head.loc, op_, shapes_, vocab_, diags_, depth_ + 1);
  }
  }
  return false;
}

// Reading an assembly format: its elements and directives, as written.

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
    while (sep.kind == Token::Kind::Newline) {
      lex_.next();
      sep = lex_.peek();
    }
    if (!sep.isPunct(","))
      return true;
    lex_.next();
  }
}

// Punctuation that may be an element of a format. `$` and the braces are left out: `$` introduces
// a value, and the braces enclose the format itself.
static bool isPunctText(const std::string &s) {
  return s == "," || s == ":" || s == "->" || s == "=" || s == "(" || s == ")" || s == "[" ||
         s == "]" || s == "<" || s == ">";
}

// Reads elements up to `closer`, or up to the line's end where `closer` is null and `lineMode` is
// set. With a closer, line breaks are mere spacing and reaching End is an error; without one, End
// is a normal finish.
bool BodyParser::formatElems(std::vector<FormatElem> &out, const char *closer, bool lineMode) {
  for (;;) {
    Token t = lex_.peek();
    if (t.kind == Token::Kind::End) {
      if (closer)
        return err(t.loc, std::string("expected '") + closer + "' to close the format group");
      return true;
    }
    if (t.kind == Token::Kind::Newline) {
      // The newline is not consumed: the caller's expectLineEnd() takes it.
      if (lineMode && !closer)
        return true;
      lex_.next();
      continue;
    }
    // Tested before the punctuation branch, because `)` is also a legal element. In an `opt(`
    // group it would otherwise be stored as punctuation and the group would never close.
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
      // Quoted text is never read as a directive, since this branch comes before the one for
      // words: `"dict"` is the keyword dict, while a bare `dict` is the directive.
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
    // Only peeked at, as the parenthesis decides the meaning of several words: `type(` starts a
    // directive, while `type` alone falls through to the last branch and becomes a keyword.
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
        bool found = false;
        // Starts at 1, so the enumerator with value 0 cannot be chosen by any word and is not
        // offered in the error text.
        for (size_t p = 1; p < kTypeParses && !found; ++p)
          if (kind.text == typeParseWord(static_cast<TypeParse>(p))) {
            e.typeParse = static_cast<TypeParse>(p);
            found = true;
          }
        if (!found)
          return err(kind.loc, "unknown kind of type '" + quotedText(kind.text) +
                                   "' (expected integer, float, vector, function, ptr or struct)");
        // Reads on past the kind, so that the test for `)` below serves the forms with and without
        // one.
        k = nextSkippingNewlines();
      }
      if (!k.isPunct(")"))
        return err(k.loc, "expected ')'");
      // Tested once the directive is complete and reported at its first word, since the kind may
      // be missing and have no place of its own.
      if (e.kind == FormatElem::Kind::StrippedType && e.typeParse != TypeParse::Pointer &&
          e.typeParse != TypeParse::Struct)
        return err(t.loc, "stripped-type needs the kind 'ptr' or 'struct'");
    } else if (call && w == "implied") {
      lex_.next();
      e.kind = FormatElem::Kind::Implied;
      if (!valueRefs(e))
        return false;
      // expectPunct() does not skip line breaks, but valueRefs() has already consumed those in
      // front of the colon.
      if (!expectPunct(":"))
        return false;
      std::string body;
      SourceLoc start;
      // The type expression runs to the closing parenthesis.
      if (!lex_.captureParens(body, start))
        return err(t.loc, "expected ')' after the implied type");
      // Spacing is dropped, so that `a < b, c >` and `a<b,c>` are stored as the same text.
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
      // Only the branch for `opt` passes `)` as the closer, so seeing it here means that a group
      // is already open. The contents are compared, as two equal literals need not share an
      // address.
      if (closer && std::string(closer) == ")")
        return err(t.loc, "optional groups do not nest");
      lex_.next();
      e.kind = FormatElem::Kind::OptionalGroup;
      // The group is read with line mode off, so it may span lines even in a format written
      // without braces. Its elements go to `children`, one level deep at most.
      if (!formatElems(e.children, ")", false))
        return false;
    } else {
      // Any word not taken as a directive arrives here, including `implied` or `opt` without a
      // parenthesis, and has to be an identifier to serve as a keyword.
      if (!isIdent(w))
        return err(t.loc, "'" + quotedText(w) + "' cannot be a keyword of a format");
      e.kind = FormatElem::Kind::Keyword;
      e.text = w;
    }
    out.push_back(std::move(e));
  }
}

} // namespace opgen

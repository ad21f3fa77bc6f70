#include "Parser.h"

#include "Vocabulary.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace opgen {

static std::string locText(const SourceLoc &loc) {
  return loc.file + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.col);
}

void Diagnostics::error(const SourceLoc &loc, const std::string &msg) {
  ++errors_;
  text_ += locText(loc) + ": error: " + msg + "\n";
  for (auto it = notes_.rbegin(); it != notes_.rend(); ++it)
    text_ += locText(it->loc) + ": note: " + it->msg + "\n";
}

namespace {

struct Shape {
  std::string name;
  std::vector<std::string> params;
  std::string body;
  SourceLoc bodyLoc;
  SourceLoc nameLoc;
};

using ShapeMap = std::map<std::string, Shape>;

static std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Splits raw argument text at top-level commas.
static std::vector<std::string> splitArgs(const std::string &raw) {
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '\\' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      cur.push_back(' '); // A line continuation inside the arguments is a blank.
      ++i;
      continue;
    }
    bool arrow = c == '>' && i > 0 && raw[i - 1] == '-';
    if (c == '(' || c == '<' || c == '[' || c == '{')
      ++depth;
    if (c == ')' || (c == '>' && !arrow) || c == ']' || c == '}')
      --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(cur));
      cur.clear();
      continue;
    }
    cur.push_back(c);
  }
  if (!trim(cur).empty() || !out.empty())
    out.push_back(trim(cur));
  return out;
}

// A shape argument written in braces (so that it may hold commas) stands for the text inside.
static std::string unbrace(const std::string &arg) {
  if (arg.size() < 2 || arg.front() != '{' || arg.back() != '}')
    return arg;
  int depth = 0;
  for (size_t i = 0; i + 1 < arg.size(); ++i) {
    depth += arg[i] == '{' ? 1 : arg[i] == '}' ? -1 : 0;
    if (depth == 0)
      return arg; // The first brace closes before the end: "{a} x {b}".
  }
  return trim(arg.substr(1, arg.size() - 2));
}

static bool isIdent(const std::string &s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
    return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
      return false;
  return true;
}

class BodyParser {
public:
  BodyParser(Lexer &lex, Op &op, const ShapeMap &shapes, Diagnostics &diags, unsigned depth)
      : lex_(lex), op_(op), shapes_(shapes), diags_(diags), depth_(depth) {}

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
  Diagnostics &diags_;
  unsigned depth_;
};

bool instantiate(const std::string &shapeName, const std::string &argsRaw, const SourceLoc &useLoc,
                 Op &op, const ShapeMap &shapes, Diagnostics &diags, unsigned depth);

bool BodyParser::skipLine() {
  for (;;) {
    Token t = lex_.peek();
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
    if (t.kind == Token::Kind::Newline)
      lex_.next();
    return true;
  }
  err(t.loc, "expected end of line, found '" + t.text + "'");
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

bool BodyParser::expectNumber(unsigned &value, const char *what) {
  Token t = lex_.next();
  if (t.kind != Token::Kind::Word || t.text.empty() || t.text.size() > 9 ||
      t.text.find_first_not_of("0123456789") != std::string::npos)
    return err(t.loc, std::string("expected ") + what);
  value = static_cast<unsigned>(std::stoul(t.text));
  return true;
}

bool BodyParser::parse() {
  bool ok = true;
  for (;;) {
    Token t = lex_.next();
    if (t.kind == Token::Kind::End)
      return ok;
    if (t.kind == Token::Kind::Newline)
      continue;
    if (t.kind != Token::Kind::Word) {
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

bool BodyParser::typeConstraint(TypeConstraint &c) {
  Token t;
  if (!expectWord(t, "'type' or 'local'"))
    return false;
  if (t.text == "type") {
    c.kind = TypeConstraint::Kind::Shared;
    return readConstraintRef(lex_, false, c.number, diags_); // a name or number (Vocabulary.h)
  }
  if (t.text != "local")
    return err(t.loc, "expected 'type' or 'local'");
  Token k;
  if (!expectWord(k, "'int' or 'ptr'"))
    return false;
  if (k.text == "int")
    c.kind = TypeConstraint::Kind::LocalSignless;
  else if (k.text == "ptr")
    c.kind = TypeConstraint::Kind::LocalPointer;
  else
    return err(k.loc, "expected 'int' or 'ptr'");
  if (!expectNumber(c.param, "a width or an address space"))
    return false;
  Token s = lex_.next();
  if (s.kind != Token::Kind::String)
    return err(s.loc, "expected the constraint's summary as a quoted string");
  c.summary = s.text;
  return true;
}

bool BodyParser::attrStatement(const Token &head) {
  Attr a;
  Token name;
  if (!expectWord(name, "an attribute name"))
    return false;
  a.name = name.text;
  a.loc = head.loc;
  if (!expectPunct(":"))
    return false;
  Token kind;
  if (!expectWord(kind, "a storage kind"))
    return false;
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
    if (!isIdent(e.text))
      return err(e.loc, "'" + e.text + "' is not an enumeration name");
    a.enumName = e.text;
  } else {
    return err(kind.loc, "unknown storage kind '" + kind.text +
                             "' (expected i32, i16, i1, enum, array, range or untyped)");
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
    a.defaultValue = v.text;
  } else {
    return err(presence.loc, "expected 'required', 'optional' or 'default'");
  }
  Token c;
  if (!expectWord(c, "'constraint'") || c.text != "constraint")
    return err(c.loc, "expected 'constraint'");
  if (!readConstraintRef(lex_, true, a.constraint, diags_)) // a name or number (Vocabulary.h)
    return false;
  op_.definition.push_back({true, static_cast<unsigned>(op_.attrs.size())});
  op_.attrs.push_back(std::move(a));
  return expectLineEnd();
}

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

static bool isPunctText(const std::string &s) {
  return s == "," || s == ":" || s == "->" || s == "=" || s == "(" || s == ")" || s == "[" ||
         s == "]" || s == "<" || s == ">";
}

bool BodyParser::formatElems(std::vector<FormatElem> &out, const char *closer, bool lineMode) {
  for (;;) {
    Token t = lex_.peek();
    if (t.kind == Token::Kind::End) {
      if (closer)
        return err(t.loc, std::string("expected '") + closer + "' to close the format group");
      return true;
    }
    if (t.kind == Token::Kind::Newline) {
      if (lineMode && !closer)
        return true;
      lex_.next();
      continue;
    }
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
      e.kind = isPunctText(t.text) ? FormatElem::Kind::Punct : FormatElem::Kind::Keyword;
      e.text = t.text;
      if (e.kind == FormatElem::Kind::Keyword && !isIdent(t.text))
        return err(t.loc, "'" + t.text + "' is neither punctuation nor a keyword");
      out.push_back(std::move(e));
      continue;
    }
    if (t.kind == Token::Kind::Punct) {
      if (!isPunctText(t.text))
        return err(t.loc, "'" + t.text + "' cannot stand in a format");
      e.kind = FormatElem::Kind::Punct;
      e.text = t.text;
      out.push_back(std::move(e));
      continue;
    }
    // A word: a directive, or else a keyword.
    const std::string &w = t.text;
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
          return err(kind.loc, "unknown kind of type '" + kind.text +
                                   "' (expected integer, float, vector, function, ptr or struct)");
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
      for (char c : body)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
          e.text.push_back(c);
    } else if (call && w == "cache-policy") {
      lex_.next();
      e.kind = FormatElem::Kind::CachePolicy;
      if (!valueRefs(e))
        return false;
      if (!expectPunct(")"))
        return false;
    } else if (call && w == "opt") {
      if (closer && std::string(closer) == ")")
        return err(t.loc, "optional groups do not nest");
      lex_.next();
      e.kind = FormatElem::Kind::OptionalGroup;
      if (!formatElems(e.children, ")", false))
        return false;
    } else {
      if (!isIdent(w))
        return err(t.loc, "'" + w + "' cannot be a keyword of a format");
      e.kind = FormatElem::Kind::Keyword;
      e.text = w;
    }
    out.push_back(std::move(e));
  }
}

bool BodyParser::statement(const Token &head) {
  const std::string &w = head.text;
  if (w == "operand" || w == "result") {
    Token name;
    if (!expectWord(name, "a value name") || !expectPunct(":"))
      return false;
    TypeConstraint c;
    if (!typeConstraint(c))
      return false;
    if (w == "operand") {
      op_.definition.push_back({false, static_cast<unsigned>(op_.operands.size())});
      op_.operands.push_back({name.text, c, head.loc});
      return expectLineEnd();
    }
    Result r{name.text, c, ResultClass::Type, head.loc};
    if (lex_.peek().isWord("as")) {
      lex_.next();
      Token k;
      if (!expectWord(k, "a result class"))
        return false;
      if (k.text == "integer")
        r.typedAs = ResultClass::Integer;
      else if (k.text == "float")
        r.typedAs = ResultClass::Float;
      else if (k.text == "vector")
        r.typedAs = ResultClass::Vector;
      else if (k.text == "struct")
        r.typedAs = ResultClass::Struct;
      else if (k.text == "ptr")
        r.typedAs = ResultClass::Pointer;
      else if (k.text == "type")
        r.typedAs = ResultClass::Type;
      else
        return err(k.loc, "expected 'type', 'integer', 'float', 'vector', 'struct' or 'ptr'");
    }
    op_.results.push_back(std::move(r));
    return expectLineEnd();
  }
  if (w == "attr")
    return attrStatement(head);
  if (w == "same-type") {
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
    if (names.size() < 2)
      return err(head.loc, "same-type needs at least two values");
    op_.sameType.push_back(std::move(names));
    return expectLineEnd();
  }
  if (w == "pure") {
    op_.pure = true;
    return expectLineEnd();
  }
  if (w == "arg-res-attrs") {
    op_.argResAttrs = true;
    return expectLineEnd();
  }
  if (w == "register-first") {
    op_.registerFirst = true;
    return expectLineEnd();
  }
  if (w == "effects") {
    op_.hasEffectsInterface = true;
    while (lex_.peek().kind == Token::Kind::Word) {
      Token e = lex_.next();
      if (e.text != "read" && e.text != "write")
        return err(e.loc, "expected 'read' or 'write'");
      Token n;
      if (!expectPunct("(") || !expectWord(n, "an operand name") || !expectPunct(")"))
        return false;
      op_.effects.push_back({e.text == "write", 0, n.text, n.loc});
    }
    return expectLineEnd();
  }
  if (w == "alias-analysis") {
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
    return expectLineEnd();
  }
  if (w == "builder") {
    if (!expectPunct("("))
      return false;
    ExtraBuilder b;
    b.loc = head.loc;
    SourceLoc start;
    if (!lex_.captureParens(b.params, start))
      return err(head.loc, "expected ')' closing the builder's parameters");
    b.params = trim(b.params);
    for (const std::string &p : splitArgs(b.params)) {
      size_t end = p.size();
      while (end > 0 && (std::isalnum(static_cast<unsigned char>(p[end - 1])) || p[end - 1] == '_'))
        --end;
      std::string name = p.substr(end);
      if (!isIdent(name) || end == 0)
        return err(head.loc, "builder parameter '" + p + "' needs a type and a name");
      b.paramNames.push_back(name);
    }
    op_.builders.push_back(std::move(b));
    return expectLineEnd();
  }
  if (w == "format") {
    if (op_.hasFormat)
      return err(head.loc, "the operation already has a format");
    op_.hasFormat = true;
    op_.format.clear();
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
  if (w == "use") {
    Token name;
    if (!expectWord(name, "a shape name"))
      return false;
    std::string args;
    if (lex_.peek().isPunct("(")) {
      lex_.next();
      SourceLoc start;
      if (!lex_.captureParens(args, start))
        return err(head.loc, "expected ')' closing the shape's arguments");
    }
    if (!expectLineEnd())
      return false;
    return instantiate(name.text, args, head.loc, op_, shapes_, diags_, depth_ + 1);
  }
  return err(head.loc, "unknown statement '" + w + "'");
}

bool substitute(const Shape &shape, const std::string &argsRaw, const SourceLoc &useLoc,
                std::string &out, Diagnostics &diags) {
  std::vector<std::string> args = splitArgs(argsRaw);
  std::map<std::string, std::string> bound;
  size_t positional = 0;
  for (const std::string &a : args) {
    size_t eq = a.find('=');
    if (eq != std::string::npos && isIdent(trim(a.substr(0, eq)))) {
      std::string key = trim(a.substr(0, eq));
      bool known = false;
      for (auto &p : shape.params)
        known |= p == key;
      if (!known) {
        diags.error(useLoc, "shape '" + shape.name + "' has no parameter '" + key + "'");
        return false;
      }
      bound[key] = unbrace(trim(a.substr(eq + 1)));
      continue;
    }
    if (positional >= shape.params.size()) {
      diags.error(useLoc, "too many arguments for shape '" + shape.name + "'");
      return false;
    }
    bound[shape.params[positional++]] = unbrace(a);
  }
  for (auto &p : shape.params)
    if (!bound.count(p)) {
      diags.error(useLoc, "shape '" + shape.name + "' needs an argument for '" + p + "'");
      return false;
    }
  out.clear();
  const std::string &b = shape.body;
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i] != '@') {
      out.push_back(b[i]);
      continue;
    }
    size_t j = i + 1;
    while (j < b.size() && (std::isalnum(static_cast<unsigned char>(b[j])) || b[j] == '_'))
      ++j;
    std::string key = b.substr(i + 1, j - i - 1);
    auto it = bound.find(key);
    if (it == bound.end()) {
      diags.error(useLoc, "shape '" + shape.name + "' uses '@" + key +
                              "', which is not one of "
                              "its parameters");
      return false;
    }
    out += it->second;
    i = j - 1;
  }
  return true;
}

bool instantiate(const std::string &shapeName, const std::string &argsRaw, const SourceLoc &useLoc,
                 Op &op, const ShapeMap &shapes, Diagnostics &diags, unsigned depth) {
  auto it = shapes.find(shapeName);
  if (it == shapes.end()) {
    diags.error(useLoc, "unknown shape '" + shapeName + "'");
    return false;
  }
  if (depth > 16) {
    diags.error(useLoc, "shapes nested too deeply (a shape uses itself?)");
    return false;
  }
  std::string text;
  if (!substitute(it->second, argsRaw, useLoc, text, diags))
    return false;
  diags.pushNote(useLoc, "in shape '" + shapeName + "' used here");
  Lexer lex(text, it->second.bodyLoc.file, it->second.bodyLoc.line, it->second.bodyLoc.col);
  BodyParser body(lex, op, shapes, diags, depth);
  bool ok = body.parse();
  diags.popNote();
  return ok;
}

bool readFile(const std::string &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// Reads a family's file, or (shapesOnly) a file of shared shapes that a family imports into its
// own map of shapes.
class FileParser {
public:
  FileParser(Lexer &lex, Family &family, Diagnostics &diags, ShapeMap &shapes,
             bool shapesOnly = false)
      : lex_(lex), family_(family), diags_(diags), shapes_(shapes), shapesOnly_(shapesOnly) {}
  bool parse();

private:
  bool shape(const Token &head);
  bool op(const Token &head);
  bool import(const Token &head);
  void skipLine() {
    for (Token t = lex_.peek(); t.kind != Token::Kind::End; t = lex_.peek()) {
      lex_.next();
      if (t.kind == Token::Kind::Newline)
        return;
    }
  }
  bool err(const SourceLoc &loc, const std::string &msg) {
    diags_.error(loc, msg);
    return false;
  }
  bool lineEnd() {
    Token t = lex_.peek();
    if (t.kind == Token::Kind::Newline || t.kind == Token::Kind::End)
      return true;
    return err(t.loc, "expected end of line");
  }

  Lexer &lex_;
  Family &family_;
  Diagnostics &diags_;
  ShapeMap &shapes_;
  bool shapesOnly_;
  bool sawBody_ = false; // a shape or an op has been read
  std::vector<std::string> imported_;
};

bool FileParser::parse() {
  bool ok = true;
  for (;;) {
    Token t = lex_.next();
    if (t.kind == Token::Kind::End)
      break;
    if (t.kind == Token::Kind::Newline)
      continue;
    bool good;
    if (shapesOnly_ && !t.isWord("shape")) {
      good = err(t.loc, t.kind == Token::Kind::Error
                            ? t.text
                            : "a file of shared shapes holds only 'shape' statements");
    } else if (t.isWord("import")) {
      good = import(t);
    } else if (t.isWord("family")) {
      Token n = lex_.next();
      good = n.kind == Token::Kind::Word && !family_.ops.size() && family_.name.empty();
      if (!good)
        err(n.loc, family_.name.empty() ? "expected the family name"
                                        : "a file defines exactly one family, before its ops");
      else if (!isIdent(n.text))
        good = err(n.loc, "'" + n.text + "' is not a family name");
      else
        family_.name = n.text;
      good = good && lineEnd();
    } else if (t.isWord("dialect")) {
      Token n = lex_.next();
      good = n.kind == Token::Kind::Word && isIdent(n.text) && family_.ops.empty();
      if (!good)
        err(n.loc, "expected a dialect namespace, before the first op");
      else
        family_.dialect = n.text;
      good = good && lineEnd();
    } else if (t.isWord("shape")) {
      good = shape(t);
    } else if (t.isWord("op")) {
      good = op(t);
    } else {
      good = err(t.loc, t.kind == Token::Kind::Error
                            ? t.text
                            : "expected 'family', 'import', 'dialect', 'shape' or 'op'");
    }
    if (!good) {
      ok = false;
      skipLine();
    }
  }
  // A file of shapes only (no family, no op) is one that families import.
  if (!shapesOnly_ && family_.name.empty() && ok && shapes_.empty())
    return err(lex_.here(), "the file names no family");
  return ok && diags_.errorCount() == 0;
}

bool FileParser::import(const Token &head) {
  Token name = lex_.next();
  if (name.kind != Token::Kind::Word || !isIdent(name.text))
    return err(name.loc, "expected the name of a file of shapes");
  if (family_.name.empty() || sawBody_)
    return err(head.loc, "'import' stands after 'family', before the first shape and op");
  for (const std::string &n : imported_)
    if (n == name.text)
      return err(name.loc, "'" + name.text + "' is imported twice");
  imported_.push_back(name.text);
  // NAME.ops beside the importing file.
  size_t slash = family_.file.find_last_of('/');
  std::string path =
      (slash == std::string::npos ? std::string() : family_.file.substr(0, slash + 1)) + name.text +
      ".ops";
  std::string text;
  if (!readFile(path, text))
    return err(name.loc, "cannot open the file of shapes '" + path + "'");
  if (!lineEnd())
    return false;
  Lexer lex(text, path);
  Family none;
  FileParser shapes(lex, none, diags_, shapes_, true);
  shapes.parse();
  return true; // Errors in the imported file are reported at its own lines.
}

bool FileParser::shape(const Token &head) {
  Token name = lex_.next();
  if (name.kind != Token::Kind::Word || !isIdent(name.text))
    return err(name.loc, "expected a shape name");
  sawBody_ = true;
  auto prior = shapes_.find(name.text);
  if (prior != shapes_.end())
    return err(name.loc, "shape '" + name.text + "' is already defined at " +
                             prior->second.nameLoc.file + ":" +
                             std::to_string(prior->second.nameLoc.line));
  Shape s;
  s.name = name.text;
  s.nameLoc = name.loc;
  Token t = lex_.next();
  if (t.isPunct("(")) {
    for (;;) {
      Token p = lex_.next();
      if (p.kind != Token::Kind::Word || !isIdent(p.text))
        return err(p.loc, "expected a parameter name");
      s.params.push_back(p.text);
      Token sep = lex_.next();
      if (sep.isPunct(")"))
        break;
      if (!sep.isPunct(","))
        return err(sep.loc, "expected ',' or ')'");
    }
    t = lex_.next();
  }
  if (!t.isPunct("{"))
    return err(t.loc, "expected '{' opening the shape's body");
  if (!lex_.captureBlock(s.body, s.bodyLoc))
    return err(head.loc, "the shape's body is not closed by '}'");
  shapes_[s.name] = std::move(s);
  return lineEnd();
}

bool FileParser::op(const Token &head) {
  if (family_.name.empty())
    return err(head.loc, "'family' must come before the first op");
  sawBody_ = true;
  Op op;
  op.loc = head.loc;
  Token cls = lex_.next();
  if (cls.kind != Token::Kind::Word || !isIdent(cls.text))
    return err(cls.loc, "expected the operation's class name");
  op.className = cls.text;
  Token name = lex_.next();
  if (name.kind != Token::Kind::String)
    return err(name.loc, "expected the operation's name as a quoted string");
  op.opName = name.text;
  bool ok = true;
  Token t = lex_.peek();
  if (t.isPunct(":")) {
    lex_.next();
    Token shapeName = lex_.next();
    if (shapeName.kind != Token::Kind::Word)
      return err(shapeName.loc, "expected a shape name");
    std::string args;
    if (lex_.peek().isPunct("(")) {
      lex_.next();
      SourceLoc start;
      if (!lex_.captureParens(args, start))
        return err(shapeName.loc, "expected ')' closing the shape's arguments");
    }
    ok = instantiate(shapeName.text, args, shapeName.loc, op, shapes_, diags_, 0) && ok;
    t = lex_.peek();
  }
  if (t.isPunct("{")) {
    lex_.next();
    std::string body;
    SourceLoc start;
    if (!lex_.captureBlock(body, start))
      return err(head.loc, "the operation's body is not closed by '}'");
    Lexer bodyLex(body, start.file, start.line, start.col);
    BodyParser bp(bodyLex, op, shapes_, diags_, 0);
    ok = bp.parse() && ok;
  }
  if (!lineEnd())
    return false;
  if (!ok)
    return true; // Errors are reported; keep reading the file.
  checkOp(op, family_.dialect, diags_);
  family_.ops.push_back(std::move(op));
  return true;
}

} // namespace

bool parseDefinitionText(const std::string &text, const std::string &path, Family &family,
                         Diagnostics &diags) {
  family.file = path;
  Lexer lex(text, path);
  ShapeMap shapes;
  FileParser p(lex, family, diags, shapes);
  return p.parse();
}

bool parseDefinitionFile(const std::string &path, Family &family, Diagnostics &diags) {
  std::string text;
  if (!readFile(path, text)) {
    diags.error({path, 0, 0}, "cannot open the file");
    return false;
  }
  return parseDefinitionText(text, path, family, diags);
}

} // namespace opgen

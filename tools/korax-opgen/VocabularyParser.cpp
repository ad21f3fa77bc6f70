// Reading the vocabulary rows: type constraints, attribute constraints and enumerations.
#include "VocabularyParser.h"

#include "CppRules.h"
#include "MirroredLists.h"
#include "NamespaceClashes.h"
#include "VocabularyEmitter.h"

namespace opgen {

namespace {

// The row words of the runtime's type shapes and elements (lib/dialect/Constraints.cpp).
struct ShapeWord {
  const char *word;
  const char *shape;
  bool elem;  // takes an element
  bool param; // takes a number (a length or an address space)
};
constexpr ShapeWord kShapes[] = {
    {"scalar", "Scalar", true, false},
    {"vector", "ZelkVector", true, false},
    {"scalar-or-vector", "ScalarOrZelkVector", true, false},
    {"fixed-vector", "FixedVector", true, true},
    {"pointer", "Pointer", false, true},
    {"any-pointer", "AnyPointer", false, false},
    {"zelk-compatible", "ZelkCompatible", false, false},
    {"i32-pair", "I32Pair", false, false},
};
constexpr std::pair<const char *, const char *> kElems[] = {
    {"i1", "I1"},
    {"i16", "I16"},
    {"i32", "I32"},
    {"i64", "I64"},
    {"f16", "F16"},
    {"bf16", "BF16"},
    {"f32", "F32"},
    {"f64", "F64"},
    {"integer", "AnyInteger"},
    {"zelk-float", "ZelkFloat"},
};

bool isDigits(const std::string &s, size_t max) {
  return !s.empty() && s.size() <= max && s.find_first_not_of("0123456789") == std::string::npos;
}

// A case value: decimal or 0x hex, at most 32 bits.
std::optional<uint32_t> parseValue(const std::string &s) {
  bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  std::string digits = hex ? s.substr(2) : s;
  const char *allowed = hex ? "0123456789abcdefABCDEF" : "0123456789";
  if (digits.empty() || digits.size() > (hex ? 8u : 10u) ||
      digits.find_first_not_of(allowed) != std::string::npos)
    return std::nullopt;
  unsigned long long v = std::stoull(digits, nullptr, hex ? 16 : 10);
  if (v > 0xffffffffull)
    return std::nullopt;
  return static_cast<uint32_t>(v);
}

class RowParser {
public:
  RowParser(const std::string &text, const std::string &path, Vocabulary &vocab, Diagnostics &diags)
      : lex_(text, path, diags), vocab_(vocab), diags_(diags) {}

  bool parse();

private:
  bool err(const SourceLoc &loc, const std::string &msg) {
    diags_.error(loc, msg);
    return false;
  }
  bool word(Token &t, const char *what) {
    t = lex_.next();
    if (t.kind != Token::Kind::Word)
      return err(t.loc, std::string("expected ") + what);
    return true;
  }
  bool punct(const char *p) {
    Token t = lex_.next();
    if (!t.isPunct(p))
      return err(t.loc, std::string("expected '") + p + "'");
    return true;
  }
  bool lineEnd() {
    Token t = lex_.next();
    if (t.kind != Token::Kind::Newline && t.kind != Token::Kind::End)
      return err(t.loc, "expected the end of the row");
    return true;
  }
  void skipLine() {
    for (Token t = lex_.next(); t.kind != Token::Kind::Newline && t.kind != Token::Kind::End;
         t = lex_.next()) {
    }
  }
  bool number(const Token &head, size_t count, unsigned &n);
  bool name(std::map<std::string, unsigned> &names, unsigned n, const Token &t);
  bool typeRow(const Token &head);
  bool attrRow(const Token &head);
  bool qualifiedName(std::string &out);
  bool enumHead(EnumRow &e, Token &m, bool &opened);
  void skipCases(bool opened);
  bool enumRow(const Token &head);
  void checkMnemonic(const Token &m, const std::string &name);
  bool enumCase(EnumRow &e);
  bool resolve();

  Lexer lex_;
  Vocabulary &vocab_;
  Diagnostics &diags_;
  // The enumerants of the cases of the enumeration being read, and their keywords (looked up
  // rather than compared with each case before, which grows with the square of the cases).
  std::map<std::string, std::string> enumerants_;
  // The mnemonics of the enumerations read so far, and their names.
  std::map<std::string, std::string> mnemonics_;
};

bool RowParser::parse() {
  bool ok = true;
  for (;;) {
    Token t = lex_.next();
    if (t.kind == Token::Kind::End)
      return resolve() && ok;
    if (t.kind == Token::Kind::Newline)
      continue;
    bool rowOk = t.isWord("type")   ? typeRow(t)
                 : t.isWord("attr") ? attrRow(t)
                 : t.isWord("enum") ? enumRow(t)
                                    : err(t.loc, "expected a 'type', 'attr' or 'enum' row");
    if (!rowOk) {
      ok = false;
      skipLine();
    }
  }
}

// The row's number, which must follow the rows before it.
bool RowParser::number(const Token &head, size_t count, unsigned &n) {
  Token t = lex_.next();
  if (t.kind != Token::Kind::Word || !isDigits(t.text, 9))
    return err(t.loc, "expected the constraint's number");
  n = static_cast<unsigned>(std::stoul(t.text));
  if (n != count + 1)
    return err(t.loc, head.text + " constraint " + quotedText(t.text) + " must be numbered " +
                          std::to_string(count + 1) + ", after the rows before it");
  return true;
}

bool RowParser::name(std::map<std::string, unsigned> &names, unsigned n, const Token &t) {
  if (isDigits(t.text, t.text.size()))
    return err(t.loc, "a constraint's name is not a number");
  if (!names.emplace(t.text, n).second)
    return err(t.loc, "the name '" + quotedText(t.text) + "' is already given to constraint " +
                          std::to_string(names[t.text]));
  return true;
}

bool RowParser::typeRow(const Token &head) {
  TypeConstraintRow row;
  row.loc = head.loc;
  if (!number(head, vocab_.types.size(), row.number))
    return false;
  Token t = lex_.next();
  if (t.kind == Token::Kind::Word) {
    if (!name(vocab_.typeNames, row.number, t))
      return false;
    row.name = t.text;
    t = lex_.next();
  }
  if (!t.isPunct(":"))
    return err(t.loc, "expected the constraint's name and ':'");
  Token shape;
  if (!word(shape, "a type shape"))
    return false;
  if (shape.text == "local") {
    if (!row.name.empty())
      return err(shape.loc, "a local number has no name: no shared function checks it");
    row.local = true;
  } else {
    if (row.name.empty())
      return err(shape.loc, "a shared type constraint needs a name");
    const ShapeWord *s = nullptr;
    for (const ShapeWord &w : kShapes)
      if (shape.text == w.word)
        s = &w;
    if (!s)
      return err(shape.loc, "unknown type shape '" + quotedText(shape.text) + "'");
    row.shape = s->shape;
    if (s->elem) {
      Token e;
      if (!word(e, "an element"))
        return false;
      for (const auto &[w, elem] : kElems)
        if (e.text == w)
          row.elem = elem;
      if (row.elem.empty())
        return err(e.loc, "unknown element '" + quotedText(e.text) + "'");
    }
    if (s->param) {
      Token p = lex_.next();
      if (p.kind != Token::Kind::Word || !isDigits(p.text, 9))
        return err(p.loc, "expected a length or an address space");
      row.param = static_cast<unsigned>(std::stoul(p.text));
    }
  }
  vocab_.types.push_back(std::move(row));
  return lineEnd();
}

// A C++ class name, qualified by '::' where it needs to be.
bool RowParser::qualifiedName(std::string &out) {
  Token t;
  if (!word(t, "a class name"))
    return false;
  out = t.text;
  for (;;) {
    // The name is written into the generated C++ as it stands.
    if (!isIdent(t.text))
      return err(t.loc, "'" + quotedText(t.text) + "' is not a C++ identifier");
    if (!lex_.peek().isPunct(":"))
      return true;
    lex_.next();
    if (!punct(":") || !word(t, "a class name"))
      return false;
    out += "::" + t.text;
  }
}

bool RowParser::attrRow(const Token &head) {
  using Test = AttrConstraintRow::Test;
  AttrConstraintRow row;
  row.loc = head.loc;
  Token n;
  if (!number(head, vocab_.attrs.size(), row.number) || !word(n, "the constraint's name") ||
      !name(vocab_.attrNames, row.number, n) || !punct(":"))
    return false;
  row.name = n.text;
  Token test;
  if (!word(test, "an attribute test"))
    return false;
  if (test.text == "integer") {
    row.test = Test::Integer;
    Token w = lex_.next();
    if (w.kind != Token::Kind::Word || !isDigits(w.text, 2))
      return err(w.loc, "expected a width");
    // The width is written into the generated C++ as it stands.
    if (writtenAsOctal(w.text))
      return err(w.loc, "the width '" + quotedText(w.text) +
                            "' is written with a leading zero, which C++ reads as octal");
    row.arg = w.text;
  } else if (test.text == "kind" || test.text == "array-of") {
    row.test = test.text == "kind" ? Test::Kind : Test::ArrayOf;
    if (!qualifiedName(row.arg))
      return false;
  } else if (test.text == "cache-policy" || test.text == "enum") {
    row.test = test.text == "enum" ? Test::Enum : Test::CachePolicy;
    // An enumeration; a cache policy lists one or more, separated by commas.
    for (;;) {
      Token e;
      if (!word(e, "an enumeration"))
        return false;
      row.enums.push_back(e.text);
      row.enumLocs.push_back(e.loc);
      if (row.test == Test::Enum || !lex_.peek().isPunct(","))
        break;
      lex_.next();
    }
    if (row.test == Test::Enum)
      row.arg = row.enums[0];
  } else {
    return err(test.loc, "unknown attribute test '" + quotedText(test.text) +
                             "' (expected integer, kind, array-of, cache-policy or enum)");
  }
  if (row.test != Test::Enum) {
    Token s = lex_.next();
    if (s.kind != Token::Kind::String)
      return err(s.loc, "expected the constraint's summary as a quoted string");
    row.summary = s.text;
    if (std::string why = unsafeText(s.text); !why.empty())
      return err(s.loc, "the summary " + why);
  }
  vocab_.attrs.push_back(std::move(row));
  return lineEnd();
}

// The row's line up to its '{': the name, the mnemonic, the kind, the options and the summary.
// `opened` tells whether its '{' was read, also when the line is refused.
bool RowParser::enumHead(EnumRow &e, Token &m, bool &opened) {
  Token n, kind;
  bool read = word(n, "the enumeration's name") && word(m, "its mnemonic") &&
              word(kind, "'plain' or 'bits'");
  opened = n.isPunct("{") || m.isPunct("{") || kind.isPunct("{");
  if (!read)
    return false;
  if (!isIdent(n.text))
    return err(n.loc, "'" + quotedText(n.text) + "' is not an enumeration name");
  // The names the enumeration gives the code in namespace vyra::KORAX, which every source of the
  // dialect sees, beside the ones the earlier rows give (a name given twice is reported as such
  // below). A refused name is reported once, and the row is read on, so that its cases are not
  // taken for rows.
  for (const EnumCodeName &cpp : enumCodeNames(n.text)) {
    std::string why = namespaceNameProblem(cpp.name, SeenBy::AllSources);
    if (why.empty() && !vocab_.findEnum(n.text))
      why = vocabularyNameProblem(cpp.name, vocab_, true);
    if (!why.empty()) {
      err(n.loc, "the enumeration's C++ name '" + quotedText(cpp.name) + "' " + why);
      break;
    }
  }
  if (!isIdent(m.text))
    return err(m.loc, "'" + quotedText(m.text) + "' is not a mnemonic");
  if (kind.text != "plain" && kind.text != "bits")
    return err(kind.loc, "expected 'plain' or 'bits'");
  e.name = n.text;
  e.mnemonic = m.text;
  e.bitSet = kind.text == "bits";
  Token t = lex_.next();
  for (; t.kind == Token::Kind::Word; t = lex_.next()) {
    if (t.text == "u16")
      e.width = 16;
    else if (t.text == "angled")
      e.angled = true;
    else
      return err(t.loc, "unknown option '" + quotedText(t.text) + "' (expected u16 or angled)");
  }
  if (t.kind != Token::Kind::String) {
    opened = t.isPunct("{");
    return err(t.loc, "expected the enumeration's summary as a quoted string");
  }
  e.summary = t.text;
  // The summary is a string of the generated C++ and, wrapped at its blanks, its comments.
  if (std::string why = unsafeText(t.text); !why.empty())
    return err(t.loc, "the summary " + why);
  for (size_t i = 0; i + 1 < t.text.size(); ++i)
    if (t.text[i] == '\\' && (t.text[i + 1] == ' ' || t.text[i + 1] == '\t'))
      return err(t.loc, "the summary ends a word in a backslash, which can continue a C++ comment");
  if (!punct("{"))
    return false;
  opened = !lex_.peek().isPunct("}"); // "{ }" closes on its line
  return lineEnd();
}

// A row refused before its cases is skipped to its closing brace, so that its cases are not read
// as rows and refused one by one.
void RowParser::skipCases(bool opened) {
  for (;;) {
    Token t = lex_.peek();
    if (t.kind == Token::Kind::End || (t.kind == Token::Kind::Newline && !opened))
      return;
    lex_.next();
    opened |= t.isPunct("{");
    if (opened && t.isPunct("}"))
      return;
  }
}

bool RowParser::enumRow(const Token &head) {
  EnumRow e;
  e.loc = head.loc;
  Token m;
  bool opened = false;
  if (!enumHead(e, m, opened)) {
    skipCases(opened);
    return false;
  }
  checkMnemonic(m, e.name);
  enumerants_.clear();
  // The row is read to its closing brace whatever its faults, each reported where it stands, so
  // that the row after it is read as written.
  for (;;) {
    Token c = lex_.peek();
    if (c.kind == Token::Kind::Newline) {
      lex_.next();
    } else if (c.isPunct("}")) {
      lex_.next();
      break;
    } else if (c.kind == Token::Kind::End) {
      return err(c.loc, "the enumeration '" + quotedText(e.name) + "' is not closed by '}'");
    } else if (!enumCase(e)) {
      skipLine();
    }
  }
  if (e.cases.empty())
    err(e.loc, "the enumeration '" + quotedText(e.name) + "' has no cases");
  if (!vocab_.enumNames.emplace(e.name, vocab_.enums.size()).second)
    return err(e.loc, "the enumeration '" + quotedText(e.name) + "' is defined twice");
  mnemonics_.emplace(e.mnemonic, e.name);
  vocab_.enums.push_back(std::move(e));
  return lineEnd();
}

// The dialect's attribute parser reads `#korax.MNEMONIC` as the first attribute of that
// mnemonic: one given twice would leave the later attribute unreadable. An enumeration defined
// twice is reported as that, not for its mnemonic too.
void RowParser::checkMnemonic(const Token &m, const std::string &name) {
  for (const HandWrittenAttr &h : handWrittenAttributes())
    if (m.text == h.mnemonic) {
      err(m.loc, "the mnemonic '" + quotedText(m.text) + "' is already given to the hand-written " +
                     "attribute '" + h.className + "': #korax." + quotedText(m.text) +
                     " would read as this enumeration");
      return;
    }
  if (auto prior = mnemonics_.find(m.text); prior != mnemonics_.end() && prior->second != name)
    err(m.loc, "the mnemonic '" + quotedText(m.text) + "' is already given to the enumeration '" +
                   quotedText(prior->second) + "', which #korax." + quotedText(m.text) +
                   " reads as");
}

bool RowParser::enumCase(EnumRow &e) {
  EnumCaseRow c;
  Token k, v;
  if (!word(k, "a keyword") || !punct("=") || !word(v, "a value"))
    return false;
  c.keyword = k.text;
  c.valueText = v.text;
  c.loc = k.loc;
  // The keyword names the C++ enumerant and the value is written as it stands.
  if (std::string why = identifierProblem(c.enumerant()); !why.empty())
    return err(k.loc, "the keyword '" + quotedText(k.text) + "' " + why);
  auto prior = enumerants_.find(c.enumerant());
  if (prior != enumerants_.end() && prior->second != c.keyword)
    return err(k.loc, "the keyword '" + quotedText(k.text) + "' gives the enumerant '" +
                          quotedText(c.enumerant()) + "', as the keyword '" +
                          quotedText(prior->second) + "' does");
  if (writtenAsOctal(v.text))
    return err(v.loc, "the value '" + quotedText(v.text) +
                          "' is written with a leading zero, which C++ reads as octal");
  std::optional<uint32_t> value = parseValue(v.text);
  if (!value || (e.width == 16 && *value > 0xffff))
    return err(v.loc, "'" + quotedText(v.text) + "' is not a value of " + std::to_string(e.width) +
                          " bits");
  c.value = *value;
  bool group = lex_.peek().isWord("group");
  if (group)
    lex_.next();
  if (!e.bitSet) {
    if (group)
      return err(k.loc, "a case of a plain enumeration is no group");
  } else if (c.value == 0) {
    if (c.keyword != "none" || group)
      return err(k.loc, "the zero case of a bit set is 'none'");
    c.kind = CaseKind::None;
  } else if (c.keyword == "none") {
    return err(k.loc, "'none' is the zero case of a bit set");
  } else {
    bool oneBit = (c.value & (c.value - 1)) == 0;
    c.kind = group || !oneBit ? CaseKind::Group : CaseKind::Bit;
  }
  if (prior != enumerants_.end())
    return err(k.loc, "the keyword '" + quotedText(c.keyword) + "' is already a case of " +
                          quotedText(e.name));
  enumerants_.emplace(c.enumerant(), c.keyword);
  e.cases.push_back(std::move(c));
  return lineEnd();
}

bool printedPolicy(const std::string &name) {
  for (const CachePolicyFamily &f : cachePolicyFamilies())
    if (name == f.enumName)
      return true;
  return false;
}

// "PreGfx12CachePolicy, Gfx942CachePolicy, ...".
std::string printedPolicies() {
  std::string out;
  for (const CachePolicyFamily &f : cachePolicyFamilies())
    out += (out.empty() ? "" : ", ") + std::string(f.enumName);
  return out;
}

// The enumerations the attribute constraints name.
bool RowParser::resolve() {
  bool ok = true;
  for (const AttrConstraintRow &a : vocab_.attrs)
    for (size_t i = 0; i < a.enums.size(); ++i) {
      const std::string &name = a.enums[i];
      const EnumRow *e = vocab_.findEnum(name);
      if (!e)
        ok = err(a.loc, "attribute constraint " + std::to_string(a.number) +
                            " names the unknown enumeration '" + quotedText(name) + "'");
      else if (a.test == AttrConstraintRow::Test::CachePolicy && !e->bitSet)
        ok = err(a.loc, "a cache policy is a bit set; '" + quotedText(name) + "' is plain");
      else if (a.test == AttrConstraintRow::Test::CachePolicy && !printedPolicy(name))
        ok = err(a.enumLocs[i],
                 "'" + quotedText(name) + "' is no bit set that printCachePolicy prints (" +
                     printedPolicies() + "): an operation's policy of it would print nothing");
    }
  return ok;
}

} // namespace

bool parseVocabularyText(const std::string &text, const std::string &path, Vocabulary &vocab,
                         Diagnostics &diags) {
  unsigned before = diags.errorCount();
  const std::string rows = withLineFeedEnds(text);
  RowParser(rows, path, vocab, diags).parse();
  return diags.errorCount() == before;
}

bool parseVocabularyFile(const std::string &path, Vocabulary &vocab, Diagnostics &diags) {
  std::string text;
  return readInputFile(path, text, diags) && parseVocabularyText(text, path, vocab, diags);
}

bool readConstraintRef(Lexer &lex, const Vocabulary &vocab, bool attribute, unsigned &number,
                       Diagnostics &diags) {
  const char *what = attribute ? "attribute" : "type";
  Token t = lex.next();
  if (t.kind != Token::Kind::Word) {
    diags.error(t.loc, std::string("expected a ") + what + " constraint's name or number");
    return false;
  }
  if (isDigits(t.text, 9)) {
    number = static_cast<unsigned>(std::stoul(t.text));
    return true;
  }
  const std::map<std::string, unsigned> &names = attribute ? vocab.attrNames : vocab.typeNames;
  auto it = names.find(t.text);
  if (it == names.end()) {
    // The nearest name of a row. An attribute's name near none, and no type constraint's
    // either, may be meant for an enumeration that has no rows yet.
    std::vector<std::string> words;
    for (const auto &[name, row] : names)
      words.push_back(name);
    std::string hint = nearestWordHint(t.text, words);
    if (hint.empty() && attribute && !vocab.typeNames.count(t.text))
      hint = "; a new enumeration needs an 'enum' row and an 'attr' row in "
             "lib/dialect/Vocabulary.ops";
    diags.error(t.loc, std::string("no ") + what + " constraint is named '" + quotedText(t.text) +
                           "'" + hint);
    return false;
  }
  number = it->second;
  return true;
}

} // namespace opgen

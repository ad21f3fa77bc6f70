// Reading a definition file: the file-level statements, imports of shared shapes, shape
// definitions and operation rows.
#include "Parser.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "BodyParser.h"
#include "Check.h"
#include "Lexer.h"
#include "NameRules.h"
#include "ShapeUses.h"

namespace opgen {

namespace {

// Reads a family's file, or (shapesOnly) a file of shared shapes that a family imports into its
// own map of shapes.
class FileParser {
public:
  // The references are kept, not copied, so the caller's objects must outlive the parser. `shapes`
  // comes apart from `family` so that the parser of an imported file can fill the importing
  // family's map while its own `family` is a throwaway.
  FileParser(Lexer &lex, const Vocabulary &vocab, Family &family, Diagnostics &diags,
             ShapeMap &shapes, bool shapesOnly = false)
      : lex_(lex), vocab_(vocab), family_(family), diags_(diags), shapes_(shapes),
        shapesOnly_(shapesOnly) {}
  // False when a statement was refused or when `diags_` holds any error, including those of
  // imported files and operation bodies, whose readers return true.
  bool parse();

private:
  // These three are entered with their keyword already consumed. False makes parse() skip the rest
  // of the line; true means that it may go on to the next statement from where the lexer stands.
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
  // Peeks, so that the newline stays for parse() to pass over and a stray token stays for
  // skipLine() to drop.
  bool lineEnd() {
    Token t = lex_.peek();
    if (t.kind == Token::Kind::Newline || t.kind == Token::Kind::End)
      return true;
    return err(t.loc, "expected end of line");
  }

  Lexer &lex_;
  const Vocabulary &vocab_;
  Family &family_;
  Diagnostics &diags_;
  ShapeMap &shapes_;
  bool shapesOnly_;
  bool sawBody_ = false; // a shape or an op has been read
  // Names join the list before their file is opened, so a second import of an unreadable file is
  // reported as a repeat.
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
    // This gate comes before the other keywords, so an imported file cannot import in turn:
    // imports go one level deep and cannot form a cycle. An Error token carries its message in its
    // text.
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
        good = err(n.loc, "'" + quotedText(n.text) + "' is not a family name");
      else {
        // The name is stored before its ending is judged. Were it left empty, each later op would
        // also be refused for lacking a family.
        family_.name = n.text;
        family_.nameLoc = n.loc;
        // The build names a family after its file without "Ops" (ZqOps.ops is the family Zq,
        // cmake/KoraxOpGen.cmake) and the family's files after it with "Ops" (ZqOps.h): a name
        // that ends in "Ops" would give files that the build does not ask for. Its rows are
        // still read, as the family's. The name to give instead has none of its "Ops" left.
        size_t base = n.text.size();
        // "ZqOpsOps" goes from 8 to 5 to 2 and leaves "Zq"; "Ops" alone goes to 0, and then no
        // other name is suggested. The test for 3 keeps the unsigned subtraction from wrapping.
        while (base >= 3 && n.text.compare(base - 3, 3, "Ops") == 0)
          base -= 3;
        std::string stem = n.text.substr(0, base);
        if (base != n.text.size())
          good = err(n.loc, "the family name '" + quotedText(n.text) +
                                "' ends in 'Ops', which the build drops from the file's name "
                                "and the family's files add back" +
                                (base == 0 ? std::string()
                                           : ": name the family '" + quotedText(stem) +
                                                 "' (its files are " + quotedText(stem + "Ops.h") +
                                                 " and " + quotedText(stem + "Ops.cpp") + ")"));
      }
      // A statement already refused is not also tested for its line end, which would add a second
      // error for the same line.
      good = good && lineEnd();
    } else if (t.isWord("dialect")) {
      Token n = lex_.next();
      // op() hands the dialect to checkOp as each op is read, so a later change would leave
      // earlier ops checked against another namespace. A second 'dialect' before the first op
      // replaces the first.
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
  // `ok` alone is not enough: op() and import() return true after errors they have already
  // reported, and the count catches those.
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
      return err(name.loc, "'" + quotedText(name.text) + "' is imported twice");
  imported_.push_back(name.text);
  // NAME.ops beside the importing file.
  size_t slash = family_.file.find_last_of('/');
  // From "defs/ZqOps.ops", importing `Common` gives "defs/Common.ops"; from a bare "ZqOps.ops" it
  // gives "Common.ops".
  std::string path =
      (slash == std::string::npos ? std::string() : family_.file.substr(0, slash + 1)) + name.text +
      ".ops";
  std::string text, reason;
  if (!readFile(path, text, &reason))
    return err(name.loc,
               "cannot open the file of shapes '" + quotedFileName(path) + "': " + reason);
  if (!lineEnd())
    return false;
  text = withLineFeedEnds(text);
  Lexer lex(text, path, diags_);
  // `none` only fills the constructor's parameter: with shapesOnly set, the statements that would
  // write to a family are refused. The shapes go to this parser's own map, so a name defined in
  // both files is reported as a duplicate.
  Family none;
  FileParser shapes(lex, vocab_, none, diags_, shapes_, true);
  shapes.parse();
  return true; // Errors in the imported file are reported at its own lines.
}

bool FileParser::shape(const Token &head) {
  Token name = lex_.next();
  if (name.kind != Token::Kind::Word || !isIdent(name.text))
    return err(name.loc, "expected a shape name");
  // Set before the duplicate check, so even a refused shape closes the place for imports.
  sawBody_ = true;
  auto prior = shapes_.find(name.text);
  if (prior != shapes_.end())
    return err(name.loc, "shape '" + quotedText(name.text) + "' is already defined at " +
                             lineText(prior->second.nameLoc));
  Shape s;
  s.name = name.text;
  s.nameLoc = name.loc;
  Token t = lex_.next();
  // The parameter list is optional, but "()" is refused, since a name must follow the opening
  // parenthesis.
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
  // The body is kept as text with its starting place and is not parsed here; a mistake inside it
  // does not show until an op uses the shape.
  if (!lex_.captureBlock(s.body, s.bodyLoc))
    return err(head.loc, "the shape's body is not closed by '}'");
  // std::move is only a cast, so `s.name` is still whole when it is used as the key. The shape is
  // stored before the line end is tested, so trailing text does not make later uses of it fail
  // too.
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
  op.nameLoc = name.loc;
  op.nameHeldRefusedByte = name.heldRefusedByte;
  bool ok = true;
  Token t = lex_.peek();
  if (t.isPunct(":")) {
    lex_.next();
    Token shapeName = lex_.next();
    if (shapeName.kind != Token::Kind::Word)
      return err(shapeName.loc, "expected a shape name");
    PlacedText args;
    if (lex_.peek().isPunct("(")) {
      lex_.next();
      if (!lex_.captureParens(args))
        return err(shapeName.loc, "expected ')' closing the shape's arguments");
    }
    // The shape is applied before the op's own body, which therefore works on an op the shape has
    // already filled. A failure does not return at once: the body is still read, which reports its
    // errors and moves the lexer past the block.
    ok = instantiate(shapeName.text, args, shapeName.loc, op, shapes_, vocab_, diags_, 0) && ok;
    t = lex_.peek();
  }
  if (t.isPunct("{")) {
    lex_.next();
    std::string body;
    SourceLoc start;
    if (!lex_.captureBlock(body, start))
      return err(head.loc, "the operation's body is not closed by '}'");
    // The second lexer starts at the body's place in the file, so its errors carry the file's
    // lines and columns rather than the fragment's.
    Lexer bodyLex(body, start.file, diags_, start.line, start.col);
    BodyParser bp(bodyLex, op, shapes_, vocab_, diags_, 0);
    ok = bp.parse() && ok;
  }
  if (!lineEnd())
    return false;
  if (!ok)
    return true; // Errors are reported; keep reading the file.
  // Reached only by ops whose shape and body were read without failure, so a half-filled op is
  // neither checked nor stored. An op that checkOp reports on is still stored, and takes part in
  // checkFamilyNames.
  checkOp(op, family_.dialect, vocab_, diags_);
  family_.ops.push_back(std::move(op));
  return true;
}

// The family's description (the comment lines the file opens with), which its public header
// writes as C++ comments: no line may continue its comment onto the next or end it early.
bool checkDescription(const std::string &text, const std::string &path, Diagnostics &diags) {
  bool ok = true;
  unsigned line = 1;
  // Each `l` begins with '#', so `last` below is a valid index. A final line without a newline
  // ends at the text's size, and the next `start` lies past it.
  for (size_t start = 0; start < text.size() && text[start] == '#'; ++line) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string l = text.substr(start, end - start);
    start = end + 1;
    size_t cr = l.find('\r'), last = l.find_last_not_of(" \t");
    // Trailing blanks are passed over because some compilers still join lines when blanks follow
    // the backslash. The trigraph for a backslash counts as well: in "# a\?\?/" `last` is 5 and
    // the splice is 3, reported as column 4. The literal escapes its question marks so as not to
    // be a trigraph itself.
    size_t splice = l[last] == '\\'                                     ? last
                    : last >= 2 && l.compare(last - 2, 3, "\?\?/") == 0 ? last - 2
                                                                        : std::string::npos;
    if (cr == std::string::npos && splice == std::string::npos)
      continue;
    // npos is the largest size_t, so the minimum is the one that was found, or the earlier of the
    // two; a line gets one error.
    size_t at = std::min(cr, splice);
    diags.error({path, line, static_cast<unsigned>(at + 1)},
                std::string("the family's description ") +
                    (at == cr ? "holds a carriage return, which ends a line of C++"
                              : "ends its line in a backslash, which continues a C++ comment"));
    ok = false;
  }
  return ok;
}

} // namespace

bool parseDefinitionText(const std::string &written, const std::string &path,
                         const Vocabulary &vocab, Family &family, Diagnostics &diags) {
  const std::string text = withLineFeedEnds(written);
  // Set before parsing, because import() looks for its files beside this path.
  family.file = path;
  std::istringstream lines(text);
  // Stops at the first line without '#'. "# Text" and "#Text" both give "Text", and a lone "#"
  // gives an empty line.
  for (std::string line; std::getline(lines, line) && line.rfind('#', 0) == 0;)
    family.description.push_back(line.substr(line.rfind("# ", 0) == 0 ? 2 : 1));
  Lexer lex(text, path, diags);
  ShapeMap shapes;
  FileParser p(lex, vocab, family, diags, shapes);
  bool ok = p.parse();
  // What the family's names write side by side; a file of shapes only writes nothing.
  if (!family.name.empty())
    ok = checkDescription(text, path, diags) && ok;
  // The check is the left operand so that it runs even after a failed parse, over the ops that
  // were stored, and name clashes are reported in the same run.
  return checkFamilyNames(family, vocab, diags) && ok;
}

bool parseDefinitionFile(const std::string &path, const Vocabulary &vocab, Family &family,
                         Diagnostics &diags) {
  std::string text;
  // A file that cannot be read gives false with `family` left untouched.
  return readInputFile(path, text, diags) && parseDefinitionText(text, path, vocab, family, diags);
}

} // namespace opgen

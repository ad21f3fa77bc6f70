// Shape uses: binding a use's arguments to the shape's parameters, substituting them into the
// shape's body and reading the body into the operation.
#include "ShapeUses.h"

#include <cctype>
#include <string>
#include <vector>

#include "BodyParser.h"
#include "Diagnostics.h"
#include "Lexer.h"
#include "SplitText.h"

namespace opgen {

// A shape argument written in braces (so that it may hold commas) stands for the text inside.
static PlacedText unbrace(const PlacedText &arg) {
  const std::string &s = arg.text();
  if (s.size() < 2 || s.front() != '{' || s.back() != '}')
    return arg;
  int depth = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    depth += s[i] == '{' ? 1 : s[i] == '}' ? -1 : 0;
    if (depth == 0)
      return arg; // The first brace closes before the end: "{a} x {b}".
  }
  return trimmed(slice(arg, 1, s.size() - 1));
}

// Writes the shape's body with its arguments substituted into `out`. It stops once the text is
// longer than `room`, which the caller refuses: an argument used several times over can make
// the text far larger than the file.
static bool substitute(const Shape &shape, const PlacedText &argsRaw, const SourceLoc &useLoc,
                       size_t room, PlacedText &out, Diagnostics &diags) {
  std::vector<PlacedText> args = splitArgs(argsRaw);
  std::map<std::string, PlacedText> bound;
  size_t positional = 0;
  for (const PlacedText &a : args) {
    size_t eq = a.text().find('=');
    if (eq != std::string::npos && isIdent(trim(a.text().substr(0, eq)))) {
      std::string key = trim(a.text().substr(0, eq));
      bool known = false;
      for (auto &p : shape.params)
        known |= p == key;
      if (!known) {
        diags.error(useLoc, "shape '" + quotedText(shape.name) + "' has no parameter '" +
                                quotedText(key) + "'");
        return false;
      }
      bound[key] = unbrace(trimmed(slice(a, eq + 1, a.text().size())));
      continue;
    }
    if (positional >= shape.params.size()) {
      diags.error(useLoc, "too many arguments for shape '" + quotedText(shape.name) + "'");
      return false;
    }
    bound[shape.params[positional++]] = unbrace(a);
  }
  for (auto &p : shape.params)
    if (!bound.count(p)) {
      diags.error(useLoc, "shape '" + quotedText(shape.name) + "' needs an argument for '" +
                              quotedText(p) + "'");
      return false;
    }
  const std::string &b = shape.body;
  const SourceLoc &at = shape.bodyLoc;
  PlacedReader body(b, {std::make_shared<const std::string>(at.file), at.line, at.col});
  out = PlacedText(body.place());
  while (!body.atEnd()) {
    if (body.at() != '@') {
      out.push(body.at(), body.place());
      body.advance();
      continue;
    }
    size_t i = body.pos(), j = i + 1;
    while (j < b.size() && (std::isalnum(static_cast<unsigned char>(b[j])) || b[j] == '_'))
      ++j;
    std::string key = b.substr(i + 1, j - i - 1);
    auto it = bound.find(key);
    if (it == bound.end()) {
      diags.error(useLoc, "shape '" + quotedText(shape.name) + "' uses '@" + quotedText(key) +
                              "', which is not one of "
                              "its parameters");
      return false;
    }
    // The argument's bytes keep their places, on the row that wrote them.
    out.append(it->second);
    if (out.text().size() > room)
      return true;
    while (body.pos() < j)
      body.advance();
  }
  return true;
}

// The words, strings and punctuation of a text; comments and line ends are none. What the
// lexer finds amiss is reported where the text is read, not here.
static size_t tokenCount(const std::string &text) {
  Diagnostics unreported;
  Lexer lex(text, "", unreported);
  size_t count = 0;
  for (Token t = lex.next(); t.kind != Token::Kind::End; t = lex.next())
    count += t.kind != Token::Kind::Newline;
  return count;
}

bool instantiate(const std::string &shapeName, const PlacedText &argsRaw, const SourceLoc &useLoc,
                 Op &op, ShapeMap &shapes, const Vocabulary &vocab, Diagnostics &diags,
                 unsigned depth) {
  if (shapes.exhausted)
    return false; // Reported at the use that crossed the bound.
  bool outermost = diags.trail().empty();
  if (outermost)
    shapes.messagesCounted = diags.text().size(); // Messages outside uses cost the uses nothing.
  auto it = shapes.find(shapeName);
  if (it == shapes.end()) {
    std::vector<std::string> names;
    for (const auto &[name, shape] : shapes)
      names.push_back(name);
    diags.error(useLoc, "unknown shape '" + quotedText(shapeName) + "'" +
                            nearestWordHint(shapeName, names));
    return false;
  }
  if (depth > 16) {
    diags.error(useLoc, "shapes nested too deeply (a shape uses itself?)");
    // The shapes around would repeat the error once for each of their uses.
    shapes.unwinding = true;
    return false;
  }
  auto crossed = [&](size_t bound, const char *unit) {
    diags.error(useLoc, "shape '" + quotedText(shapeName) + "' expands past the " +
                            std::to_string(bound) + " " + unit +
                            " that the shape uses of a file may expand to");
    shapes.exhausted = true;
    return false;
  };
  PlacedText text;
  size_t room = shapes.withinBound(diags) ? kShapeExpansionBound - shapes.spent : 0;
  if (!substitute(it->second, argsRaw, useLoc, room, text, diags))
    return false;
  if (text.text().size() > room)
    return crossed(kShapeExpansionBound, "bytes");
  shapes.spent += text.text().size();
  // Counted before the text is read: a statement of one-character tokens, a long format say,
  // would hold far more than its text in the operation before the next statement is reached.
  shapes.tokens += tokenCount(text.text());
  if (shapes.tokens > kShapeTokenBound)
    return crossed(kShapeTokenBound, "tokens");
  diags.pushNote(useLoc, "in shape '" + quotedText(shapeName) + "' used here");
  Lexer lex(text, diags);
  BodyParser body(lex, op, shapes, vocab, diags, depth);
  bool ok = body.parse();
  diags.popNote();
  // The messages reported while reading the body may have taken the file past the bound.
  if (!shapes.exhausted && !shapes.withinBound(diags))
    return crossed(kShapeExpansionBound, "bytes");
  if (outermost)
    shapes.unwinding = false; // The row's other statements are read.
  return ok;
}

} // namespace opgen

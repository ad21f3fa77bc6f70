// Shape uses: binding a use's arguments to the shape's parameters, substituting them into the
// shape's body and reading the body into the operation.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "BodyParser.h"
#include "Diagnostics.h"
#include "Lexer.h"

namespace opgen {

// The bounds of `s` without the blanks and line ends around it (empty at its end).
static std::pair<size_t, size_t> trimmedBounds(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return {s.size(), s.size()};
  return {b, s.find_last_not_of(" \t\r\n") + 1};
}

std::string trim(const std::string &s) {
  auto [b, e] = trimmedBounds(s);
  return s.substr(b, e - b);
}

// The bytes [b, e) of `t`, at their places.
static PlacedText slice(const PlacedText &t, size_t b, size_t e) {
  PlacedReader r(t);
  while (r.pos() < b)
    r.advance();
  PlacedText out(r.place());
  for (; r.pos() < e; r.advance())
    out.push(r.at(), r.place());
  return out;
}

static PlacedText trimmed(const PlacedText &t) {
  auto [b, e] = trimmedBounds(t.text());
  return slice(t, b, e);
}

std::vector<PlacedText> splitArgs(const PlacedText &raw) {
  std::vector<PlacedText> out;
  PlacedText cur(raw.start());
  int depth = 0;
  for (PlacedReader r(raw); !r.atEnd(); r.advance()) {
    char c = r.at();
    if (c == '\\' && r.at(1) == '\n') {
      cur.push(' ', r.place()); // A line continuation inside the arguments is a blank.
      r.advance();
      continue;
    }
    bool arrow = c == '>' && r.pos() > 0 && raw.text()[r.pos() - 1] == '-';
    if (c == '(' || c == '<' || c == '[' || c == '{')
      ++depth;
    if (c == ')' || (c == '>' && !arrow) || c == ']' || c == '}')
      --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trimmed(cur));
      TextPlace next = r.place();
      next.step(c);
      cur = PlacedText(next);
      continue;
    }
    cur.push(c, r.place());
  }
  if (!trim(cur.text()).empty() || !out.empty())
    out.push_back(trimmed(cur));
  return out;
}

// The arguments' texts alone, split as a use's are.
std::vector<std::string> splitArgs(const std::string &raw) {
  PlacedText placed;
  for (PlacedReader r(raw, {}); !r.atEnd(); r.advance())
    placed.push(r.at(), r.place());
  std::vector<std::string> out;
  for (const PlacedText &a : splitArgs(placed))
    out.push_back(a.text());
  return out;
}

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

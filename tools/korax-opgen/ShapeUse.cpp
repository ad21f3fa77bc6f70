// Shape instantiation: binding a use's arguments to the shape's parameters, substituting them
// into the shape's body and reading the body into the operation.
#include <cctype>

#include "ParserImpl.h"

namespace opgen {

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos)
    return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> splitArgs(const std::string &raw) {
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

// Writes the shape's body with its arguments substituted into `out`. It stops once the text is
// longer than `room`, which the caller refuses: an argument used several times over can make
// the text far larger than the file.
static bool substitute(const Shape &shape, const std::string &argsRaw, const SourceLoc &useLoc,
                       size_t room, std::string &out, Diagnostics &diags) {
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
    if (out.size() > room)
      return true;
    i = j - 1;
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

bool instantiate(const std::string &shapeName, const std::string &argsRaw, const SourceLoc &useLoc,
                 Op &op, ShapeMap &shapes, const Vocabulary &vocab, Diagnostics &diags,
                 unsigned depth) {
  if (shapes.exhausted)
    return false; // Reported at the use that crossed the bound.
  bool outermost = diags.trail().empty();
  if (outermost)
    shapes.messagesCounted = diags.text().size(); // Messages outside uses cost the uses nothing.
  auto it = shapes.find(shapeName);
  if (it == shapes.end()) {
    diags.error(useLoc, "unknown shape '" + shapeName + "'");
    return false;
  }
  if (depth > 16) {
    diags.error(useLoc, "shapes nested too deeply (a shape uses itself?)");
    // The shapes around would repeat the error once for each of their uses.
    shapes.unwinding = true;
    return false;
  }
  auto crossed = [&](size_t bound, const char *unit) {
    diags.error(useLoc, "shape '" + shapeName + "' expands past the " + std::to_string(bound) +
                            " " + unit + " that the shape uses of a file may expand to");
    shapes.exhausted = true;
    return false;
  };
  std::string text;
  size_t room = shapes.withinBound(diags) ? kShapeExpansionBound - shapes.spent : 0;
  if (!substitute(it->second, argsRaw, useLoc, room, text, diags))
    return false;
  if (text.size() > room)
    return crossed(kShapeExpansionBound, "bytes");
  shapes.spent += text.size();
  // Counted before the text is read: a statement of one-character tokens, a long format say,
  // would hold far more than its text in the operation before the next statement is reached.
  shapes.tokens += tokenCount(text);
  if (shapes.tokens > kShapeTokenBound)
    return crossed(kShapeTokenBound, "tokens");
  diags.pushNote(useLoc, "in shape '" + shapeName + "' used here");
  Lexer lex(text, it->second.bodyLoc.file, diags, it->second.bodyLoc.line, it->second.bodyLoc.col);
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

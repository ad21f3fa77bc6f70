// Splitting text: argument lists at their top-level commas, lists of names at their blanks.
#include "SplitText.h"

#include <cstring>
#include <utility>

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
PlacedText slice(const PlacedText &t, size_t b, size_t e) {
  PlacedReader r(t);
  while (r.pos() < b)
    r.advance();
  PlacedText out(r.place());
  for (; r.pos() < e; r.advance())
    out.push(r.at(), r.place());
  return out;
}

PlacedText trimmed(const PlacedText &t) {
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

std::vector<std::string> words(const char *list) {
  std::vector<std::string> out;
  for (const char *p = list; *p;) {
    const char *end = std::strchr(p, ' ');
    end = end ? end : p + std::strlen(p);
    out.emplace_back(p, end);
    p = *end ? end + 1 : end;
  }
  return out;
}

} // namespace opgen

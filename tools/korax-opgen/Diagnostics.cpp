// The messages of the generator and the reading of its input files.
#include "Diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vyra/IR/QuotedInputLimit.h"
#include "zelk/raw_ostream.h"

namespace opgen {

std::string lineText(const SourceLoc &loc) {
  return quotedFileName(loc.file) + ":" + std::to_string(loc.line);
}

static std::string locText(const SourceLoc &loc) {
  return lineText(loc) + ":" + std::to_string(loc.col);
}

void Diagnostics::error(const SourceLoc &loc, const std::string &msg, const SourceTrail &trail) {
  ++errors_;
  text_ += locText(loc) + ": error: " + msg + "\n";
  // pushNote appends, so the last note is the innermost one; walking backwards prints the notes
  // from the innermost outwards.
  for (auto it = trail.rbegin(); it != trail.rend(); ++it)
    text_ += locText(it->loc) + ": note: " + it->msg + "\n";
}

// The edits from `a` to `b`, adjacent letters swapped counting as one; past `most`, most + 1.
static size_t editDistance(const std::string &a, const std::string &b, size_t most) {
  // The difference in length is a lower bound of the distance, so hopeless pairs skip the table.
  // The larger size is on the left of each subtraction because size_t would wrap.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most)
    return most + 1;
  auto same = [](char x, char y) {
    return x == y || (x == '_' && y == '-') || (x == '-' && y == '_');
  };
  // Three rows of the table: the one before the last, the last, and the one being filled.
  std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    last[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t d =
          std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // The swap costs one edit on top of the state two letters back in both words, which is why a
      // third row is kept: `adn` to `and` is 1 here, not 2.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d = std::min(d, before[j - 2] + 1);
      row[j] = d;
    }
    // After the two swaps `before` and `last` have each moved on by one row, and `row` holds the
    // oldest one, which the next round overwrites.
    before.swap(last);
    last.swap(row);
  }
  return std::min(last[b.size()], most + 1);
}

std::string nearestWordHint(const std::string &word, const std::vector<std::string> &words,
                            const char *listed, size_t listAtMost) {
  const std::string *nearest = nullptr;
  size_t best = 3;
  for (const std::string &w : words) {
    size_t d = editDistance(word, w, 2);
    // Starting `best` at 3 admits distances up to 2, and the strict comparison keeps the first of
    // equally near words. The second test stops a hint that would replace the whole word: `ab`
    // gets none at distance 2.
    if (d < best && d < word.size()) {
      best = d;
      nearest = &w;
    }
  }
  if (nearest)
    return "; did you mean '" + quotedText(*nearest) + "'?";
  if (!listed || words.size() > listAtMost)
    return "";
  std::string out = std::string("; ") + listed + ": ";
  for (size_t i = 0; i < words.size(); ++i)
    out += (i ? ", " : "") + quotedText(words[i]);
  return out;
}

std::string quotedFileName(const std::string &name) {
  std::string out;
  zelk::raw_string_ostream os(out);
  zelk::writeEscaped(os, name, zelk::EscapeStyle::Message);
  return out;
}

std::string quotedText(const std::string &text) {
  std::string out;
  zelk::raw_string_ostream os(out);
  zelk::writeEscapedCut(os, text, vyra::kQuotedInputLimit, zelk::EscapeStyle::Message);
  return out;
}

bool readFile(const std::string &path, std::string &text, std::string *reason) {
  std::FILE *in = std::fopen(path.c_str(), "rb");
  if (!in) {
    if (reason)
      *reason = std::strerror(errno);
    return false;
  }
  // A read that fails (a directory opens, but does not read) is no empty file.
  text.clear();
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
    text.append(buf, n);
  bool failed = std::ferror(in);
  // errno is saved before fclose, which may change it.
  int error = errno;
  std::fclose(in);
  if (failed && reason)
    *reason = std::strerror(error ? error : EIO);
  return !failed;
}

bool readInputFile(const std::string &path, std::string &text, Diagnostics &diags) {
  std::string reason;
  if (readFile(path, text, &reason))
    return true;
  diags.error({path, 0, 0}, "cannot open the file: " + reason);
  return false;
}

std::string withLineFeedEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n')
      out.push_back(text[i]);
  return out;
}

} // namespace opgen

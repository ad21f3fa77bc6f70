// The messages of the generator and the reading of its input files.
#include "Diagnostics.h"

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
  for (auto it = trail.rbegin(); it != trail.rend(); ++it)
    text_ += locText(it->loc) + ": note: " + it->msg + "\n";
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

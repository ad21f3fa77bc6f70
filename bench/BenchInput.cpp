/*
 * Turns a directory of .kir files into one large text. loadCorpus appends the kept lines of the
 * files to the caller's vector as chunks; replicate then walks that vector repeatedly, passing
 * each chunk through appendRenamed with the copy number so that unquoted names differ between
 * copies. A successful load has to come first, because replicate needs some text to repeat.
 */
#include "BenchInput.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace korax::bench {

std::string defaultCorpusDir() { return KORAX_CORPUS_DIR; }

namespace {

bool isSplitLine(std::string_view line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos || line.substr(b, 8) != "// -----")
    return false;
  return line.substr(b + 8).find_first_not_of("- \t\r") == std::string_view::npos;
}

bool isCommentOrBlank(std::string_view line) {
  size_t b = line.find_first_not_of(" \t\r");
  return b == std::string_view::npos || line.substr(b, 2) == "//";
}

bool isSymbolChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.';
}

// Appends `chunk` to `out` with "_<copy>" after every bare symbol name outside string literals.
void appendRenamed(std::string &out, std::string_view chunk, size_t copy) {
  // For copy 3, `@foo.bar(` becomes `@foo.bar_3(`, while a quoted name such as `@"foo"` stays as
  // it is.
  std::string suffix = "_" + std::to_string(copy);
  bool inString = false;
  for (size_t i = 0; i < chunk.size(); ++i) {
    char c = chunk[i];
    out += c;
    if (inString) {
      // The character after a backslash is copied with it, so an escaped quote does not end the
      // string.
      if (c == '\\' && i + 1 < chunk.size())
        out += chunk[++i];
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
      continue;
    }
    if (c != '@' || i + 1 >= chunk.size() || !isSymbolChar(chunk[i + 1]))
      continue;
    while (i + 1 < chunk.size() && isSymbolChar(chunk[i + 1]))
      out += chunk[++i];
    out += suffix;
  }
}

} // namespace

bool loadCorpus(const std::string &dir, std::vector<std::string> &chunks) {
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto &entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".kir")
      files.push_back(entry.path());
  // When the directory cannot be opened, the iterator equals the end iterator and the loop above
  // runs zero times, so only `ec` reveals the failure.
  if (ec) {
    std::fprintf(stderr, "cannot read the corpus directory '%s': %s\n", dir.c_str(),
                 ec.message().c_str());
    return false;
  }
  // Directory iteration order is unspecified; sorting keeps the generated text the same from run
  // to run.
  std::sort(files.begin(), files.end());
  for (const auto &path : files) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    std::string chunk;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      size_t next = end == std::string::npos ? text.size() : end + 1;
      std::string_view line(text.data() + pos, next - pos);
      if (isSplitLine(line)) {
        if (!chunk.empty())
          chunks.push_back(std::move(chunk));
        chunk.clear();
      } else if (!isCommentOrBlank(line)) {
        chunk.append(line);
        if (chunk.back() != '\n')
          chunk += '\n';
      }
      pos = next;
    }
    if (!chunk.empty())
      chunks.push_back(std::move(chunk));
  }
  if (chunks.empty()) {
    std::fprintf(stderr, "no operations in the corpus directory '%s'\n", dir.c_str());
    return false;
  }
  return true;
}

std::string replicate(const std::vector<std::string> &chunks, size_t minBytes) {
  std::string out;
  size_t perCopy = 0;
  for (const std::string &c : chunks)
    perCopy += c.size();
  out.reserve(minBytes + 2 * perCopy);
  // The size is tested only between whole copies: with 400 bytes of chunks and `minBytes` 1000,
  // copies 0, 1 and 2 are written, giving 1200 bytes plus suffixes. Chunks without any text would
  // keep this loop from ending.
  for (size_t copy = 0; out.size() < minBytes; ++copy)
    for (const std::string &c : chunks)
      appendRenamed(out, c, copy);
  return out;
}

} // namespace korax::bench

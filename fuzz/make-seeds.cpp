// Makes the fuzzers' seed corpora from IR test files: every chunk of every file (split at
// `// -----` lines) becomes a text seed, and every chunk that parses (verified or not) is also
// written as bytecode, a seed for the bytecode reader.
//
//   korax-fuzz-seeds TEXT_DIR BYTECODE_DIR FILE...
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCommon.h"
#include "vyra/IR/Parser.h"
#include "zelk/Hashing.h"

namespace {

bool isSplitLine(std::string_view line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos || line.substr(b, 8) != "// -----")
    return false;
  return line.substr(b + 8).find_first_not_of("- \t\r\n") == std::string_view::npos;
}

std::vector<std::string> splitChunks(const std::string &text) {
  std::vector<std::string> chunks(1);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + pos, next - pos);
    if (isSplitLine(line))
      chunks.emplace_back();
    else
      chunks.back().append(line);
    pos = next;
  }
  return chunks;
}

// Writes `data` to DIR/<hash of data>; false on an I/O error.
bool writeSeed(const std::string &dir, const std::string &data) {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(zelk::xxh3_64bits(data)));
  std::ofstream out(dir + "/" + name, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s TEXT_DIR BYTECODE_DIR FILE...\n", argv[0]);
    return 1;
  }
  std::string textDir = argv[1], bytecodeDir = argv[2];
  std::set<std::string> seen;
  unsigned texts = 0, bytecodes = 0;
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read '%s'\n", argv[0], argv[i]);
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    for (const std::string &chunk : splitChunks(ss.str())) {
      if (chunk.find_first_not_of(" \t\r\n") == std::string::npos || !seen.insert(chunk).second)
        continue;
      if (!writeSeed(textDir, chunk))
        return 1;
      ++texts;
      korax::fuzz::FuzzContext fc;
      vyra::ParserConfig config;
      config.verifyAfterParse = false;
      vyra::OwningOpRef<vyra::ModuleOp> module =
          vyra::parseSourceString(chunk, &fc.context, "seed", config);
      std::string bytes;
      if (module && korax::fuzz::writeBytecode(module.get(), bytes)) {
        if (!writeSeed(bytecodeDir, bytes))
          return 1;
        ++bytecodes;
      }
    }
  }
  std::printf("%u text seeds in %s, %u bytecode seeds in %s\n", texts, textDir.c_str(), bytecodes,
              bytecodeDir.c_str());
  return 0;
}

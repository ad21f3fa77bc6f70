// Checks the all-operations corpus: every operation the korax dialect registers must occur in
// one of the given files, and every inherent attribute of an operation must hold a value other
// than its default (other than absent, for attributes without one) on at least one instance. Each
// file must also carry a `// ROUNDTRIP:` line, so that the IR test of the file checks the exact
// round trip through text, the generic form and bytecode.
//
//   korax-corpus-check FILE...
//
// Prints what is missing and exits with 1; exits with 0 when the corpus is complete.
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "korax/KORAXDialect.h"
#include "vyra/IR/Operation.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/ZELK/ZELKDialect.h"

namespace {

bool readFile(const char *path, std::string &out) {
  FILE *f = std::fopen(path, "rb");
  if (!f)
    return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool isSplitLine(std::string_view line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos || line.substr(b, 8) != "// -----")
    return false;
  return line.substr(b + 8).find_first_not_of("- \t\r") == std::string_view::npos;
}

// The file's chunks (split at `// -----` lines), each padded with the lines before it kept as
// empty lines so that diagnostics point into the whole file.
std::vector<std::string> splitChunks(std::string_view text) {
  std::vector<std::string> chunks(1);
  unsigned line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string_view l = text.substr(pos, next - pos);
    ++line;
    if (isSplitLine(l))
      chunks.emplace_back(line, '\n');
    else
      chunks.back().append(l);
    pos = next;
  }
  return chunks;
}

struct Seen {
  unsigned instances = 0;
  std::set<std::string> setAttrs; // inherent attributes off their default on some instance
};

// The value each inherent attribute of `name` has on an operation made without any: its default,
// or null.
std::map<std::string, vyra::Attribute> defaultsOf(vyra::OperationName name) {
  std::map<std::string, vyra::Attribute> defaults;
  vyra::OperationState state(vyra::UnknownLoc::get(name.getContext()), name);
  vyra::Operation *blank = vyra::Operation::create(state);
  for (vyra::StringAttr attrName : name.getAttributeNames()) {
    std::optional<vyra::Attribute> value = blank->getInherentAttr(attrName.getValue());
    defaults[attrName.getValue().str()] = value ? *value : vyra::Attribute();
  }
  blank->destroy();
  return defaults;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
    return 2;
  }
  vyra::VYRAContext ctx;
  ctx.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
  ctx.getOrLoadDialect<vyra::KORAX::KORAXDialect>();

  bool ok = true;
  std::map<std::string, Seen> seen;
  for (int i = 1; i < argc; ++i) {
    std::string text;
    if (!readFile(argv[i], text)) {
      std::fprintf(stderr, "error: cannot read '%s'\n", argv[i]);
      return 2;
    }
    if (text.find("// ROUNDTRIP: korax-opt") == std::string::npos) {
      std::fprintf(stderr, "%s: error: no '// ROUNDTRIP: korax-opt' line\n", argv[i]);
      ok = false;
    }
    for (const std::string &chunk : splitChunks(text)) {
      vyra::OwningOpRef<vyra::ModuleOp> module = vyra::parseSourceString(chunk, &ctx, argv[i]);
      if (!module) {
        ok = false; // the diagnostics are already printed
        continue;
      }
      module.get().getOperation()->walk([&](vyra::Operation *op) {
        vyra::OperationName name = op->getName();
        if (name.getDialectNamespace() != "korax")
          return;
        Seen &s = seen[name.getStringRef().str()];
        ++s.instances;
        std::map<std::string, vyra::Attribute> defaults = defaultsOf(name);
        for (vyra::StringAttr attrName : name.getAttributeNames()) {
          std::optional<vyra::Attribute> value = op->getInherentAttr(attrName.getValue());
          if (value && *value && *value != defaults[attrName.getValue().str()])
            s.setAttrs.insert(attrName.getValue().str());
        }
      });
    }
  }

  unsigned registered = 0, missing = 0;
  for (vyra::OperationName name : ctx.getRegisteredOperations()) {
    if (name.getDialectNamespace() != "korax")
      continue;
    ++registered;
    std::string opName = name.getStringRef().str();
    auto it = seen.find(opName);
    if (it == seen.end()) {
      std::fprintf(stderr, "error: no instance of '%s' in the corpus\n", opName.c_str());
      ++missing;
      ok = false;
      continue;
    }
    for (vyra::StringAttr attrName : name.getAttributeNames())
      if (!it->second.setAttrs.count(attrName.getValue().str())) {
        std::fprintf(stderr,
                     "error: no instance of '%s' in the corpus sets '%s' to a value other than its "
                     "default\n",
                     opName.c_str(), attrName.getValue().str().c_str());
        ok = false;
      }
  }
  std::printf("%u registered korax operations, %u in the corpus, %u missing\n", registered,
              registered - missing, missing);
  return ok ? 0 : 1;
}

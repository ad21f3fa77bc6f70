// Text parser fuzzer: whatever parses and verifies must print, parse again and print the
// same text.
#include <cstdio>
#include <cstdlib>

#include "FuzzCommon.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/Verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  korax::fuzz::FuzzContext fc;
  zelk::StringRef text(reinterpret_cast<const char *>(data), size);
  vyra::OwningOpRef<vyra::ModuleOp> module = vyra::parseSourceString(text, &fc.context, "fuzz");
  if (!module)
    return 0;
  std::string first = korax::fuzz::printOp(module.get());
  vyra::OwningOpRef<vyra::ModuleOp> again = vyra::parseSourceString(first, &fc.context, "reprint");
  if (!again) {
    std::fprintf(stderr, "printed text does not parse again:\n%s\n", first.c_str());
    std::abort();
  }
  std::string second = korax::fuzz::printOp(again.get());
  if (first != second) {
    std::fprintf(stderr, "round trip changed the text:\n%s\n---\n%s\n", first.c_str(),
                 second.c_str());
    std::abort();
  }
  return 0;
}

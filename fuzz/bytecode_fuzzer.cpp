// Bytecode reader fuzzer: whatever reads and verifies must write, read again and give an equal
// module (compared through its printed form).
#include <cstdio>
#include <cstdlib>

#include "FuzzCommon.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  korax::fuzz::FuzzContext fc;
  zelk::StringRef buffer(reinterpret_cast<const char *>(data), size);
  vyra::OwningOpRef<vyra::ModuleOp> module = vyra::readBytecodeFile(buffer, &fc.context, "fuzz");
  if (!module || failed(vyra::verify(module.get())))
    return 0;
  std::string bytes;
  zelk::raw_string_ostream os(bytes);
  if (failed(vyra::writeBytecodeToFile(module.get(), os))) {
    std::fprintf(stderr, "a verified module failed to write\n");
    std::abort();
  }
  vyra::OwningOpRef<vyra::ModuleOp> again = vyra::readBytecodeFile(bytes, &fc.context, "rewrite");
  if (!again) {
    std::fprintf(stderr, "written bytecode does not read again\n");
    std::abort();
  }
  std::string a = korax::fuzz::printOp(module.get());
  std::string b = korax::fuzz::printOp(again.get());
  if (a != b) {
    std::fprintf(stderr, "bytecode round trip changed the module:\n%s\n---\n%s\n", a.c_str(),
                 b.c_str());
    std::abort();
  }
  return 0;
}

// Text parser fuzzer: any text that parses and verifies must print, parse again and print the
// same text, and round-trip likewise through the generic form and bytecode.
#include "FuzzCommon.h"
#include "vyra/IR/Parser.h"

extern "C" int KORAX_FUZZ_ENTRY(const uint8_t *data, size_t size) {
  korax::fuzz::FuzzContext fc;
  zelk::StringRef text(reinterpret_cast<const char *>(data), size);
  vyra::OwningOpRef<vyra::ModuleOp> module = vyra::parseSourceString(text, &fc.context, "fuzz");
  if (module)
    korax::fuzz::checkRoundTrips(module.get(), fc.context);
  return 0;
}

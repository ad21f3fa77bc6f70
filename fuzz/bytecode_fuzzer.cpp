// Bytecode reader fuzzer: whatever reads must print as generic text that parses back (verified
// or not); any bytes that read and verify must write and read back to an equal module, and
// round-trip likewise through the custom and generic text forms.
#include "FuzzCommon.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Verifier.h"

extern "C" int KORAX_FUZZ_ENTRY(const uint8_t *data, size_t size) {
  korax::fuzz::FuzzContext fc;
  zelk::StringRef buffer(reinterpret_cast<const char *>(data), size);
  vyra::OwningOpRef<vyra::ModuleOp> module = vyra::readBytecodeFile(buffer, &fc.context, "fuzz");
  if (!module)
    return 0;
  korax::fuzz::checkTextReadsBack(module.get(), fc.context);
  if (succeeded(vyra::verify(module.get())))
    korax::fuzz::checkRoundTrips(module.get(), fc.context);
  return 0;
}

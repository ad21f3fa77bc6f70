#include "FuzzCommon.h"

#include "vyra/IR/Operation.h"
#include "vyra/ZELK/ZELKDialect.h"
#if __has_include("korax/KORAXDialect.h")
#include "korax/KORAXDialect.h"
#define KORAX_FUZZ_HAVE_KORAX 1
#endif

namespace korax::fuzz {

FuzzContext::FuzzContext()
    : quiet(&context, [](vyra::Diagnostic &) { return zelk::success(); }) {
  context.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
#ifdef KORAX_FUZZ_HAVE_KORAX
  context.getOrLoadDialect<vyra::KORAX::KORAXDialect>();
#endif
}

std::string printOp(vyra::Operation *op) {
  std::string out;
  zelk::raw_string_ostream os(out);
  op->print(os);
  return out;
}

} // namespace korax::fuzz

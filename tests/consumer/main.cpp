// Parses, verifies and prints a small function through the installed headers and libraries.
#include <cstdio>

#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"
#if __has_include("korax/KORAXDialect.h")
#include "korax/KORAXAttributes.h"
#include "korax/KORAXDialect.h"
#include "korax/MathOps.h"
#endif

// Takes one small function from text through parsing, verification and printing, and returns 1
// with a message on stderr at the first step that goes wrong. When the KORAX headers are available
// at compile time, the function contains a korax.cos, and the run also checks that operation's
// class and the text of a flag enumeration. Otherwise a plain function from the ZELK dialect is
// used.
int main() {
  vyra::VYRAContext ctx;
  // Dialects are loaded before parsing so that the names in the text can be resolved.
  ctx.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
#if __has_include("korax/KORAXDialect.h")
  ctx.getOrLoadDialect<vyra::KORAX::KORAXDialect>();
#endif
#if __has_include("korax/KORAXDialect.h")
  const char *text = "zelk.func @f(%a: f32) attributes {korax.kernel} {\n"
                     "  %0 = korax.cos %a f32 -> f32\n"
                     "  zelk.return\n"
                     "}\n";
  const char *expected = "%0 = korax.cos %arg0 f32 -> f32";
#else
  const char *text = "zelk.func @f(%a: i32) {\n  zelk.return\n}\n";
  const char *expected = "zelk.func @f(%arg0: i32)";
#endif
  // Declared after `ctx` and so destroyed before it, which matters because the module uses types
  // and attributes that the context owns.
  vyra::OwningOpRef<vyra::ModuleOp> module = vyra::parseSourceString(text, &ctx, "consumer");
  if (!module || vyra::verify(module.get().getOperation()).failed()) {
    std::fprintf(stderr, "consumer: the module did not parse and verify\n");
    return 1;
  }
  std::string out;
  zelk::raw_string_ostream os(out);
  module.get().getOperation()->print(os);
#if __has_include("korax/KORAXDialect.h")
  // The family's public header, generated and installed, declares the class the text names.
  bool typed = false;
  module.get().getOperation()->walk(
      [&](vyra::Operation *op) { typed |= vyra::isa<vyra::KORAX::KORAXCos>(op); });
  if (!typed) {
    std::fprintf(stderr, "consumer: korax.cos is not a KORAXCos\n");
    return 1;
  }
#endif
  // A substring search, since the printed text holds more than this line. The expected text says
  // `%arg0` where the source said `%a`, because the printer assigns its own names.
  if (out.find(expected) == std::string::npos) {
    std::fprintf(stderr, "consumer: unexpected output:\n%s", out.c_str());
    return 1;
  }
#if __has_include("korax/KORAXDialect.h")
  // The enumerations and their attributes, whose declarations are generated and installed.
  auto policy = vyra::KORAX::Gfx942CachePolicyAttr::get(
      &ctx, vyra::KORAX::Gfx942CachePolicy::sc0 | vyra::KORAX::Gfx942CachePolicy::nt);
  // Two flags set together are joined by a bar, with `sc0` ahead of `nt`.
  if (vyra::KORAX::stringifyEnum(policy.getValue()) != "sc0|nt") {
    std::fprintf(stderr, "consumer: unexpected cache policy text\n");
    return 1;
  }
#endif
  std::printf("consumer: ok\n");
  return 0;
}

#include "FuzzCommon.h"

#include <cstdio>
#include <cstdlib>

#include "korax/KORAXDialect.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Operation.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"

namespace korax::fuzz {

FuzzContext::FuzzContext() : quiet(&context, [](vyra::Diagnostic &) { return zelk::success(); }) {
  context.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
  context.getOrLoadDialect<vyra::KORAX::KORAXDialect>();
}

std::string printOp(vyra::Operation *op, bool generic) {
  std::string out;
  zelk::raw_string_ostream os(out);
  vyra::OpPrintingFlags flags;
  flags.printGenericOpForm(generic);
  op->print(os, flags);
  return out;
}

bool writeBytecode(vyra::Operation *op, std::string &out) {
  zelk::raw_string_ostream os(out);
  return succeeded(vyra::writeBytecodeToFile(op, os));
}

void fail(const char *what, const std::string &expected, const std::string &actual) {
  std::fprintf(stderr, "round-trip failure: %s\n", what);
  if (!expected.empty() || !actual.empty())
    std::fprintf(stderr, "--- expected ---\n%s\n--- actual ---\n%s\n", expected.c_str(),
                 actual.c_str());
  std::abort();
}

void checkTextReadsBack(vyra::ModuleOp module, vyra::VYRAContext &ctx) {
  std::string generic = printOp(module, /*generic=*/true);
  if (generic.find("<<NULL ATTRIBUTE>>") != std::string::npos)
    return;
  vyra::ParserConfig config;
  config.verifyAfterParse = false;
  vyra::OwningOpRef<vyra::ModuleOp> back = vyra::parseSourceString(generic, &ctx, "read", config);
  if (!back)
    fail("the generic text of a module read from bytecode does not parse", generic);
  std::string again = printOp(back.get(), /*generic=*/true);
  if (again != generic)
    fail("the generic text of a module read from bytecode reads back as another module", generic,
         again);
}

void checkRoundTrips(vyra::ModuleOp module, vyra::VYRAContext &ctx) {
  std::string text = printOp(module);

  // Custom form: parses (verifying) and prints the same text.
  vyra::OwningOpRef<vyra::ModuleOp> fromText = vyra::parseSourceString(text, &ctx, "custom");
  if (!fromText)
    fail("the printed text of a verified module does not parse and verify", text);
  std::string again = printOp(fromText.get());
  if (again != text)
    fail("custom form -> parse -> print changed the text", text, again);

  // Generic form: parses (verifying) to a module that prints the same custom text.
  std::string generic = printOp(module, /*generic=*/true);
  vyra::OwningOpRef<vyra::ModuleOp> fromGeneric = vyra::parseSourceString(generic, &ctx, "generic");
  if (!fromGeneric)
    fail("the generic form of a verified module does not parse and verify", generic);
  again = printOp(fromGeneric.get());
  if (again != text)
    fail("generic form -> parse -> print changed the text", text, again);

  // Bytecode: writes, reads back (verifying) to the same module, and writes the same bytes.
  // The writer may refuse a module that would make a file far larger than the text, or one its
  // reader would refuse for sharing (its budget grows with the far smaller file): those are the
  // bounds of the format, not faults.
  std::string bytes;
  bool bounded = false;
  bool written;
  {
    vyra::ScopedDiagnosticHandler bounds(&ctx, [&](vyra::Diagnostic &d) {
      const std::string &message = d.str();
      bounded |= message.find("wide integer values expand too much") != std::string::npos ||
                 message.find("shared attributes and types expand too much") != std::string::npos;
      return zelk::success();
    });
    written = writeBytecode(module, bytes);
  }
  if (!written && bounded)
    return;
  if (!written)
    fail("a verified module cannot be written as bytecode", text);
  vyra::OwningOpRef<vyra::ModuleOp> fromBytes = vyra::readBytecodeFile(bytes, &ctx, "bytecode");
  if (!fromBytes || failed(vyra::verify(fromBytes.get())))
    fail("written bytecode does not read back and verify", text);
  std::string genericBack = printOp(fromBytes.get(), /*generic=*/true);
  if (genericBack != generic)
    fail("bytecode write -> read changed the module (generic form)", generic, genericBack);
  std::string bytesAgain;
  if (!writeBytecode(fromBytes.get(), bytesAgain) || bytesAgain != bytes)
    fail("writing the module read back from bytecode gives other bytes", text);
}

} // namespace korax::fuzz

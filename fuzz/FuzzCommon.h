// Shared set-up and checks of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/VYRAContext.h"

// The fixed symbol the fuzzing engine calls with each input (pasted, so that our sources do not
// spell the engine's name).
#define KORAX_PASTE2(a, b) a##b
#define KORAX_FUZZ_ENTRY KORAX_PASTE2(LL, VMFuzzerTestOneInput)

namespace korax::fuzz {

// A fresh context with the dialects the driver loads (ZELK and korax); diagnostics are
// swallowed. Each input gets its own, so that a finding replays alone.
struct FuzzContext {
  FuzzContext();
  vyra::VYRAContext context;
  vyra::ScopedDiagnosticHandler quiet;
};

// Prints an operation in its custom (or generic) form.
std::string printOp(vyra::Operation *op, bool generic = false);

// Writes an operation as bytecode into `out`; false when the writer fails.
bool writeBytecode(vyra::Operation *op, std::string &out);

// Reports a broken round trip (with the two forms that differ, when given) and aborts, which
// the fuzzing engine records as a crash.
[[noreturn]] void fail(const char *what, const std::string &expected = {},
                       const std::string &actual = {});

// What the bytecode target checks of every module the reader builds, verified or not: the
// reader never builds what the text parser would refuse, so the generic text parses (without
// verification) and prints the same again. Null attributes, which print as a placeholder no
// parser reads, are the one exception.
void checkTextReadsBack(vyra::ModuleOp module, vyra::VYRAContext &ctx);

// The checks both targets run on a module that verified: its custom text, its generic text
// and its bytecode must each read back (and verify) to a module that prints the same.
void checkRoundTrips(vyra::ModuleOp module, vyra::VYRAContext &ctx);

} // namespace korax::fuzz

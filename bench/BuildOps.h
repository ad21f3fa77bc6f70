// Operations made through the C++ builders, for the build and memory benchmarks.
#pragma once

#include "vyra/IR/BuiltinDialect.h"

namespace korax::bench {

// A module with one function that holds `rounds` times a fixed mix of korax operations (math,
// identifiers, cross-lane, waits and barriers; with and without inherent attributes), built
// through the classes' typed `create` functions, all at one location.
vyra::OwningOpRef<vyra::ModuleOp> buildModule(vyra::VYRAContext *ctx, unsigned rounds);

} // namespace korax::bench

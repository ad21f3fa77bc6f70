// The body of the korax-opt driver, shared by the shipped tool and by the test build that also
// loads the test dialect.
#pragma once

#include "zelk/FunctionRef.h"

namespace vyra {
class VYRAContext;
} // namespace vyra

namespace korax::opt {

// Loads the dialects every build of the driver knows: ZELK and, when built, korax.
void loadDefaultDialects(vyra::VYRAContext &ctx);

// Runs the driver on the command line. `loadDialects` is called on every fresh context (one per
// input chunk) and must load every dialect the input may use. Returns the exit status: 0 on
// success, 1 on any error. With `exitWhenDone` the process ends as soon as the output is written,
// without tearing down the IR and the context (except in builds with the address sanitizer,
// whose leak checker wants everything freed).
int optMain(int argc, char **argv, zelk::function_ref<void(vyra::VYRAContext &)> loadDialects,
            bool exitWhenDone = false);

} // namespace korax::opt

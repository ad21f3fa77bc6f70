// Shared set-up of the fuzz targets: one context with every dialect the driver loads.
#pragma once

#include <string>

#include "vyra/IR/VYRAContext.h"

namespace korax::fuzz {

// A fresh context with the ZELK and korax dialects loaded; diagnostics are swallowed.
struct FuzzContext {
  FuzzContext();
  vyra::VYRAContext context;
  vyra::ScopedDiagnosticHandler quiet;
};

// Prints an operation in its custom form.
std::string printOp(vyra::Operation *op);

} // namespace korax::fuzz

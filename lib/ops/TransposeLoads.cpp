// The transposing-load and prefetch operation classes, generated from TransposeLoads.ops.
#include "korax/TransposeLoadsOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "TransposeLoadsOps.cpp.inc"

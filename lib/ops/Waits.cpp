// The wait-counter, nop/sleep/priority, scheduling-barrier and barrier operation classes,
// generated from Waits.ops.
#include "korax/WaitsOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "WaitsOps.cpp.inc"

// The WMMA operation classes with floating-point results, generated from WmmaFloat.ops.
#include "korax/WmmaFloatOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "WmmaFloatOps.cpp.inc"

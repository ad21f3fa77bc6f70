// The WMMA operation classes with integer results and the scaled WMMA classes, generated from
// WmmaInt.ops.
#include "korax/WmmaIntOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "WmmaIntOps.cpp.inc"

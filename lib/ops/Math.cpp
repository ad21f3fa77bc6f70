// The elementary math operation classes, generated from Math.ops.
#include "korax/MathOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "MathOps.cpp.inc"

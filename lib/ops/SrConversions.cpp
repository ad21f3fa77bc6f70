// The stochastic-rounding scaled conversion operation classes, generated from SrConversions.ops.
#include "korax/SrConversionsOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "SrConversionsOps.cpp.inc"

// The conversion classes scaled by an f32 factor, generated from ScaledConversions.ops.
#include "korax/ScaledConversionsOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "ScaledConversionsOps.cpp.inc"

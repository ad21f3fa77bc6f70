// The fp8/bf8 conversion, round-toward-zero packing and packed scaled conversion operation
// classes, generated from Fp8Conversions.ops.
#include "korax/Fp8ConversionsOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "Fp8ConversionsOps.cpp.inc"

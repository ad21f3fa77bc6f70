// The MFMA operation classes with f32 results on 32x32 and 4x4 tiles, generated from
// Mfma32x32.ops.
#include "korax/Mfma32x32Ops.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "Mfma32x32Ops.cpp.inc"

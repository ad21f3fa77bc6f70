// Dot products: the fp8/bf8 dot products ("korax.dot4.f32.*"), the integer dot products with
// the clamp flag ("korax.sdot2" to "korax.udot8"), the f16 and bf16 dot products
// ("korax.fdot2*") and the mixed-sign dot products ("korax.sudot4", "korax.sudot8").
#pragma once

#include "korax/OpSupport.h"

#include "korax/DotOps.h.inc"

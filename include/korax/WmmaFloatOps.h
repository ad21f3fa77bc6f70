// WMMA with floating-point results: the wave matrix multiply-accumulate operations
// "korax.wmma...." with f16, bf16 and f32 results, in the opsel form (the flag opsel), in the
// C-modifier form (the modifier modC and the flags reuseA and reuseB) and in the plain form (no
// attributes).
#pragma once

#include "korax/OpSupport.h"

#include "korax/WmmaFloatOps.h.inc"

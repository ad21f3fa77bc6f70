// Conversions scaled by an f32 factor ("korax.cvt.scalef32."): packing into fp6, bf6, fp8, bf8
// and fp4, unpacking from fp6 and bf6, the conversions of the fp8, bf8 or fp4 data that a
// selector names in one packed word, into f32, a pair of bf16, f16 or f32 or one half of a pair
// of f16, and the packing of a pair into the place of an older value that a selector names.
#pragma once

#include "korax/OpSupport.h"

#include "korax/ScaledConversionsOps.h.inc"

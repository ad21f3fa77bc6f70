// MFMA with f32 results on 16x16 tiles: the fifteen matrix fused multiply-add operations
// "korax.mfma.f32.16x16x..." with the fragments a and b, the accumulator c, one vector result and
// the required modifiers cbsz, abid and blgp.
#pragma once

#include "korax/OpSupport.h"

#include "korax/Mfma16x16Ops.h.inc"

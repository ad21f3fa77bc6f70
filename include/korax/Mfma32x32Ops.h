// MFMA with f32 results on 32x32 and 4x4 tiles: the matrix fused multiply-adds
// "korax.mfma.f32.32x32x*" and "korax.mfma.f32.4x4x*", each with the modifiers cbsz, abid and
// blgp.
#pragma once

#include "korax/OpSupport.h"

#include "korax/Mfma32x32Ops.h.inc"

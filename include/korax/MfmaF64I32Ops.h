// Matrix fused multiply-add with f64 or i32 results ("korax.mfma.f64.", "korax.mfma.i32.") and
// the scaled MFMA operations ("korax.mfma.scale.f32."), whose operand formats are selected by
// matrix-format attributes and which take two 32-bit scale operands.
#pragma once

#include "korax/OpSupport.h"

#include "korax/MfmaF64I32Ops.h.inc"

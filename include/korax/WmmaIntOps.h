// WMMA with integer results and scaled WMMA: the "korax.wmma.i32." operations on 4-bit and 8-bit
// integer fragments with their sign, reuse and clamp flags, and the "korax.wmma.scale." and
// "korax.wmma.scale16." operations with a scale operand per matrix and their format, modifier
// and scale fields.
#pragma once

#include "korax/OpSupport.h"

#include "korax/WmmaIntOps.h.inc"

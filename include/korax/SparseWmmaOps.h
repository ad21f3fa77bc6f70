// Sparse WMMA: the "korax.swmmac." operations, with fragments `a` and `b`, accumulator `c`, the
// 32-bit sparse `index` and their sign, reuse and clamp flags.
#pragma once

#include "korax/OpSupport.h"

#include "korax/SparseWmmaOps.h.inc"

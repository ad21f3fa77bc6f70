// Sparse matrix fused multiply-accumulate: the "korax.smfmac." operations, each taking two
// matrix fragments, an accumulator and a 32-bit index, with the immediates cbsz and abid.
#pragma once

#include "korax/OpSupport.h"

#include "korax/SparseMfmaOps.h.inc"

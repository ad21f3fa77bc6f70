// Stochastic-rounding scaled conversions ("korax.cvt.scalef32.sr.*"): packed conversions of 8, 16
// or 32 values into fp8, bf8, fp6, bf6 or fp4 codes, and conversions of one value or one pair
// merged into a selected place of an older word.
#pragma once

#include "korax/OpSupport.h"

#include "korax/SrConversionsOps.h.inc"

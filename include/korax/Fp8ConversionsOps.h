// FP8 and BF8 conversions ("korax.cvt.f32.bf8", "korax.cvt.pk.f32.fp8", "korax.cvt.pk.bf8.f32"
// and their siblings), the round-toward-zero packing ("korax.cvt.pkrtz"), the packed scaled
// conversions of 4-, 6- and 8-bit values ("korax.cvt.scale.pk8.*", "korax.cvt.scale.pk16.*") and
// the stochastic-rounding conversions ("korax.cvt.sr.bf8.f32", "korax.cvt.sr.fp8.f32").
#pragma once

#include "korax/OpSupport.h"

#include "korax/Fp8ConversionsOps.h.inc"

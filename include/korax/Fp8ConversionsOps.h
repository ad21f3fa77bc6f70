// FP8 and BF8 conversions ("korax.cvt.f32.bf8", "korax.cvt.pk.f32.fp8", "korax.cvt.pk.bf8.f32"
// and their siblings), the round-toward-zero packing ("korax.cvt.pkrtz") and the packed scaled
// conversions of 6-bit values ("korax.cvt.scale.pk16.*").
#pragma once

#include "korax/OpSupport.h"

#include "korax/Fp8ConversionsOps.h.inc"

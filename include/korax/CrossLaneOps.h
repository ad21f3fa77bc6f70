// Cross-lane data movement: "korax.ballot", "korax.readfirstlane", "korax.readlane", the LDS
// permute and swizzle ("korax.ds_bpermute", "korax.ds_swizzle"), the DPP update
// ("korax.update.dpp"), the lane permutes ("korax.permlanex16", "korax.permlane16.var",
// "korax.permlanex16.var") and the lane swaps ("korax.permlane16.swap", "korax.permlane32.swap").
#pragma once

#include "korax/OpSupport.h"

#include "korax/CrossLaneOps.h.inc"

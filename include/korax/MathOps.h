// The elementary math operations: "korax.cos", "korax.exp", "korax.exp2", "korax.log",
// "korax.rcp", "korax.rsq", "korax.sin", "korax.sqrt", "korax.tanh" and "korax.fmed3".
#pragma once

#include "korax/OpSupport.h"

#include "korax/MathOps.h.inc"

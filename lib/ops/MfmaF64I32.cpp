// The f64/i32 MFMA and scaled MFMA operation classes, generated from MfmaF64I32.ops.
#include "korax/MfmaF64I32Ops.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "MfmaF64I32Ops.cpp.inc"

// The MFMA operation classes with f32 results on 16x16 tiles, generated from Mfma16x16.ops.
#include "korax/Mfma16x16Ops.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "Mfma16x16Ops.cpp.inc"

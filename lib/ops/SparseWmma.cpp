// The sparse WMMA operation classes, generated from SparseWmma.ops.
#include "korax/SparseWmmaOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "SparseWmmaOps.cpp.inc"

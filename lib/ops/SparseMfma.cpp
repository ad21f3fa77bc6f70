// The sparse MFMA operation classes, generated from SparseMfma.ops.
#include "korax/SparseMfmaOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "SparseMfmaOps.cpp.inc"

// The cross-lane operation classes, generated from CrossLane.ops.
#include "korax/CrossLaneOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "CrossLaneOps.cpp.inc"

// The barrier operation classes, generated from NamedBarriers.ops.
#include "korax/NamedBarriersOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "NamedBarriersOps.cpp.inc"

// The dot-product operation classes, generated from Dot.ops.
#include "korax/DotOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "DotOps.cpp.inc"

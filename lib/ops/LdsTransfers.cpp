// The LDS-targeted and asynchronous transfer operation classes, generated from LdsTransfers.ops.
#include "korax/LdsTransfersOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "LdsTransfersOps.cpp.inc"

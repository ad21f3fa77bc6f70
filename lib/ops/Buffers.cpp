// The buffer-resource and raw buffer access operation classes, generated from Buffers.ops.
#include "korax/BuffersOps.h"

#include "dialect/Constraints.h"
#include "dialect/OpModel.h"

#include "BuffersOps.cpp.inc"

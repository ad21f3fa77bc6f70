// Transposing loads from LDS and global memory, and the flat and global prefetches.
#pragma once

#include "korax/OpSupport.h"

#include "korax/TransposeLoadsOps.h.inc"

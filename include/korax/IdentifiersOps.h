// Work-item and hardware identifiers: the work-item, workgroup, cluster and cluster-workgroup
// identifiers in x, y and z, the wave identifier and the wavefront size (each with an optional
// value range), and the masked bit counts "korax.mbcnt.lo" and "korax.mbcnt.hi".
#pragma once

#include "korax/OpSupport.h"

#include "korax/IdentifiersOps.h.inc"

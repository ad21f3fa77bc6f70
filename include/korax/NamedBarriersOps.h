// Barriers and barrier-like synchronization: the named barriers ("korax.s.barrier.init",
// ".join", ".leave", ".signal", ".signal.var", ".wait"), the barrier state queries, the workgroup
// barrier "korax.barrier", "korax.asyncmark", the hint "korax.iglp.opt" and the LDS
// barrier-arrive atomics with their alias-analysis attributes and memory effects.
#pragma once

#include "korax/OpSupport.h"

#include "korax/NamedBarriersOps.h.inc"

// Wait counters ("korax.s.waitcnt", "korax.s.wait.*cnt", "korax.wait.asyncmark"), nop, sleep and
// priority ("korax.s.nop", "korax.s.sleep", "korax.s.setprio"), the scheduling barriers
// ("korax.sched.barrier", "korax.sched.group.barrier") and the workgroup, wave and wake-up
// barriers ("korax.s.barrier", "korax.wave.barrier", "korax.s.wakeup.barrier").
#pragma once

#include "korax/OpSupport.h"

#include "korax/WaitsOps.h.inc"

// Buffer resources and raw buffer access: the construction of a buffer resource
// ("korax.make.buffer.rsrc"), the raw buffer loads, stores and atomics on four-word resource
// vectors ("korax.raw.buffer.*") and on buffer pointers ("korax.raw.ptr.buffer.*"), the buffer
// loads into LDS ("korax.raw.ptr.buffer.load.lds", "korax.raw.ptr.buffer.load.async.lds") and
// the compare-and-swap in both forms ("korax.raw.buffer.atomic.cmpswap",
// "korax.raw.ptr.buffer.atomic.cmpswap").
#pragma once

#include "korax/OpSupport.h"

#include "korax/BuffersOps.h.inc"

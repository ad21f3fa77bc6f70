// LDS-targeted and asynchronous transfers: the loads into LDS from global memory
// ("korax.global.load.lds", "korax.global.load.async.lds") and through any pointer
// ("korax.load.to.lds", "korax.load.async.to.lds"), the asynchronous loads and stores by width
// ("korax.global.load.async.to.lds.b*", "korax.global.store.async.from.lds.b*"), the cluster
// loads ("korax.cluster.load.async.to.lds.b*") and the tensor transfers
// ("korax.tensor.load.to.lds", "korax.tensor.store.from.lds").
#pragma once

#include "korax/OpSupport.h"

#include "korax/LdsTransfersOps.h.inc"

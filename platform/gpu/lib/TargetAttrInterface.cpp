/*
 * Defines the type ID that the header declares for the GPU target-attribute interface.
 */
#include "vyra/GPU/TargetAttrInterface.h"

VYRA_DEFINE_EXPLICIT_TYPE_ID(vyra::gpu::TargetAttrInterface)

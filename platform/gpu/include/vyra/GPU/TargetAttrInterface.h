// The GPU target-attribute interface. Only its identity exists here: dialects promise that an
// attribute implements it, and another library would attach the implementation.
#pragma once

#include "vyra/IR/Attributes.h"

namespace vyra::gpu {

namespace detail {
struct TargetAttrInterfaceConcept {};
} // namespace detail

class TargetAttrInterface
    : public AttributeInterface<TargetAttrInterface, detail::TargetAttrInterfaceConcept> {
public:
  using AttributeInterface::AttributeInterface;
};

} // namespace vyra::gpu

VYRA_DECLARE_EXPLICIT_TYPE_ID(vyra::gpu::TargetAttrInterface)

// What the generated declarations of the operation classes stand on: the framework's op
// classes, traits and interfaces, builders, parser and printer services, bytecode, the ZELK
// types and attributes that operations hold, and the dialect's attributes.
#pragma once

#include <optional>

#include "korax/KORAXAttributes.h"
#include "vyra/IR/ArgAndResultAttrsOpInterface.h"
#include "vyra/IR/Builders.h"
#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/OpDefinition.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/SideEffectInterfaces.h"
#include "vyra/ZELK/AliasAnalysisOpInterface.h"
#include "vyra/ZELK/ConstantRangeAttr.h"
#include "vyra/ZELK/ZELKTypes.h"

namespace vyra::KORAX {

// What the getter of a 1-bit flag named `name` gives for its stored integer: true when the
// value is not zero, over all of its words. The WMMA flags `opsel`, `reuseA` and `reuseB` read
// only the low 64-bit word of a wider value. The generated getters pass the name as a literal,
// so the choice folds away.
inline bool flagValue(IntegerAttr attr, zelk::StringRef name) {
  const zelk::APInt &value = attr.getValue();
  if (name == "opsel" || name == "reuseA" || name == "reuseB")
    return value.getZExtValue() != 0;
  return !value.isZero();
}

} // namespace vyra::KORAX

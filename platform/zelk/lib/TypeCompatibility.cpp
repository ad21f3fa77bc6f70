// The ZELK dialect's type-compatibility predicates.
#include "vyra/ZELK/TypeCompatibility.h"

#include "vyra/IR/BuiltinTypes.h"
#include "vyra/ZELK/ZELKTypes.h"

using namespace vyra;

namespace {
// Sorts types into accepted and rejected from the bottom up: signless integers and six float kinds
// are the scalars, one-dimensional vectors build on those, the outer check adds pointers and
// structs by class alone, and the full check also descends into struct members.
bool isCompatibleScalarInteger(Type type) {
  auto intType = dyn_cast<IntegerType>(type);
  return intType && intType.isSignless();
}
} // namespace

bool vyra::ZELK::isCompatibleFloatingPointType(Type type) {
  auto floatType = dyn_cast<FloatType>(type);
  if (!floatType)
    return false;
  switch (floatType.getKind()) {
  case FloatType::Kind::BF16:
  case FloatType::Kind::F16:
  case FloatType::Kind::F32:
  case FloatType::Kind::F64:
  case FloatType::Kind::F80:
  case FloatType::Kind::F128:
    return true;
  default:
    return false;
  }
}

bool vyra::ZELK::isCompatibleVectorType(Type type) {
  auto vectorType = dyn_cast<VectorType>(type);
  if (!vectorType || vectorType.getRank() != 1)
    return false;
  Type element = vectorType.getElementType();
  return isCompatibleScalarInteger(element) || isCompatibleFloatingPointType(element);
}

bool vyra::ZELK::isCompatibleOuterType(Type type) {
  return isCompatibleScalarInteger(type) || isCompatibleFloatingPointType(type) ||
         isa<ZELKPointerType, ZELKStructType>(type) || isCompatibleVectorType(type);
}

bool vyra::ZELK::isCompatibleType(Type type) {
  // A struct passes when its members do, at whatever depth, so a struct holding a struct with an
  // `si8` member fails at that `si8`. An empty body passes.
  if (auto structType = dyn_cast<ZELKStructType>(type)) {
    for (Type member : structType.getBody())
      if (!isCompatibleType(member))
        return false;
    return true;
  }
  return isCompatibleOuterType(type);
}

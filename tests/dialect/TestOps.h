// A test dialect "kxtest" whose operations exercise the operation model: required, optional and
// default-valued attributes of every storage kind and every element of the assembly formats.
#pragma once

#include "vyra/IR/Dialect.h"

#include "korax/TestOps.h"

namespace vyra::KORAX {

class KxTestDialect : public vyra::Dialect {
public:
  explicit KxTestDialect(vyra::VYRAContext *context);
  static constexpr zelk::StringRef getDialectNamespace() { return "kxtest"; }
};

} // namespace vyra::KORAX

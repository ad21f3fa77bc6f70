// The ZELK dialect: its types, attributes, operations and interfaces. Including this header
// gives the whole dialect.
#pragma once

#include "vyra/IR/Dialect.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/ZELK/AliasAnalysisAttrs.h"
#include "vyra/ZELK/AliasAnalysisOpInterface.h"
#include "vyra/ZELK/ConstantRangeAttr.h"
#include "vyra/ZELK/IntrinsicIntegerAttrInterface.h"
#include "vyra/ZELK/ModuleFlagAttrInterface.h"
#include "vyra/ZELK/TypeCompatibility.h"
#include "vyra/ZELK/ZELKOps.h"
#include "vyra/ZELK/ZELKTypes.h"

namespace vyra::ZELK {

class ZELKDialect : public Dialect {
public:
  explicit ZELKDialect(VYRAContext *ctx);
  ~ZELKDialect() override;
  static constexpr zelk::StringRef getDialectNamespace() { return "zelk"; }

  // `#zelk.MNEMONIC...`: the mnemonic is read here, the rest by the attribute class's parse.
  Attribute parseAttribute(DialectAsmParser &parser, Type type) const override;
  void printAttribute(Attribute attr, DialectAsmPrinter &printer) const override;
  // `!zelk.ptr`, `!zelk.ptr<N>`, `!zelk.struct<...>`.
  Type parseType(DialectAsmParser &parser) const override;
  void printType(Type type, DialectAsmPrinter &printer) const override;
};

} // namespace vyra::ZELK

VYRA_DECLARE_EXPLICIT_TYPE_ID(vyra::ZELK::ZELKDialect)

// Shared fixture of the dialect tests: a context with the korax dialect loaded, diagnostics
// collected, and helpers to parse and print attributes and types from text.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "korax/KORAXAttributes.h"
#include "korax/KORAXDialect.h"
#include "vyra/IR/BuiltinTypes.h"
#include "vyra/IR/Parser.h"
#include "vyra/ZELK/ZELKDialect.h"

namespace korax_test {

class DialectTest : public ::testing::Test {
public:
  DialectTest()
      : dialect(ctx.getOrLoadDialect<vyra::KORAX::KORAXDialect>()), diags(&ctx), builder(&ctx) {}

  /// Parses the full text of one attribute; null on failure (diagnostics in `diags`).
  vyra::Attribute parseAttr(zelk::StringRef text) { return vyra::parseAttribute(text, &ctx); }
  vyra::Type parseType(zelk::StringRef text) { return vyra::parseType(text, &ctx); }

  static std::string print(vyra::Attribute attr) {
    std::string text;
    zelk::raw_string_ostream os(text);
    attr.print(os);
    return text;
  }
  static std::string print(vyra::Type type) {
    std::string text;
    zelk::raw_string_ostream os(text);
    type.print(os);
    return text;
  }

  /// The collected diagnostics as "error: MESSAGE" lines, then forgets them.
  std::vector<std::string> takeDiags() {
    std::vector<std::string> out = diags.messages();
    diags.clear();
    return out;
  }

  // Types used across the tests.
  vyra::IntegerType intTy(unsigned width,
                          vyra::IntegerType::SignednessSemantics s = vyra::IntegerType::Signless) {
    return vyra::IntegerType::get(&ctx, width, s);
  }
  vyra::VectorType vec(zelk::ArrayRef<int64_t> shape, vyra::Type elem,
                       zelk::ArrayRef<bool> scalable = {}) {
    return vyra::VectorType::get(shape, elem, scalable);
  }
  vyra::Type f16() { return builder.getF16Type(); }
  vyra::Type bf16() { return builder.getBF16Type(); }
  vyra::Type f32() { return builder.getF32Type(); }
  vyra::Type f64() { return builder.getF64Type(); }
  vyra::Type ptr(unsigned addressSpace = 0) {
    return vyra::ZELK::ZELKPointerType::get(&ctx, addressSpace);
  }

  vyra::VYRAContext ctx;
  vyra::KORAX::KORAXDialect *dialect;
  vyra::DiagnosticCollector diags;
  vyra::Builder builder;
};

} // namespace korax_test

// A range of integers of one bit width: the half-open, possibly wrapping interval [lower, upper).
#pragma once

#include "vyra/IR/BuiltinAttributes.h"
#include "vyra/IR/Diagnostics.h"
#include "zelk/FunctionRef.h"

namespace vyra {
class AsmParser;
class AsmPrinter;
} // namespace vyra

namespace vyra::ZELK {

namespace detail {
struct ConstantRangeAttrStorage;
} // namespace detail

// Equal bounds stand for the empty range (both 0) or the full range (both all ones); any other
// pair of equal bounds is invalid.
// Text: `#zelk.constant_range<i32, 0, 64>`; the stripped form `<i32, 0, 64>` names the width as a
// signless integer type and writes the bounds as signed decimals. A bound may be written as any
// bit pattern of the width (for i8, -128 to 255).
class ConstantRangeAttr
    : public Attribute::AttrBase<ConstantRangeAttr, Attribute, detail::ConstantRangeAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.constant_range";

  // `lower` and `upper` must have the same width (at least 1 bit); the process stops otherwise.
  // The bounds are not checked here (see verify).
  static ConstantRangeAttr get(VYRAContext *ctx, const zelk::APInt &lower,
                               const zelk::APInt &upper);
  // The bounds are sign-extended or truncated to `bitWidth` bits.
  static ConstantRangeAttr get(VYRAContext *ctx, unsigned bitWidth, int64_t lower, int64_t upper);
  // Checks that the widths agree and are positive and that equal bounds are 0 or all ones;
  // reports through `emitError` (when given) and fails otherwise.
  static zelk::LogicalResult verify(zelk::function_ref<InFlightDiagnostic()> emitError,
                                    const zelk::APInt &lower, const zelk::APInt &upper);

  unsigned getBitWidth() const;
  zelk::APInt getLower() const;
  zelk::APInt getUpper() const;

  // Reads the stripped form `<iN, LOWER, UPPER>` and checks it; `type` plays no part. Returns
  // null after reporting an error.
  static Attribute parse(AsmParser &parser, Type type);
  // Writes the stripped form.
  void print(AsmPrinter &printer) const;
};

} // namespace vyra::ZELK

// The constant-range attribute: storage, checks and its stripped text form.
#include "vyra/ZELK/ConstantRangeAttr.h"

#include <utility>

#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/VYRAContext.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace vyra::ZELK::detail {
// Keeps a range as one bit width plus the words of its two bounds, uniqued in the context, and
// moves it between code, storage and text. Code enters through get, which stops the program on
// unusable widths; text enters through parse, which runs verify first so that bad input ends in a
// diagnostic. Both routes finish in the same Base::get call, with the pair of big integers as the
// key. The accessors rebuild those integers from the stored words, and print writes them as signed
// numbers.
struct ConstantRangeAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<zelk::APInt, zelk::APInt>;
  // The bounds' words are copied into the context's allocator, so that nothing needs freeing
  // when the context releases its uniqued objects.
  ConstantRangeAttrStorage(unsigned width, zelk::ArrayRef<uint64_t> lower,
                           zelk::ArrayRef<uint64_t> upper)
      : width(width), lower(lower), upper(upper) {}
  static size_t hashKey(const KeyTy &key) { return zelk::hash_combine(key.first, key.second); }
  bool operator==(const KeyTy &key) const {
    // The width is compared along with the words because the words do not carry it: 5 as i8 and 5
    // as i32 would otherwise match. The upper bound's width needs no test, since get has already
    // made both widths equal.
    return width == key.first.getBitWidth() && lower == key.first.significantWords() &&
           upper == key.second.significantWords();
  }
  static ConstantRangeAttrStorage *construct(StorageAllocator &alloc, const KeyTy &key) {
    return new (alloc.allocate<ConstantRangeAttrStorage>()) ConstantRangeAttrStorage(
        key.first.getBitWidth(), alloc.copyInto(key.first.significantWords()),
        alloc.copyInto(key.second.significantWords()));
  }
  unsigned width;
  zelk::ArrayRef<uint64_t> lower;
  zelk::ArrayRef<uint64_t> upper;
};
} // namespace vyra::ZELK::detail

namespace {
bool isAllOnes(const zelk::APInt &v) {
  // The signed flag extends the 64 one-bits through wider numbers, so a 128-bit -1 is recognised
  // too.
  return v == zelk::APInt(v.getBitWidth(), ~uint64_t(0), /*isSigned=*/true);
}
} // namespace

ConstantRangeAttr ConstantRangeAttr::get(VYRAContext *ctx, const zelk::APInt &lower,
                                         const zelk::APInt &upper) {
  if (lower.getBitWidth() != upper.getBitWidth() || lower.getBitWidth() == 0)
    zelk::report_fatal_error("constant range bounds must have one positive bit width", false);
  return Base::get(ctx, lower, upper);
}

ConstantRangeAttr ConstantRangeAttr::get(VYRAContext *ctx, unsigned bitWidth, int64_t lower,
                                         int64_t upper) {
  // Tested here because the two integers below are built at this width before the other overload's
  // own check runs.
  if (bitWidth == 0)
    zelk::report_fatal_error("constant range bounds must have one positive bit width", false);
  return get(ctx, zelk::APInt(bitWidth, static_cast<uint64_t>(lower), /*isSigned=*/true),
             zelk::APInt(bitWidth, static_cast<uint64_t>(upper), /*isSigned=*/true));
}

zelk::LogicalResult ConstantRangeAttr::verify(zelk::function_ref<InFlightDiagnostic()> emitError,
                                              const zelk::APInt &lower, const zelk::APInt &upper) {
  // Widths come first, as the equality test below relies on both numbers having the same width.
  if (lower.getBitWidth() == 0 || lower.getBitWidth() != upper.getBitWidth()) {
    if (emitError)
      emitError() << "the bounds of a constant range must have the same positive bit width";
    return zelk::failure();
  }
  // Equal bounds alone would not tell an empty range from a full one, so two pairs are reserved
  // for that, and 5, 5 in i32 is rejected. In i1 both possible equal pairs pass, because 1 is all
  // ones there.
  if (lower == upper && !lower.isZero() && !isAllOnes(lower)) {
    if (emitError)
      emitError() << "equal bounds of a constant range must both be 0 (the empty range) or "
                     "both be -1 (the full range)";
    return zelk::failure();
  }
  return zelk::success();
}

unsigned ConstantRangeAttr::getBitWidth() const { return getImpl()->width; }
zelk::APInt ConstantRangeAttr::getLower() const {
  return zelk::APInt::fromSignificantWords(getImpl()->width, getImpl()->lower);
}
zelk::APInt ConstantRangeAttr::getUpper() const {
  return zelk::APInt::fromSignificantWords(getImpl()->width, getImpl()->upper);
}

namespace {
// Reads one bound as an integer literal of `type`: the framework's literal rule accepts every
// bit pattern of the width, and the value comes back at that width.
zelk::ParseResult parseBound(AsmParser &parser, IntegerType type, zelk::APInt &result) {
  SMLoc loc = parser.getCurrentLocation();
  Attribute attr;
  if (parser.parseAttribute(attr, type))
    return zelk::failure();
  auto intAttr = dyn_cast<IntegerAttr>(attr);
  if (!intAttr || intAttr.getType() != Type(type))
    return parser.emitError(loc, "expected integer value");
  result = intAttr.getValue();
  return zelk::success();
}
} // namespace

// `<` iN `,` LOWER `,` UPPER `>`
Attribute ConstantRangeAttr::parse(AsmParser &parser, Type) {
  if (parser.parseLess())
    return Attribute();
  SMLoc typeLoc = parser.getCurrentLocation();
  IntegerType type;
  if (parser.parseType(type))
    return Attribute();
  if (!type.isSignless()) {
    parser.emitError(typeLoc, "expected a signless integer type as the width of a constant "
                              "range, but found ")
        << Type(type);
    return Attribute();
  }
  zelk::APInt lower, upper;
  if (parser.parseComma() || parseBound(parser, type, lower) || parser.parseComma())
    return Attribute();
  SMLoc upperLoc = parser.getCurrentLocation();
  if (parseBound(parser, type, upper) || parser.parseGreater())
    return Attribute();
  // Run before get so that `<i32, 5, 5>` is reported at the second bound. The width rule cannot
  // fail here, as both bounds were read at the width of `type`.
  if (failed(verify([&] { return parser.emitError(upperLoc); }, lower, upper)))
    return Attribute();
  return get(parser.getContext(), lower, upper);
}

void ConstantRangeAttr::print(AsmPrinter &printer) const {
  zelk::raw_ostream &os = printer.getStream();
  // Signed printing shows the i8 bit pattern 255 as -1, so bounds 0 and 255 become `<i8, 0, -1>`.
  os << "<i" << getBitWidth() << ", ";
  getLower().print(os, /*isSigned=*/true);
  os << ", ";
  getUpper().print(os, /*isSigned=*/true);
  os << '>';
}

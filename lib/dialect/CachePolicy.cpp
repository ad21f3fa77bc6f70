// The cache-policy directive: an i32 immediate or one of the four cache-policy families.

#include "CachePolicy.h"

#include "korax/KORAXAttributes.h"

namespace vyra::KORAX {

namespace {

// "<", the family's bit set, ">".
template <typename AttrT> zelk::ParseResult parseFamily(OpAsmParser &parser, Attribute &result) {
  using E = typename AttrT::ValueType;
  if (parser.parseLess())
    return zelk::failure();
  // Errors inside the angle brackets are reported by the parser calls themselves, so each step
  // here only passes the failure on.
  zelk::FailureOr<E> bits = FieldParser<E, E>::parse(parser);
  if (failed(bits))
    return zelk::failure();
  if (parser.parseGreater())
    return zelk::failure();
  // Assigned last, after ">" has been read, so a malformed policy never leaves a half-read value
  // in the caller's attribute.
  result = AttrT::get(parser.getContext(), *bits);
  return zelk::success();
}

// Returns false, with nothing written, when the policy belongs to another family; printCachePolicy
// relies on this to try the families in turn and stop at the first match.
template <typename AttrT>
bool printFamily(OpAsmPrinter &printer, Attribute policy, zelk::StringRef family) {
  AttrT attr = dyn_cast<AttrT>(policy);
  if (!attr)
    return false;
  printer.getStream() << family << "<" << stringifyEnum(attr.getValue()) << ">";
  return true;
}

} // namespace

zelk::ParseResult parseCachePolicy(OpAsmParser &parser, Attribute &result) {
  unsigned immediate = 0;
  // Three outcomes: no value means the next token is not an integer and a family keyword may
  // follow; a failed value is an error; otherwise the literal is in `immediate`.
  OptionalParseResult integer = parser.parseOptionalIntegerAndCheck(immediate);
  if (integer.has_value()) {
    // A literal that does not fit has been reported ("integer value too large").
    if (failed(*integer))
      return zelk::failure();
    IntegerType i32 = IntegerType::get(parser.getContext(), 32);
    // The unsigned literal is widened with zeros, so 4294967295 becomes the 32-bit pattern
    // 0xFFFFFFFF.
    result = IntegerAttr::get(i32, zelk::APInt(32, static_cast<uint64_t>(immediate)));
    return zelk::success();
  }

  // Taken before the keyword is read, so that the error points at the offending word.
  SMLoc loc = parser.getCurrentLocation();
  static constexpr zelk::StringRef families[] = {"pre_gfx12", "gfx942", "gfx12", "gfx12_atomic"};
  zelk::StringRef family;
  if (parser.parseOptionalKeyword(&family, families))
    return parser.emitError(loc, "expected cache policy family 'pre_gfx12', 'gfx942', 'gfx12', "
                                 "'gfx12_atomic', or a 32-bit integer");
  if (family == "pre_gfx12")
    return parseFamily<PreGfx12CachePolicyAttr>(parser, result);
  if (family == "gfx942")
    return parseFamily<Gfx942CachePolicyAttr>(parser, result);
  if (family == "gfx12")
    return parseFamily<Gfx12CachePolicyAttr>(parser, result);
  // Only the listed keywords get this far, so the one left is "gfx12_atomic".
  return parseFamily<Gfx12AtomicCachePolicyAttr>(parser, result);
}

void printCachePolicy(OpAsmPrinter &printer, Operation *, Attribute policy) {
  // An i32 holding -1 prints as 4294967295, which parseCachePolicy reads back to the same bits.
  if (IntegerAttr integer = dyn_cast_or_null<IntegerAttr>(policy)) {
    // The low 64 bits of the value, unsigned.
    printer.getStream() << static_cast<unsigned long long>(integer.getValue().getZExtValue());
    return;
  }
  // Null must stop here, because the dyn_cast in printFamily needs a non-null attribute.
  if (!policy)
    return;
  (void)(printFamily<PreGfx12CachePolicyAttr>(printer, policy, "pre_gfx12") ||
         printFamily<Gfx942CachePolicyAttr>(printer, policy, "gfx942") ||
         printFamily<Gfx12CachePolicyAttr>(printer, policy, "gfx12") ||
         printFamily<Gfx12AtomicCachePolicyAttr>(printer, policy, "gfx12_atomic"));
}

} // namespace vyra::KORAX

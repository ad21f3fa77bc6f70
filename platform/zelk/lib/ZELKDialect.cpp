// The ZELK dialect object: registration and the dispatch of its attribute and type text.
#include "vyra/ZELK/ZELKDialect.h"

#include "vyra/IR/VYRAContext.h"

using namespace vyra;
using namespace vyra::ZELK;

// Ties the dialect's types, attributes and operations to the context and routes their text to the
// right class. Parsing reads one keyword, compares it as a whole word with the registered names,
// and hands the rest of the text to the class that matches. Printing goes the other way, writing
// the keyword first and then letting the class add its own body.
VYRA_DEFINE_EXPLICIT_TYPE_ID(vyra::ZELK::ZELKDialect)

ZELKDialect::ZELKDialect(VYRAContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<ZELKDialect>()) {
  addTypes<ZELKPointerType, ZELKStructType>();
  // The ZELKAttrs table below lists the same attributes and must stay in step: one registered here
  // but absent there would print as nothing, and its keyword would be reported as unknown.
  addAttributes<ConstantRangeAttr, AliasScopeDomainAttr, AliasScopeAttr, TBAARootAttr,
                TBAATypeDescriptorAttr, TBAATagAttr>();
  addOperations<ZELKFuncOp, ZELKReturnOp>();
}

ZELKDialect::~ZELKDialect() = default;

namespace {
// The mnemonic of a registered name: the part after "zelk.".
template <typename T> zelk::StringRef mnemonic() {
  // The extra 1 skips the dot: `zelk.ptr` is cut at index 5, leaving `ptr`.
  return zelk::StringRef(T::name).substr(ZELKDialect::getDialectNamespace().size() + 1);
}

template <typename... Attrs> struct AttrTable {
  // Tries the classes from left to right and stops testing once one matches. `matched` is separate
  // from the result because a known keyword with a bad body also yields a null attribute, and the
  // caller must not add an unknown-attribute error to that.
  static Attribute parse(zelk::StringRef keyword, DialectAsmParser &parser, Type type,
                         bool &matched) {
    Attribute result;
    ((!matched && keyword == mnemonic<Attrs>()
          ? (matched = true, result = Attrs::parse(parser, type), 0)
          : 0),
     ...);
    return result;
  }
  static bool print(Attribute attr, DialectAsmPrinter &printer) {
    return ((isa<Attrs>(attr) ? (printer.getStream() << mnemonic<Attrs>(),
                                 cast<Attrs>(attr).print(printer), true)
                              : false) ||
            ...);
  }
};
using ZELKAttrs = AttrTable<ConstantRangeAttr, AliasScopeDomainAttr, AliasScopeAttr, TBAARootAttr,
                            TBAATypeDescriptorAttr, TBAATagAttr>;
} // namespace

Attribute ZELKDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  SMLoc loc = parser.getCurrentLocation();
  zelk::StringRef keyword;
  if (parser.parseKeywordOrCompletion(&keyword))
    return Attribute();
  bool matched = false;
  Attribute result = ZELKAttrs::parse(keyword, parser, type, matched);
  if (!matched)
    parser.emitError(loc, "unknown attribute `") << quotedInput(keyword) << "` in dialect `zelk`";
  return result;
}

void ZELKDialect::printAttribute(Attribute attr, DialectAsmPrinter &printer) const {
  (void)ZELKAttrs::print(attr, printer);
}

Type ZELKDialect::parseType(DialectAsmParser &parser) const {
  SMLoc loc = parser.getCurrentLocation();
  zelk::StringRef keyword;
  if (parser.parseKeywordOrCompletion(&keyword))
    return Type();
  if (keyword == mnemonic<ZELKPointerType>()) {
    // The bare `ptr` is address space 0; `ptr<N>` carries the stripped form.
    if (succeeded(parser.parseOptionalLess())) {
      // The opening `<` is already consumed here, so ZELKPointerType::parse, which expects to read
      // it itself, cannot take over. For `ptr<3>` this reads 3 and the closing bracket.
      unsigned addressSpace = 0;
      if (parser.parseInteger(addressSpace) || parser.parseGreater())
        return Type();
      return ZELKPointerType::get(getContext(), addressSpace);
    }
    return ZELKPointerType::get(getContext(), 0);
  }
  if (keyword == mnemonic<ZELKStructType>())
    return ZELKStructType::parse(parser);
  parser.emitError(loc, "unknown type `") << quotedInput(keyword) << "` in dialect `zelk`";
  return Type();
}

void ZELKDialect::printType(Type type, DialectAsmPrinter &printer) const {
  if (auto ptr = dyn_cast<ZELKPointerType>(type)) {
    printer.getStream() << mnemonic<ZELKPointerType>();
    // Adds nothing for address space 0, which leaves the bare `ptr` that parseType accepts.
    ptr.print(printer);
  } else if (auto st = dyn_cast<ZELKStructType>(type)) {
    printer.getStream() << mnemonic<ZELKStructType>();
    st.print(printer);
  }
}

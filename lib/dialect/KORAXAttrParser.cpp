// The dialect's attribute parser and printer: dispatch on the mnemonic to the attribute classes.

#include <array>

#include "korax/KORAXAttributes.h"
#include "korax/KORAXDialect.h"

namespace vyra::KORAX {

namespace {

struct AttrEntry {
  zelk::StringRef mnemonic;
  TypeID (*typeID)();
  Attribute (*parse)(AsmParser &, Type);
  void (*print)(Attribute, AsmPrinter &);
  // The bare-keyword enumerations are written with one blank after the mnemonic; the others
  // begin their own text with "<" (or, for the target, may write nothing).
  bool blankAfterMnemonic;
};

template <typename AttrT> AttrEntry entry(bool blankAfterMnemonic) {
  return {AttrT::mnemonic, &AttrT::getTypeID, &AttrT::parse,
          [](Attribute attr, AsmPrinter &printer) { cast<AttrT>(attr).print(printer); },
          blankAfterMnemonic};
}

// The enumeration attributes of the vocabulary, then the hand-written ones.
template <typename... EnumAttrT>
std::array<AttrEntry, sizeof...(EnumAttrT) + 3> makeAttrTable(detail::AttrList<EnumAttrT...>) {
  return {entry<EnumAttrT>(!EnumAttrT::angled)..., entry<BufferOOBModeModuleFlagAttr>(false),
          entry<TBufferOOBModeModuleFlagAttr>(false), entry<KORAXTargetAttr>(false)};
}

// Both hooks test the table in this order.
const AttrEntry *getAttrTable(size_t &size) {
  static const auto table = makeAttrTable(detail::EnumAttrs{});
  size = table.size();
  return table.data();
}

} // namespace

Attribute KORAXDialect::parseAttribute(DialectAsmParser &parser, Type type) const {
  SMLoc loc = parser.getCurrentLocation();
  zelk::StringRef mnemonic;
  if (parser.parseKeywordOrCompletion(&mnemonic))
    return {};
  size_t size = 0;
  const AttrEntry *table = getAttrTable(size);
  for (size_t i = 0; i < size; ++i) {
    // An empty keyword is a completion request: offer every mnemonic.
    if (mnemonic.empty()) {
      parser.codeCompleteExpectedTokens(table[i].mnemonic);
      continue;
    }
    if (mnemonic == table[i].mnemonic)
      return table[i].parse(parser, type);
  }
  parser.emitError(loc) << "unknown attribute `" << quotedInput(mnemonic) << "` in dialect `"
                        << getNamespace() << "`";
  return {};
}

void KORAXDialect::printAttribute(Attribute attr, DialectAsmPrinter &printer) const {
  if (!attr)
    return;
  size_t size = 0;
  const AttrEntry *table = getAttrTable(size);
  for (size_t i = 0; i < size; ++i) {
    if (attr.getTypeID() != table[i].typeID())
      continue;
    printer.getStream() << table[i].mnemonic;
    if (table[i].blankAfterMnemonic)
      printer.getStream() << " ";
    table[i].print(attr, printer);
    return;
  }
}

} // namespace vyra::KORAX

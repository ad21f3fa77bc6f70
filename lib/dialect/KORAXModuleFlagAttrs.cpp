// The buffer out-of-bounds module-flag attributes.

#include "korax/KORAXAttributes.h"

#include "AttrSupport.h"

namespace vyra::KORAX {

// Reads `<`, one mode keyword and `>`, the same text that print writes. Each failed step returns a
// null attribute, so get only ever sees a mode that was read in full.
template <typename ConcreteT>
Attribute OOBModeModuleFlagAttrBase<ConcreteT>::parse(AsmParser &parser, Type) {
  if (parser.parseLess())
    return {};
  zelk::FailureOr<BufferOOBMode> mode = FieldParser<BufferOOBMode, BufferOOBMode>::parse(parser);
  if (failed(mode)) {
    emitValueParameterFailure(parser, zelk::getTypeName<ConcreteT>(),
                              zelk::getTypeName<BufferOOBMode>());
    return {};
  }
  if (parser.parseGreater())
    return {};
  return get(parser.getContext(), *mode);
}

template <typename ConcreteT>
void OOBModeModuleFlagAttrBase<ConcreteT>::print(AsmPrinter &printer) const {
  printer.getStream() << "<" << stringifyBufferOOBMode(getValue()) << ">";
}

template <typename ConcreteT>
Attribute OOBModeModuleFlagAttrBase<ConcreteT>::getModuleFlagValue() const {
  // The flag's value is the bare enum attribute around the same mode, not this wrapper.
  return BufferOOBModeAttr::get(this->getContext(), getValue());
}

// The template bodies are defined in this source file, so each concrete class needs its own
// instantiation here to link from elsewhere.
template class OOBModeModuleFlagAttrBase<BufferOOBModeModuleFlagAttr>;
template class OOBModeModuleFlagAttrBase<TBufferOOBModeModuleFlagAttr>;

} // namespace vyra::KORAX

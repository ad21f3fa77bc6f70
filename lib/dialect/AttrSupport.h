// Helpers shared by the attribute sources of the dialect.
#pragma once

#include "vyra/IR/OpImplementation.h"
#include "zelk/TypeName.h"

namespace vyra::KORAX {

/// Reports, at the parser's current location, that the `value` parameter of an attribute class
/// could not be read: "failed to parse KORAX_<class> parameter 'value' which is to be a
/// `::<enumeration>`". Both names are qualified C++ names (as `zelk::getTypeName` gives them).
inline void emitValueParameterFailure(AsmParser &parser, zelk::StringRef qualifiedClass,
                                      zelk::StringRef qualifiedEnum) {
  size_t sep = qualifiedClass.rfind(':');
  zelk::StringRef className =
      sep == zelk::StringRef::npos ? qualifiedClass : qualifiedClass.drop_front(sep + 1);
  parser.emitError(parser.getCurrentLocation())
      << "failed to parse KORAX_" << className
      << " parameter 'value' which is to be a `::" << qualifiedEnum << "`";
}

} // namespace vyra::KORAX

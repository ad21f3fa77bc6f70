// The qualified name of a C++ type as a compile-time string, without RTTI.
#pragma once

#include "zelk/StringRef.h"

// Defined outside every namespace: some compilers print the parameter relative to the
// function's own namespace.
template <typename T> constexpr zelk::StringRef zelkTypeNameOf() {
  zelk::StringRef name = __PRETTY_FUNCTION__;
  // The compilers spell the parameter as "T = name" followed by ']' or ';'.
  zelk::StringRef key = "T = ";
  size_t start = name.find(key);
  if (start == zelk::StringRef::npos)
    return name;
  name = name.drop_front(start + key.size());
  size_t end = name.find(';');
  size_t bracket = name.rfind(']');
  if (end == zelk::StringRef::npos || (bracket != zelk::StringRef::npos && bracket < end))
    end = bracket;
  return name.substr(0, end);
}

namespace zelk {
template <typename T> constexpr StringRef getTypeName() { return zelkTypeNameOf<T>(); }
} // namespace zelk

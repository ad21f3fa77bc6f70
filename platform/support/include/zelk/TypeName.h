// The qualified name of a C++ type as a compile-time string, without RTTI.
#pragma once

#include "zelk/StringRef.h"

namespace zelk {

template <typename T> constexpr StringRef getTypeName() {
  StringRef name = __PRETTY_FUNCTION__;
  // The compilers spell the parameter as "T = name" followed by ']' or ';'.
  StringRef key = "T = ";
  size_t start = name.find(key);
  if (start == StringRef::npos)
    return name;
  name = name.drop_front(start + key.size());
  size_t end = name.find(';');
  size_t bracket = name.rfind(']');
  if (end == StringRef::npos || (bracket != StringRef::npos && bracket < end))
    end = bracket;
  return name.substr(0, end);
}

} // namespace zelk

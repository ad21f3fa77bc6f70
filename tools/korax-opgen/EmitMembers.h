// Writing the descriptors and member definitions of a family.
#pragma once

#include <string>

#include "Model.h"

namespace opgen {

// <Family>Ops.cpp.inc: the descriptors and member definitions of one family.
std::string emitDefinitions(const Family &family);

} // namespace opgen

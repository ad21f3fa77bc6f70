// Writing the class declarations of a family.
#pragma once

#include <string>

#include "Model.h"

namespace opgen {

// <Family>Ops.h.inc: the class declarations of one family.
std::string emitDeclarations(const Family &family);

} // namespace opgen

// Writing the public header and the source of a family.
#pragma once

#include <string>

#include "Model.h"

namespace opgen {

// korax/<Family>Ops.h: the public header, described by the family file's leading comment.
std::string emitPublicHeader(const Family &family);
// <Family>Ops.cpp: the source that compiles the family's definitions and instantiates the
// registration of its classes.
std::string emitFamilySource(const Family &family);

} // namespace opgen

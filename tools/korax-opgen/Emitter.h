// Writing the C++ of the operations of a family.
#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace opgen {

// <Family>Ops.h.inc: the class declarations of one family.
std::string emitDeclarations(const Family &family);
// <Family>Ops.cpp.inc: the descriptors and member definitions of one family.
std::string emitDefinitions(const Family &family);
// korax/<Family>Ops.h: the public header, described by the family file's leading comment.
std::string emitPublicHeader(const Family &family);
// <Family>Ops.cpp: the source that compiles the family's definitions.
std::string emitFamilySource(const Family &family);
// The dialect's registration list over all families: the classes marked register-first in
// definition order, then every other class in ASCII order of the class names.
std::string emitRegistry(const std::vector<Family> &families);
// Includes of every family's public header, for the dialect's registration.
std::string emitIncludes(const std::vector<Family> &families);

} // namespace opgen

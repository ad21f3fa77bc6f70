// Writing the dialect-wide outputs over all families.
#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace opgen {

// The dialect's registration list over all families: the classes marked register-first in
// definition order, then every other class in ASCII order of the class names.
std::string emitRegistry(const std::vector<Family> &families);
// Includes of every family's public header, for the dialect's registration, and the
// registration of every class declared extern (each family's source instantiates it).
std::string emitIncludes(const std::vector<Family> &families);
// The explicit instantiations of `RegisteredOperationName::insert` for the families' classes, in
// definition order, in namespace vyra: their definitions (`template void ...;`), or with
// `declaration` their declarations (`extern template void ...;`). Empty without classes.
std::string emitRegistrationInstances(const std::vector<const Family *> &families,
                                      bool declaration);

} // namespace opgen

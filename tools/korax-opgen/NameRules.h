// The names and numbers a definition gives the generated C++. Class names, value and attribute
// names and the accessors made from them, builder parameters and the numbers written into the
// code are checked here, so that every class `check` accepts compiles as `family` writes it.
#pragma once

#include <string>
#include <vector>

#include "Model.h"

namespace opgen {

class Diagnostics;
struct Vocabulary;

// The names of one operation: its class name against C++, the runtime and the vocabulary; its
// values' and attributes' names and the members made from them against each other and against
// the members of the class's bases; its builders' parameters; the numbers its defaults and
// implied types write. Reports each refusal; false when there is one.
bool checkOpNames(const Op &op, const Vocabulary &vocab, Diagnostics &diags);
// The names that the classes of one family write side by side in namespace vyra::KORAX: a class
// named like another class's adaptor, adaptor base or descriptor, two classes' descriptor tables
// of one name, or one of these named like an enumeration of `vocab` or its classes' names.
bool checkFamilyNames(const Family &family, const Vocabulary &vocab, Diagnostics &diags);
// The same for classes of different families, which meet in the dialect: a class named like
// another family's class's adaptor or adaptor base.
bool checkAdaptorNames(const std::vector<Family> &families, Diagnostics &diags);

} // namespace opgen

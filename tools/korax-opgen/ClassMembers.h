// The out-of-line members of a generated class, each described once: the declarations in the
// class and the definitions in the family's source are both written from these descriptions.
#pragma once

#include <vector>

#include "EmitSupport.h"
#include "Model.h"

namespace opgen {

// The out-of-line members of a class, in the order the class declares them.
Member valueSetter(const Attr &a);
std::vector<Member> staticMembers(const Op &op);
std::vector<Member> interfaceMembers(const Op &op);
std::vector<Member> builderMembers(const Op &op);
std::vector<Member> hookMembers(const Op &op);

// A name that the build and create forms of builderMembers write beside the parameters that a
// definition gives them, and the parameters it would clash with there.
struct BuilderName {
  const char *name;
  bool everyForm;   // a parameter or a callee of every form: beside a `builder` statement's too
  bool valueForms;  // named by the forms made from the values and attributes
  bool rangeForms;  // the result range of the forms that take one, beside operands and attributes
  bool createParam; // a parameter of a create form, whose body names the class
};
const std::vector<BuilderName> &builderNames();

} // namespace opgen

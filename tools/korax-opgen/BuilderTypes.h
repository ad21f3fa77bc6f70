// The types that `builder` statements may give their parameters: a small language that the
// generator knows whole, so that every builder it accepts compiles beside the generated ones.
#pragma once

#include <string>
#include <vector>

namespace opgen {

struct Vocabulary;

// A class or template of the platform that builder parameters may name, besides the fundamental
// types and the vocabulary's enumerations and their attribute classes. A test holds each to the
// header that declares it.
struct BuilderTypeName {
  std::string name;   // "vyra::Value", written so or from the global namespace
  std::string header; // "platform/ir/include/vyra/IR/Value.h"
  bool isTemplate;    // takes one type argument: zelk::ArrayRef<T>
};
const std::vector<BuilderTypeName> &platformBuilderTypes();

// Reads `text`, the type of a builder parameter, as builders are compared: the one spelling of
// the type, with a `&` and then a top-level `const` dropped, since a call cannot choose between
// `T` and `const T &`. Returns "" with `form` set, or why the type cannot be taken, as the text
// after "builder parameter 'P' ".
std::string readBuilderType(const std::string &text, const Vocabulary &vocab, std::string &form);

// Why `name` may not name a builder parameter as a name of the builders' types: a name of the
// list or its last part (`Value`, `MFMAPermB`), which the parameter would hide from the code
// after it. "" when it may. A namespace's name (`vyra`, `KORAX`) may: the name before `::` is
// looked up among namespaces and types only, so a parameter of that name hides nothing. A
// parameter whose type's last word was read as its name (`vyra::Type`, `const MFMAPermB`) is
// refused as a type's name.
std::string builderParameterNameProblem(const std::string &name, const Vocabulary &vocab);

} // namespace opgen

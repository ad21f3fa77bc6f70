// Writing the C++ of the vocabulary: the enumerations and their attribute classes, the
// constraint functions' declarations and the constraint tables, and the names that code gives.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Vocabulary.h"

namespace opgen {

// A name that the code written from the rows gives an enumeration E in namespace vyra::KORAX (the
// storage in vyra::KORAX::detail, the case table and the helpers in the unnamed namespace of a
// source).
struct EnumCodeName {
  enum class Kind { Enum, AttrClass, AttrStorage, Conversion, CaseTable, Helper } kind;
  std::string name;
  // "the vocabulary's enumeration", "the attribute class of the vocabulary's enumeration", ...
  const char *what() const;
};
// E, EAttr, EAttrStorage, stringifyE, symbolizeE and kECases, as the vocabulary's writer names
// them, and the helpers isEAttr, parseEAttr and kEAttrKind that the descriptors of a family with
// a field of the enumeration write in its source's unnamed namespace.
std::vector<EnumCodeName> enumCodeNames(const std::string &name);
// The constraint tables of KORAXConstraintTables.inc: kTypeConstraints, kAttrConstraints.
const std::vector<std::string> &constraintTableNames();

// The generated files, by name: KORAXEnums.h.inc and KORAXAttributes.h.inc (public headers'
// parts), KORAXConstraints.h.inc, KORAXConstraintTables.inc, KORAXConstraintList.inc,
// KORAXEnums.cpp.inc and KORAXAttributes.cpp.inc (the library's).
std::map<std::string, std::string> emitVocabulary(const Vocabulary &vocab);
// Which of the files above belong to the public include directory.
bool isPublicVocabularyFile(const std::string &name);

} // namespace opgen

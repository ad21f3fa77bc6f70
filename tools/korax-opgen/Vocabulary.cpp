// The vocabulary rows' own functions.
#include "Vocabulary.h"

#include "CppRules.h"

namespace opgen {

std::string EnumCaseRow::enumerant() const { return enumerantOf(keyword); }

// Cases valued 1, 2 and 4 give 7; without cases the result is 0.
uint32_t EnumRow::validBits() const {
  uint32_t bits = 0;
  for (const EnumCaseRow &c : cases)
    bits |= c.value;
  return bits;
}

// With duplicate keywords the first row in order wins.
const EnumCaseRow *EnumRow::findCase(const std::string &keyword) const {
  for (const EnumCaseRow &c : cases)
    if (c.keyword == keyword)
      return &c;
  return nullptr;
}

// Numbers count from 1, so 1 is `types[0]`; 0 is refused before the subtraction could wrap.
const TypeConstraintRow *Vocabulary::findType(unsigned number) const {
  return number >= 1 && number <= types.size() ? &types[number - 1] : nullptr;
}

const EnumRow *Vocabulary::findEnum(const std::string &name) const {
  // `enumNames` holds positions in `enums`, so reordering `enums` alone would break lookups.
  auto it = enumNames.find(name);
  return it == enumNames.end() ? nullptr : &enums[it->second];
}

} // namespace opgen

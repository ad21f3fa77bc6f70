// The vocabulary of the definition files: the shared type and attribute constraints and the
// enumerations, as read from their rows (lib/dialect/Vocabulary.ops).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Model.h"

namespace opgen {

// `type N NAME : SHAPE [ELEM] [PARAM]`; a local number has no name and no shared function.
struct TypeConstraintRow {
  unsigned number = 0;
  std::string name;
  bool local = false;
  std::string shape; // The runtime's Shape enumerator, e.g. "FixedVector".
  std::string elem;  // The runtime's Elem enumerator, or empty.
  std::optional<unsigned> param;
  SourceLoc loc;
};

// `attr N NAME : TEST ... ["SUMMARY"]`.
struct AttrConstraintRow {
  enum class Test { Integer, Kind, ArrayOf, CachePolicy, Enum };
  unsigned number = 0;
  std::string name;
  Test test = Test::Integer;
  std::string arg; // Integer: the width; Kind, ArrayOf: the C++ class; Enum: the name.
  std::vector<std::string> enums;  // CachePolicy: the enumerations accepted.
  std::vector<SourceLoc> enumLocs; // Where each of `enums` is written.
  std::string summary;             // Empty for Enum: the enumeration's summary is used.
  SourceLoc loc;
};

// How a case takes part in the text form (the runtime's EnumCaseKind).
enum class CaseKind { Value, None, Bit, Group };

struct EnumCaseRow {
  std::string keyword;
  std::string valueText; // As written (decimal or 0x hex).
  uint32_t value = 0;
  CaseKind kind = CaseKind::Value;
  SourceLoc loc;
  // The C++ enumerant: the keyword, with '_' appended to a C++ keyword.
  std::string enumerant() const;
};

struct EnumRow {
  std::string name;
  std::string mnemonic;
  bool bitSet = false;
  unsigned width = 32;
  bool angled = false;
  std::string summary;
  std::vector<EnumCaseRow> cases;
  SourceLoc loc;
  uint32_t validBits() const;
  std::string underlying() const { return width == 16 ? "uint16_t" : "uint32_t"; }
  const EnumCaseRow *findCase(const std::string &keyword) const;
};

struct Vocabulary {
  std::vector<TypeConstraintRow> types; // types[i].number == i + 1
  std::vector<AttrConstraintRow> attrs; // attrs[i].number == i + 1
  std::vector<EnumRow> enums;           // Declaration order.
  std::map<std::string, unsigned> typeNames, attrNames, enumNames;

  const TypeConstraintRow *findType(unsigned number) const;
  const EnumRow *findEnum(const std::string &name) const;
};

} // namespace opgen

// The vocabulary of the definition files: the shared type and attribute constraints and the
// enumerations, read from their rows (lib/dialect/Vocabulary.ops), and the C++ written from them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Lexer.h"
#include "Parser.h"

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

// The attributes of the dialect that are written by hand (include/korax), by mnemonic. The
// dialect's attribute parser tries the enumerations' mnemonics before theirs, so an enumeration
// of one of these mnemonics would take their text; a test holds the list to the sources.
struct HandWrittenAttr {
  const char *mnemonic;
  const char *className;
};
const std::vector<HandWrittenAttr> &handWrittenAttributes();

// The bit sets that the dialect's cache-policy directive prints and parses
// (lib/dialect/CachePolicy.cpp), each with the keyword it writes before the bits: a policy of
// another enumeration would print nothing. A test holds the list to the source.
struct CachePolicyFamily {
  const char *enumName;
  const char *keyword;
};
const std::vector<CachePolicyFamily> &cachePolicyFamilies();

bool parseVocabularyText(const std::string &text, const std::string &path, Vocabulary &vocab,
                         Diagnostics &diags);
bool parseVocabularyFile(const std::string &path, Vocabulary &vocab, Diagnostics &diags);

// Reads a constraint reference after `type` or `constraint`: a number as it stands (checked
// against the rows later) or the short name of a row of `vocab`. Reports and returns false
// otherwise.
bool readConstraintRef(Lexer &lex, const Vocabulary &vocab, bool attribute, unsigned &number,
                       Diagnostics &diags);

// What the generator decides from the rows (ConstraintEval.cpp). Whether `text` is an implied
// type it can make: iN, f16, bf16, f32, f64, vector<NxT>, ptr<A>.
bool isImpliedTypeText(const std::string &text);
// Whether the implied type `text` passes the check `c` (a shared row of `vocab` or a local check),
// decided for every shape of the rows; nullopt when `text` is no implied type or `c` names no
// shared row.
std::optional<bool> impliedTypePasses(const std::string &text, const TypeConstraint &c,
                                      const Vocabulary &vocab);
// Of values that must have one type, each a check (a shared row of `vocab` or a local check)
// narrowed to its implied type where that is not empty: the first two, by position (i < j), that
// no type passes both. Decided only where the rows and the implied types describe the types
// exactly; nullopt when every two may share a type or it is not decided. Its cost grows with the
// number of values, not with the number of pairs.
std::optional<std::pair<size_t, size_t>>
firstWithNoTypeInCommon(const std::vector<std::pair<const TypeConstraint *, std::string>> &values,
                        const Vocabulary &vocab);
// The classes of the types that the check `c` passes (a shared row of `vocab` or a local check),
// as a set of bits `1 << ResultClass`: integer, float, vector, pointer and struct types, by the
// rows' shapes. nullopt when `c` names no shared row whose types the rows describe.
std::optional<unsigned> typeClassesOf(const TypeConstraint &c, const Vocabulary &vocab);
// How a message names a check: "type constraint 'NAME'", or "local check 'SUMMARY'".
std::string checkText(const TypeConstraint &c, const Vocabulary &vocab);
// Whether every type that the check `c` passes is of the kind a typed parse reads (`integer`,
// `float`, ...; every type for TypeParse::Any); nullopt when the rows do not decide it.
std::optional<bool> typeParseTakesAll(TypeParse kind, const TypeConstraint &c,
                                      const Vocabulary &vocab);
// Whether a type that the check `c` passes can print as the bare word `word` or begin with it
// (`i32`, `f16`, `vector`); nullopt when the rows do not decide it.
std::optional<bool> typeCanPrintAs(const std::string &word, const TypeConstraint &c,
                                   const Vocabulary &vocab);
// Whether some attribute of `a`'s storage kind can pass the attribute constraint `row`. What only
// the values decide (an integer's value, an array's elements, a policy's bits) is taken to pass,
// and so is a `kind CLASS` of a class the generator does not know.
bool storageCanPass(const Attr &a, const AttrConstraintRow &row, const Vocabulary &vocab);
// Whether the default of the default-valued attribute `a` (a well-formed one) passes the
// attribute constraint `row`: the integer attribute of its kind's width (an i32 one for
// `untyped`), or the enumeration's case. nullopt when the rows do not decide it (a `kind CLASS`
// of a class the generator does not know).
std::optional<bool> defaultPasses(const Attr &a, const AttrConstraintRow &row,
                                  const Vocabulary &vocab);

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

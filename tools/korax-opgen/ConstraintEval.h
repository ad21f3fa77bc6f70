// What the generator decides from the constraint rows alone, without the runtime's tests: whether
// an implied type passes an operand's constraint, whether two values' checks have a type in
// common, whether a typed parse reads every type a check passes and which words those types
// print as, whether an attribute's storage kind can pass its attribute constraint at all, and
// whether its default passes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Model.h"
#include "Vocabulary.h"

namespace opgen {

// Whether `text` is an implied type the generator can make: iN, f16, bf16, f32, f64, vector<NxT>,
// ptr<A>.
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
// How a message names a value of `op` and its check: "operand 'a' (type constraint 'i32')", or,
// given the type the format implies for it, "operand 'a' (implied type 'i32')".
std::string valueText(const Op &op, ValueRef v, const Vocabulary &vocab,
                      const std::string &impliedType = "");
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

} // namespace opgen

// The rules that make the text a format prints read back as the operation it was printed from.
#pragma once

#include <functional>
#include <string>

#include "Model.h"

namespace opgen {

struct Vocabulary;

// Where a rule refuses an element, and why (the message without the class's name).
using FormatRuleReport = std::function<void(const SourceLoc &, const std::string &)>;

// Checks the resolved format of `op` (its values and attributes looked up, its groups anchored)
// against the rules of docs/op-definitions.md, "What the format must say": an optional value
// stands only as the one value of an optional group; cache-policy stands only over an attribute
// of a cache-policy constraint; a typed parse reads every type that its values' checks pass; a
// group's keyword is none that the text after the group can begin with; no ',' can follow
// operand-list, and no '<' a type that can print as a bare pointer type.
void checkFormatReadsBack(const Op &op, const Vocabulary &vocab, const FormatRuleReport &report);

// How a message names a type element: "type($a, $b : integer)", "stripped-type($p : ptr)",
// "functional-type".
std::string writtenTypeText(const FormatElem &e);

} // namespace opgen

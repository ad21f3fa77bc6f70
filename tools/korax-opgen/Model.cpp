// The data model's own functions.
#include "Model.h"

#include <algorithm>
#include <iterator>

namespace opgen {

// Sorts indices, not the attributes, so `attrs` keeps its definition order and the indices held in
// DefItem stay valid. Names b, a, C give {2, 1, 0}, as capitals sort first.
std::vector<unsigned> Op::fieldOrder() const {
  std::vector<unsigned> order(attrs.size());
  for (unsigned i = 0; i < order.size(); ++i)
    order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](unsigned a, unsigned b) { return attrs[a].name < attrs[b].name; });
  return order;
}

bool Op::hasDefaults() const {
  for (const Attr &a : attrs)
    if (a.presence == Presence::Default)
      return true;
  return false;
}

const char *typeParseWord(TypeParse k) {
  // Must follow the order of TypeParse's enumerators: the assertion below catches a missing word,
  // not two swapped ones.
  static const char *const words[] = {"",         "integer", "float", "vector",
                                      "function", "ptr",     "struct"};
  static_assert(std::size(words) == kTypeParses);
  return words[static_cast<int>(k)];
}

ValueIndex::ValueIndex(const Op &op) {
  // emplace leaves an existing entry alone, so a repeated name keeps its first index.
  for (unsigned i = 0; i < op.operands.size(); ++i)
    operands_.emplace(op.operands[i].name, static_cast<int>(i));
  for (unsigned i = 0; i < op.results.size(); ++i)
    results_.emplace(op.results[i].name, static_cast<int>(i));
  for (unsigned i = 0; i < op.attrs.size(); ++i)
    attrs_.emplace(op.attrs[i].name, static_cast<int>(i));
}

} // namespace opgen

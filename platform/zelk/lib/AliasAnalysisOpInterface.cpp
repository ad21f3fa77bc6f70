// The check of operations that carry alias-analysis metadata.
#include "vyra/ZELK/AliasAnalysisOpInterface.h"

#include "vyra/ZELK/AliasAnalysisAttrs.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace {
// Every element of `array` (when present) must be an `ElementT`.
template <typename ElementT>
zelk::LogicalResult verifyElements(Operation *op, ArrayAttr array, zelk::StringRef attrName,
                                   zelk::StringRef elementKind) {
  // An absent array is valid, as the metadata is optional; an empty one passes too because the
  // loop never runs.
  if (!array)
    return zelk::success();
  zelk::ArrayRef<Attribute> elements = array.getValue();
  for (size_t i = 0; i < elements.size(); ++i) {
    Attribute element = elements[i];
    // Accepts null as input and answers false for it, so a null element is reported below instead
    // of being dereferenced.
    if (isa_and_nonnull<ElementT>(element))
      continue;
    InFlightDiagnostic diag = op->emitOpError();
    diag << "expected '" << attrName << "' to hold only " << elementKind
         << " attributes, but element #" << static_cast<uint64_t>(i) << " is ";
    if (element)
      diag << element;
    else
      diag << "null";
    // Returning the diagnostic converts it to failure and ends the check, so only the first bad
    // element is named.
    return diag;
  }
  return zelk::success();
}
} // namespace

zelk::LogicalResult vyra::ZELK::detail::verifyAliasAnalysisOpInterface(Operation *op) {
  // Gives a null interface when the operation lacks it, which becomes an ordinary error.
  auto iface = dyn_cast<AliasAnalysisOpInterface>(op);
  if (!iface)
    return op->emitOpError("does not implement the alias analysis interface");
  return verifyAliasAnalysisArrays(op, iface.getAliasScopesOrNull(), iface.getNoAliasScopesOrNull(),
                                   iface.getTBAATagsOrNull());
}

zelk::LogicalResult vyra::ZELK::detail::verifyAliasAnalysisArrays(Operation *op,
                                                                  ArrayAttr aliasScopes,
                                                                  ArrayAttr noAliasScopes,
                                                                  ArrayAttr tbaa) {
  // The arrays are checked in this order and the first failure skips the rest, so one call reports
  // at most one error.
  if (failed(verifyElements<AliasScopeAttr>(op, aliasScopes, "alias_scopes", "alias scope")) ||
      failed(verifyElements<AliasScopeAttr>(op, noAliasScopes, "noalias_scopes", "alias scope")) ||
      failed(verifyElements<TBAATagAttr>(op, tbaa, "tbaa", "TBAA tag")))
    return zelk::failure();
  return zelk::success();
}

// The shared operand, result and attribute constraints of the korax operations.
//
// Type constraint N checks one operand or result type of an operation; on failure it reports
// on the operation the value kind ("operand" or "result"), " #", the index and its text.
// A number marked local in the rows has no shared function: its one user checks the type itself.
// Attribute constraint N checks one attribute (a null attribute passes); on failure it reports
// through the caller's callback "attribute '", the name, "' failed to satisfy constraint: "
// and its summary. The operation form reports on the operation.
#pragma once

#include "vyra/IR/Operation.h"
#include "zelk/FunctionRef.h"

namespace vyra::KORAX {

// Whether a type passes type constraint N, and whether an attribute passes attribute constraint
// N (a null attribute passes): the tests of the numbered functions below without their report,
// for the checks that call the report only on failure.
template <unsigned N> bool typeConstraintHolds(vyra::Type type);
template <unsigned N> bool attrConstraintHolds(vyra::Attribute attr);

// The numbered functions, one for each row of lib/dialect/Vocabulary.ops.
#include "KORAXConstraints.h.inc"

} // namespace vyra::KORAX

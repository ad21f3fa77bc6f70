// The shared operand, result and attribute constraints of the korax operations.
//
// Type constraint N checks one operand or result type of an operation; on failure it reports
// on the operation the value kind ("operand" or "result"), " #", the index and its text.
// Constraints 28 and 30 have no shared function: their one user checks the type itself.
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

zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps1(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps2(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps3(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps4(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps5(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps6(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps7(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps8(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps9(vyra::Operation *op, vyra::Type type,
                                                               zelk::StringRef valueKind,
                                                               unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps10(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps11(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps12(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps13(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps14(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps15(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps16(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps17(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps18(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps19(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps20(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps21(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps22(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps23(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps24(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps25(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps26(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps27(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps29(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps31(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps32(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps33(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps34(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps35(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps36(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps37(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps38(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps39(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps40(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps41(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps42(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps43(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps44(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps45(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps46(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps47(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps48(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps49(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);
zelk::LogicalResult __vyra_bex_local_type_constraint_KORAXOps50(vyra::Operation *op,
                                                                vyra::Type type,
                                                                zelk::StringRef valueKind,
                                                                unsigned valueIndex);

zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps1(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps1(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps2(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps2(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps3(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps3(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps4(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps4(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps5(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps5(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps6(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps6(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps7(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps7(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps8(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps8(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps9(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps9(vyra::Operation *op,
                                                               vyra::Attribute attr,
                                                               zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps10(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps10(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps11(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps11(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps12(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps12(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps13(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps13(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps14(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps14(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps15(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps15(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps16(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps16(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps17(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps17(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps18(
    vyra::Attribute attr, zelk::StringRef attrName,
    zelk::function_ref<vyra::InFlightDiagnostic()> emitError);
zelk::LogicalResult __vyra_bex_local_attr_constraint_KORAXOps18(vyra::Operation *op,
                                                                vyra::Attribute attr,
                                                                zelk::StringRef attrName);

} // namespace vyra::KORAX

// Which types the ZELK dialect accepts as the types of values.
#pragma once

#include "vyra/IR/Types.h"

namespace vyra::ZELK {

// The scalar floating-point types: bf16, f16, f32, f64, f80 and f128. tf32 (a 19-bit format
// stored in 32 bits) is not one: it has no ZELK counterpart.
bool isCompatibleFloatingPointType(Type type);

// A builtin vector of rank 1 (fixed or scalable length) whose element type is a signless integer
// or a compatible floating-point type. 0-D and multi-dimensional vectors are not compatible.
bool isCompatibleVectorType(Type type);

// A type the dialect accepts at the top level of a value: a signless integer of any width, a
// compatible floating-point type, a ZELK pointer, a ZELK struct (its members are not examined)
// or a compatible vector. Rejected, among others: signed and unsigned integers, index, tf32,
// none, tensors, functions and vectors that are not compatible.
bool isCompatibleOuterType(Type type);

// As isCompatibleOuterType, and every member of a struct (at any depth) is compatible too.
bool isCompatibleType(Type type);

} // namespace vyra::ZELK

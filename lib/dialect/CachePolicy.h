// The `CachePolicy` custom directive of the memory operations' assembly formats.
//
// A cache policy is written as an unsigned 32-bit integer literal (a signless i32 attribute) or
// as a family keyword followed by that family's bit set in angle brackets:
// "pre_gfx12<...>", "gfx942<...>", "gfx12<...>" or "gfx12_atomic<...>". The directive reads and
// writes all five kinds for every operation; which kinds an operation admits is decided by its
// attribute constraint when it is verified.
#pragma once

#include "vyra/IR/OpImplementation.h"

namespace vyra::KORAX {

/// Reads a cache policy into `result`; on failure `result` is untouched and the error has been
/// reported.
zelk::ParseResult parseCachePolicy(vyra::OpAsmParser &parser, vyra::Attribute &result);

/// Writes `policy` with no blank of its own; an attribute of another kind (or null) writes
/// nothing. The operation is not consulted.
void printCachePolicy(vyra::OpAsmPrinter &printer, vyra::Operation *op, vyra::Attribute policy);

} // namespace vyra::KORAX

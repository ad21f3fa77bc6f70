// The table of the random families' operations that roundtrip.py writes: each operation's name
// and its class's generic builder (result types, operands, named attributes).
#pragma once

#include "vyra/IR/Builders.h"

using RtCreate = vyra::Operation *(*)(vyra::OpBuilder &, vyra::Location, vyra::TypeRange,
                                      vyra::ValueRange, zelk::ArrayRef<vyra::NamedAttribute>);

struct RtEntry {
  const char *name; // null at the table's end
  RtCreate create;
};

const RtEntry *rtTable();

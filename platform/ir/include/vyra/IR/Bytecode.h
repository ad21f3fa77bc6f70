// Entry points of the bytecode writer and reader.
#pragma once

#include <string>

#include "vyra/IR/BuiltinDialect.h"

namespace vyra {

// The first bytes of every bytecode file.
constexpr zelk::StringRef kBytecodeMagic = "KRXB";
constexpr uint64_t kBytecodeVersion = 1;

bool isBytecode(zelk::StringRef buffer);

// Writes the operation (normally a module) to `os`. Fails, with a diagnostic naming the
// operation, when something cannot be encoded (a required attribute that is null); nothing
// usable is written then.
zelk::LogicalResult writeBytecodeToFile(Operation *op, zelk::raw_ostream &os);

// Reads a module from bytecode; every length, index and count is checked. Errors are reported
// on the context at `bufferName`:0:OFFSET+1 (line 0: a byte position). Returns null on failure.
// A root that is not a builtin.module is returned inside a new module.
OwningOpRef<ModuleOp> readBytecodeFile(zelk::StringRef buffer, VYRAContext *ctx,
                                       zelk::StringRef bufferName = "<bytecode>");

} // namespace vyra

// Entry points of the text parser.
#pragma once

#include "vyra/IR/BuiltinDialect.h"

namespace vyra {

struct ParserConfig {
  // Verify the parsed module before returning it.
  bool verifyAfterParse = true;
  // The line number of the text's first line: locations count from it, so that a piece cut
  // from a larger file reports the lines of that file.
  unsigned firstLine = 1;
};

// Parses a file's text into a new module; errors are reported on the context, with locations
// in `bufferName`. Returns null on failure.
OwningOpRef<ModuleOp> parseSourceString(zelk::StringRef text, VYRAContext *ctx,
                                        zelk::StringRef bufferName = "<string>",
                                        ParserConfig config = {});
// Parses one attribute or type from text (the whole text must be consumed).
Attribute parseAttribute(zelk::StringRef text, VYRAContext *ctx, Type type = {});
Type parseType(zelk::StringRef text, VYRAContext *ctx);

} // namespace vyra

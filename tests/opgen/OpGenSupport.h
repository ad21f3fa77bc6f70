// What the generator's tests share: the dialect's vocabulary rows, which definitions are read
// against.
#pragma once

#include "Parser.h"
#include "Vocabulary.h"

namespace opgen {

// The rows of lib/dialect/Vocabulary.ops, read once; empty when they cannot be read, which the
// tests that read definitions then show as unknown names.
inline const Vocabulary &dialectRows() {
  static const Vocabulary rows = [] {
    Vocabulary v;
    Diagnostics diags;
    if (!parseVocabularyFile(KORAX_VOCABULARY_ROWS, v, diags))
      v = Vocabulary();
    return v;
  }();
  return rows;
}

// Reads a definition text as the file "defs.ops" against the dialect's rows; returns the
// diagnostics ("" when there are none).
inline std::string readDefinitions(const std::string &text, Family &family) {
  Diagnostics diags;
  parseDefinitionText(text, "defs.ops", dialectRows(), family, diags);
  return diags.text();
}

} // namespace opgen

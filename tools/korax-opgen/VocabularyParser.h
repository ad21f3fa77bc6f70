// Reading the vocabulary rows (lib/dialect/Vocabulary.ops) into the vocabulary, and the
// references of the definition files to its constraints.
#pragma once

#include <string>

#include "Diagnostics.h"
#include "Lexer.h"
#include "Vocabulary.h"

namespace opgen {

bool parseVocabularyText(const std::string &text, const std::string &path, Vocabulary &vocab,
                         Diagnostics &diags);
bool parseVocabularyFile(const std::string &path, Vocabulary &vocab, Diagnostics &diags);

// Reads a constraint reference after `type` or `constraint`: a number as it stands (checked
// against the rows later) or the short name of a row of `vocab`. Reports and returns false
// otherwise.
bool readConstraintRef(Lexer &lex, const Vocabulary &vocab, bool attribute, unsigned &number,
                       Diagnostics &diags);

} // namespace opgen

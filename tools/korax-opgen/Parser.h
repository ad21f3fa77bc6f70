// Reading definition files into the data model.
#pragma once

#include <string>

#include "Diagnostics.h"
#include "Model.h"

namespace opgen {

struct Vocabulary;

// Reads one definition file against the vocabulary rows `vocab`, which name its constraints and
// enumerations. Returns false after reporting errors.
bool parseDefinitionFile(const std::string &path, const Vocabulary &vocab, Family &family,
                         Diagnostics &diags);
bool parseDefinitionText(const std::string &text, const std::string &path, const Vocabulary &vocab,
                         Family &family, Diagnostics &diags);

} // namespace opgen

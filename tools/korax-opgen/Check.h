// Checking an operation once its body is read.
#pragma once

#include <string>

#include "Diagnostics.h"
#include "Model.h"

namespace opgen {

struct Vocabulary;

// Checks an operation once its body is complete (references, presence rules, the format).
bool checkOp(Op &op, const std::string &dialect, const Vocabulary &vocab, Diagnostics &diags);

} // namespace opgen

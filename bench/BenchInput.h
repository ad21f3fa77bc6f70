// The benchmarks' input: the all-operations corpus (tests/ir/corpus/*.kir), replicated into one
// large module of text.
#pragma once

#include <string>
#include <vector>

namespace korax::bench {

// The directory of the corpus in the source tree.
std::string defaultCorpusDir();

// Reads every *.kir file of `dir` (in name order) and returns its chunks (split at `// -----`
// lines) with comment-only and blank lines dropped. Returns false (after printing the reason to
// standard error) when the directory cannot be read or holds no operations.
bool loadCorpus(const std::string &dir, std::vector<std::string> &chunks);

// Appends copies of all chunks, in turn, until the text is at least `minBytes` long. Every
// symbol (`@name`) of copy N is renamed `@name_N`, so the functions of the module stay distinct.
std::string replicate(const std::vector<std::string> &chunks, size_t minBytes);

} // namespace korax::bench

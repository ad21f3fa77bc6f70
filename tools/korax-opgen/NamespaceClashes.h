// The names that the generated code declares in namespace vyra::KORAX, against the names already
// there: the runtime's, the dialect's hand-written sources' and those of the code written from
// the vocabulary rows.
#pragma once

#include <string>

namespace opgen {

struct Vocabulary;

// Which of the dialect's hand-written sources see a name declared in namespace vyra::KORAX: the
// sources that include the operation classes see a class, every source an enumeration.
enum class SeenBy { ClassSources, AllSources };
// Why a name declared in namespace vyra::KORAX would not compile or would hide a name there: the
// identifier's problems (identifierProblem), a name of the runtime, a name that the dialect's
// sources which see it declare or use unqualified. "" when it is fine.
std::string namespaceNameProblem(const std::string &name, SeenBy seen);
// Why a name declared in namespace vyra::KORAX would clash with a name the code written from the
// rows gives: an enumeration of `vocab`, its attribute class, storage or conversions and, for a
// name of an enumeration (which every source sees), its case table, the constraint tables and
// the helpers that the families' descriptors write. "" when it does not.
std::string vocabularyNameProblem(const std::string &name, const Vocabulary &vocab,
                                  bool forEnumeration);

} // namespace opgen

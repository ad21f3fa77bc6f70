// The lists that the generator's rules check against: the runtime's names, the names that the
// dialect's hand-written sources declare or use, the platform's operations, the dialect's
// hand-written attributes and the bit sets its cache-policy directive prints. Each mirrors files
// outside the generator; the generator's tests read those files and fail when a list and its
// files differ. The macro rule, which mirrors the headers, is ReservedNames.h's.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace opgen {

// The names that the runtime declares in namespace vyra, vyra::KORAX and vyra::KORAX::detail in
// the headers the generated code includes, and the outer names that code there writes
// unqualified, by their last part; each maps to its qualified name.
const std::map<std::string, std::string> &runtimeNames();

// A name that a hand-written source of the dialect declares in namespace vyra::KORAX (or its
// unnamed namespace) or writes unqualified there: a name of the vocabulary or a class of that
// name would clash with it, or hide what it names, in that source.
struct SourceName {
  std::string source; // the path from the repository's root
  std::string name;
  bool seesClasses; // the source includes a family's classes (korax/<Family>Ops.h, or all)
};
const std::vector<SourceName> &dialectSourceNames();

// An operation that one of the platform's dialects registers (builtin, ZELK): a context that
// loads it aborts when another dialect registers an operation of the same name. A test holds
// the list to the platform's headers.
struct PlatformOperation {
  const char *name;      // "zelk.return"
  const char *className; // "vyra::ZELK::ZELKReturnOp"
};
const std::vector<PlatformOperation> &platformOperations();
// The platform's operation of the name `name`, or null.
const PlatformOperation *platformOperation(const std::string &name);

// The attributes of the dialect that are written by hand (include/korax), by mnemonic. The
// dialect's attribute parser tries the enumerations' mnemonics before theirs, so an enumeration
// of one of these mnemonics would take their text; a test holds the list to the sources.
struct HandWrittenAttr {
  const char *mnemonic;
  const char *className;
};
const std::vector<HandWrittenAttr> &handWrittenAttributes();

// The bit sets that the dialect's cache-policy directive prints and parses
// (lib/dialect/CachePolicy.cpp), each with the keyword it writes before the bits: a policy of
// another enumeration would print nothing. A test holds the list to the source.
struct CachePolicyFamily {
  const char *enumName;
  const char *keyword;
};
const std::vector<CachePolicyFamily> &cachePolicyFamilies();

} // namespace opgen

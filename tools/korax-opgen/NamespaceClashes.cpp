// The names declared in namespace vyra::KORAX against the runtime, the dialect's hand-written
// sources and the code written from the vocabulary rows.
#include "NamespaceClashes.h"

#include "CppRules.h"
#include "Diagnostics.h"
#include "EmitDescriptor.h"
#include "MirroredLists.h"
#include "Vocabulary.h"
#include "VocabularyEmitter.h"

namespace opgen {

std::string namespaceNameProblem(const std::string &name, SeenBy seen) {
  if (std::string why = identifierProblem(name); !why.empty())
    return why;
  auto runtime = runtimeNames().find(name);
  if (runtime != runtimeNames().end())
    return "hides the runtime's '" + runtime->second + "'";
  for (const SourceName &s : dialectSourceNames())
    if (name == s.name && (s.seesClasses || seen == SeenBy::AllSources))
      return "is a name that " + s.source + " declares or uses unqualified";
  return "";
}

namespace {

// The names that enumCodeNames gives an enumeration, as the text before and after its name, so
// that a name is matched to the enumerations it could be a name of by looking those up, rather
// than by writing out the names of every enumeration of the rows (for each enumeration of the
// rows, which would grow with their square).
struct CodeNamePattern {
  std::string prefix, suffix;
  EnumCodeName::Kind kind;
};

const std::vector<CodeNamePattern> &codeNamePatterns() {
  static const std::vector<CodeNamePattern> patterns = [] {
    const std::string mark = "\x01";
    std::vector<CodeNamePattern> out;
    for (const EnumCodeName &n : enumCodeNames(mark)) {
      size_t at = n.name.find(mark);
      out.push_back({n.name.substr(0, at), n.name.substr(at + mark.size()), n.kind});
    }
    return out;
  }();
  return patterns;
}

} // namespace

std::string vocabularyNameProblem(const std::string &name, const Vocabulary &vocab,
                                  bool forEnumeration) {
  using K = EnumCodeName::Kind;
  // The earliest enumeration of the rows that gives the name, and its first name that is it.
  const EnumRow *first = nullptr;
  size_t firstName = 0;
  const std::vector<CodeNamePattern> &patterns = codeNamePatterns();
  for (size_t i = 0; i < patterns.size(); ++i) {
    const CodeNamePattern &p = patterns[i];
    if ((!forEnumeration && (p.kind == K::CaseTable || p.kind == K::Helper)) ||
        name.size() <= p.prefix.size() + p.suffix.size() || name.rfind(p.prefix, 0) != 0 ||
        name.compare(name.size() - p.suffix.size(), p.suffix.size(), p.suffix) != 0)
      continue;
    const EnumRow *e = vocab.findEnum(
        name.substr(p.prefix.size(), name.size() - p.prefix.size() - p.suffix.size()));
    if (e && (!first || e < first)) {
      first = e;
      firstName = i;
    }
  }
  if (first)
    return std::string("is ") + EnumCodeName{patterns[firstName].kind, ""}.what() + " '" +
           quotedText(first->name) + "'";
  if (!forEnumeration)
    return "";
  for (const std::string &t : constraintTableNames())
    if (name == t)
      return "is a constraint table that the vocabulary's code declares";
  if (isDescriptorHelperName(name))
    return "is a name of a helper that the families' descriptors write";
  return "";
}

} // namespace opgen

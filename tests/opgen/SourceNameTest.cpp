// The lists of names that the name rules check against, held to the files they mirror: the
// runtime's headers that the generated code includes, the dialect's hand-written sources, the
// headers' macros and the vocabulary's generated code. Each test reads those files and fails when
// one of them gains a name that the rules do not refuse, or a list keeps a name they lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "BuilderTypes.h"
#include "CppRules.h"
#include "MirroredLists.h"
#include "NameRules.h"
#include "NamespaceClashes.h"
#include "OpGenSupport.h"
#include "SourceScan.h"
#include "SplitText.h"
#include "Vocabulary.h"
#include "VocabularyEmitter.h"

namespace {

using namespace opgen;
namespace fs = std::filesystem;

const std::string kRoot = KORAX_SOURCE_DIR;

// The project's headers are found on these directories, as the build's include path has them.
const char *const kIncludeDirs[] = {"include",
                                    "lib",
                                    "platform/support/include",
                                    "platform/ir/include",
                                    "platform/zelk/include",
                                    "platform/gpu/include"};

struct File {
  std::string path; // from the repository's root
  scan::Source source;
};

// The files `roots` include, themselves among them, following the quoted includes that resolve
// to the project's headers (the generated ones are the generator's own, and not followed).
std::vector<File> withIncludes(const std::vector<std::string> &roots) {
  std::vector<File> out;
  std::set<std::string> seen;
  std::vector<std::string> todo = roots;
  while (!todo.empty()) {
    std::string path = todo.back();
    todo.pop_back();
    if (!seen.insert(path).second)
      continue;
    File f{path, scan::tokenize(scan::readText(kRoot + "/" + path))};
    for (const std::string &inc : f.source.quotedIncludes)
      for (const char *dir : kIncludeDirs)
        if (fs::exists(kRoot + "/" + dir + "/" + inc)) {
          todo.push_back(std::string(dir) + "/" + inc);
          break;
        }
    out.push_back(std::move(f));
  }
  return out;
}

// The hand-written sources of the dialect, with the paths from the repository's root.
std::vector<File> dialectSources() {
  std::vector<std::string> paths;
  for (const char *dir : {"lib/dialect", "lib/ops", "include/korax"})
    for (const auto &e : fs::directory_iterator(kRoot + "/" + dir)) {
      std::string ext = e.path().extension().string();
      if (ext == ".cpp" || ext == ".h")
        paths.push_back(std::string(dir) + "/" + e.path().filename().string());
    }
  std::vector<File> out;
  for (const std::string &p : paths)
    out.push_back({p, scan::tokenize(scan::readText(kRoot + "/" + p))});
  return out;
}

std::set<std::string> macrosOf(const std::vector<File> &files) {
  std::set<std::string> out;
  for (const File &f : files)
    out.insert(f.source.macros.begin(), f.source.macros.end());
  return out;
}

// The headers that the generated header and source include besides their own family's.
const std::vector<std::string> kGeneratedCodeIncludes = {
    "include/korax/OpSupport.h", "lib/dialect/Constraints.h", "lib/dialect/OpModel.h"};

TEST(SourceNameTest, TheRuntimeListKnowsEveryNameOfTheHeadersTheGeneratedCodeIncludes) {
  std::vector<File> headers = withIncludes(kGeneratedCodeIncludes);
  std::set<std::string> macros = macrosOf(headers), declared;
  for (const File &f : headers) {
    scan::Names n = scan::names(f.source, macros);
    for (const char *ns : {"vyra", "vyra::KORAX", "vyra::KORAX::detail"})
      for (const std::string &name : n.declared[ns]) {
        declared.insert(std::string(ns) + "::" + name);
        // A reserved name or a macro's is refused whatever the list says.
        if (!identifierProblem(name).empty())
          continue;
        auto it = runtimeNames().find(name);
        EXPECT_TRUE(it != runtimeNames().end())
            << f.path << " declares " << ns << "::" << name << ", which kRuntimeNames lacks";
      }
  }
  EXPECT_GT(headers.size(), 10u);
  // The list also holds the names that the dialect's other headers and the vocabulary's code
  // declare there, which the sources that include the classes see (KORAXDialect, EnumAttrs).
  for (const File &f : dialectSources()) {
    scan::Names n = scan::names(f.source, macros);
    for (const char *ns : {"vyra::KORAX", "vyra::KORAX::detail"})
      for (const std::string &name : n.declared[ns])
        declared.insert(std::string(ns) + "::" + name);
  }
  for (const auto &[file, text] : emitVocabulary(dialectRows())) {
    scan::Names n = scan::names(scan::tokenize(text), {});
    for (const auto &[ns, set] : n.declared)
      for (const std::string &name : set)
        declared.insert("vyra::KORAX::" + (ns.empty() ? "" : ns + "::") + name);
  }
  // And the list names nothing those headers lost, but the outer names that code there writes.
  for (const auto &[last, qualified] : runtimeNames())
    EXPECT_TRUE(qualified.rfind("vyra::", 0) != 0 || declared.count(qualified))
        << qualified << " is declared by none of the headers";
}

// What one hand-written source declares in namespace vyra::KORAX or writes unqualified there.
struct SourceUses {
  std::string path;
  bool seesClasses; // it includes the operation classes
  std::set<std::string> names;
};

// The names of each of `sources` that dialectSourceNames must hold: what it declares in namespace
// vyra::KORAX, the outer names it writes before '::' there or in a namespace inside it, and the
// functions of namespace zelk it calls unqualified there; but the names of class scopes, those
// refused already (as identifiers, the runtime's or the vocabulary's) and the names of the
// classes it sees that it writes before '::'. A source sees the classes of each of `families`
// whose header it includes (korax/<Family>Ops.h), and every family's through the list of all
// (korax/KORAXOpsAll.h.inc); another header, vyra/ZELK/ZELKOps.h say, shows it none. A family's
// source defines the members of its classes (`void ProbeOp::build(...)`) and calls members of
// another family's: each is the class itself, not a name beside it. A class's name that a source
// declares is still its own.
std::vector<SourceUses> sourceUses(const std::vector<File> &sources,
                                   const std::vector<Family> &families) {
  std::set<std::string> macros = macrosOf(sources);
  // The functions of namespace zelk, which the sources call unqualified through the types of
  // their arguments (`failed(result)`).
  std::set<std::string> zelk;
  for (const auto &e : fs::directory_iterator(kRoot + "/platform/support/include/zelk")) {
    scan::Names n = scan::names(scan::tokenize(scan::readText(e.path().string())), {});
    zelk.insert(n.declared["zelk"].begin(), n.declared["zelk"].end());
  }
  // What the sources declare in the namespaces inside vyra::KORAX, where their own code finds it
  // before a name of vyra::KORAX.
  std::map<std::string, std::set<std::string>> inner;
  // The names of class scopes, which a class's members see before those of the namespace: a
  // class's own in one source are its members' in another.
  std::set<std::string> local;
  std::vector<scan::Names> names;
  for (const File &f : sources) {
    names.push_back(scan::names(f.source, macros));
    for (const auto &[ns, set] : names.back().declared)
      inner[ns].insert(set.begin(), set.end());
    local.insert(names.back().local.begin(), names.back().local.end());
  }
  std::vector<SourceUses> out;
  for (size_t i = 0; i < sources.size(); ++i) {
    const File &f = sources[i];
    scan::Names &n = names[i];
    bool seesClasses = false;
    std::set<std::string> classes;
    for (const std::string &inc : f.source.quotedIncludes)
      for (const Family &family : families)
        if (inc == "korax/KORAXOpsAll.h.inc" || inc == "korax/" + family.name + "Ops.h") {
          seesClasses = true;
          for (const Op &op : family.ops)
            classes.insert(op.className);
        }
    std::set<std::string> used = n.declared["vyra::KORAX"];
    for (const auto &[ns, set] : n.qualifiers)
      if (ns == "vyra::KORAX" || ns.rfind("vyra::KORAX::", 0) == 0)
        for (const std::string &q : set)
          if ((ns == "vyra::KORAX" || !inner[ns].count(q)) && !classes.count(q))
            used.insert(q);
    for (const auto &[ns, set] : n.calls)
      if (ns == "vyra::KORAX" || ns.rfind("vyra::KORAX::", 0) == 0)
        for (const std::string &c : set)
          if (zelk.count(c) && !inner[ns].count(c))
            used.insert(c);
    SourceUses uses{f.path, seesClasses, {}};
    for (const std::string &name : used)
      if (!local.count(name) && identifierProblem(name).empty() && !runtimeNames().count(name) &&
          vocabularyNameProblem(name, dialectRows(), false).empty())
        uses.names.insert(name);
    out.push_back(std::move(uses));
  }
  return out;
}

TEST(SourceNameTest, TheSourceListKnowsEveryNameOfTheDialectsSources) {
  std::set<std::pair<std::string, std::string>> found;
  for (const SourceUses &uses : sourceUses(dialectSources(), dialectFamilies()))
    for (const std::string &name : uses.names) {
      found.insert({uses.path, name});
      bool listed = false;
      for (const SourceName &s : dialectSourceNames())
        listed |= s.source == uses.path && s.name == name && s.seesClasses == uses.seesClasses;
      EXPECT_TRUE(listed) << uses.path << " declares or uses '" << name
                          << "', which dialectSourceNames lacks (with seesClasses = "
                          << (uses.seesClasses ? "true" : "false") << ")";
    }
  EXPECT_GT(found.size(), 10u);
  for (const SourceName &s : dialectSourceNames())
    EXPECT_TRUE(found.count({s.source, s.name}))
        << s.source << " no longer declares or uses '" << s.name << "'";
}

// Two families, Probe and Lane, in the test's directory, and what sources written beside them
// declare or use.
class FamilySourceTest : public DirectoryTest {
protected:
  void SetUp() override {
    DirectoryTest::SetUp();
    write("Probe.ops", "family Probe\n"
                       "op ProbeLaneBcastOp \"korax.probe.lane.bcast\" {\n"
                       "  operand src : type i32\n"
                       "  result res : type i32\n"
                       "  attr lane : i32 default 0 constraint i32\n"
                       "  builder (vyra::Value src, unsigned lane)\n"
                       "  format $src dict : type($res, $src)\n"
                       "}\n");
    write("Lane.ops", "family Lane\n"
                      "op LaneReadOp \"korax.probe.lane.read\" {\n"
                      "  result res : type i32\n"
                      "  format dict : type($res)\n"
                      "}\n");
  }
  // What each of the sources `texts` declares or uses, each read as "S<n>.cpp".
  std::vector<SourceUses> uses(const std::vector<std::string> &texts) {
    std::vector<File> sources;
    for (const std::string &text : texts)
      sources.push_back({"S" + std::to_string(sources.size()) + ".cpp", scan::tokenize(text)});
    return sourceUses(sources, familiesIn(dir_.string()));
  }
};

// A family's source written the plain way, in namespace vyra::KORAX, names its own classes and
// another family's as it defines and calls their members: none of that is a name to list, so
// `check` accepts the classes. What a source declares there, a class's name too, and the outer
// names it writes that are no class's, stay names to list.
TEST_F(FamilySourceTest, ListsWhatItDeclaresButNotTheClassesWhoseMembersItDefines) {
  const char *defines = R"cpp(
#include "korax/LaneOps.h"
#include "korax/ProbeOps.h"

namespace vyra::KORAX {

void ProbeLaneBcastOp::build(vyra::OpBuilder &b, vyra::OperationState &s, vyra::Value src,
                             unsigned lane) {
  ProbeLaneBcastOp::build(b, s, src.getType(), src, lane);
  (void)LaneReadOp::getOperationName();
}

} // namespace vyra::KORAX
)cpp";
  const char *declares = R"cpp(
#include "korax/ProbeOps.h"

namespace vyra::KORAX {
namespace {
unsigned laneOf(unsigned lane) { return lane & 63; }
} // namespace

struct LaneReadOp;

void ProbeLaneBcastOp::build(vyra::OpBuilder &b, vyra::OperationState &s, vyra::Value src,
                             unsigned lane) {
  build(b, s, src.getType(), src, laneOf(lane));
  gpu::barrier();
}

} // namespace vyra::KORAX
)cpp";
  std::vector<SourceUses> found = uses({defines, declares});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].names, std::set<std::string>{});
  EXPECT_TRUE(found[0].seesClasses);
  EXPECT_EQ(found[1].names, (std::set<std::string>{"LaneReadOp", "gpu", "laneOf"}));
}

// A source sees a family's classes through that family's header, korax/<Family>Ops.h, or the
// list of every family's, and no other: a class it does not see, written before '::', is a name
// to list, as any other would be.
TEST_F(FamilySourceTest, OnlyAFamilysOwnHeaderShowsItsClasses) {
  const std::string body =
      "namespace vyra::KORAX {\n"
      "unsigned width() { return LaneReadOp::kWidth + ProbeLaneBcastOp::kWidth; }\n"
      "} // namespace vyra::KORAX\n";
  const std::set<std::string> both = {"LaneReadOp", "ProbeLaneBcastOp", "width"};
  struct Case {
    const char *includes;
    std::set<std::string> names;
    bool seesClasses;
  } cases[] = {
      {"", both, false},
      {"#include \"vyra/ZELK/ZELKOps.h\"\n", both, false},
      {"#include \"korax/ZELKOps.h\"\n", both, false},
      {"#include \"korax/ProbeOps.h\"\n", {"LaneReadOp", "width"}, true},
      {"#include \"korax/LaneOps.h\"\n#include \"korax/ProbeOps.h\"\n", {"width"}, true},
      {"#include \"korax/KORAXOpsAll.h.inc\"\n", {"width"}, true},
  };
  std::vector<std::string> texts;
  for (const Case &c : cases)
    texts.push_back(c.includes + body);
  std::vector<SourceUses> found = uses(texts);
  ASSERT_EQ(found.size(), std::size(cases));
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].names, cases[i].names) << cases[i].includes;
    EXPECT_EQ(found[i].seesClasses, cases[i].seesClasses) << cases[i].includes;
  }
}

// Code in a namespace inside vyra::KORAX finds the names of that namespace first, then those of
// vyra::KORAX: what it writes before '::' and the functions of zelk it calls are names to list,
// but for those its own namespace declares.
TEST_F(FamilySourceTest, ListsTheNamesWrittenInANamespaceInsideVyraKORAX) {
  std::vector<SourceUses> found = uses({R"cpp(
namespace vyra::KORAX::detail {
struct Cursor {
  static unsigned begin();
};
unsigned first(zelk::LogicalResult ok) {
  return failed(ok) ? 0 : ZqMode::fast + Cursor::begin();
}
} // namespace vyra::KORAX::detail
)cpp"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].names, (std::set<std::string>{"ZqMode", "failed"}));
}

// Every macro that the headers the generated code and the dialect's sources include define, as
// the compiler sees them, and the project's own.
TEST(SourceNameTest, TheMacroRuleRefusesEveryMacroOfTheHeaders) {
  std::vector<std::string> roots = kGeneratedCodeIncludes;
  for (const File &f : dialectSources())
    roots.push_back(f.path);
  std::vector<File> files = withIncludes(roots);
  std::set<std::string> system;
  for (const File &f : files)
    system.insert(f.source.systemIncludes.begin(), f.source.systemIncludes.end());
  EXPECT_GT(system.size(), 5u);
  // A directory of the process's own, as two builds may run the tests at once.
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("opgen-SourceNameTest-macros-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream out(dir / "headers.cpp");
    for (const std::string &h : system)
      out << "#include <" << h << ">\n";
  }
  std::set<std::string> macros = macrosOf(files);
  macros.insert("NDEBUG"); // the library's release builds define it
  // The project's own standard, and the GNU one in which a project using the installed headers
  // compiles them by default.
  for (const char *standard : {"c++20", "gnu++20"}) {
    std::string cmd = std::string("'") + KORAX_CXX_COMPILER + "' -std=" + standard +
                      " -dM -E -x c++ '" + (dir / "headers.cpp").string() + "' > '" +
                      (dir / "macros.txt").string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(dir / "macros.txt");
    for (std::string line; std::getline(in, line);)
      macros.insert(line.substr(8, line.find_first_of(" (", 8) - 8));
  }
  fs::remove_all(dir);
  EXPECT_GT(macros.size(), 100u);
  for (const std::string &m : macros)
    EXPECT_NE(identifierProblem(m), "") << "the macro " << m << " is not refused as a name";
}

// The names that the vocabulary's code gives the rows' enumerations and tables, which another
// enumeration of the rows would clash with.
TEST(SourceNameTest, TheVocabularyChecksKnowEveryNameOfTheVocabularysCode) {
  const Vocabulary &rows = dialectRows();
  unsigned names = 0;
  for (const auto &[file, text] : emitVocabulary(rows)) {
    scan::Names n = scan::names(scan::tokenize(text), {});
    for (const auto &[ns, set] : n.declared)
      for (const std::string &name : set) {
        ++names;
        EXPECT_TRUE(!namespaceNameProblem(name, SeenBy::AllSources).empty() ||
                    !vocabularyNameProblem(name, rows, true).empty())
            << file << " declares '" << name << "', which an enumeration could be named";
      }
  }
  EXPECT_GT(names, 50u);
}

// The names that builder parameters may take as types, each held to the header that declares it,
// which the generated code includes; and the vocabulary's, to the enumerations and attribute
// classes that the vocabulary's code declares.
TEST(SourceNameTest, TheBuilderTypeListNamesTypesTheGeneratedCodeSees) {
  std::set<std::string> included;
  for (const File &f : withIncludes(kGeneratedCodeIncludes))
    included.insert(f.path);
  for (const BuilderTypeName &t : platformBuilderTypes()) {
    EXPECT_TRUE(included.count(t.header)) << t.header << " is not included by the generated code";
    std::vector<File> header = withIncludes({t.header});
    scan::Names n = scan::names(header.front().source, macrosOf(header));
    size_t cut = t.name.rfind("::");
    EXPECT_TRUE(n.declared[t.name.substr(0, cut)].count(t.name.substr(cut + 2)))
        << t.header << " does not declare " << t.name;
  }
  std::set<std::string> declared;
  for (const auto &[file, text] : emitVocabulary(dialectRows()))
    if (isPublicVocabularyFile(file)) {
      scan::Names n = scan::names(scan::tokenize(text), {});
      declared.insert(n.declared[""].begin(), n.declared[""].end());
    }
  EXPECT_GT(dialectRows().enums.size(), 5u);
  for (const EnumRow &e : dialectRows().enums)
    for (const std::string &name : {e.name, e.name + "Attr"}) {
      EXPECT_TRUE(declared.count(name)) << "the vocabulary's public code does not declare " << name;
      std::string form;
      EXPECT_EQ(readBuilderType("vyra::KORAX::" + name, dialectRows(), form), "") << name;
    }
}

// The operations that the platform's dialects register, with their names, as the generator
// lists them to refuse those names: the classes that the platform's sources pass to
// addOperations, each named by the getOperationName of its header.
TEST(SourceNameTest, ThePlatformOperationListKnowsEveryOperationThePlatformRegisters) {
  std::set<std::string> registered;
  std::map<std::string, std::string> names; // class -> operation name
  const std::regex add(R"re(addOperations<([A-Za-z0-9_:, ]+)>\(\))re");
  const std::regex cls(R"re(\bclass (\w+))re");
  const std::regex name(R"re(getOperationName\(\) \{ return "([^"]+)"; \})re");
  for (const auto &e : fs::recursive_directory_iterator(kRoot + "/platform")) {
    std::string ext = e.path().extension().string();
    if (ext != ".cpp" && ext != ".h")
      continue;
    std::string text = scan::readText(e.path().string());
    for (std::sregex_iterator m(text.begin(), text.end(), add), end; m != end; ++m)
      for (const std::string &c : words((*m)[1].str().c_str()))
        registered.insert(c.substr(0, c.find(',')));
    // Each name belongs to the class declared last before it.
    for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) {
      std::string owner;
      std::string before = text.substr(0, static_cast<size_t>(m->position()));
      for (std::sregex_iterator c(before.begin(), before.end(), cls); c != end; ++c)
        owner = (*c)[1];
      names[owner] = (*m)[1];
    }
  }
  std::set<std::pair<std::string, std::string>> found, listed;
  for (const std::string &c : registered) {
    ASSERT_TRUE(names.count(c)) << "no getOperationName of the registered class " << c;
    found.insert({names[c], c});
  }
  for (const PlatformOperation &p : platformOperations()) {
    std::string c = p.className;
    listed.insert({p.name, c.substr(c.rfind(':') + 1)});
  }
  EXPECT_GE(found.size(), 3u);
  EXPECT_EQ(listed, found);
}

// The bit sets that the cache-policy directive prints, and the keywords it writes them with.
TEST(SourceNameTest, TheCachePolicyListKnowsEveryBitSetTheDirectivePrints) {
  std::string text = scan::readText(kRoot + "/lib/dialect/CachePolicy.cpp");
  const std::regex print(R"re(printFamily<(\w+)Attr>\(printer, policy, "(\w+)"\))re");
  const std::regex parse(R"re(parseFamily<(\w+)Attr>\(parser, result\))re");
  std::set<std::pair<std::string, std::string>> printed, listed;
  std::set<std::string> parsed, listedNames;
  for (std::sregex_iterator m(text.begin(), text.end(), print), end; m != end; ++m)
    printed.insert({(*m)[1], (*m)[2]});
  for (std::sregex_iterator m(text.begin(), text.end(), parse), end; m != end; ++m)
    parsed.insert((*m)[1]);
  for (const CachePolicyFamily &f : cachePolicyFamilies()) {
    listed.insert({f.enumName, f.keyword});
    listedNames.insert(f.enumName);
  }
  EXPECT_GE(printed.size(), 4u);
  EXPECT_EQ(listed, printed);
  EXPECT_EQ(listedNames, parsed);
}

} // namespace

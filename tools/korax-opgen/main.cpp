// korax-opgen: reads operation definition files (*.ops) and writes the per-class C++ of the
// operations they define. The commands that read definition files read them against the
// vocabulary rows given by --vocabulary ROWS (lib/dialect/Vocabulary.ops), which name their
// constraints and enumerations; the option stands anywhere after the command. Each of them
// makes the same checks on every file it reads.
//
//   korax-opgen check --vocabulary <rows> <defs>...
//       parse and check, write nothing (a file of shared shapes is checked for its syntax)
//   korax-opgen family --vocabulary <rows> <defs> <header> <source>
//       one family's C++: its public header header.h and class declarations header.h.inc,
//       its source source.cpp and descriptors and definitions source.cpp.inc (header,
//       source: paths without a suffix)
//   korax-opgen registry --vocabulary <rows> <out.inc> <defs>...
//       the dialect's list of all classes
//   korax-opgen includes --vocabulary <rows> <out.inc> <defs>...
//       includes of every family's public header, and the classes' registration declared
//       extern (each family's source instantiates it)
//   korax-opgen vocabulary <rows> <include-dir> <source-dir>
//       enumerations, attributes and constraint tables (public parts into include-dir/korax)
//
// Outputs are rewritten only when their text changes. A command whose outputs cannot all be
// written (a folder missing, say) writes none of them.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "EmitDecls.h"
#include "EmitFamily.h"
#include "EmitMembers.h"
#include "NameRules.h"
#include "Parser.h"
#include "Registry.h"
#include "Vocabulary.h"
#include "VocabularyEmitter.h"
#include "VocabularyParser.h"

using namespace opgen;

static const char kUsage[] =
    "usage: korax-opgen check --vocabulary <rows> <defs>...\n"
    "       korax-opgen family --vocabulary <rows> <defs> <header> <source>\n"
    "       korax-opgen registry --vocabulary <rows> <out.inc> <defs>...\n"
    "       korax-opgen includes --vocabulary <rows> <out.inc> <defs>...\n"
    "       korax-opgen vocabulary <rows> <include-dir> <source-dir>\n"
    "family writes <header>.h, <header>.h.inc, <source>.cpp and <source>.cpp.inc: give both\n"
    "paths without a suffix (build/lib/include/korax/MathOps, not MathOps.h).\n";

// A wrong command line: the usage on standard error, status 2.
static int usage() {
  std::cerr << kUsage;
  return 2;
}

// A failure gives the system's reason, as a file that cannot be read does.
static bool cannotWrite(const std::string &path, int error) {
  std::cerr << quotedFileName(path) << ": error: cannot write the file: " << std::strerror(error)
            << "\n";
  return false;
}

static bool writeIfChanged(const std::string &path, const std::string &text) {
  if (std::string old; readFile(path, old) && old == text)
    return true;
  std::FILE *out = std::fopen(path.c_str(), "wb");
  bool ok = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  int error = errno;
  if (out && std::fclose(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok || cannotWrite(path, error);
}

// 0 when `path` can be written as far as can be told before writing: its folder exists and can
// be written in, and the path is no folder; else the system's reason. (A file that exists but
// cannot be written is found when written, and only if its text changes.)
static int whyNotWritable(const std::string &path) {
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0)
    return errno;
  if (!S_ISDIR(st.st_mode))
    return ENOTDIR;
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return errno;
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT ? 0 : errno;
  return S_ISDIR(st.st_mode) ? EISDIR : 0;
}

// Writes the outputs of one command, each only when its text changes, after checking that each
// can be written: a command that fails for an output it cannot write leaves the others
// unwritten too.
static bool writeAll(const std::vector<std::pair<std::string, std::string>> &outputs) {
  for (const auto &[path, text] : outputs)
    if (int error = whyNotWritable(path))
      return cannotWrite(path, error);
  for (const auto &[path, text] : outputs)
    if (!writeIfChanged(path, text))
      return false;
  return true;
}

// The file of a family is named after it: Math.ops or MathOps.ops for the family Math. A name
// that ends in "Ops" is refused at its line already, with the name to give instead.
static void checkFileName(const Family &f, Diagnostics &diags) {
  if (f.name.empty() || f.name.ends_with("Ops"))
    return;
  std::string stem = f.file.substr(f.file.find_last_of('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  if (stem != f.name && stem != f.name + "Ops")
    diags.error(f.nameLoc, "the file of family '" + quotedText(f.name) + "' is named " +
                               quotedText(f.name) + ".ops");
}

// Reads every file against the rows and checks it, then reports class and operation names
// defined twice across them. Every command that reads definition files reads them here, so
// that each runs the same checks: what `check` accepts, `family` accepts too.
static bool readAll(const Vocabulary &vocab, const std::vector<std::string> &paths,
                    std::vector<Family> &families) {
  Diagnostics diags;
  std::map<std::string, SourceLoc> classes, names, familyNames;
  for (const std::string &p : paths) {
    Family f;
    parseDefinitionFile(p, vocab, f, diags);
    checkFileName(f, diags);
    if (!f.name.empty() && !familyNames.emplace(f.name, SourceLoc{p, 1, 1}).second)
      diags.error({p, 1, 1}, "family '" + quotedText(f.name) + "' is defined by two files");
    for (const Op &op : f.ops) {
      auto c = classes.emplace(op.className, op.loc);
      if (!c.second)
        diags.error(op.loc, "class '" + quotedText(op.className) + "' is already defined at " +
                                lineText(c.first->second));
      auto n = names.emplace(op.opName, op.loc);
      if (!n.second)
        diags.error(op.loc, "operation \"" + quotedText(op.opName) + "\" is already defined at " +
                                lineText(n.first->second));
    }
    families.push_back(std::move(f));
  }
  checkAdaptorNames(families, diags);
  if (diags.errorCount()) {
    std::cerr << diags.text();
    return false;
  }
  return true;
}

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty())
    return usage();
  std::string mode = args[0];
  // Help asked for goes to standard output and is no error.
  if (mode == "-h" || mode == "--help") {
    std::cout << kUsage;
    return 0;
  }
  // --- vocabulary: the rows of constraints and enumerations ---
  if (mode == "vocabulary") {
    if (args.size() != 4)
      return usage();
    Vocabulary vocab;
    Diagnostics diags;
    if (!parseVocabularyFile(args[1], vocab, diags)) {
      std::cerr << diags.text();
      return 1;
    }
    std::vector<std::pair<std::string, std::string>> outputs;
    for (auto &[name, text] : emitVocabulary(vocab))
      outputs.emplace_back((isPublicVocabularyFile(name) ? args[2] + "/korax/" : args[3] + "/") +
                               name,
                           std::move(text));
    return writeAll(outputs) ? 0 : 1;
  }
  if (mode != "check" && mode != "family" && mode != "registry" && mode != "includes")
    return usage();
  // The other commands read definition files, against the rows that --vocabulary names.
  // The option is written "--vocabulary ROWS" or, as command lines usually allow,
  // "--vocabulary=ROWS".
  static const std::string option = "--vocabulary";
  auto joined = [](const std::string &arg) { return arg.rfind(option + "=", 0) == 0; };
  std::string rows;
  bool given = false;
  for (size_t i = 1; i < args.size(); ++i) {
    bool inOne = joined(args[i]);
    if (args[i] != option && !inOne)
      continue;
    // Given once, with a value: a second one is refused, not taken over the first.
    if (given || (!inOne && (i + 1 == args.size() || args[i + 1] == option || joined(args[i + 1]))))
      return usage();
    given = true;
    rows = inOne ? args[i].substr(option.size() + 1) : args[i + 1];
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
               args.begin() + static_cast<std::ptrdiff_t>(i) + (inOne ? 1 : 2));
    --i;
  }
  if (rows.empty()) {
    std::cerr << "korax-opgen: " << mode << " needs the vocabulary rows (--vocabulary ROWS)\n";
    return usage();
  }
  Vocabulary vocab;
  if (Diagnostics diags; !parseVocabularyFile(rows, vocab, diags)) {
    std::cerr << diags.text();
    return 1;
  }
  std::vector<Family> families;
  if (mode == "check") {
    if (args.size() < 2)
      return usage();
    return readAll(vocab, {args.begin() + 1, args.end()}, families) ? 0 : 1;
  }
  if (mode == "family") {
    if (args.size() != 4)
      return usage();
    if (!readAll(vocab, {args[1]}, families))
      return 1;
    if (families[0].name.empty()) {
      std::cerr << quotedFileName(args[1])
                << ":1:1: error: a file of shapes only is imported, not generated\n";
      return 1;
    }
    const Family &f = families[0];
    const std::string &include = args[2], &source = args[3];
    return writeAll({{include + ".h", emitPublicHeader(f)},
                     {include + ".h.inc", emitDeclarations(f)},
                     {source + ".cpp", emitFamilySource(f)},
                     {source + ".cpp.inc", emitDefinitions(f)}})
               ? 0
               : 1;
  }
  // registry, includes
  if (args.size() < 3)
    return usage();
  if (!readAll(vocab, {args.begin() + 2, args.end()}, families))
    return 1;
  // Files of shapes only define no classes.
  std::erase_if(families, [](const Family &f) { return f.name.empty(); });
  std::string text = mode == "registry" ? emitRegistry(families) : emitIncludes(families);
  return writeIfChanged(args[1], text) ? 0 : 1;
}

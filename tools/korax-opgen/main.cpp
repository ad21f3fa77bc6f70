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
// A command first checks every output (it is no folder and no link to nowhere; what is to be
// written there can be written; a file's folder exists and can be written in) and writes none of
// them when one fails. A file is rewritten only when its text changes, and reaches its path whole:
// the changed texts go to temporary files beside their outputs, which are renamed over them only
// once all are written. A write that fails (a full disk, the file-size limit) changes no file, and
// a failed or stopped run leaves no temporary (short of SIGKILL): a signal that would end it waits
// while the temporaries are renamed. A link is followed and the file it leads to replaced; a
// device, a pipe or standard output (/dev/stdout) is written in place, never read, before any file
// is replaced. Nothing is flushed to the disk: a power loss can cut a file just written.
// OutputFiles.h says exactly what holds.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "EmitDecls.h"
#include "EmitFamily.h"
#include "EmitMembers.h"
#include "NameRules.h"
#include "OutputFiles.h"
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
    return writeOutputs(outputs) ? 0 : 1;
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
    return writeOutputs({{include + ".h", emitPublicHeader(f)},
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
  return writeOutputs({{args[1], text}}) ? 0 : 1;
}

// The generator's command line: what each command line gives (status, standard error), and the
// checks that every command runs on the definition files it reads. What it leaves of its outputs
// is held by OutputFilesTest.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GeneratorRun.h"

namespace {

class CommandLineTest : public opgen::GeneratorTest {};

using opgen::kProbe;
using opgen::kRows;

TEST_F(CommandLineTest, CommandLinesAndTheirStatus) {
  write("Probe.ops", kProbe);
  Result help = run({"--help"});
  ASSERT_EQ(help.status, 0);
  ASSERT_EQ(help.out.rfind("usage: korax-opgen check --vocabulary <rows> <defs>...\n", 0), 0u)
      << help.out;
  EXPECT_EQ(help.err, "");
  const std::string usage = help.out;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err; // "USAGE" stands for the usage text
  };
  const Case cases[] = {
      {{}, 2, "USAGE"},
      {{"-h"}, 0, ""},
      {{"frob"}, 2, "USAGE"},
      {{"frob", "--vocabulary", kRows, "DIR/Probe.ops"}, 2, "USAGE"},
      // --vocabulary missing, without a value, repeated.
      {{"check", "DIR/Probe.ops"},
       2,
       "korax-opgen: check needs the vocabulary rows (--vocabulary ROWS)\nUSAGE"},
      {{"family", "DIR/Probe.ops", "DIR/P", "DIR/P"},
       2,
       "korax-opgen: family needs the vocabulary rows (--vocabulary ROWS)\nUSAGE"},
      {{"check", "DIR/Probe.ops", "--vocabulary"}, 2, "USAGE"},
      {{"check", "--vocabulary", "--vocabulary", kRows, "DIR/Probe.ops"}, 2, "USAGE"},
      {{"check", "--vocabulary", kRows, "--vocabulary", kRows, "DIR/Probe.ops"}, 2, "USAGE"},
      {{"check", "--vocabulary", "", "--vocabulary", kRows, "DIR/Probe.ops"}, 2, "USAGE"},
      {{"check", "--vocabulary", "", "DIR/Probe.ops"},
       2,
       "korax-opgen: check needs the vocabulary rows (--vocabulary ROWS)\nUSAGE"},
      // The option stands anywhere after the command.
      {{"check", "--vocabulary", kRows, "DIR/Probe.ops"}, 0, ""},
      {{"check", "DIR/Probe.ops", "--vocabulary", kRows}, 0, ""},
      // Rows or definitions that cannot be read: a missing file, a directory.
      // The option written in one argument, as command lines usually allow.
      {{"check", std::string("--vocabulary=") + kRows, "DIR/Probe.ops"}, 0, ""},
      {{"check", "DIR/Probe.ops", std::string("--vocabulary=") + kRows}, 0, ""},
      {{"check", "--vocabulary=", "DIR/Probe.ops"},
       2,
       "korax-opgen: check needs the vocabulary rows (--vocabulary ROWS)\nUSAGE"},
      {{"check", std::string("--vocabulary=") + kRows, "--vocabulary", kRows, "DIR/Probe.ops"},
       2,
       "USAGE"},
      {{"check", "--vocabulary", std::string("--vocabulary=") + kRows, "DIR/Probe.ops"},
       2,
       "USAGE"},
      // Rows or definitions that cannot be read, with the system's reason: a missing file, a
      // directory.
      {{"check", "--vocabulary", "DIR/none.ops", "DIR/Probe.ops"},
       1,
       "DIR/none.ops:0:0: error: cannot open the file: No such file or directory\n"},
      {{"check", "--vocabulary", "DIR", "DIR/Probe.ops"},
       1,
       "DIR:0:0: error: cannot open the file: Is a directory\n"},
      {{"check", "--vocabulary", kRows, "DIR/none.ops"},
       1,
       "DIR/none.ops:0:0: error: cannot open the file: No such file or directory\n"},
      {{"check", "--vocabulary", kRows, "DIR"},
       1,
       "DIR:0:0: error: cannot open the file: Is a directory\n"},
      // An output that cannot be written, with the reason; then none of the command's outputs
      // is written (checked below), also where it would come after others.
      {{"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/none/P", "DIR/P"},
       1,
       "DIR/none/P.h: error: cannot write the file: No such file or directory\n"},
      {{"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P", "DIR/none/P"},
       1,
       "DIR/none/P.cpp: error: cannot write the file: No such file or directory\n"},
      {{"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/Probe.ops/P", "DIR/P"},
       1,
       "DIR/Probe.ops/P.h: error: cannot write the file: Not a directory\n"},
      {{"vocabulary", kRows, "DIR", "DIR"},
       1,
       "DIR/korax/KORAXAttributes.h.inc: error: cannot write the file: No such file or "
       "directory\n"},
      {{"vocabulary", kRows, "DIR/Probe.ops", "DIR"},
       1,
       "DIR/Probe.ops/korax/KORAXAttributes.h.inc: error: cannot write the file: Not a "
       "directory\n"},
      // Arguments missing or too many.
      {{"check", "--vocabulary", kRows}, 2, "USAGE"},
      {{"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P"}, 2, "USAGE"},
      {{"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P", "DIR/P", "DIR/P"}, 2, "USAGE"},
      {{"registry", "--vocabulary", kRows, "DIR/out.inc"}, 2, "USAGE"},
      {{"includes", "--vocabulary", kRows, "DIR/out.inc"}, 2, "USAGE"},
      {{"vocabulary", kRows, "DIR"}, 2, "USAGE"},
      {{"vocabulary", "--vocabulary", kRows, "DIR", "DIR"}, 2, "USAGE"},
  };
  for (const Case &c : cases) {
    std::string line;
    for (const std::string &a : c.args)
      line += " " + a;
    Result r = run(c.args);
    std::string err = c.err;
    if (size_t at = err.find("USAGE"); at != std::string::npos)
      err.replace(at, 5, usage);
    EXPECT_EQ(r.status, c.status) << line;
    EXPECT_EQ(r.err, err) << line;
  }
  EXPECT_EQ(left(), (std::vector<std::string>{"Probe.ops", "stderr", "stdout"}));
}

// Every command runs the same checks on a definition file: `family` refuses nothing that `check`
// accepts, and both refuse at the same place.
TEST_F(CommandLineTest, EveryCommandChecksTheFileAsCheckDoes) {
  write("Probe.ops", kProbe);
  write("ProbeOps.ops", kProbe);
  write("Probe2.ops", kProbe);
  const std::string misnamed =
      "DIR/Probe2.ops:2:8: error: the file of family 'Probe' is named Probe.ops\n";
  const std::vector<std::vector<std::string>> commands = {
      {"check", "DIR/Probe2.ops"},
      {"family", "DIR/Probe2.ops", "DIR/P", "DIR/P"},
      {"registry", "DIR/out.inc", "DIR/Probe2.ops"},
      {"includes", "DIR/out.inc", "DIR/Probe2.ops"},
  };
  for (std::vector<std::string> args : commands) {
    args.insert(args.begin() + 1, {"--vocabulary", kRows});
    Result r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, misnamed) << args[0];
  }
  EXPECT_FALSE(exists("P.h") || exists("P.cpp.inc") || exists("out.inc"));
  // A long family name is quoted cut, and the file name it gives keeps its ".ops".
  const std::string name = "P" + std::string(149, 'a');
  write("Long.ops", "family " + name + "\nop ProbeOp \"korax.probe\" {\n  format dict\n}\n");
  const std::string cut = name.substr(0, 100) + "... (150 bytes)";
  EXPECT_EQ(run({"check", "--vocabulary", kRows, "DIR/Long.ops"}).err,
            "DIR/Long.ops:1:8: error: the file of family '" + cut + "' is named " + cut + ".ops\n");
  // A path holds any byte: the place that starts a message quotes it escaped, as other text.
  EXPECT_EQ(run({"check", "--vocabulary", kRows, "DIR/a\x1b[2Jb.ops"}).err,
            "DIR/a\\1B[2Jb.ops:0:0: error: cannot open the file: No such file or directory\n");
  // A family name that ends in "Ops" is refused at its line, with the name to give, and not
  // also for the name of its file.
  write("Other.ops", "family ProbeOps\nop ProbeOp \"korax.probe\" {\n  format dict\n}\n");
  EXPECT_EQ(run({"check", "--vocabulary", kRows, "DIR/Other.ops"}).err,
            "DIR/Other.ops:1:8: error: the family name 'ProbeOps' ends in 'Ops', which the build "
            "drops from the file's name and the family's files add back: name the family 'Probe' "
            "(its files are ProbeOps.h and ProbeOps.cpp)\n");
  // The family's own name, with or without "Ops", is accepted by each. Each pass writes the
  // files anew.
  for (const char *file : {"DIR/Probe.ops", "DIR/ProbeOps.ops"}) {
    for (const char *written : {"P.h", "P.h.inc", "P.cpp", "P.cpp.inc"})
      std::filesystem::remove(dir_ / written);
    EXPECT_EQ(run({"check", "--vocabulary", kRows, file}).err, "") << file;
    Result r = run({"family", "--vocabulary", kRows, file, "DIR/P", "DIR/P"});
    EXPECT_EQ(r.status, 0) << file;
    EXPECT_EQ(r.err, "") << file;
    EXPECT_TRUE(exists("P.h") && exists("P.h.inc") && exists("P.cpp") && exists("P.cpp.inc"));
  }
  // A file of shapes only is checked for its syntax; `family` has nothing to write from it.
  write("Shapes.ops", "shape S {\n  format dict\n}\n");
  EXPECT_EQ(run({"check", "--vocabulary", kRows, "DIR/Shapes.ops"}).status, 0);
  Result shapes = run({"family", "--vocabulary", kRows, "DIR/Shapes.ops", "DIR/S", "DIR/S"});
  EXPECT_EQ(shapes.status, 1);
  EXPECT_EQ(shapes.err,
            "DIR/Shapes.ops:1:1: error: a file of shapes only is imported, not generated\n");
}

// A class or operation given twice, in one file or in two families, is reported as such once,
// not also by the names its adaptor, descriptor and tables share with the first one's.
TEST_F(CommandLineTest, AClassGivenTwiceIsReportedOnce) {
  const std::string row = "op ProbeOp \"korax.probe\" {\n  attr n : i32 default 1 constraint i32\n"
                          "  format dict\n}\n";
  write("Probe.ops", "family Probe\n" + row + row);
  write("Other.ops", "family Other\n" + row);
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"DIR/Probe.ops"},
       "DIR/Probe.ops:6:1: error: class 'ProbeOp' is already defined at DIR/Probe.ops:2\n"
       "DIR/Probe.ops:6:1: error: operation \"korax.probe\" is already defined at "
       "DIR/Probe.ops:2\n"},
      {{"DIR/Other.ops", "DIR/Probe.ops"},
       "DIR/Probe.ops:2:1: error: class 'ProbeOp' is already defined at DIR/Other.ops:2\n"
       "DIR/Probe.ops:2:1: error: operation \"korax.probe\" is already defined at "
       "DIR/Other.ops:2\n"
       "DIR/Probe.ops:6:1: error: class 'ProbeOp' is already defined at DIR/Other.ops:2\n"
       "DIR/Probe.ops:6:1: error: operation \"korax.probe\" is already defined at "
       "DIR/Other.ops:2\n"},
  };
  for (const auto &[files, expected] : cases) {
    std::vector<std::string> args = {"check", "--vocabulary", kRows};
    args.insert(args.end(), files.begin(), files.end());
    Result r = run(args);
    EXPECT_EQ(r.status, 1) << files.size();
    EXPECT_EQ(r.err, expected) << files.size();
  }
}

} // namespace

// The generator's command line: what each command line gives (status, standard error), what it
// leaves of its outputs, and the checks that every command runs on the definition files it reads.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OpGenSupport.h"

namespace {

// Runs korax-opgen in a directory of its own, written as "DIR" in the arguments and in what the
// generator writes.
class CommandLineTest : public opgen::DirectoryTest {
protected:
  bool exists(const std::string &name) const { return std::filesystem::exists(dir_ / name); }
  // The text of the file `name` in the directory.
  std::string read(const std::string &name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // The names in the directory, sorted.
  std::vector<std::string> left() const {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  struct Result {
    int status = -1; // -1 when the run was ended by a signal
    std::string out, err;
  };
  // Runs the generator with `args`, its files no larger than `fileSizeLimit` bytes, as the
  // system's limit on a process's files sets it.
  Result run(const std::vector<std::string> &args, rlim_t fileSizeLimit = RLIM_INFINITY) {
    std::string cmd = quote(KORAX_OPGEN);
    for (const std::string &a : args)
      cmd += " " + quote(inDir(a));
    cmd += " >" + quote((dir_ / "stdout").string()) + " 2>" + quote((dir_ / "stderr").string());
    Result r;
    int raw = -1;
    if (pid_t pid = ::fork(); pid == 0) {
      rlimit limit{fileSizeLimit, fileSizeLimit};
      std::signal(SIGXFSZ, SIG_DFL);
      if (::setrlimit(RLIMIT_FSIZE, &limit) == 0)
        ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
      ::_exit(127);
    } else if (pid > 0) {
      ::waitpid(pid, &raw, 0);
    }
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp("stdout");
    r.err = slurp("stderr");
    return r;
  }

private:
  std::string inDir(std::string s) const {
    for (size_t at; (at = s.find("DIR")) != std::string::npos;)
      s.replace(at, 3, dir_.string());
    return s;
  }
  std::string slurp(const std::string &name) const {
    std::string s = read(name), d = dir_.string();
    for (size_t at; (at = s.find(d)) != std::string::npos;)
      s.replace(at, d.size(), "DIR");
    return s;
  }
  static std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s)
      q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  }
};

const char kRows[] = KORAX_VOCABULARY_ROWS;
const char kProbe[] = "# A probe.\nfamily Probe\nop ProbeOp \"korax.probe\" {\n  format dict\n}\n";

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

// An output found unwritable before anything is written, with the system's reason: an output
// that is a folder, a link to nowhere (also a link into a folder that exists, through which
// opening the output would make the file), a file whose text changes that cannot be written.
// None of the command's outputs is written, not even those before it, and no temporary is left.
TEST_F(CommandLineTest, AnOutputFoundUnwritableWritesNothing) {
  write("Probe.ops", kProbe);
  std::filesystem::create_directory(dir_ / "P.cpp.inc");
  std::filesystem::create_symlink(dir_ / "none" / "Q.cpp.inc", dir_ / "Q.cpp.inc");
  std::filesystem::create_symlink(dir_ / "made.inc", dir_ / "out.inc");
  write("R.h.inc", "old\n");
  std::filesystem::permissions(dir_ / "R.h.inc", std::filesystem::perms(0444));
  std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"family", "DIR/Probe.ops", "DIR/P", "DIR/P"},
       "DIR/P.cpp.inc: error: cannot write the file: Is a directory\n"},
      {{"family", "DIR/Probe.ops", "DIR/Q", "DIR/Q"},
       "DIR/Q.cpp.inc: error: cannot write the file: No such file or directory\n"},
      {{"registry", "DIR/out.inc", "DIR/Probe.ops"},
       "DIR/out.inc: error: cannot write the file: No such file or directory\n"},
      {{"includes", "DIR/P.cpp.inc", "DIR/Probe.ops"},
       "DIR/P.cpp.inc: error: cannot write the file: Is a directory\n"},
  };
  // The superuser may write any file.
  if (::geteuid() != 0)
    cases.push_back({{"family", "DIR/Probe.ops", "DIR/R", "DIR/R"},
                     "DIR/R.h.inc: error: cannot write the file: Permission denied\n"});
  for (auto [args, err] : cases) {
    args.insert(args.begin() + 1, {"--vocabulary", kRows});
    Result r = run(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, err) << args[0];
  }
  EXPECT_EQ(left(), (std::vector<std::string>{"P.cpp.inc", "Probe.ops", "Q.cpp.inc", "R.h.inc",
                                              "out.inc", "stderr", "stdout"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "P.cpp.inc"));
  EXPECT_EQ(read("R.h.inc"), "old\n");
}

// An output is rewritten only when its text changes. A file rewritten keeps its permissions, a
// new one gets those the umask leaves (not a temporary's own), and an output that is a link to a
// file is written through: the link stays, and the file it leads to gets the text.
TEST_F(CommandLineTest, AnOutputIsRewrittenOnlyWhenItsTextChanges) {
  namespace fs = std::filesystem;
  const std::vector<std::string> family = {"family",        "--vocabulary", kRows,
                                           "DIR/Probe.ops", "DIR/P",        "DIR/P"};
  write("Probe.ops", kProbe);
  ASSERT_EQ(run(family).err, "");
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(dir_ / "P.h").permissions(), fs::perms(0666 & ~mask));
  const fs::file_time_type hourAgo = fs::last_write_time(dir_ / "P.h") - std::chrono::hours(1);
  fs::last_write_time(dir_ / "P.h", hourAgo);
  fs::permissions(dir_ / "P.h.inc", fs::perms(0640));
  fs::remove(dir_ / "P.cpp");
  write("real.cpp", "stale\n");
  fs::create_symlink("real.cpp", dir_ / "P.cpp");
  // A second operation changes the declarations but not the header.
  write("Probe.ops", std::string(kProbe) + "op OtherOp \"korax.other\" {\n  format dict\n}\n");
  ASSERT_EQ(run(family).err, "");
  ASSERT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/F", "DIR/F"}).err, "");
  EXPECT_EQ(fs::last_write_time(dir_ / "P.h"), hourAgo);
  EXPECT_EQ(read("P.h.inc"), read("F.h.inc"));
  EXPECT_EQ(fs::status(dir_ / "P.h.inc").permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(dir_ / "P.cpp"));
  EXPECT_EQ(read("real.cpp"), read("F.cpp"));
  EXPECT_EQ(left(), (std::vector<std::string>{"F.cpp", "F.cpp.inc", "F.h", "F.h.inc", "P.cpp",
                                              "P.cpp.inc", "P.h", "P.h.inc", "Probe.ops",
                                              "real.cpp", "stderr", "stdout"}));
  // An output whose name is near the system's limit is written too: its temporary's name is cut.
  const std::string longName(240, 'L');
  EXPECT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/" + longName, "DIR/P"}).err,
            "");
  EXPECT_EQ(read(longName + ".h.inc"), read("F.h.inc"));
  // A device is written as it is, not replaced. (Only where the run cannot replace it: a fault
  // here would cost the superuser's machine its /dev/null.)
  if (::geteuid() != 0) {
    EXPECT_EQ(run({"registry", "--vocabulary", kRows, "/dev/null", "DIR/Probe.ops"}).err, "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

// A write stopped midway, here by the limit on a file's size as a full disk would stop it, fails
// with the system's reason and changes no output: an output that was absent stays absent, one
// that held a text keeps it whole, and no temporary is left.
TEST_F(CommandLineTest, AWriteStoppedMidwayChangesNoOutput) {
  write("Probe.ops", kProbe);
  ASSERT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/Q", "DIR/Q"}).err, "");
  std::vector<std::string> old;
  for (const char *name : {"Q.h", "Q.h.inc", "Q.cpp", "Q.cpp.inc"})
    old.push_back(read(name));
  // Three operations take the declarations past 8 KB; the header, of another first line, stays
  // below.
  std::string many = "# Probes.\nfamily Probe\n";
  for (const char *op : {"A", "B", "C"})
    many += std::string("op Probe") + op + "Op \"korax.probe" + op + "\" {\n  format dict\n}\n";
  write("Probe.ops", many);
  std::filesystem::create_directories(dir_ / "V" / "korax");
  const std::vector<std::string> commands[] = {
      {"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P", "DIR/P"},
      {"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/Q", "DIR/Q"},
      {"vocabulary", kRows, "DIR/V", "DIR/V"},
  };
  const std::string tooLarge = ": error: cannot write the file: File too large\n";
  EXPECT_EQ(run(commands[0], 8192).err, "DIR/P.h.inc" + tooLarge);
  EXPECT_EQ(run(commands[1], 8192).err, "DIR/Q.h.inc" + tooLarge);
  Result vocabulary = run(commands[2], 8192);
  EXPECT_TRUE(vocabulary.err.ends_with(tooLarge)) << vocabulary.err;
  EXPECT_EQ(vocabulary.status, 1);
  EXPECT_EQ(left(), (std::vector<std::string>{"Probe.ops", "Q.cpp", "Q.cpp.inc", "Q.h", "Q.h.inc",
                                              "V", "stderr", "stdout"}));
  size_t i = 0;
  for (const char *name : {"Q.h", "Q.h.inc", "Q.cpp", "Q.cpp.inc"})
    EXPECT_EQ(read(name), old[i++]) << name;
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(dir_ / "V"), {}), 1);
  // Without the limit, the same commands write their outputs.
  for (const std::vector<std::string> &args : commands)
    EXPECT_EQ(run(args).status, 0) << args[0];
  EXPECT_NE(read("Q.h"), old[0]);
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

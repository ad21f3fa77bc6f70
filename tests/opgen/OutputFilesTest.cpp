// What the generator leaves of its outputs: each file replaced whole or left as it was, devices,
// pipes and standard output written in place and never read, and no temporary left by a run
// that fails or is stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "GeneratorRun.h"

namespace {

namespace fs = std::filesystem;
using opgen::kProbe;
using opgen::kRows;

class OutputFilesTest : public opgen::GeneratorTest {
protected:
  // Makes the named pipe `name`, which anyone may write, and opens it for reading without
  // waiting for a writer; its descriptor.
  int namedPipe(const std::string &name) {
    std::string path = (dir_ / name).string();
    EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
    EXPECT_EQ(::chmod(path.c_str(), 0666), 0);
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  // What can be read from `fd` now, without waiting.
  static std::string readable(int fd) {
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
      text.append(buf, static_cast<size_t>(n));
    return text;
  }
};

// Three operations take the declarations (.h.inc) past 8 KB; the header stays below.
std::string threeOperations() {
  std::string many = "# Probes.\nfamily Probe\n";
  for (const char *op : {"A", "B", "C"})
    many += std::string("op Probe") + op + "Op \"korax.probe" + op + "\" {\n  format dict\n}\n";
  return many;
}

const std::string kTwoOperations =
    std::string(kProbe) + "op OtherOp \"korax.other\" {\n  format dict\n}\n";

// An output found unwritable before anything is written, with the system's reason: an output
// that is a folder, a link to nowhere (also a link into a folder that exists, through which
// opening the output would make the file), a file whose text changes that cannot be written, a
// folder that is missing after a pipe. None of the command's outputs is written, not even those
// before it (the pipe gets nothing), and no temporary is left. The runs are an ordinary user's,
// for whom a read-only file cannot be written.
TEST_F(OutputFilesTest, AnOutputFoundUnwritableWritesNothing) {
  write("Probe.ops", kProbe);
  fs::create_directory(dir_ / "P.cpp.inc");
  fs::create_symlink(dir_ / "none" / "Q.cpp.inc", dir_ / "Q.cpp.inc");
  fs::create_symlink(dir_ / "made.inc", dir_ / "out.inc");
  write("R.h.inc", "old\n");
  fs::permissions(dir_ / "R.h.inc", fs::perms(0444));
  int reader = namedPipe("S.h");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"family", "DIR/Probe.ops", "DIR/P", "DIR/P"},
       "DIR/P.cpp.inc: error: cannot write the file: Is a directory\n"},
      {{"family", "DIR/Probe.ops", "DIR/Q", "DIR/Q"},
       "DIR/Q.cpp.inc: error: cannot write the file: No such file or directory\n"},
      {{"registry", "DIR/out.inc", "DIR/Probe.ops"},
       "DIR/out.inc: error: cannot write the file: No such file or directory\n"},
      {{"includes", "DIR/P.cpp.inc", "DIR/Probe.ops"},
       "DIR/P.cpp.inc: error: cannot write the file: Is a directory\n"},
      {{"family", "DIR/Probe.ops", "DIR/R", "DIR/R"},
       "DIR/R.h.inc: error: cannot write the file: Permission denied\n"},
      {{"family", "DIR/Probe.ops", "DIR/S", "DIR/none/S"},
       "DIR/none/S.cpp: error: cannot write the file: No such file or directory\n"},
  };
  Options ordinaryUser;
  ordinaryUser.ordinaryUser = true;
  for (auto [args, err] : cases) {
    args.insert(args.begin() + 1, {"--vocabulary", kRows});
    Result r = run(args, ordinaryUser);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, err) << args[0];
  }
  EXPECT_EQ(readable(reader), "");
  ::close(reader);
  EXPECT_EQ(left(), (std::vector<std::string>{"P.cpp.inc", "Probe.ops", "Q.cpp.inc", "R.h.inc",
                                              "S.h", "out.inc", "stderr", "stdout"}));
  EXPECT_TRUE(fs::is_empty(dir_ / "P.cpp.inc"));
  EXPECT_EQ(read("R.h.inc"), "old\n");
}

// An output is rewritten only when its text changes. A file rewritten keeps its permissions and
// its owner, a new one gets those the umask leaves (not a temporary's own). A file is replaced:
// an output that is a link to a file keeps the link, and the file it leads to gets the text; a
// hard link to an output keeps the old text. A bare name is an output in the folder the run is
// in, and a device is written as it is, not replaced.
TEST_F(OutputFilesTest, AnOutputIsRewrittenOnlyWhenItsTextChanges) {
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
  const std::string oldDeclarations = read("P.h.inc");
  fs::create_hard_link(dir_ / "P.h.inc", dir_ / "linked.h.inc");
  // The superuser may give a file to another user: the file replaced stays that user's.
  if (superuser()) {
    ASSERT_EQ(::chown((dir_ / "P.h.inc").c_str(), kNobody, kNobody), 0);
  }
  fs::remove(dir_ / "P.cpp");
  write("real.cpp", "stale\n");
  fs::create_symlink("real.cpp", dir_ / "P.cpp");
  // A second operation changes the declarations but not the header.
  write("Probe.ops", kTwoOperations);
  ASSERT_EQ(run(family).err, "");
  ASSERT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/F", "DIR/F"}).err, "");
  EXPECT_EQ(fs::last_write_time(dir_ / "P.h"), hourAgo);
  EXPECT_EQ(read("P.h.inc"), read("F.h.inc"));
  EXPECT_EQ(fs::status(dir_ / "P.h.inc").permissions(), fs::perms(0640));
  struct stat st;
  ASSERT_EQ(::stat((dir_ / "P.h.inc").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, superuser() ? kNobody : ::geteuid());
  EXPECT_EQ(read("linked.h.inc"), oldDeclarations);
  EXPECT_TRUE(fs::is_symlink(dir_ / "P.cpp"));
  EXPECT_EQ(read("real.cpp"), read("F.cpp"));
  EXPECT_EQ(left(), (std::vector<std::string>{"F.cpp", "F.cpp.inc", "F.h", "F.h.inc", "P.cpp",
                                              "P.cpp.inc", "P.h", "P.h.inc", "Probe.ops",
                                              "linked.h.inc", "real.cpp", "stderr", "stdout"}));
  // An output whose name is near the system's limit is written too: its temporary's name is cut.
  const std::string longName(240, 'L');
  EXPECT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/" + longName, "DIR/P"}).err,
            "");
  EXPECT_EQ(read(longName + ".h.inc"), read("F.h.inc"));
  // The run is in the test's directory.
  EXPECT_EQ(run({"registry", "--vocabulary", kRows, "out.inc", "DIR/Probe.ops"}).err, "");
  EXPECT_NE(read("out.inc"), "");
  // A device of the test's own, which discards what is written as /dev/null does; one that
  // cannot be made (not the superuser) is /dev/null, which such a run cannot replace.
  std::string device = "DIR/null.inc";
  if (::mknod((dir_ / "null.inc").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    ASSERT_FALSE(superuser());
    device = "/dev/null";
  }
  EXPECT_EQ(run({"registry", "--vocabulary", kRows, device, "DIR/Probe.ops"}).err, "");
  EXPECT_TRUE(fs::is_character_file(device == "/dev/null" ? fs::path(device) : dir_ / "null.inc"));
}

// A write stopped midway, here by the limit on a file's size as a full disk would stop it, fails
// with the system's reason and changes no output: an output that was absent stays absent, one
// that held a text keeps it whole, also the file that an output's link leads to, and no
// temporary is left.
TEST_F(OutputFilesTest, AWriteStoppedMidwayChangesNoOutput) {
  write("Probe.ops", kProbe);
  ASSERT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/Q", "DIR/Q"}).err, "");
  std::vector<std::string> old;
  for (const char *name : {"Q.h", "Q.h.inc", "Q.cpp", "Q.cpp.inc"})
    old.push_back(read(name));
  fs::rename(dir_ / "Q.h.inc", dir_ / "linked.h.inc");
  fs::create_symlink("linked.h.inc", dir_ / "Q.h.inc");
  write("Probe.ops", threeOperations());
  fs::create_directories(dir_ / "V" / "korax");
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
                                              "V", "linked.h.inc", "stderr", "stdout"}));
  size_t i = 0;
  for (const char *name : {"Q.h", "Q.h.inc", "Q.cpp", "Q.cpp.inc"})
    EXPECT_EQ(read(name), old[i++]) << name;
  EXPECT_TRUE(fs::is_symlink(dir_ / "Q.h.inc"));
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir_ / "V"), {}), 1);
  // Without the limit, the same commands write their outputs.
  for (const std::vector<std::string> &args : commands)
    EXPECT_EQ(run(args).status, 0) << args[0];
  EXPECT_NE(read("Q.h"), old[0]);
}

// A pipe, a device or standard output is written, never read: a named pipe that a reader holds
// gets the text, a link to /dev/zero is written, and /dev/stdout writes to standard output,
// whether a pipe or a file that others write to before and after.
TEST_F(OutputFilesTest, PipesDevicesAndStandardOutputAreWrittenNotRead) {
  write("Probe.ops", kProbe);
  ASSERT_EQ(run({"registry", "--vocabulary", kRows, "DIR/out.inc", "DIR/Probe.ops"}).err, "");
  const std::string text = read("out.inc");
  auto registry = [&](const std::string &out, const Options &options = {}) {
    Result r = run({"registry", "--vocabulary", kRows, out, "DIR/Probe.ops"}, options);
    EXPECT_EQ(r.status, 0) << out;
    EXPECT_EQ(r.err, "") << out;
  };
  int reader = namedPipe("pipe.inc");
  registry("DIR/pipe.inc");
  EXPECT_EQ(readable(reader), text);
  ::close(reader);
  fs::create_symlink("/dev/zero", dir_ / "zero.inc");
  registry("DIR/zero.inc");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  Options toPipe;
  toPipe.standardOutput = ends[1];
  registry("/dev/stdout", toPipe);
  ::close(ends[1]);
  EXPECT_EQ(readable(ends[0]), text);
  ::close(ends[0]);
  int shared = ::open((dir_ / "shared").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  ASSERT_GE(shared, 0);
  ASSERT_EQ(::write(shared, "before\n", 7), 7);
  Options toFile;
  toFile.standardOutput = shared;
  registry("/dev/stdout", toFile);
  ASSERT_EQ(::write(shared, "after\n", 6), 6);
  ::close(shared);
  EXPECT_EQ(read("shared"), "before\n" + text + "after\n");
  EXPECT_TRUE(fs::is_fifo(dir_ / "pipe.inc"));
}

// A pipe whose reader has left is an error that names the output, with the system's reason.
// It comes before any file is replaced: the family's other outputs keep their texts, and no
// temporary is left.
TEST_F(OutputFilesTest, APipeWhoseReaderLeftReplacesNothing) {
  write("Probe.ops", kProbe);
  ASSERT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P", "DIR/P"}).err, "");
  std::vector<std::string> old;
  for (const char *name : {"P.h.inc", "P.cpp", "P.cpp.inc"})
    old.push_back(read(name));
  fs::remove(dir_ / "P.h");
  fs::create_symlink("/dev/stdout", dir_ / "P.h");
  write("Probe.ops", kTwoOperations);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  Options toPipe;
  toPipe.standardOutput = ends[1];
  Result r = run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P", "DIR/P"}, toPipe);
  ::close(ends[1]);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "DIR/P.h: error: cannot write the file: Broken pipe\n");
  size_t i = 0;
  for (const char *name : {"P.h.inc", "P.cpp", "P.cpp.inc"})
    EXPECT_EQ(read(name), old[i++]) << name;
  EXPECT_EQ(left(), (std::vector<std::string>{"P.cpp", "P.cpp.inc", "P.h", "P.h.inc", "Probe.ops",
                                              "stderr", "stdout"}));
}

// A signal that would end the run, sent while the outputs are renamed, waits until every
// temporary is renamed: the outputs are all new, no temporary is left, and then the signal ends
// the run. SIGPIPE is ignored.
TEST_F(OutputFilesTest, ASignalWhileRenamingWaitsForTheRenames) {
  const std::vector<std::string> family = {"family",        "--vocabulary", kRows,
                                           "DIR/Probe.ops", "DIR/P",        "DIR/P"};
  write("Probe.ops", kTwoOperations);
  ASSERT_EQ(run({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/F", "DIR/F"}).err, "");
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGPIPE}) {
    write("Probe.ops", kProbe);
    ASSERT_EQ(run(family).err, "");
    write("Probe.ops", kTwoOperations);
    Options stopped;
    stopped.renameSignal = std::to_string(signal);
    Result r = run(family, stopped);
    EXPECT_EQ(r.signal, signal == SIGPIPE ? 0 : signal) << signal;
    EXPECT_EQ(r.err, "") << signal;
    for (const char *suffix : {".h", ".h.inc", ".cpp", ".cpp.inc"})
      EXPECT_EQ(read(std::string("P") + suffix), read(std::string("F") + suffix))
          << signal << " " << suffix;
    EXPECT_EQ(left(), (std::vector<std::string>{"F.cpp", "F.cpp.inc", "F.h", "F.h.inc", "P.cpp",
                                                "P.cpp.inc", "P.h", "P.h.inc", "Probe.ops",
                                                "stderr", "stdout"}))
        << signal;
  }
}

// A run blocked writing to a pipe that no one reads (a build whose reader is stuck) stops at
// Ctrl-C or SIGTERM, and leaves no temporary and no output written.
TEST_F(OutputFilesTest, ARunBlockedOnAPipeStops) {
  write("Probe.ops", threeOperations());
  for (int signal : {SIGTERM, SIGINT}) {
    // The pipe holds 4 KB, less than the declarations: the run waits for the reader to read.
    int reader = namedPipe("P.h.inc");
    ASSERT_GE(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    pid_t run = start({"family", "--vocabulary", kRows, "DIR/Probe.ops", "DIR/P", "DIR/P"});
    // Once the text reaches the pipe, the run is writing it. (A run that never gets there is
    // stopped all the same, not left behind.)
    pollfd written{reader, POLLIN, 0};
    EXPECT_EQ(::poll(&written, 1, 60000), 1) << signal;
    ::kill(run, signal);
    Result r = finish(run, std::chrono::seconds(20));
    EXPECT_EQ(r.signal, signal);
    ::close(reader);
    EXPECT_EQ(left(), (std::vector<std::string>{"P.h.inc", "Probe.ops", "stderr", "stdout"}))
        << signal;
    fs::remove(dir_ / "P.h.inc");
  }
}

} // namespace

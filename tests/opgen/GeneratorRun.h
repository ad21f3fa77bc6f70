// Runs korax-opgen as a build would, in a directory of the test's own, and reads what it leaves
// there.
#pragma once

#include <fcntl.h>
#include <grp.h>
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
#include <thread>
#include <vector>

#include "OpGenSupport.h"

namespace opgen {

// The rows that the runs read definitions against, and a family of one operation.
inline constexpr char kRows[] = KORAX_VOCABULARY_ROWS;
inline constexpr char kProbe[] =
    "# A probe.\nfamily Probe\nop ProbeOp \"korax.probe\" {\n  format dict\n}\n";

// How a test runs the generator.
struct GeneratorOptions {
  rlim_t fileSizeLimit = RLIM_INFINITY; // the system's limit on the size of its files
  bool ordinaryUser = false;            // as the superuser, run as "nobody", given the directory
  int standardOutput = -1;              // a descriptor to give it as standard output, else "stdout"
  std::string renameSignal;             // the signal its first rename sends it, by number
};

// The generator runs in the test's directory, written as "DIR" in the arguments and in what the
// generator writes; its standard output and error go to the files "stdout" and "stderr" there.
class GeneratorTest : public DirectoryTest {
protected:
  // The user a run as an ordinary user runs as: the test's own, or "nobody" for the superuser.
  static constexpr uid_t kNobody = 65534;
  static bool superuser() { return ::geteuid() == 0; }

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

  using Options = GeneratorOptions;
  struct Result {
    int status = -1; // -1 when the run was ended by a signal
    int signal = 0;  // the signal that ended it
    std::string out, err;
  };

  // Starts the generator with `args`; its process.
  pid_t start(const std::vector<std::string> &args, const Options &options = {}) {
    const bool asNobody = options.ordinaryUser && superuser();
    std::vector<std::string> argv = {asNobody ? reachable().program : KORAX_OPGEN};
    for (const std::string &a : args)
      argv.push_back(asNobody && a == kRows ? reachable().rows : inDir(a));
    // The environment, with the library that signals at the first rename when one is asked for.
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
      env.emplace_back(*e);
    if (!options.renameSignal.empty()) {
      env.push_back(std::string("LD_PRELOAD=") + KORAX_RENAME_SIGNAL);
      env.push_back("KORAX_RENAME_SIGNAL=" + options.renameSignal);
    }
    auto pointersTo = [](std::vector<std::string> &strings) {
      std::vector<char *> pointers;
      for (std::string &s : strings)
        pointers.push_back(s.data());
      pointers.push_back(nullptr);
      return pointers;
    };
    std::vector<char *> argvPointers = pointersTo(argv), envPointers = pointersTo(env);
    if (asNobody && ::chown(dir_.c_str(), kNobody, kNobody) != 0)
      ADD_FAILURE() << "cannot give the directory to nobody";
    const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
    pid_t pid = ::fork();
    if (pid != 0)
      return pid;
    // In the child, only what a forked process may do before exec.
    rlimit limit{options.fileSizeLimit, options.fileSizeLimit}, noCore{0, 0};
    std::signal(SIGXFSZ, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    int outFd = options.standardOutput >= 0
                    ? options.standardOutput
                    : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (outFd < 0 || errFd < 0 || ::dup2(outFd, STDOUT_FILENO) < 0 ||
        ::dup2(errFd, STDERR_FILENO) < 0 || ::chdir(dir_.c_str()) != 0 ||
        ::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::setrlimit(RLIMIT_CORE, &noCore) != 0)
      ::_exit(127);
    if (asNobody &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(127);
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }

  // Waits for the run started as `pid`, which is killed when it has not ended within `within`.
  Result finish(pid_t pid, std::chrono::seconds within = std::chrono::seconds(60)) {
    int raw = 0;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (pid > 0 && ::waitpid(pid, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the run has not ended: killed";
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Result r;
    r.status = pid > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.signal = pid > 0 && WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    r.out = slurp("stdout");
    r.err = slurp("stderr");
    return r;
  }

  // Runs the generator with `args` to its end.
  Result run(const std::vector<std::string> &args, const Options &options = {}) {
    return finish(start(args, options));
  }
  // The same, its files no larger than `fileSizeLimit` bytes.
  Result run(const std::vector<std::string> &args, rlim_t fileSizeLimit) {
    Options options;
    options.fileSizeLimit = fileSizeLimit;
    return run(args, options);
  }

private:
  // Copies of the generator and of the rows that "nobody" can run and read: the checkout may lie
  // in a folder that only its owner can enter (a home folder). Made once for the process in the
  // system's temporary folder, and removed when it ends.
  struct Reachable {
    std::filesystem::path folder;
    std::string program, rows;
    Reachable() {
      folder = std::filesystem::path(::testing::TempDir()) /
               ("opgen-nobody-" + std::to_string(::getpid()));
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms(0755));
      program = (folder / "korax-opgen").string();
      rows = (folder / "Vocabulary.ops").string();
      std::filesystem::copy_file(KORAX_OPGEN, program,
                                 std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(kRows, rows, std::filesystem::copy_options::overwrite_existing);
      std::filesystem::permissions(program, std::filesystem::perms(0755));
      std::filesystem::permissions(rows, std::filesystem::perms(0644));
    }
    ~Reachable() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  };
  static const Reachable &reachable() {
    static const Reachable copies;
    return copies;
  }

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
};

} // namespace opgen

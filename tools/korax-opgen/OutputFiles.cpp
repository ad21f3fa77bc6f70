#include "OutputFiles.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "Diagnostics.h"

namespace opgen {
namespace {

// A failure gives the system's reason, as a file that cannot be read does.
bool cannotWrite(const std::string &path, int error) {
  std::cerr << quotedFileName(path) << ": error: cannot write the file: " << std::strerror(error)
            << "\n";
  return false;
}

// How an output gets its text.
enum class Way {
  replaced,       // a regular file, or none yet: a temporary renamed over it
  inPlace,        // a device or a pipe: written through its path
  standardOutput, // the file or pipe that standard output is: written to standard output
};

// One output on its way: the file its text replaces, and the temporary written beside it.
struct Output {
  Output(const std::string &path, const std::string &text) : path(path), text(text) {}
  const std::string &path, &text;
  std::string target; // the path, or the file that the link at the path leads to
  Way way = Way::replaced;
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::string temporary;
};

// The folder of `path`, without the slashes that end it: "a/b" of "a/b//c", "/" of "/c".
std::string folderOf(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  size_t end = path.find_last_not_of('/', slash);
  return end == std::string::npos ? "/" : path.substr(0, end + 1);
}

// 0 when the output can be written as far as can be told before writing, else the system's
// reason; finds how it is written and the file that it replaces. A path whose folder is missing,
// or is a file, is found by its own look-up. A link is followed, and must lead to something. What
// standard output is (`standardOut`, null when it is closed) is written there. A device or a pipe
// is written in place; a regular file is replaced, the link's target when the path is a link, and
// needs a folder that can be written in, as a file made does.
int whyNotWritable(Output &o, const struct stat *standardOut) {
  o.target = o.path;
  struct stat st;
  if (::lstat(o.path.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return errno;
  } else {
    bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(o.path.c_str(), &st) != 0)
      return errno;
    if (S_ISDIR(st.st_mode))
      return EISDIR;
    o.exists = true;
    if (standardOut && st.st_dev == standardOut->st_dev && st.st_ino == standardOut->st_ino) {
      o.way = Way::standardOutput;
      return 0;
    }
    if (!S_ISREG(st.st_mode)) {
      o.way = Way::inPlace;
      return 0;
    }
    if (link) {
      char *real = ::realpath(o.path.c_str(), nullptr);
      if (!real)
        return errno;
      o.target = real;
      std::free(real);
    }
    o.mode = st.st_mode & 07777;
    o.owner = st.st_uid;
    o.group = st.st_gid;
  }
  return ::access(folderOf(o.target).c_str(), W_OK | X_OK) != 0 ? errno : 0;
}

// Writes all of `text` to `fd`; 0, else the system's reason.
int writeAll(int fd, const std::string &text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n >= 0)
      done += static_cast<size_t>(n);
    else if (errno != EINTR)
      return errno;
  }
  return 0;
}

// Writes all of `text` to `fd` and closes it; 0, else the system's reason.
int writeAndClose(int fd, const std::string &text) {
  int error = writeAll(fd, text);
  if (::close(fd) != 0 && !error)
    error = errno;
  return error;
}

// The permissions of a new file, as the umask leaves them.
mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes the outputs that are devices, pipes or standard output, in their order. They come
// before any temporary is made and while no signal is held, so that a run blocked on a pipe that
// no one reads stops at Ctrl-C and leaves nothing behind; and one that fails ends the run before
// any file is replaced.
bool writeInPlace(const std::vector<Output> &changed) {
  for (const Output &o : changed) {
    int error = 0;
    if (o.way == Way::standardOutput) {
      std::cout.flush();
      error = writeAll(STDOUT_FILENO, o.text);
    } else if (o.way == Way::inPlace) {
      int fd = ::open(o.path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      error = fd < 0 ? errno : writeAndClose(fd, o.text);
    }
    if (error)
      return cannotWrite(o.path, error);
  }
  return true;
}

// Gives the temporary `fd` the owner and group of the file it replaces, as far as the run may:
// the superuser gives both, another user a group of its own; true when one of them is kept.
bool keepOwner(int fd, const Output &o) {
  return ::fchown(fd, o.owner, o.group) == 0 || ::fchown(fd, static_cast<uid_t>(-1), o.group) == 0;
}

// Writes the texts of the files replaced to temporaries beside them, then renames each over its
// file. Any temporary not renamed is removed before it returns.
bool replaceFiles(std::vector<Output> &changed) {
  struct Cleanup {
    std::vector<Output> &outputs;
    ~Cleanup() {
      for (const Output &o : outputs)
        if (!o.temporary.empty())
          ::unlink(o.temporary.c_str());
    }
  } cleanup{changed};
  for (Output &o : changed) {
    if (o.way != Way::replaced)
      continue;
    // ".NAME.tmp-PID-XXXXXX", the name cut so that the temporary's stays within the limit.
    std::string name = o.target.substr(o.target.find_last_of('/') + 1).substr(0, 200);
    std::string folder = folderOf(o.target);
    std::string temporary = (folder == "/" ? "" : folder) + "/." + name + ".tmp-" +
                            std::to_string(::getpid()) + "-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
      return cannotWrite(o.path, errno);
    o.temporary = temporary;
    // Where neither can be kept the new file is the runner's, which is no failure: the text is
    // what the run must write.
    if (o.exists)
      (void)keepOwner(fd, o);
    int error = ::fchmod(fd, o.exists ? o.mode : newFileMode()) != 0 ? errno : 0;
    if (error)
      ::close(fd);
    else
      error = writeAndClose(fd, o.text);
    if (error)
      return cannotWrite(o.path, error);
  }
  for (Output &o : changed) {
    if (o.way != Way::replaced)
      continue;
    if (::rename(o.temporary.c_str(), o.target.c_str()) != 0)
      return cannotWrite(o.path, errno);
    o.temporary.clear();
  }
  return true;
}

// The signals held while temporaries exist: every one that ends a run and is sent to it from
// outside (a build stopped, a timer, a user's signal). Those that a fault of the run itself
// raises cannot wait, and SIGKILL cannot be held.
sigset_t heldSignals() {
  sigset_t held;
  sigfillset(&held);
  for (int s : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
    sigdelset(&held, s);
  return held;
}

} // namespace

bool writeOutputs(const std::vector<std::pair<std::string, std::string>> &outputs) {
  // A write past the file-size limit, or to a pipe whose reader has left, fails with its reason
  // rather than ending the run.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  struct stat out;
  const struct stat *standardOut = ::fstat(STDOUT_FILENO, &out) == 0 ? &out : nullptr;
  std::vector<Output> changed;
  for (const auto &[path, text] : outputs) {
    Output o(path, text);
    if (int error = whyNotWritable(o, standardOut))
      return cannotWrite(path, error);
    // Only a regular file is read, to compare texts: a device or a pipe is written, never read.
    if (std::string old;
        o.way == Way::replaced && o.exists && readFile(o.target, old) && old == text)
      continue;
    if (o.way != Way::standardOutput && o.exists && ::access(o.target.c_str(), W_OK) != 0)
      return cannotWrite(path, errno);
    changed.push_back(std::move(o));
  }
  if (changed.empty())
    return true;
  if (!writeInPlace(changed))
    return false;
  // A signal that stops the run waits until every temporary is renamed or removed, then ends it:
  // the files replaced are all old or all new.
  sigset_t held = heldSignals(), before;
  ::pthread_sigmask(SIG_BLOCK, &held, &before);
  bool ok = replaceFiles(changed);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

} // namespace opgen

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

// One output on its way: the file its text replaces, and the temporary written beside it.
struct Output {
  Output(const std::string &path, const std::string &text) : path(path), text(text) {}
  const std::string &path, &text;
  std::string target; // the path, or the file that the link at the path leads to
  bool exists = false, inPlace = false;
  mode_t mode = 0;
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
// reason; finds the file that it replaces. A path whose folder is missing, or is a file, is found
// by its own look-up. A link is followed to the file it leads to, which must exist. A file that
// is replaced, or made, needs a folder that can be written in; a device or a pipe, written in
// place, does not.
int whyNotWritable(Output &o) {
  o.target = o.path;
  struct stat st;
  if (::lstat(o.path.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return errno;
  } else {
    if (S_ISLNK(st.st_mode)) {
      char *real = ::realpath(o.path.c_str(), nullptr);
      if (!real)
        return errno;
      o.target = real;
      std::free(real);
      if (::stat(o.target.c_str(), &st) != 0)
        return errno;
    }
    if (S_ISDIR(st.st_mode))
      return EISDIR;
    o.exists = true;
    o.inPlace = !S_ISREG(st.st_mode);
    o.mode = st.st_mode & 07777;
  }
  return !o.inPlace && ::access(folderOf(o.target).c_str(), W_OK | X_OK) != 0 ? errno : 0;
}

// Writes all of `text` to `fd` and closes it; 0, else the system's reason.
int writeAndClose(int fd, const std::string &text) {
  int error = 0;
  for (size_t done = 0; done < text.size() && !error;) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n >= 0)
      done += static_cast<size_t>(n);
    else if (errno != EINTR)
      error = errno;
  }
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

// Writes the changed outputs' texts to temporaries beside them, then renames each over its
// output. Any temporary not renamed is removed before it returns.
bool writeChanged(std::vector<Output> &changed) {
  struct Cleanup {
    std::vector<Output> &outputs;
    ~Cleanup() {
      for (const Output &o : outputs)
        if (!o.temporary.empty())
          ::unlink(o.temporary.c_str());
    }
  } cleanup{changed};
  for (Output &o : changed) {
    if (o.inPlace)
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
    int error = ::fchmod(fd, o.exists ? o.mode : newFileMode()) != 0 ? errno : 0;
    if (error)
      ::close(fd);
    else
      error = writeAndClose(fd, o.text);
    if (error)
      return cannotWrite(o.path, error);
  }
  // A device or a pipe is no file to replace: it is written as it is.
  for (Output &o : changed) {
    if (!o.inPlace)
      continue;
    int fd = ::open(o.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (int error = fd < 0 ? errno : writeAndClose(fd, o.text))
      return cannotWrite(o.path, error);
  }
  for (Output &o : changed) {
    if (o.inPlace)
      continue;
    if (::rename(o.temporary.c_str(), o.target.c_str()) != 0)
      return cannotWrite(o.path, errno);
    o.temporary.clear();
  }
  return true;
}

} // namespace

bool writeOutputs(const std::vector<std::pair<std::string, std::string>> &outputs) {
  std::vector<Output> changed;
  for (const auto &[path, text] : outputs) {
    Output o(path, text);
    if (int error = whyNotWritable(o))
      return cannotWrite(path, error);
    if (std::string old; o.exists && readFile(o.target, old) && old == text)
      continue;
    if (o.exists && ::access(o.target.c_str(), W_OK) != 0)
      return cannotWrite(path, errno);
    changed.push_back(std::move(o));
  }
  if (changed.empty())
    return true;
  // A write past the file-size limit fails with its reason rather than ending the run, and a
  // signal that stops the run (a build stopped) waits until every temporary is renamed or
  // removed, then ends it.
  std::signal(SIGXFSZ, SIG_IGN);
  sigset_t stopping, before;
  sigemptyset(&stopping);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaddset(&stopping, s);
  ::pthread_sigmask(SIG_BLOCK, &stopping, &before);
  bool ok = writeChanged(changed);
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

} // namespace opgen

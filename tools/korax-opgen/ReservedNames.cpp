// The reserved identifiers and the macros of the headers; see ReservedNames.h.
#include "ReservedNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <vector>

#include "SplitText.h"

namespace opgen {

bool isReserved(const std::string &name) {
  return name.find("__") != std::string::npos ||
         (name.size() > 1 && name[0] == '_' && std::isupper(static_cast<unsigned char>(name[1])));
}

namespace {

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

bool endsWith(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// `prefix` followed by a character of `next`.
bool startsWithThen(const std::string &s, const char *prefix, const char *next) {
  size_t n = std::strlen(prefix);
  return s.size() > n && startsWith(s, prefix) && std::strchr(next, s[n]) != nullptr;
}

constexpr const char *kDigitsAndCapitals = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The prefixes that the C, C++ and POSIX headers reserve for their macros, or that the headers
// the generated code includes (through the C++ library: <stdlib.h>, <unistd.h>, <pthread.h>,
// <sched.h>, <time.h>, <sys/syscall.h>) give whole families of macros; and those of the other
// POSIX headers that a family's own source may include (<signal.h>, <fcntl.h>, <sys/stat.h>,
// <sys/mman.h>, <sys/socket.h>, <dirent.h>, <poll.h>, <regex.h>, <sys/resource.h>, ...).
const char kLibraryPrefixes[] =
    "ADJ_ ATOMIC_ CLOCK_ CLONE_ CLOSE_RANGE_ CPU_ DBL_ FD_ FE_ FLT_ FP_ F_ HUGE_ LC_ LDBL_ L_ "
    "MATH_ MOD_ NL_ O_ PTHREAD_ P_ RENAME_ SCHED_ SEEK_ STA_ SYS_ S_ TIMER_ TIME_ pthread_ "
    "AF_ AT_ BUS_ CLD_ DN_ DT_ FALLOC_ FPE_ ILL_ IPC_ ITIMER_ LOCK_ MADV_ MAP_ MCL_ MFD_ "
    "MREMAP_ MSG_ MS_ M_ PF_ POLL_ POSIX_ PRIO_ PROT_ REG_ RLIMIT_ RLIM_ RUSAGE_ RWH_ SA_ SCM_ "
    "SEGV_ SEM_ SHM_ SHUT_ SI_ SOCK_ SOL_ SPLICE_ SS_ STATX_ ST_ SYNC_ TRAP_";
// The suffixes of their limits (<limits.h>, <stdint.h>, <float.h>) and of the POSIX constants.
constexpr const char *kLibrarySuffixes[] = {"_MAX", "_MIN", "_WIDTH", "_FILENO", "_OK", "_ENDIAN"};
// Their macros of other names.
const char kLibraryMacros[] =
    "BUFSIZ BYTE_ORDER CHAR_BIT CLOCKS_PER_SEC CSIGNAL DECIMAL_DIG INFINITY LONG_BIT "
    "MAX_CANON MAX_INPUT NAN NDEBUG NFDBITS NULL NZERO ONCE_FLAG_INIT PIPE_BUF "
    "TEMP_FAILURE_RETRY TSS_DTOR_ITERATIONS WCONTINUED WEOF WEXITED WEXITSTATUS WIFCONTINUED "
    "WIFEXITED WIFSIGNALED WIFSTOPPED WNOHANG WNOWAIT WORD_BIT WSTOPPED WSTOPSIG WTERMSIG "
    "WUNTRACED alloca assert assert_perror be16toh be32toh be64toh errno htobe16 htobe32 "
    "htobe64 htole16 htole32 htole64 kill_dependency le16toh le32toh le64toh math_errhandling "
    "offsetof sched_priority setjmp stderr stdin stdout strdupa strndupa va_arg va_copy "
    "va_end va_start";
// The macros that the compilers predefine in their GNU modes (-std=gnu++20, their default), in
// which a project using the installed headers may well compile them.
const char kCompilerMacros[] = "i386 linux unix";
// The prefixes of the project's own macros (VYRA_DEFINE_EXPLICIT_TYPE_ID, KORAX_TYPE_CONSTRAINT).
constexpr const char *kProjectPrefixes[] = {"KORAX_", "VYRA_", "ZELK_"};

const std::vector<std::string> &libraryPrefixes() {
  static const std::vector<std::string> prefixes = words(kLibraryPrefixes);
  return prefixes;
}

const std::set<std::string> &libraryMacros() {
  static const std::set<std::string> names = [] {
    std::vector<std::string> w = words(kLibraryMacros);
    return std::set<std::string>(w.begin(), w.end());
  }();
  return names;
}

} // namespace

std::string macroOwner(const std::string &name) {
  for (const char *p : kProjectPrefixes)
    if (startsWith(name, p))
      return "the project's headers";
  for (const std::string &m : words(kCompilerMacros))
    if (name == m)
      return "the compiler";
  bool library =
      // <errno.h>: E and a digit or a capital; <signal.h>: SIG and a capital or '_'.
      startsWithThen(name, "E", kDigitsAndCapitals) ||
      startsWithThen(name, "SIG", "ABCDEFGHIJKLMNOPQRSTUVWXYZ_") ||
      // <inttypes.h>: PRI and SCN and a lower-case letter or X; <stdint.h>: INT and UINT ending
      // in _C.
      startsWithThen(name, "PRI", "abcdefghijklmnopqrstuvwxyzX") ||
      startsWithThen(name, "SCN", "abcdefghijklmnopqrstuvwxyzX") ||
      ((startsWith(name, "INT") || startsWith(name, "UINT")) && endsWith(name, "_C")) ||
      std::any_of(libraryPrefixes().begin(), libraryPrefixes().end(),
                  [&](const std::string &p) { return startsWith(name, p.c_str()); }) ||
      std::any_of(
          std::begin(kLibrarySuffixes), std::end(kLibrarySuffixes),
          [&](const char *s) { return endsWith(name, s) && name.size() > std::strlen(s); }) ||
      libraryMacros().count(name);
  return library ? "the C and C++ libraries" : "";
}

} // namespace opgen

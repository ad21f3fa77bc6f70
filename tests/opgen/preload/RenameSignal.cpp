// Loaded into the generator by its tests (LD_PRELOAD): the first rename the generator makes
// first sends it the signal named by KORAX_RENAME_SIGNAL (its number), so that a test finds
// where the signal lands while the outputs are renamed.
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>

extern "C" int rename(const char *from, const char *to) {
  using Rename = int (*)(const char *, const char *);
  static const Rename next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "rename"));
  static bool sent = false;
  if (!sent) {
    sent = true;
    if (const char *signal = std::getenv("KORAX_RENAME_SIGNAL"))
      ::raise(std::atoi(signal));
  }
  return next(from, to);
}

// The writing of a command's outputs: each file reaches its path whole or not at all; a device, a
// pipe or standard output is written in place.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace opgen {

// Writes the outputs (path, text) of one command. Every output is first checked: the path is no
// folder and no link to nowhere, what is there and is to be written can be written, and the
// folder of a file to replace or make exists and can be written in. When one fails, nothing is
// written.
//
// A regular file, or a path with nothing there yet, is rewritten only when its text changes: the
// text is written to a temporary file beside it (".NAME.tmp-PID-XXXXXX") and, once every one is
// written whole, the temporaries are renamed over their files. A write that fails (a full disk,
// the file-size limit) removes every temporary and changes no file. A file replaced keeps its
// permissions, and its owner and group as far as the run may give them (the superuser gives both,
// another user a group it is in; else they are the runner's); a new one gets the permissions that
// the umask leaves. A link is followed: the file it leads to is replaced, and the link stays. A
// hard link, another name of the file replaced, keeps the old text.
//
// A device or a pipe, at the path or where its link leads, is written in place and never read,
// so it is written on every run. Standard output, by any path that leads to it (/dev/stdout), is
// written to standard output, where the run's other writes to it go, be it a pipe or a file.
// These are written first, in their order, before any temporary is made and with no signal held:
// one that fails ends the run before any file is replaced, and a run blocked on one stops at
// Ctrl-C or SIGTERM. A pipe whose reader has left fails with its reason (SIGPIPE is ignored), as
// a write past the file-size limit does (SIGXFSZ is ignored).
//
// While temporaries exist, every signal that ends the run and comes from outside it (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2 and the rest; not those that a fault of
// the run raises) waits, and ends the run once each temporary is renamed or removed: the files
// are then all old or all new. Only a run killed outright (SIGKILL, or a fault of its own) can
// leave a temporary, and only a rename refused after others were made leaves some files new and
// the rest old. Nothing is flushed to the disk: each file is whole after any run that the system
// outlives, but one written just before a power loss or a crash of the system may be found empty
// or cut, as the compiler's objects may.
//
// A failure is reported on standard error as "PATH: error: cannot write the file: REASON", with
// the system's reason, and gives false.
bool writeOutputs(const std::vector<std::pair<std::string, std::string>> &outputs);

} // namespace opgen

// The writing of a command's outputs: each reaches its path whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace opgen {

// Writes the outputs (path, text) of one command, each only when its text changes. Every output
// is first checked: its folder exists and can be written in, the path is no folder and no link
// to nowhere, and a file there whose text changes can be written. When one fails, nothing is
// written. Then each changed text is written to a temporary file beside its output
// (".NAME.tmp-PID-XXXXXX"), and only when every one is written whole are they renamed over their
// outputs; a write that fails (a full disk, the file-size limit) removes every temporary and
// changes no output. A signal that stops the run (SIGINT, SIGTERM, SIGHUP, SIGQUIT) waits while
// it writes, and ends the run once each temporary is renamed or removed. A link is written
// through: the file it leads to gets the text, and the link stays. A file replaced keeps its
// permissions; a new one gets those the umask leaves. A device or a pipe is written in place. A
// failure is reported on standard error as "PATH: error: cannot write the file: REASON", with
// the system's reason, and gives false.
bool writeOutputs(const std::vector<std::pair<std::string, std::string>> &outputs);

} // namespace opgen

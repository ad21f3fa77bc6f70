// Reporting an error that the program cannot recover from.
#pragma once

namespace zelk {

// Prints "fatal error: MESSAGE" on the standard error stream and stops the process.
// `genCrashDiag` asks for crash diagnostics: the process aborts (so a debugger or core dump
// sees it); otherwise it exits with status 1. In the fuzz build (ZELK_FATAL_ERRORS_ABORT) it
// always aborts, so that the fuzzing engine keeps the input.
[[noreturn]] void report_fatal_error(const char *message, bool genCrashDiag = true);

} // namespace zelk

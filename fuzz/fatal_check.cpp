// Stops through the support library's fatal error as a reader's check would, asking for no crash
// diagnostics: in the fuzz build that must still abort, so that the engine keeps the input that
// reached it. fuzz/run-fuzzers.sh runs it before fuzzing and fails unless it ends by SIGABRT.
#include "zelk/ErrorHandling.h"

int main() { zelk::report_fatal_error("the fuzz build's fatal error check", false); }

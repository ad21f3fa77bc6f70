// Checking the diagnostics a chunk of input reports against the ones its comments expect:
//   // expected-error {{text}}        on the line of the comment
//   // expected-note@+1 {{text}}      on the next line (@-N: N lines above)
// with the kinds error, warning, note and remark. A diagnostic matches an expectation of the same
// kind and line whose text it contains; each expectation matches once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vyra/IR/Diagnostics.h"

namespace korax::opt {

class DiagnosticVerifier {
public:
  // Scans `text` for expectations. Its first line is line `firstLine` (a chunk of a larger file
  // passes the line it starts on there).
  DiagnosticVerifier(std::string_view bufferName, std::string_view text, unsigned firstLine = 1);

  // Records a reported diagnostic and its notes.
  void record(const vyra::Diagnostic &diag);
  // True when some error was recorded.
  bool sawError() const { return sawError_; }
  // The buffer's name as locations print it (escaped), for lines that name the buffer.
  const std::string &shownName() const { return shownName_; }
  // Says that parsing stopped at the first error recorded so far: nothing after it was read, so
  // the expectations for later lines are reported once, together, as not checked.
  void parsingStopped();

  // Matches what was recorded against what was expected and writes every mismatch (and every
  // malformed expectation) to `os` as "FILE:LINE:COL: error: ...", in the order of their
  // positions in the buffer (diagnostics located elsewhere last); an unmet expectation that
  // holds a byte messages escape is followed by a note naming it. True when all matched.
  bool finish(zelk::raw_ostream &os);

private:
  struct Expected {
    vyra::DiagnosticSeverity severity;
    unsigned line;    // the line the diagnostic must be reported on
    unsigned srcLine; // where the expectation is written
    unsigned srcCol;
    std::string text;
    bool matched = false;
  };
  struct Reported {
    vyra::DiagnosticSeverity severity;
    bool inBuffer; // located in this buffer, with a line
    unsigned line;
    unsigned col;
    std::string where; // the printed location
    std::string message;
  };

  void scanLine(std::string_view line, unsigned lineNo);
  void recordOne(const vyra::Diagnostic &diag);

  std::string bufferName_, shownName_;
  std::vector<Expected> expected_;
  std::vector<Reported> reported_;
  // A line of the report with its position, by which finish() orders the lines.
  struct ReportLine {
    bool inBuffer; // positioned in this buffer; the others come last
    unsigned line;
    unsigned col;
    std::string text;
  };
  std::vector<ReportLine> malformed_;
  bool sawError_ = false;
  // Where parsing stopped (the index of its error in `reported_`), when it did.
  std::optional<size_t> stop_;
};

// "error", "warning", "note" or "remark".
const char *severityName(vyra::DiagnosticSeverity severity);

} // namespace korax::opt

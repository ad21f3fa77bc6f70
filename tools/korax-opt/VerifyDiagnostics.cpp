/*
 * Matches the diagnostics a piece of IR text produced against the expectations in its comments and
 * reports the differences sorted by position. The constructor scans the text once into a list of
 * expectations and a list of malformed ones; record then appends diagnostics in order of arrival,
 * and finish compares the lists. parsingStopped picks an entry among those already recorded, so it
 * has to run after record and before finish. finish marks expectations as matched and never clears
 * the marks, so a second call would report the same diagnostics as unexpected.
 */
#include "VerifyDiagnostics.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "vyra/IR/Location.h"

namespace korax::opt {

using vyra::DiagnosticSeverity;

const char *severityName(DiagnosticSeverity severity) {
  switch (severity) {
  case DiagnosticSeverity::Error:
    return "error";
  case DiagnosticSeverity::Warning:
    return "warning";
  case DiagnosticSeverity::Note:
    return "note";
  case DiagnosticSeverity::Remark:
    return "remark";
  }
  // Reached only by a value outside the four enumerators.
  return "error";
}

namespace {

// The whole word has to match, so "errors" is refused; on false `severity` is left unset.
bool parseSeverity(std::string_view word, DiagnosticSeverity &severity) {
  if (word == "error")
    severity = DiagnosticSeverity::Error;
  else if (word == "warning")
    severity = DiagnosticSeverity::Warning;
  else if (word == "note")
    severity = DiagnosticSeverity::Note;
  else if (word == "remark")
    severity = DiagnosticSeverity::Remark;
  else
    return false;
  return true;
}

} // namespace

// The raw name is kept for comparing with locations and the escaped one for printing. The escaped
// name has to be filled before the scan, since scanLine puts it into its messages.
DiagnosticVerifier::DiagnosticVerifier(std::string_view bufferName, std::string_view text,
                                       unsigned firstLine)
    : bufferName_(bufferName) {
  {
    zelk::raw_string_ostream os(shownName_);
    vyra::printFileName(os, bufferName_);
  }
  unsigned lineNo = firstLine;
  size_t start = 0;
  // With `<=`, the empty rest after a final newline is scanned too, which finds nothing; `start`
  // then becomes size + 1 and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    scanLine(text.substr(start, end - start), lineNo);
    start = end + 1;
    ++lineNo;
  }
}

// Finds the expectations in the comment part of one line.
void DiagnosticVerifier::scanLine(std::string_view line, unsigned lineNo) {
  size_t comment = line.find("//");
  if (comment == std::string_view::npos)
    return;
  // Takes a 0-based column and reports it 1-based. Each caller returns afterwards, so expectations
  // earlier on the line stay and later ones are not looked for.
  auto malformed = [&](size_t col, const std::string &msg) {
    malformed_.push_back({true, lineNo, static_cast<unsigned>(col + 1),
                          shownName_ + ":" + std::to_string(lineNo) + ":" +
                              std::to_string(col + 1) + ": error: " + msg});
  };
  size_t pos = comment;
  while ((pos = line.find("expected-", pos)) != std::string_view::npos) {
    size_t keywordCol = pos;
    size_t p = pos + 9;
    size_t wordEnd = p;
    while (wordEnd < line.size() && std::islower(static_cast<unsigned char>(line[wordEnd])))
      ++wordEnd;
    DiagnosticSeverity severity;
    if (!parseSeverity(line.substr(p, wordEnd - p), severity)) {
      // An unknown word is ordinary prose, not a malformed expectation: skip it and search on.
      pos = wordEnd;
      continue;
    }
    std::string kind = "expected-" + std::string(line.substr(p, wordEnd - p));
    p = wordEnd;

    // Optional "@+N" / "@-N": the diagnostic is N lines below / above the comment.
    long target = lineNo;
    if (p < line.size() && line[p] == '@') {
      ++p;
      char sign = p < line.size() ? line[p] : '\0';
      size_t digits = p + 1;
      size_t digitsEnd = digits;
      while (digitsEnd < line.size() && std::isdigit(static_cast<unsigned char>(line[digitsEnd])))
        ++digitsEnd;
      // At most six digits keep the offset at or below 999999, so the sum below cannot overflow.
      if ((sign != '+' && sign != '-') || digitsEnd == digits || digitsEnd - digits > 6) {
        malformed(keywordCol, "expected '@+N' or '@-N' after '" + kind + "'");
        return;
      }
      long offset = 0;
      for (size_t i = digits; i < digitsEnd; ++i)
        offset = offset * 10 + (line[i] - '0');
      target = sign == '+' ? target + offset : target - offset;
      if (target < 1) {
        malformed(keywordCol, "'" + kind + "' refers to a line before the first");
        return;
      }
      p = digitsEnd;
    }

    while (p < line.size() && (line[p] == ' ' || line[p] == '\t'))
      ++p;
    if (line.substr(p, 2) != "{{") {
      malformed(keywordCol, "expected '{{' after '" + kind + "'");
      return;
    }
    size_t textStart = p + 2;
    // The first "}}" ends the text. For "{{a}}}" the loop below moves `close` one brace on, and
    // the text is "a}".
    size_t close = line.find("}}", textStart);
    if (close == std::string_view::npos) {
      malformed(keywordCol, "expected '}}' to end the text of '" + kind + "'");
      return;
    }
    // A run of closing braces ends at its last two, so texts may end with '}'.
    while (close + 2 < line.size() && line[close + 2] == '}')
      ++close;
    expected_.push_back(Expected{severity, static_cast<unsigned>(target), lineNo,
                                 static_cast<unsigned>(keywordCol + 1),
                                 std::string(line.substr(textStart, close - textStart))});
    // Continuing after the braces allows several expectations on one line and keeps "expected-"
    // inside a text from being taken for another.
    pos = close + 2;
  }
}

// Notes become entries of their own, so each needs its own expectation.
void DiagnosticVerifier::record(const vyra::Diagnostic &diag) {
  recordOne(diag);
  for (const auto &note : diag.getNotes())
    recordOne(*note);
}

void DiagnosticVerifier::recordOne(const vyra::Diagnostic &diag) {
  Reported r{diag.getSeverity(), false, 0, 0, {}, diag.str()};
  if (diag.getSeverity() == DiagnosticSeverity::Error)
    sawError_ = true;
  zelk::raw_string_ostream where(r.where);
  diag.getLocation().print(where);
  vyra::Attribute locAttr = vyra::LocationAttr(diag.getLocation());
  if (auto fileLoc = vyra::dyn_cast_or_null<vyra::FileLineColLoc>(locAttr)) {
    if (fileLoc.getFilename().view() == bufferName_) {
      r.inBuffer = true;
      r.line = fileLoc.getLine();
      r.col = fileLoc.getColumn();
    }
  }
  reported_.push_back(std::move(r));
}

void DiagnosticVerifier::parsingStopped() {
  for (size_t i = 0; i < reported_.size(); ++i) {
    // Errors located elsewhere are passed over, having no line to compare expectations with. If
    // none qualifies, `stop_` stays empty and finish reports every unmet expectation singly.
    if (reported_[i].severity == DiagnosticSeverity::Error && reported_[i].inBuffer) {
      stop_ = i;
      return;
    }
  }
}

bool DiagnosticVerifier::finish(zelk::raw_ostream &os) {
  // The report lines, sorted before they are written.
  std::vector<ReportLine> lines = malformed_;
  bool ok = malformed_.empty();
  for (const Reported &r : reported_) {
    Expected *match = nullptr;
    if (r.inBuffer) {
      for (Expected &e : expected_) {
        // The first free expectation in source order wins, so two equal diagnostics need two
        // expectations. An empty text matches any message of that kind and line.
        if (!e.matched && e.severity == r.severity && e.line == r.line &&
            r.message.find(e.text) != std::string::npos) {
          match = &e;
          break;
        }
      }
    }
    if (match) {
      match->matched = true;
      continue;
    }
    ok = false;
    lines.push_back(
        {r.inBuffer, r.line, r.col,
         r.where + ": error: unexpected " + severityName(r.severity) + ": " + r.message});
  }
  const Reported *stop = stop_ ? &reported_[*stop_] : nullptr;
  size_t unchecked = 0;
  for (const Expected &e : expected_) {
    if (e.matched)
      continue;
    ok = false;
    if (stop && e.line > stop->line) {
      ++unchecked;
      continue;
    }
    // Points at the comment, not at the line it refers to; that line is added below when it
    // differs.
    std::string where =
        shownName_ + ":" + std::to_string(e.srcLine) + ":" + std::to_string(e.srcCol) + ": ";
    // The user's own text, in the form of the messages it is compared with: whole, with the
    // bytes that could drive a terminal escaped.
    std::string shown;
    {
      zelk::raw_string_ostream quoted(shown);
      zelk::writeEscaped(quoted, e.text, zelk::EscapeStyle::MessageText);
    }
    std::string text = where + "error: expected " + severityName(e.severity) + " {{" + shown + "}}";
    if (e.line != e.srcLine)
      text += " on line " + std::to_string(e.line);
    text += " was not produced";
    if (shown != e.text) {
      // The text holds a byte that messages escape: shown escaped, it looks like the typed
      // escape that would match, so a note names the first such byte and its escape.
      size_t at = std::mismatch(e.text.begin(), e.text.end(), shown.begin()).first - e.text.begin();
      text += "\n" + where + "note: the expectation holds the byte 0x";
      zelk::raw_string_ostream note(text);
      note.writeHex(static_cast<unsigned char>(e.text[at]), 2);
      note << ", which messages write as '";
      zelk::writeEscaped(note, zelk::StringRef(e.text).substr(at, 1),
                         zelk::EscapeStyle::MessageText);
      text += "'";
    }
    lines.push_back({true, e.srcLine, e.srcCol, text});
  }
  // A count above zero implies that `stop` is set. The column UINT_MAX sorts this line behind the
  // others of its line.
  if (unchecked > 0) {
    // After everything on the line it stopped on: those were checked.
    lines.push_back(
        {true, stop->line, UINT_MAX,
         stop->where + ": error: parsing stopped here; " +
             (unchecked == 1 ? std::string("1 expectation on a later line was")
                             : std::to_string(unchecked) + " expectations on later lines were") +
             " not checked"});
  }
  std::stable_sort(lines.begin(), lines.end(), [](const ReportLine &a, const ReportLine &b) {
    if (a.inBuffer != b.inBuffer)
      return a.inBuffer;
    return a.line != b.line ? a.line < b.line : a.col < b.col;
  });
  for (const ReportLine &l : lines)
    os << l.text << "\n";
  return ok;
}

} // namespace korax::opt

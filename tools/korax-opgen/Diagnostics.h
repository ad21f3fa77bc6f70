// Reporting errors in the definition files and the rows, quoting their text in messages, and
// reading the files as input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Model.h"

namespace opgen {

// Collects errors as "FILE:LINE:COL: error: MESSAGE", each followed by the notes of the shape
// instantiations it happened in.
class Diagnostics {
public:
  void error(const SourceLoc &loc, const std::string &msg) { error(loc, msg, notes_); }
  // An error found after the statement was read, with the notes current when it was.
  void error(const SourceLoc &loc, const std::string &msg, const SourceTrail &trail);
  void pushNote(const SourceLoc &loc, const std::string &msg) { notes_.push_back({loc, msg}); }
  void popNote() { notes_.pop_back(); }
  const SourceTrail &trail() const { return notes_; }
  unsigned errorCount() const { return errors_; }
  const std::string &text() const { return text_; }

private:
  SourceTrail notes_;
  std::string text_;
  unsigned errors_ = 0;
};

// Text of a definition (a name, keyword, token or number) as a message quotes it, with the
// function the IR's messages quote input with (zelk::writeEscapedCut, as vyra::printQuotedInput
// does): escaped, so that a control byte or a byte of no UTF-8 character never reaches the
// terminal raw, and past vyra::kQuotedInputLimit bytes cut before the UTF-8 character the limit
// would split, with "... (N bytes)", so that a name of 70,000 bytes is no message of 70,000
// bytes.
std::string quotedText(const std::string &text);
// The end of a message about `word`, which is none of `words`: "; did you mean 'W'?" with the
// first of the words nearest to it, when one is at most two edits away (a letter added, dropped,
// replaced, or swapped with the next; '_' for '-' is none) and takes fewer edits than `word` has
// bytes; else "; LISTED: A, B, C" when `listed` is given and the words are at most `listAtMost`;
// else "".
std::string nearestWordHint(const std::string &word, const std::vector<std::string> &words,
                            const char *listed = nullptr, size_t listAtMost = SIZE_MAX);
// A file's name as a message gives it: escaped as quoted text is, but not cut, so that an editor
// can still open it.
std::string quotedFileName(const std::string &name);
// "FILE:LINE" of `loc`, the file's name quoted as text is: a path given on the command line may
// hold any byte.
std::string lineText(const SourceLoc &loc);

// The whole text of the file at `path`; false when it cannot be read, with the system's reason
// in `reason` when one is asked for.
bool readFile(const std::string &path, std::string &text, std::string *reason = nullptr);
// The same for a file that is read as input: one that cannot be read is reported at
// "PATH:0:0", with the system's reason.
bool readInputFile(const std::string &path, std::string &text, Diagnostics &diags);
// The text with each line end of CR LF read as LF, as a checkout on some systems writes the
// files: every reader of definition text (the lexer, the shapes' arguments, the family's
// description) then ends a line at LF alone, and the places of the text's bytes stay the same. A
// CR that no LF follows stays as it is.
std::string withLineFeedEnds(std::string_view text);

} // namespace opgen

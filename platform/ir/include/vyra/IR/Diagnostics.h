// Diagnostics: messages with a location and severity, reported through the context's engine.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vyra/IR/Location.h"
#include "vyra/IR/QuotedInputLimit.h"
#include "zelk/ErrorHandling.h"
#include "zelk/LogicalResult.h"
#include "zelk/raw_ostream.h"

namespace vyra {

class Operation;
class Value;

enum class DiagnosticSeverity { Note, Warning, Error, Remark };

// Text from the input (a name, keyword, token or string, read from text or bytecode) that a
// message quotes. It is written with the bytes that could drive a terminal escaped (control
// bytes, DEL, the C1 controls and invalid UTF-8, as `\1B`, `\n`, `\t`; see zelk::writeEscaped),
// and the backslash as `\\`, so that an escape is never mistaken for the text. Text longer than
// kQuotedInputLimit bytes is cut to its first kQuotedInputLimit bytes (fewer, to leave out whole
// a UTF-8 character the cut would split, see zelk::cutLength), followed by `... (N bytes)` with
// its full length. Printable ASCII and valid UTF-8 within the bound are written as they are.
// Nothing is copied until the diagnostic is made.
struct QuotedInput {
  zelk::StringRef text;
};
inline QuotedInput quotedInput(zelk::StringRef text) { return QuotedInput{text}; }
// Writes `text` as a message quotes it; `style` is the message's own, or the printer's for the
// body of a string inside a type or attribute a message prints.
void printQuotedInput(zelk::raw_ostream &os, zelk::StringRef text,
                      zelk::EscapeStyle style = zelk::EscapeStyle::Message);
// Writes the mark that follows text cut from `size` bytes: `... (N bytes)`.
void printCutMark(zelk::raw_ostream &os, uint64_t size);
// Writes the mark that follows text cut from more than `bound` bytes: `... (more than N bytes)`.
void printCutMarkPast(zelk::raw_ostream &os, uint64_t bound);
// Writes a file name as messages write it (a location's, a tool's): escaped as quoted input is,
// but not cut, so that an editor can still open it.
void printFileName(zelk::raw_ostream &os, zelk::StringRef name);

// A type or attribute streamed into a diagnostic prints as the printer prints it, except that
// each string in it is cut as quoted input is (within its quotes: `"aaa... (5000 bytes)"`), and
// the whole text is cut past kPrintedInMessageLimit bytes in the same way (never inside a
// character or an escape), with the exact length of its full text (as the printer writes it,
// each string whole): `... (N bytes)`. The length is counted without printing the full text:
// each distinct type and attribute is measured once and its length reused at every further
// use, so a message costs what its input holds even where shared parts stand for far more
// text. Only a length past 2^64 - 1 bytes (IR built in code can share that widely) is marked
// `... (more than 18446744073709551615 bytes)`.
inline constexpr size_t kPrintedInMessageLimit = 400;

// One value streamed into a diagnostic; printed into the message text when appended.
class DiagnosticArgument {
public:
  DiagnosticArgument(Attribute a) : kind_(Kind::Attr), attr_(a) {}
  DiagnosticArgument(Type t) : kind_(Kind::Type), type_(t) {}
  DiagnosticArgument(zelk::StringRef s) : kind_(Kind::String), str_(s) {}
  DiagnosticArgument(int64_t v) : kind_(Kind::Int), int_(v) {}
  DiagnosticArgument(uint64_t v) : kind_(Kind::Unsigned), uint_(v) {}
  void print(zelk::raw_ostream &os) const;

private:
  enum class Kind { Attr, Type, String, Int, Unsigned } kind_;
  Attribute attr_;
  Type type_;
  zelk::StringRef str_;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
};

class Diagnostic {
public:
  Diagnostic(Location loc, DiagnosticSeverity severity) : loc_(loc), severity_(severity) {}
  Diagnostic(Diagnostic &&) = default;
  Diagnostic &operator=(Diagnostic &&) = default;

  Location getLocation() const { return loc_; }
  DiagnosticSeverity getSeverity() const { return severity_; }
  const std::string &str() const { return message_; }

  Diagnostic &operator<<(zelk::StringRef s) {
    message_.append(s.data(), s.size());
    return *this;
  }
  Diagnostic &operator<<(const char *s) { return *this << zelk::StringRef(s); }
  Diagnostic &operator<<(const std::string &s) { return *this << zelk::StringRef(s); }
  Diagnostic &operator<<(char c) {
    message_.push_back(c);
    return *this;
  }
  Diagnostic &operator<<(int v) { return *this << static_cast<long long>(v); }
  Diagnostic &operator<<(unsigned v) { return *this << static_cast<unsigned long long>(v); }
  Diagnostic &operator<<(long v) { return *this << static_cast<long long>(v); }
  Diagnostic &operator<<(unsigned long v) { return *this << static_cast<unsigned long long>(v); }
  Diagnostic &operator<<(long long v);
  Diagnostic &operator<<(unsigned long long v);
  Diagnostic &operator<<(double v);
  Diagnostic &operator<<(Type t);
  Diagnostic &operator<<(Attribute a);
  Diagnostic &operator<<(const DiagnosticArgument &arg);
  Diagnostic &operator<<(QuotedInput input);
  Diagnostic &operator<<(Operation &op);
  Diagnostic &operator<<(Value v);

  Diagnostic &attachNote(std::optional<Location> loc = std::nullopt);
  const std::vector<std::unique_ptr<Diagnostic>> &getNotes() const { return notes_; }

  // "FILE:LINE:COL: error: MESSAGE" (an unknown location prints as "<unknown>"); each note
  // follows on its own line in the same form with "note".
  void print(zelk::raw_ostream &os) const;

private:
  Location loc_;
  DiagnosticSeverity severity_;
  std::string message_;
  std::vector<std::unique_ptr<Diagnostic>> notes_;
};

class DiagnosticEngine;

// A diagnostic being built; reported to the engine when it is destroyed (or `report()`ed),
// unless abandoned. Converts to a failure result.
class [[nodiscard]] InFlightDiagnostic {
public:
  InFlightDiagnostic() = default;
  InFlightDiagnostic(DiagnosticEngine *owner, Diagnostic &&diag)
      : owner_(owner), diag_(std::move(diag)) {}
  InFlightDiagnostic(InFlightDiagnostic &&o) : owner_(o.owner_), diag_(std::move(o.diag_)) {
    o.owner_ = nullptr;
    o.diag_.reset();
  }
  InFlightDiagnostic &operator=(InFlightDiagnostic &&o);
  ~InFlightDiagnostic() { report(); }

  template <typename T> InFlightDiagnostic &operator<<(T &&v) & {
    if (diag_)
      *diag_ << std::forward<T>(v);
    return *this;
  }
  template <typename T> InFlightDiagnostic &&operator<<(T &&v) && {
    if (diag_)
      *diag_ << std::forward<T>(v);
    return std::move(*this);
  }

  // A note on a diagnostic still in flight (one already reported or abandoned has none).
  Diagnostic &attachNote(std::optional<Location> loc = std::nullopt) {
    if (!diag_)
      zelk::report_fatal_error("a note attached to a diagnostic that is no longer in flight",
                               false);
    return diag_->attachNote(loc);
  }
  bool isActive() const { return diag_.has_value(); }
  Diagnostic *getUnderlyingDiagnostic() { return diag_ ? &*diag_ : nullptr; }
  void report();
  void abandon() { diag_.reset(); }

  operator zelk::LogicalResult() const { return zelk::failure(); }
  operator zelk::ParseResult() const { return zelk::ParseResult(zelk::failure()); }
  template <typename T> operator zelk::FailureOr<T>() const { return zelk::failure(); }

private:
  DiagnosticEngine *owner_ = nullptr;
  std::optional<Diagnostic> diag_;
};

// Routes diagnostics to handlers: the most recently registered handler that returns success
// takes it; when none takes it, it is printed (`Diagnostic::print`, then a newline) to the
// standard error stream, whatever its severity.
class DiagnosticEngine {
public:
  using HandlerTy = std::function<zelk::LogicalResult(Diagnostic &)>;
  using HandlerID = uint64_t;

  HandlerID registerHandler(HandlerTy handler);
  void eraseHandler(HandlerID id);
  void emit(Diagnostic &&diag);
  InFlightDiagnostic emit(Location loc, DiagnosticSeverity severity) {
    return InFlightDiagnostic(this, Diagnostic(loc, severity));
  }

private:
  std::vector<std::pair<HandlerID, HandlerTy>> handlers_;
  HandlerID nextID_ = 1;
};

InFlightDiagnostic emitError(Location loc);
InFlightDiagnostic emitError(Location loc, zelk::StringRef message);
InFlightDiagnostic emitWarning(Location loc);
InFlightDiagnostic emitRemark(Location loc);

// Installs a handler on a context for the lifetime of this object.
class ScopedDiagnosticHandler {
public:
  ScopedDiagnosticHandler(VYRAContext *ctx, DiagnosticEngine::HandlerTy handler);
  ~ScopedDiagnosticHandler();
  ScopedDiagnosticHandler(const ScopedDiagnosticHandler &) = delete;

private:
  VYRAContext *ctx_;
  DiagnosticEngine::HandlerID id_;
};

// Collects the diagnostics reported on a context while it lives (for tests and tools).
class DiagnosticCollector {
public:
  explicit DiagnosticCollector(VYRAContext *ctx);
  // "error: MESSAGE" (severity and text, no location), one per diagnostic.
  const std::vector<std::string> &messages() const { return messages_; }
  // Full "FILE:LINE:COL: error: MESSAGE" forms.
  const std::vector<std::string> &printed() const { return printed_; }
  std::string joined() const;
  void clear() {
    messages_.clear();
    printed_.clear();
  }

private:
  std::vector<std::string> messages_;
  std::vector<std::string> printed_;
  ScopedDiagnosticHandler handler_;
};

} // namespace vyra

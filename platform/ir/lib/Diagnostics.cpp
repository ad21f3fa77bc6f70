// Diagnostics: building messages, routing them to handlers, collecting them for tests.
#include "vyra/IR/Diagnostics.h"

#include "vyra/IR/Operation.h"
#include "vyra/IR/VYRAContext.h"

#include "Printer/AsmPrinterImpl.h"

namespace vyra {

//===----------------------------------------------------------------------===//
// DiagnosticArgument and Diagnostic
//===----------------------------------------------------------------------===//

void printQuotedInput(zelk::raw_ostream &os, zelk::StringRef text, zelk::EscapeStyle style) {
  // At most kQuotedInputLimit of the text is written before the cut, so one huge input cannot
  // swell a message without bound.
  zelk::writeEscapedCut(os, text, kQuotedInputLimit, style);
}

// A file name is escaped like quoted input but is not cut, so its whole length ends up in the
// output.
void printFileName(zelk::raw_ostream &os, zelk::StringRef name) {
  zelk::writeEscaped(os, name, zelk::EscapeStyle::Message);
}

void printCutMark(zelk::raw_ostream &os, uint64_t size) { zelk::writeCutMark(os, size); }

void printCutMarkPast(zelk::raw_ostream &os, uint64_t bound) { zelk::writeCutMarkPast(os, bound); }

// Attributes and types go through the message printer, while a string argument is written as it
// stands, without escaping or cutting. Text taken from an input has to be wrapped as quoted input
// before it gets here. The switch has no default, so a kind without a case prints nothing.
void DiagnosticArgument::print(zelk::raw_ostream &os) const {
  switch (kind_) {
  case Kind::Attr:
    detail::printForMessage(os, attr_);
    break;
  case Kind::Type:
    detail::printForMessage(os, type_);
    break;
  case Kind::String:
    os << str_;
    break;
  case Kind::Int:
    os << static_cast<long long>(int_);
    break;
  case Kind::Unsigned:
    os << static_cast<unsigned long long>(uint_);
    break;
  }
}

Diagnostic &Diagnostic::operator<<(long long v) {
  message_ += std::to_string(v);
  return *this;
}
Diagnostic &Diagnostic::operator<<(unsigned long long v) {
  message_ += std::to_string(v);
  return *this;
}
Diagnostic &Diagnostic::operator<<(double v) {
  // The stream appends to message_ itself, after what is already there. It is used instead of
  // std::to_string, which writes a fixed six decimals and would turn 1e-9 into 0.000000.
  zelk::raw_string_ostream os(message_);
  os << v;
  return *this;
}
Diagnostic &Diagnostic::operator<<(Type t) {
  zelk::raw_string_ostream os(message_);
  detail::printForMessage(os, t);
  return *this;
}
Diagnostic &Diagnostic::operator<<(Attribute a) {
  zelk::raw_string_ostream os(message_);
  detail::printForMessage(os, a);
  return *this;
}
Diagnostic &Diagnostic::operator<<(const DiagnosticArgument &arg) {
  zelk::raw_string_ostream os(message_);
  arg.print(os);
  return *this;
}
Diagnostic &Diagnostic::operator<<(QuotedInput input) {
  zelk::raw_string_ostream os(message_);
  printQuotedInput(os, input.text);
  return *this;
}
// An operation is named, in quotes, rather than printed in full (an unregistered one has the name
// it was read with).
Diagnostic &Diagnostic::operator<<(Operation &op) {
  // Going through quotedInput picks the QuotedInput overload, which escapes and cuts the name;
  // streaming the bare string would do neither.
  return *this << "'" << quotedInput(op.getName().getStringRef()) << "'";
}
Diagnostic &Diagnostic::operator<<(Value v) {
  zelk::raw_string_ostream os(message_);
  v.print(os);
  return *this;
}

// Without a location the note takes the one of this diagnostic. Notes are held by pointer, so the
// returned reference stays valid when later notes make the vector grow.
Diagnostic &Diagnostic::attachNote(std::optional<Location> loc) {
  notes_.push_back(std::make_unique<Diagnostic>(loc ? *loc : loc_, DiagnosticSeverity::Note));
  return *notes_.back();
}

static zelk::StringRef severityName(DiagnosticSeverity s) {
  switch (s) {
  case DiagnosticSeverity::Note:
    return "note";
  case DiagnosticSeverity::Warning:
    return "warning";
  case DiagnosticSeverity::Error:
    return "error";
  case DiagnosticSeverity::Remark:
    return "remark";
  }
  // Reached only by a value outside the four cases above.
  return "error";
}

// Notes print through this same method, each on a line of its own, so notes attached to notes come
// out too. No newline follows the last line; the caller adds one if it needs it.
void Diagnostic::print(zelk::raw_ostream &os) const {
  loc_.print(os);
  os << ": " << severityName(severity_) << ": " << message_;
  for (const auto &note : notes_) {
    os << "\n";
    note->print(os);
  }
}

//===----------------------------------------------------------------------===//
// InFlightDiagnostic and DiagnosticEngine
//===----------------------------------------------------------------------===//

InFlightDiagnostic &InFlightDiagnostic::operator=(InFlightDiagnostic &&o) {
  // Assigning to itself must return before report(), which would emit the diagnostic and leave the
  // object empty.
  if (this == &o)
    return *this;
  // The diagnostic held so far is emitted before it is overwritten, or it would be lost without a
  // trace.
  report();
  owner_ = o.owner_;
  diag_ = std::move(o.diag_);
  // The source is emptied so that its own report() finds nothing and the message is not emitted
  // twice.
  o.owner_ = nullptr;
  o.diag_.reset();
  return *this;
}

// Emits at most once: both fields are cleared afterwards, so a second call does nothing, and
// neither does a call on an object that was moved from by assignment.
void InFlightDiagnostic::report() {
  if (owner_ && diag_)
    owner_->emit(std::move(*diag_));
  diag_.reset();
  owner_ = nullptr;
}

// IDs come from a counter and not from positions, so they stay valid when other handlers are
// erased. Appending keeps handlers_ in order of registration, which emit() relies on.
DiagnosticEngine::HandlerID DiagnosticEngine::registerHandler(HandlerTy handler) {
  HandlerID id = nextID_++;
  handlers_.emplace_back(id, std::move(handler));
  return id;
}

// An unknown ID is ignored. The loop must stop right after the erase, which invalidates its
// iterator.
void DiagnosticEngine::eraseHandler(HandlerID id) {
  for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
    if (it->first == id) {
      handlers_.erase(it);
      return;
    }
}

// Offers the diagnostic to the newest handler first. One that returns success ends the search, and
// one that returns failure passes it on to the next older. If none takes it, it goes to the error
// stream.
void DiagnosticEngine::emit(Diagnostic &&diag) {
  // The index is unsigned, so it is tested before it is decremented: three handlers are visited as
  // 2, 1, 0, and an empty list skips the loop.
  for (size_t i = handlers_.size(); i-- > 0;)
    if (zelk::succeeded(handlers_[i].second(diag)))
      return;
  zelk::raw_ostream &os = zelk::errs();
  diag.print(os);
  os << "\n";
  os.flush();
}

// The engine is reached through the location's context. The message is still open when this
// returns, so callers can stream text into the result before it is reported.
InFlightDiagnostic emitError(Location loc) {
  return loc.getContext()->getDiagEngine().emit(loc, DiagnosticSeverity::Error);
}
InFlightDiagnostic emitError(Location loc, zelk::StringRef message) {
  InFlightDiagnostic d = emitError(loc);
  d << message;
  return d;
}
InFlightDiagnostic emitWarning(Location loc) {
  return loc.getContext()->getDiagEngine().emit(loc, DiagnosticSeverity::Warning);
}
InFlightDiagnostic emitRemark(Location loc) {
  return loc.getContext()->getDiagEngine().emit(loc, DiagnosticSeverity::Remark);
}

//===----------------------------------------------------------------------===//
// Handlers
//===----------------------------------------------------------------------===//

ScopedDiagnosticHandler::ScopedDiagnosticHandler(VYRAContext *ctx,
                                                 DiagnosticEngine::HandlerTy handler)
    : ctx_(ctx), id_(ctx->getDiagEngine().registerHandler(std::move(handler))) {}

// Erasing by ID lets handlers go out of scope in any order, but the context must still be alive
// here.
ScopedDiagnosticHandler::~ScopedDiagnosticHandler() { ctx_->getDiagEngine().eraseHandler(id_); }

// The handler captures this, so the collector must stay at one address while it is registered. It
// returns success for every diagnostic, which keeps older handlers and the error stream from
// seeing what it collects.
DiagnosticCollector::DiagnosticCollector(VYRAContext *ctx)
    : handler_(ctx, [this](Diagnostic &d) {
        messages_.push_back(severityName(d.getSeverity()).str() + ": " + d.str());
        std::string full;
        zelk::raw_string_ostream os(full);
        d.print(os);
        printed_.push_back(std::move(full));
        return zelk::success();
      }) {}

// Newlines go between entries only, so one entry comes back unchanged and no entries give an empty
// string.
std::string DiagnosticCollector::joined() const {
  std::string out;
  for (size_t i = 0; i < printed_.size(); ++i) {
    if (i)
      out += "\n";
    out += printed_[i];
  }
  return out;
}

} // namespace vyra

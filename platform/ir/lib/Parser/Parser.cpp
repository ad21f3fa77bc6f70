// The parser's state and entry points: line index, name table, diagnostics, and the functions of
// Parser.h.
#include <algorithm>
#include <cstring>

#include "ParserImpl.h"
#include "vyra/IR/Verifier.h"

namespace vyra {
namespace detail {

//===----------------------------------------------------------------------===//
// LineIndex
//===----------------------------------------------------------------------===//

std::pair<unsigned, unsigned> LineIndex::lookup(const char *p) {
  if (p < begin_)
    p = begin_;
  if (p > end_)
    p = end_;
  // Record line starts up to (and one line past) `p`.
  while (scanned_ < end_ && scanned_ <= p) {
    const void *nl = std::memchr(scanned_, '\n', static_cast<size_t>(end_ - scanned_));
    if (!nl) {
      scanned_ = end_;
      break;
    }
    scanned_ = static_cast<const char *>(nl) + 1;
    lineStarts_.push_back(scanned_);
  }
  // Lookups mostly move forward a little: try the lines after the last one found first.
  size_t n = lineStarts_.size();
  size_t line = lastLine_;
  if (lineStarts_[line] <= p) {
    for (size_t steps = 0; steps < 8 && line + 1 < n && lineStarts_[line + 1] <= p; ++steps)
      ++line;
    if (line + 1 < n && lineStarts_[line + 1] <= p)
      line =
          static_cast<size_t>(std::upper_bound(lineStarts_.begin() + line, lineStarts_.end(), p) -
                              lineStarts_.begin()) -
          1;
  } else {
    line = static_cast<size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), p) -
                               lineStarts_.begin()) -
           1;
  }
  lastLine_ = line;
  return {static_cast<unsigned>(line + firstLine_),
          static_cast<unsigned>(p - lineStarts_[line] + 1)};
}

//===----------------------------------------------------------------------===//
// NameTable
//===----------------------------------------------------------------------===//

uint32_t NameTable::hashName(zelk::StringRef name) {
  // FNV-1a: names are short.
  uint32_t h = 2166136261u;
  for (char c : name)
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

size_t NameTable::findSlot(zelk::StringRef name, uint32_t hash) const {
  size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  for (;;) {
    const Slot &s = slots_[i];
    if (!s.ptr || (s.hash == hash && s.len == name.size() &&
                   std::memcmp(s.ptr, name.data(), name.size()) == 0))
      return i;
    i = (i + 1) & mask;
  }
}

uint32_t NameTable::lookupHashed(zelk::StringRef name) const {
  if (slots_.empty())
    return kNone;
  const Slot &s = slots_[findSlot(name, hashName(name))];
  return s.ptr ? s.value : kNone;
}

void NameTable::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
  for (const Slot &s : old)
    if (s.ptr)
      slots_[findSlot(zelk::StringRef(s.ptr, s.len), s.hash)] = s;
}

void NameTable::setHashed(zelk::StringRef name, uint32_t value) {
  if ((size_ + 1) * 4 > slots_.size() * 3)
    grow();
  uint32_t hash = hashName(name);
  Slot &s = slots_[findSlot(name, hash)];
  if (!s.ptr) {
    // An empty name still needs a non-null pointer to mark the slot used.
    s.ptr = name.data() ? name.data() : "";
    s.len = static_cast<uint32_t>(name.size());
    s.hash = hash;
    ++size_;
  }
  s.value = value;
}

void NameTable::eraseHashed(zelk::StringRef name) {
  if (slots_.empty())
    return;
  size_t mask = slots_.size() - 1;
  size_t i = findSlot(name, hashName(name));
  if (!slots_[i].ptr)
    return;
  // Backward-shift deletion keeps every probe chain intact without tombstones.
  size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (!slots_[j].ptr)
      break;
    size_t home = slots_[j].hash & mask;
    bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (between)
      continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = Slot();
  --size_;
}

//===----------------------------------------------------------------------===//
// ParserImpl: construction, diagnostics, nesting
//===----------------------------------------------------------------------===//

// An empty view may have no storage; the lexer needs a real pointer.
static const char *bufferBegin(zelk::StringRef buffer) {
  return buffer.data() ? buffer.data() : "";
}

ParserImpl::ParserImpl(zelk::StringRef buffer, VYRAContext *ctx, zelk::StringRef bufferName)
    : ctx_(ctx), builder_(ctx), lexer_(bufferBegin(buffer), bufferBegin(buffer) + buffer.size()),
      lines_(lexer_.getBufferBegin(), lexer_.getBufferEnd()) {
  prevEnd_ = lexer_.getBufferBegin();
  aliasExpansionBudget_ = aliasExpansionBudget(buffer.size());
  // Interned once: every operation's location refers to it.
  filenameAttr_ = StringAttr::get(ctx, bufferName);
  // Count errors however they are reported (hooks may report through the context directly), so
  // that a hook that fails silently still gets a diagnostic; pass every diagnostic on.
  errorCounter_ = std::make_unique<ScopedDiagnosticHandler>(ctx, [this](Diagnostic &d) {
    if (d.getSeverity() == DiagnosticSeverity::Error)
      ++numErrors_;
    return zelk::failure();
  });
  lexer_.lex(tok_);
}

ParserImpl::~ParserImpl() = default;

Location ParserImpl::getLocation(SMLoc loc) {
  const char *p = loc.isValid() ? loc.getPointer() : tok_.begin;
  if (p < lexer_.getBufferBegin() || p > lexer_.getBufferEnd())
    p = tok_.begin;
  auto [line, col] = lines_.lookup(p);
  return FileLineColLoc::get(filenameAttr_, line, col);
}

InFlightDiagnostic ParserImpl::emitError(SMLoc loc, zelk::StringRef message) {
  // A malformed token is reported once, with the lexer's message, in place of the first
  // complaint about it; later complaints about the same token are dropped.
  if (tok_.is(Token::error)) {
    if (reportedLexError_ != tok_.begin) {
      reportedLexError_ = tok_.begin;
      InFlightDiagnostic diag = vyra::emitError(getLocation(SMLoc::getFromPointer(tok_.begin)));
      diag << lexer_.getErrorMessage();
      diag.report();
    }
    return InFlightDiagnostic();
  }
  InFlightDiagnostic diag = vyra::emitError(getLocation(loc));
  if (!message.empty())
    diag << message;
  return diag;
}

zelk::ParseResult ParserImpl::emitExpected(zelk::StringRef what) {
  return emitErrorHere() << "expected " << what;
}

bool ParserImpl::reportTooDeep() {
  (void)(emitErrorHere() << "nesting too deep: more than " << kMaxNesting << " levels");
  return false;
}

zelk::LogicalResult ParserImpl::useAlias(const Alias &alias) {
  // The alias token itself is one level and one node already.
  unsigned reached = depth_ - 1 + alias.depth;
  if (reached > kMaxNesting)
    return emitErrorHere() << "nesting too deep: more than " << kMaxNesting << " levels";
  maxDepth_ = std::max(maxDepth_, reached);
  nodes_ = saturatingAdd(nodes_, alias.expansion - 1);
  if (inAliasDefinition_)
    return zelk::success();
  aliasExpansion_ = saturatingAdd(aliasExpansion_, alias.expansion);
  if (aliasExpansion_ > aliasExpansionBudget_)
    return emitErrorHere() << "attribute aliases expand too much: their uses stand for more than "
                           << aliasExpansionBudget_ << " attributes and types";
  return zelk::success();
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

OwningOpRef<ModuleOp> parseSourceString(zelk::StringRef text, VYRAContext *ctx,
                                        zelk::StringRef bufferName, ParserConfig config) {
  // A UTF-8 byte order mark, which some editors write at the start of a file, is skipped; the
  // columns of the first line count from the character after it.
  (void)text.consume_front("\xEF\xBB\xBF");
  detail::ParserImpl parser(text, ctx, bufferName);
  parser.setFirstLine(config.firstLine);
  return parser.parseModule(config);
}

namespace detail {
Attribute parseAttributeMeasured(zelk::StringRef text, VYRAContext *ctx, Type type,
                                 TextSize &size) {
  ParserImpl parser(text, ctx, "<string>");
  Attribute attr = parser.parseAttribute(type);
  if (!attr)
    return Attribute();
  if (!parser.atEnd()) {
    (void)parser.emitErrorHere("expected end of input after the attribute");
    return Attribute();
  }
  size = {parser.getMaxDepth(), parser.getNodes()};
  return attr;
}

Type parseTypeMeasured(zelk::StringRef text, VYRAContext *ctx, TextSize &size) {
  ParserImpl parser(text, ctx, "<string>");
  Type type = parser.parseType();
  if (!type)
    return Type();
  if (!parser.atEnd()) {
    (void)parser.emitErrorHere("expected end of input after the type");
    return Type();
  }
  size = {parser.getMaxDepth(), parser.getNodes()};
  return type;
}
} // namespace detail

Attribute parseAttribute(zelk::StringRef text, VYRAContext *ctx, Type type) {
  detail::TextSize size;
  return detail::parseAttributeMeasured(text, ctx, type, size);
}

Type parseType(zelk::StringRef text, VYRAContext *ctx) {
  detail::TextSize size;
  return detail::parseTypeMeasured(text, ctx, size);
}

} // namespace vyra

// The state of one parse: the lexer and current token, diagnostics, attribute aliases, the value
// scopes, and the context of the operation or dialect item being parsed. The AsmParser services
// forward to it.
#pragma once

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Lexer.h"
#include "ParseLimits.h"
#include "vyra/IR/OpImplementation.h"
#include "vyra/IR/Parser.h"

namespace vyra::detail {

// Maps buffer positions to line and column numbers (the buffer's first line is `firstLine`,
// columns count from 1). Scans the buffer lazily, once.
class LineIndex {
public:
  LineIndex(const char *begin, const char *end) : begin_(begin), end_(end), scanned_(begin) {
    lineStarts_.push_back(begin);
  }
  // Line and column of `p` (clamped into the buffer).
  std::pair<unsigned, unsigned> lookup(const char *p);
  void setFirstLine(unsigned line) { firstLine_ = line; }

private:
  unsigned firstLine_ = 1;
  const char *begin_;
  const char *end_;
  const char *scanned_;
  std::vector<const char *> lineStarts_;
  size_t lastLine_ = 0; // index into lineStarts_ of the last lookup
};

// A map from value names (views into the buffer, with their '%') to 32-bit values. The names
// the printer gives, `%N` and `%argN` (N without leading zeros, below kDenseLimit), are kept in an
// array indexed by N; other names in an open-addressing hash table.
class NameTable {
public:
  static constexpr uint32_t kNone = ~0u;
  uint32_t lookup(zelk::StringRef name) const {
    uint32_t d = denseSlot(name);
    if (d != kNone)
      return d < dense_.size() ? dense_[d] : kNone;
    return lookupHashed(name);
  }
  void set(zelk::StringRef name, uint32_t value) {
    uint32_t d = denseSlot(name);
    if (d == kNone)
      return setHashed(name, value);
    if (d >= dense_.size())
      dense_.resize(std::max<size_t>(d + 1, dense_.size() * 2), kNone);
    dense_[d] = value;
  }
  void erase(zelk::StringRef name) {
    uint32_t d = denseSlot(name);
    if (d == kNone)
      return eraseHashed(name);
    if (d < dense_.size())
      dense_[d] = kNone;
  }

private:
  static constexpr uint32_t kDenseLimit = 1u << 16;
  // The array index of `%N` (2N) or `%argN` (2N + 1); kNone for every other name.
  static uint32_t denseSlot(zelk::StringRef name) {
    const char *p = name.data();
    size_t n = name.size(), i = 1;
    uint32_t arg = 0;
    if (n < 2 || p[0] != '%')
      return kNone;
    if (n > 4 && p[1] == 'a' && p[2] == 'r' && p[3] == 'g') {
      i = 4;
      arg = 1;
    }
    if (n - i > 5 || (p[i] == '0' && n - i > 1))
      return kNone;
    uint32_t v = 0;
    for (; i < n; ++i) {
      unsigned digit = static_cast<unsigned char>(p[i]) - '0';
      if (digit > 9)
        return kNone;
      v = v * 10 + digit;
    }
    return v < kDenseLimit ? v * 2 + arg : kNone;
  }

  struct Slot {
    const char *ptr = nullptr; // null: empty
    uint32_t len = 0;
    uint32_t hash = 0;
    uint32_t value = 0;
  };
  uint32_t lookupHashed(zelk::StringRef name) const;
  void setHashed(zelk::StringRef name, uint32_t value);
  void eraseHashed(zelk::StringRef name);
  static uint32_t hashName(zelk::StringRef name);
  size_t findSlot(zelk::StringRef name, uint32_t hash) const;
  void grow();

  std::vector<uint32_t> dense_;
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

// A direct-mapped table of names seen recently and what they stand for (an interned string),
// indexed by a name's length and its first and last eight bytes and
// checked on a hit: a name seen again needs no hashing of its whole text and no uniquer probe.
template <typename T, unsigned kSize = 64> class RecentNames {
public:
  // The entry of `name`, or null.
  const T *find(zelk::StringRef name) const {
    const Entry &e = entries_[slot(name)];
    return e.used && e.name == name ? &e.value : nullptr;
  }
  // Keeps `value` for `name`, whose text must outlive the table.
  void insert(zelk::StringRef name, const T &value) { entries_[slot(name)] = {name, value, true}; }

private:
  static unsigned slot(zelk::StringRef s) {
    uint64_t first = 0, last = 0;
    size_t n = s.size();
    if (n != 0) // an empty name may have no storage
      std::memcpy(&first, s.data(), std::min<size_t>(n, 8));
    if (n > 8)
      std::memcpy(&last, s.data() + n - 8, 8);
    uint64_t h = (first * 0x9E3779B97F4A7C15ull) ^ (last * 0xC2B2AE3D27D4EB4Full) ^ n;
    return static_cast<unsigned>((h * 0xFF51AFD7ED558CCDull) >> 40) % kSize;
  }
  struct Entry {
    zelk::StringRef name;
    T value{};
    bool used = false;
  };
  std::array<Entry, kSize> entries_{};
};

class ParserImpl {
public:
  ParserImpl(zelk::StringRef buffer, VYRAContext *ctx, zelk::StringRef bufferName);
  ~ParserImpl();
  ParserImpl(const ParserImpl &) = delete;
  ParserImpl &operator=(const ParserImpl &) = delete;

  VYRAContext *getContext() const { return ctx_; }
  Builder &getBuilder() { return builder_; }
  void setFirstLine(unsigned line) { lines_.setFirstLine(line); }

  //===--- Tokens ---------------------------------------------------------===//
  const Token &tok() const { return tok_; }
  void consume() {
    prevEnd_ = tok_.end;
    lexer_.lex(tok_);
  }
  bool consumeIf(Token::Kind kind) {
    if (tok_.isNot(kind))
      return false;
    consume();
    return true;
  }
  // Re-lexes starting at `p` (inside the buffer).
  void resetTo(const char *p) {
    lexer_.resetPointer(p);
    lexer_.lex(tok_);
  }
  // The end of the last consumed token.
  const char *getPrevEnd() const { return prevEnd_; }
  // The token after the current one, without consuming anything.
  Token peekToken() const {
    Lexer copy = lexer_;
    return copy.lexToken();
  }
  bool atEnd() const { return tok_.is(Token::eof); }
  const char *getBufferEnd() const { return lexer_.getBufferEnd(); }

  //===--- Diagnostics -----------------------------------------------------===//
  Location getLocation(SMLoc loc);
  InFlightDiagnostic emitError(SMLoc loc, zelk::StringRef message = {});
  InFlightDiagnostic emitErrorHere(zelk::StringRef message = {}) {
    return emitError(SMLoc::getFromPointer(tok_.begin), message);
  }
  // Consumes a token of `kind` or reports "expected WHAT".
  zelk::ParseResult parseToken(Token::Kind kind, zelk::StringRef what) {
    if (consumeIf(kind))
      return zelk::success();
    return emitExpected(what);
  }
  // Reports "expected WHAT" at the current token.
  zelk::ParseResult emitExpected(zelk::StringRef what);
  unsigned getNumErrors() const { return numErrors_; }

  // Guard recursion: false (after reporting) when nesting gets too deep. Attributes and types
  // count their own levels (brackets, element types, dialect items; aliases for the levels they
  // stand for), regions theirs, each up to kMaxNesting.
  bool enterNesting() {
    if (depth_ >= kMaxNesting)
      return reportTooDeep();
    ++depth_;
    maxDepth_ = std::max(maxDepth_, depth_);
    nodes_ = saturatingAdd(nodes_, 1);
    return true;
  }
  void exitNesting() { --depth_; }
  bool enterRegionNesting() {
    if (regionDepth_ >= kMaxNesting)
      return reportTooDeep();
    ++regionDepth_;
    return true;
  }
  void exitRegionNesting() { --regionDepth_; }
  // Reports "nesting too deep" at the current token; false.
  bool reportTooDeep();
  static constexpr unsigned kMaxNesting = kMaxTextNesting;

  // The deepest attribute or type level reached so far, and the attribute and type nodes parsed
  // (each alias use counting the nodes it stands for); both saturate.
  unsigned getMaxDepth() const { return maxDepth_; }
  uint64_t getNodes() const { return nodes_; }

  //===--- Types (TypeParser.cpp) -------------------------------------------===//
  Type parseType();
  // `(inputs) -> results` at the current `(`, without a level of nesting of its own (parseType
  // counts it).
  Type parseFunctionType();
  OptionalParseResult parseOptionalType(Type &result);
  // Whether the current token begins a full type: a builtin type keyword, `!` or `(`.
  bool startsType() const;
  // `T (, T)*`
  zelk::ParseResult parseTypeList(zelk::SmallVectorImpl<Type> &result);
  // A single type or a parenthesized, possibly empty, list.
  zelk::ParseResult parseFunctionResultTypes(zelk::SmallVectorImpl<Type> &result);
  static bool isBuiltinTypeKeyword(zelk::StringRef kw);
  // At a `vector` token: the vector type in its compact form, consumed; null (nothing consumed)
  // when the text has another form.
  Type parseCompactVectorType();

  //===--- Attributes (AttributeParser.cpp) ----------------------------------===//
  Attribute parseAttribute(Type type);
  OptionalParseResult parseOptionalAttribute(Attribute &result, Type type);
  bool startsAttribute() const;
  // `{name = value, unit_name, ...}` appended to `attrs`; names may not repeat.
  zelk::ParseResult parseAttributeDict(NamedAttrList &attrs);
  OptionalParseResult parseOptionalInteger(zelk::APInt &result);
  // A quoted string's value.
  std::string getStringValue(const Token &t) const;
  // The interned string of `text` (through the table of recent names).
  StringAttr internString(zelk::StringRef text);
  // The value of the string token `t`, interned.
  StringAttr getStringAttr(const Token &t);
  // Definitions `#name = attr`.
  zelk::ParseResult parseAliasDefinition();

  //===--- Operations (OperationParser.cpp) ----------------------------------===//
  OwningOpRef<ModuleOp> parseModule(const ParserConfig &config);
  zelk::ParseResult parseOperation(Block *block);
  // `{ ops }` with the entry block's arguments; `isolated` hides the values of enclosing
  // regions.
  zelk::ParseResult parseRegion(Region &region, zelk::ArrayRef<OpAsmParser::Argument> arguments,
                                bool isolated);
  zelk::ParseResult parseOperand(OpAsmParser::UnresolvedOperand &result, bool allowResultNumber);
  zelk::ParseResult resolveOperand(const OpAsmParser::UnresolvedOperand &operand, Type type,
                                   zelk::SmallVectorImpl<Value> &result);

  // What the operation or dialect item being parsed looks like to its hook.
  struct Frame {
    SMLoc nameLoc;
    size_t numResults = 0;
    // The regions of the operation being parsed are isolated from above.
    bool isolatedRegions = false;
    // Where the text of the dialect attribute or type being parsed begins (after its
    // namespace).
    const char *symbolBody = nullptr;
  };
  Frame &frame() { return frame_; }
  // The levels the full text of `attr` / `type` takes (exact up to `room`, else `room` + 1).
  unsigned textDepth(Attribute attr, unsigned room);
  unsigned textDepth(Type type, unsigned room);
  // Whether the attributes and result types `op` is built with fit the nesting limit in full.
  bool fitsTheTextForm(Operation *op);
  // Keeps the deepest text seen for a dialect item (one item may be written in several forms).
  void recordDepth(const void *item, unsigned depth) {
    unsigned &d = depths_[item];
    d = std::max(d, depth);
  }
  // The dialect item's mnemonic and the balanced `<...>` right after it, when there is one. Found
  // on request only: scanning every level of a nested item would cost its whole text each time.
  zelk::StringRef getSymbolSpec() const;

  // Parses the body of a dialect attribute (`#ns.xxx`) or type (`!ns.xxx`) at the current token.
  Attribute parseDialectAttribute(Type type);
  Type parseDialectType();
  // The loaded dialect of namespace `ns`, or null.
  Dialect *lookupDialect(zelk::StringRef ns);
  // Makes the token at `body` (inside the current `#ns.xxx` / `!ns.xxx` token) current.
  void startSymbolBody(const char *body);

private:
  struct ValueDef {
    zelk::StringRef name; // with its '%'
    Operation *op;        // results [firstResult, firstResult + count) of op, or null
    Value value;          // the block argument when `op` is null
    unsigned firstResult;
    unsigned count;
    uint32_t shadowed; // the definition of the same name in an outer isolated scope
    uint32_t scope;
  };
  struct Scope {
    uint32_t firstDef;
    bool isolated;
  };
  void pushScope(bool isolated);
  void popScope();
  zelk::ParseResult defineValue(zelk::StringRef name, SMLoc loc, Operation *op, Value value,
                                unsigned firstResult, unsigned count);
  // The innermost scope whose definitions are visible (the nearest isolated one).
  uint32_t visibleFrom() const;

  struct ResultGroup {
    zelk::StringRef name;
    SMLoc loc;
    unsigned count;
  };
  // `start` is where the operation (its result names) began.
  Operation *parseGenericOperation(Location loc, const char *start);
  Operation *parseCustomOperation(Location loc, size_t numResults);
  zelk::ParseResult parseGenericRegions(zelk::SmallVectorImpl<std::unique_ptr<Region>> &regions,
                                        bool isolated);
  zelk::ParseResult parseBlockLabel(Block *block);

  VYRAContext *ctx_;
  Builder builder_;
  Lexer lexer_;
  Token tok_;
  const char *prevEnd_;
  LineIndex lines_;

  unsigned numErrors_ = 0;
  const char *reportedLexError_ = nullptr;
  std::unique_ptr<ScopedDiagnosticHandler> errorCounter_;
  unsigned depth_ = 0;
  unsigned regionDepth_ = 0;
  unsigned maxDepth_ = 0;
  uint64_t nodes_ = 0;
  StringAttr filenameAttr_;

  struct Alias {
    Attribute value;
    unsigned depth;     // the levels its attribute takes
    uint64_t expansion; // the attribute and type nodes its text stands for
  };
  std::unordered_map<std::string_view, Alias> aliases_;
  bool inAliasDefinition_ = false;
  // textDepth of the dialect items parsed (as measured) and of the builtin ones measured.
  std::unordered_map<const void *, unsigned> depths_;
  // The nodes the alias uses outside alias definitions stand for, and how many they may.
  uint64_t aliasExpansion_ = 0;
  uint64_t aliasExpansionBudget_;
  // A use of `alias` at the current level: checks and counts what it stands for.
  zelk::LogicalResult useAlias(const Alias &alias);

  std::vector<ValueDef> defs_;
  std::vector<Scope> scopes_;
  NameTable names_;

  Frame frame_;
  RecentNames<StringAttr> recentStrings_;
  Dialect *lastDialect_ = nullptr;
  zelk::StringRef lastDialectNamespace_;
};

// Saves the parser's frame and restores it when destroyed.
class FrameScope {
public:
  explicit FrameScope(ParserImpl &p) : p_(p), saved_(p.frame()) {}
  ~FrameScope() { p_.frame() = saved_; }

private:
  ParserImpl &p_;
  ParserImpl::Frame saved_;
};

// Enters one level of attribute and type nesting (or region nesting), and leaves it when
// destroyed; `ok()` is false (after a diagnostic) when the limit is reached.
class NestingGuard {
public:
  explicit NestingGuard(ParserImpl &p, bool region = false)
      : p_(p), region_(region), ok_(region ? p.enterRegionNesting() : p.enterNesting()) {}
  ~NestingGuard() {
    if (!ok_)
      return;
    if (region_)
      p_.exitRegionNesting();
    else
      p_.exitNesting();
  }
  bool ok() const { return ok_; }

private:
  ParserImpl &p_;
  bool region_;
  bool ok_;
};

} // namespace vyra::detail

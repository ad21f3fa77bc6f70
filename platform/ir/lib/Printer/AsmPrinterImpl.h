// The state of one print: the stream, indentation, the names of values, and the printing of
// types, attributes and operations that the AsmPrinter services forward to.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "vyra/IR/OpImplementation.h"

namespace vyra::detail {

// An open-addressing hash map from pointers to 32-bit numbers.
class PointerMap {
public:
  static constexpr uint32_t kNone = ~0u;
  uint32_t lookup(const void *key) const;
  void insert(const void *key, uint32_t value);
  // Empties the map, keeping a modest capacity for reuse.
  void clear();

private:
  struct Slot {
    const void *key = nullptr;
    uint32_t value = 0;
  };
  size_t find(const void *key) const;
  void grow();
  std::vector<Slot> slots_;
  size_t size_ = 0;
  unsigned shift_ = 64; // 64 - log2(slots_.size())
};

// The names values print with: `%N` (and `%N#i` for multi-result operations) numbered in order
// of definition within each isolated-from-above operation, `%argN` for block arguments.
// Each isolated operation is numbered when the printer enters it, so the tables stay small.
class SSANameState {
public:
  SSANameState() = default;
  SSANameState(const SSANameState &) = delete;
  SSANameState &operator=(const SSANameState &) = delete;

  // Numbers what a print of `op` can refer to, as a print of the whole IR would: the scope of
  // its nearest isolated-from-above ancestor (or its outermost ancestor).
  void prepareFor(Operation *op);
  // Opens the scope of an isolated-from-above operation (numbering its regions) / closes it.
  void pushScope(Operation *isolatedOp);
  void popScope();

  // The number of `op`'s results (kNone when it has none or was not numbered).
  uint32_t getResultNumber(Operation *op) const { return lookup(op); }
  uint32_t getArgumentNumber(BlockArgument arg) const { return lookup(arg.getImpl()); }

  // The operation whose walk names `op`'s values as a print of the whole IR does: the nearest
  // isolated-from-above ancestor, or the outermost one.
  static Operation *namingRootOf(Operation *op);
  static bool isIsolatedFromAbove(Operation *op);

private:
  struct Scope {
    PointerMap map;
    uint32_t nextValue = 0;
    uint32_t nextArgument = 0;
  };
  Scope &push();
  // Numbers the values of `op`'s regions into `scope`, except inside isolated operations.
  void numberRegions(Operation *op, Scope &scope);
  uint32_t lookup(const void *key) const;

  std::vector<std::unique_ptr<Scope>> scopes_; // [0, depth_) are open; the rest kept for reuse
  size_t depth_ = 0;
};

// Collects what a print writes and hands it on to the target stream in large pieces: a print
// makes many small writes, which the buffer takes without a call each.
class BufferedStream : public zelk::raw_ostream {
public:
  explicit BufferedStream(zelk::raw_ostream &target) : target_(target) { reset(); }
  ~BufferedStream() override { drain(); }
  void flush() override {
    drain();
    target_.flush();
  }

  // Where the next write goes while the buffer has room, and how often it was drained: text
  // written between two points with the same count is in the buffer between them.
  const char *cursor() const { return bufferCursor(); }
  uint64_t drains() const { return drains_; }

private:
  void reset() { setBuffer(buf_, buf_ + sizeof buf_); }
  void drain() {
    target_.write(buf_, static_cast<size_t>(bufferCursor() - buf_));
    reset();
    ++drains_;
  }
  void writeImpl(const char *p, size_t n) override {
    drain();
    if (n >= sizeof buf_) {
      target_.write(p, n);
      return;
    }
    std::memcpy(buf_, p, n);
    setBuffer(buf_ + n, buf_ + sizeof buf_);
  }
  zelk::raw_ostream &target_;
  uint64_t drains_ = 0;
  char buf_[4096];
};

// What one print keeps. The texts of types and attributes printed before, keyed by their
// uniqued handle and the form printed: a handle prints the same text each time, so a repeated
// one is copied instead of walked again (direct-mapped: a new handle takes the place of an old
// one). And the states operation printers keep for the rest of the print.
class PrintedTextCache {
public:
  enum class Form : uint8_t {
    Type,
    Attribute,
    AttributeWithoutType,
    StrippedType,
    StrippedAttribute
  };
  struct Entry {
    const void *key = nullptr;
    Form form = Form::Type;
    // The levels of nesting the text's print entered (it prints the same only where they fit).
    unsigned depth = 0;
    std::string text;
  };
  // Longer texts are not kept: they are rare, and the table stays small.
  static constexpr size_t kMaxText = 1024;
  // The slot of the handle and form: holding them when their text was kept, else to be filled.
  Entry &slot(const void *key, Form form) {
    if (entries_.empty())
      entries_.resize(kSlots);
    size_t h = (reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >> (64 - kSlotBits);
    return entries_[h ^ static_cast<size_t>(form)];
  }

  // The kept text of an attribute dictionary written with its entries `entries`, whose
  // handles hash to `hash` (a match when it holds the same entries).
  struct DictEntry {
    size_t hash = 0;
    std::vector<NamedAttribute> entries;
    unsigned depth = 0;
    std::string text;
  };
  DictEntry &dictSlot(size_t hash) {
    if (dicts_.empty())
      dicts_.resize(kDictSlots);
    return dicts_[hash >> (64 - kDictSlotBits)];
  }

  // The states operation printers keep (OpAsmPrinter::keepPrintState).
  OpAsmPrinter::PrintState *getState(const void *key) const {
    uint32_t i = stateIndex_.lookup(key);
    return i == PointerMap::kNone ? nullptr : states_[i].get();
  }
  OpAsmPrinter::PrintState *keepState(const void *key,
                                      std::unique_ptr<OpAsmPrinter::PrintState> state) {
    stateIndex_.insert(key, static_cast<uint32_t>(states_.size()));
    states_.push_back(std::move(state));
    return states_.back().get();
  }

private:
  static constexpr unsigned kSlotBits = 9;
  static constexpr unsigned kDictSlotBits = 7;
  static constexpr size_t kDictSlots = size_t(1) << kDictSlotBits;
  std::vector<DictEntry> dicts_;
  static constexpr size_t kSlots = size_t(1) << kSlotBits;
  std::vector<Entry> entries_;
  PointerMap stateIndex_;
  std::vector<std::unique_ptr<OpAsmPrinter::PrintState>> states_;
};

// The stream of a print for a message (printForMessage): keeps the first `keep` bytes written
// to it and counts all of them, with the bytes of texts it is told of without their being
// written again (skip). A count that would pass 2^64 - 1 bytes stops and is marked as such.
class MessageStream : public zelk::raw_ostream {
public:
  explicit MessageStream(size_t keep) : keep_(keep) {}
  zelk::StringRef kept() const { return kept_; }
  // Bytes still to be kept; none once the stream is full and only counts.
  size_t room() const { return keep_ - kept_.size(); }
  bool full() const { return kept_.size() == keep_; }
  // Counts `n` more bytes, not written.
  void skip(uint64_t n) {
    if (n > UINT64_MAX - tell())
      overflowed_ = true;
    else
      countUnwritten(n);
  }
  // The count passed 2^64 - 1 bytes: tell() no longer gives it.
  bool overflowed() const { return overflowed_; }

private:
  void writeImpl(const char *p, size_t n) override {
    // The stream has no buffer, so every write comes here after tell() has counted it; a
    // count that went past 2^64 - 1 wrapped round to less than `n`.
    if (tell() < n)
      overflowed_ = true;
    kept_.append(p, std::min(n, room()));
  }
  size_t keep_;
  std::string kept_;
  bool overflowed_ = false;
};

// The lengths of the texts a print for a message counted, keyed like PrintedTextCache's texts
// (a uniqued handle prints the same text each time), with the levels of nesting each print
// entered. Every length is kept: a message's print meets each distinct handle once.
class PrintedLengths {
public:
  struct Entry {
    uint64_t length = 0;
    unsigned depth = 0;
  };
  const Entry *find(const void *key, PrintedTextCache::Form form) const {
    auto it = entries_.find({key, form});
    return it == entries_.end() ? nullptr : &it->second;
  }
  void insert(const void *key, PrintedTextCache::Form form, Entry entry) {
    entries_[{key, form}] = entry;
  }

private:
  struct Key {
    const void *handle;
    PrintedTextCache::Form form;
    bool operator==(const Key &) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key &k) const {
      return std::hash<const void *>()(k.handle) * 31 + static_cast<size_t>(k.form);
    }
  };
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

class AsmPrinterImpl {
public:
  // Integer attributes whose magnitude needs more bits print in hexadecimal.
  static constexpr unsigned kMaxDecimalIntegerBits = 4096;

  AsmPrinterImpl(zelk::raw_ostream &os, OpPrintingFlags flags = {}, SSANameState *names = nullptr)
      : os(os), flags(flags), names(names) {}

  zelk::raw_ostream &os;
  OpPrintingFlags flags;
  SSANameState *names;
  unsigned indent = 0;
  // Attribute and type levels being printed. Parsed and read IR nests at most 256 levels; IR
  // built in code may nest deeper, and prints a placeholder past kMaxPrintNesting levels rather
  // than recurse without bound.
  unsigned nesting = 0;
  static constexpr unsigned kMaxPrintNesting = 1024;
  // Enters one level (false, after printing the placeholder, when too deep); see NestingLevel.
  bool enterNesting() {
    if (nesting >= kMaxPrintNesting) {
      os << "<<NESTING TOO DEEP>>";
      truncated = true;
      return false;
    }
    if (++nesting > deepest)
      deepest = nesting;
    return true;
  }
  // The deepest level entered, and whether a placeholder was printed for a level too deep.
  unsigned deepest = 0;
  bool truncated = false;
  // A handler that drops diagnostics is installed for the whole print.
  bool diagnosticsSilenced = false;
  // The texts printed before in this print, and `os` as the buffer they are taken from; null
  // when nothing is kept.
  PrintedTextCache *textCache = nullptr;
  BufferedStream *buffered = nullptr;
  // Writes the body of a quoted string (printString): as the parser reads it back, or, in a
  // print for a message (printForMessage), cut as a message quotes input.
  using StringBodyWriter = void (*)(zelk::raw_ostream &, zelk::StringRef);
  StringBodyWriter writeStringBody = zelk::writeEscapedStringLiteral;
  // In a print for a message: its stream, and the lengths of the texts counted so far (null in
  // the print that keeps the message's text, which stops once the stream is full).
  MessageStream *message = nullptr;
  PrintedLengths *lengths = nullptr;

  //===--- Types and attributes (AttrTypePrinter.cpp) -----------------------===//
  // Defined here so that their callers take them in: an output print calls them for every type
  // and attribute.
  void printType(Type type) {
    if (type && printRemembered(type.getImpl(), PrintedTextCache::Form::Type, true,
                                [type](AsmPrinterImpl &p) { p.printTypeText(type); }))
      return;
    printTypeText(type);
  }
  void printAttribute(Attribute attr, bool elideType = false) {
    // Strings and locations take many values, each printed once or twice, and print in few
    // steps, so an output print keeps no text of theirs; a message measures them too, since a
    // shared string may be long. `elideType` changes the text of integers and floats alone.
    if (attr && printRemembered(attr.getImpl(),
                                elideType ? PrintedTextCache::Form::AttributeWithoutType
                                          : PrintedTextCache::Form::Attribute,
                                !isa<StringAttr, UnitAttr, FileLineColLoc, UnknownLoc>(attr),
                                [attr, elideType](AsmPrinterImpl &p) {
                                  p.printAttributeText(attr, elideType);
                                }))
      return;
    printAttributeText(attr, elideType);
  }
  void printStrippedAttribute(Attribute attr);
  void printStrippedType(Type type);
  // Prints the text of `key` in `form` through what this print remembers of the texts it met
  // before: an output print's text cache (for a text it keeps, `keepText`), or a message's
  // counted lengths. False (nothing written) when neither takes it: the caller prints the text.
  bool printRemembered(const void *key, PrintedTextCache::Form form, bool keepText,
                       zelk::function_ref<void(AsmPrinterImpl &)> print) {
    if (textCache)
      return keepText && printCached(key, form, print);
    return message && printMeasured(key, form, print);
  }
  // Writes the kept text of `key` in `form`, or prints it with `print` (on this printer) and
  // keeps what it wrote. False (nothing written) when the kept text's levels do not fit here.
  bool printCached(const void *key, PrintedTextCache::Form form,
                   zelk::function_ref<void(AsmPrinterImpl &)> print);
  // Runs `print` on this printer and returns what it wrote when that can be kept: all of it is
  // still in the buffer and no level of it was too deep. `depth`: the levels it entered.
  std::optional<zelk::StringRef> printAndCapture(zelk::function_ref<void(AsmPrinterImpl &)> print,
                                                 unsigned &depth);
  // Writes a kept text whose print entered `depth` levels; false (nothing written) when they do
  // not fit here.
  bool printKept(zelk::StringRef text, unsigned depth);
  // In a print for a message: once its stream is full, counts the text of `key` in `form` by
  // the length counted before, or prints it with `print` and keeps its length; in the print
  // that keeps the text, writes nothing. False (nothing done) while the stream keeps text, or
  // when the counted levels do not fit here.
  bool printMeasured(const void *key, PrintedTextCache::Form form,
                     zelk::function_ref<void(AsmPrinterImpl &)> print);
  // The prints themselves, without the cache.
  void printTypeText(Type type);
  void printAttributeText(Attribute attr, bool elideType);
  void printStrippedTypeText(Type type);
  void printStrippedAttributeText(Attribute attr);
  void printString(zelk::StringRef s);
  void printKeywordOrString(zelk::StringRef s);
  // Shortest text that reads back as `value`, with a '.' or exponent (f32 values as floats).
  void printFloatValue(double value, FloatType type);
  void printDictionaryEntries(zelk::ArrayRef<NamedAttribute> entries);
  void printTypeList(TypeRange types);
  void printArrowTypeList(TypeRange types);
  void printDecimal(uint64_t value);

  //===--- Operations (OperationPrinter.cpp) ---------------------------------===//
  // Results, then the custom or generic form.
  void printOperation(Operation *op);
  // The custom or generic form, from the name on.
  void printOperationBody(Operation *op);
  // The generic form from the quoted name on.
  void printGenericOp(Operation *op);
  void printRegion(Region &region, bool printEntryBlockArgs);
  void printValue(Value value);
  void printOptionalAttrDict(zelk::ArrayRef<NamedAttribute> attrs,
                             zelk::ArrayRef<zelk::StringRef> elided);
  void printNewline();
};

// Prints a type or attribute into a diagnostic's message, bounded as Diagnostics.h says
// (kPrintedInMessageLimit).
void printForMessage(zelk::raw_ostream &os, Type type);
void printForMessage(zelk::raw_ostream &os, Attribute attr);

// One level of attribute or type nesting of a print, left when destroyed.
class NestingLevel {
public:
  explicit NestingLevel(AsmPrinterImpl &p) : p_(p), ok_(p.enterNesting()) {}
  ~NestingLevel() {
    if (ok_)
      --p_.nesting;
  }
  bool ok() const { return ok_; }

private:
  AsmPrinterImpl &p_;
  bool ok_;
};

} // namespace vyra::detail

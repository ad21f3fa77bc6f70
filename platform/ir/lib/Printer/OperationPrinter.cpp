// Printing of operations, regions and values: SSA names, the custom and generic forms, and the
// OpAsmPrinter services.
#include <algorithm>

#include "AsmPrinterImpl.h"
#include "vyra/IR/BuiltinDialect.h"

namespace vyra {
namespace detail {

//===----------------------------------------------------------------------===//
// PointerMap
//===----------------------------------------------------------------------===//

// Fibonacci hashing: the top bits of the product depend on every bit of the pointer.
size_t PointerMap::find(const void *key) const {
  // The slot count is a power of two (64, doubled by each grow()), so `& mask` wraps the probe
  // back to the start. The table must not be empty here: lookup() returns early in that case and
  // insert() grows first.
  size_t mask = slots_.size() - 1;
  size_t i =
      static_cast<size_t>((reinterpret_cast<uintptr_t>(key) * 0x9E3779B97F4A7C15ULL) >> shift_);
  // Linear probing stops at the key or at the first free slot, which is where the key would go. It
  // terminates because insert() keeps at least half of the slots free.
  for (;; i = (i + 1) & mask)
    if (slots_[i].key == key || !slots_[i].key)
      return i;
}

// Returns kNone for a null key as well as for an absent one. Null marks a free slot, so it can
// never be found as a key.
uint32_t PointerMap::lookup(const void *key) const {
  if (slots_.empty() || !key)
    return kNone;
  const Slot &s = slots_[find(key)];
  return s.key ? s.value : kNone;
}

void PointerMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  // Both the table and shift_ must be updated before the old entries go back in, since find() uses
  // both and each entry's home slot changes with the size.
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
  // Leaves as many top bits of the hash as the index needs: 64 slots give 64 - 6 = 58, keeping six
  // bits, and 128 slots give 57.
  shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(slots_.size()));
  for (const Slot &s : old)
    if (s.key)
      slots_[find(s.key)] = s;
}

// Adds the key or overwrites its value. The key must not be null.
void PointerMap::insert(const void *key, uint32_t value) {
  // Keeps the table at most half full: with 64 slots the 32nd entry still fits (32 * 2 = 64), and
  // the 33rd doubles the table to 128. An empty table gets its first 64 slots here. The slot
  // reference is taken only afterwards, because growing moves the slots.
  if ((size_ + 1) * 2 > slots_.size())
    grow();
  Slot &s = slots_[find(key)];
  if (!s.key) {
    s.key = key;
    ++size_;
  }
  s.value = value;
}

void PointerMap::clear() {
  // The old size_ decides this, so it is reset last. A table of 4096 slots that held 100 entries
  // is released (4096 > 800), while one that held 600 is refilled in place (4096 < 4800).
  if (slots_.size() > 1024 && slots_.size() > 8 * size_) {
    // A large table left by a large scope: do not pay for clearing it on every small one.
    slots_.clear();
    slots_.shrink_to_fit();
    // No hash is shifted by this value: the table is empty now, and grow() sets a real shift
    // before the next find().
    shift_ = 64;
  } else {
    std::fill(slots_.begin(), slots_.end(), Slot());
  }
  size_ = 0;
}

//===----------------------------------------------------------------------===//
// SSANameState
//===----------------------------------------------------------------------===//

bool SSANameState::isIsolatedFromAbove(Operation *op) {
  return op->isRegistered() && op->getName().hasTrait<OpTrait::IsolatedFromAbove>();
}

// Finds the operation whose regions must be numbered for `op` to get its names: the nearest
// isolated ancestor, or the outermost one if none is isolated. The walk starts at the parent, so
// `op` being isolated itself does not stop it. Without a parent the result is `op`.
Operation *SSANameState::namingRootOf(Operation *op) {
  Operation *root = op;
  for (Operation *p = op->getParentOp(); p; p = p->getParentOp()) {
    root = p;
    if (isIsolatedFromAbove(p))
      break;
  }
  return root;
}

// Popped scopes stay allocated in scopes_ and are emptied here when their depth is reached again,
// so a run of sibling isolated operations reuses one map.
SSANameState::Scope &SSANameState::push() {
  if (depth_ == scopes_.size())
    scopes_.push_back(std::make_unique<Scope>());
  Scope &scope = *scopes_[depth_++];
  scope.map.clear();
  scope.nextValue = 0;
  scope.nextArgument = 0;
  return scope;
}

void SSANameState::popScope() {
  if (depth_)
    --depth_;
}

// Numbering starts over inside an isolated operation, so its first values are %0 and %arg0
// whatever the outer scope has used.
void SSANameState::pushScope(Operation *isolatedOp) { numberRegions(isolatedOp, push()); }

// Sets up the names visible around `op`. An isolated root above `op` gets its regions in a second
// scope and its own results are left out. A root that is not isolated shares one scope with its
// regions: if it has results it takes number 0 and the first nested operation with results takes
// 1. If `op` is an isolated root, only its results are numbered here, and its regions wait for
// pushScope().
void SSANameState::prepareFor(Operation *op) {
  Operation *root = namingRootOf(op);
  Scope &base = push();
  bool rootIsolated = isIsolatedFromAbove(root);
  if ((root == op || !rootIsolated) && root->getNumResults())
    base.map.insert(root, base.nextValue++);
  if (root != op)
    numberRegions(root, rootIsolated ? push() : base);
  else if (!rootIsolated)
    numberRegions(root, base);
}

// Assigns all numbers before anything is printed, so a use that comes before its definition in the
// text still finds its name. Arguments and results count separately.
void SSANameState::numberRegions(Operation *op, Scope &scope) {
  for (Region &region : op->getRegions())
    for (auto &block : region) {
      for (unsigned i = 0; i < block->getNumArguments(); ++i)
        scope.map.insert(block->getArgument(i).getImpl(), scope.nextArgument++);
      for (Operation &nested : *block) {
        // One number covers all results of an operation, which is why the key is the operation and
        // not a value. It is taken before the nested regions are visited, so an operation has a
        // lower number than those inside it.
        if (nested.getNumResults())
          scope.map.insert(&nested, scope.nextValue++);
        // An isolated operation's results belong to this scope, but its contents do not: they are
        // numbered by pushScope() when it is printed.
        if (nested.getNumRegions() && !isIsolatedFromAbove(&nested))
          numberRegions(&nested, scope);
      }
    }
}

uint32_t SSANameState::lookup(const void *key) const {
  // Innermost scope first. Only the first depth_ scopes count, since popped ones still hold their
  // old numbers.
  for (size_t i = depth_; i-- > 0;) {
    uint32_t n = scopes_[i]->map.lookup(key);
    if (n != PointerMap::kNone)
      return n;
  }
  return PointerMap::kNone;
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

namespace {
// While the printer checks an operation, diagnostics are dropped; a print started from inside
// such a check (a diagnostic that prints an operation) checks nothing and uses the generic form.
thread_local unsigned checkingDepth = 0;

zelk::LogicalResult dropDiagnostic(Diagnostic &) { return zelk::success(); }

// Decides whether a registered operation may use its custom printer. `silenced` says that the
// caller has already installed a handler that drops diagnostics, which saves installing one for
// each operation.
bool passesOwnChecks(Operation *op, bool silenced) {
  if (checkingDepth)
    return false;
  // Checks may look at operand types; an operation with a missing operand is not checked.
  for (unsigned i = 0; i < op->getNumOperands(); ++i)
    if (!op->getOperand(i))
      return false;
  ++checkingDepth;
  bool ok;
  if (silenced) {
    ok = zelk::succeeded(op->getName().getImpl()->verifyInvariants(op));
  } else {
    ScopedDiagnosticHandler silence(op->getContext(), dropDiagnostic);
    ok = zelk::succeeded(op->getName().getImpl()->verifyInvariants(op));
  }
  // The depth drops before the operation is printed, so operations nested in it are checked in
  // their turn.
  --checkingDepth;
  return ok;
}
} // namespace

// A result prints as its owner's number, with `#` and its position only if the owner has several:
// the second result of operation 3 is %3#1, and a sole result is %3. Without a name table, or for
// a value outside the numbered scopes, a placeholder is written instead.
void AsmPrinterImpl::printValue(Value value) {
  if (!value) {
    os << "<<NULL VALUE>>";
    return;
  }
  if (OpResult result = dyn_cast<OpResult>(value)) {
    Operation *owner = result.getOwner();
    uint32_t n = names ? names->getResultNumber(owner) : PointerMap::kNone;
    if (n == PointerMap::kNone) {
      os << "<<UNKNOWN SSA VALUE>>";
      return;
    }
    os << '%';
    printDecimal(n);
    if (owner->getNumResults() > 1) {
      os << '#';
      printDecimal(result.getResultNumber());
    }
    return;
  }
  uint32_t n = names ? names->getArgumentNumber(BlockArgument(value)) : PointerMap::kNone;
  if (n == PointerMap::kNone) {
    os << "<<UNKNOWN SSA VALUE>>";
    return;
  }
  os << "%arg";
  printDecimal(n);
}

void AsmPrinterImpl::printNewline() {
  os << '\n';
  os.indent(2 * indent);
}

// Writes the result list and then the body. An operation numbered 3 with two results starts with
// `%3:2 = `, and one without results starts directly with its body.
void AsmPrinterImpl::printOperation(Operation *op) {
  if (unsigned numResults = op->getNumResults()) {
    uint32_t n = names ? names->getResultNumber(op) : PointerMap::kNone;
    if (n == PointerMap::kNone) {
      os << "<<UNKNOWN SSA VALUE>>";
    } else {
      os << '%';
      printDecimal(n);
    }
    if (numResults > 1) {
      os << ':';
      printDecimal(numResults);
    }
    os << " = ";
  }
  // Values inside an isolated operation are numbered when the printer enters it.
  bool scoped = names && op->getNumRegions() && SSANameState::isIsolatedFromAbove(op);
  if (scoped)
    names->pushScope(op);
  printOperationBody(op);
  if (scoped)
    names->popScope();
}

// Picks the form. A registered operation uses its own printer only if it is assumed verified or
// passes its checks; an unregistered one may be printed by a hook of its loaded dialect, with no
// check made here. All other cases fall through to the generic form.
void AsmPrinterImpl::printOperationBody(Operation *op) {
  if (!flags.shouldPrintGenericOpForm()) {
    if (op->isRegistered()) {
      if (flags.shouldAssumeVerified() || passesOwnChecks(op, diagnosticsSilenced)) {
        OpAsmPrinter printer(*this);
        op->getName().getImpl()->printAssembly(op, printer, "");
        return;
      }
    } else if (Dialect *dialect =
                   op->getContext()->getLoadedDialect(op->getName().getDialectNamespace())) {
      if (Dialect::PrintOpHook hook = dialect->getOperationPrinter(op)) {
        OpAsmPrinter printer(*this);
        hook(op, printer);
        return;
      }
    }
  }
  printGenericOp(op);
}

// Writes name, operands, properties, regions, attributes and types in that order, as in `"a.b"(%0,
// %1) : (i32, i32) -> i32`. Absent properties, regions and attributes leave no trace, while the
// operand and type lists appear even when empty.
void AsmPrinterImpl::printGenericOp(Operation *op) {
  printString(op->getName().getStringRef());
  os << '(';
  for (unsigned i = 0; i < op->getNumOperands(); ++i) {
    if (i)
      os << ", ";
    printValue(op->getOperand(i));
  }
  os << ')';
  if (Attribute properties = op->getPropertiesAsAttribute()) {
    os << " <";
    printAttribute(properties);
    os << '>';
  }
  if (unsigned numRegions = op->getNumRegions()) {
    os << " (";
    for (unsigned i = 0; i < numRegions; ++i) {
      if (i)
        os << ", ";
      printRegion(op->getRegion(i), /*printEntryBlockArgs=*/true);
    }
    os << ')';
  }
  printOptionalAttrDict(op->getDiscardableAttrs(), {});
  os << " : (";
  for (unsigned i = 0; i < op->getNumOperands(); ++i) {
    if (i)
      os << ", ";
    Value v = op->getOperand(i);
    // A missing operand still takes its place in the list, so the types line up with the operands
    // above.
    printType(v ? v.getType() : Type());
  }
  os << ')';
  printArrowTypeList(op->getResultTypes());
}

// Operations are indented one level deeper than the braces, and block labels sit level with the
// closing brace.
void AsmPrinterImpl::printRegion(Region &region, bool printEntryBlockArgs) {
  os << "{\n";
  ++indent;
  unsigned blockIndex = 0;
  for (auto &block : region) {
    unsigned numArgs = block->getNumArguments();
    // Later blocks always get a label, even without arguments. The entry block gets one only if it
    // has arguments and the caller has not chosen to print them itself. Indices count the entry
    // block either way, so the second block is ^bb1.
    if (blockIndex > 0 || (printEntryBlockArgs && numArgs)) {
      os.indent(2 * (indent - 1));
      os << "^bb";
      printDecimal(blockIndex);
      if (numArgs) {
        os << '(';
        for (unsigned i = 0; i < numArgs; ++i) {
          if (i)
            os << ", ";
          BlockArgument arg = block->getArgument(i);
          printValue(arg);
          os << ": ";
          printType(arg.getType());
        }
        os << ')';
      }
      os << ":\n";
    }
    for (Operation &op : *block) {
      os.indent(2 * indent);
      printOperation(&op);
      os << '\n';
    }
    ++blockIndex;
  }
  --indent;
  os.indent(2 * indent);
  os << '}';
}

// Writes the entries left after elision, sorted by name, with a leading blank; writes nothing at
// all if none are left. An entry with a null name is never elided and sorts as an empty name.
void AsmPrinterImpl::printOptionalAttrDict(zelk::ArrayRef<NamedAttribute> attrs,
                                           zelk::ArrayRef<zelk::StringRef> elided) {
  zelk::SmallVector<NamedAttribute, 8> kept;
  for (const NamedAttribute &attr : attrs) {
    if (attr.getName() &&
        std::find(elided.begin(), elided.end(), attr.getNameStr()) != elided.end())
      continue;
    kept.push_back(attr);
  }
  if (kept.empty())
    return;
  auto byName = [](const NamedAttribute &a, const NamedAttribute &b) {
    zelk::StringRef x = a.getName() ? a.getNameStr() : zelk::StringRef();
    zelk::StringRef y = b.getName() ? b.getNameStr() : zelk::StringRef();
    return x < y;
  };
  if (!std::is_sorted(kept.begin(), kept.end(), byName))
    std::stable_sort(kept.begin(), kept.end(), byName);
  auto print = [&kept](AsmPrinterImpl &p) {
    p.os << " {";
    p.printDictionaryEntries(kept);
    p.os << '}';
  };
  if (!textCache) {
    print(*this);
    return;
  }
  // Operations of one kind often carry the same entries: their text is kept by their handles.
  size_t hash = 0;
  for (const NamedAttribute &attr : kept)
    hash = (hash ^ reinterpret_cast<uintptr_t>(attr.getName().getAsOpaquePointer())) *
               0x9E3779B97F4A7C15ULL +
           reinterpret_cast<uintptr_t>(attr.getValue().getAsOpaquePointer());
  // The last value was only added in, so this multiplication spreads it into the high bits too.
  hash *= 0x9E3779B97F4A7C15ULL;
  PrintedTextCache::DictEntry &entry = textCache->dictSlot(hash);
  // Equal hashes do not prove equal entries, so the handles are compared as well. printKept()
  // writes nothing and returns false if the text would nest too deep at this place; the entries
  // are then printed afresh below, where the nesting limit applies level by level.
  if (entry.hash == hash && entry.entries.size() == kept.size() &&
      std::equal(kept.begin(), kept.end(), entry.entries.begin()) &&
      printKept(entry.text, entry.depth))
    return;
  unsigned depth;
  // The text has been written to the output in either case. An empty result only means that it
  // cannot be kept, because it was truncated, too long or no longer whole in the buffer.
  if (std::optional<zelk::StringRef> text = printAndCapture(print, depth)) {
    // The slot is looked up again because printing the values may have used the cache. The text is
    // copied, since the captured view points into the stream's buffer.
    PrintedTextCache::DictEntry &slot = textCache->dictSlot(hash);
    slot.hash = hash;
    slot.entries.assign(kept.begin(), kept.end());
    slot.depth = depth;
    slot.text.assign(text->begin(), text->end());
  }
}

} // namespace detail

//===----------------------------------------------------------------------===//
// OpAsmPrinter services
//===----------------------------------------------------------------------===//

void OpAsmPrinter::printOperand(Value value) { impl_->printValue(value); }

void OpAsmPrinter::printOperands(ValueRange values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i)
      impl_->os << ", ";
    impl_->printValue(values[i]);
  }
}

void OpAsmPrinter::printOptionalAttrDict(zelk::ArrayRef<NamedAttribute> attrs,
                                         zelk::ArrayRef<zelk::StringRef> elidedAttrs) {
  impl_->printOptionalAttrDict(attrs, elidedAttrs);
}

void OpAsmPrinter::printOptionalAttrDictWithKeyword(zelk::ArrayRef<NamedAttribute> attrs,
                                                    zelk::ArrayRef<zelk::StringRef> elidedAttrs) {
  // Looks for one entry that survives elision, by the same test as the dictionary printer. The two
  // must agree, or the keyword could appear with no dictionary after it.
  for (const NamedAttribute &attr : attrs)
    if (!attr.getName() ||
        std::find(elidedAttrs.begin(), elidedAttrs.end(), attr.getNameStr()) == elidedAttrs.end()) {
      impl_->os << " attributes";
      impl_->printOptionalAttrDict(attrs, elidedAttrs);
      return;
    }
}

void OpAsmPrinter::printFunctionalType(Operation *op) {
  impl_->os << '(';
  for (unsigned i = 0; i < op->getNumOperands(); ++i) {
    if (i)
      impl_->os << ", ";
    Value v = op->getOperand(i);
    impl_->printType(v ? v.getType() : Type());
  }
  impl_->os << ')';
  impl_->printArrowTypeList(op->getResultTypes());
}

void OpAsmPrinter::printNewline() { impl_->printNewline(); }
void OpAsmPrinter::increaseIndent() { ++impl_->indent; }
// A call at level 0 has no effect, so the indentation cannot go below zero.
void OpAsmPrinter::decreaseIndent() {
  if (impl_->indent)
    --impl_->indent;
}

void OpAsmPrinter::printRegion(Region &region, bool printEntryBlockArgs) {
  impl_->printRegion(region, printEntryBlockArgs);
}

// Writes an argument as `%arg0: i32` plus any attributes. It suits operations that list the entry
// arguments in their own header and then call printRegion() without them.
void OpAsmPrinter::printRegionArgument(BlockArgument arg, zelk::ArrayRef<NamedAttribute> argAttrs) {
  impl_->printValue(arg);
  impl_->os << ": ";
  impl_->printType(arg ? arg.getType() : Type());
  impl_->printOptionalAttrDict(argAttrs, {});
}

// Writes no result list: printOperation() has already written it by the time a custom printer
// runs.
void OpAsmPrinter::printGenericOp(Operation *op) { impl_->printGenericOp(op); }

OpAsmPrinter::PrintState::~PrintState() = default;

// Returns null when the printer has no text cache, so callers must be able to work without a kept
// state.
OpAsmPrinter::PrintState *OpAsmPrinter::getPrintState(const void *key) const {
  return impl_->textCache ? impl_->textCache->getState(key) : nullptr;
}

// Without a text cache `state` is left untouched and null is returned, so the caller still owns
// it.
OpAsmPrinter::PrintState *OpAsmPrinter::keepPrintState(const void *key,
                                                       std::unique_ptr<PrintState> &state) {
  return impl_->textCache ? impl_->textCache->keepState(key, std::move(state)) : nullptr;
}
void OpAsmPrinter::printOpNameText(zelk::StringRef name) { impl_->os << name; }

void OpState::printOpName(Operation *op, OpAsmPrinter &p, zelk::StringRef defaultDialect) {
  zelk::StringRef name = op->getName().getStringRef();
  // The prefix goes only if a dot follows it: with default dialect `foo`, `foo.add` becomes `add`
  // but `foobar.add` stays whole.
  if (!defaultDialect.empty() && name.size() > defaultDialect.size() &&
      name.starts_with(defaultDialect) && name[defaultDialect.size()] == '.')
    name = name.drop_front(defaultDialect.size() + 1);
  p.printOpNameText(name);
}

//===----------------------------------------------------------------------===//
// print / dump of operations and values
//===----------------------------------------------------------------------===//

void Operation::print(zelk::raw_ostream &target, OpPrintingFlags flags) {
  // Everything reaches `target` when the buffer drains, at the latest on return.
  detail::BufferedStream os(target);
  detail::SSANameState names;
  names.prepareFor(this);
  detail::AsmPrinterImpl printer(os, flags, &names);
  detail::PrintedTextCache texts;
  printer.textCache = &texts;
  printer.buffered = &os;
  // The checks that decide between the custom and the generic form report nothing.
  std::optional<ScopedDiagnosticHandler> silence;
  // One handler covers the whole print, and the flag tells passesOwnChecks() not to install its
  // own. The generic form runs no checks and needs neither.
  if (!flags.shouldPrintGenericOpForm()) {
    silence.emplace(getContext(), detail::dropDiagnostic);
    printer.diagnosticsSilenced = true;
  }
  // The module holding a file's operations prints as those operations, one per line.
  if (!getBlock() && ModuleOp::classof(this)) {
    // This path does not go through printOperation() for the module, which would have pushed the
    // scope, so its contents are numbered here. The scope needs no pop because `names` ends with
    // this call.
    names.pushScope(this);
    for (Region &region : getRegions())
      for (auto &block : region)
        for (Operation &op : *block) {
          printer.printOperation(&op);
          os << '\n';
        }
    return;
  }
  printer.printOperation(this);
}

void Operation::dump() {
  print(zelk::errs());
  zelk::errs() << "\n";
}

zelk::raw_ostream &operator<<(zelk::raw_ostream &os, Operation &op) {
  op.print(os);
  return os;
}

// Numbers everything around the value to find its one name, so each call costs time in proportion
// to the enclosing isolated operation or outermost root.
void Value::print(zelk::raw_ostream &os) const {
  detail::SSANameState names;
  if (OpResult result = dyn_cast<OpResult>(*this)) {
    names.prepareFor(result.getOwner());
  } else if (BlockArgument arg = dyn_cast<BlockArgument>(*this)) {
    if (Operation *parent = arg.getOwner() ? arg.getOwner()->getParentOp() : nullptr) {
      names.prepareFor(parent);
      // prepareFor() leaves out the contents of an isolated parent, and the argument is among
      // them, so they need a scope of their own. An argument whose block has no parent operation
      // stays unnumbered and prints as unknown.
      if (detail::SSANameState::isIsolatedFromAbove(parent))
        names.pushScope(parent);
    }
  }
  detail::AsmPrinterImpl printer(os, {}, &names);
  printer.printValue(*this);
}

void ModuleOp::print(OpAsmPrinter &p) {
  p.printOptionalAttrDictWithKeyword(getOperation()->getDiscardableAttrs());
  p << " ";
  p.printRegion(getOperation()->getRegion(0));
}

} // namespace vyra

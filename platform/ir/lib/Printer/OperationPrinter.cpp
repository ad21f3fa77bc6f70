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

static size_t hashPointer(const void *p) {
  uint64_t h = reinterpret_cast<uintptr_t>(p);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}

size_t PointerMap::find(const void *key) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hashPointer(key) & mask;; i = (i + 1) & mask)
    if (slots_[i].key == key || !slots_[i].key)
      return i;
}

uint32_t PointerMap::lookup(const void *key) const {
  if (slots_.empty() || !key)
    return kNone;
  const Slot &s = slots_[find(key)];
  return s.key ? s.value : kNone;
}

void PointerMap::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, Slot());
  for (const Slot &s : old)
    if (s.key)
      slots_[find(s.key)] = s;
}

void PointerMap::insert(const void *key, uint32_t value) {
  if ((size_ + 1) * 2 > slots_.size())
    grow();
  Slot &s = slots_[find(key)];
  if (!s.key) {
    s.key = key;
    ++size_;
  }
  s.value = value;
}

//===----------------------------------------------------------------------===//
// SSANameState
//===----------------------------------------------------------------------===//

static bool isIsolatedFromAbove(Operation *op) {
  return op->isRegistered() && op->getName().hasTrait<OpTrait::IsolatedFromAbove>();
}

Operation *SSANameState::namingRootOf(Operation *op) {
  Operation *root = op;
  for (Operation *p = op->getParentOp(); p; p = p->getParentOp()) {
    root = p;
    if (isIsolatedFromAbove(p))
      break;
  }
  return root;
}

void SSANameState::numberValuesIn(Operation *root) {
  Counters outer;
  if (root->getNumResults())
    map_.insert(root, outer.nextValue++);
  numberRegions(root, outer);
}

void SSANameState::numberRegions(Operation *op, Counters &outer) {
  Counters fresh;
  Counters &c = isIsolatedFromAbove(op) ? fresh : outer;
  for (Region &region : op->getRegions())
    for (auto &block : region) {
      for (unsigned i = 0; i < block->getNumArguments(); ++i)
        map_.insert(block->getArgument(i).getImpl(), c.nextArgument++);
      for (Operation &nested : *block) {
        if (nested.getNumResults())
          map_.insert(&nested, c.nextValue++);
        if (nested.getNumRegions())
          numberRegions(&nested, c);
      }
    }
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

namespace {
// While the printer checks an operation, diagnostics are dropped; a print started from inside
// such a check (a diagnostic that prints an operation) checks nothing and uses the generic form.
thread_local unsigned checkingDepth = 0;

bool passesOwnChecks(Operation *op) {
  if (checkingDepth)
    return false;
  // Checks may look at operand types; an operation with a missing operand is not checked.
  for (unsigned i = 0; i < op->getNumOperands(); ++i)
    if (!op->getOperand(i))
      return false;
  ++checkingDepth;
  bool ok;
  {
    ScopedDiagnosticHandler silence(op->getContext(),
                                    [](Diagnostic &) { return zelk::success(); });
    ok = zelk::succeeded(op->getName().getImpl()->verifyInvariants(op));
  }
  --checkingDepth;
  return ok;
}
} // namespace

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
  if (!flags.shouldPrintGenericOpForm()) {
    if (op->isRegistered()) {
      if (passesOwnChecks(op)) {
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
    printType(v ? v.getType() : Type());
  }
  os << ')';
  printArrowTypeList(op->getResultTypes());
}

void AsmPrinterImpl::printRegion(Region &region, bool printEntryBlockArgs) {
  os << "{\n";
  ++indent;
  unsigned blockIndex = 0;
  for (auto &block : region) {
    unsigned numArgs = block->getNumArguments();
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
  os << " {";
  printDictionaryEntries(kept);
  os << '}';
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
  for (const NamedAttribute &attr : attrs)
    if (!attr.getName() || std::find(elidedAttrs.begin(), elidedAttrs.end(),
                                     attr.getNameStr()) == elidedAttrs.end()) {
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
void OpAsmPrinter::decreaseIndent() {
  if (impl_->indent)
    --impl_->indent;
}

void OpAsmPrinter::printRegion(Region &region, bool printEntryBlockArgs) {
  impl_->printRegion(region, printEntryBlockArgs);
}

void OpAsmPrinter::printRegionArgument(BlockArgument arg,
                                       zelk::ArrayRef<NamedAttribute> argAttrs) {
  impl_->printValue(arg);
  impl_->os << ": ";
  impl_->printType(arg ? arg.getType() : Type());
  impl_->printOptionalAttrDict(argAttrs, {});
}

void OpAsmPrinter::printGenericOp(Operation *op) { impl_->printGenericOp(op); }
void OpAsmPrinter::printOpNameText(zelk::StringRef name) { impl_->os << name; }

void OpState::printOpName(Operation *op, OpAsmPrinter &p, zelk::StringRef defaultDialect) {
  zelk::StringRef name = op->getName().getStringRef();
  if (!defaultDialect.empty() && name.size() > defaultDialect.size() &&
      name.starts_with(defaultDialect) && name[defaultDialect.size()] == '.')
    name = name.drop_front(defaultDialect.size() + 1);
  p.printOpNameText(name);
}

//===----------------------------------------------------------------------===//
// print / dump of operations and values
//===----------------------------------------------------------------------===//

void Operation::print(zelk::raw_ostream &os, OpPrintingFlags flags) {
  detail::SSANameState names;
  names.numberValuesIn(detail::SSANameState::namingRootOf(this));
  detail::AsmPrinterImpl printer(os, flags, &names);
  // The module holding a file's operations prints as those operations, one per line.
  if (!getBlock() && ModuleOp::classof(this)) {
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

void Value::print(zelk::raw_ostream &os) const {
  detail::SSANameState names;
  Operation *anchor = nullptr;
  if (OpResult result = dyn_cast<OpResult>(*this))
    anchor = detail::SSANameState::namingRootOf(result.getOwner());
  else if (BlockArgument arg = dyn_cast<BlockArgument>(*this))
    if (Operation *parent = arg.getOwner() ? arg.getOwner()->getParentOp() : nullptr)
      anchor = detail::isIsolatedFromAbove(parent) ? parent
                                                   : detail::SSANameState::namingRootOf(parent);
  if (anchor)
    names.numberValuesIn(anchor);
  detail::AsmPrinterImpl printer(os, {}, &names);
  printer.printValue(*this);
}

void ModuleOp::print(OpAsmPrinter &p) {
  p.printOptionalAttrDictWithKeyword(getOperation()->getDiscardableAttrs());
  p << " ";
  p.printRegion(getOperation()->getRegion(0));
}

} // namespace vyra

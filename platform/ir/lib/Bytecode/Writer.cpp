// The bytecode writer: collects strings, types and attributes into deduplicated tables while
// it encodes the operations, then emits header, tables and operations. Everything is built in
// memory; the output stream sees the file only when the whole write has succeeded.
#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

#include "../Parser/ParseLimits.h"
#include "Encoding.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/BytecodeOpInterface.h"
#include "vyra/IR/Parser.h"

namespace vyra {
namespace {

using namespace bytecode;
using zelk::failure;
using zelk::FailureOr;
using zelk::LogicalResult;
using zelk::StringRef;
using zelk::success;

class Writer;

// The writer handed to an operation's writeProperties: encodes into its own buffer, which the
// operation's record then carries with its length.
class PropertiesWriter : public DialectBytecodeWriter {
public:
  PropertiesWriter(Writer &writer, Operation *op) : writer_(writer), op_(op), out_(bytes_) {}

  void writeAttribute(Attribute attr) override;
  void writeOptionalAttribute(Attribute attr) override;
  void writeType(Type type) override;
  void writeVarInt(uint64_t value) override {
    if (!failed_)
      out_.writeVarInt(value);
  }
  void writeSignedVarInt(int64_t value) override {
    if (!failed_)
      out_.writeSignedVarInt(value);
  }
  void writeOwnedString(StringRef s) override;
  void writeAPIntWithKnownWidth(const zelk::APInt &value) override;

  bool failed() const { return failed_; }
  const std::string &bytes() const { return bytes_; }

private:
  Writer &writer_;
  Operation *op_;
  std::string bytes_;
  ByteWriter out_;
  bool failed_ = false;
};

class Writer {
public:
  explicit Writer(Operation *root) : root_(root), ctx_(root->getContext()) {}

  LogicalResult write(std::string &file);

  // Reports that `op` cannot be encoded; the write fails.
  InFlightDiagnostic fail(Operation *op) {
    return op->emitOpError("cannot be written as bytecode: ");
  }

  // Table indices. Strings given to internString must outlive the writer (context-owned or
  // static); internOwnedString copies.
  uint64_t internString(StringRef s);
  uint64_t internOwnedString(StringRef s);
  // Null handles are refused by the callers; these report on `op` when an entry cannot be
  // encoded.
  FailureOr<uint64_t> internType(Type type, Operation *op);
  FailureOr<uint64_t> internAttr(Attribute attr, Operation *op);
  unsigned attrDepth(uint64_t index) const { return attrDepths_[index]; }
  // Counts a reference from the operations (properties included) to a table entry: the reader
  // counts the nodes each such reference stands for against the budget of the file.
  void useType(uint64_t index) {
    usedNodes_ = detail::saturatingAdd(usedNodes_, typeNodes_[index]);
  }
  void useAttr(uint64_t index) {
    usedNodes_ = detail::saturatingAdd(usedNodes_, attrNodes_[index]);
  }
  // Counts an integer value about to be written for `op`. A value of a wide type takes every
  // word of its width in the file, where the IR holds only the words it needs: the words beyond
  // those may be at most 64 for each other byte written so far (at least 2^20), as aliases may
  // expand the text, so that a small module cannot make a file of gigabytes.
  LogicalResult countIntegerValue(const zelk::APInt &value, Operation *op);
  // Counts the bytes a value counted above took once written: a wide value's own bytes do not
  // grow the budget of the values after it.
  void countWrittenValue(const zelk::APInt &value, uint64_t bytes) {
    if (value.getBitWidth() > 64)
      wideValueBytes_ += bytes;
  }

private:
  LogicalResult numberValues(Operation *op, unsigned depth);
  LogicalResult writeOp(Operation *op);
  LogicalResult writeLocation(Location loc, Operation *op);
  LogicalResult writeTypeEntry(Type type, Operation *op);
  LogicalResult writeAttrEntry(Attribute attr, Operation *op);
  // Checks that `text` reads back as `attr` (or `type`); gives the levels and nodes it takes.
  LogicalResult checkTextForm(Attribute attr, Type type, const std::string &text, Operation *op,
                              unsigned &depth, uint64_t &nodes);
  // Refuses an entry the text form could not hold: nested too deep, or of a form text refuses.
  LogicalResult checkEntry(bool isType, unsigned depth, bool readsBack, Attribute attr, Type type,
                           Operation *op);

  Operation *root_;
  VYRAContext *ctx_;

  std::vector<StringRef> strings_;
  std::unordered_map<StringRef, uint64_t> stringIndex_;
  std::deque<std::string> ownedStrings_;

  std::string typeSection_;
  ByteWriter typeOut_{typeSection_};
  uint64_t numTypes_ = 0;
  std::vector<unsigned> typeDepths_; // the nesting levels of each entry, by index
  std::vector<uint64_t> typeNodes_;  // the nodes each entry stands for, shared ones expanded
  std::unordered_map<const void *, uint64_t> typeIndex_;

  std::string attrSection_;
  ByteWriter attrOut_{attrSection_};
  uint64_t numAttrs_ = 0;
  std::vector<unsigned> attrDepths_;
  std::vector<uint64_t> attrNodes_;
  std::unordered_map<const void *, uint64_t> attrIndex_;

  std::string opSection_;
  ByteWriter opOut_{opSection_};
  // Value numbers in reading order: block arguments at their block, an operation's results
  // after its regions.
  std::unordered_map<const void *, uint64_t> valueIDs_;
  uint64_t numValues_ = 0;
  uint64_t nextValue_ = 0;
  ValueScopes *scopes_ = nullptr;
  // The previous file location written inline, for the compact same-file form.
  uint64_t prevFile_ = UINT64_MAX;
  int64_t prevLine_ = 0;
  // The nodes the references of the operations stand for, as the reader counts them.
  uint64_t usedNodes_ = 0;
  // The words of wide integer values written beyond the ones they need, and the bytes all their
  // words take.
  uint64_t expandedWords_ = 0;
  uint64_t wideValueBytes_ = 0;
};

LogicalResult Writer::countIntegerValue(const zelk::APInt &value, Operation *op) {
  if (value.getBitWidth() <= 64)
    return success();
  expandedWords_ += value.getNumWords() - value.significantWords().size();
  uint64_t written = typeSection_.size() + attrSection_.size() + opSection_.size();
  uint64_t budget = detail::aliasExpansionBudget(
      static_cast<size_t>(written - std::min(written, wideValueBytes_)));
  if (expandedWords_ > budget)
    return fail(op) << "wide integer values expand too much: they take more than " << budget
                    << " words beyond the ones they need";
  return success();
}

//===----------------------------------------------------------------------===//
// Tables
//===----------------------------------------------------------------------===//

uint64_t Writer::internString(StringRef s) {
  auto it = stringIndex_.find(s);
  if (it != stringIndex_.end())
    return it->second;
  uint64_t index = strings_.size();
  strings_.push_back(s);
  stringIndex_.emplace(s, index);
  return index;
}

uint64_t Writer::internOwnedString(StringRef s) {
  auto it = stringIndex_.find(s);
  if (it != stringIndex_.end())
    return it->second;
  ownedStrings_.push_back(s.str());
  return internString(ownedStrings_.back());
}

// Calls `fn` on each type a builtin type refers to.
template <typename Fn> static void forEachSubType(Type type, Fn &&fn) {
  if (auto vector = dyn_cast<VectorType>(type)) {
    fn(vector.getElementType());
  } else if (auto tensor = dyn_cast<RankedTensorType>(type)) {
    fn(tensor.getElementType());
  } else if (auto function = dyn_cast<FunctionType>(type)) {
    for (Type t : function.getInputs())
      fn(t);
    for (Type t : function.getResults())
      fn(t);
  }
}

// Calls `fn` on each attribute a builtin attribute refers to (null elements included).
template <typename Fn> static void forEachSubAttr(Attribute attr, Fn &&fn) {
  if (auto array = dyn_cast<ArrayAttr>(attr)) {
    for (Attribute a : array.getValue())
      fn(a);
  } else if (auto dict = dyn_cast<DictionaryAttr>(attr)) {
    for (const NamedAttribute &entry : dict.getValue())
      fn(entry.getValue());
  }
}

// Whether the builtin encoding covers the kind; every other kind is stored as its text.
static bool hasBuiltinEncoding(Type type) {
  return isa<IntegerType, FloatType, IndexType, NoneType, VectorType, RankedTensorType,
             FunctionType>(type);
}
static bool hasBuiltinEncoding(Attribute attr) {
  return isa<IntegerAttr, FloatAttr, StringAttr, UnitAttr, ArrayAttr, DictionaryAttr, TypeAttr,
             FileLineColLoc, UnknownLoc>(attr);
}

// Post-order over the sub-elements with an explicit stack, so that deep nesting costs no
// native stack: an entry is written once every entry it refers to has its index.
FailureOr<uint64_t> Writer::internType(Type root, Operation *op) {
  if (auto it = typeIndex_.find(root.getAsOpaquePointer()); it != typeIndex_.end())
    return it->second;
  std::vector<std::pair<Type, bool>> stack{{root, false}};
  while (!stack.empty()) {
    Type type = stack.back().first;
    if (typeIndex_.count(type.getAsOpaquePointer())) {
      stack.pop_back();
      continue;
    }
    if (!stack.back().second) {
      stack.back().second = true;
      bool hasNull = false;
      forEachSubType(type, [&](Type sub) {
        if (!sub)
          hasNull = true;
        else if (!typeIndex_.count(sub.getAsOpaquePointer()))
          stack.push_back({sub, false});
      });
      if (hasNull)
        return fail(op) << "a type holds a null type";
      continue;
    }
    stack.pop_back();
    if (zelk::failed(writeTypeEntry(type, op)))
      return failure();
  }
  return typeIndex_.find(root.getAsOpaquePointer())->second;
}

FailureOr<uint64_t> Writer::internAttr(Attribute root, Operation *op) {
  if (auto it = attrIndex_.find(root.getAsOpaquePointer()); it != attrIndex_.end())
    return it->second;
  std::vector<std::pair<Attribute, bool>> stack{{root, false}};
  while (!stack.empty()) {
    Attribute attr = stack.back().first;
    if (attrIndex_.count(attr.getAsOpaquePointer())) {
      stack.pop_back();
      continue;
    }
    if (!stack.back().second) {
      stack.back().second = true;
      forEachSubAttr(attr, [&](Attribute sub) {
        if (sub && !attrIndex_.count(sub.getAsOpaquePointer()))
          stack.push_back({sub, false});
      });
      continue;
    }
    stack.pop_back();
    if (zelk::failed(writeAttrEntry(attr, op)))
      return failure();
  }
  return attrIndex_.find(root.getAsOpaquePointer())->second;
}

// A reference to an attribute that may be null: 0, or its index plus one.
static uint64_t nullableRef(const std::unordered_map<const void *, uint64_t> &index,
                            Attribute attr) {
  return attr ? index.find(attr.getAsOpaquePointer())->second + 1 : 0;
}

LogicalResult Writer::writeTypeEntry(Type type, Operation *op) {
  std::string text;
  bool builtin = hasBuiltinEncoding(type);
  unsigned depth = 1;
  uint64_t nodes = 1;
  if (!builtin) {
    zelk::raw_string_ostream os(text);
    type.print(os);
    if (zelk::failed(checkTextForm(Attribute(), type, text, op, depth, nodes)))
      return failure();
  }
  auto subIndex = [&](Type t) { return typeIndex_.find(t.getAsOpaquePointer())->second; };
  if (builtin)
    forEachSubType(type, [&](Type sub) {
      depth = std::max(depth, typeDepths_[subIndex(sub)] + 1);
      nodes = detail::saturatingAdd(nodes, typeNodes_[subIndex(sub)]);
    });
  auto vector = dyn_cast<VectorType>(type);
  if (zelk::failed(checkEntry(/*isType=*/true, depth,
                              !vector || VectorType::isValidElementType(vector.getElementType()),
                              Attribute(), type, op)))
    return failure();
  ByteWriter &out = typeOut_;
  out.writeVarInt(internString(type.getAbstractType().getName()));
  if (!builtin) {
    out.writeVarInt(internOwnedString(text));
  } else if (auto integer = dyn_cast<IntegerType>(type)) {
    out.writeVarInt((uint64_t(integer.getWidth()) << 2) | integer.getSignedness());
  } else if (auto fp = dyn_cast<FloatType>(type)) {
    out.writeVarInt(static_cast<uint64_t>(fp.getKind()));
  } else if (vector) {
    out.writeVarInt(vector.getShape().size());
    for (int64_t dim : vector.getShape())
      out.writeSignedVarInt(dim);
    zelk::ArrayRef<bool> scalable = vector.getScalableDims();
    out.writeVarInt(scalable.empty() ? 0 : 1);
    for (bool flag : scalable)
      out.writeByte(flag ? 1 : 0);
    out.writeVarInt(subIndex(vector.getElementType()));
  } else if (auto tensor = dyn_cast<RankedTensorType>(type)) {
    out.writeVarInt(tensor.getShape().size());
    for (int64_t dim : tensor.getShape())
      out.writeSignedVarInt(dim);
    out.writeVarInt(subIndex(tensor.getElementType()));
  } else if (auto function = dyn_cast<FunctionType>(type)) {
    out.writeVarInt(function.getInputs().size());
    for (Type t : function.getInputs())
      out.writeVarInt(subIndex(t));
    out.writeVarInt(function.getResults().size());
    for (Type t : function.getResults())
      out.writeVarInt(subIndex(t));
  }
  // IndexType and NoneType have no parameters.
  typeIndex_.emplace(type.getAsOpaquePointer(), numTypes_++);
  typeDepths_.push_back(depth);
  typeNodes_.push_back(nodes);
  return success();
}

LogicalResult Writer::writeAttrEntry(Attribute attr, Operation *op) {
  std::string text;
  bool builtin = hasBuiltinEncoding(attr);
  unsigned depth = 1;
  uint64_t nodes = 1;
  if (!builtin) {
    zelk::raw_string_ostream os(text);
    attr.print(os);
    if (zelk::failed(checkTextForm(attr, Type(), text, op, depth, nodes)))
      return failure();
  }
  // A null element counts as one node, as the reader counts it.
  if (builtin)
    forEachSubAttr(attr, [&](Attribute sub) {
      if (!sub) {
        nodes = detail::saturatingAdd(nodes, 1);
        return;
      }
      uint64_t index = attrIndex_.find(sub.getAsOpaquePointer())->second;
      depth = std::max(depth, attrDepths_[index] + 1);
      nodes = detail::saturatingAdd(nodes, attrNodes_[index]);
    });
  // Locations are written inline where they are locations; as values the text has no form for
  // them, nor for a dictionary entry without a name.
  bool readsBack = !isa<FileLineColLoc, UnknownLoc>(attr);
  if (auto dict = dyn_cast<DictionaryAttr>(attr))
    for (const NamedAttribute &entry : dict.getValue())
      readsBack &= !entry.getNameStr().empty();
  // Types first: they go to their own table and may fail.
  uint64_t typeRef = 0;
  Type referenced;
  if (auto integer = dyn_cast<IntegerAttr>(attr))
    referenced = integer.getType();
  else if (auto fp = dyn_cast<FloatAttr>(attr))
    referenced = fp.getType();
  else if (auto typeAttr = dyn_cast<TypeAttr>(attr))
    referenced = typeAttr.getValue();
  if (builtin && (isa<IntegerAttr, FloatAttr, TypeAttr>(attr))) {
    if (!referenced)
      return fail(op) << "an attribute holds a null type";
    FailureOr<uint64_t> index = internType(referenced, op);
    if (zelk::failed(index))
      return failure();
    typeRef = *index;
    depth = std::max(depth, typeDepths_[typeRef] + 1);
    nodes = detail::saturatingAdd(nodes, typeNodes_[typeRef]);
  }
  if (zelk::failed(checkEntry(/*isType=*/false, depth, readsBack, attr, Type(), op)))
    return failure();
  if (auto integer = dyn_cast<IntegerAttr>(attr);
      integer && zelk::failed(countIntegerValue(integer.getValue(), op)))
    return failure();

  ByteWriter &out = attrOut_;
  out.writeVarInt(internString(attr.getAbstractAttribute().getName()));
  if (!builtin) {
    out.writeVarInt(internOwnedString(text));
  } else if (auto integer = dyn_cast<IntegerAttr>(attr)) {
    out.writeVarInt(typeRef);
    countWrittenValue(integer.getValue(), out.writeAPInt(integer.getValue()));
  } else if (auto fp = dyn_cast<FloatAttr>(attr)) {
    out.writeVarInt(typeRef);
    double value = fp.getValueAsDouble();
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    out.writeFixed64(bits);
  } else if (auto str = dyn_cast<StringAttr>(attr)) {
    out.writeVarInt(internString(str.getValue()));
  } else if (auto array = dyn_cast<ArrayAttr>(attr)) {
    out.writeVarInt(array.size());
    for (Attribute element : array.getValue())
      out.writeVarInt(nullableRef(attrIndex_, element));
  } else if (auto dict = dyn_cast<DictionaryAttr>(attr)) {
    out.writeVarInt(dict.size());
    for (const NamedAttribute &entry : dict.getValue()) {
      out.writeVarInt(internString(entry.getNameStr()));
      out.writeVarInt(nullableRef(attrIndex_, entry.getValue()));
    }
  } else if (isa<TypeAttr>(attr)) {
    out.writeVarInt(typeRef);
  } else if (auto loc = dyn_cast<FileLineColLoc>(attr)) {
    out.writeVarInt(internString(loc.getFilename()));
    out.writeVarInt(loc.getLine());
    out.writeVarInt(loc.getColumn());
  }
  // UnitAttr has no parameters.
  attrIndex_.emplace(attr.getAsOpaquePointer(), numAttrs_++);
  attrDepths_.push_back(depth);
  attrNodes_.push_back(nodes);
  return success();
}

// A kind without a builtin encoding is stored as its full text; the text must read back to
// the same handle, or the file would hold something else.
LogicalResult Writer::checkTextForm(Attribute attr, Type type, const std::string &text,
                                    Operation *op, unsigned &depth, uint64_t &nodes) {
  bool same;
  {
    ScopedDiagnosticHandler silence(ctx_, [](Diagnostic &) { return success(); });
    detail::TextSize size;
    same = attr ? detail::parseAttributeMeasured(text, ctx_, Type(), size) == attr
                : detail::parseTypeMeasured(text, ctx_, size) == type;
    depth = size.depth;
    nodes = size.nodes;
  }
  if (same)
    return success();
  if (attr)
    return fail(op) << "attribute '" << attr << "' does not read back from its text form";
  return fail(op) << "type '" << type << "' does not read back from its text form";
}

LogicalResult Writer::checkEntry(bool isType, unsigned depth, bool readsBack, Attribute attr,
                                 Type type, Operation *op) {
  // A dictionary may take one level more (see the reader); a property of that depth is refused
  // where it is written.
  if (depth > detail::kMaxTextNesting + (isa_and_nonnull<DictionaryAttr>(attr) ? 1 : 0))
    return fail(op) << (isType ? "a type" : "an attribute") << " is nested deeper than "
                    << detail::kMaxTextNesting << " levels";
  if (readsBack)
    return success();
  if (isType)
    return fail(op) << "type '" << type << "' does not read back from its text form";
  return fail(op) << "attribute '" << attr << "' does not read back from its text form";
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

// Numbers the values in the order the reader defines them (block arguments at their block,
// results after the operation's regions), and bounds the nesting so that the recursive writing
// below stays shallow. `depth` counts the regions around `op` inside the top-level module; the
// regions of an operation at depth N are at level N, and levels are held to the text's limit
// (whose top-level operations are at depth 1 of the module the parser makes).
LogicalResult Writer::numberValues(Operation *op, unsigned depth) {
  if (depth > detail::kMaxTextNesting && op->getNumRegions() != 0)
    return fail(op) << "regions are nested deeper than " << detail::kMaxTextNesting << " levels";
  for (Region &region : op->getRegions())
    for (auto &block : region) {
      for (unsigned i = 0, e = block->getNumArguments(); i < e; ++i)
        valueIDs_.emplace(block->getArgument(i).getAsOpaquePointer(), numValues_++);
      for (Operation &nested : *block)
        if (zelk::failed(numberValues(&nested, depth + 1)))
          return failure();
    }
  for (unsigned i = 0, e = op->getNumResults(); i < e; ++i)
    valueIDs_.emplace(op->getResult(i).getAsOpaquePointer(), numValues_++);
  return success();
}

LogicalResult Writer::writeLocation(Location loc, Operation *op) {
  LocationAttr attr = loc;
  if (isa<UnknownLoc>(attr)) {
    opOut_.writeVarInt(kLocUnknown);
    return success();
  }
  if (auto fileLoc = dyn_cast<FileLineColLoc>(attr)) {
    uint64_t file = internString(fileLoc.getFilename());
    int64_t line = fileLoc.getLine();
    if (file == prevFile_) {
      opOut_.writeVarInt((zigzagEncode(line - prevLine_) << 2) | kLocSameFile);
    } else {
      opOut_.writeVarInt((file << 2) | kLocNewFile);
      opOut_.writeVarInt(static_cast<uint64_t>(line));
    }
    opOut_.writeVarInt(fileLoc.getColumn());
    prevFile_ = file;
    prevLine_ = line;
    return success();
  }
  FailureOr<uint64_t> index = internAttr(attr, op);
  if (zelk::failed(index))
    return failure();
  opOut_.writeVarInt((*index << 2) | kLocAttr);
  return success();
}

LogicalResult Writer::writeOp(Operation *op) {
  // Properties first, into their own buffers: both forms may fail or add table entries.
  PropertiesKind propsKind = PropertiesKind::None;
  std::string propsBytes;
  uint64_t propsAttr = 0;
  if (const BytecodeOpInterfaceConcept *iface =
          op->isRegistered() ? op->getName().getInterface<BytecodeOpInterface>() : nullptr) {
    PropertiesWriter props(*this, op);
    iface->writeProperties(op, props);
    if (props.failed())
      return failure();
    propsKind = PropertiesKind::Stream;
    propsBytes = props.bytes();
  } else if (Attribute attr = op->getPropertiesAsAttribute()) {
    FailureOr<uint64_t> index = internAttr(attr, op);
    if (zelk::failed(index))
      return failure();
    propsKind = PropertiesKind::Attribute;
    propsAttr = *index;
  }

  uint64_t flags = static_cast<uint64_t>(propsKind) << kOpPropertiesShift;
  if (op->getNumOperands())
    flags |= kOpHasOperands;
  if (op->getNumResults())
    flags |= kOpHasResults;
  DictionaryAttr attrs = op->getDiscardableAttrDictionary();
  if (attrs && !attrs.empty())
    flags |= kOpHasAttrs;
  // The text form would fold such an entry into the properties; the reader refuses it.
  if (attrs)
    for (StringAttr inherent : op->getName().getAttributeNames())
      if (attrs.get(inherent))
        return fail(op) << "the discardable attribute '" << inherent.getValue()
                        << "' is named like an inherent attribute";
  if (op->getNumRegions())
    flags |= kOpHasRegions;

  opOut_.writeVarInt(internString(op->getName().getStringRef()));
  opOut_.writeVarInt(flags);
  if (zelk::failed(writeLocation(op->getLoc(), op)))
    return failure();

  uint64_t base = nextValue_;
  if (flags & kOpHasOperands) {
    opOut_.writeVarInt(op->getNumOperands());
    for (unsigned i = 0, e = op->getNumOperands(); i < e; ++i) {
      Value v = op->getOperand(i);
      if (!v)
        return fail(op) << "operand #" << i << " is null";
      auto it = valueIDs_.find(v.getAsOpaquePointer());
      if (it == valueIDs_.end())
        return fail(op) << "operand #" << i << " is not defined in the written operations";
      // What the text form can name is what the reader accepts.
      if (it->second >= base)
        return fail(op) << "operand #" << i << " is used before its definition";
      if (!scopes_->isVisible(it->second))
        return fail(op) << "operand #" << i << " is out of the scope of its definition";
      // Distance back from the last value defined before this operation.
      opOut_.writeVarInt(base - 1 - it->second);
    }
  }
  if (flags & kOpHasResults) {
    opOut_.writeVarInt(op->getNumResults());
    for (unsigned i = 0, e = op->getNumResults(); i < e; ++i) {
      Type type = op->getResult(i).getType();
      if (!type)
        return fail(op) << "result #" << i << " has a null type";
      FailureOr<uint64_t> index = internType(type, op);
      if (zelk::failed(index))
        return failure();
      useType(*index);
      opOut_.writeVarInt(*index);
    }
  }
  if (flags & kOpHasAttrs) {
    FailureOr<uint64_t> index = internAttr(attrs, op);
    if (zelk::failed(index))
      return failure();
    useAttr(*index);
    opOut_.writeVarInt(*index);
  }
  if (propsKind == PropertiesKind::Stream) {
    opOut_.writeVarInt(propsBytes.size());
    opOut_.writeBytes(propsBytes);
  } else if (propsKind == PropertiesKind::Attribute) {
    useAttr(propsAttr);
    opOut_.writeVarInt(propsAttr);
  }
  if (flags & kOpHasRegions) {
    opOut_.writeVarInt(op->getNumRegions());
    bool isolated = op->isRegistered() && op->getName().hasTrait<OpTrait::IsolatedFromAbove>();
    for (Region &region : op->getRegions()) {
      scopes_->pushRegion(nextValue_, isolated);
      opOut_.writeVarInt(region.getNumBlocks());
      for (auto &block : region) {
        opOut_.writeVarInt(block->getNumArguments());
        for (unsigned i = 0, e = block->getNumArguments(); i < e; ++i) {
          BlockArgument arg = block->getArgument(i);
          if (!arg.getType())
            return fail(op) << "a block argument has a null type";
          FailureOr<uint64_t> index = internType(arg.getType(), op);
          if (zelk::failed(index))
            return failure();
          useType(*index);
          opOut_.writeVarInt(*index);
          if (zelk::failed(writeLocation(arg.getLoc(), op)))
            return failure();
        }
        for (unsigned i = 0, e = block->getNumArguments(); i < e; ++i)
          scopes_->define(nextValue_++);
        opOut_.writeVarInt(block->getNumOperations());
        for (Operation &nested : *block)
          if (zelk::failed(writeOp(&nested)))
            return failure();
      }
      scopes_->popRegion();
    }
  }
  for (unsigned i = 0, e = op->getNumResults(); i < e; ++i)
    scopes_->define(nextValue_++);
  return success();
}

// A count followed by the entries of a table.
static void appendSection(ByteWriter &file, uint64_t count, const std::string &entries) {
  std::string header;
  ByteWriter(header).writeVarInt(count);
  file.writeVarInt(header.size() + entries.size());
  file.writeBytes(header);
  file.writeBytes(entries);
}

LogicalResult Writer::write(std::string &file) {
  if (zelk::failed(numberValues(root_, 0)))
    return failure();
  ValueScopes scopes(numValues_);
  scopes_ = &scopes;
  opOut_.writeVarInt(numValues_);
  if (zelk::failed(writeOp(root_)))
    return failure();

  std::string stringSection;
  ByteWriter stringOut(stringSection);
  for (StringRef s : strings_) {
    stringOut.writeVarInt(s.size());
    stringOut.writeBytes(s);
  }

  ByteWriter out(file);
  out.writeBytes(kBytecodeMagic);
  out.writeVarInt(kBytecodeVersion);
  appendSection(out, strings_.size(), stringSection);
  appendSection(out, numTypes_, typeSection_);
  appendSection(out, numAttrs_, attrSection_);
  out.writeVarInt(opSection_.size());
  out.writeBytes(opSection_);
  // The reader bounds what the references of the operations stand for by the size of the file,
  // which sharing can make far smaller than the text form: refuse what it would refuse.
  uint64_t budget = detail::aliasExpansionBudget(file.size());
  if (usedNodes_ > budget) {
    file.clear();
    return fail(root_) << "shared attributes and types expand too much: the operations refer to "
                          "more than "
                       << budget << " of them";
  }
  return success();
}

//===----------------------------------------------------------------------===//
// PropertiesWriter
//===----------------------------------------------------------------------===//

void PropertiesWriter::writeAttribute(Attribute attr) {
  if (failed_)
    return;
  if (!attr) {
    failed_ = true;
    writer_.fail(op_) << "a required attribute is null";
    return;
  }
  FailureOr<uint64_t> index = writer_.internAttr(attr, op_);
  if (zelk::failed(index)) {
    failed_ = true;
    return;
  }
  // A property prints as an attribute of its own, without the extra level a whole dictionary of
  // them may take.
  if (writer_.attrDepth(*index) > detail::kMaxTextNesting) {
    failed_ = true;
    writer_.fail(op_) << "an attribute is nested deeper than " << detail::kMaxTextNesting
                      << " levels";
    return;
  }
  writer_.useAttr(*index);
  out_.writeVarInt(*index + 1);
}

void PropertiesWriter::writeOptionalAttribute(Attribute attr) {
  if (failed_)
    return;
  if (!attr) {
    out_.writeVarInt(0);
    return;
  }
  writeAttribute(attr);
}

void PropertiesWriter::writeType(Type type) {
  if (failed_)
    return;
  if (!type) {
    failed_ = true;
    writer_.fail(op_) << "a type is null";
    return;
  }
  FailureOr<uint64_t> index = writer_.internType(type, op_);
  if (zelk::failed(index)) {
    failed_ = true;
    return;
  }
  writer_.useType(*index);
  out_.writeVarInt(*index);
}

void PropertiesWriter::writeAPIntWithKnownWidth(const zelk::APInt &value) {
  if (failed_)
    return;
  if (zelk::failed(writer_.countIntegerValue(value, op_))) {
    failed_ = true;
    return;
  }
  writer_.countWrittenValue(value, out_.writeAPInt(value));
}

void PropertiesWriter::writeOwnedString(StringRef s) {
  if (!failed_)
    out_.writeVarInt(writer_.internOwnedString(s));
}

} // namespace

zelk::LogicalResult writeBytecodeToFile(Operation *op, zelk::raw_ostream &os) {
  std::string file;
  if (zelk::failed(Writer(op).write(file)))
    return zelk::failure();
  os.write(file.data(), file.size());
  os.flush();
  return zelk::success();
}

} // namespace vyra

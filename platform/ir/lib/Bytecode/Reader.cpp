// The bytecode reader: the container and the operations. It trusts nothing in the file, so a
// damaged or truncated file ends in a diagnostic and a null result. Diagnostics point at a byte
// offset as "NAME:0:OFFSET+1".
#include <cstring>
#include <limits>

#include "Reader.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra::bytecode {

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

namespace {
// Room for a properties record read without an OperationState; the record goes with it.
class StackRecord {
public:
  explicit StackRecord(detail::OperationNameImplBase *impl) : impl_(impl) {}
  // The destructor destroys the record in place, so a copy of this object would destroy the same
  // contents a second time.
  StackRecord(const StackRecord &) = delete;
  StackRecord &operator=(const StackRecord &) = delete;
  ~StackRecord() {
    // The bytes are uninitialised until a record is made. Operations without a properties stream
    // go through here with none, and there is nothing to destroy for them.
    if (made_)
      impl_->deleteProperties(get());
  }
  // resolveOperationName compares an operation's property size with this. A larger record does not
  // get a readRecord function, and its operation is read through readOpWithState instead.
  static constexpr size_t kSize = 256;
  // The room for the record, which the caller makes there.
  OpaqueProperties make() {
    // Set before the record exists, since the caller constructs it at the returned address. From
    // here on the destructor will delete it, so the function that gets this room has to construct
    // the record there.
    made_ = true;
    return OpaqueProperties(bytes_);
  }
  // The record, or null before it is made.
  OpaqueProperties get() { return OpaqueProperties(made_ ? bytes_ : nullptr); }

private:
  detail::OperationNameImplBase *impl_;
  bool made_ = false;
  alignas(16) unsigned char bytes_[kSize];
};
} // namespace

// The low two bits of the code are a LocTag and the rest is its payload. File locations leave
// their file and line in prevFile_ and prevLine_, so that the next one in the same file can be
// stored as a line difference. Locations must therefore be read in stream order.
LogicalResult Reader::readLocationSlow(Cursor &c, LocationAttr &loc) {
  const uint8_t *at = c.p;
  uint64_t code;
  if (zelk::failed(readVarInt(c, code, "location")))
    return failure();
  uint64_t rest = code >> 2;
  switch (code & 3) {
  case kLocUnknown:
    // An unknown location has no payload. Refusing one leaves 0 as its single code.
    if (rest != 0)
      return error(at) << "invalid location code " << code;
    loc = UnknownLoc::get(ctx_);
    return success();
  case kLocSameFile:
  case kLocNewFile: {
    int64_t line;
    if ((code & 3) == kLocSameFile) {
      // UINT64_MAX means that no file location has been read yet. It cannot be a real index, since
      // `rest` has lost its top two bits.
      if (prevFile_ == UINT64_MAX)
        return error(at) << "location refers to a previous file, but there is none";
      int64_t delta = zigzagDecode(rest);
      if (delta < -prevLine_ || delta > int64_t(std::numeric_limits<unsigned>::max()) - prevLine_)
        return error(at) << "invalid location line";
      line = prevLine_ + delta;
    } else {
      if (rest >= strings_.size())
        return error(at) << "string index " << rest << " out of range (" << strings_.size()
                         << " strings)";
      // Must come before prevFile_ is updated. A run of locations that name the same file index
      // reuses the attribute instead of looking it up again.
      if (rest != prevFile_)
        prevFileAttr_ = StringAttr::get(ctx_, strings_[rest]);
      prevFile_ = rest;
      unsigned l;
      if (zelk::failed(readU32(c, l, "line")))
        return failure();
      line = l;
    }
    unsigned col;
    if (zelk::failed(readU32(c, col, "column")))
      return failure();
    // Reached by both file forms, so a same-file location measures from the one just before it and
    // not from the one that introduced the file.
    prevLine_ = line;
    loc = FileLineColLoc(locs_.get(prevFileAttr_, static_cast<unsigned>(line), col));
    return success();
  }
  case kLocAttr: {
    if (rest >= attrs_.size())
      return error(at) << "attribute index " << rest << " out of range (" << attrs_.size()
                       << " attributes)";
    // The attribute table holds locations beside other attributes, so the kind is checked here.
    // This form leaves prevFile_ and prevLine_ alone, even if the attribute is itself a file
    // location.
    loc = dyn_cast<LocationAttr>(attrs_[rest]);
    if (!loc)
      return error(at) << "expected a location, but got: " << attrs_[rest];
    return success();
  }
  }
  return failure();
}

// Looks up a name's facts at its first use and keeps them in opNames_ under the string index, so
// later operations of that name skip the lookups. The cache is filled after the checks pass.
// `info` points into opNames_, which readStrings sized once, so it stays valid for the whole read.
LogicalResult Reader::resolveOperationName(const uint8_t *at, uint64_t index,
                                           const OpNameInfo *&info) {
  if (index >= strings_.size())
    return error(at) << "string index " << index << " out of range (" << strings_.size()
                     << " strings)";
  StringRef text = strings_[index];
  std::optional<OpNameInfo> &cached = opNames_[index];
  if (!cached) {
    if (text.empty())
      return error(at) << "invalid operation name ''";
    OperationName opName(text, ctx_);
    bool registered = opName.isRegistered();
    if (!registered && !ctx_->allowsUnregisteredDialects())
      return error(at) << "operation '" << quotedInput(text)
                       << "' is not registered (unregistered operations are not allowed)";
    // The interface is asked for on registered names alone. An unregistered operation has a null
    // `iface`, and readOpWithoutRegions refuses a properties stream for it.
    const BytecodeOpInterfaceConcept *iface =
        registered ? opName.getInterface<BytecodeOpInterface>() : nullptr;
    RecordReader readRecord = nullptr;
    // The direct path needs both a readPropertiesRecord function and a record that fits
    // StackRecord. When either is lacking, readRecord stays null, which later selects
    // readOpWithState.
    if (iface && iface->readPropertiesRecord &&
        opName.getImpl()->getOpPropertyByteSize() <= int(StackRecord::kSize))
      readRecord = iface->readPropertiesRecord;
    cached = OpNameInfo{opName, iface, readRecord,
                        registered && opName.hasTrait<OpTrait::IsolatedFromAbove>()};
  }
  info = &*cached;
  return success();
}

// values_ has the declared size, so a definition beyond it has no slot. The opposite case, fewer
// definitions than declared, is found at the end of read().
LogicalResult Reader::tooManyValues(const uint8_t *at) {
  return error(at) << "more values are defined than the " << values_.size() << " declared";
}

LogicalResult Reader::readPropertyAttrSlow(Cursor &c, Attribute &attr) {
  const uint8_t *at = c.p;
  EntrySize size;
  if (zelk::failed(readNullableAttrRef(c, attr, &size)))
    return failure();
  // addEntry lets a dictionary be one level deeper than the limit, because as an operation's
  // attribute dictionary it adds no level in text. Inside a property it does, so the plain limit
  // applies here.
  if (size.depth > detail::kMaxTextNesting)
    return error(at) << "nesting too deep: more than " << detail::kMaxTextNesting << " levels";
  return success();
}

LogicalResult
Reader::readPropertiesStream(Cursor props, const uint8_t *at, const OperationName &name,
                             zelk::function_ref<LogicalResult(PropertiesReader &)> read) {
  // One reader object serves all operations, so it is reset to this operation's bytes each time.
  // Anything `read` keeps must not depend on the object's state after this call.
  PropertiesReader &reader = propertiesReader_;
  reader.reset(props);
  if (zelk::failed(read(reader))) {
    // Properties code may fail without a diagnostic of its own. This adds a general one at the
    // start of the properties, and reported() keeps it from following a more precise message.
    if (!reader.reported())
      return error(at) << "cannot read the properties of '" << quotedInput(name.getStringRef())
                       << "'";
    return failure();
  }
  // The stream's length is stored in the file, so the operation's code has to use up exactly that
  // many bytes. Leaving some over means the writer and reader disagree on the layout.
  if (!reader.cursor().atEnd())
    return error(reader.cursor().p)
           << "unexpected data at the end of the properties of '"
           << quotedInput(name.getStringRef()) << "' (" << reader.cursor().remaining()
           << (reader.cursor().remaining() == 1 ? " byte)" : " bytes)");
  return success();
}

// The count is in the stream only when its flag is set; without the flag nothing is read and the
// result is 0. With the flag a zero is refused, so having no regions has one encoding.
LogicalResult Reader::readRegionCount(Cursor &c, uint64_t flags, uint64_t &numRegions) {
  numRegions = 0;
  if (!(flags & kOpHasRegions))
    return success();
  const uint8_t *at = c.p;
  if (zelk::failed(readVarInt(c, numRegions, "region count")))
    return failure();
  if (numRegions == 0 || numRegions > Operation::kMaxRegions)
    return error(at) << "invalid region count " << numRegions;
  return success();
}

LogicalResult Reader::readOpWithState(Cursor &c, uint64_t flags, Location loc,
                                      const OperationName &name,
                                      const BytecodeOpInterfaceConcept *iface, Cursor props,
                                      const uint8_t *propsAt, Operation *&op) {
  // The path for operations whose properties cannot be read straight into a StackRecord. The
  // operands and result types are put in the state first, so that readProperties finds them there.
  OperationState state(loc, name);
  state.operands.append(operands_.begin(), operands_.end());
  state.types.append(resultTypes_.begin(), resultTypes_.end());
  if (zelk::failed(readPropertiesStream(props, propsAt, name, [&](PropertiesReader &r) {
        return iface->readProperties(r, state);
      })))
    return failure();
  // Follows the properties in the stream. `c` was moved past them before this call, while `props`
  // covers their bytes separately.
  uint64_t numRegions;
  if (zelk::failed(readRegionCount(c, flags, numRegions)))
    return failure();
  if (!state.attributes.empty() || state.propertiesAttr) {
    // readProperties left more than a record in the state: the state's full creation rule.
    for (uint64_t i = 0; i < numRegions; ++i)
      state.addRegion();
    op = Operation::create(state);
    return success();
  }
  // As Operation::create(state) does: the record readProperties filled is copied when it is of
  // the operation's type, else the operation starts all-absent.
  OpaqueProperties init(nullptr);
  if (state.getRawProperties() && state.getPropertiesID() == name.getImpl()->getPropertiesTypeID())
    init = state.getRawProperties();
  op = Operation::create(loc, name, TypeRange(resultTypes_), ValueRange(operands_), init,
                         static_cast<unsigned>(numRegions));
  return success();
}

// Reads an operation up to its region count: name, flags, location, operands, result types,
// attributes and properties, in that order, with the optional parts chosen by the flags. The
// operation is created and put in `parent`, but its regions are still empty and its results have
// no numbers yet; readOp does both.
LogicalResult Reader::readOpWithoutRegions(Cursor &c, Block *parent, Operation *&op,
                                           bool &isolated) {
  const OpNameInfo *nameInfo;
  if (zelk::failed(readOperationName(c, nameInfo)))
    return failure();
  const OperationName &name = nameInfo->name;
  const uint8_t *at = c.p;
  uint64_t flags;
  if (zelk::failed(readVarInt(c, flags, "operation flags")))
    return failure();
  uint64_t propsKind = (flags & kOpPropertiesMask) >> kOpPropertiesShift;
  // Unknown bits are refused and not skipped, because a part they announce could not be stepped
  // over. The two property bits can also hold 3, which no PropertiesKind has. As an example, flags
  // 19 mean operands, results and a properties stream.
  if ((flags & ~uint64_t(kOpAllFlags)) || propsKind > uint64_t(PropertiesKind::Attribute))
    return error(at) << "invalid operation flags " << flags;
  LocationAttr loc;
  if (zelk::failed(readLocation(c, loc)))
    return failure();

  // The operands and result types, in the reader's buffers until the operation is made (before
  // its regions are read, which use the buffers again).
  uint64_t base = nextValue_;
  // The buffers are reused from operation to operation, so they are cleared even when the flag is
  // off. Otherwise this operation would get the operands of the one read before it.
  operands_.clear();
  if (flags & kOpHasOperands) {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 1, "operand count")))
      return failure();
    for (uint64_t i = 0; i < n; ++i) {
      at = c.p;
      uint64_t rel;
      if (zelk::failed(readVarInt(c, rel, "operand")))
        return failure();
      // `rel` counts back from the last value defined before this operation.
      if (rel >= base)
        return error(at) << "operand refers to a value that is not defined before it";
      // With `base` 5, rel 0 names value 4 and rel 4 names value 0, while rel 5 was refused above,
      // so the subtraction cannot wrap.
      uint64_t id = base - 1 - rel;
      // A lower number is not enough: the value may belong to a sibling region that has ended, or
      // lie outside an operation that is isolated from above.
      if (!scopes_->isVisible(id))
        return error(at) << "operand refers to a value that is out of scope here";
      operands_.push_back(values_[id]);
    }
  }
  resultTypes_.clear();
  if (flags & kOpHasResults) {
    uint64_t n;
    if (zelk::failed(readCount(c, n, 1, "result count")))
      return failure();
    for (uint64_t i = 0; i < n; ++i) {
      Type type;
      if (zelk::failed(readTypeRef(c, type)))
        return failure();
      resultTypes_.push_back(type);
    }
  }
  DictionaryAttr attrs;
  if (flags & kOpHasAttrs) {
    at = c.p;
    Attribute attr;
    if (zelk::failed(readAttrRef(c, attr)))
      return failure();
    // The reference may name any kind of attribute in the table, so the cast is checked before the
    // dictionary is searched for inherent names below.
    attrs = dyn_cast<DictionaryAttr>(attr);
    if (!attrs)
      return error(at) << "expected a dictionary of attributes, but got: " << attr;
    // The text form folds such an entry into the properties, so it cannot stay discardable.
    for (StringAttr inherent : name.getAttributeNames())
      if (attrs.get(inherent))
        return error(at) << "the discardable attribute '" << quotedInput(inherent.getValue())
                         << "' of '" << quotedInput(name.getStringRef())
                         << "' is named like an inherent attribute";
  }
  const uint8_t *propsAt = c.p;
  const BytecodeOpInterfaceConcept *iface = nameInfo->bytecode;
  // Starts empty, so it is a valid range even for an operation without a stream.
  Cursor props{c.p, c.p};
  Attribute propsAttr;
  if (propsKind == uint64_t(PropertiesKind::Stream)) {
    uint64_t length;
    if (zelk::failed(readCount(c, length, 1, "properties length")))
      return failure();
    props = Cursor{c.p, c.p + length};
    // Steps over the stream before it is read. The region count is then found at the right place
    // however much the operation's own code consumes.
    c.p += length;
    if (!iface)
      return error(propsAt) << "operation '" << quotedInput(name.getStringRef())
                            << "' has no bytecode encoding of properties";
  } else if (propsKind == uint64_t(PropertiesKind::Attribute)) {
    if (zelk::failed(readAttrRef(c, propsAttr)))
      return failure();
  }

  // A stream without a direct record reader needs the OperationState path. The other branch serves
  // a stream that has one, and also the None and Attribute kinds, for which the record is not made
  // and record.get() is null.
  if (propsKind == uint64_t(PropertiesKind::Stream) && !nameInfo->readRecord) {
    if (zelk::failed(readOpWithState(c, flags, Location(loc), name, iface, props, propsAt, op)))
      return failure();
  } else {
    // The record read from the stream, on the stack until the operation copies it.
    StackRecord record(name.getImpl());
    if (propsKind == uint64_t(PropertiesKind::Stream) &&
        zelk::failed(readPropertiesStream(props, propsAt, name, [&](PropertiesReader &r) {
          return nameInfo->readRecord(r, record.make());
        })))
      return failure();
    uint64_t numRegions;
    if (zelk::failed(readRegionCount(c, flags, numRegions)))
      return failure();
    op = Operation::create(Location(loc), name, TypeRange(resultTypes_), ValueRange(operands_),
                           record.get(), static_cast<unsigned>(numRegions));
  }
  // Done before the steps that can still fail, so that the parent block owns the operation. A
  // failure below then frees it along with the rest of the partial read.
  parent->push_back(op);
  isolated = nameInfo->isolated;
  if (attrs)
    op->setDiscardableAttrs(attrs);
  if (propsAttr) {
    // Puts the operation's name and the offset of its properties in front of whatever message
    // setPropertiesFromAttribute adds.
    auto emitPropsError = [&]() -> InFlightDiagnostic {
      return error(propsAt) << "invalid properties of '" << quotedInput(name.getStringRef())
                            << "': ";
    };
    // The attribute form is applied to the finished operation, unlike the stream form, whose
    // record is passed in at creation.
    if (zelk::failed(op->setPropertiesFromAttribute(propsAttr, emitPropsError)))
      return failure();
  }
  return success();
}

// Reads an operation and, by recursion, everything in its regions. `depth` is 0 for the top
// operation. Numbers are given in reading order: if the next value is 0 and the operation has one
// block argument, one inner operation with one result and one result of its own, these become 0, 1
// and 2.
LogicalResult Reader::readOp(Cursor &c, Block *parent, unsigned depth) {
  const uint8_t *opAt = c.p;
  Operation *op;
  bool isolated;
  if (zelk::failed(readOpWithoutRegions(c, parent, op, isolated)))
    return failure();
  unsigned numRegions = op->getNumRegions();
  // The writer's bound on the recursion below: regions inside the top-level module nest at most
  // as deep as the text allows.
  if (depth > detail::kMaxTextNesting && numRegions != 0)
    return error(opAt) << "regions are nested deeper than " << detail::kMaxTextNesting << " levels";
  for (unsigned r = 0; r < numRegions; ++r) {
    Region &region = op->getRegion(r);
    // Uses the next number as the region's first value, so it must come before any argument is
    // defined. For an isolated operation it is also the floor: if it is 7, value 6 cannot be named
    // inside.
    scopes_->pushRegion(nextValue_, isolated);
    uint64_t numBlocks;
    // A block takes at least its argument and operation counts.
    if (zelk::failed(readCount(c, numBlocks, 2, "block count")))
      return failure();
    for (uint64_t b = 0; b < numBlocks; ++b) {
      // The block joins its region before its contents are read, so a failure partway leaves it
      // owned by the operation.
      Block *block = region.emplaceBlock();
      uint64_t numArgs;
      if (zelk::failed(readCount(c, numArgs, 2, "block argument count")))
        return failure();
      for (uint64_t a = 0; a < numArgs; ++a) {
        const uint8_t *at = c.p;
        Type type;
        LocationAttr argLoc;
        // Both are read before the argument is added, in stream order: its type, then its
        // location. These two are the reason for the minimum of two bytes per argument.
        if (zelk::failed(readTypeRef(c, type)) || zelk::failed(readLocation(c, argLoc)))
          return failure();
        if (zelk::failed(defineValue(at, block->addArgument(type, Location(argLoc)))))
          return failure();
      }
      uint64_t numOps;
      // The smallest operation takes three bytes: its name, its flags and its location.
      if (zelk::failed(readCount(c, numOps, 3, "operation count")))
        return failure();
      for (uint64_t o = 0; o < numOps; ++o)
        if (zelk::failed(readOp(c, block, depth + 1)))
          return failure();
    }
    // Once the region is closed, isVisible refuses its values, also for this operation's siblings.
    // The failing returns above skip this, which does no harm since the whole read ends with them.
    scopes_->popRegion();
  }
  // Results are defined after the regions: nothing inside an operation names its results.
  for (unsigned i = 0, e = op->getNumResults(); i < e; ++i)
    if (zelk::failed(defineValue(opAt, op->getResult(i))))
      return failure();
  return success();
}

// Works in a fixed order: magic, version, section bounds, tables, then the one top-level
// operation. Each failure has emitted its diagnostic by the time null is returned.
OwningOpRef<ModuleOp> Reader::read() {
  Cursor file{begin_, end_};
  // The length is tested first, so memcmp does not read past the end of a short buffer.
  if (file.remaining() < kBytecodeMagic.size() ||
      std::memcmp(file.p, kBytecodeMagic.data(), kBytecodeMagic.size()) != 0) {
    error(file.p) << "not a bytecode file (missing \"" << kBytecodeMagic << "\" magic)";
    return nullptr;
  }
  file.p += kBytecodeMagic.size();
  const uint8_t *at = file.p;
  uint64_t version;
  if (zelk::failed(readVarInt(file, version, "the version")))
    return nullptr;
  // The version must match exactly; older and newer files are refused alike.
  if (version != kBytecodeVersion) {
    error(at) << "unsupported bytecode version " << version << " (expected " << kBytecodeVersion
              << ")";
    return nullptr;
  }
  // All four sections are located and the file's end is checked before any table is decoded, so a
  // wrong length shows up before work is done on the contents.
  Cursor strings, types, attrs, ops;
  if (zelk::failed(readSection(file, strings, "string table section")) ||
      zelk::failed(readSection(file, types, "type table section")) ||
      zelk::failed(readSection(file, attrs, "attribute table section")) ||
      zelk::failed(readSection(file, ops, "operations section")) ||
      zelk::failed(expectEnd(file, "file")))
    return nullptr;
  // The order matters: types name strings, and attributes name both strings and types.
  if (zelk::failed(readStrings(strings)) || zelk::failed(readTypes(types)) ||
      zelk::failed(readAttrs(attrs)))
    return nullptr;
  // From here on every reference counts what it stands for in the printed text.
  countUses_ = true;
  nodeBudget_ = detail::aliasExpansionBudget(static_cast<size_t>(end_ - begin_));

  uint64_t numValues;
  // Each value takes at least one byte in this section for its type, so the declared count is
  // bounded before values_ is sized by it.
  if (zelk::failed(readCount(ops, numValues, 1, "value count")))
    return nullptr;
  values_.assign(numValues, Value());
  // Lives on this function's stack, so scopes_ is valid only until read() returns.
  ValueScopes scopes(numValues);
  scopes_ = &scopes;
  // Owns what has been read until it is complete; destroying it frees a partial read.
  Block holder;
  if (zelk::failed(readOp(ops, &holder, 0)) || zelk::failed(expectEnd(ops, "operations section")))
    return nullptr;
  // Too many definitions were refused as they came, so this finds too few. Equality means that
  // each slot of values_ was filled.
  if (nextValue_ != values_.size()) {
    error(ops.p) << values_.size() << " values are declared but " << nextValue_ << " are defined";
    return nullptr;
  }

  // readOp put exactly one operation in the holder. After it is removed the holder no longer frees
  // it, so from here each path must destroy it or hand it to an owner.
  Operation *root = &holder.front();
  holder.remove(root);
  if (isa<ModuleOp>(root)) {
    // The counts come from the file, so a module with a different shape can get this far. It is
    // refused here, before callers rely on a single body.
    if (root->getNumRegions() != 1 || root->getRegion(0).getNumBlocks() != 1) {
      error(begin_) << "the top-level module must have one region with one block";
      root->destroy();
      return nullptr;
    }
    return OwningOpRef<ModuleOp>(ModuleOp(root));
  }
  // Another top-level operation is wrapped in a new module, so the caller gets a ModuleOp in both
  // cases.
  ModuleOp module = ModuleOp::create(UnknownLoc::get(ctx_));
  module.getBody()->push_back(root);
  return OwningOpRef<ModuleOp>(module);
}

//===----------------------------------------------------------------------===//
// PropertiesReader
//===----------------------------------------------------------------------===//

VYRAContext *PropertiesReader::getContext() const { return reader_.getContext(); }

// Marks the failure as reported, which keeps readPropertiesStream from adding its general message.
// The offset is the current position, so it lies after whatever has been read already.
InFlightDiagnostic PropertiesReader::emitError(StringRef message) const {
  reported_ = true;
  return reader_.error(cursor_.p) << message;
}

// The required form: a null reference is well formed in the stream but is an error here. The
// offset is taken first, so the message points at the reference and not past it.
LogicalResult PropertiesReader::readAttribute(Attribute &result) {
  const uint8_t *at = cursor_.p;
  if (zelk::failed(track(reader_.readPropertyAttr(cursor_, result))))
    return failure();
  if (!result)
    return track(reader_.error(at) << "expected an attribute, but it is absent");
  return success();
}

// An absent attribute is a success with a null result, so the caller has to test for null.
LogicalResult PropertiesReader::readOptionalAttribute(Attribute &result) {
  return track(reader_.readPropertyAttr(cursor_, result));
}

LogicalResult PropertiesReader::readType(Type &result) {
  return track(reader_.readTypeRef(cursor_, result));
}

LogicalResult PropertiesReader::readVarInt(uint64_t &result) {
  return track(reader_.readVarInt(cursor_, result, "an integer"));
}

LogicalResult PropertiesReader::readSignedVarInt(int64_t &result) {
  return track(reader_.readSignedVarInt(cursor_, result, "an integer"));
}

// The stream holds an index into the string table and not the characters themselves.
LogicalResult PropertiesReader::readString(StringRef &result) {
  return track(reader_.readStringRef(cursor_, result));
}

// The width is not stored, so it must equal the one used for writing, for instance from a type
// read before it. A wrong width can change how many varints are consumed and put later reads out
// of step.
LogicalResult PropertiesReader::readAPIntWithKnownWidth(unsigned width, zelk::APInt &result) {
  return track(reader_.readAPInt(cursor_, width, result));
}

} // namespace vyra::bytecode

namespace vyra {

// The Reader, with its tables and caches, lives for this one call. The result is null on failure,
// and `bufferName` is the name the diagnostics give.
OwningOpRef<ModuleOp> readBytecodeFile(zelk::StringRef buffer, VYRAContext *ctx,
                                       zelk::StringRef bufferName) {
  return bytecode::Reader(buffer, ctx, bufferName).read();
}

} // namespace vyra

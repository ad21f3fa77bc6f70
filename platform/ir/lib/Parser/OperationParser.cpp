// Parsing of operations, regions and blocks, and the value scopes that bind SSA names.
#include <cmath>

#include "ParserImpl.h"
#include "vyra/IR/Verifier.h"
#include "zelk/CheckedArithmetic.h"

namespace vyra::detail {

//===----------------------------------------------------------------------===//
// Value scopes
//===----------------------------------------------------------------------===//

void ParserImpl::pushScope(bool isolated) {
  // The scope remembers where its definitions begin in `defs_`, which is how popScope knows how
  // many to remove.
  scopes_.push_back(Scope{static_cast<uint32_t>(defs_.size()), isolated});
}

void ParserImpl::popScope() {
  uint32_t first = scopes_.back().firstDef;
  while (defs_.size() > first) {
    const ValueDef &def = defs_.back();
    // A definition either introduced its name, which is then forgotten, or hid an earlier one,
    // which becomes current again. The hidden entry lies lower in `defs_`, so its index is still
    // valid here.
    if (def.shadowed == NameTable::kNone)
      names_.erase(def.name);
    else
      names_.set(def.name, def.shadowed);
    defs_.pop_back();
  }
  scopes_.pop_back();
}

// Gives the index of the innermost isolated scope; definitions from scopes below it cannot be
// seen. With scopes 0 (isolated), 1 (isolated) and 2 (not isolated) the result is 1, so names of
// scopes 1 and 2 are visible and those of 0 are hidden.
uint32_t ParserImpl::visibleFrom() const {
  for (size_t i = scopes_.size(); i-- > 0;)
    if (scopes_[i].isolated)
      return static_cast<uint32_t>(i);
  return 0;
}

zelk::ParseResult ParserImpl::defineValue(zelk::StringRef name, SMLoc loc, Operation *op,
                                          Value value, unsigned firstResult, unsigned count) {
  uint32_t existing = names_.lookup(name);
  // A clash counts only if the earlier definition is visible. An isolated region may reuse a name
  // from outside: the outer entry's index is then stored as shadowed and restored by popScope.
  if (existing != NameTable::kNone && defs_[existing].scope >= visibleFrom())
    return emitError(loc) << "redefinition of SSA value '" << quotedInput(name) << "'";
  // The definition is either a run of `count` results of `op`, starting at `firstResult`, or, when
  // `op` is null, the single `value`. A scope must be open, as the last one's index is recorded.
  defs_.push_back(ValueDef{name, op, value, firstResult, count, existing,
                           static_cast<uint32_t>(scopes_.size() - 1)});
  names_.set(name, static_cast<uint32_t>(defs_.size() - 1));
  return zelk::success();
}

namespace {
// Pops a value scope when destroyed, so that a failed parse leaves the scopes consistent.
class ScopeGuard {
public:
  ScopeGuard(ParserImpl &p, void (ParserImpl::*pop)()) : p_(p), pop_(pop) {}
  ~ScopeGuard() { (p_.*pop_)(); }

private:
  ParserImpl &p_;
  void (ParserImpl::*pop_)();
};

bool isIsolated(const OperationName &name) {
  // An operation that is not registered has no known traits, so its regions are taken to see the
  // values around them.
  return name.isRegistered() && name.hasTrait<OpTrait::IsolatedFromAbove>();
}
} // namespace

//===----------------------------------------------------------------------===//
// Operands
//===----------------------------------------------------------------------===//

zelk::ParseResult ParserImpl::parseOperand(OpAsmParser::UnresolvedOperand &result,
                                           bool allowResultNumber) {
  if (tok_.isNot(Token::percent_identifier))
    return emitErrorHere("expected SSA operand");
  result.location = SMLoc::getFromPointer(tok_.begin);
  // The name keeps its `%`, as do the names given to defineValue, so the two match in the name
  // table.
  result.name = tok_.spelling();
  result.number = 0;
  consume();
  // `%name#N`: the `#N` follows the name without a blank.
  if (tok_.is(Token::hash_identifier) && tok_.begin == prevEnd_) {
    zelk::StringRef digits = tok_.identifierBody();
    bool allDigits = !digits.empty();
    for (char c : digits)
      allDigits &= c >= '0' && c <= '9';
    if (allDigits) {
      // Places that define a name, such as block arguments, pass false: a result number makes
      // sense only when an existing group is used.
      if (!allowResultNumber)
        return emitErrorHere("result number not allowed here");
      unsigned n = 0;
      for (char c : digits)
        if (!zelk::appendDecimalDigit(n, static_cast<unsigned>(c - '0')))
          return emitErrorHere("result number too large");
      result.number = n;
      consume();
    }
  }
  return zelk::success();
}

zelk::ParseResult ParserImpl::resolveOperand(const OpAsmParser::UnresolvedOperand &operand,
                                             Type type, zelk::SmallVectorImpl<Value> &result) {
  uint32_t index = names_.lookup(operand.name);
  // A name must be defined before its use in the text, and a name hidden by an isolated region
  // counts as undeclared even though the table still holds it.
  if (index == NameTable::kNone || defs_[index].scope < visibleFrom())
    return emitError(operand.location)
           << "use of undeclared SSA value name '" << quotedInput(operand.name) << "'";
  const ValueDef &def = defs_[index];
  if (operand.number >= def.count)
    return emitError(operand.location)
           << "result number " << operand.number << " of '" << quotedInput(operand.name)
           << "' is out of range: it names " << def.count << " value(s)";
  // After `%a:2, %b:3 = ...` the group `%b` starts at result 2, so `%b#1` is result 3. The range
  // check above keeps the index within the group; a block argument has a count of 1 and accepts
  // just number 0.
  Value value = def.op ? Value(def.op->getResult(def.firstResult + operand.number)) : def.value;
  if (!type)
    return emitError(operand.location)
           << "no type given for operand '" << quotedInput(operand.name) << "'";
  // The value already has its type; the written one serves as a check and must be the same.
  if (value.getType() != type)
    return emitError(operand.location) << "use of value '" << quotedInput(operand.name)
                                       << "' expects different type than prior uses: '" << type
                                       << "' vs '" << value.getType() << "'";
  result.push_back(value);
  return zelk::success();
}

//===----------------------------------------------------------------------===//
// The module
//===----------------------------------------------------------------------===//

OwningOpRef<ModuleOp> ParserImpl::parseModule(const ParserConfig &config) {
  OwningOpRef<ModuleOp> module =
      ModuleOp::create(getLocation(SMLoc::getFromPointer(lexer_.getBufferBegin())));
  {
    // The outermost scope holds the names of top-level operations. The inner braces end it before
    // verification, so the name tables are unwound by then on success and on failure alike.
    pushScope(/*isolated=*/true);
    ScopeGuard scope(*this, &ParserImpl::popScope);
    Block *body = module.get().getBody();
    while (!atEnd()) {
      // Aliases are recognised here and not inside regions. A `#` at the start of a top-level
      // statement is thus a definition, and a later statement may use it.
      if (tok_.is(Token::hash_identifier)) {
        if (parseAliasDefinition())
          return nullptr;
        continue;
      }
      if (parseOperation(body))
        return nullptr;
    }
  }
  // Returning null on this path, as on the parse errors above, lets the owning reference destroy
  // the module with what was parsed so far.
  if (config.verifyAfterParse && zelk::failed(verify(module.get().getOperation())))
    return nullptr;
  return module;
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

// The levels the full text of an attribute or type takes, as the generic form prints it:
// builtin kinds from their structure, dialect kinds as they were parsed (one level when built
// otherwise). Exact up to `room`; more than `room` gives `room + 1` (and is not remembered).
unsigned ParserImpl::textDepth(Type type, unsigned room) {
  if (auto it = depths_.find(type.getAsOpaquePointer()); it != depths_.end())
    return std::min(it->second, room + 1);
  // With no room left, one level is already too many, and 1 is `room + 1`. This also bounds the
  // recursion, since each step down passes one less.
  if (room == 0)
    return 1;
  unsigned inner = 0;
  if (auto vector = dyn_cast_or_null<VectorType>(type)) {
    inner = textDepth(vector.getElementType(), room - 1);
  } else if (auto tensor = dyn_cast_or_null<RankedTensorType>(type)) {
    inner = textDepth(tensor.getElementType(), room - 1);
  } else if (auto function = dyn_cast_or_null<FunctionType>(type)) {
    for (TypeRange list : {function.getInputs(), function.getResults()})
      for (Type t : list)
        inner = std::max(inner, textDepth(t, room - 1));
  }
  // A result cut off by `room` is a lower bound and not the real depth, so it must not enter the
  // cache, where a later call with more room would take it as exact.
  if (inner + 1 > room)
    return room + 1;
  // Types and attributes share this cache, keyed by their opaque pointers. Dialect kinds match no
  // case above, so they count one level unless the cache already had an entry for them.
  depths_.emplace(type.getAsOpaquePointer(), inner + 1);
  return inner + 1;
}

unsigned ParserImpl::textDepth(Attribute attr, unsigned room) {
  if (auto it = depths_.find(attr.getAsOpaquePointer()); it != depths_.end())
    return std::min(it->second, room + 1);
  if (room == 0)
    return 1;
  unsigned inner = 0;
  if (auto integer = dyn_cast_or_null<IntegerAttr>(attr)) {
    IntegerType it = dyn_cast<IntegerType>(integer.getType());
    // Signless i64 and i1 values print without a type, so they take one level; `5 : i32` takes
    // two, one for the value and one for its type. An index value also counts its type.
    bool implicitType = it && it.isSignless() && (it.getWidth() == 64 || it.getWidth() == 1);
    if (!implicitType)
      inner = textDepth(integer.getType(), room - 1);
  } else if (auto fp = dyn_cast_or_null<FloatAttr>(attr)) {
    FloatType ft = dyn_cast<FloatType>(fp.getType());
    // A finite f64 prints without its type. Infinities and NaNs are written as bit patterns, which
    // need the type even for f64.
    if (!(ft && ft.getKind() == FloatType::Kind::F64 && std::isfinite(fp.getValueAsDouble())))
      inner = textDepth(fp.getType(), room - 1);
  } else if (auto array = dyn_cast_or_null<ArrayAttr>(attr)) {
    // The deepest element counts, not the sum. `[[1]]` takes 3 levels: 1 for the integer, 2 for
    // the inner array and 3 for the outer.
    for (Attribute element : array.getValue())
      inner = std::max(inner, textDepth(element, room - 1));
  } else if (auto dict = dyn_cast_or_null<DictionaryAttr>(attr)) {
    for (const NamedAttribute &entry : dict.getValue())
      if (!isa_and_nonnull<UnitAttr>(entry.getValue())) // a unit entry prints as its name
        inner = std::max(inner, textDepth(entry.getValue(), room - 1));
  } else if (auto typeAttr = dyn_cast_or_null<TypeAttr>(attr)) {
    inner = textDepth(typeAttr.getValue(), room - 1);
  }
  if (inner + 1 > room)
    return room + 1;
  depths_.emplace(attr.getAsOpaquePointer(), inner + 1);
  return inner + 1;
}

bool ParserImpl::fitsTheTextForm(Operation *op) {
  auto tooDeep = [&](Attribute a) {
    // A dictionary of an operation's attributes or properties takes no level of its own.
    if (auto dict = dyn_cast_or_null<DictionaryAttr>(a)) {
      // The entries are measured one at a time against the full limit, which leaves the dictionary
      // itself out of the count as parseAttributeDict does.
      for (const NamedAttribute &entry : dict.getValue())
        if (textDepth(entry.getValue(), kMaxNesting) > kMaxNesting)
          return true;
      return false;
    }
    // A null attribute, as when the operation has no properties, counts as fitting.
    return a && textDepth(a, kMaxNesting) > kMaxNesting;
  };
  if (tooDeep(op->getDiscardableAttrDictionary()) || tooDeep(op->getPropertiesAsAttribute()))
    return false;
  for (Type t : op->getResultTypes())
    if (textDepth(t, kMaxNesting) > kMaxNesting)
      return false;
  return true;
}

zelk::ParseResult ParserImpl::parseOperation(Block *block) {
  const char *start = tok_.begin;
  // The deepest level reached by this operation's text (its regions included).
  struct KeepDeepest {
    // maxDepth_ restarts at zero for this operation, so that the limit test below sees its own
    // text alone. On every way out the destructor puts back the larger of the two values: if the
    // outer text had reached 5 and this one reaches 3, the result is 5.
    unsigned &deepest;
    unsigned outer;
    ~KeepDeepest() { deepest = std::max(deepest, outer); }
  } keepDeepest{maxDepth_, maxDepth_};
  maxDepth_ = 0;
  zelk::SmallVector<ResultGroup, 1> groups;
  size_t numResults = 0;
  if (tok_.is(Token::percent_identifier)) {
    do {
      ResultGroup group{tok_.spelling(), SMLoc::getFromPointer(tok_.begin), 1};
      if (tok_.isNot(Token::percent_identifier))
        return emitErrorHere("expected SSA value name");
      consume();
      if (consumeIf(Token::colon)) {
        if (tok_.isNot(Token::integer))
          return emitErrorHere("expected the number of results after ':'");
        // Any count an operation can hold, 2^32-1 (the bytecode reader's bound too).
        unsigned n = 0;
        // The integer token may also be hexadecimal; its `x` fails the digit test, so `%a:0x2` is
        // refused. appendDecimalDigit reports a count that does not fit in 32 bits.
        for (char c : tok_.spelling())
          if (c < '0' || c > '9' || !zelk::appendDecimalDigit(n, static_cast<unsigned>(c - '0')))
            return emitErrorHere("invalid number of results");
        if (n == 0)
          return emitErrorHere("a result group must name at least one result");
        group.count = n;
        consume();
      }
      // The sum is kept in a size_t, so several large groups do not wrap around the 32-bit range
      // of a single count.
      numResults += group.count;
      groups.push_back(group);
    } while (consumeIf(Token::comma));
    if (parseToken(Token::equal, "'=' after the result names"))
      return zelk::failure();
  }

  Location loc = getLocation(SMLoc::getFromPointer(start));
  Operation *op;
  // A quoted name selects the generic form and a bare one the custom form. Only the custom parser
  // is told how many results were named, since the generic form states its result types in its
  // signature.
  if (tok_.is(Token::string))
    op = parseGenericOperation(loc, start);
  else if (tok_.is(Token::bare_identifier))
    op = parseCustomOperation(loc, numResults);
  else
    return emitErrorHere("expected operation name");
  if (!op)
    return zelk::failure();
  // A format may build attributes and types of its own from what it parsed (a function type
  // from the argument types, say) that the generic form prints deeper than the custom text
  // went. Only an operation whose text came near the limit can build one past it.
  if (maxDepth_ >= kMaxNesting / 2 && !fitsTheTextForm(op)) {
    (void)(emitError(SMLoc::getFromPointer(start))
           << "nesting too deep: more than " << kMaxNesting
           << " levels in the attributes and types the operation is built with");
    // The operation is not in a block yet, so nothing else owns it and it has to be destroyed by
    // hand on this path and the next.
    op->destroy();
    return zelk::failure();
  }

  // Results may go unnamed altogether, but once names are given they must cover every result. This
  // equality is also what keeps the ranges recorded by defineValue within the operation's results.
  if (!groups.empty() && op->getNumResults() != numResults) {
    (void)(emitError(SMLoc::getFromPointer(start))
           << "operation defines " << op->getNumResults() << " results but was provided "
           << numResults << " to bind");
    op->destroy();
    return zelk::failure();
  }
  // From here on the block owns the operation, so a failed definition below needs no clean-up. The
  // names are bound after the whole operation is parsed, so neither its operands nor its regions
  // can refer to its own results.
  block->push_back(op);
  unsigned first = 0;
  for (const ResultGroup &group : groups) {
    if (defineValue(group.name, group.loc, op, Value(), first, group.count))
      return zelk::failure();
    // Each group starts where the previous one ended: `%a:2, %b` gives `%a` results 0 and 1 and
    // `%b` result 2.
    first += group.count;
  }
  return zelk::success();
}

Operation *ParserImpl::parseGenericOperation(Location loc, const char *start) {
  SMLoc nameLoc = SMLoc::getFromPointer(tok_.begin);
  // The name as written, decoded into a copy only when it holds escapes.
  zelk::StringRef nameText = tok_.spelling().drop_front().drop_back();
  std::string decoded;
  if (stringHasEscapes(nameText)) {
    decoded = getStringValue(tok_);
    // `nameText` now views `decoded`, which is declared outside this block so that it lives as
    // long as the view is used.
    nameText = decoded;
  }
  if (nameText.empty()) {
    (void)emitErrorHere("empty operation name is invalid");
    return nullptr;
  }
  consume();
  std::optional<OperationName> name;
  if (auto registered = RegisteredOperationName::lookup(nameText, ctx_))
    name = *registered;
  else if (ctx_->allowsUnregisteredDialects())
    name = OperationName(nameText, ctx_);
  else {
    (void)(emitError(nameLoc) << "unregistered operation '" << quotedInput(nameText)
                              << "' (unregistered operations are not allowed)");
    return nullptr;
  }
  // Operations nested in the regions set `frame_` for themselves; the guard gives this operation
  // its values back afterwards.
  FrameScope saved(*this);
  frame_.nameLoc = nameLoc;
  frame_.isolatedRegions = isIsolated(*name);

  zelk::SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
  if (parseToken(Token::l_paren, "'(' to begin the operand list"))
    return nullptr;
  if (!consumeIf(Token::r_paren)) {
    do {
      // Operands are kept by name for now. Their types come from the signature, which stands after
      // the regions and attributes.
      operands.emplace_back();
      if (parseOperand(operands.back(), /*allowResultNumber=*/true))
        return nullptr;
    } while (consumeIf(Token::comma));
    if (parseToken(Token::r_paren, "')' to end the operand list"))
      return nullptr;
  }

  Attribute properties;
  if (consumeIf(Token::less)) {
    // A properties dictionary holds what the custom form writes as attributes: like the
    // attribute dictionary it takes no level of nesting itself.
    if (tok_.is(Token::l_brace)) {
      NamedAttrList entries;
      if (parseAttributeDict(entries))
        return nullptr;
      properties = entries.getDictionary(ctx_);
    } else {
      // Something other than a literal dictionary, such as an alias, is read as an ordinary
      // attribute and takes its level there.
      properties = parseAttribute(Type());
    }
    if (!properties || parseToken(Token::greater, "'>' to end the properties"))
      return nullptr;
  }

  zelk::SmallVector<std::unique_ptr<Region>, 1> regions;
  // The regions stay in local owners until the signature has been checked, so the early returns
  // below free them.
  if (tok_.is(Token::l_paren) && parseGenericRegions(regions, frame_.isolatedRegions))
    return nullptr;

  NamedAttrList attributes;
  if (tok_.is(Token::l_brace) && parseAttributeDict(attributes))
    return nullptr;

  if (parseToken(Token::colon, "':' followed by the operation's function type"))
    return nullptr;
  SMLoc typeLoc = SMLoc::getFromPointer(tok_.begin);
  // The signature lists the operation's types as the custom form writes them: it takes no level
  // of nesting itself.
  Type type = tok_.is(Token::l_paren) ? parseFunctionType() : parseType();
  if (!type)
    return nullptr;
  // parseType accepts whatever type is written, so its kind is checked here. The count check that
  // follows makes getInput(i) valid for each operand.
  FunctionType fnType = dyn_cast<FunctionType>(type);
  if (!fnType) {
    (void)(emitError(typeLoc) << "invalid kind of type specified: expected " << FunctionType::name
                              << ", but found " << type);
    return nullptr;
  }
  if (operands.size() != fnType.getNumInputs()) {
    (void)(emitError(typeLoc) << "number of operands and types do not match: got "
                              << operands.size() << " operands and " << fnType.getNumInputs()
                              << " types");
    return nullptr;
  }

  OperationState state(loc, *name);
  // The scopes of the regions were popped when those were parsed, so operand names resolve in the
  // scope the operation stands in and not to a name from its own body.
  for (size_t i = 0; i < operands.size(); ++i)
    if (resolveOperand(operands[i], fnType.getInput(i), state.operands))
      return nullptr;
  state.addTypes(fnType.getResults());
  state.attributes = std::move(attributes);
  for (auto &region : regions)
    state.addRegion(std::move(region));
  // An unregistered operation has no record to convert into, so it carries the properties as a
  // plain attribute. For a registered one they are converted after creation, where a failure can
  // be reported.
  if (properties && !name->isRegistered())
    state.propertiesAttr = properties;

  Operation *op = Operation::create(state);
  if (!name->isRegistered())
    return op;
  auto emitAtOp = [&]() { return emitError(SMLoc::getFromPointer(start)); };
  // Entries of the attribute dictionary named like inherent attributes went into the record
  // when the operation was created, where a value of the wrong kind leaves the field empty.
  // They are converted again as the properties are, so such a value is refused with the
  // conversion's message instead of being lost; the properties dictionary then goes in last.
  NamedAttrList inherent;
  // Only the names the operation declares as its own are collected. Other entries are discardable
  // attributes and need no conversion.
  if (!state.attributes.empty())
    for (StringAttr n : name->getAttributeNames())
      if (Attribute v = state.attributes.get(n))
        inherent.push_back(NamedAttribute(n, v));
  if ((!inherent.empty() &&
       zelk::failed(op->setPropertiesFromAttribute(inherent.getDictionary(ctx_), emitAtOp))) ||
      (properties && zelk::failed(op->setPropertiesFromAttribute(properties, emitAtOp)))) {
    op->destroy();
    return nullptr;
  }
  return op;
}

zelk::ParseResult
ParserImpl::parseGenericRegions(zelk::SmallVectorImpl<std::unique_ptr<Region>> &regions,
                                bool isolated) {
  if (parseToken(Token::l_paren, "'('"))
    return zelk::failure();
  do {
    // The limit is tested before a region is added, so the list can reach kMaxRegions but not pass
    // it.
    if (regions.size() == Operation::kMaxRegions)
      return emitErrorHere() << "an operation has at most " << Operation::kMaxRegions << " regions";
    regions.push_back(std::make_unique<Region>());
    // The region is held through a pointer, so the reference stays good if the vector grows. An
    // empty list `()` is refused, because parseRegion requires a `{`.
    if (parseRegion(*regions.back(), {}, isolated))
      return zelk::failure();
  } while (consumeIf(Token::comma));
  return parseToken(Token::r_paren, "')' to end the region list");
}

Operation *ParserImpl::parseCustomOperation(Location loc, size_t numResults) {
  SMLoc nameLoc = SMLoc::getFromPointer(tok_.begin);
  zelk::StringRef opName = tok_.spelling();
  OperationName::Impl::ParseAssemblyFn parseFn = nullptr;
  std::optional<OperationName> name;
  // A registered operation is looked up first. Failing that, the dialect named by the text before
  // the first dot is asked for a hook: for `a.b` that is `a`. A name for which neither gives a
  // parse function is reported as unknown.
  if (auto registered = RegisteredOperationName::lookup(opName, ctx_)) {
    name = *registered;
    parseFn = registered->getImpl()->getParseAssemblyFn();
  } else if (Dialect *dialect = ctx_->getLoadedDialect(opName.split('.').first)) {
    if (auto hook = dialect->getParseOperationHook(opName)) {
      name = OperationName(opName, ctx_);
      parseFn = *hook;
    }
  }
  if (!parseFn) {
    (void)(emitErrorHere() << "custom op '" << quotedInput(opName) << "' is unknown");
    return nullptr;
  }
  consume();

  FrameScope saved(*this);
  frame_.nameLoc = nameLoc;
  frame_.numResults = numResults;
  frame_.isolatedRegions = isIsolated(*name);
  OperationState state(loc, *name);
  OpAsmParser parser(*this);
  unsigned errorsBefore = numErrors_;
  if (parseFn(parser, state)) {
    // A parse function may fail without saying why. Comparing the error count ensures that the
    // user sees at least one message, and that a specific one is not followed by this general one.
    if (numErrors_ == errorsBefore)
      (void)(emitError(nameLoc) << "failed to parse custom op '" << quotedInput(opName) << "'");
    return nullptr;
  }
  return Operation::create(state);
}

//===----------------------------------------------------------------------===//
// Regions and blocks
//===----------------------------------------------------------------------===//

zelk::ParseResult ParserImpl::parseRegion(Region &region,
                                          zelk::ArrayRef<OpAsmParser::Argument> arguments,
                                          bool isolated) {
  NestingGuard guard(*this, /*region=*/true);
  if (!guard.ok())
    return zelk::failure();
  if (parseToken(Token::l_brace, "'{' to begin a region"))
    return zelk::failure();
  // The scope opens before the arguments are defined, so they belong to the region and vanish with
  // it. The guard on the next line must follow directly, so that later returns pop exactly this
  // scope.
  pushScope(isolated);
  ScopeGuard scope(*this, &ParserImpl::popScope);

  // The entry block is made before anything is read, so even `{}` yields a region with one empty
  // block.
  Block *block = region.emplaceBlock();
  for (const OpAsmParser::Argument &arg : arguments) {
    if (!arg.type)
      return emitError(arg.ssaName.location)
             << "region argument '" << quotedInput(arg.ssaName.name) << "' has no type";
    Location argLoc = arg.sourceLoc ? *arg.sourceLoc : getLocation(arg.ssaName.location);
    BlockArgument value = block->addArgument(arg.type, argLoc);
    // The null operation marks the name as standing for a single value instead of a run of
    // results.
    if (defineValue(arg.ssaName.name, arg.ssaName.location, nullptr, value, 0, 1))
      return zelk::failure();
  }
  if (tok_.is(Token::caret_identifier)) {
    // A label directly after `{` names the entry block that already exists. Its arguments would be
    // a second list if the operation's own syntax had given some, so the two are not allowed
    // together.
    if (!arguments.empty())
      return emitErrorHere("invalid block name in a region with named arguments");
    if (parseBlockLabel(block))
      return zelk::failure();
  }
  while (!consumeIf(Token::r_brace)) {
    // Without this test an unclosed region would end in the vaguer complaint that an operation
    // name is missing.
    if (atEnd())
      return emitErrorHere("expected '}' to end the region");
    if (tok_.is(Token::caret_identifier)) {
      // A label met here ends the current block and starts a new one; the operations that follow
      // go into it.
      block = region.emplaceBlock();
      if (parseBlockLabel(block))
        return zelk::failure();
      continue;
    }
    if (parseOperation(block))
      return zelk::failure();
  }
  return zelk::success();
}

zelk::ParseResult ParserImpl::parseBlockLabel(Block *block) {
  consume(); // the ^name
  // Three forms pass: `^a:`, `^a():` and `^a(%x : i32):`. The second test consumes the `)` of an
  // empty list, so the loop runs only when there is an argument to read.
  if (consumeIf(Token::l_paren) && !consumeIf(Token::r_paren)) {
    do {
      OpAsmParser::UnresolvedOperand name;
      if (parseOperand(name, /*allowResultNumber=*/false) ||
          parseToken(Token::colon, "':' after the block argument name"))
        return zelk::failure();
      Type type = parseType();
      if (!type)
        return zelk::failure();
      BlockArgument value = block->addArgument(type, getLocation(name.location));
      // The argument goes into the region's scope, as blocks have none of their own. It stays
      // visible in the blocks written after this one, and a second block of the region cannot
      // define the same name.
      if (defineValue(name.name, name.location, nullptr, value, 0, 1))
        return zelk::failure();
    } while (consumeIf(Token::comma));
    if (parseToken(Token::r_paren, "')' to end the block arguments"))
      return zelk::failure();
  }
  return parseToken(Token::colon, "':' after the block label");
}

//===----------------------------------------------------------------------===//
// The module operation
//===----------------------------------------------------------------------===//

} // namespace vyra::detail

namespace vyra {

zelk::ParseResult ModuleOp::parse(OpAsmParser &parser, OperationState &state) {
  // Attributes need a keyword in front, so that the `{` which begins the body is not taken for a
  // dictionary.
  if (parser.parseOptionalAttrDictWithKeyword(state.attributes))
    return zelk::failure();
  // The region is added to the state first and filled in place, so the state owns it even if
  // parsing fails halfway.
  return parser.parseRegion(*state.addRegion());
}

} // namespace vyra

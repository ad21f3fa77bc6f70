// The shared runtime of the korax operation model: verification, properties and bytecode.
// The assembly format lives in OpFormat.cpp.
#include "OpModel.h"

#include <bit>

#include "vyra/IR/Builders.h"
#include "vyra/IR/Operation.h"
#include "zelk/ErrorHandling.h"

namespace vyra::KORAX::opmodel {

namespace {

// Runs the operation hooks of all classes from one constant descriptor per class, with no code of
// its own for any single class. A properties record is treated as a plain array of attribute
// handles, so a field's index in the descriptor is also its place in the record, and a null handle
// means the field is absent. Verification runs a cheap test first and calls the descriptor's
// reporting constraint only after that test fails. Conversion from a dictionary and bytecode
// reading check only an attribute's kind and leave its value to the verifiers.
bool isIntegerAttr(Attribute a) { return isa<IntegerAttr>(a); }
bool isArrayAttr(Attribute a) { return isa<ArrayAttr>(a); }

// A kind without a test accepts any attribute. Otherwise the handle goes straight to the kind's
// test, so callers rule out absent entries first.
bool ofKind(const FieldDesc &f, Attribute a) { return !f.kind->isKind || f.kind->isKind(a); }

// The report of a type that failed its test.
[[gnu::noinline, gnu::cold]] zelk::LogicalResult reportType(const ValueCheck &c, Operation *op,
                                                            Type type, zelk::StringRef valueKind,
                                                            unsigned index) {
  // The shared constraint tests the type again and words its own message. Its result is passed on,
  // so if it accepts the type, verification goes on.
  if (c.kind == ValueCheck::Kind::Shared)
    return c.shared(op, type, valueKind, index);
  return op->emitOpError(valueKind)
         << " #" << index << " must be " << c.summary << ", but got " << type;
}

} // namespace

const AttrKind kIntegerAttrKind{&isIntegerAttr, zelk::getTypeName<IntegerAttr>(), nullptr};
const AttrKind kArrayAttrKind{&isArrayAttr, zelk::getTypeName<ArrayAttr>(), nullptr};
// With no kind test, `ofKind` lets every attribute through, and the qualified name is never quoted
// in a kind error.
const AttrKind kUntypedKind{nullptr, zelk::getTypeName<Attribute>(), nullptr};

namespace {
// The typed parse of a type of class T, handed back as a plain type.
template <typename T> zelk::ParseResult parseTypeOf(AsmParser &parser, Type &result) {
  // The static type of `t` selects the parser's typed overload, which refuses types of other
  // classes. `result` is written only on success.
  T t;
  if (parser.parseType(t))
    return zelk::failure();
  result = t;
  return zelk::success();
}
} // namespace

// These plain functions match `TypeParseFn`, so a format element can hold their address in
// `parseType`.
zelk::ParseResult parseIntegerType(AsmParser &parser, Type &result) {
  return parseTypeOf<IntegerType>(parser, result);
}
zelk::ParseResult parseFloatType(AsmParser &parser, Type &result) {
  return parseTypeOf<FloatType>(parser, result);
}
zelk::ParseResult parseVectorType(AsmParser &parser, Type &result) {
  return parseTypeOf<VectorType>(parser, result);
}
zelk::ParseResult parseFunctionType(AsmParser &parser, Type &result) {
  return parseTypeOf<FunctionType>(parser, result);
}

//===----------------------------------------------------------------------===//
// Verification
//===----------------------------------------------------------------------===//

zelk::LogicalResult verifyInvariants(const OpDesc &desc, Operation *op) {
  const void *props = op->getPropertiesStorage().get();
  // Presence of the required attributes, in ASCII order of the names (the order of the bits).
  for (uint64_t bits = desc.requiredFields; bits != 0; bits &= bits - 1) {
    // The lowest set bit is the field index, and the loop step clears that bit. With a mask of
    // 0b1010, field 1 is checked, then field 3, and the first absent one ends verification. The
    // 64-bit mask can only mark fields 0 to 63.
    unsigned i = static_cast<unsigned>(std::countr_zero(bits));
    if (!fieldOf(props, i))
      return op->emitOpError("requires attribute '") << desc.fields[i].name << "'";
  }
  // Each attribute's constraint, in definition order; the constraint reports a failure.
  auto opError = [op] { return op->emitOpError(); };
  for (unsigned n = 0; n < desc.numFields; ++n) {
    const FieldTest &t = desc.fieldTests[n];
    Attribute a = fieldOf(props, t.field);
    // The test also sees the null handle of an absent optional field, so it must accept null
    // wherever absence is allowed.
    if (t.holds(a))
      continue;
    const FieldDesc &f = desc.fields[t.field];
    if (failed(f.constraint(a, f.name, opError)))
      return zelk::failure();
  }
  // Called directly (without the trait checks), an operation may lack values the definition
  // names: it fails with the count trait's message instead of reading past its values.
  if (op->getNumOperands() < desc.numOperands)
    return desc.numOperands == 1 ? OpTrait::impl::verifyOneOperand(op)
                                 : OpTrait::impl::verifyNOperands(op, desc.numOperands);
  // Only a shortage is caught here. The loops below stop at the descriptor's counts, so values
  // beyond them are not type-checked.
  if (op->getNumResults() < desc.numResults)
    return desc.numResults == 1 ? OpTrait::impl::verifyOneResult(op)
                                : OpTrait::impl::verifyNResults(op, desc.numResults);
  for (unsigned i = 0; i < desc.numOperands; ++i) {
    Type type = op->getOperand(i).getType();
    if (!desc.valueTests[i](type) && failed(reportType(desc.operands[i], op, type, "operand", i)))
      return zelk::failure();
  }
  for (unsigned i = 0; i < desc.numResults; ++i) {
    Type type = op->getResult(i).getType();
    // One table holds the operand tests followed by the result tests. With three operands, result
    // 0 uses entry 3. The report still receives the result's own index, 0.
    if (!desc.valueTests[desc.numOperands + i](type) &&
        failed(reportType(desc.results[i], op, type, "result", i)))
      return zelk::failure();
  }
  for (unsigned s = 0; s < desc.numSameType; ++s) {
    const SameTypeDesc &st = desc.sameType[s];
    // The first listed value is the reference for the rest: for {res, src0, src1}, src0 and src1
    // are each compared with res. A group therefore needs at least one value.
    Type first = valueType(op, st.values[0]);
    for (unsigned v = 1; v < st.numValues; ++v)
      if (valueType(op, st.values[v]) != first)
        return op->emitOpError("failed to verify that all of {") << st.names << "} have same type";
  }
  return zelk::success();
}

zelk::LogicalResult verifyAdaptor(const OpDesc &desc, const void *props, Location loc) {
  // There is no operation to ask here, only a record and a location, so the operation's name is
  // put into the message by hand.
  for (unsigned i = 0; i < desc.numFields; ++i)
    if (desc.fields[i].presence == Presence::Required && !fieldOf(props, i))
      return emitError(loc) << "'" << desc.opName << "' op requires attribute '"
                            << desc.fields[i].name << "'";
  // The constraints report behind the operation's prefix, at the location. Kinds that the
  // field type already fixes (enumerations, ranges: the fields with a stripped positional
  // form) are not tested; an enumeration value without a keyword is verification's refusal.
  auto locError = [&] {
    // The diagnostic is kept in a local so that the prefix goes in first. It is then returned
    // still open, and the constraint appends its own text.
    InFlightDiagnostic d = emitError(loc);
    d << "'" << desc.opName << "' op ";
    return d;
  };
  for (unsigned n = 0; n < desc.numFields; ++n) {
    // Maps a definition position to a field index. With an order of {2, 0, 1}, field 2 is tested
    // first, so it is also the first to be reported.
    unsigned i = desc.definitionOrder[n];
    const FieldDesc &f = desc.fields[i];
    if (f.kind->parseWithFallback)
      continue;
    if (failed(f.constraint(fieldOf(props, i), f.name, locError)))
      return zelk::failure();
  }
  return zelk::success();
}

//===----------------------------------------------------------------------===//
// Properties
//===----------------------------------------------------------------------===//

zelk::LogicalResult setPropertiesFromAttr(const OpDesc &desc, void *props, Attribute attr,
                                          ErrorFn emitError) {
  // A null attribute is refused in the same way as one of another class.
  DictionaryAttr dict = dyn_cast_or_null<DictionaryAttr>(attr);
  if (!dict) {
    // The sink may be null, as it is when `convertBuilderAttributes` starts the conversion, so it
    // is tested before each call.
    if (emitError)
      emitError() << "expected DictionaryAttr to set properties";
    return zelk::failure();
  }
  for (unsigned i = 0; i < desc.numFields; ++i) {
    const FieldDesc &f = desc.fields[i];
    // The lookup goes from fields to entries, so entries under other names are ignored and a field
    // without an entry keeps its current value.
    Attribute entry = dict.get(f.name);
    if (!entry)
      continue;
    if (!ofKind(f, entry)) {
      if (emitError)
        emitError() << "Invalid attribute `" << f.name << "` in property conversion: " << entry;
      // Fields before this one have already been overwritten, so after a failure the record may be
      // partly updated.
      return zelk::failure();
    }
    fieldOf(props, i) = entry;
  }
  return zelk::success();
}

Attribute getPropertiesAsAttr(const OpDesc &desc, VYRAContext *ctx, const void *props) {
  Builder b(ctx);
  zelk::SmallVector<NamedAttribute, 8> entries;
  for (unsigned i = 0; i < desc.numFields; ++i)
    if (Attribute a = fieldOf(props, i))
      entries.push_back(b.getNamedAttr(desc.fields[i].name, a));
  // A record with no field set gives a null attribute, not an empty dictionary.
  if (entries.empty())
    return Attribute();
  return b.getDictionaryAttr(entries);
}

zelk::hash_code computePropertiesHash(const OpDesc &desc, const void *props) {
  // The handles by identity, a null field included, combined in field order.
  zelk::SmallVector<const void *, 16> handles;
  // Pushing null handles too keeps each field at its own position, so one attribute set in field 0
  // and the same one set in field 1 give different input to the hash.
  for (unsigned i = 0; i < desc.numFields; ++i)
    handles.push_back(fieldOf(props, i).getAsOpaquePointer());
  return zelk::hash_combine_range(handles.begin(), handles.end());
}

// There are two kinds of "nothing": `nullopt` means the class has no such attribute, while an
// engaged optional holding a null attribute means the field exists but is unset.
std::optional<Attribute> getInherentAttr(const OpDesc &desc, const void *props,
                                         zelk::StringRef name) {
  for (unsigned i = 0; i < desc.numFields; ++i)
    if (desc.fields[i].name == name)
      return fieldOf(props, i);
  return std::nullopt;
}

// An unknown name changes nothing and is not reported. Passing a null value is the way to remove
// an attribute.
void setInherentAttr(const OpDesc &desc, void *props, zelk::StringRef name, Attribute value) {
  for (unsigned i = 0; i < desc.numFields; ++i)
    if (desc.fields[i].name == name) {
      // A value of the wrong kind clears the field.
      fieldOf(props, i) = value && ofKind(desc.fields[i], value) ? value : Attribute();
      return;
    }
}

void populateInherentAttrs(const OpDesc &desc, VYRAContext *ctx, const void *props,
                           NamedAttrList &attrs) {
  for (unsigned i = 0; i < desc.numFields; ++i)
    if (Attribute a = fieldOf(props, i))
      attrs.push_back(NamedAttribute(StringAttr::get(ctx, desc.fields[i].name), a));
}

zelk::LogicalResult verifyInherentAttrs(const OpDesc &desc, OperationName name,
                                        NamedAttrList &attrs, ErrorFn emitError) {
  // The interned names are matched to fields by index alone, so their registered order must equal
  // the order of `fields`. Otherwise an attribute would be tested against another field's
  // constraint. Fields beyond the interned list are looked up by text.
  zelk::ArrayRef<StringAttr> interned = name.getAttributeNames();
  for (unsigned i = 0; i < desc.numFields; ++i) {
    const FieldDesc &f = desc.fields[i];
    // The registered names are interned in field order.
    Attribute a = i < interned.size() ? attrs.get(interned[i]) : attrs.get(f.name);
    // Absent attributes are skipped even when required; presence is left to `verifyInvariants` and
    // `verifyAdaptor`.
    if (a && failed(f.constraint(a, f.name, emitError)))
      return zelk::failure();
  }
  return zelk::success();
}

void populateDefaultProperties(const OpDesc &desc, VYRAContext *ctx, void *props) {
  for (unsigned n = 0; n < desc.numFields; ++n) {
    unsigned i = desc.definitionOrder[n];
    const FieldDesc &f = desc.fields[i];
    // Only absent fields are filled, so values already set survive and a second call changes
    // nothing.
    if (f.presence == Presence::Default && !fieldOf(props, i))
      fieldOf(props, i) = f.makeDefault(ctx);
  }
}

zelk::LogicalResult readProperties(const OpDesc &desc, DialectBytecodeReader &reader,
                                   OperationState &state) {
  return readProperties(desc, reader, desc.stateProperties(state));
}

zelk::LogicalResult readProperties(const OpDesc &desc, DialectBytecodeReader &reader, void *props) {
  // The stream carries no field names. The order of the fields and the choice between plain and
  // optional reads must mirror `writeProperties`, or every later attribute would be read into the
  // wrong field.
  for (unsigned i = 0; i < desc.numFields; ++i) {
    const FieldDesc &f = desc.fields[i];
    Attribute a;
    if (f.presence == Presence::Required) {
      if (failed(reader.readAttribute(a)))
        return zelk::failure();
    } else {
      if (failed(reader.readOptionalAttribute(a)))
        return zelk::failure();
      // An absent entry leaves the field untouched instead of clearing it, which is why the record
      // has to start out all absent. Default values are not filled in here either.
      if (!a)
        continue;
    }
    if (!ofKind(f, a)) {
      // The refused attribute is not stored, but fields read earlier keep their values.
      fieldOf(props, i) = Attribute();
      return reader.emitError() << "expected " << f.kind->qualifiedName << ", but got: " << a;
    }
    fieldOf(props, i) = a;
  }
  return zelk::success();
}

void writeProperties(const OpDesc &desc, const void *props, DialectBytecodeWriter &writer) {
  for (unsigned i = 0; i < desc.numFields; ++i) {
    Attribute a = fieldOf(props, i);
    // Presence decides the encoding, so changing a field between required and optional changes the
    // bytecode format. Default-valued fields are written as optional ones.
    if (desc.fields[i].presence == Presence::Required)
      writer.writeAttribute(a);
    else
      writer.writeOptionalAttribute(a);
  }
}

zelk::LogicalResult setEmptyPropertiesFromAttr(Attribute attr, ErrorFn emitError) {
  if (isa_and_nonnull<DictionaryAttr>(attr))
    return zelk::success();
  if (emitError)
    emitError() << "expected DictionaryAttr to set properties";
  return zelk::failure();
}

zelk::hash_code computeEmptyPropertiesHash() { return zelk::hash_combine(); }

void convertBuilderAttributes(const OpDesc &desc, OperationState &state) {
  // Fetching the record first creates it in the state if needed, so the conversion below writes
  // into the storage the new operation is built from.
  void *props = desc.stateProperties(state);
  DictionaryAttr dict = state.attributes.getDictionary(state.getContext());
  // No diagnostic sink: a failing conversion reports nothing before the stop.
  if (failed(state.name.setOpPropertiesFromAttr(OpaqueProperties(props), dict, nullptr)))
    zelk::report_fatal_error("Property conversion failed.", true);
}

void getEffects(
    const OpDesc &desc, Operation *op,
    zelk::SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>> &effects) {
  for (unsigned i = 0; i < desc.numEffects; ++i) {
    const EffectDesc &e = desc.effects[i];
    // An effect on an operand the operation lacks is dropped: with one operand, an effect on index
    // 2 adds nothing. This also keeps `getOpOperand` below within range.
    if (e.operand >= op->getNumOperands())
      continue;
    // The cast gives both branches a common pointer type, which the conditional needs because the
    // write and read effects are different classes.
    MemoryEffects::Effect *kind =
        e.write ? static_cast<MemoryEffects::Effect *>(MemoryEffects::Write::get())
                : MemoryEffects::Read::get();
    effects.push_back(SideEffects::EffectInstance<MemoryEffects::Effect>(
        kind, &op->getOpOperand(e.operand), 0, false, SideEffects::DefaultResource::get()));
  }
}

} // namespace vyra::KORAX::opmodel

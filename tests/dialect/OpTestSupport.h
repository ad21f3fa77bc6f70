// The fixtures of the dialect and operation tests.
//
// DialectTest: a context with the korax dialect loaded (which loads ZELK itself), diagnostics
// collected, makers of types and attributes, and the text of attributes, types and operations.
// OpTest adds a module to build into, values of any type, the message of a verification or of
// an adaptor's check, text and bytecode round trips, the check of an operation's memory effects
// and the operations of a class in a module; OpTestWith loads a test's own dialects too, and
// OpClassTest serves the typed tests over operation classes. Beside them: names for typed tests,
// a bytecode writer and reader that record and replay the attributes of one properties record,
// a module in a context without the korax dialect, and the properties hash from its definition.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "korax/KORAXAttributes.h"
#include "korax/KORAXDialect.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/BuiltinTypes.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/SideEffectInterfaces.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"
#include "zelk/Hashing.h"
#include "zelk/TypeName.h"

namespace korax_test {

using namespace vyra;
using namespace vyra::KORAX;

// The blank-separated words of `text`.
inline std::vector<std::string> words(const char *text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

// A value of type `t`: the result of an unregistered operation put at the builder's insertion
// point.
inline Value makeValue(OpBuilder &builder, Location loc, Type t) {
  OperationState state(loc, "test.value");
  state.addType(t);
  return builder.create(state)->getResult(0);
}

// The generic builder of OpT (result types, operands, named attributes) as a plain function,
// for tables over operation classes.
using GenericCreate = Operation *(*)(OpBuilder &, Location, TypeRange, ValueRange,
                                     zelk::ArrayRef<NamedAttribute>);
template <typename OpT>
Operation *createGeneric(OpBuilder &b, Location l, TypeRange types, ValueRange operands,
                         zelk::ArrayRef<NamedAttribute> attrs) {
  return OpT::create(b, l, types, operands, attrs).getOperation();
}

class DialectTest : public ::testing::Test {
public:
  DialectTest() : dialect(ctx.getOrLoadDialect<KORAXDialect>()), diags(&ctx), builder(&ctx) {}

  Location loc(unsigned line = 1) { return FileLineColLoc::get(&ctx, "test", line, 1); }
  InFlightDiagnostic error() { return vyra::emitError(loc()); }

  /// Parses the full text of one attribute; null on failure (diagnostics in `diags`).
  Attribute parseAttr(zelk::StringRef text) { return vyra::parseAttribute(text, &ctx); }
  Type parseType(zelk::StringRef text) { return vyra::parseType(text, &ctx); }

  static std::string print(Attribute attr) {
    std::string text;
    zelk::raw_string_ostream os(text);
    attr.print(os);
    return text;
  }
  static std::string print(Type type) {
    std::string text;
    zelk::raw_string_ostream os(text);
    type.print(os);
    return text;
  }
  static std::string print(Operation *op, bool generic = false) {
    std::string text;
    zelk::raw_string_ostream os(text);
    op->print(os, OpPrintingFlags().printGenericOpForm(generic));
    os.flush();
    return text;
  }

  const std::vector<std::string> &messages() const { return diags.messages(); }
  // The only message collected, or a note that there were several.
  std::string message() const {
    if (diags.messages().size() == 1)
      return diags.messages()[0];
    return "<" + std::to_string(diags.messages().size()) + " messages: " + diags.joined() + ">";
  }
  /// The collected diagnostics as "error: MESSAGE" lines, then forgets them.
  std::vector<std::string> takeDiags() {
    std::vector<std::string> out = diags.messages();
    diags.clear();
    return out;
  }

  IntegerType i(unsigned width, IntegerType::SignednessSemantics s = IntegerType::Signless) {
    return IntegerType::get(&ctx, width, s);
  }
  VectorType vec(zelk::ArrayRef<int64_t> shape, Type elem, zelk::ArrayRef<bool> scalable = {}) {
    return VectorType::get(shape, elem, scalable);
  }
  Type f16() { return builder.getF16Type(); }
  Type bf16() { return builder.getBF16Type(); }
  Type f32() { return builder.getF32Type(); }
  Type f64() { return builder.getF64Type(); }
  ZELK::ZELKPointerType ptr(unsigned space = 0) { return ZELK::ZELKPointerType::get(&ctx, space); }
  // The literal (unnamed, unpacked) struct of `members`.
  ZELK::ZELKStructType structOf(std::vector<Type> members) {
    return ZELK::ZELKStructType::getLiteral(&ctx, members);
  }

  IntegerAttr int_(unsigned width, int64_t v) { return IntegerAttr::get(i(width), v); }
  StringAttr str(const char *s) { return StringAttr::get(&ctx, s); }
  ArrayAttr array(std::vector<Attribute> elements) { return ArrayAttr::get(&ctx, elements); }
  DictionaryAttr dict(std::vector<NamedAttribute> entries) {
    return DictionaryAttr::get(&ctx, entries);
  }
  NamedAttribute named(const char *name, Attribute v) { return NamedAttribute(str(name), v); }
  ZELK::ConstantRangeAttr range(unsigned width, int64_t lower, int64_t upper) {
    return ZELK::ConstantRangeAttr::get(&ctx, width, lower, upper);
  }
  // An alias scope `id` of the domain "d".
  ZELK::AliasScopeAttr scope(const char *id) {
    return ZELK::AliasScopeAttr::get(&ctx, str(id),
                                     ZELK::AliasScopeDomainAttr::get(&ctx, str("d")));
  }
  // A TBAA tag of the type "int" under the root "r".
  ZELK::TBAATagAttr tag() {
    auto root = ZELK::TBAARootAttr::get(&ctx, str("r"));
    auto desc = ZELK::TBAATypeDescriptorAttr::get(&ctx, str("int"), {ZELK::TBAAMember{root, 0}});
    return ZELK::TBAATagAttr::get(&ctx, desc, desc, 0);
  }

  VYRAContext ctx;
  KORAXDialect *dialect;
  DiagnosticCollector diags;
  OpBuilder builder;
};

class OpTest : public DialectTest {
protected:
  OpTest() {
    ctx.allowUnregisteredDialects();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
  }
  ~OpTest() override { module->destroy(); }

  Value value(Type t) { return makeValue(builder, loc(), t); }
  // The types that `texts` spell, in order.
  std::vector<Type> parseTypes(zelk::ArrayRef<const char *> texts) {
    std::vector<Type> out;
    for (const char *t : texts)
      out.push_back(parseType(t));
    return out;
  }
  // An operation made by a generic builder from values of `operands`, with the one result `res`.
  Operation *makeGeneric(GenericCreate create, zelk::ArrayRef<Type> operands, Type res,
                         zelk::ArrayRef<NamedAttribute> attrs) {
    std::vector<Value> values;
    for (Type t : operands)
      values.push_back(value(t));
    Type types[] = {res};
    return create(builder, loc(), TypeRange(types), ValueRange(values), attrs);
  }

  // "" when the check passed and reported nothing, else the one message it reported.
  std::string checkMessage(zelk::LogicalResult result) const {
    if (succeeded(result))
      return messages().empty() ? "" : "<success with " + message() + ">";
    return message();
  }
  // The message of the verification of `op` ("" when it verifies).
  std::string verifyMessage(Operation *op) {
    diags.clear();
    return checkMessage(vyra::verify(op));
  }
  // The message of an adaptor's check ("" when it passes).
  template <typename Adaptor> std::string adaptorMessage(Adaptor adaptor) {
    diags.clear();
    return checkMessage(adaptor.verify(loc()));
  }
  // The message of a failed check of an operation named `opName`.
  static std::string opError(zelk::StringRef opName, const std::string &text) {
    return "error: '" + opName.str() + "' op " + text;
  }
  static std::vector<zelk::StringRef> names(zelk::ArrayRef<zelk::StringRef> list) {
    return std::vector<zelk::StringRef>(list.begin(), list.end());
  }

  // The module printed and parsed back; null (with the diagnostics collected) on failure.
  OwningOpRef<ModuleOp> reparse(bool generic = false) {
    return parseSourceString(print(module, generic), &ctx);
  }
  // Writes `op` as bytecode into `bytes`.
  static zelk::LogicalResult writeBytecode(Operation *op, std::string &bytes) {
    zelk::raw_string_ostream os(bytes);
    zelk::LogicalResult result = writeBytecodeToFile(op, os);
    os.flush();
    return result;
  }
  zelk::LogicalResult writeBytecode() {
    std::string bytes;
    return writeBytecode(module, bytes);
  }
  // `m` (by default the module) written as bytecode and read back; null on failure.
  OwningOpRef<ModuleOp> bytecodeRoundTrip(ModuleOp m) {
    std::string bytes;
    if (failed(writeBytecode(m, bytes)))
      return {};
    return readBytecodeFile(bytes, &ctx);
  }
  OwningOpRef<ModuleOp> bytecodeRoundTrip() { return bytecodeRoundTrip(module); }
  // The text of the module after writing it as bytecode and reading it back ("" on failure).
  std::string bytecodeText() {
    OwningOpRef<ModuleOp> back = bytecodeRoundTrip();
    return back ? print(back.get()) : "";
  }

  // Checks the memory effects that `op` appends to a list against `expected`, as "R1 W1": a
  // read of operand 1, then a write of it. Each is on the operand's slot, of the default
  // resource, at stage 0, not on a full region and without parameters; what the list held
  // before stays in front.
  static void expectEffects(Operation *op, const char *expected) {
    SCOPED_TRACE(std::string("effects \"") + expected + "\"");
    std::vector<std::string> effects = words(expected);
    auto iface = dyn_cast<MemoryEffectOpInterface>(op);
    ASSERT_TRUE(iface);
    zelk::SmallVector<SideEffects::EffectInstance<MemoryEffects::Effect>, 4> list;
    list.push_back(SideEffects::EffectInstance<MemoryEffects::Effect>(MemoryEffects::Free::get()));
    iface.getEffects(list);
    ASSERT_EQ(list.size(), effects.size() + 1);
    EXPECT_EQ(list[0].getEffect(), MemoryEffects::Free::get());
    for (size_t n = 0; n < effects.size(); ++n) {
      const auto &e = list[n + 1];
      unsigned operand = static_cast<unsigned>(std::stoi(effects[n].substr(1)));
      MemoryEffects::Effect *kind =
          effects[n][0] == 'W' ? static_cast<MemoryEffects::Effect *>(MemoryEffects::Write::get())
                               : MemoryEffects::Read::get();
      EXPECT_EQ(e.getEffect(), kind) << effects[n];
      EXPECT_EQ(e.getEffectValue(), &op->getOpOperand(operand)) << effects[n];
      EXPECT_EQ(e.getValue(), op->getOperand(operand));
      EXPECT_EQ(e.getResource(), SideEffects::DefaultResource::get());
      EXPECT_EQ(e.getStage(), 0);
      EXPECT_FALSE(e.getEffectOnFullRegion());
      EXPECT_FALSE(e.getParameters());
    }
  }

  // The classes of `ids` in the order the context registered them.
  std::vector<TypeID> registeredOrder(zelk::ArrayRef<TypeID> ids) const {
    std::vector<TypeID> seen;
    for (OperationName name : ctx.getRegisteredOperations())
      for (TypeID id : ids)
        if (name.getTypeID() == id)
          seen.push_back(id);
    return seen;
  }

  // The operations of class OpT in a module, in order.
  template <typename OpT> static std::vector<OpT> all(ModuleOp m) {
    std::vector<OpT> found;
    m->walk([&](Operation *op) {
      if (auto o = dyn_cast<OpT>(op))
        found.push_back(o);
    });
    return found;
  }
  // The first operation of class OpT in a module (null when there is none).
  template <typename OpT> static OpT first(ModuleOp m) {
    std::vector<OpT> found = all<OpT>(m);
    return found.empty() ? OpT() : found[0];
  }

  ModuleOp module;
};

// The operation fixture with the test's own dialects loaded too.
template <typename... Dialects> class OpTestWith : public OpTest {
protected:
  OpTestWith() { (ctx.getOrLoadDialect<Dialects>(), ...); }
};

// The fixture of the typed tests over operation classes (on `Base`, an OpTest).
template <typename OpT, typename Base = OpTest> class OpClassTest : public Base {
protected:
  static std::string name() { return OpT::getOperationName().str(); }
  // The message of a failed check of OpT.
  static std::string prefixed(const std::string &text) {
    return Base::opError(OpT::getOperationName(), text);
  }
};

// A module in a context without the korax dialect (unregistered operations allowed), and a
// builder at the module's end.
struct BareModule {
  BareModule() : builder(&ctx) {
    ctx.allowUnregisteredDialects();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
  }
  ~BareModule() { module->destroy(); }

  Location loc(unsigned line = 1) { return FileLineColLoc::get(&ctx, "bare", line, 1); }
  Value value(Type t) { return makeValue(builder, loc(), t); }

  VYRAContext ctx;
  OpBuilder builder;
  ModuleOp module;
};

// The properties hash from its definition: each handle's identity (0 for null) mixed, the
// mixed words laid end to end little-endian, hashed with XXH3-64, the seed folded in.
inline uint64_t expectedHash(std::initializer_list<Attribute> handles) {
  const uint64_t seed = 0xff51afd7ed558ccdULL;
  std::vector<uint8_t> bytes;
  for (Attribute h : handles) {
    uint64_t x = reinterpret_cast<uintptr_t>(h.getAsOpaquePointer()) ^ seed;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    for (unsigned b = 0; b < 8; ++b)
      bytes.push_back(static_cast<uint8_t>(x >> (8 * b)));
  }
  return zelk::xxh3_64bits(zelk::ArrayRef<uint8_t>(bytes.data(), bytes.size())) ^ seed;
}

// Names typed tests after the operation class ("WaveId" rather than a number).
struct ClassNames {
  template <typename T> static std::string GetName(int) {
    zelk::StringRef name = zelk::getTypeName<T>();
    size_t colon = name.rfind(':');
    return (colon == zelk::StringRef::npos ? name : name.substr(colon + 1)).str();
  }
};

// Records what writeProperties writes.
class RecordingWriter : public DialectBytecodeWriter {
public:
  struct Entry {
    bool optional;
    Attribute attr;
  };
  std::vector<Entry> entries;

  void writeAttribute(Attribute a) override { entries.push_back({false, a}); }
  void writeOptionalAttribute(Attribute a) override { entries.push_back({true, a}); }
  void writeType(Type) override {}
  void writeVarInt(uint64_t) override {}
  void writeSignedVarInt(int64_t) override {}
  void writeOwnedString(zelk::StringRef) override {}
  void writeAPIntWithKnownWidth(const zelk::APInt &) override {}
};

// Replays a sequence of attributes to readProperties; a null entry is an absent optional
// attribute. A required read of a null entry, and any read past the end, fails as a broken
// stream would.
class ReplayReader : public DialectBytecodeReader {
public:
  ReplayReader(VYRAContext *ctx, std::vector<Attribute> attrs, Location loc)
      : ctx_(ctx), attrs_(std::move(attrs)), loc_(loc) {}
  VYRAContext *getContext() const override { return ctx_; }
  InFlightDiagnostic emitError(zelk::StringRef message) const override {
    return vyra::emitError(loc_, message);
  }
  zelk::LogicalResult readAttribute(Attribute &result) override {
    if (pos_ >= attrs_.size() || !attrs_[pos_])
      return emitError("bad attribute in the stream");
    result = attrs_[pos_++];
    return zelk::success();
  }
  zelk::LogicalResult readOptionalAttribute(Attribute &result) override {
    if (pos_ >= attrs_.size())
      return emitError("bad attribute in the stream");
    result = attrs_[pos_++];
    return zelk::success();
  }
  zelk::LogicalResult readType(Type &) override { return zelk::failure(); }
  zelk::LogicalResult readVarInt(uint64_t &) override { return zelk::failure(); }
  zelk::LogicalResult readSignedVarInt(int64_t &) override { return zelk::failure(); }
  zelk::LogicalResult readString(zelk::StringRef &) override { return zelk::failure(); }
  zelk::LogicalResult readAPIntWithKnownWidth(unsigned, zelk::APInt &) override {
    return zelk::failure();
  }
  size_t consumed() const { return pos_; }

private:
  VYRAContext *ctx_;
  std::vector<Attribute> attrs_;
  Location loc_;
  size_t pos_ = 0;
};

} // namespace korax_test

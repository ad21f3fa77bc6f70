// A fixture for the tests of the identifier and barrier operation families: a context with the
// korax dialect, a function-less module to build into, values of any type, diagnostics
// collected, text and bytecode round trips, and a replaying bytecode reader for properties.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korax/KORAXDialect.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"
#include "zelk/TypeName.h"

namespace syncops {

using namespace vyra;
using namespace vyra::KORAX;

class SyncOpsTest : public ::testing::Test {
protected:
  SyncOpsTest() : builder(&ctx), diags(&ctx) {
    ctx.getOrLoadDialect<KORAXDialect>();
    ctx.allowUnregisteredDialects();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
  }
  ~SyncOpsTest() override { module->destroy(); }

  Location loc(unsigned line = 1) { return FileLineColLoc::get(&ctx, "test", line, 1); }
  // A value of type `t`, the result of an unregistered operation.
  Value value(Type t) {
    OperationState state(loc(), "test.value");
    state.addType(t);
    return builder.create(state)->getResult(0);
  }
  IntegerType i(unsigned width) { return builder.getIntegerType(width); }
  IntegerAttr int_(unsigned width, int64_t v) { return IntegerAttr::get(i(width), v); }
  StringAttr str(const char *s) { return StringAttr::get(&ctx, s); }
  ArrayAttr array(std::vector<Attribute> elements) { return ArrayAttr::get(&ctx, elements); }
  DictionaryAttr dict(std::vector<NamedAttribute> entries) {
    return DictionaryAttr::get(&ctx, entries);
  }
  NamedAttribute named(const char *name, Attribute v) { return NamedAttribute(str(name), v); }
  ZELK::ZELKPointerType ptr(unsigned space) { return ZELK::ZELKPointerType::get(&ctx, space); }
  ZELK::ConstantRangeAttr range(unsigned width, int64_t lower, int64_t upper) {
    return ZELK::ConstantRangeAttr::get(&ctx, width, lower, upper);
  }
  ZELK::AliasScopeAttr scope(const char *id) {
    return ZELK::AliasScopeAttr::get(&ctx, str(id),
                                     ZELK::AliasScopeDomainAttr::get(&ctx, str("d")));
  }
  ZELK::TBAATagAttr tag() {
    auto root = ZELK::TBAARootAttr::get(&ctx, str("r"));
    auto desc = ZELK::TBAATypeDescriptorAttr::get(&ctx, str("long"), {ZELK::TBAAMember{root, 0}});
    return ZELK::TBAATagAttr::get(&ctx, desc, desc, 0);
  }
  InFlightDiagnostic error() { return vyra::emitError(loc()); }

  const std::vector<std::string> &messages() const { return diags.messages(); }
  // The only message collected, or a note that there were several.
  std::string message() const {
    if (diags.messages().size() == 1)
      return diags.messages()[0];
    std::string s = "<";
    s += std::to_string(diags.messages().size());
    s += " messages: ";
    s += diags.joined();
    s += ">";
    return s;
  }
  // Verifies one operation and returns the message of its failure ("" on success).
  std::string verifyMessage(Operation *op) {
    diags.clear();
    if (succeeded(vyra::verify(op)))
      return messages().empty() ? "" : "<success with " + message() + ">";
    return message();
  }
  std::string print(Operation *op, bool generic = false) {
    std::string text;
    zelk::raw_string_ostream os(text);
    op->print(os, OpPrintingFlags().printGenericOpForm(generic));
    os.flush();
    return text;
  }
  // The module's text after writing it as bytecode and reading it back ("" on failure).
  std::string bytecodeRoundTrip() {
    std::string buffer;
    zelk::raw_string_ostream os(buffer);
    if (failed(writeBytecodeToFile(module, os)))
      return "";
    os.flush();
    OwningOpRef<ModuleOp> back = readBytecodeFile(buffer, &ctx);
    return back ? print(back.get()) : "";
  }

  VYRAContext ctx;
  OpBuilder builder;
  DiagnosticCollector diags;
  ModuleOp module;
};

// Names typed tests after the operation class ("WaveId" rather than a number).
struct ClassNames {
  template <typename T> static std::string GetName(int) {
    zelk::StringRef name = zelk::getTypeName<T>();
    size_t colon = name.rfind(':');
    return (colon == zelk::StringRef::npos ? name : name.substr(colon + 1)).str();
  }
};

// Replays attributes to readProperties; a null entry is an absent optional attribute.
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

} // namespace syncops

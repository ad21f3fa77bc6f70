// A fixture for the tests of the operation model: a context with the korax and kxtest dialects,
// a module to build into, values of any type, diagnostics collected, and a bytecode writer and
// reader that record and replay the attributes of one properties record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestOps.h"
#include "korax/KORAXDialect.h"
#include "korax/MathOps.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/VYRAContext.h"

namespace kxtest {

using namespace vyra;
using namespace vyra::KORAX;

class OpModelTest : public ::testing::Test {
protected:
  OpModelTest() : builder(&ctx), diags(&ctx) {
    ctx.getOrLoadDialect<KORAXDialect>();
    ctx.getOrLoadDialect<KxTestDialect>();
    ctx.allowUnregisteredDialects();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
  }
  ~OpModelTest() override { module->destroy(); }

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
  ZELK::ZELKPointerType ptr(unsigned space) { return ZELK::ZELKPointerType::get(&ctx, space); }
  const std::vector<std::string> &messages() const { return diags.messages(); }
  // The only message collected, or a note that there were several.
  std::string message() const {
    if (diags.messages().size() == 1)
      return diags.messages()[0];
    return "<" + std::to_string(diags.messages().size()) + " messages: " + diags.joined() + ">";
  }
  std::string print(Operation *op) {
    std::string text;
    zelk::raw_string_ostream os(text);
    op->print(os);
    os.flush();
    return text;
  }

  VYRAContext ctx;
  OpBuilder builder;
  DiagnosticCollector diags;
  ModuleOp module;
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
// attribute, and a required read of one fails as a broken stream would.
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

} // namespace kxtest

// Fixture of the tests of the wait, scheduling, barrier and cross-lane operation classes: a
// context with the korax dialect, a module to build into, values of any type,
// collected diagnostics, and a bytecode writer and reader that record and replay the attributes
// of one properties record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korax/KORAXDialect.h"
#include "korax/OpSupport.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"

namespace lanesync {

using namespace vyra;
using namespace vyra::KORAX;

class LaneSyncTest : public ::testing::Test {
protected:
  LaneSyncTest() : builder(&ctx), diags(&ctx) {
    ctx.getOrLoadDialect<KORAXDialect>();
    ctx.allowUnregisteredDialects();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
  }
  ~LaneSyncTest() override { module->destroy(); }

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
  Type f32() { return builder.getF32Type(); }
  Type f16() { return builder.getF16Type(); }
  ZELK::ZELKPointerType ptr(unsigned space) { return ZELK::ZELKPointerType::get(&ctx, space); }
  ZELK::ZELKStructType pairOf(std::vector<Type> members) {
    return ZELK::ZELKStructType::getLiteral(&ctx, members);
  }
  DictionaryAttr dict(std::vector<NamedAttribute> entries) {
    return DictionaryAttr::get(&ctx, entries);
  }
  NamedAttribute named(const char *name, Attribute v) { return NamedAttribute(str(name), v); }
  InFlightDiagnostic error() { return vyra::emitError(loc()); }

  // The only message collected, or a note that there were several.
  std::string message() const {
    if (diags.messages().size() == 1)
      return diags.messages()[0];
    return "<" + std::to_string(diags.messages().size()) + " messages: " + diags.joined() + ">";
  }
  // "verified", or the one message verification reported.
  std::string verifyMessage(Operation *op) {
    diags.clear();
    if (succeeded(verify(op)))
      return "verified";
    return message();
  }
  // "verified", or the one message an adaptor check reported.
  template <typename Adaptor> std::string adaptorMessage(Adaptor adaptor) {
    diags.clear();
    if (succeeded(adaptor.verify(loc())))
      return "verified";
    return message();
  }
  static std::vector<zelk::StringRef> names(zelk::ArrayRef<zelk::StringRef> list) {
    return std::vector<zelk::StringRef>(list.begin(), list.end());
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

// Replays a sequence of attributes to readProperties; reading past the end fails as a broken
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

} // namespace lanesync

// The verifier: trait checks in order with the first failure stopping, then dialect attributes,
// then nested operations; unregistered operations; purity queries.
#include <gtest/gtest.h>

#include "vyra/IR/Verifier.h"

#include "CoreTestDialect.h"

using namespace vyra;
using namespace coretest;

namespace {

class CoreVerifier : public ::testing::Test {
protected:
  CoreVerifier() : b(&ctx), diags(&ctx) {
    ctx.getOrLoadDialect<CoreTestDialect>();
    module = ModuleOp::create(b.getUnknownLoc());
    b.setInsertionPointToEnd(module.getBody());
    ctx.allowUnregisteredDialects();
    OperationState s(b.getUnknownLoc(), "test.value");
    s.addTypes({b.getF32Type(), b.getI32Type()});
    Operation *def = b.create(s);
    f = def->getResult(0);
    i = def->getResult(1);
    ctx.allowUnregisteredDialects(false);
  }
  ~CoreVerifier() override { module->erase(); }

  // Verifies `op` alone (it is not in the module) and returns the messages.
  std::vector<std::string> verifyAlone(Operation *op) {
    diags.clear();
    bool ok = succeeded(verify(op));
    EXPECT_EQ(ok, diags.messages().empty());
    op->destroy();
    return diags.messages();
  }

  VYRAContext ctx;
  OpBuilder b;
  DiagnosticCollector diags;
  ModuleOp module;
  Value f, i;
};

struct TraitCase {
  unsigned regions;
  unsigned results;
  bool twoOperands;
  bool intOperand;
  const char *message; // nullptr: verifies
};

// "ctest.cos" lists ZeroRegions, OneResult, ZeroSuccessors, OneOperand, OpInvariants: each case
// breaks several checks and only the first in that order is reported.
TEST_F(CoreVerifier, TraitChecksRunInOrderAndStopAtTheFirstFailure) {
  const TraitCase cases[] = {
      {0, 1, false, false, nullptr},
      {1, 0, true, true, "error: 'ctest.cos' op requires zero regions"},
      {0, 2, true, true, "error: 'ctest.cos' op requires one result"},
      {0, 0, false, false, "error: 'ctest.cos' op requires one result"},
      {0, 1, true, true, "error: 'ctest.cos' op requires one operand"},
      {0, 1, false, true, "error: 'ctest.cos' op operand #0 must be f32, but got i32"},
  };
  for (const TraitCase &c : cases) {
    std::vector<Value> operands{c.intOperand ? i : f};
    if (c.twoOperands)
      operands.push_back(f);
    std::vector<Type> results(c.results, b.getF32Type());
    std::vector<std::string> got =
        verifyAlone(makeOp(&ctx, "ctest.cos", operands, results, c.regions));
    if (!c.message)
      EXPECT_TRUE(got.empty());
    else
      EXPECT_EQ(got, std::vector<std::string>{c.message});
  }
}

TEST_F(CoreVerifier, CountMessages) {
  EXPECT_EQ(verifyAlone(makeOp(&ctx, "ctest.prop", {f}, {b.getF32Type()})),
            std::vector<std::string>{"error: 'ctest.prop' op requires 2 operands"});
  // With the operands right, the generated check sees the missing attribute.
  EXPECT_EQ(verifyAlone(makeOp(&ctx, "ctest.prop", {f, i}, {b.getF32Type()})),
            std::vector<std::string>{"error: 'ctest.prop' op requires attribute 'alpha'"});
  EXPECT_EQ(verifyAlone(makeOp(&ctx, "ctest.isolated", {}, {}, 0)),
            std::vector<std::string>{"error: 'ctest.isolated' op requires one region"});
  EXPECT_EQ(verifyAlone(makeOp(&ctx, "ctest.isolated", {f}, {}, 1)),
            std::vector<std::string>{"error: 'ctest.isolated' op requires zero operands"});
  EXPECT_EQ(verifyAlone(makeOp(&ctx, "ctest.isolated", {}, {b.getF32Type()}, 1)),
            std::vector<std::string>{"error: 'ctest.isolated' op requires zero results"});
}

// The operation's own checks come before its dialect attributes, which come before the
// operations nested in it.
TEST_F(CoreVerifier, OwnChecksThenDialectAttributesThenRegions) {
  // An isolated op with a nested "ctest.cos" of the block argument.
  auto makeIsolated = [&](bool extraResult, bool badAttr, Type argType) {
    Operation *op =
        makeOp(&ctx, "ctest.isolated", {},
               extraResult ? std::vector<Type>{b.getF32Type()} : std::vector<Type>{}, 1);
    if (badAttr)
      op->setDiscardableAttr("ctest.bad", b.getUnitAttr());
    op->setDiscardableAttr("ctest.fine", b.getUnitAttr());
    op->setDiscardableAttr("other.unknown", b.getUnitAttr()); // no such dialect: not checked
    Block &body = op->getRegion(0).front();
    BlockArgument arg = body.addArgument(argType, b.getUnknownLoc());
    body.push_back(makeOp(&ctx, "ctest.cos", {arg}, {b.getF32Type()}));
    return op;
  };
  Type f32 = b.getF32Type(), i32 = b.getI32Type();
  EXPECT_TRUE(verifyAlone(makeIsolated(false, false, f32)).empty());
  EXPECT_EQ(verifyAlone(makeIsolated(true, true, i32)),
            std::vector<std::string>{"error: 'ctest.isolated' op requires zero results"});
  EXPECT_EQ(verifyAlone(makeIsolated(false, true, i32)),
            std::vector<std::string>{"error: 'ctest.bad' is not allowed"});
  EXPECT_EQ(verifyAlone(makeIsolated(false, false, i32)),
            std::vector<std::string>{"error: 'ctest.cos' op operand #0 must be f32, but got i32"});
}

TEST_F(CoreVerifier, IsolationRefusesValuesFromAbove) {
  Operation *op = makeOp(&ctx, "ctest.isolated", {}, {}, 1);
  op->getRegion(0).front().push_back(makeOp(&ctx, "ctest.cos", {f}, {b.getF32Type()}));
  EXPECT_EQ(verifyAlone(op), std::vector<std::string>{
                                 "error: 'ctest.cos' op using value defined outside the region"});

  // A use two levels down of the outer block's argument lies inside the outer operation but
  // above the inner one: the outer check passes, the inner one refuses it.
  auto makeNested = [&](bool useOuterArg) {
    Operation *outer = makeOp(&ctx, "ctest.isolated", {}, {}, 1);
    Block &outerBody = outer->getRegion(0).front();
    BlockArgument outerArg = outerBody.addArgument(b.getF32Type(), b.getUnknownLoc());
    Operation *inner = makeOp(&ctx, "ctest.isolated", {}, {}, 1);
    outerBody.push_back(inner);
    Block &innerBody = inner->getRegion(0).front();
    BlockArgument innerArg = innerBody.addArgument(b.getF32Type(), b.getUnknownLoc());
    innerBody.push_back(makeOp(&ctx, "ctest.cos", {innerArg}, {b.getF32Type()}));
    innerBody.push_back(
        makeOp(&ctx, "ctest.cos", {useOuterArg ? Value(outerArg) : innerArg}, {b.getF32Type()}));
    return outer;
  };
  EXPECT_TRUE(verifyAlone(makeNested(false)).empty());
  EXPECT_EQ(
      verifyAlone(makeNested(true)),
      std::vector<std::string>{"error: 'ctest.cos' op using value defined outside the region"});
}

TEST_F(CoreVerifier, NestedOperationsAreVerified) {
  Operation *op = makeOp(&ctx, "ctest.isolated", {}, {}, 1);
  Block &body = op->getRegion(0).front();
  BlockArgument arg = body.addArgument(b.getI32Type(), b.getUnknownLoc());
  body.push_back(makeOp(&ctx, "ctest.cos", {arg}, {b.getF32Type()}));
  body.push_back(makeOp(&ctx, "ctest.cos", {arg}, {}));
  // The first failing nested operation stops the verification.
  EXPECT_EQ(verifyAlone(op),
            std::vector<std::string>{"error: 'ctest.cos' op operand #0 must be f32, but got i32"});
}

TEST_F(CoreVerifier, UnregisteredOperationsNeedPermission) {
  Operation *op = makeOp(&ctx, "foo.bar");
  diags.clear();
  EXPECT_TRUE(failed(verify(op)));
  EXPECT_EQ(diags.messages(),
            std::vector<std::string>{"error: 'foo.bar' op is unregistered, and unregistered "
                                     "operations are not allowed here"});
  ctx.allowUnregisteredDialects();
  diags.clear();
  EXPECT_TRUE(succeeded(verify(op)));
  // Its dialect attributes are still checked.
  op->setDiscardableAttr("ctest.bad", b.getUnitAttr());
  EXPECT_TRUE(failed(verify(op)));
  op->destroy();
}

TEST_F(CoreVerifier, ModuleVerifiesItsContents) {
  ctx.allowUnregisteredDialects(); // for the value-defining op
  EXPECT_TRUE(succeeded(verify(module)));
  OperationState s(b.getUnknownLoc(), "ctest.cos");
  s.addOperands({i});
  s.addType(b.getF32Type());
  b.create(s);
  EXPECT_TRUE(failed(verify(module)));
}

TEST_F(CoreVerifier, PurityQueries) {
  Operation *pure = makeOp(&ctx, "ctest.pure");
  Operation *read = makeOp(&ctx, "ctest.read");
  Operation *plain = makeOp(&ctx, "ctest.cos", {f}, {b.getF32Type()});
  Operation *unknown = makeOp(&ctx, "foo.bar");
  EXPECT_TRUE(isMemoryEffectFree(pure));
  EXPECT_TRUE(isPure(pure));
  EXPECT_FALSE(isMemoryEffectFree(read));
  EXPECT_FALSE(isPure(read));
  zelk::SmallVector<MemoryEffects::EffectInstance, 2> effects;
  MemoryEffectOpInterface(read).getEffects(effects);
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_TRUE(effects[0].getEffect()->isa<MemoryEffects::Read>());
  // No interface: unknown effects, not pure.
  EXPECT_FALSE(isMemoryEffectFree(plain));
  EXPECT_FALSE(isPure(unknown));
  EXPECT_EQ(ConditionallySpeculatable(pure).getSpeculatability(),
            Speculation::Speculatability::Speculatable);
  EXPECT_FALSE(ConditionallySpeculatable(plain));
  for (Operation *op : {pure, read, plain, unknown})
    op->destroy();
}

} // namespace

namespace {
// A null element inside a discardable attribute has no text form: such an operation must not
// verify, so that every verified operation prints text that parses back.
TEST(VerifierNulls, NullInsideDiscardableAttributeFails) {
  vyra::VYRAContext ctx;
  ctx.allowUnregisteredDialects();
  vyra::DiagnosticCollector diags(&ctx);
  vyra::OperationState state(vyra::UnknownLoc::get(&ctx), "foo.bar");
  vyra::Attribute elements[] = {vyra::UnitAttr::get(&ctx), vyra::Attribute()};
  vyra::Attribute nested = vyra::ArrayAttr::get(&ctx, elements);
  state.addAttribute("holes", vyra::DictionaryAttr::get(
                                  &ctx, {vyra::NamedAttribute(vyra::StringAttr::get(&ctx, "k"),
                                                              nested)}));
  vyra::Operation *op = vyra::Operation::create(state);
  EXPECT_TRUE(zelk::failed(vyra::verify(op)));
  ASSERT_EQ(diags.messages().size(), 1u);
  EXPECT_EQ(diags.messages()[0], "error: 'foo.bar' op attribute 'holes' holds a null attribute");
  op->destroy();
}
} // namespace

// The family that docs/op-definitions.md adds: its definition file and one line in
// tests/CMakeLists.txt give a registered class, a public header and its source.
#include "OpTestSupport.h"
#include "TestOps.h"

#include "korax/SampleOps.h"

namespace korax_test {
namespace {

using SampleFamilyTest = OpTestWith<KxTestDialect>;

TEST_F(SampleFamilyTest, RegistersAndRoundTrips) {
  EXPECT_TRUE(OperationName(KxSampleAddOp::getOperationName(), &ctx).isRegistered());
  Value lhs = value(i(32)), rhs = value(i(32));
  KxSampleAddOp op = KxSampleAddOp::create(builder, loc(), i(32), lhs, rhs, true);
  ASSERT_TRUE(op);
  EXPECT_TRUE(op.getClamp());
  EXPECT_EQ(verifyMessage(op), "");
  std::string text = print(module);
  EXPECT_NE(text.find("kxtest.sample.add %0, %1 {clamp = true} : i32"), std::string::npos) << text;
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back);
  EXPECT_EQ(print(back.get()), text);
  EXPECT_EQ(bytecodeText(), text);
  // The default stays out of the text and comes back on parsing.
  op.setClamp(false);
  EXPECT_EQ(print(op), "%2 = kxtest.sample.add %0, %1 : i32");
}

} // namespace
} // namespace korax_test

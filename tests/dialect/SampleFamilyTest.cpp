// The family that docs/op-definitions.md adds: its definition file and one line in
// tests/CMakeLists.txt give a registered class, a public header and its source; Sample.cpp adds
// the bodies of its own builders, which the docs show.
#include <fstream>
#include <sstream>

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

// One builder sets the state's operands, result type and properties record, the other forwards
// to a generated build.
TEST_F(SampleFamilyTest, BuildsThroughItsOwnBuilders) {
  Value x = value(i(32)), y = value(i(32));
  KxSampleAddOp sum = KxSampleAddOp::create(builder, loc(), x, y);
  KxSampleAddOp twice = KxSampleAddOp::create(builder, loc(), x);
  ASSERT_TRUE(sum && twice);
  EXPECT_EQ(verifyMessage(sum), "");
  EXPECT_EQ(verifyMessage(twice), "");
  EXPECT_EQ(print(sum), "%2 = kxtest.sample.add %0, %1 {clamp = true} : i32");
  EXPECT_EQ(print(twice), "%3 = kxtest.sample.add %0, %0 : i32");
}

std::string fileText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The docs show the builders' bodies as Sample.cpp has them, so that what they show compiles.
TEST(SampleFamilyDocsTest, ShowTheBuildersBodiesAsTheSourceHasThem) {
  std::string docs = fileText(KORAX_SOURCE_DIR "/docs/op-definitions.md");
  size_t at = docs.find("```cpp\n// The clamped sum of x and y");
  ASSERT_NE(at, std::string::npos) << "no example of a builder's body in the docs";
  at += 7;
  std::string shown = docs.substr(at, docs.find("```", at) - at);
  EXPECT_NE(fileText(KORAX_SOURCE_DIR "/tests/dialect/Sample.cpp").find(shown), std::string::npos)
      << shown;
}

} // namespace
} // namespace korax_test

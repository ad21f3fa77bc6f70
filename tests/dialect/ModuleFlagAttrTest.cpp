// The buffer out-of-bounds module-flag attributes: text form and module-flag interface answers.

#include "OpTestSupport.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// Each row is taken from text to attribute, back to text, and then through the interface. The key
// depends on the attribute kind (buffer or tbuffer), while the value depends on the mode alone.
TEST_F(DialectTest, ModuleFlagAttrsAnswerTheInterface) {
  struct Case {
    const char *text;
    const char *key;
    BufferOOBMode mode;
  };
  const Case cases[] = {
      {"#korax.buffer_oob_mode_flag<strict>", "korax.buffer.oob.mode", BufferOOBMode::strict},
      {"#korax.tbuffer_oob_mode_flag<relaxed>", "korax.tbuffer.oob.mode", BufferOOBMode::relaxed},
      {"#korax.buffer_oob_mode_flag<any>", "korax.buffer.oob.mode", BufferOOBMode::any},
  };
  for (const Case &c : cases) {
    Attribute attr = parseAttr(c.text);
    ASSERT_TRUE(attr) << c.text;
    EXPECT_EQ(print(attr), c.text);
    // Building the interface from an attribute that does not implement it gives a null handle, so
    // the assertion below is the test that the interface is attached.
    ZELK::ModuleFlagAttrInterface flag(attr);
    ASSERT_TRUE(flag) << c.text;
    EXPECT_EQ(flag.getModuleFlagKey(), StringAttr::get(&ctx, c.key));
    EXPECT_EQ(flag.getModuleFlagBehavior(), ZELK::ModuleFlagBehavior::Max);
    // The number is pinned as well as the name because it is what LLVM module flags store: 7
    // stands for Max, which keeps the larger value when modules are linked.
    EXPECT_EQ(static_cast<uint32_t>(flag.getModuleFlagBehavior()), 7u);
    EXPECT_EQ(flag.getModuleFlagValue(), Attribute(BufferOOBModeAttr::get(&ctx, c.mode)));
  }
  // Reading valid text must leave no diagnostics behind, not even beside a usable attribute.
  EXPECT_TRUE(takeDiags().empty());
}

// The mode may be written as a string or as a bare keyword. Both give the same uniqued attribute,
// so the quotes are gone when it is printed.
TEST_F(DialectTest, ModuleFlagAttrsAcceptAQuotedMode) {
  Attribute attr = parseAttr("#korax.tbuffer_oob_mode_flag<\"any\">");
  ASSERT_TRUE(attr);
  EXPECT_EQ(attr, Attribute(TBufferOOBModeModuleFlagAttr::get(&ctx, BufferOOBMode::any)));
  EXPECT_EQ(print(attr), "#korax.tbuffer_oob_mode_flag<any>");
}

TEST_F(DialectTest, ModuleFlagAttrParseErrors) {
  // Without the opening angle bracket the parser stops before it reaches the mode. That leaves a
  // single syntax error, without the "failed to parse" message about the parameter that the cases
  // below add.
  EXPECT_FALSE(parseAttr("#korax.buffer_oob_mode_flag strict"));
  std::vector<std::string> missingLess = takeDiags();
  ASSERT_EQ(missingLess.size(), 1u);
  EXPECT_EQ(missingLess[0].find("failed to parse"), std::string::npos) << missingLess[0];

  // Both attribute kinds read the same enum, so the first diagnostic is shared. The second one
  // comes from the attribute's own parser and names its class.
  const char *expectedMode =
      "error: expected one of [any, relaxed, strict] for KORAX buffer out-of-bounds mode, got: "
      "bogus";
  EXPECT_FALSE(parseAttr("#korax.buffer_oob_mode_flag<bogus>"));
  EXPECT_EQ(takeDiags(),
            (std::vector<std::string>{expectedMode,
                                      "error: failed to parse KORAX_BufferOOBModeModuleFlagAttr "
                                      "parameter 'value' which is to be a "
                                      "`::vyra::KORAX::BufferOOBMode`"}));
  EXPECT_FALSE(parseAttr("#korax.tbuffer_oob_mode_flag<bogus>"));
  EXPECT_EQ(takeDiags(),
            (std::vector<std::string>{expectedMode,
                                      "error: failed to parse KORAX_TBufferOOBModeModuleFlagAttr "
                                      "parameter 'value' which is to be a "
                                      "`::vyra::KORAX::BufferOOBMode`"}));
}

// Attributes are uniqued per kind: equal modes give equal attributes within one kind, but a buffer
// flag, a tbuffer flag and the plain mode attribute stay different even when all hold strict.
TEST_F(DialectTest, ModuleFlagAttrsAreDistinctKinds) {
  auto flag = BufferOOBModeModuleFlagAttr::get(&ctx, BufferOOBMode::strict);
  EXPECT_EQ(flag, BufferOOBModeModuleFlagAttr::get(&ctx, BufferOOBMode::strict));
  EXPECT_NE(Attribute(flag),
            Attribute(TBufferOOBModeModuleFlagAttr::get(&ctx, BufferOOBMode::strict)));
  EXPECT_NE(Attribute(flag), Attribute(BufferOOBModeAttr::get(&ctx, BufferOOBMode::strict)));
  EXPECT_EQ(flag.getModuleFlagValue(),
            Attribute(BufferOOBModeAttr::get(&ctx, BufferOOBMode::strict)));
  EXPECT_EQ(flag.getValue(), BufferOOBMode::strict);
  // `get` stores any value; such a mode prints without a keyword.
  auto odd = TBufferOOBModeModuleFlagAttr::get(&ctx, static_cast<BufferOOBMode>(9));
  EXPECT_EQ(static_cast<uint32_t>(odd.getValue()), 9u);
  EXPECT_EQ(print(odd), "#korax.tbuffer_oob_mode_flag<>");
}

} // namespace
} // namespace korax_test

// Inputs built to make the parser, printer or verifier do too much work: wide integers, long
// literals. Each input is generated here, small, and must end with a diagnostic or print text
// that reads back as the same attribute.
#include "TextTestUtils.h"

namespace vyra::test {
namespace {

class HostileInput : public TextTest {};

TEST_F(HostileInput, WideIntegersPrintDecimalThenHexadecimalAndReadBack) {
  std::string f1024(1024, 'F'), z1024(1024, '0');
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      // 4096 active bits: still decimal (2^4096 - 1 has 1234 digits: 104438888141...403154190335).
      {"0x" + f1024 + " : ui5000", ""},
      // 4097 active bits: hexadecimal, a negative value with its sign.
      {"0x1" + z1024 + " : ui5000", "0x1" + z1024 + " : ui5000"},
      {"-0x1" + z1024 + " : si5000", "-0x1" + z1024 + " : si5000"},
      // A signless pattern prints as a signed value.
      {"0x" + std::string(1250, 'F') + " : i5000", "-1 : i5000"},
      {"0x7" + std::string(2999, 'F') + " : i16777216",
       "0x7" + std::string(2999, 'F') + " : i16777216"},
  };
  for (const Case &c : cases) {
    Attribute a = attr(c.in);
    ASSERT_TRUE(a) << c.in.substr(0, 40) << ": " << diags.joined();
    std::string printed = str(a);
    if (c.out.empty()) {
      EXPECT_EQ(printed.find("0x"), std::string::npos);
      EXPECT_EQ(printed.size(), 1234 + 9u);
      EXPECT_EQ(printed.substr(0, 12), "104438888141");
      EXPECT_TRUE(zelk::StringRef(printed).ends_with("403154190335 : ui5000")) << printed;
    } else {
      EXPECT_EQ(printed, c.out);
    }
    EXPECT_EQ(attr(printed), a) << printed.substr(0, 40);
  }
}

TEST_F(HostileInput, DecimalIntegerLiteralsHaveALengthLimit) {
  std::string ok = "1" + std::string(99999, '0') + " : i16777216";
  EXPECT_TRUE(attr(ok)) << diags.joined();
  std::string tooLong = "#v = 1" + std::string(100000, '0') + " : i16777216";
  EXPECT_EQ(firstError(tooLong),
            "in.kir:1:6: error: decimal integer literal longer than 100000 digits (write it in "
            "hexadecimal)");
}

} // namespace
} // namespace vyra::test

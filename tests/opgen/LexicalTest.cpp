// The bytes a definition file or the vocabulary rows may hold: a control character (a NUL byte
// among them) ends nothing and is skipped over by nothing, in strings, comments and the bodies
// read later or never; it is refused where it stands, and the text around it reads on.
#include <gtest/gtest.h>

#include <string>

#include "OpGenSupport.h"
#include "VocabularyParser.h"

namespace {

using namespace opgen;

using namespace std::string_literals;

TEST(LexicalTest, ControlCharactersAreRefusedWhereTheyStand) {
  const std::string op = "op A \"korax.a\" {\n  format dict\n}\n";
  struct Case {
    std::string text, expected;
    size_t ops; // the operations read around the refused byte
  };
  const Case cases[] = {
      // Between statements: what follows is read, the second class too.
      {"family T\n" + op + "\0"s + "op B \"korax.b\" {\n  format dict\n}\n",
       "defs.ops:5:1: error: unexpected control character 0x00\n", 2},
      {"family T\n" + op + "\0 op {{{ \"unterminated\n"s,
       "defs.ops:5:1: error: unexpected control character 0x00\n"
       "defs.ops:5:6: error: expected the operation's class name\n",
       1},
      // The last byte of the file, the first.
      {"family T\n" + op + "\0"s, "defs.ops:5:1: error: unexpected control character 0x00\n", 1},
      {"\ffamily T\n" + op, "defs.ops:1:1: error: unexpected control character 0x0c\n", 1},
      // In a comment, a string, an operation's body.
      {"# a\0b\nfamily T\n"s + op, "defs.ops:1:4: error: unexpected control character 0x00\n", 1},
      // The name, read with a blank for the byte, is not reported again as no bare identifier.
      {"family T\nop A \"korax.\0a\" {\n  format dict\n}\n"s,
       "defs.ops:2:13: error: unexpected control character 0x00\n", 1},
      {"family T\nop A \"korax.a\" {\n  format\x01 dict # \x7f\n}\n",
       "defs.ops:3:9: error: unexpected control character 0x01\n"
       "defs.ops:3:18: error: unexpected control character 0x7f\n",
       1},
      // In a shape's body, whether used (twice: still refused once) or not, and its arguments.
      {"family T\nshape S {\n  format \x1b dict\n}\n",
       "defs.ops:3:10: error: unexpected control character 0x1b\n", 0},
      {"family T\nshape S {\n  format dict\x1b\n}\nop A \"korax.a\" : S\nop B \"korax.b\" : S\n",
       "defs.ops:3:14: error: unexpected control character 0x1b\n", 2},
      {"family T\nshape S(X) {\n  format @X\n}\nop A \"korax.a\" : S(dict\0)\n"s,
       "defs.ops:5:24: error: unexpected control character 0x00\n", 1},
      // In text passed through as C++.
      {"family T\nop A \"korax.a\" {\n  builder (vyra::Type\vres)\n  format dict\n}\n",
       "defs.ops:3:22: error: unexpected control character 0x0b\n", 1},
  };
  for (const Case &c : cases) {
    Family f;
    EXPECT_EQ(readDefinitions(c.text, f), c.expected) << c.text;
    EXPECT_EQ(f.ops.size(), c.ops) << c.text;
  }
}

// Tab, carriage return (in line ends too) and bytes past ASCII in strings and comments are text.
TEST(LexicalTest, TabsCarriageReturnsAndTextPastAsciiAreAllowed) {
  Family f;
  EXPECT_EQ(readDefinitions("# Gr\xc3\xb6\xc3\x9f"
                            "en\r\nfamily T\r\nop A \"korax.a\" {\r\n"
                            "\toperand x : local int 16 \"16-bit\tinteger \xe2\x86\x92\"\r\n"
                            "\tformat $x\tdict : type($x) # \xc2\xb5\r\n}\r\n",
                            f),
            "");
  ASSERT_EQ(f.ops.size(), 1u);
  EXPECT_EQ(f.ops[0].operands[0].constraint.summary, "16-bit\tinteger \xe2\x86\x92");
}

// Outside strings and comments a byte past ASCII is no token; the message names its value
// rather than writing the lone byte (part of a character, or a terminal's control) to the terminal.
TEST(LexicalTest, BytesPastAsciiOutsideTextAreNamedByValue) {
  EXPECT_EQ(diagnose("family T\n\xc3\xa9 op\n"), "defs.ops:2:1: error: unexpected byte 0xc3\n");
  EXPECT_EQ(diagnose("family T\n\x9b\n"), "defs.ops:2:1: error: unexpected byte 0x9b\n");
  EXPECT_EQ(diagnose("family T\n%\n"), "defs.ops:2:1: error: unexpected character '%'\n");
}

TEST(LexicalTest, TheVocabularyRowsRefuseControlCharacters) {
  Vocabulary v;
  Diagnostics diags;
  EXPECT_FALSE(parseVocabularyText("# rows\0\ntype 1 a : scalar i32\n\x02type 2 b : scalar i64\n"s,
                                   "rows.ops", v, diags));
  EXPECT_EQ(diags.text(), "rows.ops:1:7: error: unexpected control character 0x00\n"
                          "rows.ops:3:1: error: unexpected control character 0x02\n");
  EXPECT_EQ(v.types.size(), 2u);
}

} // namespace

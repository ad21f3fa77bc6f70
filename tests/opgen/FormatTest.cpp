// The checks of an assembly format: what it writes and how its messages quote it.
#include <gtest/gtest.h>

#include <string>

#include "OpGenSupport.h"

namespace {

using namespace opgen;

// An operand-list after another, or after an operand, is reported once, not once for each
// operand written already: a few thousand of each would report millions of lines.
TEST(FormatTest, ARepeatedOperandListIsReportedOnce) {
  EXPECT_EQ(diagnose("family T\n"
                     "op A \"korax.a\" {\n"
                     "  operand x : type i32\n"
                     "  operand y : type i32\n"
                     "  operand z : type i32\n"
                     "  format $y operand-list operand-list dict : functional-type\n"
                     "}\n"),
            "defs.ops:6:13: error: 'A': operand-list already writes every operand\n"
            "defs.ops:6:26: error: 'A': operand-list already writes every operand\n"
            "defs.ops:2:1: error: 'A': functional-type and operand-list stand at most once in a "
            "format\n");
}

// A quoted keyword that is none is quoted in its message as the IR's messages quote input: a
// control byte, a backslash and a byte of no UTF-8 character escaped, a UTF-8 character kept.
TEST(FormatTest, AQuotedKeywordIsEscapedInItsMessage) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\rb", "a\\0Db"},
      {"a\tb", "a\\tb"},
      {"a\xe9"
       "b",
       "a\\E9b"},
      {"a\\\\b", "a\\\\b"},
      {"a b", "a b"},
      {"a\xc3\xa9"
       "b",
       "a\xc3\xa9"
       "b"},
  };
  for (const auto &[keyword, quoted] : cases)
    EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n  format \"" + keyword + "\" dict\n}\n"),
              "defs.ops:3:10: error: '" + quoted + "' is neither punctuation nor a keyword\n")
        << keyword;
}

} // namespace

// Where a message about a shape use's text stands: a token that an argument wrote at its place
// in the argument, on the row (or the `use`) that wrote it; a token of the shape's own text on
// the shape's line. Either way the notes name the uses it came through.
#include <gtest/gtest.h>

#include <string>

#include "OpGenSupport.h"

namespace {

using namespace opgen;

const std::string kShapes = "family T\n"
                            "shape S(F) {\n"
                            "  operand a : type i32\n"
                            "  format $a dict : @F\n"
                            "}\n"
                            "shape D(X) {\n"
                            "  use S({@X})\n"
                            "}\n"
                            "shape W(N) {\n"
                            "  attr w : i@N required constraint i32\n"
                            "  format $w dict\n"
                            "}\n"
                            "shape N {\n"
                            "  format $nope dict\n"
                            "}\n";

// The rows stand on line 16 of the text (a second line of a row on 17).
TEST(ShapeArgumentTest, ErrorsInAnArgumentStandInTheArgument) {
  const std::string keyword = ": error: '16xq32' cannot be a keyword of a format\n";
  const std::string inS = "defs.ops:16:18: note: in shape 'S' used here\n";
  const std::pair<std::string, std::string> cases[] = {
      {"op A \"korax.a\" : S({type($a) to 16xq32})\n", "defs.ops:16:33" + keyword + inS},
      // A named argument, on a continued line; one whose line ends inside the braces.
      {"op A \"korax.a\" : S(F = {type($a) \\\n                          to 16xq32})\n",
       "defs.ops:17:30" + keyword + inS},
      {"op A \"korax.a\" : S({type($a)\n   to 16xq32})\n",
       "defs.ops:17:4: error: unknown statement 'to'" + kStatementList + "\n" + inS},
      // Through a use in a shape's body, and a use in the row's own body.
      {"op A \"korax.a\" : D({type($a) to 16xq32})\n",
       "defs.ops:16:33" + keyword +
           "defs.ops:7:3: note: in shape 'S' used here\n"
           "defs.ops:16:18: note: in shape 'D' used here\n"},
      {"op A \"korax.a\" {\n  use S({type($a) to 16xq32})\n}\n",
       "defs.ops:17:22" + keyword + "defs.ops:17:3: note: in shape 'S' used here\n"},
      // Found once the body is read, at the element the argument wrote.
      {"op A \"korax.a\" : S({type($b)})\n",
       "defs.ops:16:21: error: 'A': no operand or result named 'b'\n" + inS +
           "defs.ops:16:1: error: 'A': operand 'a' needs exactly one type in the format, it has "
           "0\n"
           "defs.ops:4:3: note: the shape's format gives 'a' no type: add type($a)\n" +
           inS},
      {"op A \"korax.a\" : W(32 x)\n",
       "defs.ops:16:23: error: expected 'required', 'optional' or 'default'\n"
       "defs.ops:16:18: note: in shape 'W' used here\n"},
      // A token that begins in the shape's text stands on the shape's line, with the note of the
      // row's use: 'i8' is the shape's 'i' and the argument's '8'.
      {"op A \"korax.a\" : W(8)\n", "defs.ops:10:12: error: unknown storage kind 'i8' (expected "
                                    "i32, i16, i1, flag, enum, array, "
                                    "range or untyped)\n"
                                    "defs.ops:16:18: note: in shape 'W' used here\n"},
      {"op A \"korax.a\" : N\n", "defs.ops:14:10: error: 'A': no operand or attribute named "
                                 "'nope'\n"
                                 "defs.ops:16:18: note: in shape 'N' used here\n"},
      // Sound neighbours.
      {"op A \"korax.a\" : S({type($a)})\n", ""},
      {"op A \"korax.a\" : S(F = {type($a) \\\n                          })\n", ""},
      {"op A \"korax.a\" : D({type($a)})\n", ""},
      {"op A \"korax.a\" : W(32)\n", ""},
  };
  for (const auto &[row, expected] : cases)
    EXPECT_EQ(diagnose(kShapes + row), expected) << row;
}

} // namespace

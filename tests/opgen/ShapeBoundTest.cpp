// What reading a definition file may cost: the shape uses of a file expand to at most 2 MiB of
// text, messages and kept notes and 131072 tokens, a use nested too deeply is reported once, and
// no text is read by recursion as deep as it is long.
#include <gtest/gtest.h>

#include <string>

#include "OpGenSupport.h"

namespace {

using namespace opgen;

constexpr size_t kBound = 2u << 20;
constexpr size_t kTokens = 1u << 17;
const std::string kPast =
    "expands past the 2097152 bytes that the shape uses of a file may expand to";
const std::string kPastTokens =
    "expands past the 131072 tokens that the shape uses of a file may expand to";

// The body text of shape S below, which its use reads with `@X` replaced by the argument.
const std::string kBody = "\n  # @X\n  format dict\n";

// A row whose shape reads `size` bytes of text in all.
std::string rowReading(size_t size) {
  return "family T\nshape S(X) {" + kBody + "}\nop A \"korax.a\" : S(" +
         std::string(size - (kBody.size() - 2), 'a') + ")\n";
}

// A row whose shape reads `count` tokens: pure, format, dict and the argument's words, keywords
// of the format.
std::string rowReadingTokens(size_t count) {
  std::string words = "a";
  for (size_t i = 4; i < count; ++i)
    words += " a";
  return "family T\nshape S(X) {\n  pure\n  format dict @X\n}\nop A \"korax.a\" : S(" + words +
         ")\n";
}

TEST(ShapeBoundTest, AFileReadsAtMostTheBoundsThroughItsUses) {
  EXPECT_EQ(diagnose(rowReading(kBound)), "");
  EXPECT_EQ(diagnose(rowReading(kBound + 1)), "defs.ops:6:18: error: shape 'S' " + kPast + "\n");
  EXPECT_EQ(diagnose(rowReadingTokens(kTokens)), "");
  EXPECT_EQ(diagnose(rowReadingTokens(kTokens + 1)),
            "defs.ops:6:18: error: shape 'S' " + kPastTokens + "\n");
}

// Every use counts, here the use of S that D makes after reading its own body: the refusal stands
// at that use, with the note of the row's use of D. The file's later uses are not read (the
// unknown shape of B goes unreported), and its operations without uses are still checked.
TEST(ShapeBoundTest, TheUseThatCrossesTheBoundIsRefused) {
  std::string third(kBound / 3, 'a');
  EXPECT_EQ(diagnose("family T\n"
                     "shape S(X) {\n"
                     "  # @X\n"
                     "}\n"
                     "shape D(X) {\n"
                     "  use S({@X @X})\n"
                     "}\n"
                     "op A \"korax.a\" : D(" +
                     third +
                     ")\n"
                     "op B \"korax.b\" : Nope\n"
                     "op C \"wrong.c\" {\n"
                     "  format dict\n"
                     "}\n"),
            "defs.ops:6:3: error: shape 'S' " + kPast +
                "\n"
                "defs.ops:8:18: note: in shape 'D' used here\n"
                "defs.ops:10:1: error: 'C': operation names begin with \"korax.\"\n");
}

// Shapes E1 to E`levels`, each of which uses the one below four times (each use followed by
// `end`), over E0 of body `leaf`, and a row that uses the top one.
std::string fourfold(const std::string &leaf, int levels, const std::string &end) {
  std::string text = "family T\nshape E0 {\n" + leaf + "}\n";
  for (int k = 1; k <= levels; ++k) {
    text += "shape E" + std::to_string(k) + " {\n";
    for (int i = 0; i < 4; ++i)
      text += "  use E" + std::to_string(k - 1) + end;
    text += "}\n";
  }
  return text + "op A \"korax.a\" {\n  use E" + std::to_string(levels) + "\n  format dict\n}\n";
}

// Four uses of an empty shape on each of 13 levels: no text to speak of, but 4^13 uses. Each use
// counts its tokens, so the uses of E2 cross the bound long before.
TEST(ShapeBoundTest, UsesOfShapesThatGenerateNothingCount) {
  std::string out = diagnose(fourfold("", 13, "\n"));
  ASSERT_NE(out.find("defs.ops:20:3: error: shape 'E2' " + kPastTokens + "\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("error:"), out.rfind("error:")) << "one error";
  EXPECT_NE(out.find("note: in shape 'E13' used here\n"), std::string::npos);
}

// A shape whose line is wrong, used 4^8 times: its error is reported for each use until the
// messages, which count as well, take the file past the bound.
TEST(ShapeBoundTest, MessagesReportedInsideUsesCount) {
  std::string out = diagnose(fourfold("  x\n", 8, "\n\n"));
  size_t last = out.rfind("error:");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(out.substr(last, out.find('\n', last) - last), "error: shape 'E0' " + kPast);
  EXPECT_LT(out.size(), kBound + 4096);
  EXPECT_NE(out.find("defs.ops:3:3: error: unknown statement 'x'" + kStatementList + "\n"),
            std::string::npos);
}

// Messages reported outside shape uses cost the uses nothing: a row whose own statements are
// refused for more than the bound's bytes still reads its use after them.
TEST(ShapeBoundTest, MessagesOutsideUsesDoNotCount) {
  std::string text = "family T\nshape S {\n  format dict\n}\nop A \"korax.a\" {\n";
  std::string expected;
  for (unsigned line = 6; expected.size() <= kBound; ++line) {
    text += "  x\n";
    expected += "defs.ops:" + std::to_string(line) + ":3: error: unknown statement 'x'" +
                kStatementList + "\n";
  }
  EXPECT_EQ(diagnose(text + "  use S\n}\n"), expected);
}

// An implied type keeps the notes of its uses for the check made once the body is read, which
// reports each value it refuses with them: the notes count once for each value it names.
TEST(ShapeBoundTest, NotesKeptForLaterChecksCount) {
  auto row = [](size_t values) {
    std::string refs = "$x";
    for (size_t i = 1; i < values; ++i)
      refs += ", $x";
    return "family T\nshape S(R) {\n  operand x : type i32\n  format $x dict : implied(@R : "
           "i8)\n}\n"
           "op A \"korax.a\" : S({" +
           refs + "})\n";
  };
  EXPECT_NE(diagnose(row(100)).find("error: 'A': implied type 'i8' of operand 'x' fails"),
            std::string::npos);
  EXPECT_EQ(diagnose(row(30000)), "defs.ops:6:18: error: shape 'S' " + kPast + "\n");
}

// A shape that uses itself twice would repeat the error for each of 2^16 uses: it is reported
// once, and the row's own statements are still read.
TEST(ShapeBoundTest, AUseNestedTooDeeplyIsReportedOnce) {
  std::string notes;
  for (int i = 0; i < 15; ++i)
    notes += "defs.ops:3:3: note: in shape 'S' used here\n";
  EXPECT_EQ(diagnose("family T\n"
                     "shape S {\n"
                     "  use S\n"
                     "\n"
                     "  use S\n"
                     "}\n"
                     "op A \"korax.a\" {\n"
                     "  use S\n"
                     "\n"
                     "  bogus\n"
                     "  format dict\n"
                     "}\n"),
            "defs.ops:3:3: error: shapes nested too deeply (a shape uses itself?)\n" + notes +
                "defs.ops:8:3: note: in shape 'S' used here\n"
                "defs.ops:10:3: error: unknown statement 'bogus'" +
                kStatementList + "\n");
}

// An implied type as long as its file is read without recursion, whether it is one or not.
TEST(ShapeBoundTest, LongImpliedTypesAreRead) {
  auto implied = [](const std::string &check, const std::string &type) {
    return "family T\nop A \"korax.a\" {\n  operand x : " + check +
           "\n  format $x dict : implied($x : " + type + ")\n}\n";
  };
  const std::string zeros(200000, '0');
  std::string ptr = diagnose(implied("local ptr 7 \"pointer\"", "ptr<" + zeros + "7>"));
  EXPECT_EQ(ptr.substr(0, 38), "defs.ops:4:20: error: 'A': implied typ");
  EXPECT_EQ(ptr.substr(ptr.size() - 35), "ing zero, which C++ reads as octal\n");
  std::string out = diagnose(implied("type any", "vector<" + zeros + "4xi32>"));
  EXPECT_EQ(out.substr(0, 30), "defs.ops:4:20: error: 'A': 've");
  EXPECT_EQ(out.substr(out.size() - 30), "32, f64, vector<NxT>, ptr<A>)\n");
}

} // namespace

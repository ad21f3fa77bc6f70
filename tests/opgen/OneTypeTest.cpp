// Definitions whose values must share one type that no type can be: a same-type check or a
// written type over values whose checks, or implied types, exclude each other, and a same-type
// list that names a value twice. And the other side: a `kind CLASS` attribute constraint is
// refused for a storage kind only when no attribute of that kind is an instance of CLASS.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ConstraintEval.h"
#include "OpGenSupport.h"

namespace {

using namespace opgen;

// How a message names a check written as in a definition: `type NAME` or `local ... "SUMMARY"`.
std::string checkText(const std::string &check) {
  if (check.rfind("type ", 0) == 0)
    return "type constraint '" + check.substr(5) + "'";
  size_t quote = check.find('"');
  return "local check '" + check.substr(quote + 1, check.size() - quote - 2) + "'";
}

TEST(OneTypeTest, SameTypeOverChecksWithNoTypeInCommonIsRefused) {
  const std::string i16 = "local int 16 \"16-bit signless integer\"";
  const std::string i7 = "local int 7 \"7-bit signless integer\"";
  const std::string i8 = "local int 8 \"8-bit signless integer\"";
  const std::string ptr7 = "local ptr 7 \"ZELK pointer in address space 7\"";
  struct Case {
    std::string a, b;
    bool common;
  };
  const Case cases[] = {
      // Scalars: by the fixed type, integers by width, the ZELK floats.
      {"type i32", "type f32", false},
      {"type i32", "type i32", true},
      {"type float", "type bf16", true},
      {"type float", "type i64", false},
      {"type int-or-vec", "type i1", true},
      {"type int-or-vec", "type f16", false},
      {i16, "type i32", false},
      {i16, "type int-or-vec", true},
      {i7, i8, false},
      // Vectors: by element and length; a scalar is no vector.
      {"type v4i32", "type v8i32", false},
      {"type v4i32", "type v4f32", false},
      {"type v4i32", "type vec-i32", true},
      {"type v4i32", "type i32", false},
      {"type vec-int", "type v8i16", true},
      {"type vec-int", "type float-or-vec", false},
      {"type f32-or-vec", "type vec-f32", true},
      {"type f32-or-vec", "type f16-or-vec", false},
      // Pointers by address space, structs.
      {"type ptr3", "type ptr1", false},
      {"type ptr", "type ptr8", true},
      {ptr7, "type ptr", true},
      {ptr7, "type ptr8", false},
      {"type i32-pair", "type i32", false},
      {"type i32-pair", "type ptr", false},
      // Every ZELK type.
      {"type any", "type i32-pair", true},
      {"type any", "type v16bf16", true},
      {"type any", ptr7, true},
  };
  for (const Case &c : cases) {
    std::string text = "family T\nop A \"korax.a\" {\n  operand a : " + c.a +
                       "\n  operand b : " + c.b +
                       "\n  same-type a, b\n  format $a, $b dict : type($a) type($b)\n}\n";
    EXPECT_EQ(diagnose(text), c.common ? ""
                                       : "defs.ops:5:3: error: 'A': same-type a, b asks one type "
                                         "of operand 'a' (" +
                                             checkText(c.a) + ") and operand 'b' (" +
                                             checkText(c.b) + "), which have no type in common\n")
        << c.a << " / " << c.b;
  }
}

// A list of several values: the first two that exclude each other are named, results as
// results; a check the generator cannot read (a refused one) decides nothing.
TEST(OneTypeTest, SameTypeNamesTheFirstTwoValuesWithNoTypeInCommon) {
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type float\n"
                     "  operand b : type any\n"
                     "  result res : type vec-f32\n"
                     "  same-type b, a, res\n"
                     "  format $a, $b dict : type($a) type($b) -> type($res)\n"
                     "}\n"),
            "defs.ops:6:3: error: 'A': same-type b, a, res asks one type of operand 'a' (type "
            "constraint 'float') and result 'res' (type constraint 'vec-f32'), which have no "
            "type in common\n");
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type 99\n"
                     "  operand b : type f32\n"
                     "  same-type a, b\n"
                     "  format $a, $b dict : type($a) type($b)\n"
                     "}\n"),
            "defs.ops:3:3: error: 'A': type constraint 99 does not exist (1 to " +
                std::to_string(dialectRows().types.size()) + ")\n");
}

// The types the format implies stand for their operands: two different ones, or one that the
// other value's check refuses, can never be the same. The checks are compared first, and a
// contradiction is reported once.
TEST(OneTypeTest, SameTypeOverImpliedTypesThatDifferIsRefused) {
  struct Case {
    const char *a, *b, *implied, *error; // error: nullptr when accepted
  };
  const Case cases[] = {
      {"any", "any", "implied($a : i32) implied($b : f32)",
       "operand 'a' (implied type 'i32') and operand 'b' (implied type 'f32')"},
      {"any", "any", "implied($a, $b : i32)", nullptr},
      {"any", "any", "implied($a : i32) implied($b : i32)", nullptr},
      {"ptr", "ptr", "implied($a : ptr<3>) implied($b : ptr<3>)", nullptr},
      {"ptr", "ptr", "implied($a : ptr<3>) implied($b : ptr<1>)",
       "operand 'a' (implied type 'ptr<3>') and operand 'b' (implied type 'ptr<1>')"},
      {"vec-int", "vec-int", "implied($a : vector<4xi32>) implied($b : vector<8xi32>)",
       "operand 'a' (implied type 'vector<4xi32>') and operand 'b' (implied type "
       "'vector<8xi32>')"},
      {"vec-int", "vec-int", "implied($a : vector<4xi32>) implied($b : vector<4xi16>)",
       "operand 'a' (implied type 'vector<4xi32>') and operand 'b' (implied type "
       "'vector<4xi16>')"},
      // One implied type against the other value's check.
      {"any", "f32", "implied($a : i32) type($b)",
       "operand 'a' (implied type 'i32') and operand 'b' (type constraint 'f32')"},
      {"int-or-vec", "i64", "implied($a : i64) type($b)", nullptr},
      // The checks exclude each other already: they are named, once.
      {"i32", "f32", "implied($a : i32) implied($b : f32)",
       "operand 'a' (type constraint 'i32') and operand 'b' (type constraint 'f32')"},
      // Integers past 64 bits are not told apart: not decided, so accepted.
      {"any", "any", "implied($a : i65) implied($b : i66)", nullptr},
  };
  for (const Case &c : cases) {
    std::string text = "family T\nop A \"korax.a\" {\n  operand a : type " + std::string(c.a) +
                       "\n  operand b : type " + c.b +
                       "\n  same-type a, b\n  format $a, $b dict : " + c.implied + "\n}\n";
    EXPECT_EQ(diagnose(text), c.error
                                  ? "defs.ops:5:3: error: 'A': same-type a, b asks one type of " +
                                        std::string(c.error) + ", which have no type in common\n"
                                  : "")
        << c.implied;
  }
  // A result is typed by the text: only the operand's implied type is compared with its check.
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type any\n"
                     "  result res : type float\n"
                     "  same-type res, a\n"
                     "  format $a dict : implied($a : i32) -> type($res)\n"
                     "}\n"),
            "defs.ops:5:3: error: 'A': same-type res, a asks one type of result 'res' (type "
            "constraint 'float') and operand 'a' (implied type 'i32'), which have no type in "
            "common\n");
}

// Every value a written type binds takes that one type.
TEST(OneTypeTest, OneWrittenTypeOverChecksWithNoTypeInCommonIsRefused) {
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type i32\n"
                     "  operand b : type f32\n"
                     "  result res : type any\n"
                     "  format $a, $b dict : type($a, $b) -> type($res)\n"
                     "}\n"),
            "defs.ops:6:24: error: 'A': one written type binds operand 'a' (type constraint "
            "'i32') and operand 'b' (type constraint 'f32'), which have no type in common\n");
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type ptr3\n"
                     "  result res : type ptr1\n"
                     "  format $a dict : stripped-type($a, $res : ptr)\n"
                     "}\n"),
            "defs.ops:5:20: error: 'A': one written type binds operand 'a' (type constraint "
            "'ptr3') and result 'res' (type constraint 'ptr1'), which have no type in common\n");
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type i32\n"
                     "  operand b : type int-or-vec\n"
                     "  result res : type any\n"
                     "  format $a, $b dict : type($a, $b, $res)\n"
                     "}\n"),
            "");
}

// Statements that share a value join their values: a class of same-type lists and written types
// that each can be met must have one type as a whole. The conflict names the chain of
// statements between its two values, at the chain's first written type, else at its last
// same-type list; a statement refused on its own is not refused again with its class.
TEST(OneTypeTest, StatementsJoinedThroughAValueMustHaveATypeInCommon) {
  struct Case {
    std::string values; // the operands a, b, c, d by their checks
    std::string stated; // same-type lists, one a line
    std::string format;
    std::string at;    // the refused statement's text, found in the operation
    std::string error; // empty: accepted
  };
  const std::string ac = "operand a : type i32\noperand b : type any\noperand c : type f32\n";
  const std::string ad = "operand a : type i32\noperand b : type any\noperand c : type any\n"
                         "operand d : type f32\n";
  const std::string ai = "operand a : type any\noperand b : type any\noperand c : type f32\n";
  const std::string conflict = "ask one type of operand 'a' (type constraint 'i32') and operand "
                               "'c' (type constraint 'f32'), which have no type in common";
  const Case cases[] = {
      {ac, "same-type a, b\n", "$a, $b, $c dict : type($a) type($b, $c)", "type($b",
       "same-type a, b and type($b, $c) share values, so together they " + conflict},
      {"operand a : type i32\noperand b : type any\noperand c : type i32\n", "same-type a, b\n",
       "$a, $b, $c dict : type($a) type($b, $c)", "", ""},
      {ac, "same-type a, b\n", "$a, $b, $c dict : type($a) type($b) type($c)", "", ""},
      {ac, "same-type a, b\nsame-type b, c\n", "$a, $b, $c dict : type($a) type($b) type($c)",
       "same-type b, c",
       "same-type a, b and same-type b, c share values, so together they " + conflict},
      {ac, "same-type a, b\nsame-type a, c\n", "$a, $b, $c dict : type($a, $b) type($c)",
       "same-type a, c",
       "same-type a, c asks one type of operand 'a' (type constraint 'i32') "
       "and operand 'c' (type constraint 'f32'), which have no type in common"},
      {ad, "same-type b, c\n", "$a, $b, $c, $d dict : type($a, $b) type($c, $d)", "type($a",
       "type($a, $b), same-type b, c and type($c, $d) share values, so together they ask one "
       "type of operand 'a' (type constraint 'i32') and operand 'd' (type constraint 'f32'), "
       "which have no type in common"},
      {ad, "same-type b, c\n", "$a, $b, $c, $d dict : type($a) type($b) type($c, $d)", "", ""},
      // The types the format implies stand for their operands.
      {ai, "same-type a, b\n", "$a, $b, $c dict : implied($a : i32) type($b, $c)", "type($b",
       "same-type a, b and type($b, $c) share values, so together they ask one type of operand "
       "'a' (implied type 'i32') and operand 'c' (type constraint 'f32'), which have no type in "
       "common"},
      {ai, "same-type a, b\n", "$a, $b, $c dict : implied($a : f32) type($b, $c)", "", ""},
      // A statement refused on its own is the one refusal.
      {"operand a : type i32\noperand b : type f32\noperand c : type any\n", "same-type a, b\n",
       "$a, $b, $c dict : type($a) type($b, $c)", "same-type",
       "same-type a, b asks one type of operand 'a' (type constraint 'i32') and operand 'b' "
       "(type constraint 'f32'), which have no type in common"},
      {"operand a : type i32\noperand b : type f32\noperand c : type any\n", "same-type b, c\n",
       "$a, $b, $c dict : type($a, $b) type($c)", "type($a",
       "one written type binds operand 'a' (type constraint 'i32') and operand 'b' (type "
       "constraint 'f32'), which have no type in common"},
      // Joined through a value of each, two classes are one.
      {"operand a : type i32\noperand b : type any\noperand c : type f32\noperand d : type any\n",
       "same-type b, d\n", "$a, $b, $c, $d dict : type($a, $b) type($c, $d)", "type($a",
       "type($a, $b), same-type b, d and type($c, $d) share values, so together they ask one "
       "type of operand 'a' (type constraint 'i32') and operand 'c' (type constraint 'f32'), "
       "which have no type in common"},
  };
  for (const Case &c : cases) {
    std::string text =
        "family T\nop A \"korax.a\" {\n" + c.values + c.stated + "format " + c.format + "\n}\n";
    std::string expected;
    if (!c.error.empty()) {
      size_t at = text.find(c.at);
      size_t lineStart = text.rfind('\n', at) + 1;
      expected =
          "defs.ops:" + std::to_string(std::count(text.begin(), text.begin() + at, '\n') + 1) +
          ":" + std::to_string(at - lineStart + 1) + ": error: 'A': " + c.error + "\n";
    }
    EXPECT_EQ(diagnose(text), expected) << text;
  }
  // A long chain is named by its ends.
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n"
                     "  operand a : type i32\n  operand b : type any\n  operand c : type any\n"
                     "  operand d : type any\n  operand e : type any\n  operand f : type f32\n"
                     "  same-type a, b\n  same-type b, c\n  same-type c, d\n  same-type d, e\n"
                     "  same-type e, f\n"
                     "  format $a, $b, $c, $d, $e, $f dict : type($a) type($b) type($c) type($d) "
                     "type($e) type($f)\n"
                     "}\n"),
            "defs.ops:13:3: error: 'A': same-type a, b, same-type b, c, 2 more statements and "
            "same-type e, f share values, so together they ask one type of operand 'a' (type "
            "constraint 'i32') and operand 'f' (type constraint 'f32'), which have no type in "
            "common\n");
}

// A statement read through a shape is refused where it stands in the shape, with the use.
TEST(OneTypeTest, ARefusalInAShapeNamesTheUse) {
  EXPECT_EQ(diagnose("family T\n"
                     "shape Same {\n"
                     "  same-type a, b\n"
                     "}\n"
                     "shape Form {\n"
                     "  format $a, $b dict : type($a, $b)\n"
                     "}\n"
                     "op A \"korax.a\" {\n"
                     "  operand a : type v2f16\n"
                     "  operand b : type v2bf16\n"
                     "  use Same\n"
                     "  use Form\n"
                     "}\n"),
            "defs.ops:6:24: error: 'A': one written type binds operand 'a' (type constraint "
            "'v2f16') and operand 'b' (type constraint 'v2bf16'), which have no type in common\n"
            "defs.ops:12:3: note: in shape 'Form' used here\n"
            "defs.ops:3:3: error: 'A': same-type a, b asks one type of operand 'a' (type "
            "constraint 'v2f16') and operand 'b' (type constraint 'v2bf16'), which have no type "
            "in common\n"
            "defs.ops:11:3: note: in shape 'Same' used here\n");
}

TEST(OneTypeTest, ASameTypeListNamingAValueTwiceIsRefused) {
  const std::string values = "family T\n"
                             "shape Twice {\n"
                             "  same-type res, a, res\n"
                             "}\n"
                             "op A \"korax.a\" {\n"
                             "  operand a : type any\n"
                             "  result res : type any\n"
                             "  format $a dict : type($a, $res)\n";
  EXPECT_EQ(diagnose(values + "  same-type a, a\n}\n"),
            "defs.ops:9:3: error: 'A': same-type a, a names 'a' twice\n");
  EXPECT_EQ(diagnose(values + "  use Twice\n}\n"),
            "defs.ops:3:3: error: 'A': same-type res, a, res names 'res' twice\n"
            "defs.ops:9:3: note: in shape 'Twice' used here\n");
}

// Rows of `kind CLASS` constraints over the classes the generator knows, and enumerations.
const char *const kClassRows =
    "type 1 any : zelk-compatible\n"
    "attr 1 bool : kind BoolAttr \"bool attribute\"\n"
    "attr 2 anyattr : kind Attribute \"any attribute\"\n"
    "attr 3 int-like : kind ZELK::IntrinsicIntegerAttrInterface \"integer-like\"\n"
    "attr 4 flag : kind ZELK::ModuleFlagAttrInterface \"module flag\"\n"
    "attr 5 float : kind FloatAttr \"float attribute\"\n"
    "attr 6 p : kind PAttr \"P attribute\"\n"
    "attr 7 q : kind KORAX::QAttr \"Q attribute\"\n"
    "attr 8 int : kind vyra::IntegerAttr \"integer attribute\"\n"
    "attr 9 unknown : kind OtherAttr \"another attribute\"\n"
    "attr 10 range : kind ZELK::ConstantRangeAttr \"range\"\n"
    "enum P p plain \"P\" {\n  a = 0\n}\n"
    "enum Q q plain \"Q\" {\n  b = 0\n}\n";

// The diagnostics of an operation whose one attribute is `x : ATTR constraint CONSTRAINT`, its
// statement on line 3, read against kClassRows (read once; when they cannot be read, their own
// diagnostics, which no expected text matches).
std::string diagnoseAttr(const std::string &attr, const std::string &constraint) {
  static Diagnostics rowDiags;
  static const Vocabulary rows = [] {
    Vocabulary v;
    parseVocabularyText(kClassRows, "rows.ops", v, rowDiags);
    return v;
  }();
  if (rowDiags.errorCount())
    return "the rows cannot be read:\n" + rowDiags.text();
  Family f;
  Diagnostics diags;
  parseDefinitionText("family T\nop A \"korax.a\" {\n  attr x : " + attr + " constraint " +
                          constraint + "\n  format dict\n}\n",
                      "defs.ops", rows, f, diags);
  return diags.text();
}

// The test is `isa<CLASS>`: a base (Attribute), a view (BoolAttr, the i1 integers) or an
// interface (carried by the enumerations' attributes) passes where some value of the storage
// kind is one; classes the generator knows to be others refuse; an unknown class decides
// nothing.
TEST(OneTypeTest, AKindConstraintRefusesOnlyClassesNoValueOfTheKindIsAnInstanceOf) {
  struct Case {
    const char *attr, *constraint;
    const char *refused; // the storage kind the refusal names; nullptr: accepted
  };
  const Case cases[] = {
      {"i1 required", "bool", nullptr},
      {"flag default false", "bool", nullptr},
      {"i32 required", "bool", "i32"},
      {"i16 required", "bool", "i16"},
      {"range optional", "anyattr", nullptr},
      {"array optional", "anyattr", nullptr},
      {"enum P required", "anyattr", nullptr},
      {"i32 required", "anyattr", nullptr},
      {"enum Q required", "int-like", nullptr},
      {"i32 required", "int-like", "i32"},
      {"range optional", "int-like", "range"},
      {"enum P required", "flag", "enum P"},
      {"i16 required", "int", nullptr},
      {"array optional", "int", "array"},
      {"range optional", "float", "range"},
      {"enum P required", "p", nullptr},
      {"enum P required", "q", "enum P"},
      {"enum Q required", "q", nullptr},
      {"i1 required", "p", "i1"},
      {"range optional", "unknown", nullptr},
      {"enum P required", "range", "enum P"},
      {"untyped required", "flag", nullptr},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(diagnoseAttr(c.attr, c.constraint),
              c.refused ? "defs.ops:3:3: error: 'A': attribute 'x' of storage kind " +
                              std::string(c.refused) + " never satisfies its constraint '" +
                              c.constraint + "'\n"
                        : "")
        << c.attr << " / " << c.constraint;
  }
}

// A default over a `kind CLASS` constraint is taken where it is shown to be an instance of
// CLASS: its own class, a base, a view or an interface it carries. A class it is known not to be
// refuses it, and so does a class the generator does not know, where it cannot show it.
TEST(OneTypeTest, ADefaultOfAKindConstraintIsTakenOnlyWhereItIsShownToPass) {
  struct Case {
    const char *attr, *constraint;
    std::string error; // the diagnostics; empty: accepted
  };
  const Case cases[] = {
      {"flag default false", "bool", ""},
      {"untyped default 0", "bool",
       "defs.ops:3:28: error: 'A': the default 0 of 'x' is an i32 integer attribute, which never "
       "satisfies its constraint 'bool': every operation built or read without 'x' would fail to "
       "verify; give a default that satisfies it, or none\n"},
      {"i32 default 0", "anyattr", ""},
      {"untyped default 0", "int", ""},
      {"i16 default 1", "int", ""},
      {"enum P default a", "p", ""},
      {"enum P default a", "int-like", ""},
      {"enum P default a", "anyattr", ""},
      {"untyped default 0", "int-like",
       "defs.ops:3:28: error: 'A': the default 0 of 'x' is an i32 integer attribute, which never "
       "satisfies its constraint 'int-like': every operation built or read without 'x' would fail "
       "to verify; give a default that satisfies it, or none\n"},
      {"untyped default 0", "flag",
       "defs.ops:3:28: error: 'A': the default 0 of 'x' is an i32 integer attribute, which never "
       "satisfies its constraint 'flag': every operation built or read without 'x' would fail to "
       "verify; give a default that satisfies it, or none\n"},
      {"untyped default 0", "q",
       "defs.ops:3:28: error: 'A': the default 0 of 'x' is an i32 integer attribute, which never "
       "satisfies its constraint 'q': every operation built or read without 'x' would fail to "
       "verify; give a default that satisfies it, or none\n"},
      {"untyped default 0", "unknown",
       "defs.ops:3:28: error: 'A': the default 0 of 'x' is an i32 integer attribute, which the "
       "generator cannot show to satisfy its constraint 'unknown' (kind OtherAttr): it takes a "
       "default only where it can show that the default passes, since an operation built or read "
       "without 'x' would fail to verify otherwise; give 'x' no default\n"},
      {"enum P default a", "unknown",
       "defs.ops:3:27: error: 'A': the default a of 'x' is a case of the enumeration P, which the "
       "generator cannot show to satisfy its constraint 'unknown' (kind OtherAttr): it takes a "
       "default only where it can show that the default passes, since an operation built or read "
       "without 'x' would fail to verify otherwise; give 'x' no default\n"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnoseAttr(c.attr, c.constraint), c.error) << c.attr << " / " << c.constraint;
}

} // namespace

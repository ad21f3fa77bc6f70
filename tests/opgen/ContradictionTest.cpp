// Definitions that contradict themselves: an implied type that the operand's own check refuses,
// a storage kind that the attribute's own constraint never accepts, a same-type check stated
// twice. Each is refused at the statement that says it, with the shape use it came through.
#include <gtest/gtest.h>

#include <string>

#include "EmitMembers.h"
#include "OpGenSupport.h"

namespace {

using namespace opgen;

// One operand of the given check, typed by the format's implied type.
std::string impliedOp(const std::string &check, const std::string &type) {
  return "family T\nop A \"korax.a\" {\n  operand x : " + check +
         "\n  format $x dict : implied($x : " + type + ")\n}\n";
}

TEST(ContradictionTest, ImpliedTypesAreTestedAgainstTheOperandsCheck) {
  const std::string i16 = "local int 16 \"16-bit signless integer\"";
  const std::string ptr7 = "local ptr 7 \"ZELK pointer in address space 7\"";
  struct Case {
    std::string check, type;
    bool passes;
  };
  const Case cases[] = {
      // Fixed types: the implied type is the one the row names, or it is refused.
      {"type v4i32", "vector<4xi32>", true},
      {"type v4i32", "vector<8xf32>", false},
      {"type v4i32", "vector<4xi16>", false},
      {"type i32", "i32", true},
      {"type i32", "i64", false},
      {"type ptr8", "ptr<8>", true},
      {"type ptr8", "ptr<3>", false},
      {"type bf16", "f16", false},
      // Predicates over several types.
      {"type float", "bf16", true},
      {"type float", "i32", false},
      {"type float-or-vec", "vector<2xf64>", true},
      {"type vec-int", "vector<3xi8>", true},
      {"type vec-int", "i8", false},
      {"type int-or-vec", "i7", true},
      {"type ptr", "ptr<5>", true},
      {"type ptr", "i64", false},
      {"type any", "vector<16xbf16>", true},
      {"type i32-pair", "i32", false},
      // The operation's own checks.
      {i16, "i16", true},
      {i16, "i32", false},
      {ptr7, "ptr<7>", true},
      {ptr7, "ptr<1>", false},
  };
  for (const Case &c : cases) {
    std::string check = c.check.rfind("type ", 0) == 0
                            ? "type constraint '" + c.check.substr(5) + "'"
                            : "local check '" + c.check.substr(c.check.find('"') + 1);
    if (check.back() == '"')
      check.back() = '\'';
    EXPECT_EQ(diagnose(impliedOp(c.check, c.type)),
              c.passes ? ""
                       : "defs.ops:4:20: error: 'A': implied type '" + c.type +
                             "' of operand 'x' fails its " + check + "\n")
        << c.check << " / " << c.type;
  }
}

// The implied element names each operand it types; only the ones refused are reported, at the
// format's line inside the shape, with the row that used the shape.
TEST(ContradictionTest, AnImpliedTypeInAShapeNamesTheUse) {
  EXPECT_EQ(diagnose("family T\n"
                     "shape Load {\n"
                     "  operand rsrc : type v4i32\n"
                     "  operand off : type i32\n"
                     "  format $rsrc, $off dict : implied($rsrc, $off : vector<8xf32>)\n"
                     "}\n"
                     "op A \"korax.a\" : Load\n"),
            "defs.ops:5:29: error: 'A': implied type 'vector<8xf32>' of operand 'rsrc' fails "
            "its type constraint 'v4i32'\n"
            "defs.ops:7:18: note: in shape 'Load' used here\n"
            "defs.ops:5:29: error: 'A': implied type 'vector<8xf32>' of operand 'off' fails its "
            "type constraint 'i32'\n"
            "defs.ops:7:18: note: in shape 'Load' used here\n");
  // The operand may come from the row, the format from the shape: the error stands at the
  // format.
  EXPECT_EQ(diagnose("family T\n"
                     "shape Form(T) {\n"
                     "  format $x dict : implied($x : @T)\n"
                     "}\n"
                     "op A \"korax.a\" : Form(f32) {\n"
                     "  operand x : type v4i32\n"
                     "}\n"),
            "defs.ops:3:20: error: 'A': implied type 'f32' of operand 'x' fails its type "
            "constraint 'v4i32'\n"
            "defs.ops:5:18: note: in shape 'Form' used here\n");
}

TEST(ContradictionTest, StorageKindsMustBeAbleToPassTheirConstraint) {
  struct Case {
    const char *attr;
    const char *error; // nullptr: accepted
  };
  const Case cases[] = {
      {"clamp : i32 required constraint i1", "attribute 'clamp' of storage kind i32 never "
                                             "satisfies its constraint 'i1'"},
      {"clamp : i1 required constraint i1", nullptr},
      {"clamp : flag default false constraint i32",
       "attribute 'clamp' of storage kind i1 never satisfies its constraint 'i32'"},
      {"w : i16 required constraint i16", nullptr},
      {"w : i16 required constraint 1",
       "attribute 'w' of storage kind i16 never satisfies its constraint 'i32'"},
      {"r : range optional constraint range", nullptr},
      {"r : range optional constraint i32",
       "attribute 'r' of storage kind range never satisfies its constraint 'i32'"},
      {"r : i32 optional constraint range",
       "attribute 'r' of storage kind i32 never satisfies its constraint 'range'"},
      {"s : array optional constraint alias-scopes", nullptr},
      {"s : array optional constraint MFMAPermB",
       "attribute 's' of storage kind array never satisfies its constraint 'MFMAPermB'"},
      {"s : enum MFMAPermB required constraint alias-scopes",
       "attribute 's' of storage kind enum MFMAPermB never satisfies its constraint "
       "'alias-scopes'"},
      {"p : enum MFMAPermB required constraint MFMAPermB", nullptr},
      {"p : enum MFMAPermB required constraint MFMANegModifier",
       "attribute 'p' of storage kind enum MFMAPermB never satisfies its constraint "
       "'MFMANegModifier'"},
      // A cache policy is a 32-bit integer or one of its bit sets.
      {"c : i32 required constraint policy", nullptr},
      {"c : enum Gfx942CachePolicy required constraint policy", nullptr},
      {"c : i16 required constraint policy",
       "attribute 'c' of storage kind i16 never satisfies its constraint 'policy'"},
      {"c : enum Gfx12AtomicCachePolicy required constraint policy",
       "attribute 'c' of storage kind enum Gfx12AtomicCachePolicy never satisfies its "
       "constraint 'policy'"},
      // An untyped attribute may hold any kind.
      {"u : untyped required constraint range", nullptr},
  };
  for (const Case &c : cases) {
    std::string out = diagnose("family T\nop A \"korax.a\" {\n  attr " + std::string(c.attr) +
                               "\n  format dict\n}\n");
    EXPECT_EQ(out.substr(0, out.find('\n')),
              c.error ? "defs.ops:3:3: error: 'A': " + std::string(c.error) : "")
        << c.attr;
  }
}

// The default is the attribute of an operation built or read without it: the integer attribute
// of its kind's width (an i32 one for `untyped`) or the enumeration's case, which must pass the
// constraint. A storage kind refused already is not refused again for its default.
TEST(ContradictionTest, ADefaultMustPassItsConstraint) {
  struct Case {
    const char *attr;
    const char *what;  // what the default is, where its refusal stands; nullptr: none does
    const char *error; // the one refusal, of the storage kind; nullptr: none
  };
  const Case cases[] = {
      {"p : untyped default 0 constraint dicts", "an i32 integer attribute", nullptr},
      {"p : untyped default 0 constraint policy", nullptr, nullptr},
      {"p : untyped default 0 constraint atomic-policy", nullptr, nullptr},
      {"p : untyped default 0 constraint i32", nullptr, nullptr},
      {"p : untyped default 7 constraint i16", "an i32 integer attribute", nullptr},
      {"p : untyped default 0 constraint MFMAPermB", "an i32 integer attribute", nullptr},
      {"p : untyped default 0 constraint range", "an i32 integer attribute", nullptr},
      {"p : untyped default 0 constraint i1", "an i32 integer attribute", nullptr},
      {"d : i32 default 3 constraint i32", nullptr, nullptr},
      {"d : i32 default 0 constraint policy", nullptr, nullptr},
      {"w : i16 default 7 constraint i16", nullptr, nullptr},
      {"f : i1 default false constraint i1", nullptr, nullptr},
      {"c : enum Gfx942CachePolicy default sc1 constraint policy", nullptr, nullptr},
      {"m : enum WMMACModifier default none constraint WMMACModifier", nullptr, nullptr},
      {"clamp : flag default false constraint i32", nullptr,
       "attribute 'clamp' of storage kind i1 never satisfies its constraint 'i32'"},
      {"w : i16 default 7 constraint policy", nullptr,
       "attribute 'w' of storage kind i16 never satisfies its constraint 'policy'"},
  };
  for (const Case &c : cases) {
    std::string attr = c.attr;
    std::string name = attr.substr(0, attr.find(' '));
    size_t value = attr.find(" default ") + 9;
    std::string def = attr.substr(value, attr.find(' ', value) - value);
    std::string constraint = attr.substr(attr.rfind(' ') + 1);
    std::string expected;
    if (c.error)
      expected = "defs.ops:3:3: error: 'A': " + std::string(c.error) + "\n";
    else if (c.what)
      expected = "defs.ops:3:" + std::to_string(8 + value) + ": error: 'A': the default " + def +
                 " of '" + name + "' is " + c.what + ", which never satisfies its constraint '" +
                 constraint + "': every operation built or read without '" + name +
                 "' would fail to verify; give a default that satisfies it, or none\n";
    EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n  attr " + attr + "\n  format dict\n}\n"),
              expected)
        << c.attr;
  }
  // Through a shape, at the default in the shape, with the use.
  EXPECT_EQ(diagnose("family T\n"
                     "shape Policy(C) {\n"
                     "  attr aux : untyped default 0 constraint @C\n"
                     "}\n"
                     "op A \"korax.a\" : Policy(policy) {\n  format dict\n}\n"
                     "op B \"korax.b\" : Policy(dicts) {\n  format dict\n}\n"),
            "defs.ops:3:30: error: 'B': the default 0 of 'aux' is an i32 integer attribute, which "
            "never satisfies its constraint 'dicts': every operation built or read without 'aux' "
            "would fail to verify; give a default that satisfies it, or none\n"
            "defs.ops:8:18: note: in shape 'Policy' used here\n");
}

TEST(ContradictionTest, AStorageKindInAShapeNamesTheUse) {
  EXPECT_EQ(diagnose("family T\n"
                     "shape Clamp(K) {\n"
                     "  attr clamp : @K required constraint i1\n"
                     "  format $clamp dict\n"
                     "}\n"
                     "op A \"korax.a\" : Clamp(i1)\n"
                     "op B \"korax.b\" : Clamp(i32)\n"),
            "defs.ops:3:3: error: 'B': attribute 'clamp' of storage kind i32 never satisfies "
            "its constraint 'i1'\n"
            "defs.ops:7:18: note: in shape 'Clamp' used here\n");
}

// A check of the same values, in any order, is the same check: the second is refused where it
// stands, whether in the row, in a shape, or in a shape that a shape uses.
TEST(ContradictionTest, ASameTypeCheckStatedTwiceIsRefused) {
  const std::string values = "family T\n"
                             "shape Values {\n"
                             "  operand a : type any\n"
                             "  result res : type any\n"
                             "  format $a dict : type($a, $res)\n"
                             "}\n"
                             "shape Same {\n"
                             "  same-type res, a\n"
                             "}\n";
  EXPECT_EQ(diagnose(values + "op A \"korax.a\" : Values {\n"
                              "  same-type res, a\n"
                              "  same-type res, a\n"
                              "}\n"),
            "defs.ops:12:3: error: 'A': same-type res, a is already stated at defs.ops:11\n");
  EXPECT_EQ(diagnose(values + "op A \"korax.a\" : Values {\n"
                              "  same-type res, a\n"
                              "  same-type a, res\n"
                              "}\n"),
            "defs.ops:12:3: error: 'A': same-type a, res is already stated at defs.ops:11\n");
  EXPECT_EQ(diagnose(values + "op A \"korax.a\" : Values {\n"
                              "  same-type a, res\n"
                              "  use Same\n"
                              "}\n"),
            "defs.ops:8:3: error: 'A': same-type res, a is already stated at defs.ops:11\n"
            "defs.ops:12:3: note: in shape 'Same' used here\n");
  // Checks of different values stand side by side.
  Family f;
  EXPECT_EQ(readDefinitions("family T\nop A \"korax.a\" {\n"
                            "  operand a : type any\n"
                            "  operand b : type any\n"
                            "  result res : type any\n"
                            "  same-type res, a\n"
                            "  same-type res, a, b\n"
                            "  same-type a, b\n"
                            "  format $a, $b dict : type($a, $res) type($b)\n"
                            "}\n",
                            f),
            "");
  ASSERT_EQ(f.ops.size(), 1u);
  EXPECT_EQ(f.ops[0].sameType.size(), 3u);
}

// A sound family: every implied type passes its operand's check, every storage kind can pass
// its constraint, every check is stated once.
TEST(ContradictionTest, ASoundFamilyIsAccepted) {
  Family f;
  ASSERT_EQ(
      readDefinitions("family T\n"
                      "op RawLoad \"korax.raw.load\" {\n"
                      "  operand rsrc : type v4i32\n"
                      "  operand ptr : type ptr8\n"
                      "  operand stride : local int 16 \"16-bit signless integer\"\n"
                      "  operand val : type float\n"
                      "  result res : type any\n"
                      "  attr clamp : i1 default false constraint i1\n"
                      "  attr aux : i32 default 0 constraint policy\n"
                      "  same-type res, val\n"
                      "  format $rsrc, $ptr, $stride, $val, $clamp dict : type($val, $res) \\\n"
                      "         implied($rsrc : vector<4xi32>) implied($ptr : ptr<8>) \\\n"
                      "         implied($stride : i16)\n"
                      "}\n",
                      f),
      "");
  ASSERT_EQ(f.ops.size(), 1u);
  EXPECT_EQ(f.ops[0].sameType.size(), 1u);
  EXPECT_NE(emitDefinitions(f).find(".numSameType = 1,"), std::string::npos);
}

} // namespace

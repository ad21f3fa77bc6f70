// The rules that a format's printed text reads back by: each refusal at the element it names,
// beside a sound neighbour that stays accepted. tests/dialect/ReadBackTest.cpp prints and reads
// back the formats these rules accept.
#include <gtest/gtest.h>

#include <string>

#include "OpGenSupport.h"

namespace {

using namespace opgen;

// The messages of the rules, as the generator words them.
std::string optionalOutside(const std::string &name) {
  return "optional attribute '" + name +
         "' is written outside opt(...), so while it is absent its place prints no value that "
         "reads back; write it as the one value of an optional group, opt(KEYWORD $" +
         name + ")";
}
std::string groupKeyword(const std::string &word, const std::string &what) {
  return "opt(" + word + " ...) is read when the next word is '" + word +
         "', and the text after the group can begin with '" + word + "' too (" + what +
         "): while the group is absent, that text would be read as the group; give the group "
         "another keyword";
}
std::string typedParse(const std::string &element, const std::string &types,
                       const std::string &values) {
  return element + " reads " + types + " only, but " + values +
         " can have other types, whose text would not read back";
}
const char kListComma[] =
    "',' can follow operand-list, which reads on after each operand while a ',' follows: it "
    "would take this one for the start of one more operand; put something else after the list";
std::string pointerAngle(const std::string &what, const std::string &type,
                         const std::string &value) {
  return what + " can follow " + type + ", which writes " + value +
         " as '!zelk.ptr' while it is a pointer in address space 0; the pointer's parse would "
         "then read the '<' as the start of its address space";
}

TEST(FormatRuleTest, EachRuleRefusesAtTheElementAndAcceptsItsNeighbour) {
  struct Case {
    std::string decls;  // the body's statements before the format, one a line
    std::string format; // the format's elements
    std::string at;     // the text the error stands at, first found in the format
    std::string error;  // empty: accepted
  };
  const std::string xy = "attr x : i32 optional constraint i32\n"
                         "attr y : i32 optional constraint i32\n";
  const std::string xz = "attr x : i32 optional constraint i32\n"
                         "attr z : i32 required constraint i32\n";
  const std::string ab = "operand a : type i32\noperand b : type i32\n"
                         "attr n : i32 required constraint i32\n";
  const std::string perm = "attr x : i32 optional constraint i32\n"
                           "attr m : enum MFMAPermB required constraint MFMAPermB\n";
  const std::string last = dialectRows().attrs.back().name;
  const Case cases[] = {
      // An optional value stands only as the one value of a group.
      {"attr n : i32 optional constraint i32\n", "$n dict", "$n", optionalOutside("n")},
      {"attr r : range optional constraint range\n", "$r dict", "$r", optionalOutside("r")},
      {"attr m : enum MFMAPermB optional constraint MFMAPermB\n", "$m dict", "$m",
       optionalOutside("m")},
      {"attr n : i32 optional constraint i32\n", "opt(n $n) dict", "", ""},
      {"attr n : i32 default 1 constraint i32\n", "$n dict", "", ""},
      {"operand a : type i32\nattr aux : untyped optional constraint policy\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "optional policy 'aux' is written outside opt(...), so while it is absent cache-policy "
       "prints nothing in its place, which does not read back; give it a default or write it "
       "as the one value of an optional group, opt(KEYWORD cache-policy($aux))"},
      {"operand a : type i32\nattr aux : untyped optional constraint policy\n",
       "$a opt(pol cache-policy($aux)) dict : type($a)", "", ""},
      {"operand a : type i32\nattr aux : untyped default 0 constraint policy\n",
       "$a, cache-policy($aux) dict : type($a)", "", ""},
      // cache-policy stands over a cache-policy constraint only, required or as a group's value.
      {"operand a : type i32\nattr aux : untyped required constraint MFMAPermB\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "cache-policy($aux) prints and reads only a cache policy (a 32-bit integer or a bit set "
       "of a policy family), but the constraint of 'aux', 'MFMAPermB', is no cache-policy row: "
       "a value it passes would print as nothing, or as text that reads back as another "
       "attribute; give 'aux' a cache-policy constraint"},
      // The vocabulary's last row is read like the others, up to the bound of the rows. The
      // message is that of any test but cache-policy and integer 32, an enumeration's among
      // them, as a row appended for a new enumeration is.
      {"operand a : type i32\nattr aux : untyped required constraint " + last + "\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "cache-policy($aux) prints and reads only a cache policy (a 32-bit integer or a bit set "
       "of a policy family), but the constraint of 'aux', '" +
           last +
           "', is no cache-policy row: a value it passes would print as nothing, or as text that "
           "reads back as another attribute; give 'aux' a cache-policy constraint"},
      {"operand a : type i32\nattr aux : untyped required constraint i16\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "cache-policy($aux) prints and reads only a cache policy (a 32-bit integer or a bit set "
       "of a policy family), but the constraint of 'aux', 'i16', is no cache-policy row: a "
       "value it passes would print as nothing, or as text that reads back as another "
       "attribute; give 'aux' a cache-policy constraint"},
      {"operand a : type i32\nattr aux : untyped default 0 constraint i32\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "cache-policy($aux) prints and reads only a cache policy (a 32-bit integer or a bit set "
       "of a policy family), but the constraint of 'aux', 'i32', is no cache-policy row: the "
       "directive stands only over those, and an integer that is no cache policy is an i32 "
       "attribute written '$aux'; give 'aux' a cache-policy constraint, or the kind i32 and "
       "write '$aux'"},
      {"operand a : type i32\nattr aux : i32 default 0 constraint i32\n",
       "$a, $aux dict : type($a)", "", ""},
      {"operand a : type i32\nattr aux : untyped required constraint policy\n",
       "$a, cache-policy($aux) dict : type($a)", "", ""},
      // Over a policy row, an i32 or enumeration attribute prints through '$NAME', not the
      // directive, which takes an untyped one.
      {"operand a : type i32\nattr aux : i32 default 0 constraint policy\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "cache-policy needs an untyped attribute"},
      {"operand a : type i32\nattr aux : enum Gfx12CachePolicy required constraint policy\n",
       "$a, cache-policy($aux) dict : type($a)", "cache-policy",
       "cache-policy needs an untyped attribute"},
      {"operand a : type i32\nattr aux : i32 default 0 constraint policy\n",
       "$a, $aux dict : type($a)", "", ""},
      {"attr p : untyped optional constraint dicts\n", "opt(with cache-policy($p)) dict",
       "cache-policy",
       "cache-policy($p) prints and reads only a cache policy (a 32-bit integer or a bit set of "
       "a policy family), but the constraint of 'p', 'dicts', is no cache-policy row: a value "
       "it passes would print as nothing, or as text that reads back as another attribute; "
       "give 'p' a cache-policy constraint"},
      {"attr p : untyped optional constraint atomic-policy\n", "opt(with cache-policy($p)) dict",
       "", ""},
      {xy, "opt(kw $x $y) dict", "$y",
       "opt(kw ...) holds a second value, 'y': the group is printed only while its first value "
       "'x' is set, so 'y' would be lost while 'x' is absent; give each value a group of its "
       "own"},
      {xy + "attr d : i32 default 2 constraint i32\n", "opt(kw $x $d) opt(kv $y) dict", "$d",
       "opt(kw ...) holds a second value, 'd': the group is printed only while its first value "
       "'x' is set, so 'd' would be lost while 'x' is absent; give each value a group of its "
       "own"},
      {xy, "opt(kw $x) opt(kv $y) dict", "", ""},
      // A group's keyword is nothing that the text after it can begin with: another group's
      // keyword, a keyword item, an enumeration's case, a flag, a policy family, a type, also
      // past what can print nothing (an absent group, an empty dictionary, an implied type).
      {xy, "opt(k $x) opt(k $y) dict", "k", groupKeyword("k", "the keyword of opt(k ...)")},
      {xy, "opt(k $x) opt(j $y) dict", "", ""},
      {xz, "opt(id $x) id = $z dict", "id", groupKeyword("id", "the keyword 'id'")},
      {xz, "opt(lo $x) hi $z dict", "", ""},
      {xy + "attr z : i32 required constraint i32\n", "opt(k $x) opt(j $y) dict k $z", "k",
       groupKeyword("k", "the keyword 'k'")},
      {perm, "opt(none $x) $m dict", "none",
       groupKeyword("none", "attribute 'm' of the enumeration MFMAPermB")},
      {perm, "opt(pick $x) $m dict", "", ""},
      {"attr x : i32 optional constraint i32\n"
       "attr s : enum SchedGroupMask required constraint SchedGroupMask\n",
       "opt(valu $x) dict $s", "valu",
       groupKeyword("valu", "attribute 's' of the enumeration SchedGroupMask")},
      {"attr x : i32 optional constraint i32\nattr f : i1 required constraint i1\n",
       "opt(true $x) $f dict", "true", groupKeyword("true", "flag 'f'")},
      {"attr x : i32 optional constraint i32\nattr f : i1 required constraint i1\n",
       "opt(on $x) $f dict", "", ""},
      {"attr x : i32 optional constraint i32\nattr aux : untyped required constraint policy\n",
       "opt(gfx12 $x) cache-policy($aux) dict", "gfx12",
       groupKeyword("gfx12", "policy 'aux', written by cache-policy")},
      {"operand a : type i32\noperand b : type f32\nattr x : i32 optional constraint i32\n",
       "$a, $b opt(i32 $x) implied($b : f32) type($a) dict", "i32",
       groupKeyword("i32", "the type that type($a) writes")},
      {"operand a : type int-or-vec\nattr x : i32 optional constraint i32\n",
       "$a opt(vector $x) type($a) dict", "vector",
       groupKeyword("vector", "the type that type($a) writes")},
      // int-or-vec passes the signed and unsigned integers and those wider than 64 bits too;
      // i32 passes none of them.
      {"operand a : type int-or-vec\nattr x : i32 optional constraint i32\n",
       "$a opt(si32 $x) type($a) dict", "si32",
       groupKeyword("si32", "the type that type($a) writes")},
      {"operand a : type int-or-vec\nattr x : i32 optional constraint i32\n",
       "$a opt(ui8 $x) type($a) dict", "ui8", groupKeyword("ui8", "the type that type($a) writes")},
      {"operand a : type int-or-vec\nattr x : i32 optional constraint i32\n",
       "$a opt(i128 $x) type($a) dict", "i128",
       groupKeyword("i128", "the type that type($a) writes")},
      {"operand a : type i32\nattr x : i32 optional constraint i32\n",
       "$a opt(si32 $x) type($a) dict", "", ""},
      {"operand a : type f32\nattr x : i32 optional constraint i32\n",
       "$a opt(i32 $x) type($a) dict", "", ""},
      // A typed parse reads every type its values' checks pass; one value whose check is of
      // the kind is enough, since the values share the type.
      {"operand a : type f32\n", "$a dict : type($a : integer)", "type",
       typedParse("type($a : integer)", "integer types", "operand 'a' (type constraint 'f32')")},
      {"operand a : type i64\n", "$a dict : type($a : integer)", "", ""},
      {"operand a : type float-or-vec\n", "$a dict : type($a : vector)", "type",
       typedParse("type($a : vector)", "vector types",
                  "operand 'a' (type constraint 'float-or-vec')")},
      {"operand a : type vec-f32\n", "$a dict : type($a : vector)", "", ""},
      {"operand a : type ptr\n", "$a dict : stripped-type($a : struct)", "stripped-type",
       typedParse("stripped-type($a : struct)", "ZELK struct types",
                  "operand 'a' (type constraint 'ptr')")},
      {"operand a : type i32-pair\n", "$a dict : stripped-type($a : struct)", "", ""},
      {"operand a : type any\n", "$a dict : type($a : function)", "type",
       typedParse("type($a : function)", "function types", "operand 'a' (type constraint 'any')")},
      {"operand a : type any\noperand b : type float-or-vec\n",
       "$a, $b dict : type($a, $b : float)", "type",
       typedParse("type($a, $b : float)", "float types",
                  "operand 'a' (type constraint 'any') and operand 'b' (type constraint "
                  "'float-or-vec')")},
      {"operand a : type any\noperand b : type float\n", "$a, $b dict : type($a, $b : float)", "",
       ""},
      {"operand a : type int-or-vec\noperand b : type i32\n",
       "$a, $b dict : type($a, $b : integer)", "", ""},
      // Nothing that begins with ',' follows operand-list.
      {ab, "operand-list, $n dict : type($a, $b)", ",", kListComma},
      {ab, "operand-list dict, $n : type($a, $b)", ",", kListComma},
      {ab, "operand-list with, $n dict : type($a, $b)", "", ""},
      // The parse gives functional-type's inputs to the operands written one by one.
      {ab, "$n operand-list dict : functional-type", "operand-list",
       "operand-list cannot stand with functional-type, whose input types the parse gives the "
       "operands written one by one: the list's operands would not read back; write them one by "
       "one"},
      {ab, "$n $a, $b dict : functional-type", "", ""},
      // A list of no operands would read the next operation's result where the text can end.
      {"result r : type i32\n", "operand-list dict : functional-type", "", ""},
      {"attr x : i32 optional constraint i32\n", "dict operand-list opt(x $x)", "operand-list",
       "operand-list of an operation without operands can end its text, and would then read the "
       "result of the operation after it ('%0 = ...') as an operand; leave the list out"},
      // Nothing that begins with '<' follows a type that can print as the bare '!zelk.ptr'.
      {"operand p : type ptr\nattr n : i32 required constraint i32\n", "$p dict : type($p) < $n >",
       "<", pointerAngle("'<'", "type($p)", "operand 'p' (type constraint 'ptr')")},
      {"operand p : type ptr3\nattr n : i32 required constraint i32\n", "$p dict : type($p) < $n >",
       "", ""},
      {"operand p : local ptr 0 \"pointer\"\nattr n : i32 required constraint i32\n",
       "$p dict : stripped-type($p : ptr) < $n >", "<",
       pointerAngle("'<'", "stripped-type($p : ptr)", "operand 'p' (local check 'pointer')")},
      {"operand p : type ptr\nattr r : range required constraint range\n", "$p : type($p) dict $r",
       "$r",
       pointerAngle("attribute 'r', which begins with '<',", "type($p)",
                    "operand 'p' (type constraint 'ptr')")},
      {"operand p : type ptr\nattr r : range required constraint range\n",
       "$p : type($p) to $r dict", "", ""},
      {"operand p : type any\noperand q : type i32-pair\n",
       "$p, $q dict : type($p) stripped-type($q : struct)", "stripped-type",
       pointerAngle("stripped-type($q : struct), which can begin with '<',", "type($p)",
                    "operand 'p' (type constraint 'any')")},
      {"operand a : type i32\nresult r : type ptr\nattr n : i32 required constraint i32\n",
       "$a dict : functional-type < $n >", "<",
       pointerAngle("'<'", "functional-type", "result 'r' (type constraint 'ptr') last,")},
      {"operand a : type i32\nresult r : type ptr1\nattr n : i32 required constraint i32\n",
       "$a dict : functional-type < $n >", "", ""},
  };
  for (const Case &c : cases) {
    std::string text = "family T\nop A \"korax.a\" {\n";
    unsigned line = 3;
    for (size_t start = 0; start < c.decls.size(); ++line) {
      size_t end = c.decls.find('\n', start);
      text += "  " + c.decls.substr(start, end - start + 1);
      start = end + 1;
    }
    text += "  format " + c.format + "\n}\n";
    std::string expected;
    if (!c.error.empty())
      expected = "defs.ops:" + std::to_string(line) + ":" +
                 std::to_string(10 + c.format.find(c.at)) + ": error: 'A': " + c.error + "\n";
    EXPECT_EQ(diagnose(text), expected) << text;
  }
}

// A refusal of an element that a shape's format holds names the shape's use, as a type's does.
TEST(FormatRuleTest, ARefusalThroughAShapeNamesTheUse) {
  EXPECT_EQ(diagnose("family T\n"
                     "shape S {\n"
                     "  attr x : i32 optional constraint i32\n"
                     "  format $x dict\n"
                     "}\n"
                     "op A \"korax.a\" : S\n"),
            "defs.ops:4:10: error: 'A': " + optionalOutside("x") +
                "\ndefs.ops:6:18: note: in shape 'S' used here\n");
}

} // namespace

// The operation-definition generator: reading definition files, its checks and their messages,
// shapes, and what it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ClassMembers.h"
#include "CppRules.h"
#include "EmitDecls.h"
#include "EmitDescriptor.h"
#include "EmitFamily.h"
#include "EmitMembers.h"
#include "EmitSupport.h"
#include "NameRules.h"
#include "NamespaceClashes.h"
#include "OpGenSupport.h"
#include "Parser.h"
#include "Registry.h"
#include "SourceScan.h"

namespace {

using namespace opgen;

std::string firstError(const std::string &text) {
  Family f;
  std::string all = readDefinitions(text, f);
  return all.substr(0, all.find('\n'));
}

const char *kShapes = R"(family T
shape Id(W, C) {
  attr id : i@W required constraint @C
  format id = $id dict
}
)";

TEST(OpGenTest, ShapesAreInstantiatedWithTheirArguments) {
  Family f;
  ASSERT_EQ(readDefinitions(std::string(kShapes) + "op A \"korax.a\" : Id(16, 2)\n"
                                                   "op B \"korax.b\" : Id(C = 1, W = 32) {\n"
                                                   "  attr extra : i32 optional constraint 1\n"
                                                   "}\n",
                            f),
            "");
  ASSERT_EQ(f.ops.size(), 2u);
  EXPECT_EQ(f.name, "T");
  EXPECT_EQ(f.ops[0].attrs[0].kind, AttrKind::I16);
  EXPECT_EQ(f.ops[0].attrs[0].constraint, 2u);
  EXPECT_EQ(f.ops[1].attrs[0].kind, AttrKind::I32);
  // The row's body comes after the shape's.
  ASSERT_EQ(f.ops[1].attrs.size(), 2u);
  EXPECT_EQ(f.ops[1].attrs[1].name, "extra");
}

// An argument in braces may hold commas (and "->", which closes nothing); the braces are
// dropped.
TEST(OpGenTest, BracedShapeArgumentsHoldCommas) {
  Family f;
  ASSERT_EQ(
      readDefinitions(
          "family T\n"
          "shape Form(LAYOUT, TYPES) {\n"
          "  format dict @LAYOUT : @TYPES\n"
          "}\n"
          "op A \"korax.a\" : Form({$x, $y -> $z[$s]}, type($r) implied($x, $y, $z : i32)) {\n"
          "  operand x : type 6\n"
          "  operand y : type 6\n"
          "  operand z : type 6\n"
          "  result r : type 6\n"
          "  attr s : i1 required constraint 7\n"
          "}\n"
          "op B \"korax.b\" : Form(TYPES = {type($r) implied($x, $y : i32)}, LAYOUT = {$x, $y}) {\n"
          "  operand x : type 6\n"
          "  operand y : type 6\n"
          "  result r : type 6\n"
          "}\n"
          // A braced argument may start on a continued line.
          "op C \"korax.c\" : Form({$x, $y}, \\\n"
          "                       {type($r) implied($x, $y : i32)}) {\n"
          "  operand x : type 6\n"
          "  operand y : type 6\n"
          "  result r : type 6\n"
          "}\n",
          f),
      "");
  ASSERT_EQ(f.ops.size(), 3u);
  EXPECT_EQ(f.ops[2].format.size(), 7u);
  std::vector<FormatElem::Kind> kinds;
  for (const FormatElem &e : f.ops[0].format)
    kinds.push_back(e.kind);
  using K = FormatElem::Kind;
  EXPECT_EQ(kinds,
            (std::vector<K>{K::AttrDict, K::Operand, K::Punct, K::Operand, K::Punct, K::Operand,
                            K::Punct, K::Attr, K::Punct, K::Punct, K::Type, K::Implied}));
  EXPECT_EQ(f.ops[1].format.size(), 7u);
}

TEST(OpGenTest, FieldOrderIsTheAsciiOrderOfTheNames) {
  Family f;
  ASSERT_EQ(readDefinitions("family T\n"
                            "op A \"korax.a\" {\n"
                            "  attr size : i32 required constraint 1\n"
                            "  attr offset : i32 required constraint 1\n"
                            "  attr aux : untyped default 0 constraint 8\n"
                            "  attr alias_scopes : array optional constraint 5\n"
                            "  attr Zed : i1 optional constraint 7\n"
                            "  format $size, $offset, cache-policy($aux) dict\n"
                            "}\n",
                            f),
            "");
  std::vector<std::string> names;
  for (unsigned i : f.ops[0].fieldOrder())
    names.push_back(f.ops[0].attrs[i].name);
  EXPECT_EQ(names, (std::vector<std::string>{"Zed", "alias_scopes", "aux", "offset", "size"}));
}

TEST(OpGenTest, MalformedDefinitionsAreReportedWithTheirPlace) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // The number after the rows' last, as many as they are.
  const size_t attrRows = dialectRows().attrs.size();
  const std::string pastRows = std::to_string(attrRows + 1);
  const Case cases[] = {
      {"op A \"korax.a\" {\n}\n", "defs.ops:1:1: error: 'family' must come before the first op"},
      {"family T\nop A korax.a\n", "defs.ops:2:6: error: expected the operation's name as a "
                                   "quoted string"},
      {"family T\nop A \"korax.a\" {\n  attr x : i8 required constraint 1\n}\n",
       "defs.ops:3:12: error: unknown storage kind 'i8' (expected i32, i16, i1, flag, enum, array, "
       "range or untyped)"},
      {"family T\nop A \"korax.a\" {\n  attr x : i32 sometimes constraint 1\n}\n",
       "defs.ops:3:16: error: expected 'required', 'optional' or 'default'"},
      {"family T\nop A \"korax.a\" {\n  operand x : type 28\n  format $x dict "
       ": type($x)\n}\n",
       "defs.ops:3:3: error: 'A': type constraint 28 has no shared function; use a local check"},
      {"family T\nop A \"korax.a\" {\n  attr x : i32 required constraint " + pastRows +
           "\n  format dict $x\n}\n",
       "defs.ops:3:3: error: 'A': attribute constraint " + pastRows + " does not exist (1 to " +
           std::to_string(attrRows) + ")"},
      {"family T\nop A \"korax.a\" {\n  attr f : i1 default maybe constraint 7\n  format "
       "dict\n}\n",
       "defs.ops:3:3: error: 'A': the default of flag 'f' must be true or false"},
      {"family T\nop A \"wrong.a\" {\n  format dict\n}\n",
       "defs.ops:2:1: error: 'A': operation names begin with \"korax.\""},
      {"family T\nop A \"korax.a\" {\n  operand x : type 3\n  format dict\n}\n",
       "defs.ops:2:1: error: 'A': the format does not write operand 'x'"},
      {"family T\nop A \"korax.a\" {\n  operand x : type 3\n  format $x $x dict : "
       "type($x)\n}\n",
       "defs.ops:4:13: error: 'A': operand 'x' appears twice in the format"},
      {"family T\nop A \"korax.a\" {\n  operand x : type 3\n  format $x dict\n}\n",
       "defs.ops:2:1: error: 'A': operand 'x' needs exactly one type in the format, it has 0"},
      {"family T\nop A \"korax.a\" {\n  attr s : array optional constraint 5\n  format $s "
       "dict\n}\n",
       "defs.ops:4:10: error: 'A': array attribute 's' can only stand in the attribute "
       "dictionary"},
      {"family T\nop A \"korax.a\" {\n  attr p : untyped default 0 constraint 8\n  format $p "
       "dict\n}\n",
       "defs.ops:4:10: error: 'A': untyped attribute 'p' is written through cache-policy($p)"},
      {"family T\nop A \"korax.a\" {\n  attr r : range required constraint 3\n  format "
       "opt(range $r) dict\n}\n",
       "defs.ops:4:10: error: 'A': an optional group's attribute must not be required"},
      {"family T\nop A \"korax.a\" {\n  operand x : type 3\n  format $x dict : "
       "implied($x : i7x)\n}\n",
       "defs.ops:4:20: error: 'A': 'i7x' is not a type this generator can make (iN, f16, bf16, "
       "f32, f64, vector<NxT>, ptr<A>)"},
      {"family T\nop A \"korax.a\" {\n  format dict dict\n}\n",
       "defs.ops:3:3: error: 'A': the format needs exactly one dict"},
      {"family T\nop A \"korax.a\" {\n  attr tbaa : array optional constraint 6\n  "
       "alias-analysis accessed p\n  operand p : type 4\n  format $p dict : type($p)\n}\n",
       "defs.ops:4:3: error: 'A': the name 'tbaa' is used twice"},
      {"family T\nop A \"korax.a\" : Nope\n", "defs.ops:2:18: error: unknown shape 'Nope'"},
      {std::string(kShapes) + "op A \"korax.a\" : Id(16)\n",
       "defs.ops:6:18: error: shape 'Id' needs an argument for 'C'"},
      {std::string(kShapes) + "op A \"korax.a\" : Id(16, 2, 3)\n",
       "defs.ops:6:18: error: too many arguments for shape 'Id'"},
      {"family T\nshape S {\n  use S\n}\nop A \"korax.a\" : S\n",
       "defs.ops:3:3: error: shapes nested too deeply (a shape uses itself?)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(firstError(c.text), c.expected) << c.text;
}

// A statement that ends too early, or a name that the build reads otherwise, is reported once,
// and the rows after it are read as before.
TEST(OpGenTest, EachFaultIsReportedOnce) {
  const std::string row = "op A \"korax.a\" {\n  format dict\n}\n";
  const std::string ops = "' ends in 'Ops', which the build drops from the file's name and the "
                          "family's files add back";
  const std::pair<std::string, std::string> cases[] = {
      {"family T\nop A \"korax.a\" {\n  attr x : i32 default 5\n  format $x dict\n}\n",
       "defs.ops:3:25: error: expected 'constraint'\n"},
      {"family T\nop A \"korax.a\" {\n  attr x : i32 default 5 constrain i32\n  format $x "
       "dict\n}\n",
       "defs.ops:3:26: error: expected 'constraint'\n"},
      // The build takes "Ops" off the file's name (ZqOps.ops is the family Zq) and adds it to
      // the family's files (ZqOps.h).
      {"family ZqOps\n" + row,
       "defs.ops:1:8: error: the family name 'ZqOps" + ops +
           ": name the family 'Zq' (its files are ZqOps.h and ZqOps.cpp)\n"},
      {"family Ops\n" + row, "defs.ops:1:8: error: the family name 'Ops" + ops + "\n"},
      {"family ZqOpsOps\n" + row,
       "defs.ops:1:8: error: the family name 'ZqOpsOps" + ops +
           ": name the family 'Zq' (its files are ZqOps.h and ZqOps.cpp)\n"},
      {"family OpsOps\n" + row, "defs.ops:1:8: error: the family name 'OpsOps" + ops + "\n"},
      {"family ZqOps\nop A \"korax.a\" {\n  format dict dict\n}\n",
       "defs.ops:1:8: error: the family name 'ZqOps" + ops +
           ": name the family 'Zq' (its files are ZqOps.h and ZqOps.cpp)\n"
           "defs.ops:3:3: error: 'A': the format needs exactly one dict\n"},
      {"family ZqOp\n" + row, ""},
      {"family Zqops\n" + row, ""},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(diagnose(text), expected) << text;
}

// A slip is reported as what was meant: a name by the nearest one (at most two edits away, '_'
// for '-' none, a swap of neighbours one, ties to the first), a statement else by the list of
// them; a form that does not exist as such; `optional` and `default` together; a fault of a
// shape's format at the format, with the use; a row refused once, its cases with it.
TEST(OpGenTest, SlipsAreReportedAsWhatWasMeant) {
  struct Slip {
    std::string text, expected;
    bool rows = false; // vocabulary rows, read as "rows.ops"
  };
  auto row = [](const std::string &body) {
    return "family T\nop A \"korax.a\" {\n" + body + "  format dict\n}\n";
  };
  const std::string shape = "family T\nshape WMMAFlag(NAME) {\n"
                            "  attr @NAME : i1 default false constraint i1\n}\n";
  const Slip cases[] = {
      {row("  same_type a, b\n"),
       "defs.ops:3:3: error: unknown statement 'same_type'; did you mean 'same-type'?\n"},
      {row("  arg_res_attr\n"),
       "defs.ops:3:3: error: unknown statement 'arg_res_attr'; did you mean 'arg-res-attrs'?\n"},
      {row("  rgeister-frist\n"), "defs.ops:3:3: error: unknown statement 'rgeister-frist'; did "
                                  "you mean 'register-first'?\n"},
      {row("  puse\n"), "defs.ops:3:3: error: unknown statement 'puse'; did you mean 'pure'?\n"},
      // Two letters dropped are two edits.
      {row("  frmt\n"), "defs.ops:3:3: error: unknown statement 'frmt'; did you mean 'format'?\n"},
      // Three edits away, or as many edits as the word has letters: no statement is meant.
      {row("  formxyz\n"),
       "defs.ops:3:3: error: unknown statement 'formxyz'" + kStatementList + "\n"},
      {row("  ps\n"), "defs.ops:3:3: error: unknown statement 'ps'" + kStatementList + "\n"},
      // The rows' names and the shapes by the same rule; an attribute constraint near none may
      // be meant for a new enumeration.
      {row("  operand a : type il\n"),
       "defs.ops:3:20: error: no type constraint is named 'il'; did you mean 'i1'?\n"},
      {row("  attr m : enum SchedGroupMask required constraint SchedGrupMask\n"),
       "defs.ops:3:52: error: no attribute constraint is named 'SchedGrupMask'; did you mean "
       "'SchedGroupMask'?\n"},
      {row("  attr m : i32 required constraint Widths\n"),
       "defs.ops:3:36: error: no attribute constraint is named 'Widths'; a new enumeration needs "
       "an 'enum' row and an 'attr' row in lib/dialect/Vocabulary.ops\n"},
      {shape + "op A \"korax.a\" {\n  use WMMAFlg(inclusive)\n  format dict\n}\n",
       "defs.ops:6:3: error: unknown shape 'WMMAFlg'; did you mean 'WMMAFlag'?\n"},
      // Forms that do not exist: a value is exactly one, and an operation has one result at
      // most, refused at the second.
      {row("  operand srcs : variadic type any\n"),
       "defs.ops:3:18: error: there are no variadic operands: an operand is exactly one value\n"},
      {row("  operand p : optional type i1\n"),
       "defs.ops:3:15: error: there are no optional operands: an operand is exactly one value\n"},
      {row("  result r : optional type i1\n"),
       "defs.ops:3:14: error: there are no optional results: a result is exactly one value\n"},
      {"family T\nop A \"korax.a\" {\n  result a : type i32\n  result b : type i32\n"
       "  format dict : type($a) type($b)\n}\n",
       "defs.ops:4:3: error: 'A': an operation has at most one result\n"},
      {row("  attr f : bool required constraint i1\n"),
       "defs.ops:3:12: error: unknown storage kind 'bool' (expected i32, i16, i1, flag, enum, "
       "array, range or untyped)\n"},
      {row("  builder (vyra::Value)\n"),
       "defs.ops:3:3: error: 'A': builder parameter 'vyra::Value' has no name: give it one after "
       "its type\n"},
      {row("  attr n : i32 optional default 0 constraint i32\n"),
       "defs.ops:3:25: error: an attribute is either optional or has a default, not both\n"},
      {row("  attr n : i32 default 0 optional constraint i32\n"),
       "defs.ops:3:26: error: an attribute is either optional or has a default, not both\n"},
      {row("  attr n : i32 required optional constraint i32\n"),
       "defs.ops:3:25: error: expected 'constraint'\n"},
      {row("  attr n : i32 optional constraint i32\n"), ""},
      // A shape's format: without its dict, or giving a value no type.
      {"family T\nshape S {\n  operand x : type any\n\n  format $x : type($x)\n}\n"
       "op A \"korax.a\" {\n  use S\n}\n",
       "defs.ops:5:3: error: 'A': the format needs exactly one dict\n"
       "defs.ops:8:3: note: in shape 'S' used here\n"},
      {"family T\nshape S {\n  result res : type i32\n  format dict\n}\nop A \"korax.a\" : S\n",
       "defs.ops:6:1: error: 'A': result 'res' needs exactly one type in the format, it has 0\n"
       "defs.ops:4:3: note: the shape's format gives 'res' no type: add type($res)\n"
       "defs.ops:6:18: note: in shape 'S' used here\n"},
      // An enumeration row without its kind is refused once, not once more for each case.
      {"enum E e \"cases\" {\n  a = 0\n  b = 1\n}\nattr 1 i32 : integer 32 \"i32\"\n",
       "rows.ops:1:10: error: expected 'plain' or 'bits'\n", true},
  };
  for (const Slip &c : cases)
    EXPECT_EQ(c.rows ? readRows(c.text) : diagnose(c.text), c.expected) << c.text;
}

// The custom form writes the operation's name bare: the IR text reads it back only as one bare
// identifier (the lexer's rule, vyra/IR/BareIdentifier.h). Another is refused at the name,
// quoted as messages quote input; one that C++ cannot write is refused as that alone.
TEST(OpGenTest, OperationNamesReadBackAsOneBareIdentifier) {
  const std::string unreadable = "\" is not one bare identifier of the IR text (letters, digits, "
                                 "'_', '$' and '.'), so its custom form would not read back\n";
  const std::pair<std::string, std::string> cases[] = {
      {"korax.a b", "korax.a b"},
      {"korax.a\tb", "korax.a\\tb"},
      {"korax.a\xc3\xa9"
       "b",
       "korax.a\xc3\xa9"
       "b"},
      {"korax.a\xe9"
       "b",
       "korax.a\\E9b"},
      {"korax.a'b", "korax.a'b"},
      {"korax.a\\\"b", "korax.a\"b"},
      {"korax.a\\\\b", "korax.a\\\\b"},
      {"korax.a-b", "korax.a-b"},
      {"korax.a:b", "korax.a:b"},
      {"korax.a b.c", "korax.a b.c"},
  };
  for (const auto &[name, quoted] : cases)
    EXPECT_EQ(diagnose("family T\nop A \"" + name + "\" {\n  format dict\n}\n"),
              "defs.ops:2:6: error: 'A': the operation name \"" + quoted + unreadable)
        << name;
  for (const char *name : {"korax.a$b", "korax.a.b.", "korax.a_1", "korax.1", "korax.A"})
    EXPECT_EQ(diagnose("family T\nop A \"" + std::string(name) + "\" {\n  format dict\n}\n"), "")
        << name;
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\rb\" {\n  format dict\n}\n"),
            "defs.ops:2:1: error: 'A': the operation name holds a carriage return, which ends a "
            "line of C++\n");
  EXPECT_EQ(diagnose("family T\nop A \"wrong.a b\" {\n  format dict\n}\n"),
            "defs.ops:2:1: error: 'A': operation names begin with \"korax.\"\n");
}

// Other text of a definition that a message quotes is escaped the same way.
TEST(OpGenTest, QuotedTextIsEscapedInMessages) {
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n  pure \"x\ry\xe9\"\n  format dict\n}\n"),
            "defs.ops:3:8: error: expected end of line, found 'x\\0Dy\\E9'\n");
  EXPECT_EQ(diagnose("family T\nop A \"korax.a\" {\n  builder (int \x9b)\n  format dict\n}\n"),
            "defs.ops:3:3: error: builder parameter 'int \\9B' needs a type and a name\n");
  EXPECT_EQ(
      diagnose("family T\nop A \"korax.a\" {\n  operand x : type any\n  format $x dict : "
               "implied($x : i\x80\\)\n}\n"),
      "defs.ops:4:20: error: 'A': 'i\\80\\\\' is not a type this generator can make (iN, f16, "
      "bf16, f32, f64, vector<NxT>, ptr<A>)\n");
}

TEST(OpGenTest, ErrorsInsideAShapeNameTheUse) {
  Family f;
  std::string out = readDefinitions(std::string(kShapes) + "op A \"korax.a\" : Id(8, 2)\n", f);
  EXPECT_EQ(out,
            "defs.ops:3:13: error: unknown storage kind 'i8' (expected i32, i16, i1, flag, enum, "
            "array, range or untyped)\n"
            "defs.ops:6:18: note: in shape 'Id' used here\n");
}

TEST(OpGenTest, RegistrationListPutsRegisterFirstClassesFirst) {
  Family a, b;
  ASSERT_EQ(readDefinitions("family A\n"
                            "op zeta \"korax.zeta\" {\n  format dict\n}\n"
                            "op KORAXSin \"korax.sin\" {\n  register-first\n  format dict\n}\n"
                            "op KORAXCos \"korax.cos\" {\n  register-first\n  format dict\n}\n",
                            a),
            "");
  ASSERT_EQ(readDefinitions("family B\n"
                            "op Beta \"korax.beta\" {\n  format dict\n}\n"
                            "op alpha \"korax.alpha\" {\n  format dict\n}\n",
                            b),
            "");
  std::string list = emitRegistry({a, b});
  std::vector<std::string> classes;
  std::istringstream in(list);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("//", 0) == 0)
      continue;
    classes.push_back(line.substr(line.rfind("::") + 2));
  }
  // Register-first classes in definition order, then ASCII order: upper case first.
  EXPECT_EQ(classes, (std::vector<std::string>{"KORAXSin", "KORAXCos", "Beta", "alpha", "zeta"}));
}

TEST(OpGenTest, EachClassHasOneCommentLine) {
  Family f;
  ASSERT_EQ(readDefinitions(std::string(kShapes) +
                                "op BarrierLeaveOp \"korax.s.barrier.leave\" : Id(16, 2)\n"
                                "op BarrierJoinOp \"korax.s.barrier.join\" : Id(16, 2)\n",
                            f),
            "");
  std::istringstream decls(emitDeclarations(f));
  unsigned comments = 0, members = 0;
  for (std::string line; std::getline(decls, line);) {
    if (line.find("static ") != std::string::npos || line.find(" get") != std::string::npos) {
      ++members;
      EXPECT_EQ(line.find("//"), std::string::npos) << line;
    }
    if (line.rfind("// Barrier", 0) == 0)
      ++comments;
  }
  EXPECT_GT(members, 40u);
  EXPECT_EQ(comments, 2u);
  std::string defs = emitDefinitions(f);
  EXPECT_NE(defs.find("BarrierLeaveOp_fields[]"), std::string::npos);
  EXPECT_NE(defs.find("\"korax.s.barrier.leave\""), std::string::npos);
}

// A family beside a file of shared shapes, both written to a directory of their own.
class ImportTest : public DirectoryTest {
protected:
  // Reads the family file; its diagnostics with the directory written as "DIR".
  std::string readFamily(const std::string &text, Family &f) {
    Diagnostics diags;
    parseDefinitionFile(write("Fam.ops", text), dialectRows(), f, diags);
    std::string out = diags.text(), d = dir_.string() + "/";
    for (size_t at; (at = out.find(d)) != std::string::npos;)
      out.replace(at, d.size(), "DIR/");
    return out;
  }
};

TEST_F(ImportTest, ImportedShapesAreUsedLikeTheFamilysOwn) {
  write("Shapes.ops", std::string(kShapes).substr(std::string("family T\n").size()));
  Family f;
  ASSERT_EQ(readFamily("family T\nimport Shapes\nop A \"korax.a\" : Id(16, 2)\n", f), "");
  ASSERT_EQ(f.ops.size(), 1u);
  EXPECT_EQ(f.ops[0].attrs[0].kind, AttrKind::I16);
  // The shapes file alone checks without a family.
  Family shapes;
  Diagnostics diags;
  EXPECT_TRUE(parseDefinitionFile((dir_ / "Shapes.ops").string(), dialectRows(), shapes, diags));
  EXPECT_EQ(diags.text(), "");
  EXPECT_EQ(shapes.name, "");
}

TEST_F(ImportTest, ErrorsInAnImportedShapePointAtItsFile) {
  write("Shapes.ops", "# shared\nshape Id(W) {\n  attr id : i@W required constraint 2\n"
                      "  format id = $id dict\n}\n");
  Family f;
  EXPECT_EQ(readFamily("family T\nimport Shapes\nop A \"korax.a\" : Id(8)\n", f),
            "DIR/Shapes.ops:3:13: error: unknown storage kind 'i8' (expected i32, i16, i1, flag, "
            "enum, array, range or untyped)\n"
            "DIR/Fam.ops:3:18: note: in shape 'Id' used here\n");
}

TEST_F(ImportTest, MisplacedAndConflictingImportsAreRefused) {
  struct Case {
    std::string shapes, family, expected;
  };
  const std::string id = "shape Id {\n  attr id : i16 required constraint 2\n}\n";
  const Case cases[] = {
      {"", "family T\nimport Nope\n",
       "DIR/Fam.ops:2:8: error: cannot open the file of shapes 'DIR/Nope.ops': No such file or "
       "directory"},
      {id, "import Shapes\nfamily T\n",
       "DIR/Fam.ops:1:1: error: 'import' stands after 'family', before the first shape and op"},
      {id, "family T\nop A \"korax.a\" {\n  format dict\n}\nimport Shapes\n",
       "DIR/Fam.ops:5:1: error: 'import' stands after 'family', before the first shape and op"},
      {id, "family T\nimport Shapes\nimport Shapes\n",
       "DIR/Fam.ops:3:8: error: 'Shapes' is imported twice"},
      {id, "family T\nimport Shapes\n" + id,
       "DIR/Fam.ops:3:7: error: shape 'Id' is already defined at DIR/Shapes.ops:1"},
      {"family S\n" + id, "family T\nimport Shapes\n",
       "DIR/Shapes.ops:1:1: error: a file of shared shapes holds only 'shape' statements"},
  };
  for (const Case &c : cases) {
    if (!c.shapes.empty())
      write("Shapes.ops", c.shapes);
    Family f;
    std::string out = readFamily(c.family, f);
    EXPECT_EQ(out.substr(0, out.find('\n')), c.expected) << c.family;
    std::filesystem::remove(dir_ / "Shapes.ops");
  }
}

} // namespace

// The descriptor's word of required fields bounds the attributes of an operation.
TEST(OpGenTest, AnOperationHasAtMost64Attributes) {
  auto withAttrs = [](unsigned n) {
    std::string text = "family T\nop A \"korax.a\" {\n";
    for (unsigned i = 0; i < n; ++i)
      text += "  attr a" + std::to_string(i) + " : i32 required constraint 1\n";
    return text + "  format dict\n}\n";
  };
  EXPECT_EQ(firstError(withAttrs(64)), "");
  EXPECT_EQ(firstError(withAttrs(65)),
            "defs.ops:2:1: error: 'A': an operation has at most 64 attributes");
}

// `alias-analysis` declares the interface's three arrays where it stands in the definition order.
TEST(OpGenTest, AliasAnalysisDeclaresItsArrays) {
  Family f;
  ASSERT_EQ(readDefinitions(
                "family T\nop A \"korax.a\" {\n  operand p : type 4\n  alias-analysis accessed p\n"
                "  attr x : i32 required constraint 1\n  format $p, $x dict : type($p)\n}\n",
                f),
            "");
  const Op &op = f.ops[0];
  std::vector<std::string> order;
  for (const DefItem &d : op.definition)
    order.push_back(d.isAttr ? op.attrs[d.index].name : op.operands[d.index].name);
  EXPECT_EQ(order, (std::vector<std::string>{"p", "alias_scopes", "noalias_scopes", "tbaa", "x"}));
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(op.attrs[i].kind, AttrKind::Array);
    EXPECT_EQ(op.attrs[i].presence, Presence::Optional);
    EXPECT_EQ(op.attrs[i].constraint, i < 2 ? 5u : 6u);
  }
  EXPECT_EQ(op.accessed, (std::vector<unsigned>{0}));
}

// The name check knows the descriptor tables a class's definitions write beside it: for every
// class of the dialect, the names CLASS_... that the definitions hold are the descriptor and its
// tables as descriptorTableNames lists them, no more and no fewer.
TEST(OpGenTest, TheNameCheckKnowsEveryDescriptorTable) {
  unsigned classes = 0;
  for (const Family &f : dialectFamilies()) {
    std::string text = emitDefinitions(f);
    // A name goes to the longest class name it starts with (`fdot2_f16_f16_desc` and
    // `fdot2_f16_f16Adaptor` are fdot2_f16_f16's, not fdot2's); CLASS_... are the tables.
    std::map<std::string, std::set<std::string>> written;
    const std::regex name("\\b[A-Za-z][A-Za-z0-9]*_[A-Za-z0-9_]+");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it) {
      const std::string w = it->str();
      const Op *owner = nullptr;
      for (const Op &op : f.ops)
        if (w.rfind(op.className, 0) == 0 &&
            (!owner || op.className.size() > owner->className.size()))
          owner = &op;
      if (owner && w.rfind(owner->className + "_", 0) == 0)
        written[owner->className].insert(w);
    }
    for (const Op &op : f.ops) {
      ++classes;
      std::vector<std::string> listed = descriptorTableNames(op);
      listed.push_back(op.className + "_desc");
      EXPECT_EQ(written[op.className], std::set<std::string>(listed.begin(), listed.end()))
          << op.className;
    }
  }
  EXPECT_GT(classes, 0u);
}

// The names that the build and create forms write beside a definition's parameters, as their
// parameters or unqualified in their bodies, are the ones the name check knows (builderNames).
TEST(OpGenTest, TheNameCheckKnowsEveryNameOfTheBuilders) {
  std::set<std::string> written;
  for (const Family &f : dialectFamilies())
    for (const Op &op : f.ops) {
      std::set<std::string> own = {op.className};
      for (const Operand &o : op.operands)
        own.insert(o.name);
      for (const Result &r : op.results)
        own.insert(r.name);
      for (const Attr &a : op.attrs)
        own.insert(a.name);
      for (const ExtraBuilder &b : op.builders)
        own.insert(b.paramNames.begin(), b.paramNames.end());
      // The descriptor's tables, which the family's checks place.
      auto isOwn = [&](const std::string &n) {
        return own.count(n) || n.rfind(op.className + "_", 0) == 0;
      };
      for (const Member &m : builderMembers(op)) {
        for (const Param &p : m.params)
          if (!p.name.empty() && !isOwn(p.name))
            written.insert(p.name);
        for (const std::string &line : m.body) {
          std::vector<scan::Token> t = scan::tokenize(line).tokens;
          for (size_t i = 0; i < t.size(); ++i) {
            bool member =
                i > 0 && (t[i - 1].text == "::" || t[i - 1].text == "." || t[i - 1].text == "->");
            // A parameter hides no namespace or class written before '::' (`opmodel::`).
            bool scope = i + 1 < t.size() && t[i + 1].text == "::";
            if (t[i].ident && !member && !scope && !isCppKeyword(t[i].text) && !isOwn(t[i].text))
              written.insert(t[i].text);
          }
        }
      }
    }
  std::set<std::string> listed;
  for (const BuilderName &b : builderNames())
    listed.insert(b.name);
  EXPECT_EQ(written, listed);
}

// Every name that a family's code declares in namespace vyra::KORAX, where the vocabulary's
// enumerations stand too, is either one of its classes' names, which the family's check places
// beside the enumerations' names, or one that an enumeration's name is refused as.
TEST(OpGenTest, TheVocabularyChecksKnowEveryNameOfTheFamiliesCode) {
  unsigned names = 0;
  for (const Family &f : dialectFamilies()) {
    std::set<std::string> placed;
    for (const Op &op : f.ops) {
      std::vector<std::string> t = descriptorTableNames(op);
      placed.insert(t.begin(), t.end());
      for (const char *suffix : {"", "Adaptor", "GenericAdaptorBase", "_desc"})
        placed.insert(op.className + suffix);
    }
    for (const std::string &text : {emitDeclarations(f), emitDefinitions(f)}) {
      scan::Names n = scan::names(
          scan::tokenize(text), {"VYRA_DEFINE_EXPLICIT_TYPE_ID", "VYRA_DECLARE_EXPLICIT_TYPE_ID"});
      for (const auto &[ns, set] : n.declared) {
        if (ns != "vyra::KORAX" && ns != "vyra::KORAX::detail")
          continue;
        for (const std::string &name : set) {
          ++names;
          EXPECT_TRUE(placed.count(name) ||
                      !namespaceNameProblem(name, SeenBy::AllSources).empty() ||
                      !vocabularyNameProblem(name, dialectRows(), true).empty())
              << f.name << "'s code declares '" << name << "', which an enumeration could be named";
        }
      }
    }
  }
  EXPECT_GT(names, 1000u);
}

// What the generator writes for every family of the dialect reads like written code: lines
// wrapped (none past 120 columns), no casts to void to silence unused parameters.
TEST(OpGenTest, GeneratedCodeIsLaidOutLikeWrittenCode) {
  unsigned families = 0;
  for (const Family &f : dialectFamilies()) {
    ++families;
    for (const std::string &text : {emitDeclarations(f), emitDefinitions(f)}) {
      std::istringstream in(text);
      unsigned lineNo = 0;
      for (std::string line; std::getline(in, line);) {
        ++lineNo;
        EXPECT_LE(line.size(), 120u) << f.name << ":" << lineNo << ": " << line;
        EXPECT_EQ(line.find("(void)"), std::string::npos) << f.name << ": " << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << f.name << ":" << lineNo << ": " << line;
      }
    }
  }
  EXPECT_GT(families, 0u);
}

// Each class's registration is instantiated by its own family's source and declared extern
// beside the includes of all families, where the registering unit sees it: over the dialect's
// families, each source instantiates exactly its classes, and the declarations name every class
// of the registration list once (one left out would be instantiated again where all classes are
// registered). Long lines break after `void`, as clang-format breaks them.
TEST(OpGenTest, EachFamilyInstantiatesTheRegistrationOfItsClasses) {
  const std::regex instance("(extern )?template void( |\n)"
                            "RegisteredOperationName::insert<KORAX::(\\w+)>\\(Dialect &\\);\n");
  // The classes that `text` instantiates, and those it declares extern.
  auto instances = [&](const std::string &text, std::vector<std::string> &defined,
                       std::vector<std::string> &declared) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), instance);
         it != std::sregex_iterator(); ++it)
      ((*it)[1].matched ? declared : defined).push_back((*it)[3].str());
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      EXPECT_TRUE(line.find("insert<") == std::string::npos || line.size() <= 100) << line;
  };
  std::vector<Family> families = dialectFamilies();
  std::vector<std::string> all;
  for (const Family &f : families) {
    std::vector<std::string> classes, defined, declared;
    for (const Op &op : f.ops)
      classes.push_back(op.className);
    instances(emitFamilySource(f), defined, declared);
    EXPECT_EQ(defined, classes) << f.name;
    EXPECT_TRUE(declared.empty()) << f.name;
    all.insert(all.end(), classes.begin(), classes.end());
  }
  std::vector<std::string> defined, declared;
  instances(emitIncludes(families), defined, declared);
  EXPECT_TRUE(defined.empty());
  EXPECT_EQ(declared, all);
  std::vector<std::string> listed;
  std::istringstream list(emitRegistry(families));
  for (std::string line; std::getline(list, line);)
    if (line.rfind("//", 0) != 0)
      listed.push_back(line.substr(line.rfind("::") + 2));
  std::sort(listed.begin(), listed.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(listed, all);
  EXPECT_FALSE(all.empty());
}

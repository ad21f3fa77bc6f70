// Names and numbers that a definition writes into the generated C++: the ones that would not
// compile, or would not mean what the definition says, are refused at the statement that gives
// them, with the shape use they came through; the names beside them that are fine are accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "EmitDecls.h"
#include "EmitMembers.h"
#include "NameRules.h"
#include "OpGenSupport.h"

namespace {

using namespace opgen;

// A family of one class `cls` with the body `body`.
std::string oneOp(const std::string &cls, const std::string &body) {
  return "family T\nop " + cls + " \"korax.a\" {\n" + body + "}\n";
}

// A row of the tables whose class name stays the same while the body changes. `expected` is the
// complete text of the messages, place and final newline included, so a second message that a row
// does not list fails the row as well.
struct Case {
  std::string body, expected; // expected: "" when accepted
};

// Takes the table as a pair of pointers, so that arrays of different lengths go through one
// function without a template.
void expectAll(const std::string &cls, const Case *begin, const Case *end) {
  // EXPECT rather than ASSERT: a row that fails prints its body and the rows after it still run.
  for (const Case *c = begin; c != end; ++c)
    EXPECT_EQ(diagnose(oneOp(cls, c->body)), c->expected) << c->body;
}

// Each class name is tried on a body that holds only `format dict`, so a message can come from
// nothing but the name and what is derived from it.
TEST(NameTest, ClassNames) {
  // The second member is only the reason; the loop below adds the place and the quoted name. Some
  // names fail by themselves and some by what is made of them: `Probe_` is accepted as far as its
  // own spelling goes, but its descriptor `Probe__desc` has two underscores side by side, which
  // C++ reserves. `_Probe` is refused for the underscore before a capital, while `_probe` is fine
  // inside a namespace. `final` passes because C++ gives it a meaning only in certain positions
  // and does not make it a keyword.
  const std::pair<std::string, std::string> cases[] = {
      {"WMMAMatrixScale", "the class name is the vocabulary's enumeration 'WMMAMatrixScale'"},
      {"WMMAMatrixScaleAttr",
       "the class name is the attribute class of the vocabulary's enumeration 'WMMAMatrixScale'"},
      {"symbolizeMFMAPermB",
       "the class name is a conversion of the vocabulary's enumeration 'MFMAPermB'"},
      {"enum", "the class name is a C++ keyword"},
      {"xor_eq", "the class name is a C++ keyword"},
      {"Op", "the class name hides the runtime's 'vyra::Op'"},
      {"Type", "the class name hides the runtime's 'vyra::Type'"},
      {"opmodel", "the class name hides the runtime's 'vyra::KORAX::opmodel'"},
      {"AttrList", "the class name hides the runtime's 'vyra::KORAX::detail::AttrList'"},
      {"MFMAPermBAttrStorage",
       "the class name is the attribute storage of the vocabulary's enumeration 'MFMAPermB'"},
      {"flagValue", "the class name hides the runtime's 'vyra::KORAX::flagValue'"},
      {"std", "the class name hides the runtime's 'std'"},
      {"uint8_t", "the class name hides the runtime's 'uint8_t'"},
      {"Properties", "the class name is the name of a member of the generated classes"},
      {"parse", "the class name is the name of a member of the generated classes"},
      {"location", "the class name is a name the generated builders use"},
      {"resultTypes", "the class name is a name the generated builders use"},
      {"properties", "the class name is a name the generated builders use"},
      {"_Probe", "the class name is a reserved identifier"},
      {"Pro__be", "the class name is a reserved identifier"},
      {"Probe_", "the class name gives the reserved identifier 'Probe__desc'"},
      {"EOF", "the class name is a name the C and C++ libraries may define as a macro"},
      {"INT32_MAX", "the class name is a name the C and C++ libraries may define as a macro"},
      {"SIGINT", "the class name is a name the C and C++ libraries may define as a macro"},
      {"E2BIG", "the class name is a name the C and C++ libraries may define as a macro"},
      {"WNOHANG", "the class name is a name the C and C++ libraries may define as a macro"},
      {"CLOCK_TAI", "the class name is a name the C and C++ libraries may define as a macro"},
      {"assert", "the class name is a name the C and C++ libraries may define as a macro"},
      {"KORAX_TYPE_CONSTRAINT",
       "the class name is a name the project's headers may define as a macro"},
      {"linux", "the class name is a name the compiler may define as a macro"},
      {"printFileName", "the class name hides the runtime's 'vyra::printFileName'"},
      {"gpu", "the class name is a name that lib/dialect/KORAXDialect.cpp declares or uses "
              "unqualified"},
      {"KORAXInlinerInterface", "the class name is a name that lib/dialect/KORAXDialect.cpp "
                                "declares or uses unqualified"},
      // Near misses.
      {"Opx", ""},
      {"OpState2", ""},
      {"WMMAMatrixScaleX", ""},
      {"MFMAPermBAttrs", ""},
      {"stringify", ""},
      {"Attr", ""},
      {"final", ""},
      {"_probe", ""},
      {"Probe_x", ""},
      {"Eof", ""},
      // All capitals that no header defines, and the names of the sources that do not include
      // the classes (an enumeration's name must not be one).
      {"DPP", ""},
      {"LDS", ""},
      {"MFMA", ""},
      {"SRC", ""},
      {"E", ""},
      {"SIG", ""},
      {"Einval", ""},
      {"satisfies", ""},
      {"failed", ""},
      {"opBuilder", ""},
      {"value", ""},
      {"X", ""},
  };
  // An empty reason expects no text at all, not a message with an empty end. For `enum` the
  // expected text becomes `defs.ops:2:1: error: 'enum': the class name is a C++ keyword` and a
  // newline.
  for (const auto &[cls, why] : cases)
    EXPECT_EQ(diagnose(oneOp(cls, "  format dict\n")),
              why.empty() ? "" : "defs.ops:2:1: error: '" + cls + "': " + why + "\n")
        << cls;
  // A class named like an accessor of its own.
  EXPECT_EQ(diagnose(oneOp("getFoo", "  operand foo : type any\n"
                                     "  format $foo dict : type($foo)\n")),
            "defs.ops:2:1: error: 'getFoo': the class name gives the name of an accessor that "
            "operand 'foo' gives\n");
}

// A name is checked in two ways here: as it is spelled, since it becomes a parameter or a member,
// and as the accessor made from it. The accessor drops an underscore and capitalises the letter
// after it, so `operation_name` gives `getOperationName`, and `a_b` and `aB` both give `getAB`.
TEST(NameTest, ValueAndAttributeNames) {
  // The operand is named in the format and given its one type there, because an operand without a
  // type in the format is an error of its own and would add a message to each row.
  auto operand = [](const std::string &n) {
    return "  operand " + n + " : type any\n  format $" + n + " dict : type($" + n + ")\n";
  };
  // The attribute is left out of the format on purpose: `dict` alone is accepted for it, so the
  // body stays valid for whatever name is put in. `required` keeps a default out of it, since a
  // default brings in further derived names, as the row for `_x` shows.
  auto attr = [](const std::string &n) {
    return "  attr " + n + " : i32 required constraint i32\n  format dict\n";
  };
  // The place of the first statement in the body. Rows whose fault lies in a second statement
  // write out 4:3 themselves.
  const std::string at = "defs.ops:3:3: error: 'P': ";
  // The kind of value matters as much as the name. An operand `operands` is refused because the
  // adaptor has `getOperands`, yet a result of that name is accepted among the near misses. In the
  // same way `type` is refused for a result but accepted for an attribute of a class that has no
  // result. An attribute `x` takes up `getXAttr` besides its plain accessor, which is why `x_attr`
  // collides with it. `_x` fails only through its default, where `P_default_` and `_x` join into
  // two underscores; the optional `_y` has no default and passes.
  const Case cases[] = {
      {operand("operation"),
       at + "operand 'operation' gives the accessor 'getOperation', which the base classes give\n"},
      {operand("loc"), at + "operand 'loc' gives the accessor 'getLoc', which the base classes "
                            "give\n"},
      {operand("operands"), at + "operand 'operands' gives the accessor 'getOperands', which "
                                 "every generated adaptor has\n"},
      {operand("operation_name"), at + "operand 'operation_name' gives the accessor "
                                       "'getOperationName', which every generated class has\n"},
      {attr("class"), at + "attribute 'class' is a C++ keyword\n"},
      {attr("context"),
       at + "attribute 'context' gives the accessor 'getContext', which the base classes give\n"},
      {attr("properties"), at + "attribute 'properties' gives the accessor 'getProperties', which "
                                "every generated class has\n"},
      {attr("regions"), at + "attribute 'regions' gives the accessor 'getRegions', which every "
                             "generated adaptor has\n"},
      {attr("inherent"), at + "attribute 'inherent' gives the accessor 'getInherentAttr', which "
                              "every generated class has\n"},
      {attr("o"), at + "attribute 'o' is a name the properties record uses\n"},
      {attr("Properties"), at + "attribute 'Properties' is a name the generated builders use\n"},
      {operand("opState"), at + "operand 'opState' is a name the generated builders use\n"},
      {operand("builder"), at + "operand 'builder' is a name the generated builders use\n"},
      {operand("location"), at + "operand 'location' is a name the generated builders use\n"},
      {operand("create"), at + "operand 'create' is a name the generated builders use\n"},
      {operand("resultTypes"), at + "operand 'resultTypes' is a name the generated builders use\n"},
      {operand("int64_t"), at + "operand 'int64_t' is a name the generated builders use\n"},
      {operand("opmodel"), ""}, // a parameter hides no namespace before '::'
      {operand("P"), at + "operand 'P' is a name the generated builders use\n"},
      {operand("a.b"), at + "operand 'a.b' is not a C++ identifier\n"},
      {operand("a-b"), at + "operand 'a-b' is not a C++ identifier\n"},
      {operand("1x"), at + "operand '1x' is not a C++ identifier\n"},
      {operand("__x"), at + "operand '__x' is a reserved identifier\n"},
      {operand("_X"), at + "operand '_X' is a reserved identifier\n"},
      {operand("errno"),
       at + "operand 'errno' is a name the C and C++ libraries may define as a macro\n"},
      {attr("NULL"), at + "attribute 'NULL' is a name the C and C++ libraries may define as a "
                          "macro\n"},
      {operand("SIGINT"), at + "operand 'SIGINT' is a name the C and C++ libraries may define as "
                               "a macro\n"},
      {operand("A0"), ""},
      {operand("SRC"), ""},
      {"  result type : type any\n  format dict : type($type)\n",
       at + "result 'type' gives the accessor 'getType', which the base classes give\n"},
      {"  attr _x : i32 default 1 constraint i32\n  format dict\n",
       at + "attribute '_x' gives the reserved identifier 'P_default__x'\n"},
      // Two names that give one accessor, reported at the second.
      {"  attr a_b : i32 required constraint i32\n  attr aB : i32 required constraint i32\n"
       "  format dict\n",
       "defs.ops:4:3: error: 'P': attribute 'aB' gives the accessor 'getAB', as attribute 'a_b' "
       "does\n"},
      {"  attr x : i32 required constraint i32\n  attr x_attr : i32 required constraint i32\n"
       "  format dict\n",
       "defs.ops:4:3: error: 'P': attribute 'x_attr' gives the accessor 'getXAttr', as attribute "
       "'x' does\n"},
      {"  operand a_b : type any\n  attr aB : i32 required constraint i32\n"
       "  format $a_b dict : type($a_b)\n",
       "defs.ops:4:3: error: 'P': attribute 'aB' gives the accessor 'getAB', as operand 'a_b' "
       "does\n"},
      // The interfaces' accessors, where the class has the interface.
      {"  operand p : type any\n  operand TBAATags_or_null : type any\n"
       "  alias-analysis accessed p\n  format $p, $TBAATags_or_null dict : type($p, "
       "$TBAATags_or_null)\n",
       "defs.ops:4:3: error: 'P': operand 'TBAATags_or_null' gives the accessor "
       "'getTBAATagsOrNull', which every generated class has\n"},
      {"  operand TBAATags_or_null : type any\n"
       "  format $TBAATags_or_null dict : type($TBAATags_or_null)\n",
       ""},
      // Near misses: other names, and accessors the class or adaptor does not have.
      {"  operand operation2 : type any\n  operand op : type any\n  operand result : type any\n"
       "  attr a_b : i32 required constraint i32\n  attr a_c : i32 required constraint i32\n"
       "  attr type : i32 default 3 constraint i32\n  attr _y : i32 optional constraint i32\n"
       "  format $operation2, $op, $result dict : type($operation2, $op, $result)\n",
       ""},
      {"  result operands : type any\n  format dict : type($operands)\n", ""},
      // A name given twice is reported once, as it was.
      {"  operand x : type any\n  attr x : i32 required constraint i32\n"
       "  format $x dict : type($x)\n",
       "defs.ops:4:3: error: 'P': the name 'x' is used twice\n"},
      {"  operand effects : type any\n  format $effects dict : type($effects)\n", ""},
  };
  // The class name `P` is part of the data: the row for operand `P` is refused because the
  // builders use the class's own name, and the name shows up in `P_default__x`. With another class
  // name those rows would no longer hold.
  expectAll("P", std::begin(cases), std::end(cases));
}

// The parameters of a `builder` statement are C++ text. Only the names in it and the list of types
// are judged; the types themselves are left to the definition.
TEST(NameTest, BuilderParameters) {
  auto builder = [](const std::string &params) {
    return "  result res : type any\n  builder (" + params + ")\n  format dict : type($res)\n";
  };
  // Ends in the opening quote, so each row goes on with the parameter's name and the closing
  // quote.
  const std::string at = "defs.ops:4:3: error: 'P': builder parameter '";
  const Case cases[] = {
      {builder("::vyra::Type builder"), at + "builder' is a name the generated builders use\n"},
      {builder("::vyra::Type res, int opState"),
       at + "opState' is a name the generated builders use\n"},
      {builder("int location"), at + "location' is a name the generated builders use\n"},
      {builder("int P"), at + "P' is a name the generated builders use\n"},
      // The create forms write the parameters' names as they stand.
      {builder("::vyra::Type EOF"),
       at + "EOF' is a name the C and C++ libraries may define as a macro\n"},
      {builder("::vyra::Type res, unsigned class"), at + "class' is a C++ keyword\n"},
      {builder("::vyra::Type __res"), at + "__res' is a reserved identifier\n"},
      // A build the class has already, as the generated forms or an earlier builder declare it.
      {builder("vyra::Type t"), "defs.ops:4:3: error: 'P': the builder's parameters (vyra::Type "
                                "t) have the types of a build that the class already has\n"},
      {"  result res : type any\n  builder (int a)\n  builder (int  b)\n"
       "  format dict : type($res)\n",
       "defs.ops:5:3: error: 'P': the builder's parameters (int  b) have the types of a build "
       "that the class already has\n"},
      // The rest of the text is C++ as written, the definition's own.
      {builder("::vyra::Type res, unsigned count"), ""},
      {builder("::vyra::Type *t"), ""},
  };
  expectAll("P", std::begin(cases), std::end(cases));
}

// Numbers reach the generated C++ as they are written in the definition, so both their size and
// their spelling count. The rows stand in pairs around each limit: the largest value that is
// accepted and the first one past it.
TEST(NameTest, Numbers) {
  // `x` gets its type from `implied` instead of from `type(...)`, so that the number inside the
  // implied type is what the row tests. The check that `x` is declared with has to suit that type,
  // which is why it is a parameter.
  auto implied = [](const std::string &check, const std::string &type) {
    return "  operand x : " + check +
           "\n  result res : type any\n"
           "  format $x dict : type($res) implied($x : " +
           type + ")\n";
  };
  // The kind doubles as the constraint, as in `i32 default 08 constraint i32`. `untyped` cannot do
  // so; it takes the `atomic-policy` constraint and is printed through `cache-policy($n)`. The
  // attribute is the first statement either way, so the message stays at 3:3.
  auto dflt = [](const std::string &kind, const std::string &value) {
    return "  attr n : " + kind + " default " + value + " constraint " +
           (kind == "untyped" ? "atomic-policy\n  format cache-policy($n) dict\n"
                              : kind + "\n  format dict\n");
  };
  const std::string at = "defs.ops:5:31: error: 'P': implied type '";
  // Begins with the quote and parenthesis that close the number, so a row ends in the bare digits,
  // as in `('08`.
  const std::string octal = "'), which C++ reads as octal\n";
  const Case cases[] = {
      {implied("type any", "vector<99999999999999999999xi32>"),
       at + "vector<99999999999999999999xi32>' has a length past the range of int64_t\n"},
      {implied("type any", "vector<9223372036854775808xi32>"),
       at + "vector<9223372036854775808xi32>' has a length past the range of int64_t\n"},
      {implied("type any", "vector<9223372036854775807xi32>"), ""},
      {implied("type ptr", "ptr<4294967296>"),
       at + "ptr<4294967296>' has an address space past 32 bits\n"},
      {implied("type ptr", "ptr<4294967295>"), ""},
      // A local pointer check takes the same address spaces as the implied type.
      {implied("local ptr 4294967295 \"p\"", "ptr<4294967295>"), ""},
      {implied("local ptr 4294967296 \"p\"", "ptr<4294967296>"),
       "defs.ops:3:25: error: local ptr 4294967296 has an address space past 32 bits\n"},
      {implied("local ptr 99999999999999999999999 \"p\"", "ptr<1>"),
       "defs.ops:3:25: error: local ptr 99999999999999999999999 has an address space past 32 "
       "bits\n"},
      {implied("type ptr", "ptr<010>"),
       at + "ptr<010>' writes its address space with a leading zero, which C++ reads as octal\n"},
      {implied("type ptr", "ptr<0>"), ""},
      {dflt("i32", "08"),
       "defs.ops:3:3: error: 'P': the default of 'n' is written with a leading zero ('08" + octal},
      {dflt("i16", "010"),
       "defs.ops:3:3: error: 'P': the default of 'n' is written with a leading zero ('010" + octal},
      {dflt("untyped", "09"),
       "defs.ops:3:3: error: 'P': the default of 'n' is written with a leading zero ('09" + octal},
      {dflt("i32", "0"), ""},
      {dflt("i32", "4294967295"), ""},
  };
  expectAll("P", std::begin(cases), std::end(cases));
}

// Text written into string literals and comments: what C++ would not read as written.
TEST(NameTest, WrittenText) {
  // `?\?=` is how this source spells two question marks and an equals sign: the escape keeps the
  // test itself from containing the trigraph. The definition that the parser sees has the three
  // plain characters.
  EXPECT_EQ(diagnose("family T\nop P \"korax.a?\?=b\" {\n  format dict\n}\n"),
            "defs.ops:2:1: error: 'P': the operation name holds the trigraph '?\?=', which C++ "
            "warns of\n");
  // The carriage return stands before the closing quote, not before a newline, so it is part of
  // the name and not of a line end.
  EXPECT_EQ(diagnose("family T\nop P \"korax.a\r\" {\n  format dict\n}\n"),
            "defs.ops:2:1: error: 'P': the operation name holds a carriage return, which ends a "
            "line of C++\n");
  // The summary of a local check is written into C++ as well and follows the same rule as the
  // operation's name. The message names the operand, since the summary has no name of its own, and
  // stands at the operand's statement.
  EXPECT_EQ(diagnose(oneOp("P", "  operand x : local int 8 \"eight ?\?! bits\"\n"
                                "  format $x dict : implied($x : i8)\n")),
            "defs.ops:3:3: error: 'P': the summary of operand 'x''s local check holds the trigraph "
            "'?\?!', which C++ warns of\n");
  // Two question marks make a trigraph only with certain characters after them, and `b` is not one
  // of those. The single question mark at the end shows that the closing quote does not complete
  // one either.
  EXPECT_EQ(diagnose(oneOp("P", "  operand x : local int 8 \"eight ??b bits?\"\n"
                                "  format $x dict : implied($x : i8)\n")),
            "");
  // The description, written as the public header's comment.
  EXPECT_EQ(diagnose("# The probes \\\n# of T.\nfamily T\n"),
            "defs.ops:1:14: error: the family's description ends its line in a backslash, which "
            "continues a C++ comment\n");
  // The trigraph `?\?/` stands for a backslash, so it continues a comment like a written one. The
  // blank and the CR LF after it do not hide it, and the column is that of its first question
  // mark, 8.
  EXPECT_EQ(diagnose("# The probes\n# of T ?\?/ \r\nfamily T\n"),
            "defs.ops:2:8: error: the family's description ends its line in a backslash, which "
            "continues a C++ comment\n");
  // A backslash inside the line continues nothing, and the CR LF line ends do not turn it into one
  // at the end.
  EXPECT_EQ(diagnose("# The \\ probes\r\n# of T.\r\nfamily T\n"), "");
}

// An enumeration's default keyword that is a C++ keyword is written as its enumerant.
TEST(NameTest, AKeywordDefaultIsWrittenAsItsEnumerant) {
  // `f` has to come out of a definition without messages before anything is written from it, so
  // the reading is an ASSERT and the searches below are EXPECTs.
  Family f;
  ASSERT_EQ(readDefinitions(oneOp("P", "  attr p : enum PreGfx12CachePolicy default volatile "
                                       "constraint async-policy\n  format $p dict\n"),
                            f),
            "");
  // Both texts are searched because each writes the default on its own: the declarations end it
  // with a semicolon, the definitions with a parenthesis. The character after the enumerant is
  // part of the search, so that the name is matched to its end.
  std::string decls = emitDeclarations(f), defs = emitDefinitions(f);
  EXPECT_NE(decls.find("::vyra::KORAX::PreGfx12CachePolicy::volatile_;"), std::string::npos);
  EXPECT_NE(defs.find("::vyra::KORAX::PreGfx12CachePolicy::volatile_)"), std::string::npos);
  // The semicolon makes this search miss `volatile_;` and find only the bare keyword, which would
  // not compile.
  EXPECT_EQ(decls.find("::volatile;"), std::string::npos);
}

// A member without parameters whose head passes the line width (a long class name) keeps its
// parameter list and body on the head's line: there is nothing to break the line at.
TEST(NameTest, ALongClassNameKeepsEmptyParameterLists) {
  // 71 characters. With `::` and `getAttributeNames() {` the head has 94 before its return type is
  // counted, and the other two members are longer still.
  const std::string cls = "P" + std::string(70, 'a');
  Family f;
  // The `alias-analysis` statement is there for `getAccessedOperands`, one of the three members
  // without parameters that are looked for below.
  ASSERT_EQ(readDefinitions(oneOp(cls, "  operand p : type any\n  alias-analysis accessed p\n"
                                       "  format $p dict : type($p)\n"),
                            f),
            "");
  std::string defs = emitDefinitions(f);
  // The newline right after the brace is part of the search: it proves that the name, the empty
  // parameter list and the brace stand together on one line and that nothing else follows them.
  for (const char *member :
       {"getAttributeNames() {", "getAccessedOperands() {", "verifyInvariantsImpl() {"})
    EXPECT_NE(defs.find(cls + "::" + member + "\n"), std::string::npos) << member;
}

// The names that the classes of a family write side by side in namespace vyra::KORAX.
TEST(NameTest, NamesBesideOtherClasses) {
  auto two = [](const std::string &first, const std::string &firstBody, const std::string &second) {
    return "family T\nop " + first + " \"korax.a\" {\n" + firstBody + "  format dict\n}\nop " +
           second + " \"korax.b\" {\n  format dict\n}\n";
  };
  // A default makes the class write a descriptor table, here `Foo_fields`. The same pair of
  // classes without this attribute is accepted further down.
  const std::string dflt = "  attr n : i32 default 1 constraint i32\n";
  EXPECT_EQ(diagnose(two("Foo", "", "FooAdaptor")),
            "defs.ops:5:1: error: 'FooAdaptor': the class name is also the adaptor 'FooAdaptor' "
            "of class 'Foo' at defs.ops:2\n");
  // The same pair in the other order. The message goes to whichever class comes second, so its
  // wording turns round: here the class at fault is the one that has the adaptor, not the one that
  // is named like it.
  EXPECT_EQ(diagnose(two("FooAdaptor", "", "Foo")),
            "defs.ops:5:1: error: 'Foo': the adaptor 'FooAdaptor' of the class is also the class "
            "'FooAdaptor' at defs.ops:2\n");
  EXPECT_EQ(diagnose(two("Foo", "", "FooGenericAdaptorBase")),
            "defs.ops:5:1: error: 'FooGenericAdaptorBase': the class name is also the adaptor base "
            "'FooGenericAdaptorBase' of class 'Foo' at defs.ops:2\n");
  EXPECT_EQ(diagnose(two("FooGenericAdaptorBase", "", "Foo")),
            "defs.ops:5:1: error: 'Foo': the adaptor base 'FooGenericAdaptorBase' of the class is "
            "also the class 'FooGenericAdaptorBase' at defs.ops:2\n");
  EXPECT_EQ(diagnose(two("Foo", "", "Foo_desc")),
            "defs.ops:5:1: error: 'Foo_desc': the class name is also the descriptor 'Foo_desc' of "
            "class 'Foo' at defs.ops:2\n");
  EXPECT_EQ(diagnose(two("Foo", dflt, "Foo_fields")),
            "defs.ops:6:1: error: 'Foo_fields': the class name is also a descriptor table "
            "'Foo_fields' of class 'Foo' at defs.ops:2\n");
  // Neither class name matches anything directly; the two derived names do. The attribute `b_desc`
  // with a default gives `A_default_` + `b_desc`, and the class `A_default_b` gives `A_default_b`
  // + `_desc`: both are `A_default_b_desc`.
  EXPECT_EQ(diagnose(two("A", "  attr b_desc : i32 default 1 constraint i32\n", "A_default_b")),
            "defs.ops:6:1: error: 'A_default_b': the descriptor 'A_default_b_desc' of the class is "
            "also a descriptor table 'A_default_b_desc' of class 'A' at defs.ops:2\n");
  // The operand's local check is what makes the family write these helpers. They belong to the
  // family and not to one class, so `CheckKind` is refused although its own body has no local
  // check, and `localCheck0` although the helper comes from its own operand.
  EXPECT_EQ(diagnose("family T\nop localCheck0 \"korax.a\" {\n"
                     "  operand x : local int 8 \"8-bit\"\n"
                     "  format $x dict : implied($x : i8)\n}\n"
                     "op CheckKind \"korax.b\" {\n  format dict\n}\n"),
            "defs.ops:2:1: error: 'localCheck0': the class name is also the helper 'localCheck0' "
            "of the family's descriptors\n"
            "defs.ops:6:1: error: 'CheckKind': the class name is also the helper 'CheckKind' of "
            "the family's descriptors\n");
  // Near misses: a table the class does not have, a helper the family does not write, and a
  // class whose name begins with another's.
  EXPECT_EQ(diagnose(two("Foo", "", "Foo_fields")), "");
  // Accepted because no operand of this family has a local check, so the helper `localCheck0` is
  // not written.
  EXPECT_EQ(diagnose(two("Foo", dflt, "localCheck0")), "");
  EXPECT_EQ(diagnose(two("Foo", dflt, "Foo_bar")), "");
  EXPECT_EQ(diagnose(two("Foo", "", "FooGenericAdaptor")), "");
  // `FooGeneric` gives the adaptor `FooGenericAdaptor` and the adaptor base
  // `FooGenericGenericAdaptorBase`. The second class only looks like one of them.
  EXPECT_EQ(diagnose(two("FooGeneric", "", "FooGenericAdaptorBase")), "");

  // Classes of different families meet in the dialect.
  Family a, b;
  // Each family is accepted when it is read alone. The collision exists only between the two, so
  // it takes `checkAdaptorNames` with both of them to find it.
  ASSERT_EQ(readDefinitions("family A\nop Foo \"korax.a\" {\n  format dict\n}\n", a), "");
  ASSERT_EQ(readDefinitions("family B\nop FooAdaptor \"korax.b\" {\n  format dict\n}\n", b), "");
  Diagnostics diags;
  // Both places read `defs.ops:2` because both texts were read under the same file name; the first
  // is the class in family B, the second the class in family A.
  EXPECT_FALSE(checkAdaptorNames({a, b}, diags));
  EXPECT_EQ(diags.text(), "defs.ops:2:1: error: 'FooAdaptor': the class name is also the adaptor "
                          "'FooAdaptor' of class 'Foo' at defs.ops:2\n");
  Family base;
  ASSERT_EQ(
      readDefinitions("family B\nop FooGenericAdaptorBase \"korax.b\" {\n  format dict\n}\n", base),
      "");
  // A fresh collector, since `diags` still holds the message of the check above and the comparison
  // is with the whole text.
  Diagnostics baseDiags;
  EXPECT_FALSE(checkAdaptorNames({a, base}, baseDiags));
  EXPECT_EQ(baseDiags.text(),
            "defs.ops:2:1: error: 'FooGenericAdaptorBase': the class name is also "
            "the adaptor base 'FooGenericAdaptorBase' of class 'Foo' at "
            "defs.ops:2\n"); // The other class's place names its file escaped, as the place that
                             // starts the message does.
  Family odd;
  Diagnostics oddDiags;
  // Calls the parser directly because the row needs a file name of its own. The name holds an
  // escape character, byte 1B, which both places in the message have to show as `\1B` instead of
  // passing it on raw. The `[` after it is no hexadecimal digit, so the escape in this literal
  // ends where it should.
  parseDefinitionText(two("Foo", "", "FooAdaptor"), "a\x1b[2Jb.ops", dialectRows(), odd, oddDiags);
  EXPECT_EQ(oddDiags.text(), "a\\1B[2Jb.ops:5:1: error: 'FooAdaptor': the class name is also the "
                             "adaptor 'FooAdaptor' of class 'Foo' at a\\1B[2Jb.ops:2\n");
}

// The names a class gives namespace vyra::KORAX beside the vocabulary's, which its header
// includes.
TEST(NameTest, NamesBesideTheVocabulary) {
  // Rows made for this test take the place of the dialect's, with enumerations named exactly like
  // what the classes will derive: `ZqAdaptor` for class `Zq` and `Yq_desc` for class `Yq`. `Xq`
  // works the other way round, as its attribute class and storage are what two of the classes are
  // named like.
  Vocabulary rows;
  Diagnostics rowDiags;
  ASSERT_TRUE(parseVocabularyText("enum ZqAdaptor m plain \"s\" {\n  a = 0\n}\n"
                                  "enum Yq_desc n plain \"s\" {\n  a = 0\n}\n"
                                  "enum Xq o plain \"s\" {\n  a = 0\n}\n",
                                  "rows.ops", rows, rowDiags))
      << rowDiags.text();
  Family f;
  Diagnostics diags;
  parseDefinitionText("family T\n"
                      "op Zq \"korax.a\" {\n  format dict\n}\n"
                      "op Yq \"korax.b\" {\n  format dict\n}\n"
                      "op XqAttr \"korax.c\" {\n  format dict\n}\n"
                      "op XqAttrStorage \"korax.d\" {\n  format dict\n}\n",
                      "defs.ops", rows, f, diags);
  EXPECT_EQ(diags.text(),
            "defs.ops:8:1: error: 'XqAttr': the class name is the attribute class of the "
            "vocabulary's enumeration 'Xq'\n"
            "defs.ops:11:1: error: 'XqAttrStorage': the class name is the attribute storage of the "
            "vocabulary's enumeration 'Xq'\n"
            "defs.ops:2:1: error: 'Zq': the adaptor 'ZqAdaptor' of the class is also the "
            "vocabulary's enumeration 'ZqAdaptor'\n"
            "defs.ops:5:1: error: 'Yq': the descriptor 'Yq_desc' of the class is also the "
            "vocabulary's enumeration 'Yq_desc'\n");
}

// A name from a shape is refused at the shape's line, with the use it came through.
TEST(NameTest, ANameFromAShapeNamesTheUse) {
  EXPECT_EQ(diagnose("family T\n"
                     "shape Values {\n"
                     "  operand operation : type any\n"
                     "  builder (::vyra::Type location)\n"
                     "}\n"
                     "op P \"korax.a\" : Values {\n"
                     "  result res : type any\n"
                     "  format $operation dict : type($operation, $res)\n"
                     "}\n"),
            "defs.ops:3:3: error: 'P': operand 'operation' gives the accessor 'getOperation', "
            "which the base classes give\n"
            "defs.ops:6:18: note: in shape 'Values' used here\n"
            "defs.ops:4:3: error: 'P': builder parameter 'location' is a name the generated "
            "builders use\n"
            "defs.ops:6:18: note: in shape 'Values' used here\n");
  // The arrays that alias-analysis declares where it stands.
  EXPECT_EQ(diagnose("family T\n"
                     "shape Alias {\n"
                     "  alias-analysis accessed p\n"
                     "}\n"
                     "op P \"korax.a\" {\n"
                     "  operand p : type any\n"
                     "  attr AliasScopes : i32 required constraint i32\n"
                     "  use Alias\n"
                     "  format $p dict : type($p)\n"
                     "}\n"),
            "defs.ops:7:3: error: 'P': attribute 'AliasScopes' gives the accessor "
            "'setAliasScopes', which every generated class has\n"
            "defs.ops:3:3: error: 'P': attribute 'alias_scopes' gives the accessor "
            "'getAliasScopes', as attribute 'AliasScopes' does\n"
            "defs.ops:8:3: note: in shape 'Alias' used here\n");
}

// An enumeration's cases and name are names like the others: the rules of class and value
// names apply to them, and an enumeration's names are distinct from the other rows' and from the
// names of the dialect's sources, which all see them.
TEST(NameTest, VocabularyNamesFollowTheRulesOfOtherNames) {
  // Each row's mnemonic is its name, so that rows side by side have mnemonics of their own.
  auto rows = [](const std::string &name, const std::string &keyword) {
    return "enum " + name + " " + name + " plain \"s\" {\n  " + keyword + " = 0\n  z = 1\n}\n";
  };
  // Begins with the quote that closes the name, so it fits after a keyword as well as after an
  // enumeration's name.
  const std::string macro = "' is a name the C and C++ libraries may define as a macro\n";
  const std::string enumName = "rows.ops:1:6: error: the enumeration's C++ name '";
  // Rows given in both orders show that a collision is found whichever comes first. With `ZqAttr`
  // before `Zq`, the message stands at `Zq` but names `ZqAttr`, because the attribute class that
  // `Zq` would get is what collides. The last entry puts six rows side by side that come close to
  // a derived name or a helper without being one: `localCheck` lacks the number, and `impliedx` is
  // not one of the helpers that begin with `implied`.
  const std::pair<std::string, std::string> cases[] = {
      {rows("Q", "EOF"), "rows.ops:2:3: error: the keyword 'EOF" + macro},
      {rows("Q", "SIGINT"), "rows.ops:2:3: error: the keyword 'SIGINT" + macro},
      {rows("Q", "_Y"), "rows.ops:2:3: error: the keyword '_Y' is a reserved identifier\n"},
      {rows("Q", "__x"), "rows.ops:2:3: error: the keyword '__x' is a reserved identifier\n"},
      {rows("Q", "DPP"), ""},
      {rows("Q", "x_"), ""},
      {rows("EINVAL", "a"), enumName + "EINVAL" + macro},
      {rows("Q__", "a"), enumName + "Q__' is a reserved identifier\n"},
      {rows("Einval", "a"), ""},
      {rows("kTypeConstraints", "a"),
       enumName + "kTypeConstraints' is a constraint table that the vocabulary's code declares\n"},
      {rows("satisfies", "a"), enumName + "satisfies' is a name that lib/dialect/Constraints.cpp "
                                          "declares or uses unqualified\n"},
      {rows("AttrEntry", "a"), enumName + "AttrEntry' is a name that "
                                          "lib/dialect/KORAXAttrParser.cpp declares or uses "
                                          "unqualified\n"},
      {rows("gpu", "a"), enumName + "gpu' is a name that lib/dialect/KORAXDialect.cpp declares or "
                                    "uses unqualified\n"},
      {rows("Op", "a"), enumName + "Op' hides the runtime's 'vyra::Op'\n"},
      {rows("Zq", "a") + rows("ZqAttr", "a"),
       "rows.ops:5:6: error: the enumeration's C++ name 'ZqAttr' is the attribute class of the "
       "vocabulary's enumeration 'Zq'\n"},
      {rows("ZqAttr", "a") + rows("Zq", "a"),
       "rows.ops:5:6: error: the enumeration's C++ name 'ZqAttr' is the vocabulary's enumeration "
       "'ZqAttr'\n"},
      {rows("Zq", "a") + rows("ZqAttrStorage", "a"),
       "rows.ops:5:6: error: the enumeration's C++ name 'ZqAttrStorage' is the attribute storage "
       "of the vocabulary's enumeration 'Zq'\n"},
      {rows("Zq", "a") + rows("symbolizeZq", "a"),
       "rows.ops:5:6: error: the enumeration's C++ name 'symbolizeZq' is a conversion of the "
       "vocabulary's enumeration 'Zq'\n"},
      {rows("Zq", "a") + rows("kZqCases", "a"),
       "rows.ops:5:6: error: the enumeration's C++ name 'kZqCases' is the case table of the "
       "vocabulary's enumeration 'Zq'\n"},
      {rows("Zq", "a") + rows("isZqAttr", "a"),
       "rows.ops:5:6: error: the enumeration's C++ name 'isZqAttr' is a helper that the families' "
       "descriptors write for the vocabulary's enumeration 'Zq'\n"},
      {rows("CheckKind", "a"), enumName + "CheckKind' is a name of a helper that the families' "
                                          "descriptors write\n"},
      {rows("localCheck0", "a"), enumName + "localCheck0' is a name of a helper that the "
                                            "families' descriptors write\n"},
      {rows("impliedI32", "a"), enumName + "impliedI32' is a name of a helper that the families' "
                                           "descriptors write\n"},
      {rows("parseZELKPointerType", "a"), enumName + "parseZELKPointerType' is a name of a helper "
                                                     "that the families' descriptors write\n"},
      {rows("kConstantRangeAttrKind", "a"), enumName + "kConstantRangeAttrKind' is a name of a "
                                                       "helper that the families' descriptors "
                                                       "write\n"},
      {rows("Zq", "a") + rows("ZqAttrs", "a") + rows("stringify", "a") + rows("localCheck", "a") +
           rows("implied", "a") + rows("impliedx", "a"),
       ""},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(readRows(text), expected) << text;
  // Beside the dialect's own rows.
  std::string dialect;
  ASSERT_TRUE(readFile(KORAX_VOCABULARY_ROWS, dialect));
  // The line on which the appended row begins: a file of three lines, each ended by a newline,
  // gives 3 + 1 = 4. This counts on the rows file ending in a newline. It is computed so that the
  // test holds when rows are added to that file.
  size_t line = std::count(dialect.begin(), dialect.end(), '\n') + 1;
  EXPECT_EQ(readRows(dialect + rows("BufferOOBModeAttr", "a")),
            "rows.ops:" + std::to_string(line) +
                ":6: error: the enumeration's C++ name 'BufferOOBModeAttr' is the "
                "attribute class of the vocabulary's enumeration 'BufferOOBMode'\n");
}

// The rows: what they write into the C++ of the enumerations and constraint tables.
TEST(NameTest, VocabularyRows) {
  // Columns point at the offending part, not at the row: 20 is the width after `integer`, and 23
  // is what follows `ZELK::`. `volatile` becomes the enumerant `volatile_`, so a keyword spelled
  // that way collides with it. `BufferOOBModeModuleFlag` is refused for the name it gives once
  // `Attr` is added. In the accepted rows `0x01` begins with a zero but is hexadecimal, not octal,
  // and the backslash in the last summary stands inside a word, not at its end.
  const std::pair<std::string, std::string> cases[] = {
      {"enum Y e plain \"s\" {\n  a = 010\n}\n",
       "rows.ops:2:7: error: the value '010' is written with a leading zero, which C++ reads as "
       "octal\n"},
      {"enum Y e plain \"s\" {\n  a-b = 1\n}\n",
       "rows.ops:2:3: error: the keyword 'a-b' is not a C++ identifier\n"},
      {"enum Y e plain \"s\" {\n  volatile = 1\n  volatile_ = 2\n}\n",
       "rows.ops:3:3: error: the keyword 'volatile_' gives the enumerant 'volatile_', as the "
       "keyword 'volatile' does\n"},
      {"enum int e plain \"s\" {\n  a = 1\n}\n",
       "rows.ops:1:6: error: the enumeration's C++ name 'int' is a C++ keyword\n"},
      {"enum BufferOOBModeModuleFlag e plain \"s\" {\n  a = 1\n}\n",
       "rows.ops:1:6: error: the enumeration's C++ name 'BufferOOBModeModuleFlagAttr' hides the "
       "runtime's 'vyra::KORAX::BufferOOBModeModuleFlagAttr'\n"},
      {"attr 1 x : integer 08 \"s\"\n",
       "rows.ops:1:20: error: the width '08' is written with a leading zero, which C++ reads as "
       "octal\n"},
      {"attr 1 x : kind ZELK::Constant.Range \"s\"\n",
       "rows.ops:1:23: error: 'Constant.Range' is not a C++ identifier\n"},
      {"attr 1 x : integer 8 \"eight ?\?! bits\"\n",
       "rows.ops:1:22: error: the summary holds the trigraph '?\?!', which C++ warns of\n"},
      {"enum Y e plain \"the \\\\ cases\" {\n  a = 0\n}\n",
       "rows.ops:1:16: error: the summary ends a word in a backslash, which can continue a C++ "
       "comment\n"},
      {"enum Y e plain \"s\" {\n  a = 0\n  b = 0x01\n  c = 10\n}\nenum F f plain \"\" {\n  a = "
       "0\n}\n"
       "attr 1 x : integer 8 \"s\"\n"
       "attr 2 y : kind ZELK::ConstantRangeAttr \"a\\\\b\"\n",
       ""},
  };
  for (const auto &[text, expected] : cases) {
    // Keeps the first message only, so an entry does not have to list others that follow from the
    // same row. When there is no message, `find` returns npos, npos + 1 wraps to 0, and the empty
    // prefix equals the expected "".
    std::string all = readRows(text);
    EXPECT_EQ(all.substr(0, all.find('\n') + 1), expected) << text;
  }
}

} // namespace

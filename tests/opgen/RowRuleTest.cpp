// Rows that `check` used to pass and whose operations then could not work: a cache policy that
// the directive does not print, a typed result whose getter gives a null type, builder
// parameters that do not compile or repeat a build under another spelling, an operation name
// that the platform registers. Each is refused at its line; the sound row beside it is accepted.
#include <gtest/gtest.h>

#include <string>

#include "NameLists.h"
#include "OpGenSupport.h"
#include "Parser.h"
#include "Vocabulary.h"

namespace {

using namespace opgen;

struct Case {
  std::string text, expected; // expected: "" when accepted
};

// The row of one operation P, in the dialect `dialect`, with the body `body`.
std::string opRow(const std::string &body, const std::string &name = "korax.a",
                  const std::string &dialect = "") {
  return "family T\n" + (dialect.empty() ? "" : "dialect " + dialect + "\n") + "op P \"" + name +
         "\" {\n" + body + "}\n";
}

std::string result(const std::string &decl) {
  return "  result r : " + decl + "\n  format dict : type($r)\n";
}

TEST(RowRuleTest, ATypedResultHasOnlyTypesOfItsClass) {
  const std::string at = "defs.ops:3:";
  const Case cases[] = {
      {opRow(result("type i32 as float")),
       at + "26: error: 'P': result 'r' is typed 'as float', but its type constraint 'i32' "
            "accepts integer types, for which its typed getter would give a null "
            "vyra::FloatType: write 'as integer'\n"},
      {opRow(result("type i32 as integer")), ""},
      // Some types of the class are not enough: the getter gives a null type for the others.
      {opRow(result("type float-or-vec as vector")),
       at + "35: error: 'P': result 'r' is typed 'as vector', but its type constraint "
            "'float-or-vec' also accepts float types, for which its typed getter would give a "
            "null vyra::VectorType: leave 'as' out\n"},
      {opRow(result("type float-or-vec")), ""},
      {opRow(result("type any as ptr")),
       at + "26: error: 'P': result 'r' is typed 'as ptr', but its type constraint 'any' also "
            "accepts integer, float, vector and struct types, for which its typed getter would "
            "give a null vyra::ZELK::ZELKPointerType: leave 'as' out\n"},
      {opRow(result("type ptr as ptr")), ""},
      {opRow(result("local int 8 \"an i8\" as struct")),
       at + "37: error: 'P': result 'r' is typed 'as struct', but its local check 'an i8' "
            "accepts integer types, for which its typed getter would give a null "
            "vyra::ZELK::ZELKStructType: write 'as integer'\n"},
      {opRow(result("type i32-pair as struct")), ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnose(c.text), c.expected) << c.text;
}

// Registering an operation of a name that the platform's dialects register aborts the context.
TEST(RowRuleTest, AnOperationNameThePlatformRegistersIsRefused) {
  const std::string body = "  format dict\n";
  const Case cases[] = {
      {opRow(body, "zelk.return", "zelk"),
       "defs.ops:3:6: error: 'P': the operation name \"zelk.return\" is registered by the "
       "platform's vyra::ZELK::ZELKReturnOp, and a context that loaded both would abort: name "
       "the operation otherwise\n"},
      {opRow(body, "zelk.returns", "zelk"), ""},
      {opRow(body, "builtin.module", "builtin"),
       "defs.ops:3:6: error: 'P': the operation name \"builtin.module\" is registered by the "
       "platform's vyra::ModuleOp, and a context that loaded both would abort: name the "
       "operation otherwise\n"},
      {opRow(body, "builtin.modules", "builtin"), ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnose(c.text), c.expected) << c.text;
}

std::string builder(const std::string &params, const std::string &attrs = "") {
  return opRow("  result r : type any\n" + attrs + "  builder (" + params +
               ")\n  format dict : type($r)\n");
}

// A parameter's type that would not compile as the declared build and its create forms write
// it, or that the reader cannot compare with the others, is refused with how to write it.
TEST(RowRuleTest, BuilderParametersAreTypedAndNamed) {
  const std::string at = "defs.ops:4:3: error: 'P': builder parameter '";
  const Case cases[] = {
      // The last word is read as the name: what stays must be a type.
      {builder("vyra::Type"), at + "vyra::Type' needs a type and a name: 'Type' is read as its "
                                   "name\n"},
      {builder("const Type"), at + "const Type' needs a type and a name: 'Type' is read as its "
                                   "name\n"},
      {builder("enum MFMAPermB"), at + "enum MFMAPermB' needs a type and a name: 'MFMAPermB' is "
                                       "read as its name\n"},
      {builder("vyra::Type t"), "defs.ops:4:3: error: 'P': the builder's parameters (vyra::Type "
                                "t) have the types of a build that the class already has\n"},
      {builder("vyra::Type t, MFMAPermB p"), ""},
      // create holds the parameter as a named value, which binds to no rvalue reference.
      {builder("vyra::Type &&t"),
       at + "vyra::Type &&t' is an rvalue reference, which its create forms cannot pass on "
            "(they hold it as a named value): take it by value or by const reference\n"},
      {builder("vyra::Type &t"), ""},
      {builder("const vyra::Type &t"), ""},
      // Spellings the reader cannot put in one form.
      {builder("uint32_t n"),
       at + "uint32_t n' names its type by the typedef 'uint32_t', which the builders' types "
            "are not compared through: write the fundamental type it stands for\n"},
      {builder("std::size_t n"),
       at + "std::size_t n' names its type by the typedef 'size_t', which the builders' types "
            "are not compared through: write the fundamental type it stands for\n"},
      {builder("unsigned long n"), ""},
      {builder("Widget w"),
       at + "Widget w' names 'Widget', which is no type that the generated code sees "
            "unqualified: write it from the global namespace ('::NAMESPACE::Widget')\n"},
      {builder("::app::Widget w"), ""},
      {builder("short long n"),
       at + "short long n' has a type that the generator cannot read: write a name of a type "
            "(qualified or not, with template arguments), the fundamental types, const, '*' "
            "and '&'\n"},
      {builder("const const int n"),
       at + "const const int n' has a type that the generator cannot read: write a name of a "
            "type (qualified or not, with template arguments), the fundamental types, const, "
            "'*' and '&'\n"},
      {builder("void v"), at + "void v' has a type that the generator cannot read: write a "
                               "name of a type (qualified or not, with template arguments), "
                               "the fundamental types, const, '*' and '&'\n"},
      {builder("const void *v"), ""},
      {builder("zelk::ArrayRef<vyra::Value> values, std::optional<unsigned> n"), ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnose(c.text), c.expected) << c.text;
}

// Two spellings of one type are one type: a builder whose types, read that way, are those of a
// generated form or of an earlier builder would declare that build again. Its neighbour of
// other types is accepted.
TEST(RowRuleTest, BuildersAreComparedByTheirTypes) {
  const std::string again = ") have the types of a build that the class already has\n";
  const std::string attrs = "  attr n : i32 required constraint i32\n"
                            "  attr s : i16 required constraint i16\n"
                            "  attr p : enum MFMAPermB required constraint MFMAPermB\n";
  // The value form of the generated builders: (vyra::Type, unsigned, unsigned short, MFMAPermB).
  auto values = [&](const std::string &params) { return builder(params, attrs); };
  const std::string at = "defs.ops:7:3: error: 'P': the builder's parameters (";
  const Case cases[] = {
      {builder("vyra :: Type t"),
       "defs.ops:4:3: error: 'P': the builder's parameters (vyra :: Type t" + again},
      {builder("const vyra::Type t"),
       "defs.ops:4:3: error: 'P': the builder's parameters (const vyra::Type t" + again},
      {builder("vyra::Type const t"),
       "defs.ops:4:3: error: 'P': the builder's parameters (vyra::Type const t" + again},
      {builder("Type t"), "defs.ops:4:3: error: 'P': the builder's parameters (Type t" + again},
      {builder("const vyra::Type *t"), ""},
      {values("vyra::Type r, unsigned int n, short unsigned s, MFMAPermB p"),
       at + "vyra::Type r, unsigned int n, short unsigned s, MFMAPermB p" + again},
      {values("vyra::Type r, unsigned n, unsigned short int s, enum vyra::KORAX::MFMAPermB p"),
       at + "vyra::Type r, unsigned n, unsigned short int s, enum vyra::KORAX::MFMAPermB p" +
           again},
      {values("vyra::Type r, IntegerAttr n, vyra::IntegerAttr s, MFMAPermBAttr p"),
       at + "vyra::Type r, IntegerAttr n, vyra::IntegerAttr s, MFMAPermBAttr p" + again},
      {values("vyra::Type r, int n, unsigned short s, MFMAPermB p"), ""},
      {values("vyra::Type r, unsigned long n, unsigned short s, MFMAPermB p"), ""},
      {values("vyra::TypeRange r, vyra::ValueRange o, Properties const &p, "
              "zelk::ArrayRef<vyra::NamedAttribute> a"),
       at +
           "vyra::TypeRange r, vyra::ValueRange o, Properties const &p, "
           "zelk::ArrayRef<vyra::NamedAttribute> a" +
           again},
      {values("vyra::TypeRange r, vyra::ValueRange o, Properties &p, "
              "zelk::ArrayRef<vyra::NamedAttribute> a"),
       ""},
      // A class without attributes takes the empty record as its properties (the parameters,
      // past 100 bytes, are quoted cut).
      {builder("vyra::TypeRange r, vyra::ValueRange o, const vyra::EmptyProperties &p, "
               "zelk::ArrayRef<vyra::NamedAttribute> a"),
       "defs.ops:4:3: error: 'P': the builder's parameters (vyra::TypeRange r, vyra::ValueRange "
       "o, const vyra::EmptyProperties &p, zelk::ArrayRef<vyra::NamedAtt... (109 bytes)" +
           again},
      // Between two builders, and through the platform's aliases.
      {opRow("  result r : type any\n  builder (vyra::ValueRange v, signed s)\n"
             "  builder (vyra::OperandRange v, int i)\n  builder (Value v, int s)\n"
             "  format dict : type($r)\n"),
       "defs.ops:5:3: error: 'P': the builder's parameters (vyra::OperandRange v, int i" + again},
  };
  for (const Case &c : cases)
    EXPECT_EQ(diagnose(c.text), c.expected) << c.text;
}

// The directive prints the policies of its four bit sets and nothing for another: a row over
// another bit set is refused at the enumeration it names.
TEST(RowRuleTest, ACachePolicyRowNamesABitSetTheDirectivePrints) {
  const std::string bitSets = "enum MFMANegModifier mfma_neg_modifier bits \"s\" {\n"
                              "  none = 0\n  neg_a = 0x1\n}\n"
                              "enum Gfx942CachePolicy gfx942_cache_policy bits \"s\" {\n"
                              "  none = 0\n  sc0 = 0x1\n}\n";
  auto row = [&](const std::string &sets) {
    return "attr 1 policy : cache-policy " + sets + " \"a policy\"\n" + bitSets;
  };
  EXPECT_EQ(readRows(row("Gfx942CachePolicy, MFMANegModifier")),
            "rows.ops:1:49: error: 'MFMANegModifier' is no bit set that printCachePolicy prints "
            "(PreGfx12CachePolicy, Gfx942CachePolicy, Gfx12CachePolicy, "
            "Gfx12AtomicCachePolicy): an operation's policy of it would print nothing\n");
  EXPECT_EQ(readRows(row("Gfx942CachePolicy")), "");
}

} // namespace

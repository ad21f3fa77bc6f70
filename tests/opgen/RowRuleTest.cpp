// Rows that `check` used to pass and whose operations then could not work: a cache policy that
// the directive does not print, a typed result whose getter gives a null type, builder
// parameters that do not compile or repeat a build under another spelling, an operation name
// that the platform registers. Each is refused at its line; the sound row beside it is accepted.
#include <gtest/gtest.h>

#include <string>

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

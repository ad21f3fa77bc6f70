// The ZELK pointer and struct types: uniquing, full text forms and errors, and the
// type-compatibility predicates.
#include <gtest/gtest.h>

#include <string>

#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/ZELK/ZELKDialect.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace {

// Checks that equal ZELK types compare as one handle, that their text form parses and prints back
// consistently, and that the compatibility predicates sort types as a table lists them. The tests
// share a fixture that owns the context and loads the dialect before a test body runs; gtest
// builds a new fixture for each test, so no type or diagnostic carries over. Types come from the
// `get` functions or from parseType, and both must use the same context for a comparison to mean
// anything. Failing parses are watched through a DiagnosticCollector created for one case at a
// time.
class ZelkTypesTest : public ::testing::Test {
protected:
  ZelkTypesTest() { ctx.getOrLoadDialect<ZELKDialect>(); }

  std::string print(Type t) {
    std::string s;
    zelk::raw_string_ostream os(s);
    t.print(os);
    return os.str();
  }

  // Declared before `b`, which takes its address: members are initialised in declaration order and
  // destroyed in reverse, so the builder does not outlive the context.
  VYRAContext ctx;
  Builder b{&ctx};
};

TEST_F(ZelkTypesTest, PointerUniquingAndAddressSpace) {
  EXPECT_EQ(ZELKPointerType::get(&ctx), ZELKPointerType::get(&ctx, 0));
  EXPECT_EQ(ZELKPointerType::get(&ctx, 3), ZELKPointerType::get(&ctx, 3));
  EXPECT_NE(ZELKPointerType::get(&ctx, 3), ZELKPointerType::get(&ctx, 1));
  EXPECT_EQ(ZELKPointerType::get(&ctx, 8).getAddressSpace(), 8u);
  // The largest 32-bit unsigned value, so that an address space narrowed or turned signed on the
  // way would show.
  EXPECT_EQ(ZELKPointerType::get(&ctx, 4294967295u).getAddressSpace(), 4294967295u);
}

// A struct's identity is made up of its body, its packed flag and its name: changing just one of
// them has to give a different type, and repeating all of them the same one.
TEST_F(ZelkTypesTest, StructUniquingAndAccessors) {
  Type i32 = b.getI32Type();
  Type body[] = {i32, i32};
  ZELKStructType literal = ZELKStructType::get(&ctx, body);
  EXPECT_EQ(literal, ZELKStructType::getLiteral(&ctx, body, false));
  EXPECT_EQ(literal.getBody().size(), 2u);
  EXPECT_FALSE(literal.isPacked());
  EXPECT_FALSE(literal.isIdentified());
  EXPECT_TRUE(literal.getName().empty());

  ZELKStructType packed = ZELKStructType::getLiteral(&ctx, body, true);
  ZELKStructType named = ZELKStructType::getIdentified(&ctx, "pair", body);
  EXPECT_NE(literal, packed);
  EXPECT_NE(literal, named);
  EXPECT_TRUE(packed.isPacked());
  EXPECT_TRUE(named.isIdentified());
  EXPECT_EQ(named.getName(), "pair");
  EXPECT_EQ(named, ZELKStructType::getIdentified(&ctx, "pair", body));
  EXPECT_NE(named, ZELKStructType::getIdentified(&ctx, "other", body));
  // An empty body is a valid struct, not an error or a null type.
  EXPECT_TRUE(ZELKStructType::get(&ctx, {}).getBody().empty());
}

// Text that must print back exactly as written.
TEST_F(ZelkTypesTest, FullFormsRoundTrip) {
  // A case belongs here only in the printer's own spelling. `!zelk.ptr<0>`, for example, prints as
  // `!zelk.ptr` and would fail the text comparison, so it has its place among the equivalent
  // spellings.
  const char *cases[] = {
      "!zelk.ptr",
      "!zelk.ptr<3>",
      "!zelk.ptr<4294967295>",
      "!zelk.struct<()>",
      "!zelk.struct<(i32, i32)>",
      "!zelk.struct<packed (i8, i32)>",
      "!zelk.struct<\"node\", (i32, !zelk.ptr<1>)>",
      "!zelk.struct<\"a b\", packed ()>",
      "!zelk.struct<(!zelk.struct<(f32, vector<4xf16>)>, i64)>",
  };
  for (const char *text : cases) {
    Type t = parseType(text, &ctx);
    // Stops the test before a null type reaches print().
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(print(t), text);
    // Compares types rather than text: the printed form has to lead back to the very type it came
    // from.
    EXPECT_EQ(parseType(print(t), &ctx), t) << text;
  }
}

TEST_F(ZelkTypesTest, EquivalentSpellings) {
  EXPECT_EQ(parseType("!zelk.ptr<0>", &ctx), ZELKPointerType::get(&ctx));
  EXPECT_EQ(print(parseType("!zelk.ptr<0>", &ctx)), "!zelk.ptr");
  Type i32[] = {b.getI32Type()};
  EXPECT_EQ(parseType("!zelk.struct<\"s\", packed (i32)>", &ctx),
            ZELKStructType::getIdentified(&ctx, "s", i32, true));
}

TEST_F(ZelkTypesTest, MalformedTypes) {
  // The messages are written without the `error: ` prefix, which the comparison adds. The integer
  // cases sit just outside both ends of the range: -1 below zero, and 4294967296, one more than 32
  // bits hold.
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"!zelk.foo", "unknown type `foo` in dialect `zelk`"},
      {"!zelk.ptr<x>", "expected integer value"},
      {"!zelk.ptr<-1>", "integer value too large"},
      {"!zelk.ptr<4294967296>", "integer value too large"},
      {"!zelk.struct<\"\", (i32)>", "the name of an identified ZELK struct must not be empty"},
      {"!zelk.struct<\"s\", opaque>", "opaque ZELK structs are not supported"},
  };
  for (const Case &c : cases) {
    // A collector for each case, so that a message left by one text cannot satisfy the check of
    // the next.
    DiagnosticCollector diags(&ctx);
    EXPECT_FALSE(parseType(c.text, &ctx)) << c.text;
    // front() on an empty list is undefined, hence the ASSERT. Only the first diagnostic is
    // compared; later ones are free to change.
    ASSERT_FALSE(diags.messages().empty()) << c.text;
    EXPECT_EQ(diags.messages().front(), std::string("error: ") + c.message) << c.text;
  }
  // Structural errors come from the framework's parser; they only need to fail cleanly.
  for (const char *text : {"!zelk.ptr<3", "!zelk.struct<(i32>", "!zelk.struct<i32>",
                           "!zelk.struct<packed>", "!zelk.struct<(i32,)>", "!zelk.struct"}) {
    DiagnosticCollector diags(&ctx);
    EXPECT_FALSE(parseType(text, &ctx)) << text;
    EXPECT_FALSE(diags.messages().empty()) << text;
  }
}

// Every proper prefix of a valid type text fails with a diagnostic, never a crash.
TEST_F(ZelkTypesTest, TruncatedTextFailsCleanly) {
  // Holds a name, `packed`, a pointer parameter and a nested struct, so that the cuts fall inside
  // each of these constructs.
  const std::string text = "!zelk.struct<\"n\", packed (i32, !zelk.ptr<3>, !zelk.struct<()>)>";
  // The whole text has to parse, or the failures of its prefixes would prove nothing.
  ASSERT_TRUE(parseType(text, &ctx));
  // Runs from the empty string to the text without its last `>`; the full length is left out
  // because it is valid.
  for (size_t n = 0; n < text.size(); ++n) {
    std::string prefix = text.substr(0, n);
    DiagnosticCollector diags(&ctx);
    EXPECT_FALSE(parseType(prefix, &ctx)) << prefix;
    EXPECT_FALSE(diags.messages().empty()) << prefix;
  }
}

// One row per type: isCompatibleType, isCompatibleOuterType, isCompatibleVectorType,
// isCompatibleFloatingPointType.
TEST_F(ZelkTypesTest, CompatibilityPredicates) {
  // The two struct rows around `index` and `si32` tell `full` from `outer`: the outer test accepts
  // a struct whatever it holds, the full one also looks into its members, nested ones included. In
  // the vector rows, one dimension passes, fixed or scalable, while rank 0 and rank 2 do not.
  struct Row {
    const char *type;
    bool full, outer, vector, fp;
  } rows[] = {
      {"i1", true, true, false, false},
      {"i32", true, true, false, false},
      {"i128", true, true, false, false},
      {"si8", false, false, false, false},
      {"ui4", false, false, false, false},
      {"index", false, false, false, false},
      {"bf16", true, true, false, true},
      {"f16", true, true, false, true},
      {"f32", true, true, false, true},
      {"f64", true, true, false, true},
      {"f80", true, true, false, true},
      {"f128", true, true, false, true},
      {"tf32", false, false, false, false},
      {"f8e4m3", false, false, false, false},
      {"f8e5m2", false, false, false, false},
      {"!zelk.ptr", true, true, false, false},
      {"!zelk.ptr<3>", true, true, false, false},
      {"!zelk.struct<(i32, i32)>", true, true, false, false},
      {"!zelk.struct<(index)>", false, true, false, false},
      {"!zelk.struct<(!zelk.struct<(si32)>)>", false, true, false, false},
      {"vector<4xf32>", true, true, true, false},
      {"vector<[4]xi32>", true, true, true, false},
      {"vector<1xbf16>", true, true, true, false},
      {"vector<4xsi32>", false, false, false, false},
      {"vector<4xindex>", false, false, false, false},
      {"vector<4xtf32>", false, false, false, false},
      {"vector<2x2xf32>", false, false, false, false},
      {"vector<f32>", false, false, false, false},
      {"tensor<4xf32>", false, false, false, false},
      {"(i32) -> i32", false, false, false, false},
      {"none", false, false, false, false},
  };
  for (const Row &r : rows) {
    Type t = parseType(r.type, &ctx);
    // The predicates answer false for a null type, so without this check a misspelt type in an
    // all-false row would pass unnoticed.
    ASSERT_TRUE(t) << r.type;
    EXPECT_EQ(isCompatibleType(t), r.full) << r.type;
    EXPECT_EQ(isCompatibleOuterType(t), r.outer) << r.type;
    EXPECT_EQ(isCompatibleVectorType(t), r.vector) << r.type;
    EXPECT_EQ(isCompatibleFloatingPointType(t), r.fp) << r.type;
  }
  EXPECT_FALSE(isCompatibleType(Type()));
  EXPECT_FALSE(isCompatibleOuterType(Type()));
  EXPECT_FALSE(isCompatibleVectorType(Type()));
  EXPECT_FALSE(isCompatibleFloatingPointType(Type()));
}

} // namespace

// Types and attributes in text: round trips, integer literals at every width, typed parses,
// the fallback rules, aliases and malformed input.
#include "TextTestUtils.h"

namespace vyra::test {
namespace {

// Runs type and attribute text through the fixture's `type` and `attr` helpers and checks the
// result in one of three ways: printed again with `str`, compared with an object built directly in
// `ctx`, or, for bad input, matched against the exact diagnostic with its line and column. An
// optional type argument to `attr` stands in for a written `: type` suffix. Messages pile up in
// `diags` across calls, so a test that reads the first message or counts messages clears it after
// earlier failures.
class ParserTypesAttrs : public TextTest {};

// The output is compared with the input character for character, so an entry here has to be in the
// printer's own spelling. A text that parses but prints differently, such as one with extra
// blanks, belongs in the uniquing test below.
TEST_F(ParserTypesAttrs, TypesRoundTrip) {
  const char *cases[] = {"i1",
                         "i32",
                         "i64",
                         "i128",
                         "i0",
                         "si8",
                         "ui16",
                         "i16777216",
                         "f16",
                         "bf16",
                         "tf32",
                         "f32",
                         "f64",
                         "f80",
                         "f128",
                         "f8e4m3",
                         "f8e5m2",
                         "index",
                         "none",
                         "vector<4xf32>",
                         "vector<2x3xi8>",
                         "vector<f32>",
                         "vector<[4]xi32>",
                         "vector<2x[4]xf16>",
                         "tensor<4xf32>",
                         "tensor<?x2xi8>",
                         "tensor<f32>",
                         "(i32, f32) -> f32",
                         "() -> ()",
                         "(i32) -> (i32, i1)",
                         "() -> ((i32) -> i32)",
                         "!test.box",
                         "!test.box<3>",
                         "(!test.box<1>) -> vector<1xindex>"};
  for (const char *text : cases) {
    Type t = type(text);
    // A failed parse ends the test here, with the collected messages as the explanation. A mere
    // difference in spelling on the next line lets the loop go on.
    ASSERT_TRUE(t) << text << ": " << diags.joined();
    EXPECT_EQ(str(t), text);
  }
}

// Comparing with types built through `get` in the same context catches a parser that accepts the
// text but builds the wrong type, which a round trip could miss if the printer made the matching
// mistake. `si7` shows that widths need not be powers of two.
TEST_F(ParserTypesAttrs, TypesAreUniquedFromText) {
  EXPECT_EQ(type("vector<4xf32>"), VectorType::get({4}, FloatType::getF32(&ctx)));
  EXPECT_EQ(type("si7"), IntegerType::get(&ctx, 7, IntegerType::Signed));
  EXPECT_EQ(type("!test.box<3>"), BoxType::get(&ctx, 3));
  // The last argument holds one flag per dimension; `true` corresponds to the square brackets
  // around that dimension.
  EXPECT_EQ(type("vector<[4]xi32>"), VectorType::get({4}, IntegerType::get(&ctx, 32), {true}));
  // The compact form, read character by character, and the forms with blanks and comments,
  // read token by token, give the same types.
  Type v = VectorType::get({2, 3}, IntegerType::get(&ctx, 8, IntegerType::Unsigned));
  // `02x3` still means the dimensions 2 and 3, so a leading zero is harmless. In the last text the
  // comment ends at the newline and the element type follows on line two.
  for (const char *text :
       {"vector<2x3xui8>", "vector< 2x3xui8>", "vector<2x3x ui8>", "vector<2x3xui8 >",
        "vector <2x3xui8>", "vector<02x3xui8>", "vector<2x3x// c\nui8>"})
    EXPECT_EQ(type(text), v) << text;
}

// Several texts pin down how characters are split. `vector<0xf32>` must be read as dimension 0
// with element `f32`, not as a hexadecimal number, and `f32.x` counts as one word, so the error
// points at its start. The element count 3 x 6148914691236517206 is 2^64 + 2, which would wrap to
// a harmless-looking 2 in 64 bits; 2^62 x 2 is 2^63, one past INT64_MAX, and the `?` beside it
// does not hide that.
TEST_F(ParserTypesAttrs, MalformedTypes) {
  struct Case {
    const char *text;
    // The full text of the first message, position included. Columns count from 1, and input that
    // stops early is reported one past its last character: `vector<4xf32` has 12 characters and
    // fails at column 13.
    const char *error;
  } cases[] = {
      {"i16777217", "<string>:1:1: error: integer bitwidth is limited to 16777216 bits"},
      {"vector<0xf32>", "<string>:1:1: error: vector types must have positive constant sizes"},
      {"vector<4xvector<4xf32>>", "<string>:1:10: error: vector elements must be integer, index "
                                  "or floating-point types, but found vector<4xf32>"},
      {"vector<4 x f32>", "<string>:1:9: error: expected 'x' in a dimension list"},
      {"vector<[4xf32>", "<string>:1:10: error: expected ']'"},
      {"vector<99999999999999999999xf32>", "<string>:1:8: error: dimension size too large"},
      // The first size past INT64_MAX, at its dimension.
      {"vector<9223372036854775808xi8>", "<string>:1:8: error: dimension size too large"},
      {"vector<2x[9223372036854775808]xi8>", "<string>:1:10: error: dimension size too large"},
      {"tensor<?x9223372036854775808xf32>", "<string>:1:10: error: dimension size too large"},
      {"vector<4xf32", "<string>:1:13: error: expected '>'"},
      // Element counts past INT64_MAX, reported at the type.
      {"vector<3x6148914691236517206xi16>",
       "<string>:1:1: error: vector type has more elements than fit in 64 bits"},
      {"tensor<?x4611686018427387904x2xf32>",
       "<string>:1:1: error: tensor type has more elements than fit in 64 bits"},
      {"vector<4xi16777217>", "<string>:1:10: error: integer bitwidth is limited to 16777216 bits"},
      {"vector<4xnone>", "<string>:1:10: error: vector elements must be integer, index or "
                         "floating-point types, but found none"},
      {"vector<4xf32.x>", "<string>:1:10: error: expected type"},
      {"(i32", "<string>:1:5: error: expected ')'"},
      {"(i32)", "<string>:1:6: error: expected '->' in a function type"},
      {"!foo", "<string>:1:1: error: invalid type '!foo': expected '!dialect.mnemonic'"},
      {"!nope.t", "<string>:1:1: error: unknown dialect 'nope' in type '!nope.t'"},
      {"!test.crate", "<string>:1:7: error: unknown type `crate` in dialect `test`"},
      {"!builtin.x", "<string>:1:1: error: dialect 'builtin' provides no type parsing hook"},
      {"i32 i32", "<string>:1:5: error: expected end of input after the type"},
      {"foo", "<string>:1:1: error: expected type"},
      {"", "<string>:1:1: error: expected type"},
  };
  for (const Case &c : cases) {
    // Without this, `front()` below would return the message of an earlier case.
    diags.clear();
    EXPECT_FALSE(type(c.text)) << c.text;
    // `front()` on an empty container is undefined, so a silent failure has to stop the test
    // before the comparison.
    ASSERT_FALSE(diags.printed().empty()) << c.text;
    EXPECT_EQ(diags.printed().front(), c.error) << c.text;
  }
}

// As with types, the texts are in the printer's spelling: dictionary keys in sorted order, quotes
// only around keys that are not identifiers, and no suffix where the default type applies. The
// hexadecimal floats are IEEE bit patterns for infinities and a NaN, which have no decimal
// spelling.
TEST_F(ParserTypesAttrs, AttributesRoundTrip) {
  const char *cases[] = {"3",
                         "-3",
                         "3 : i32",
                         "true",
                         "false",
                         "-1 : si1",
                         "255 : ui8",
                         "7 : index",
                         "1.5",
                         "1.5 : f32",
                         "-0.0",
                         "1.0e+20",
                         "0.1 : f32",
                         "0.1",
                         "1.0 : bf16",
                         "0x7FF0000000000000 : f64",
                         "0xFF800000 : f32",
                         "0x7E00 : f16",
                         "\"text\"",
                         "\"a\\\"b\\\\c\\n\\t\\01\"",
                         "unit",
                         "[]",
                         "[1, \"x\", [true]]",
                         "{}",
                         "{a = 1 : i8, b, \"c d\" = \"e\"}",
                         "i32",
                         "vector<2xf32>",
                         "(i32) -> i1",
                         "!test.box<2>",
                         "#test.range<8, 0, 10>",
                         "#test.color red",
                         "[#test.color blue, {k = #test.range<1, 0, 1>}]"};
  for (const char *text : cases) {
    Attribute a = attr(text);
    ASSERT_TRUE(a) << text << ": " << diags.joined();
    EXPECT_EQ(str(a), text);
  }
}

TEST_F(ParserTypesAttrs, AttributeKinds) {
  Builder b(&ctx);
  // A bare integer defaults to i64 and a bare decimal to f64, which is why neither prints a type.
  EXPECT_EQ(attr("3"), b.getI64IntegerAttr(3));
  EXPECT_EQ(attr("true"), b.getBoolAttr(true));
  EXPECT_EQ(attr("1.5"), b.getFloatAttr(b.getF64Type(), 1.5));
  EXPECT_EQ(attr("unit"), b.getUnitAttr());
  EXPECT_EQ(attr("f32"), b.getTypeAttr(b.getF32Type()));
  // The text gives `b` before `a` and the builder gets them the other way round; both must yield
  // the same attribute, so the order of entries carries no meaning.
  EXPECT_EQ(attr("{b, a = 1 : i32}"),
            b.getDictionaryAttr({b.getNamedAttr("a", b.getI32IntegerAttr(1)),
                                 b.getNamedAttr("b", b.getUnitAttr())}));
  // Names and strings alike in their length and first and last eight characters stay apart.
  auto alike = dyn_cast_or_null<DictionaryAttr>(attr(
      "{abcdefgh1ijklmnop = \"abcdefgh2ijklmnop\", abcdefgh2ijklmnop = \"abcdefgh1ijklmnop\"}"));
  ASSERT_TRUE(alike);
  // The two texts differ only in the ninth of their 17 characters, and each key maps to the
  // other's spelling. Confusing them would show up as a duplicate key or a swapped value.
  EXPECT_EQ(alike.get("abcdefgh1ijklmnop"), b.getStringAttr("abcdefgh2ijklmnop"));
  EXPECT_EQ(alike.get("abcdefgh2ijklmnop"), b.getStringAttr("abcdefgh1ijklmnop"));
  // A backslash with two hexadecimal digits names one byte: `\41` is 0x41, the letter A.
  EXPECT_EQ(attr("\"\\41\\n\""), b.getStringAttr("A\n"));
  EXPECT_EQ(attr("#test.range<8, -1, 10>"), RangeAttr::get(&ctx, 8, -1, 10));
  // An expected type is what a bare literal takes; no `: type` follows then.
  EXPECT_EQ(attr("5", b.getI16Type()), b.getI16IntegerAttr(5));
  // The expected type decides the kind of attribute, so an integer literal becomes the float 2.0
  // here.
  EXPECT_EQ(attr("2", b.getF32Type()), b.getFloatAttr(b.getF32Type(), 2.0));
  EXPECT_FALSE(attr("5 : i32", b.getI16Type()));
}

// Every bit pattern of N bits is accepted for a signless iN (-2^(N-1) .. 2^N-1), and what is
// printed, with or without its type, reads back to the same attribute.
TEST_F(ParserTypesAttrs, IntegerLiteralsAtEveryWidth) {
  struct Case {
    unsigned width;
    const char *min;         // -2^(N-1)
    const char *maxUnsigned; // 2^N - 1, the all-ones pattern
    const char *maxSigned;   // 2^(N-1) - 1
    const char *tooLarge;    // 2^N
    const char *tooSmall;    // -2^(N-1) - 1
  } cases[] = {
      {1, "-1", "1", "0", "2", "-2"},
      {8, "-128", "255", "127", "256", "-129"},
      {16, "-32768", "65535", "32767", "65536", "-32769"},
      {32, "-2147483648", "4294967295", "2147483647", "4294967296", "-2147483649"},
      {64, "-9223372036854775808", "18446744073709551615", "9223372036854775807",
       "18446744073709551616", "-9223372036854775809"},
      {128, "-170141183460469231731687303715884105728", "340282366920938463463374607431768211455",
       "170141183460469231731687303715884105727", "340282366920938463463374607431768211456",
       "-170141183460469231731687303715884105729"},
  };
  for (const Case &c : cases) {
    // Adds the width to failure messages, since the literals alone do not show which row failed.
    SCOPED_TRACE(c.width);
    IntegerType t = IntegerType::get(&ctx, c.width);
    for (const char *text : {c.min, c.maxUnsigned, c.maxSigned}) {
      IntegerAttr a = dyn_cast_or_null<IntegerAttr>(attr(text, t));
      ASSERT_TRUE(a) << text << ": " << diags.joined();
      std::string full = str(a);
      EXPECT_EQ(attr(full), a) << full;
      // Cuts `-1 : i8` down to `-1`. If the text has no ` :`, as with `true`, `find` returns
      // `npos` and `substr` keeps the whole text.
      std::string withoutType = full.substr(0, full.find(" :"));
      EXPECT_EQ(attr(withoutType, t), a) << withoutType;
    }
    // The `true` asks for sign extension, so that at width 128 the upper word is filled with ones
    // too and not only the low 64 bits.
    EXPECT_EQ(attr(c.maxUnsigned, t), IntegerAttr::get(t, zelk::APInt(c.width, ~0ULL, true)));
    // -2^(N-1) is the pattern with only the top bit set.
    zelk::SmallVector<uint64_t, 2> topBit((c.width + 63) / 64, 0);
    // For width 8 this sets bit 7 of word 0, which is 128; for width 128 it sets bit 63 of word 1.
    topBit[(c.width - 1) / 64] = 1ULL << ((c.width - 1) % 64);
    EXPECT_EQ(attr(c.min, t), IntegerAttr::get(t, zelk::APInt(c.width, topBit)));
    diags.clear();
    EXPECT_FALSE(attr(c.tooLarge, t));
    EXPECT_FALSE(attr(c.tooSmall, t));
    // Exactly one message per rejected literal. The size is asserted because the next two lines
    // index into the list.
    ASSERT_EQ(diags.printed().size(), 2u);
    EXPECT_EQ(diags.printed()[0], "<string>:1:1: error: integer value too large");
    EXPECT_EQ(diags.printed()[1], "<string>:1:1: error: integer value too large");
  }
  // The printed forms of the extremes of i32.
  Builder b(&ctx);
  // 4294967295 is 0xFFFFFFFF, which prints as -1 because signless values are shown as signed.
  // 2147483648 and -2147483648 share the pattern 0x80000000 and so print alike.
  EXPECT_EQ(str(attr("4294967295", b.getI32Type())), "-1 : i32");
  EXPECT_EQ(str(attr("-2147483648", b.getI32Type())), "-2147483648 : i32");
  EXPECT_EQ(str(attr("2147483648", b.getI32Type())), "-2147483648 : i32");
}

// Unlike signless types, `si8` and `ui8` accept only their own range: 128 fits `i8` but not `si8`.
TEST_F(ParserTypesAttrs, SignedAndUnsignedIntegerRanges) {
  EXPECT_TRUE(attr("-128 : si8"));
  EXPECT_TRUE(attr("127 : si8"));
  EXPECT_FALSE(attr("128 : si8"));
  EXPECT_TRUE(attr("255 : ui8"));
  EXPECT_EQ(str(attr("255 : ui8")), "255 : ui8");
  // Drops the message left by `128 : si8`, so that `front()` below belongs to `-1 : ui8`.
  diags.clear();
  EXPECT_FALSE(attr("-1 : ui8"));
  EXPECT_EQ(diags.printed().front(),
            "<string>:1:1: error: negative integer literal not valid for unsigned integer type");
  EXPECT_EQ(str(attr("0xFFFFFFFF : i32")), "-1 : i32");
  EXPECT_EQ(str(attr("0 : i0")), "0 : i0");
  EXPECT_FALSE(attr("1 : i0"));
  // The value decides, not the number of digits: the leading zeros neither make 1 fit in zero bits
  // nor stop it from fitting `i2`.
  EXPECT_FALSE(attr("00000000000000000000000000000000000000000000000000000000001 : i0"));
  EXPECT_EQ(str(attr("00000000000000000000000000000000000000000000000000000000001 : i2")),
            "1 : i2");
}

// A literal that does not suit its type is reported at the literal, not at the type, hence column
// 1 for `1.5 : i32`. A raw newline ends a string just as the end of input does. `0x1FFFF` needs 17
// bits, one more than an f16 pattern has.
TEST_F(ParserTypesAttrs, MalformedAttributes) {
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"\"abc", "<string>:1:1: error: expected '\"' in string literal"},
      {"\"a\\qb\"", "<string>:1:3: error: unknown escape in string literal"},
      {"\"a\nb\"", "<string>:1:1: error: expected '\"' in string literal"},
      {"[1, 2", "<string>:1:6: error: expected ']'"},
      {"[1,]", "<string>:1:4: error: expected attribute value"},
      {"{a = 1, a = 2}", "<string>:1:9: error: duplicate key 'a' in dictionary attribute"},
      {"{\"\" = 1}", "<string>:1:2: error: expected valid attribute name"},
      {"{1 = 2}", "<string>:1:2: error: expected attribute name"},
      {"1.5 : i32", "<string>:1:1: error: floating point value not valid for specified type i32"},
      {"1 : !test.box", "<string>:1:1: error: integer literal not valid for specified type "
                        "!test.box"},
      {"1.0e999", "<string>:1:1: error: floating point value out of range for f64"},
      {"0x1FFFF : f16", "<string>:1:1: error: hexadecimal float constant out of range for f16"},
      {"-0x10 : f32", "<string>:1:1: error: a hexadecimal float literal has no sign"},
      {"- x", "<string>:1:3: error: expected an integer or floating point literal"},
      {"#nope.x", "<string>:1:1: error: unknown dialect 'nope' in attribute '#nope.x'"},
      {"#test.", "<string>:1:1: error: expected an attribute mnemonic after '#test.'"},
      {"#test.shape", "<string>:1:7: error: unknown attribute `shape` in dialect `test`"},
      {"#test.color purple",
       "<string>:1:13: error: expected one of [red, green, blue] for color, got: purple"},
      {"#test.range<8, 0>", "<string>:1:17: error: expected ','"},
      {"#builtin.x", "<string>:1:1: error: dialect 'builtin' provides no attribute parsing hook"},
      {"#undefined", "<string>:1:1: error: undefined symbol alias id 'undefined'"},
      {"#", "<string>:1:1: error: expected an attribute name after '#'"},
      {"@", "<string>:1:1: error: expected a symbol name after '@'"},
      {"\x01", "<string>:1:1: error: unexpected character"},
      {"1 2", "<string>:1:3: error: expected end of input after the attribute"},
      {"", "<string>:1:1: error: expected attribute value"},
  };
  for (const Case &c : cases) {
    diags.clear();
    EXPECT_FALSE(attr(c.text)) << c.text;
    ASSERT_FALSE(diags.printed().empty()) << c.text;
    EXPECT_EQ(diags.printed().front(), c.error) << c.text;
  }
}

TEST_F(ParserTypesAttrs, NestingIsLimited) {
  std::string deep(300, '[');
  deep += std::string(300, ']');
  EXPECT_FALSE(attr(deep));
  // 256 open brackets are allowed, so the 257th, at column 257, is the one reported.
  EXPECT_EQ(diags.printed().front(),
            "<string>:1:257: error: nesting too deep: more than 256 levels");
  std::string ok(200, '[');
  ok += std::string(200, ']');
  EXPECT_TRUE(attr(ok));
  // A vector's element type is a level of its own, in the compact form too.
  for (int levels : {253, 254}) {
    // Also leaves only the message of the 254 case for the check after the loop.
    diags.clear();
    std::string text = std::string(levels, '[') + "vector<4xf32>" + std::string(levels, ']');
    // The vector uses three levels, the last for its element type: 253 + 3 = 256 just fits, while
    // 254 + 3 = 257 does not.
    EXPECT_EQ(static_cast<bool>(attr(text)), levels == 253);
  }
  // The column is that of `f32`: 254 brackets, then the nine characters of `vector<4x`, put it at
  // 264.
  EXPECT_EQ(diags.printed().front(),
            "<string>:1:264: error: nesting too deep: more than 256 levels");
  diags.clear();
  std::string fn;
  for (int i = 0; i < 300; ++i)
    fn += "(";
  EXPECT_FALSE(type(fn));
  // Leaving the nested levels must not add an `expected ')'` for each unclosed parenthesis, so the
  // count is checked and not just the first message.
  EXPECT_EQ(diags.printed().size(), 1u);
}

} // namespace
} // namespace vyra::test

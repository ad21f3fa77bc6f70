// The assembly formats of the operation model: what parse reads, what print writes, and the
// messages of text that does not parse.
#include "OpTestSupport.h"
#include "TestOps.h"

namespace korax_test {
namespace {

// Turns one operation line into a complete module, parses it and returns a string, either the
// printed module or the first diagnostic. The tests can then compare whole texts, and a failure
// shows what was produced.
class FormatTest : public OpTestWith<KxTestDialect> {
protected:
  // The body of a function over values of the types the cases use.
  static std::string wrap(const std::string &body) {
    return "zelk.func @f(%arg0: i32, %arg1: f32, %arg2: i64, %arg3: !zelk.ptr<3>, "
           "%arg4: vector<4xi16>, %arg5: vector<4xf32>, %arg6: !zelk.ptr<1>, %arg7: i16) {\n" +
           body + "  zelk.return\n}\n";
  }
  // A parse failure is returned as marked text with its diagnostics, so a comparison fails with
  // the reason visible. The earlier diagnostics are cleared so that only those of this parse are
  // included.
  std::string roundTrip(const std::string &text, ParserConfig config = {}) {
    diags.clear();
    OwningOpRef<ModuleOp> m = parseSourceString(text, &ctx, "test.kir", config);
    if (!m)
      return "<parse failed: " + diags.joined() + ">";
    return print(m.get());
  }
  // The first diagnostic of text that does not parse, with its location.
  std::string parseError(const std::string &text) {
    diags.clear();
    OwningOpRef<ModuleOp> m = parseSourceString(text, &ctx, "test.kir");
    // The marker is also returned when parsing fails without a diagnostic, since there would be no
    // first entry to read.
    if (m || diags.printed().empty())
      return "<parsed>";
    return diags.printed()[0];
  }
};

// The lines are already in the printer's form, so parsing and printing must reproduce them to the
// character. They cover optional parts left out and present, dictionaries before and after the
// operands, and operations without operands.
TEST_F(FormatTest, PrintedFormsReadBackUnchanged) {
  const char *lines[] = {
      "  kxtest.required %arg0, -1, -1, true, bcast_first_32 : i32\n",
      "  kxtest.required %arg0, 0, 1, false, none {note = \"x\"} : i32\n",
      "  %0 = kxtest.optional : i32\n",
      "  %0 = kxtest.optional range <i32, 0, 64> : i32\n",
      "  %0 = kxtest.optional range <i32, 0, 64> {size = 3 : i32} : i64\n",
      "  %0 = kxtest.default %arg0, 0, modC = none : i32\n",
      "  %0 = kxtest.default %arg0, pre_gfx12<glc>, modC = neg_abs {clamp = true, width = 3 : "
      "i16} : i32\n",
      "  %0 = kxtest.alias %arg3, %arg2 : !zelk.ptr<3>, i64 -> i64\n",
      "  %0 = kxtest.alias %arg3, %arg2 {alias_scopes = [], tbaa = []} : !zelk.ptr<3>, i64 -> "
      "i64\n",
      "  %0 = kxtest.select %arg1, %arg1 -> %arg0[true] : i32\n",
      "  %0 = kxtest.select {tag} %arg1, %arg1 -> %arg0[false] : vector<2xf32>\n",
      "  %0 = kxtest.matrix %arg4, %arg4, %arg5, 0, 15, rotate_16_right : (vector<4xi16>, "
      "vector<4xi16>, vector<4xf32>) -> vector<4xf32>\n",
      "  %0 = kxtest.list %arg6, %arg7, %arg0 : <1> to <8>\n",
      "  %0 = kxtest.argres %arg0, %arg0 {arg_attrs = [{}, {}]} : (i32, i32) -> i32\n",
      "  %0 = kxtest.float %arg0[3], %arg1 : f32\n",
      "  %0 = kxtest.float {tag} %arg0[-1], %arg1 : f32\n",
      "  kxtest.id id = 3\n",
      "  kxtest.id id = 0 {x}\n",
      "  kxtest.bare\n",
      "  kxtest.bare {x = 1 : i32}\n",
  };
  for (const char *line : lines) {
    std::string text = wrap(line);
    EXPECT_EQ(roundTrip(text), text) << line;
  }
}

// The unsigned spelling is accepted but not kept: 4294967295 fills an i32 with ones and is printed
// as -1, and 65535 does the same in an i16.
TEST_F(FormatTest, UnsignedValuesReadIntoTheAttributesWidth) {
  // The framework writes a signless value back as a signed number.
  EXPECT_EQ(roundTrip(wrap("  kxtest.required %arg0, 4294967295, 65535, true, none : i32\n")),
            wrap("  kxtest.required %arg0, -1, -1, true, none : i32\n"));
}

TEST_F(FormatTest, DefaultsAreLeftOutOfThePrintedDictionaryByIdentity) {
  // Both entries equal their defaults, including the i16 type of the 7, so the printed dictionary
  // becomes empty and is dropped with its braces.
  EXPECT_EQ(roundTrip(wrap("  %0 = kxtest.default %arg0, 0, modC = none {clamp = false, "
                           "width = 7 : i16} : i32\n")),
            wrap("  %0 = kxtest.default %arg0, 0, modC = none : i32\n"));
  // Values other than the default are printed; the default flag is not.
  KxDefaultOp op =
      KxDefaultOp::create(builder, loc(), i(32), value(i(32)), Attribute(), WMMACModifierAttr(),
                          IntegerAttr(), IntegerAttr(), MatrixFormatAttr());
  // An operation built in code starts with its defaults filled in. After two changes the
  // dictionary lists those two in name order, fmt before width, while the untouched clamp stays
  // out.
  op.setWidth(8);
  op.setFmt(MatrixFormat::fp4_e2m1);
  std::string text = print(op);
  EXPECT_NE(text.find("{fmt = #korax.matrix_format fp4_e2m1, width = 8 : i16}"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("clamp"), std::string::npos) << text;
}

// A default-valued attribute cleared after creation still verifies; where the format places it,
// it prints as its default, so that the text parses back.
TEST_F(FormatTest, AbsentDefaultsPrintTheirDefaultInTheirPlace) {
  KxDefaultOp op =
      KxDefaultOp::create(builder, loc(), i(32), value(i(32)), Attribute(), WMMACModifierAttr(),
                          IntegerAttr(), IntegerAttr(), MatrixFormatAttr());
  // Aux and modC have fixed places in the format, so something must be printed there even when the
  // fields are empty. Clamp belongs to the dictionary and can simply be left out.
  for (const char *name : {"aux", "modC", "clamp"})
    KxDefaultOp::setInherentAttr(op.getProperties(), name, Attribute());
  ASSERT_FALSE(op.getModCAttr());
  EXPECT_EQ(verifyMessage(op), "");
  std::string text = print(op);
  EXPECT_NE(text.find(", 0, modC = none : i32"), std::string::npos) << text;
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << diags.joined();
}

// The generic form carries the properties as a dictionary in angle brackets, which is converted to
// the record. A value of the wrong kind fails in that conversion, and the error is placed at the
// start of the operation, column 3.
TEST_F(FormatTest, GenericFormConvertsProperties) {
  EXPECT_EQ(roundTrip(wrap("  \"kxtest.id\"() <{id = 5 : i16}> : () -> ()\n")),
            wrap("  kxtest.id id = 5\n"));
  EXPECT_EQ(parseError(wrap("  \"kxtest.id\"() <{id = \"x\"}> : () -> ()\n")),
            "test.kir:2:3: error: Invalid attribute `id` in property conversion: \"x\"");
}

// The column in each message is part of what is tested, as it tells which parser step gave up. In
// the first row the operation name fills columns 3 to 11 and the quoted value begins at 18, so the
// error points at the value itself and not at the operation.
TEST_F(FormatTest, ParseErrors) {
  struct Case {
    const char *line;
    const char *expected;
  };
  // Several rows contain a second fault to prove an order. In the select row %nope is undefined,
  // but the dictionary comes first and is reported. In the first matrix row cbsz and abid are both
  // i64, and abid is reported although cbsz is written first. In the float rows i32 and a vector
  // are refused while the type is read, at column 39, whereas f16 is read and then refused by the
  // verifier, at column 3.
  const Case cases[] = {
      // A positional value of another kind, where it begins.
      {"  kxtest.id id = \"x\"\n", "test.kir:2:18: error: invalid kind of attribute specified"},
      // A dictionary entry is checked where the dictionary begins.
      {"  kxtest.id id = 1 {id = 1 : i32}\n",
       "test.kir:2:20: error: 'kxtest.id' op attribute 'id' failed to satisfy constraint: "
       "16-bit signless integer attribute"},
      // Dictionary first: checked before the operands are read.
      {"  %0 = kxtest.select {wordSel = 1 : i32} %arg1, %nope -> %arg0[true] : i32\n",
       "test.kir:2:22: error: 'kxtest.select' op attribute 'wordSel' failed to satisfy "
       "constraint: 1-bit signless integer attribute"},
      // The name order decides which bad entry is reported.
      {"  %0 = kxtest.matrix %arg4, %arg4, %arg5, 0, 0, none {cbsz = 1 : i64, abid = 1 : i64} : "
       "(vector<4xi16>, vector<4xi16>, vector<4xf32>) -> vector<4xf32>\n",
       "test.kir:2:54: error: 'kxtest.matrix' op attribute 'abid' failed to satisfy constraint: "
       "32-bit signless integer attribute"},
      {"  %0 = kxtest.matrix %arg4, %arg4, %arg5, 0, 0, none : (vector<4xi16>) -> "
       "vector<4xf32>\n",
       "test.kir:2:8: error: number of operands and types do not match: got 3 operands and 1 "
       "types"},
      {"  %0 = kxtest.list %arg6, %arg7 : <1> to <8>\n",
       "test.kir:2:20: error: number of operands and types do not match: got 2 operands and 3 "
       "types"},
      // A float-result read takes any floating-point type and nothing else.
      {"  %0 = kxtest.float %arg0[0], %arg1 : i32\n",
       "test.kir:2:39: error: invalid kind of type specified"},
      {"  %0 = kxtest.float %arg0[0], %arg1 : vector<2xf32>\n",
       "test.kir:2:39: error: invalid kind of type specified"},
      {"  %0 = kxtest.float %arg0[0], %arg1 : f16\n",
       "test.kir:2:3: error: 'kxtest.float' op result #0 must be 32-bit float, but got f16"},
      {"  %0 = kxtest.optional range #korax.mfma_perm_b none : i32\n",
       "test.kir:2:30: error: invalid kind of attribute specified"},
      {"  %0 = kxtest.default %arg0, modC = none : i32\n",
       "test.kir:2:30: error: expected cache policy family 'pre_gfx12', 'gfx942', 'gfx12', "
       "'gfx12_atomic', or a 32-bit integer"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(parseError(wrap(c.line)), c.expected) << c.line;
}

// Only parts of these messages are compared: the complaint and the name of the type class that the
// format expected. An integer type is expected for the f32, and a function type where the last
// line gives just a vector.
TEST_F(FormatTest, TypedParsesNameTheExpectedKind) {
  std::string m = parseError(wrap("  %0 = kxtest.argres %arg0, %arg0 : (f32, i32) -> i32\n"));
  EXPECT_NE(m.find("invalid kind of type specified"), std::string::npos) << m;
  EXPECT_NE(m.find("builtin.integer"), std::string::npos) << m;
  m = parseError(wrap("  %0 = kxtest.matrix %arg4, %arg4, %arg5, 0, 0, none : vector<4xf32>\n"));
  EXPECT_NE(m.find("builtin.function"), std::string::npos) << m;
}

// The text names the sources first and the old value after the arrow, while the operation stores
// the old value as operand #0. The two types differ, i32 and f32, so a mix-up of the parsed
// operands would show in the accessors.
TEST_F(FormatTest, ParsedOperandsFollowIndexOrder) {
  OwningOpRef<ModuleOp> m =
      parseSourceString(wrap("  %0 = kxtest.select %arg1, %arg1 -> %arg0[true] : i32\n"), &ctx);
  ASSERT_TRUE(m);
  // The function is the first operation in the module body, and the tested operation is the first
  // one in the function's entry block.
  Operation *func = &m.get().getBody()->front();
  Operation *sel = &func->getRegion(0).front().front();
  KxSelectOp op = dyn_cast<KxSelectOp>(sel);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getOld().getType(), Type(i(32)));
  EXPECT_EQ(op.getSrc0().getType(), Type(builder.getF32Type()));
  EXPECT_TRUE(op.getWordSel());
}

// The text is in printed form, so it can serve as input and as expected output. It mixes values
// that differ from the defaults, required attributes and an empty optional array, and an attribute
// lost or altered in the bytes would change the final print.
TEST_F(FormatTest, BytecodeCarriesTheProperties) {
  std::string text =
      wrap("  %0 = kxtest.default %arg0, pre_gfx12<glc>, modC = neg {clamp = true} : "
           "i32\n"
           "  kxtest.required %arg0, 7, 8, true, bcast_third_16 : i32\n"
           "  %1 = kxtest.alias %arg3, %arg2 {tbaa = []} : !zelk.ptr<3>, i64 -> "
           "i64\n");
  OwningOpRef<ModuleOp> m = parseSourceString(text, &ctx, "test.kir");
  ASSERT_TRUE(m);
  std::string bytes;
  ASSERT_TRUE(succeeded(writeBytecode(m.get(), bytes)));
  // Reading uses the same context, in which the test dialect is registered, so the operations come
  // back with their custom printed form.
  OwningOpRef<ModuleOp> back = readBytecodeFile(bytes, &ctx);
  ASSERT_TRUE(back) << diags.joined();
  EXPECT_EQ(print(back.get()), text);
}

} // namespace
} // namespace korax_test

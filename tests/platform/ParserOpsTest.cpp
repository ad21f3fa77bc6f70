// Operations in text: custom and generic forms, properties, SSA names, regions, unregistered
// operations, the framework's exact messages and malformed input.
#include "TextTestUtils.h"

#include "vyra/IR/Verifier.h"

namespace vyra::test {
namespace {

// Feeds small programs in the textual IR to the parser and compares the printed result, or the
// first diagnostic, with exact text. The fixture's roundTrip parses and prints again, while
// firstError returns the first message, prefixed with in.kir:line:column. Most tests are therefore
// plain string comparisons, and a change of wording or of a reported position fails them. A few
// tests call parse themselves and look at the module or at diags, which keeps its messages until
// cleared. Tests with operations of unknown dialects first switch on allowUnregisteredDialects in
// the context.
class ParserOps : public TextTest {};

// The input is already in the printer's own style, with %arg0 and %0 names and short attribute
// forms, so output must equal input byte for byte. It covers each optional part both present and
// left out, such as label and the trailing color. Box types appear as the bare parameter <3> and,
// without a parameter, in full as !test.box.
TEST_F(ParserOps, CustomFormsRoundTrip) {
  const char *text = "test.func @f(%arg0: i32, %arg1: f32) {\n"
                     "  %0 = test.props %arg0 count = 5 : i32 -> i32\n"
                     "  %1 = test.props %0 count = -1 label \"x\\\"y\" {tag} : i32 -> f32\n"
                     "  %2 = test.add %arg1, %1 {k = 3 : i8} : f32\n"
                     "  %3:2 = test.split %2 : f32 -> i1, f32\n"
                     "  %4 = test.add %3#1, %3#1 : f32\n"
                     "  %5 = test.cast %0 : i32 -> <3>\n"
                     "  %6 = test.cast %0 : i32 -> !test.box\n"
                     "  test.ranged <8, 0, 10>, red\n"
                     "  test.ranged <1, -1, 0> {note = \"n\"}\n"
                     "}\n"
                     "test.func @g() attributes {a, b = [1, 2]} {\n"
                     "}\n";
  EXPECT_EQ(roundTrip(text), text);
}

TEST_F(ParserOps, ValuesAreNumberedPerIsolatedOperation) {
  // Names in the input are free; the printer numbers in order of definition, restarting in each
  // isolated-from-above operation.
  const char *text = "test.func @f(%x: i32) {\n"
                     "  %a = test.add %x, %x : i32\n"
                     "  %b, %c = test.split %a : i32 -> i32, i32\n"
                     "  %d = test.add %b, %c : i32\n"
                     "}\n"
                     "test.func @g(%x: i32) {\n"
                     "  %a = test.add %x, %x : i32\n"
                     "}\n";
  // A result group uses up one number however many values it holds: %b and %c become %1#0 and
  // %1#1, so %d is %2 and not %3. In @g both the %arg and the % counters start again at 0.
  EXPECT_EQ(roundTrip(text), "test.func @f(%arg0: i32) {\n"
                             "  %0 = test.add %arg0, %arg0 : i32\n"
                             "  %1:2 = test.split %0 : i32 -> i32, i32\n"
                             "  %2 = test.add %1#0, %1#1 : i32\n"
                             "}\n"
                             "test.func @g(%arg0: i32) {\n"
                             "  %0 = test.add %arg0, %arg0 : i32\n"
                             "}\n");
}

TEST_F(ParserOps, GenericFormWithProperties) {
  const char *text = "test.func @f(%arg0: i32) {\n"
                     "  %0 = test.props %arg0 count = 7 label \"l\" {tag} : i32 -> i32\n"
                     "  test.ranged <8, 0, 10>, blue\n"
                     "}\n";
  // In the generic form the inherent attributes stand in <{...}> and the discardable tag in a
  // separate {...}. The properties are printed in name order, so color comes before range although
  // the custom form writes the range first. The symbol name of test.func stays in the ordinary
  // dictionary.
  std::string generic = roundTrip(text, /*generic=*/true);
  EXPECT_EQ(generic,
            "\"test.func\"() ({\n"
            "^bb0(%arg0: i32):\n"
            "  %0 = \"test.props\"(%arg0) <{count = 7 : i32, label = \"l\"}> {tag} : (i32) -> i32\n"
            "  \"test.ranged\"() <{color = #test.color blue, range = #test.range<8, 0, 10>}> : () "
            "-> ()\n"
            "}) {sym_name = \"f\"} : () -> ()\n");
  // The generic form reads back into the same operations.
  EXPECT_EQ(roundTrip(generic), text);
  // Generic output must also be a fixed point, which catches details that the custom form would
  // hide, such as the explicit : i32 on count.
  EXPECT_EQ(roundTrip(generic, true), generic);
}

TEST_F(ParserOps, GenericPropertiesGoThroughTheModel) {
  // Properties are converted by the model's setPropertiesFromAttr; its failure is an error at
  // the operation.
  EXPECT_EQ(firstError("test.func @f(%a: i32) {\n"
                       "  %0 = \"test.props\"(%a) <{count = \"seven\"}> : (i32) -> i32\n}"),
            "in.kir:2:3: error: Invalid attribute `count` in property conversion: \"seven\"");
  // Here the value between the angle brackets is a well-formed attribute, but an array where the
  // model needs a dictionary. The error is therefore placed at the operation and not at the
  // bracket.
  EXPECT_EQ(
      firstError("test.func @f(%a: i32) {\n  %0 = \"test.props\"(%a) <[1]> : (i32) -> i32\n}"),
      "in.kir:2:3: error: expected DictionaryAttr to set properties");
  // An op without properties refuses every properties dictionary, the empty one too.
  EXPECT_EQ(firstError("test.func @f(%a: i32) {\n"
                       "  %0 = \"test.add\"(%a, %a) <{}> : (i32, i32) -> i32\n}"),
            "in.kir:2:3: error: this operation has empty properties");
  // An inherent name in the attribute dictionary goes into the record.
  OwningOpRef<ModuleOp> m =
      parse("test.func @f(%a: i32) {\n"
            "  %0 = \"test.props\"(%a) {count = 3 : i32, other} : (i32) -> i32\n}");
  // ASSERT rather than EXPECT, because the next line dereferences m, which is null after a failed
  // parse.
  ASSERT_TRUE(m) << diags.joined();
  // The generic input put count and other into one dictionary. The printed count = 3 shows that
  // count was moved to the properties, while other stayed behind as a discardable attribute.
  EXPECT_EQ(print(m.get()), "test.func @f(%arg0: i32) {\n"
                            "  %0 = test.props %arg0 count = 3 {other} : i32 -> i32\n"
                            "}\n");
}

TEST_F(ParserOps, UnregisteredOperationsNeedTheFlag) {
  // The text covers what an operation without a model may carry: properties that are a dictionary
  // or just a string, two regions of which one is empty, and a result group used in reversed
  // order.
  const char *text = "%0:2 = \"foo.bar\"() <{p = 1 : i8}> ({\n"
                     "^bb0(%arg0: i32):\n"
                     "  \"foo.use\"(%arg0) : (i32) -> ()\n"
                     "}, {\n"
                     "}) {a = \"b\"} : () -> (i32, f32)\n"
                     "\"foo.use\"(%0#1, %0#0) <\"any\"> : (f32, i32) -> ()\n";
  EXPECT_EQ(firstError(text, /*verify=*/false),
            "in.kir:1:8: error: unregistered operation 'foo.bar' (unregistered operations are not "
            "allowed)");
  // This has to come after the check above, since the same text is expected to fail before the
  // switch and to round-trip after it.
  ctx.allowUnregisteredDialects();
  EXPECT_EQ(roundTrip(text), text);
  // Unregistered names never have a custom form.
  EXPECT_EQ(firstError("foo.bar"), "in.kir:1:1: error: custom op 'foo.bar' is unknown");
}

TEST_F(ParserOps, FrameworkTextsAtTheirLocations) {
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      // Typed type parse: the kind's name and the found type, where the type began.
      {"test.func @f(%a: f32) {\n  %0 = test.cast %a : f32 -> <1>\n}",
       "in.kir:2:23: error: invalid kind of type specified: expected builtin.integer, but found "
       "f32"},
      {"test.func @f(%a: i32) {\n  %0 = test.cast %a : i32 -> i32\n}",
       "in.kir:2:30: error: invalid kind of type specified: expected test.box, but found i32"},
      // Typed attribute parse: where the attribute began.
      {"test.func @f(%a: i32) {\n  %0 = test.props %a count = \"5\" : i32 -> i32\n}",
       "in.kir:2:30: error: invalid kind of attribute specified"},
      {"test.ranged #test.color red", "in.kir:1:13: error: invalid kind of attribute specified"},
      {"test.func @f(%a: i32) {\n  %0 = test.add %a, %a, %a : i32\n}",
       "in.kir:2:17: error: number of operands and types do not match: got 3 operands and 2 types"},
      {"test.func @f(%a: i32) {\n  %0 = test.props %a count = 4294967296 : i32 -> i32\n}",
       "in.kir:2:30: error: integer value too large"},
      {"test.func @f(%a: i32) {\n  %0 = test.props %a count = 5 label \"a\" label : i32 -> i32\n}",
       "in.kir:2:42: error: expected ':'"},
      {"test.ranged <8, x, 1>", "in.kir:1:17: error: expected integer value"},
      {"test.ranged <8, 99999999999999999999, 1>", "in.kir:1:17: error: integer value too large"},
      {"test.ranged <8, 0, 1>, 7", "in.kir:1:24: error: expected keyword for color"},
      {"test.ranged <8, 0, 1>, #test.color", "in.kir:1:35: error: expected keyword for color"},
      {"test.ranged #test.1abc", "in.kir:1:19: error: expected valid keyword"},
      {"test.func f() {\n}", "in.kir:1:11: error: expected valid '@'-identifier for symbol name"},
      // The generic form's operand/type check uses the same words.
      {"test.func @f(%a: i32) {\n  %0 = \"test.add\"(%a) : (i32, i32) -> i32\n}",
       "in.kir:2:25: error: number of operands and types do not match: got 1 operands and 2 types"},
  };
  // EXPECT lets the loop go on after a mismatch, and the streamed input text shows which row
  // failed.
  for (const Case &c : cases)
    EXPECT_EQ(firstError(c.text), c.error) << c.text;
}

TEST_F(ParserOps, ParseCheckOfInherentEntries) {
  // count is written twice, once in the custom syntax and once in the dictionary with the wrong
  // type i64. The dictionary entry is checked during parsing, so the error points at the opening
  // brace in column 32 and not at the start of the operation.
  EXPECT_EQ(firstError("test.func @f(%a: i32) {\n"
                       "  %0 = test.props %a count = 1 {count = 2 : i64} : i32 -> i32\n}"),
            "in.kir:2:32: error: 'test.props' op attribute 'count' failed to satisfy constraint: "
            "32-bit signless integer attribute");
}

TEST_F(ParserOps, ValueErrors) {
  // Rows for the binding of value names. A result number must be below the size of its group, so
  // %a#1 fails when %a names one value. The count in %0:3 must equal the number of results, and
  // %0:0 is refused at the count itself. An operation's own result name does not serve as a
  // definition for its operands, so an operation using %0 while defining %0 reports it as
  // undeclared.
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"test.func @f(%a: i32) {\n  %0 = test.add %a, %b : i32\n}",
       "in.kir:2:21: error: use of undeclared SSA value name '%b'"},
      {"test.func @f(%a: i32) {\n  %0 = test.add %a, %a : f32\n}",
       "in.kir:2:17: error: use of value '%a' expects different type than prior uses: 'f32' vs "
       "'i32'"},
      {"test.func @f(%a: i32) {\n  %a = test.add %a, %a : i32\n}",
       "in.kir:2:3: error: redefinition of SSA value '%a'"},
      {"test.func @f(%a: i32, %a: i32) {\n}", "in.kir:1:23: error: redefinition of SSA value '%a'"},
      {"test.func @f(%a: i32) {\n  %0 = test.add %a#1, %a : i32\n}",
       "in.kir:2:17: error: result number 1 of '%a' is out of range: it names 1 value(s)"},
      {"test.func @f(%a: i32) {\n  %0:3 = test.split %a : i32 -> i32, i32\n}",
       "in.kir:2:3: error: operation defines 2 results but was provided 3 to bind"},
      {"test.func @f(%a: i32) {\n  %0:0 = test.split %a : i32 -> i32, i32\n}",
       "in.kir:2:6: error: a result group must name at least one result"},
      // Values of an enclosing region are not visible inside an isolated-from-above op.
      {"%0 = \"test.props\"(%0) : (i32) -> i32",
       "in.kir:1:19: error: use of undeclared SSA value name '%0'"},
      {"test.func @f(%a: i32) {\n  test.func @g() {\n    %0 = test.add %a, %a : i32\n  }\n}",
       "in.kir:3:19: error: use of undeclared SSA value name '%a'"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(firstError(c.text), c.error) << c.text;
}

TEST_F(ParserOps, OuterValuesAreVisibleInNonIsolatedRegions) {
  ctx.allowUnregisteredDialects();
  const char *text = "test.func @f(%arg0: i32) {\n"
                     "  \"foo.region\"() ({\n"
                     "    %0 = test.add %arg0, %arg0 : i32\n"
                     "  }) : () -> ()\n"
                     "}\n";
  // foo.region is not isolated from above, so the inner block may use %arg0, and numbering goes on
  // through it without a restart.
  EXPECT_EQ(roundTrip(text), text);
  // A name defined in an inner region is gone after it.
  EXPECT_EQ(firstError("test.func @f(%arg0: i32) {\n"
                       "  \"foo.region\"() ({\n"
                       "    %0 = test.add %arg0, %arg0 : i32\n"
                       "  }) : () -> ()\n"
                       "  %1 = test.add %0, %0 : i32\n"
                       "}\n"),
            "in.kir:5:17: error: use of undeclared SSA value name '%0'");
}

TEST_F(ParserOps, AttributeAliases) {
  const char *text = "#r = #test.range<8, 0, 10>\n"
                     "#c = #test.color green\n"
                     "#d = {k = #r}\n"
                     "test.ranged #r, #c {d = #d}\n";
  // Aliases are replaced by their values and are not printed back. #d itself refers to #r, so the
  // range appears twice: as the bare <8, 0, 10> in the operand slot whose kind is known, and in
  // full inside the dictionary, where the kind must be spelled out.
  EXPECT_EQ(roundTrip(text), "test.ranged <8, 0, 10>, green {d = {k = #test.range<8, 0, 10>}}\n");
  EXPECT_EQ(firstError("#a = 1\n#a = 2\n"),
            "in.kir:2:1: error: redefinition of attribute alias id 'a'");
  // An alias must be defined before its first use; the definition on the following line does not
  // help.
  EXPECT_EQ(firstError("test.ranged #r\n#r = #test.range<1, 0, 0>\n"),
            "in.kir:1:13: error: undefined symbol alias id 'r'");
  // A dot after the # is how dialect attributes such as #test.color are written, so an alias may
  // not contain one.
  EXPECT_EQ(firstError("#a.b = 1\n"),
            "in.kir:1:1: error: attribute alias names may not contain '.': '#a.b'");
  EXPECT_EQ(firstError("#a 1\n"),
            "in.kir:1:4: error: expected '=' in an attribute alias definition");
}

// Both fallback directions: a `#` attribute or a full type is parsed in full (so its kind is
// checked), anything else goes to the class's own parse.
TEST_F(ParserOps, FallbackParsing) {
  EXPECT_EQ(roundTrip("test.ranged #test.range<8, 0, 10>, #test.color red\n"),
            "test.ranged <8, 0, 10>, red\n");
  // A quoted "red" is left to the color class's own parse, which takes a string as well as a bare
  // keyword. Printing brings back the bare form.
  EXPECT_EQ(roundTrip("test.ranged <8, 0, 10>, \"red\"\n"), "test.ranged <8, 0, 10>, red\n");
  // The second item is a valid full attribute but a range in the place of a color, so it is
  // refused at its # in column 36.
  EXPECT_EQ(firstError("test.ranged #test.range<8, 0, 10>, #test.range<1, 0, 1>"),
            "in.kir:1:36: error: invalid kind of attribute specified");
  // A quoted string is not a full attribute: it goes to the class's parse.
  EXPECT_EQ(firstError("test.ranged \"r\""), "in.kir:1:13: error: expected '<'");
  const char *cast = "test.func @f(%arg0: i8) {\n"
                     "  %0 = test.cast %arg0 : i8 -> !test.box<3>\n"
                     "  %1 = test.cast %arg0 : i8 -> <3>\n"
                     "}\n";
  OwningOpRef<ModuleOp> m = parse(cast);
  ASSERT_TRUE(m) << diags.joined();
  // The path goes from the module body to its first operation, test.func, and then to the entry
  // block of that function's region, which holds the two casts.
  Block &body = m.get().getBody()->front().getRegion(0).front();
  // The full and the short spelling must give the same type, so both results are compared with a
  // box of 3 from the same context.
  EXPECT_EQ(body.front().getResult(0).getType(), BoxType::get(&ctx, 3));
  EXPECT_EQ(body.back().getResult(0).getType(), BoxType::get(&ctx, 3));
  // A type that starts with a parenthesis also counts as a full type: the function type is read as
  // a whole and then refused for its kind, instead of failing on a missing <.
  EXPECT_EQ(firstError("test.func @f(%a: i8) {\n  %0 = test.cast %a : i8 -> (i8) -> i8\n}"),
            "in.kir:2:29: error: invalid kind of type specified: expected test.box, but found (i8) "
            "-> i8");
}

TEST_F(ParserOps, MalformedInputAlwaysGivesADiagnostic) {
  const char *full = "test.func @f(%arg0: i32) attributes {x = [1, {y = \"z\"}]} {\n"
                     "  %0 = test.props %arg0 count = 5 label \"q\" {t = 1.5 : f32} : i32 -> i32\n"
                     "  %1:2 = test.split %0 : i32 -> i32, i32\n"
                     "  %2 = \"test.add\"(%1#0, %1#1) {u} : (i32, i32) -> i32\n"
                     "  test.ranged <8, 0, 10>, red\n"
                     "}\n";
  // The loops below are only useful if the unbroken text is valid, so a failure here ends the
  // test. The one line that changes is the generic test.add, which is printed in its custom form.
  ASSERT_EQ(roundTrip(full),
            "test.func @f(%arg0: i32) attributes {x = [1, {y = \"z\"}]} {\n"
            "  %0 = test.props %arg0 count = 5 label \"q\" {t = 1.5 : f32} : i32 -> i32\n"
            "  %1:2 = test.split %0 : i32 -> i32, i32\n"
            "  %2 = test.add %1#0, %1#1 {u} : i32\n"
            "  test.ranged <8, 0, 10>, red\n"
            "}\n");
  // Every truncation of a valid file fails cleanly (or parses, for the few cut at an op end).
  std::string text = full;
  for (size_t n = 0; n < text.size(); ++n) {
    // Without this, a message left from an earlier prefix would satisfy the check below even if
    // the present parse failed silently.
    diags.clear();
    // The slice is not followed by a NUL: the character at n is still the next one of the program.
    // The parser has to stop by length alone.
    OwningOpRef<ModuleOp> m = parse(zelk::StringRef(text.data(), n));
    // Success is allowed, since a prefix can be complete. With n one less than the size, for
    // example, just the final newline is missing.
    if (!m) {
      EXPECT_FALSE(diags.printed().empty()) << n;
    }
  }
  // Garbage: every byte replaced by characters that cannot appear there.
  for (char junk : {'\0', '\xff', '}', ')', '>', '#', '%', '"', '\\', '-', '!', '^', '@', '?'}) {
    // A step of 3 samples a third of the positions for each junk character, which limits the
    // number of parses.
    for (size_t n = 0; n < text.size(); n += 3) {
      // A new copy for each position, so that exactly one byte differs from the valid text at a
      // time.
      std::string bad = text;
      bad[n] = junk;
      diags.clear();
      OwningOpRef<ModuleOp> m = parse(bad);
      if (!m) {
        // The junk character is printed as a number because NUL and 0xff would be unreadable in
        // the failure message.
        EXPECT_FALSE(diags.printed().empty()) << n << " " << int(junk);
      }
    }
  }
}

TEST_F(ParserOps, MalformedOperations) {
  // Rows for broken structure, from a missing operation name to bytes outside the grammar.
  // Truncated rows report the end of input: after a final newline that is column 1 of the next
  // line, as in 2:1 for the unclosed function. In %a#x the # is not followed by digits, so it does
  // not belong to the operand and the missing colon is reported there. In the last row the
  // two-byte UTF-8 character is reported at its first byte, column 22.
  struct Case {
    const char *text;
    const char *error;
  } cases[] = {
      {"42", "in.kir:1:1: error: expected operation name"},
      {"%0 test.add", "in.kir:1:4: error: expected '=' after the result names"},
      {"%0 = ", "in.kir:1:6: error: expected operation name"},
      {"\"\"() : () -> ()", "in.kir:1:1: error: empty operation name is invalid"},
      {"\"test.add\"", "in.kir:1:11: error: expected '(' to begin the operand list"},
      {"\"test.func\"() ({\n}", "in.kir:2:2: error: expected ')' to end the region list"},
      {"test.func @f() {\n", "in.kir:2:1: error: expected '}' to end the region"},
      {"test.func @f() {\n^bb0(%a i32):\n}",
       "in.kir:2:9: error: expected ':' after the block argument name"},
      {"test.func @f(%a: i32) {\n^bb0:\n}",
       "in.kir:2:1: error: invalid block name in a region with named arguments"},
      {"\"test.func\"() : i32", "in.kir:1:17: error: invalid kind of type specified: expected "
                                "builtin.function, but found i32"},
      {"test.func @f(%a: i32) {\n  %0 = test.add %a#x, %a : i32\n}",
       "in.kir:2:19: error: expected ':'"},
      {"test.func @f(%a#0: i32) {\n}", "in.kir:1:16: error: result number not allowed here"},
      {"test.ranged", "in.kir:1:12: error: expected '<'"},
      {"test.ranged <8, 0, 10> {", "in.kir:1:25: error: expected attribute name"},
      {"test.frob", "in.kir:1:1: error: custom op 'test.frob' is unknown"},
      {"test.ranged <1, 0, 0>\xc3\xa9", "in.kir:1:22: error: unexpected character"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(firstError(c.text), c.error) << c.text;
}

TEST_F(ParserOps, VerificationAfterParse) {
  // A required attribute missing in the generic form: parses, then fails verification.
  const char *text = "test.func @f(%a: i32) {\n  %0 = \"test.props\"(%a) : (i32) -> i32\n}";
  EXPECT_EQ(firstError(text), "in.kir:2:3: error: 'test.props' op requires attribute 'count'");
  // The first call left its error in diags; the emptiness check below must see only what the
  // second parse reports.
  diags.clear();
  EXPECT_TRUE(parse(text, /*verify=*/false));
  EXPECT_TRUE(diags.printed().empty());
}

TEST_F(ParserOps, DeepRegionsAreLimited) {
  ctx.allowUnregisteredDialects();
  std::string text;
  // The 300 regions are opened and not closed. The limit has to stop the parser on the way down,
  // or the error would be about a missing brace at the end.
  for (int i = 0; i < 300; ++i)
    text += "\"foo.r\"() ({\n";
  EXPECT_EQ(firstError(text, false),
            "in.kir:257:12: error: nesting too deep: more than 256 levels");
}

} // namespace
} // namespace vyra::test

// The target attribute: defaults, text form, checks, flag queries and sub-elements.

#include "OpTestSupport.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// The helpers keep the cases below short. Flag dictionaries are built from names alone, and verify
// fills in the parameters that the cases leave alone.
class TargetAttrTest : public DialectTest {
protected:
  // A function_ref refers to a callable without owning it. It is therefore made from the member
  // emitUnknown_, which lives as long as the fixture. Made from a lambda local to this method, it
  // would dangle as soon as the method returned.
  zelk::function_ref<InFlightDiagnostic()> errorAtUnknown() {
    return zelk::function_ref<InFlightDiagnostic()>(emitUnknown_);
  }
  // Each name gets a unit attribute as its value, since presence is what sets a flag. An empty
  // list gives an empty dictionary, which is not the same as a null one.
  DictionaryAttr flags(std::initializer_list<const char *> names) {
    std::vector<NamedAttribute> entries;
    for (const char *name : names)
      entries.push_back(builder.getNamedAttr(name, builder.getUnitAttr()));
    return builder.getDictionaryAttr(entries);
  }
  zelk::LogicalResult verify(int O, zelk::StringRef triple, zelk::StringRef chip,
                             zelk::StringRef abi, ArrayAttr link = {}) {
    // Features are passed as "" and flags as null, so a failure comes from one of the five
    // parameters that the callers choose.
    return KORAXTargetAttr::verify(errorAtUnknown(), O, triple, chip, "", abi, {}, link);
  }

private:
  std::function<InFlightDiagnostic()> emitUnknown_ = [this] {
    return emitError(builder.getUnknownLoc());
  };
};

// Four spellings have to give the very attribute that get returns without arguments: no brackets,
// empty brackets, and defaults written out in two different selections. A default that is written
// is thus the same as one left out.
TEST_F(TargetAttrTest, DefaultsPrintAsTheBareMnemonic) {
  KORAXTargetAttr defaults = KORAXTargetAttr::get(&ctx);
  EXPECT_EQ(defaults.getO(), 2);
  EXPECT_EQ(defaults.getTriple(), "korax-unknown-unknown");
  EXPECT_EQ(defaults.getChip(), "gfx900");
  EXPECT_EQ(defaults.getFeatures(), "");
  EXPECT_EQ(defaults.getAbi(), "600");
  // Flags and link default to null attributes, not to an empty dictionary or array.
  EXPECT_FALSE(defaults.getFlags());
  EXPECT_FALSE(defaults.getLink());
  EXPECT_EQ(print(defaults), "#korax.target");
  for (const char *text :
       {"#korax.target", "#korax.target<>", "#korax.target<O = 2, abi = \"600\", features = \"\">",
        "#korax.target<chip = \"gfx900\", triple = \"korax-unknown-unknown\">"})
    EXPECT_EQ(parseAttr(text), Attribute(defaults)) << text;
  EXPECT_TRUE(takeDiags().empty());
}

// Input text, printed text: non-default parameters in the table's order.
TEST_F(TargetAttrTest, PrintsNonDefaultParametersInOrder) {
  // In the first case O is written last but printed first. In the second, O = 2 equals the default
  // and disappears, while triple moves ahead of abi. Empty flags are kept, because they differ
  // from absent ones, and quotes inside a string have to come out escaped again.
  const std::pair<const char *, const char *> cases[] = {
      {"#korax.target<chip = \"gfx942\", O = 3>", "#korax.target<O = 3, chip = \"gfx942\">"},
      {"#korax.target<abi = \"500\", O = 2, triple = \"x\">",
       "#korax.target<triple = \"x\", abi = \"500\">"},
      {"#korax.target<flags = {}>", "#korax.target<flags = {}>"},
      {"#korax.target<features = \"+wavefrontsize64\">",
       "#korax.target<features = \"+wavefrontsize64\">"},
      {"#korax.target<link = [\"a.bc\", \"b.bc\"], O = 0>",
       "#korax.target<O = 0, link = [\"a.bc\", \"b.bc\"]>"},
      {"#korax.target<chip = \"with \\\"quote\\\"\">",
       "#korax.target<chip = \"with \\\"quote\\\"\">"},
  };
  for (const auto &[input, printed] : cases) {
    Attribute attr = parseAttr(input);
    ASSERT_TRUE(attr) << input;
    EXPECT_EQ(print(attr), printed);
    // Parsing the printed text again shows that reordering and dropping defaults lost nothing.
    EXPECT_EQ(parseAttr(printed), attr) << printed;
  }
  // Every parameter set: the printed text parses back to the same attribute.
  KORAXTargetAttr full = KORAXTargetAttr::get(
      &ctx, 1, "korax-unknown-custom", "gfx1200", "+xnack", "400", flags({"fast", "no_wave64"}),
      builder.getArrayAttr({builder.getStringAttr("ocml.bc")}));
  EXPECT_EQ(parseAttr(print(full)), Attribute(full)) << print(full);
  EXPECT_TRUE(takeDiags().empty());
}

// The printed form depends on this difference: an empty dictionary prints as flags = {}, while
// absent flags print nothing.
TEST_F(TargetAttrTest, EmptyFlagsDifferFromAbsentFlags) {
  KORAXTargetAttr absent = KORAXTargetAttr::get(&ctx);
  KORAXTargetAttr empty = KORAXTargetAttr::get(&ctx, 2, "korax-unknown-unknown", "gfx900", "",
                                               "600", builder.getDictionaryAttr({}));
  EXPECT_NE(absent, empty);
  EXPECT_EQ(KORAXTargetAttr::get(&ctx, 2, "korax-unknown-unknown", "gfx900", ""), absent);
}

// The chip name is built at run time because a literal would stay in memory for the whole program
// and hide a kept reference.
TEST_F(TargetAttrTest, StringsAreCopiedIntoTheContext) {
  KORAXTargetAttr attr;
  {
    std::string chip = "gfx" + std::to_string(1100);
    attr = KORAXTargetAttr::get(&ctx, 2, "korax-unknown-unknown", chip);
    // Overwriting with the same length reuses the string's own storage, so an attribute that still
    // pointed there would read "xxxxxxx" below.
    chip.assign(chip.size(), 'x');
  }
  EXPECT_EQ(attr.getChip(), "gfx1100");
  // A second get from a literal of equal content has to give an equal attribute, so equality goes
  // by the characters and not by where they were stored.
  EXPECT_EQ(attr, KORAXTargetAttr::get(&ctx, 2, "korax-unknown-unknown", "gfx1100"));
}

// A bad value gives two messages, first the value parser's own and then one that names the
// parameter and its type. A bad parameter name gives one. The order of the messages is checked as
// well as their text.
TEST_F(TargetAttrTest, ParseErrors) {
  struct Case {
    const char *text;
    std::vector<std::string> diags; // empty: only check the count below
    size_t count;
  };
  auto param = [](const char *name, const char *type) {
    return std::string("error: failed to parse KORAX_TargetAttr parameter '") + name +
           "' which is to be a " + type;
  };
  // Some values are well formed but of the wrong kind: abi = 600 is a number where a string is
  // needed, [1] is an array and {a} a dictionary. The value 4294967296 is 2^32, which does not fit
  // a 32-bit int, so it is rejected and not cut down to 0.
  const Case cases[] = {
      {"#korax.target<O = 1, O = 2>", {"error: duplicate or unknown struct parameter name: O"}, 1},
      {"#korax.target<foo = 1>", {"error: duplicate or unknown struct parameter name: foo"}, 1},
      {"#korax.target<O = 1,>",
       {"error: expected valid keyword", "error: expected a parameter name in struct"},
       2},
      {"#korax.target<chip = gfx900>",
       {"error: expected string", param("chip", "`::zelk::StringRef`")},
       2},
      {"#korax.target<triple = 3>",
       {"error: expected string", param("triple", "`::zelk::StringRef`")},
       2},
      {"#korax.target<features = x>",
       {"error: expected string", param("features", "`::zelk::StringRef`")},
       2},
      {"#korax.target<abi = 600>",
       {"error: expected string", param("abi", "`::zelk::StringRef`")},
       2},
      {"#korax.target<O = \"3\">", {"error: expected integer value", param("O", "`int`")}, 2},
      {"#korax.target<O = 4294967296>", {"error: integer value too large", param("O", "`int`")}, 2},
      {"#korax.target<flags = [1]>",
       {"error: invalid kind of attribute specified", param("flags", "`DictionaryAttr`")},
       2},
      {"#korax.target<link = {a}>",
       {"error: invalid kind of attribute specified", param("link", "`ArrayAttr`")},
       2},
      // Reported by the framework's parser alone.
      {"#korax.target<\"O\" = 1>", {}, 1},
      {"#korax.target<O 3>", {}, 1},
      {"#korax.target<O = 3", {}, 1},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(parseAttr(c.text)) << c.text;
    // Taken once per case, so that each case is compared with its own messages and none are left
    // over for the next.
    std::vector<std::string> got = takeDiags();
    EXPECT_EQ(got.size(), c.count) << c.text;
    if (!c.diags.empty()) {
      EXPECT_EQ(got, c.diags) << c.text;
    } else {
      // Text from the framework's parser is not pinned down here. It is enough that none of it
      // names this attribute's parameters.
      for (const std::string &message : got)
        EXPECT_EQ(message.find("KORAX_TargetAttr"), std::string::npos) << message;
    }
  }
}

// Parsing does not check: invalid values parse and print unchanged.
TEST_F(TargetAttrTest, ParsingAppliesNoChecks) {
  // These values fail verify, yet parsing has to accept them without a message. O = -1 also shows
  // that a negative number is read as such.
  for (const char *text :
       {"#korax.target<O = 7>", "#korax.target<O = -1>", "#korax.target<chip = \"\">",
        "#korax.target<abi = \"123\">", "#korax.target<triple = \"\">"}) {
    Attribute attr = parseAttr(text);
    ASSERT_TRUE(attr) << text;
    EXPECT_EQ(print(attr), text);
  }
  EXPECT_TRUE(takeDiags().empty());
}

// The checks run in the order O, triple, chip, abi, and stop at the first failure. The cases peel
// them off one at a time: with all four bad the level is reported, with O = 2 the triple, with a
// triple given the chip, and with a chip given the ABI. The levels 0 and 3 pass while -1 and 4
// fail, which fixes both ends of the range. The ABI "6000" fails although it begins with a valid
// version, so the whole string has to match.
TEST_F(TargetAttrTest, VerifyReportsTheFirstFailureOnly) {
  struct Case {
    int O;
    const char *triple, *chip, *abi;
    const char *message; // null: success
  };
  const Case cases[] = {
      {2, "t", "c", "600", nullptr},
      {0, "t", "c", "400", nullptr},
      {3, "t", "c", "500", nullptr},
      {7, "", "", "1", "The optimization level must be a number between 0 and 3."},
      {-1, "t", "c", "600", "The optimization level must be a number between 0 and 3."},
      {4, "t", "c", "600", "The optimization level must be a number between 0 and 3."},
      {2, "", "", "1", "The target triple cannot be empty."},
      {2, "t", "", "1", "The target chip cannot be empty."},
      {2, "t", "c", "123", "Invalid ABI version, it must be `400`, `500` or '600'."},
      {2, "t", "c", "6000", "Invalid ABI version, it must be `400`, `500` or '600'."},
      {2, "t", "c", "", "Invalid ABI version, it must be `400`, `500` or '600'."},
  };
  for (const Case &c : cases) {
    bool ok = succeeded(verify(c.O, c.triple, c.chip, c.abi));
    EXPECT_EQ(ok, c.message == nullptr) << c.O << " " << c.chip << " " << c.abi;
    std::vector<std::string> expected;
    if (c.message)
      expected.push_back(std::string("error: ") + c.message);
    // A successful case expects an empty list here, so a check that passes but still emits
    // something is caught too.
    EXPECT_EQ(takeDiags(), expected);
  }
}

TEST_F(TargetAttrTest, VerifyRequiresStringLinks) {
  ArrayAttr strings =
      builder.getArrayAttr({builder.getStringAttr("a"), builder.getStringAttr("b")});
  ArrayAttr mixed =
      builder.getArrayAttr({builder.getStringAttr("a"), builder.getI32IntegerAttr(1)});
  // A null element counts as an element that is not a string and has to give the same message, not
  // a crash.
  ArrayAttr withNull = builder.getArrayAttr({builder.getStringAttr("a"), Attribute()});
  // Three kinds of link pass: strings, an empty array and no array at all.
  EXPECT_TRUE(succeeded(verify(2, "t", "c", "600", strings)));
  EXPECT_TRUE(succeeded(verify(2, "t", "c", "600", builder.getArrayAttr({}))));
  EXPECT_TRUE(succeeded(verify(2, "t", "c", "600")));
  EXPECT_TRUE(takeDiags().empty());
  for (ArrayAttr bad : {mixed, withNull}) {
    EXPECT_TRUE(failed(verify(2, "t", "c", "600", bad)));
    EXPECT_EQ(takeDiags(), std::vector<std::string>{
                               "error: All the elements in the `link` array must be strings."});
  }
  // verifyInvariants is the same check; getChecked checks nothing.
  EXPECT_TRUE(
      failed(KORAXTargetAttr::verifyInvariants(errorAtUnknown(), 9, "t", "c", "", "600", {}, {})));
  EXPECT_EQ(takeDiags().size(), 1u);
  // The level 9, the empty triple and chip, the ABI "bad" and the mixed link would each fail
  // verify. Here the attribute is still built, equal to the one from get, and no message is
  // emitted.
  KORAXTargetAttr unchecked =
      KORAXTargetAttr::getChecked(errorAtUnknown(), &ctx, 9, "", "", "", "bad", {}, mixed);
  EXPECT_EQ(unchecked, KORAXTargetAttr::get(&ctx, 9, "", "", "", "bad", {}, mixed));
  EXPECT_TRUE(takeDiags().empty());
}

// Two of the queries are true without any flag. Wave64 is turned off by no_wave64, but wave64 wins
// when both are given. The correct square root is turned off by unsafe_sqrt. The other four start
// false and need their own flag.
TEST_F(TargetAttrTest, FlagQueries) {
  struct Case {
    DictionaryAttr flags;
    bool wave64, fast, daz, finiteOnly, unsafeMath, correctSqrt;
  };
  // The first case has null flags and the second an empty dictionary. Both have to answer with the
  // defaults, so the queries must cope with a null dictionary.
  const Case cases[] = {
      {{}, true, false, false, false, false, true},
      {flags({}), true, false, false, false, false, true},
      {flags({"wave64"}), true, false, false, false, false, true},
      {flags({"wave64", "no_wave64"}), true, false, false, false, false, true},
      {flags({"no_wave64"}), false, false, false, false, false, true},
      {flags({"fast", "daz"}), true, true, true, false, false, true},
      {flags({"finite_only", "unsafe_math", "unsafe_sqrt"}), true, false, false, true, true, false},
  };
  for (const Case &c : cases) {
    KORAXTargetAttr t = KORAXTargetAttr::get(&ctx, 2, "t", "c", "", "600", c.flags);
    EXPECT_EQ(t.hasWave64(), c.wave64) << print(t);
    EXPECT_EQ(t.hasFastMath(), c.fast) << print(t);
    EXPECT_EQ(t.hasDaz(), c.daz) << print(t);
    EXPECT_EQ(t.hasFiniteOnly(), c.finiteOnly) << print(t);
    EXPECT_EQ(t.hasUnsafeMath(), c.unsafeMath) << print(t);
    EXPECT_EQ(t.hasCorrectSqrt(), c.correctSqrt) << print(t);
  }
  // A flag counts whatever its value is.
  DictionaryAttr valued =
      builder.getDictionaryAttr({builder.getNamedAttr("no_wave64", builder.getBoolAttr(false))});
  KORAXTargetAttr t = KORAXTargetAttr::get(&ctx, 2, "t", "c", "", "600", valued);
  EXPECT_FALSE(t.hasWave64());
  EXPECT_TRUE(t.hasFlag("no_wave64"));
  // The name has to match in full: no_wave is a prefix of the flag that is set and does not count.
  EXPECT_FALSE(t.hasFlag("no_wave"));
  EXPECT_FALSE(KORAXTargetAttr::get(&ctx).hasFlag("fast"));
}

// Walking and replacing have to agree on which sub-elements exist and in what order, because
// replacements are handed over by position and without names.
TEST_F(TargetAttrTest, SubElementsAreFlagsThenLink) {
  const AbstractAttribute *abs = ctx.lookupAbstractAttribute(TypeID::get<KORAXTargetAttr>());
  ASSERT_NE(abs, nullptr);
  DictionaryAttr f = flags({"fast"});
  ArrayAttr link = builder.getArrayAttr({builder.getStringAttr("a")});
  auto walk = [&](KORAXTargetAttr attr) {
    std::vector<Attribute> seen;
    // The attributes visited are gathered in order. The second callback receives types and ignores
    // them.
    abs->getWalkFn()(
        attr.getImpl(), [&](Attribute a) { seen.push_back(a); }, [](Type) {});
    return seen;
  };
  KORAXTargetAttr both = KORAXTargetAttr::get(&ctx, 1, "t", "c", "f", "500", f, link);
  EXPECT_EQ(walk(both), (std::vector<Attribute>{f, link}));
  // Null flags and a null link are skipped, not visited as null attributes.
  EXPECT_EQ(walk(KORAXTargetAttr::get(&ctx)), std::vector<Attribute>{});
  KORAXTargetAttr onlyLink = KORAXTargetAttr::get(&ctx, 2, "t", "c", "", "600", {}, link);
  EXPECT_EQ(walk(onlyLink), std::vector<Attribute>{link});

  // Replacing keeps the other five values.
  DictionaryAttr g = flags({"daz"});
  ArrayAttr link2 = builder.getArrayAttr({});
  Attribute replaced = abs->getReplaceFn()(both, {g, link2}, {});
  EXPECT_EQ(replaced, Attribute(KORAXTargetAttr::get(&ctx, 1, "t", "c", "f", "500", g, link2)));
  // Since onlyLink has no flags, its walk gives one element, and the single replacement has to
  // land in link. Taking it for the flags would put an array where a dictionary belongs. The flags
  // stay null in the result.
  Attribute replacedLink = abs->getReplaceFn()(onlyLink, {link2}, {});
  EXPECT_EQ(replacedLink, Attribute(KORAXTargetAttr::get(&ctx, 2, "t", "c", "", "600", {}, link2)));
}

} // namespace
} // namespace korax_test

// The twelve enumeration attributes: uniquing, integer form, and their text through the
// dialect's parser and printer (every keyword, "none", "|" lists, groups and every error).

#include "OpTestSupport.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// The full text of an attribute whose value is written as `body`.
template <typename AttrT> std::string fullText(zelk::StringRef body) {
  // The buffer mode is written inside angle brackets, the other enumerations after a space:
  // "#korax.buffer_oob_mode<any>" but "#korax.mfma_perm_b none".
  bool angled = std::is_same_v<AttrT, BufferOOBModeAttr>;
  return "#korax." + AttrT::mnemonic.str() + (angled ? "<" + body.str() + ">" : " " + body.str());
}

// Every keyword of the enumeration parses to its value and prints back identically.
template <typename AttrT> void checkEveryKeyword(DialectTest &t) {
  using E = typename AttrT::ValueType;
  // The keywords come from the enumeration's own case table, so a new case is covered without
  // touching this test. Two keywords with the same value could not both pass, since one value
  // prints as one text.
  for (const EnumCase &c : EnumTraits<E>::cases()) {
    std::string text = fullText<AttrT>(c.keyword);
    Attribute attr = t.parseAttr(text);
    // The null-tolerant cast lets a failed parse reach the assertion below, which then names the
    // text that failed.
    AttrT typed = dyn_cast_or_null<AttrT>(attr);
    // A fatal assertion leaves only this helper, so the test goes on with its next enumeration.
    ASSERT_TRUE(typed) << text;
    EXPECT_EQ(static_cast<uint32_t>(typed.getValue()), c.value) << text;
    // Keywords that stand for several bits must print as themselves: neg_abs has the value 3 and
    // may not come back as a list of neg and abs.
    EXPECT_EQ(DialectTest::print(attr), text);
  }
}

// Every value within the valid bits prints as text that parses back to the same attribute.
template <typename AttrT> void checkEveryValidValue(DialectTest &t) {
  using E = typename AttrT::ValueType;
  using U = typename EnumTraits<E>::Underlying;
  // Splits the mask of valid bits into single-bit values, because the valid bits need not be
  // adjacent: `volatile` sits at bit 31.
  std::vector<uint32_t> bits;
  for (unsigned b = 0; b < 32; ++b)
    if (EnumTraits<E>::validBits & (1u << b))
      bits.push_back(1u << b);
  // Counts through all subsets of the valid bits, where bit i of `subset` selects `bits[i]`. With
  // bits 0x1 and 0x10, subset 2 gives 0x10 and subset 3 gives 0x11. The number of rounds doubles
  // with each valid bit, so twelve bits mean 4096, and the shift needs fewer than 32 of them.
  for (uint32_t subset = 0; subset < (1u << bits.size()); ++subset) {
    uint32_t value = 0;
    for (size_t i = 0; i < bits.size(); ++i)
      if (subset & (1u << i))
        value |= bits[i];
    AttrT attr = AttrT::get(&t.ctx, static_cast<E>(static_cast<U>(value)));
    std::string text = DialectTest::print(attr);
    // Subset 0 is included, so the zero value must print as something that parses back. The
    // assertion is fatal, to stop at the first bad value instead of repeating the failure for many
    // subsets.
    ASSERT_EQ(t.parseAttr(text), Attribute(attr)) << text;
  }
}

// The helpers are free templates that receive the fixture, so each enumeration needs one line
// here. Messages are checked once at the end, as no parse in this test may report anything.
TEST_F(DialectTest, EveryKeywordParsesAndPrints) {
  checkEveryKeyword<BufferOOBModeAttr>(*this);
  checkEveryKeyword<MFMAPermBAttr>(*this);
  checkEveryKeyword<MFMANegModifierAttr>(*this);
  checkEveryKeyword<MatrixFormatAttr>(*this);
  checkEveryKeyword<WMMAMatrixScaleAttr>(*this);
  checkEveryKeyword<WMMAMatrixScaleFormatAttr>(*this);
  checkEveryKeyword<WMMACModifierAttr>(*this);
  checkEveryKeyword<SchedGroupMaskAttr>(*this);
  checkEveryKeyword<PreGfx12CachePolicyAttr>(*this);
  checkEveryKeyword<Gfx942CachePolicyAttr>(*this);
  checkEveryKeyword<Gfx12CachePolicyAttr>(*this);
  checkEveryKeyword<Gfx12AtomicCachePolicyAttr>(*this);
  EXPECT_TRUE(takeDiags().empty());
}

// Only the enumerations written as lists take part. In the others a union of bits may have no
// keyword, as with the matrix format value 5, and could not be read back.
TEST_F(DialectTest, EveryValidBitSetValueRoundTrips) {
  checkEveryValidValue<MFMANegModifierAttr>(*this);
  checkEveryValidValue<WMMACModifierAttr>(*this);
  checkEveryValidValue<SchedGroupMaskAttr>(*this);
  checkEveryValidValue<PreGfx12CachePolicyAttr>(*this);
  checkEveryValidValue<Gfx942CachePolicyAttr>(*this);
  checkEveryValidValue<Gfx12CachePolicyAttr>(*this);
  checkEveryValidValue<Gfx12AtomicCachePolicyAttr>(*this);
  EXPECT_TRUE(takeDiags().empty());
}

// Lists, groups and quoted keywords: the text read, the value, the text printed.
TEST_F(DialectTest, BitSetListsAndGroups) {
  struct Case {
    const char *text;
    uint32_t value;
    const char *printed;
  };
  // `none` adds no bits, so none|valu is 0x2. A keyword whose bits are covered by a larger one is
  // dropped: lu is 0x3 and contains nt. By contrast all_ds and ds_read are separate bits of 0x180,
  // so both are printed. The last two rows show that the single-choice enumerations also take a
  // quoted keyword.
  const Case cases[] = {
      {"#korax.sched_group_mask valu|salu", 0x6, "#korax.sched_group_mask valu|salu"},
      {"#korax.sched_group_mask none|valu", 0x2, "#korax.sched_group_mask valu"},
      {"#korax.sched_group_mask all", 0xFFF, "#korax.sched_group_mask all"},
      {"#korax.sched_group_mask ds_read | all_ds", 0x180, "#korax.sched_group_mask all_ds|ds_read"},
      {"#korax.gfx12_cache_policy nt|scope_sys", 0x19, "#korax.gfx12_cache_policy scope_sys|nt"},
      {"#korax.gfx12_cache_policy lu|nt", 0x3, "#korax.gfx12_cache_policy lu"},
      {"#korax.gfx12_cache_policy nt|volatile", 0x80000001,
       "#korax.gfx12_cache_policy nt|volatile"},
      {"#korax.pre_gfx12_cache_policy swz|all", 0x1F, "#korax.pre_gfx12_cache_policy all|swz"},
      {"#korax.pre_gfx12_cache_policy glc|slc|dlc", 0x7,
       "#korax.pre_gfx12_cache_policy glc|slc|dlc"},
      {"#korax.wmma_c_modifier neg|abs", 0x3, "#korax.wmma_c_modifier neg_abs"},
      {"#korax.gfx12_atomic_cache_policy return|scope_sys", 0x19,
       "#korax.gfx12_atomic_cache_policy scope_sys|return"},
      {"#korax.mfma_neg_modifier none", 0, "#korax.mfma_neg_modifier none"},
      {"#korax.mfma_perm_b \"bcast_first_32\"", 1, "#korax.mfma_perm_b bcast_first_32"},
      {"#korax.buffer_oob_mode<\"any\">", 0, "#korax.buffer_oob_mode<any>"},
  };
  for (const Case &c : cases) {
    Attribute attr = parseAttr(c.text);
    ASSERT_TRUE(attr) << c.text;
    // The value is read through the interface, so one loop can check attributes of different
    // classes.
    IntegerAttr integer = ZELK::IntrinsicIntegerAttrInterface(attr).getIntegerAttr();
    // Zero extension keeps 0x80000001 positive; sign extension would make it differ from the
    // expected 32-bit number.
    EXPECT_EQ(integer.getValue().getZExtValue(), c.value) << c.text;
    EXPECT_EQ(print(attr), c.printed);
  }
  EXPECT_TRUE(takeDiags().empty());
}

// The two messages of a bad value: the field parser's, then the class's.
TEST_F(DialectTest, EnumParseErrors) {
  struct Case {
    const char *text;
    std::vector<std::string> diags;
  };
  // Builds the second message from the class name without its KORAX_ prefix and the enumeration
  // name, which are the only parts that vary.
  auto fieldFailure = [](const char *cls, const char *enumName) {
    return std::string("error: failed to parse KORAX_") + cls +
           " parameter 'value' which is to be a `::vyra::KORAX::" + enumName + "`";
  };
  // Only the offending keyword is named: neg_a|neg_d reports neg_d. Matching is case-sensitive, so
  // VALU and ANY are refused. "expected keyword" appears where no bare word is found at all: after
  // a trailing bar, for a number, and for a quoted word in a list enumeration.
  const Case cases[] = {
      {"#korax.mfma_perm_b bcast_first_64",
       {"error: expected one of [none, bcast_first_32, bcast_second_32, rotate_16_right, "
        "bcast_first_16, bcast_second_16, bcast_third_16, bcast_fourth_16] for permutations of "
        "the lanes storing B in an MFMA, got: bcast_first_64",
        fieldFailure("MFMAPermBAttr", "MFMAPermB")}},
      {"#korax.buffer_oob_mode<bogus>",
       {"error: expected one of [any, relaxed, strict] for KORAX buffer out-of-bounds mode, got: "
        "bogus",
        fieldFailure("BufferOOBModeAttr", "BufferOOBMode")}},
      {"#korax.buffer_oob_mode<\"ANY\">",
       {"error: expected one of [any, relaxed, strict] for KORAX buffer out-of-bounds mode, got: "
        "ANY",
        fieldFailure("BufferOOBModeAttr", "BufferOOBMode")}},
      {"#korax.mfma_neg_modifier neg_a|neg_d",
       {"error: expected one of [none, neg_a, neg_b, neg_c] for negation modifier bitfield for "
        "gfx94x double-precision MFMA, got: neg_d",
        fieldFailure("MFMANegModifierAttr", "MFMANegModifier")}},
      {"#korax.matrix_format fp8",
       {"error: expected one of [fp8_e4m3, fp8_e5m2, fp6_e2m3, fp6_e3m2, fp4_e2m1] for matrix "
        "operand formats selected by scaled MFMA/WMMA format fields, got: fp8",
        fieldFailure("MatrixFormatAttr", "MatrixFormat")}},
      {"#korax.wmma_matrix_scale row2",
       {"error: expected one of [row0, row1] for matrix scale row selector, got: row2",
        fieldFailure("WMMAMatrixScaleAttr", "WMMAMatrixScale")}},
      {"#korax.wmma_matrix_scale_format e3",
       {"error: expected one of [e8, e5m3, e4m3] for matrix scale exponent formats, got: e3",
        fieldFailure("WMMAMatrixScaleFormatAttr", "WMMAMatrixScaleFormat")}},
      {"#korax.wmma_c_modifier negabs",
       {"error: expected one of [none, neg, abs, neg_abs] for WMMA C operand modifiers, got: "
        "negabs",
        fieldFailure("WMMACModifierAttr", "WMMACModifier")}},
      {"#korax.sched_group_mask valu|",
       {"error: expected keyword for instruction type mask for scheduling barriers",
        fieldFailure("SchedGroupMaskAttr", "SchedGroupMask")}},
      {"#korax.sched_group_mask \"valu\"",
       {"error: expected keyword for instruction type mask for scheduling barriers",
        fieldFailure("SchedGroupMaskAttr", "SchedGroupMask")}},
      {"#korax.sched_group_mask valu|VALU",
       {"error: expected one of [none, non_mem_non_sideeffect, valu, salu, mfma_wmma, all_vmem, "
        "vmem_read, vmem_write, all_ds, ds_read, ds_write, transcendental, ldsdma, all] for "
        "instruction type mask for scheduling barriers, got: VALU",
        fieldFailure("SchedGroupMaskAttr", "SchedGroupMask")}},
      {"#korax.pre_gfx12_cache_policy glc|sc0",
       {"error: expected one of [none, glc, slc, dlc, swz, scc, all, volatile] for pre-gfx12 "
        "buffer cache policy bits, got: sc0",
        fieldFailure("PreGfx12CachePolicyAttr", "PreGfx12CachePolicy")}},
      {"#korax.gfx942_cache_policy glc",
       {"error: expected one of [none, sc0, nt, swz, sc1, volatile] for gfx942 buffer cache "
        "policy bits, got: glc",
        fieldFailure("Gfx942CachePolicyAttr", "Gfx942CachePolicy")}},
      {"#korax.gfx12_cache_policy nt|scope_cu",
       {"error: expected one of [none, nt, ht, lu, nt_rt, rt_nt, nt_ht, nt_wb, scope_se, "
        "scope_dev, scope_sys, nv, swz, scal, volatile] for gfx12 cache policy bits, got: "
        "scope_cu",
        fieldFailure("Gfx12CachePolicyAttr", "Gfx12CachePolicy")}},
      {"#korax.gfx12_atomic_cache_policy 3",
       {"error: expected keyword for gfx12 atomic cache policy bits",
        fieldFailure("Gfx12AtomicCachePolicyAttr", "Gfx12AtomicCachePolicy")}},
      {"#korax.gfx12_atomic_cache_policy swz",
       {"error: expected one of [none, return, nt, cascade, scope_se, scope_dev, scope_sys, nv, "
        "volatile] for gfx12 atomic cache policy bits, got: swz",
        fieldFailure("Gfx12AtomicCachePolicyAttr", "Gfx12AtomicCachePolicy")}},
      {"#korax.matrix_format 4",
       {"error: expected keyword for matrix operand formats selected by scaled MFMA/WMMA format "
        "fields",
        fieldFailure("MatrixFormatAttr", "MatrixFormat")}},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(parseAttr(c.text)) << c.text;
    // The vectors are compared in order, so the detailed message must come before the general one,
    // and no third may follow.
    EXPECT_EQ(takeDiags(), c.diags) << c.text;
  }
}

// A missing angle bracket is reported by the framework's parser alone.
TEST_F(DialectTest, BufferOOBModeNeedsAngleBrackets) {
  // The first text has no brackets at all, the second lacks only the closing one.
  for (const char *text : {"#korax.buffer_oob_mode strict", "#korax.buffer_oob_mode<strict"}) {
    EXPECT_FALSE(parseAttr(text)) << text;
    std::vector<std::string> messages = takeDiags();
    // The size check is fatal because the next line reads the first message.
    ASSERT_EQ(messages.size(), 1u) << text;
    EXPECT_EQ(messages[0].find("failed to parse KORAX_"), std::string::npos) << messages[0];
  }
  // The same keyword with both brackets parses, which shows that the failures above came from the
  // brackets and not from the word.
  Attribute strict = parseAttr("#korax.buffer_oob_mode<strict>");
  ASSERT_TRUE(strict);
  EXPECT_EQ(cast<BufferOOBModeAttr>(strict).getValue(), BufferOOBMode::strict);
  EXPECT_EQ(print(BufferOOBModeAttr::get(&ctx, BufferOOBMode::relaxed)),
            "#korax.buffer_oob_mode<relaxed>");
}

TEST_F(DialectTest, EnumAttrsAreUniquedPerClassAndValue) {
  EXPECT_EQ(MFMAPermBAttr::get(&ctx, MFMAPermB::rotate_16_right),
            MFMAPermBAttr::get(&ctx, MFMAPermB::rotate_16_right));
  EXPECT_NE(MFMAPermBAttr::get(&ctx, MFMAPermB::rotate_16_right),
            MFMAPermBAttr::get(&ctx, MFMAPermB::bcast_first_16));
  // Same stored value, different classes: different attributes.
  Attribute permNone = MFMAPermBAttr::get(&ctx, MFMAPermB::none);
  Attribute negNone = MFMANegModifierAttr::get(&ctx, MFMANegModifier::none);
  EXPECT_NE(permNone, negNone);
  EXPECT_TRUE(isa<MFMAPermBAttr>(permNone));
  EXPECT_FALSE(isa<MFMAPermBAttr>(negNone));
  // Any bit pattern is stored.
  auto outside = Gfx12CachePolicyAttr::get(&ctx, static_cast<Gfx12CachePolicy>(0x80));
  EXPECT_EQ(static_cast<uint32_t>(outside.getValue()), 0x80u);
}

TEST_F(DialectTest, IntegerFormKeepsTheBitPattern) {
  IntegerAttr cmod =
      ZELK::IntrinsicIntegerAttrInterface(WMMACModifierAttr::get(&ctx, WMMACModifier::neg_abs))
          .getIntegerAttr();
  // This enumeration has a 16-bit integer form, while the two checked below give i32, so the width
  // depends on the class.
  EXPECT_EQ(cmod.getType(), i(16));
  EXPECT_EQ(cmod.getValue().getZExtValue(), 3u);

  // The enumerator ends in an underscore because `volatile` is a reserved word in C++; the keyword
  // in the text has none. Its value is the sign bit of an i32, which must come out as 0x80000000.
  IntegerAttr vol =
      Gfx12AtomicCachePolicyAttr::get(&ctx, Gfx12AtomicCachePolicy::volatile_).getIntegerAttr();
  EXPECT_EQ(vol.getType(), i(32));
  EXPECT_EQ(vol.getValue().getZExtValue(), 0x80000000u);

  IntegerAttr mode = BufferOOBModeAttr::get(&ctx, BufferOOBMode::strict).getIntegerAttr();
  // Comparing whole attributes checks the type and the value together.
  EXPECT_EQ(mode, builder.getI32IntegerAttr(2));
  // Not an enumeration attribute: no interface.
  EXPECT_FALSE(isa<ZELK::IntrinsicIntegerAttrInterface>(Attribute(builder.getI32IntegerAttr(2))));
}

// Values without a keyword print what their cases give: nothing, or "<>" for the mode.
TEST_F(DialectTest, ValuesWithoutKeywordsPrintTheirCasesOnly) {
  // Checks the prefix and returns what follows it without leading blanks, so the test does not
  // depend on whether a space is written before an empty body.
  auto rest = [](Attribute attr, zelk::StringRef prefix) {
    std::string text = print(attr);
    EXPECT_EQ(zelk::StringRef(text).substr(0, prefix.size()), prefix) << text;
    // The prefix check above is not fatal, so the text may be shorter than the prefix. The limit
    // keeps `substr` from throwing in that case.
    std::string tail = text.substr(std::min(text.size(), prefix.size()));
    size_t start = tail.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : tail.substr(start);
  };
  EXPECT_EQ(rest(SchedGroupMaskAttr::get(&ctx, static_cast<SchedGroupMask>(0x1000)),
                 "#korax.sched_group_mask"),
            "");
  // 0x1FFF is 0xFFF, which is `all`, plus the unnamed bit 0x1000. The extra bit leaves no trace in
  // the text, so such a value does not survive printing and parsing.
  EXPECT_EQ(rest(SchedGroupMaskAttr::get(&ctx, static_cast<SchedGroupMask>(0x1FFF)),
                 "#korax.sched_group_mask"),
            "all");
  EXPECT_EQ(rest(MFMAPermBAttr::get(&ctx, static_cast<MFMAPermB>(8)), "#korax.mfma_perm_b"), "");
  // The brackets belong to the attribute's format and not to the keyword, so they are printed even
  // when nothing stands between them.
  EXPECT_EQ(print(BufferOOBModeAttr::get(&ctx, static_cast<BufferOOBMode>(3))),
            "#korax.buffer_oob_mode<>");
  // Zero is different from a value without a keyword: it has the case `none` and must print it.
  EXPECT_EQ(print(PreGfx12CachePolicyAttr::get(&ctx, PreGfx12CachePolicy::none)),
            "#korax.pre_gfx12_cache_policy none");
}

} // namespace
} // namespace korax_test

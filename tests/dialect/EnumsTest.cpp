// Conversions of the twelve enumerations between values, keyword text and integers.

#include "korax/KORAXEnums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace vyra::KORAX;

namespace {

// Compares the enumeration conversions with literal expectations. A Conversions object holds one
// enumeration's three functions as plain pointers on 32-bit values, and table rows refer to such
// an object by address, so one loop can serve different enumerations. allCases() feeds the round
// trip of single keywords, while the later tables add combinations, leftover bits and malformed
// text. checkAllValidValues and the last tests skip the tables and work on the enumeration types
// themselves. Volatile is bit 31, written as a number so that expected values do not come from the
// enumerations under test.
constexpr uint32_t Volatile = 0x80000000;

using StringifyFn = std::string (*)(uint32_t);
using FromTextFn = std::optional<uint32_t> (*)(zelk::StringRef);
using FromIntFn = std::optional<uint32_t> (*)(uint32_t);

// The three named conversions of one enumeration, widened to 32-bit integers so that cases of
// different enumerations fit in one table while each row still calls the named functions.
struct Conversions {
  const char *name;
  StringifyFn stringify;
  FromTextFn fromText;
  // The argument is narrowed to U before the call. For the 16-bit WMMACModifier a value such as
  // 0x10000 would arrive as 0, so its test rows stay at or below 0xFFFF.
  FromIntFn fromInt;
};

// Keeps failure and zero apart: an empty optional stays empty, while a case whose value is 0
// becomes an optional holding 0.
template <typename E> std::optional<uint32_t> widen(std::optional<E> value) {
  if (!value)
    return std::nullopt;
  return static_cast<uint32_t>(*value);
}

// The macro below passes symbolize##E twice under one name, and the exact parameter types of
// FromText and FromInt select the text or the integer overload. U must therefore be the parameter
// type of the integer overload; a merely convertible type would not match.
template <typename E, typename U, auto Stringify, std::optional<E> (*FromText)(zelk::StringRef),
          std::optional<E> (*FromInt)(U)>
Conversions conversions(const char *name) {
  // The functions are template arguments, so the lambdas capture nothing and can convert to plain
  // function pointers.
  return {
      name,
      [](uint32_t value) { return std::string(Stringify(static_cast<E>(value))); },
      [](zelk::StringRef text) { return widen(FromText(text)); },
      [](uint32_t value) { return widen(FromInt(static_cast<U>(value))); },
  };
}

#define KORAX_CONVERSIONS(E, U) conversions<E, U, stringify##E, symbolize##E, symbolize##E>(#E)

const Conversions BufferOOB = KORAX_CONVERSIONS(BufferOOBMode, uint32_t);
const Conversions PermB = KORAX_CONVERSIONS(MFMAPermB, uint32_t);
const Conversions Format = KORAX_CONVERSIONS(MatrixFormat, uint32_t);
const Conversions Scale = KORAX_CONVERSIONS(WMMAMatrixScale, uint32_t);
const Conversions ScaleFormat = KORAX_CONVERSIONS(WMMAMatrixScaleFormat, uint32_t);
const Conversions NegModifier = KORAX_CONVERSIONS(MFMANegModifier, uint32_t);
const Conversions CModifier = KORAX_CONVERSIONS(WMMACModifier, uint16_t);
const Conversions Sched = KORAX_CONVERSIONS(SchedGroupMask, uint32_t);
const Conversions PreGfx12 = KORAX_CONVERSIONS(PreGfx12CachePolicy, uint32_t);
const Conversions Gfx942 = KORAX_CONVERSIONS(Gfx942CachePolicy, uint32_t);
const Conversions Gfx12 = KORAX_CONVERSIONS(Gfx12CachePolicy, uint32_t);
const Conversions Gfx12Atomic = KORAX_CONVERSIONS(Gfx12AtomicCachePolicy, uint32_t);

struct Keyword {
  const char *keyword;
  uint32_t value;
};

// Every case of every enumeration, in declaration order, with its value.
struct CaseList {
  const Conversions *enumeration;
  std::vector<Keyword> cases;
};

const std::vector<CaseList> &allCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The all of PreGfx12 is 0x17 = 0x1 + 0x2 + 0x4 + 0x10, which leaves out swz and
  // volatile. A wrong order here goes unnoticed by the round trip; KeywordListsAndSummaries pins
  // the order.
  static const std::vector<CaseList> lists = {
      {&BufferOOB, {{"any", 0}, {"relaxed", 1}, {"strict", 2}}},
      {&PermB,
       {{"none", 0},
        {"bcast_first_32", 1},
        {"bcast_second_32", 2},
        {"rotate_16_right", 3},
        {"bcast_first_16", 4},
        {"bcast_second_16", 5},
        {"bcast_third_16", 6},
        {"bcast_fourth_16", 7}}},
      {&Format,
       {{"fp8_e4m3", 0}, {"fp8_e5m2", 1}, {"fp6_e2m3", 2}, {"fp6_e3m2", 3}, {"fp4_e2m1", 4}}},
      {&Scale, {{"row0", 0}, {"row1", 1}}},
      {&ScaleFormat, {{"e8", 0}, {"e5m3", 1}, {"e4m3", 2}}},
      {&NegModifier, {{"none", 0}, {"neg_a", 1}, {"neg_b", 2}, {"neg_c", 4}}},
      {&CModifier, {{"none", 0}, {"neg", 1}, {"abs", 2}, {"neg_abs", 3}}},
      {&Sched,
       {{"none", 0},
        {"non_mem_non_sideeffect", 0x1},
        {"valu", 0x2},
        {"salu", 0x4},
        {"mfma_wmma", 0x8},
        {"all_vmem", 0x10},
        {"vmem_read", 0x20},
        {"vmem_write", 0x40},
        {"all_ds", 0x80},
        {"ds_read", 0x100},
        {"ds_write", 0x200},
        {"transcendental", 0x400},
        {"ldsdma", 0x800},
        {"all", 0xFFF}}},
      {&PreGfx12,
       {{"none", 0},
        {"glc", 0x1},
        {"slc", 0x2},
        {"dlc", 0x4},
        {"swz", 0x8},
        {"scc", 0x10},
        {"all", 0x17},
        {"volatile", Volatile}}},
      {&Gfx942,
       {{"none", 0},
        {"sc0", 0x1},
        {"nt", 0x2},
        {"swz", 0x8},
        {"sc1", 0x10},
        {"volatile", Volatile}}},
      {&Gfx12,
       {{"none", 0},
        {"nt", 0x1},
        {"ht", 0x2},
        {"lu", 0x3},
        {"nt_rt", 0x4},
        {"rt_nt", 0x5},
        {"nt_ht", 0x6},
        {"nt_wb", 0x7},
        {"scope_se", 0x8},
        {"scope_dev", 0x10},
        {"scope_sys", 0x18},
        {"nv", 0x20},
        {"swz", 0x40},
        {"scal", 0x800},
        {"volatile", Volatile}}},
      {&Gfx12Atomic,
       {{"none", 0},
        {"return", 0x1},
        {"nt", 0x2},
        {"cascade", 0x4},
        {"scope_se", 0x8},
        {"scope_dev", 0x10},
        {"scope_sys", 0x18},
        {"nv", 0x20},
        {"volatile", Volatile}}},
  };
  return lists;
}

// A case of several bits must print as its own name and not as its parts: 0x18 of Gfx12 gives
// scope_sys, not scope_se|scope_dev. A new case is covered here only once it has a row in
// allCases().
TEST(EnumsTest, EveryKeywordRoundTrips) {
  for (const CaseList &list : allCases()) {
    const Conversions &e = *list.enumeration;
    for (const Keyword &c : list.cases) {
      SCOPED_TRACE(std::string(e.name) + " " + c.keyword);
      // The optional is compared with a plain value, so an empty result counts as a mismatch and
      // is not dereferenced.
      EXPECT_EQ(e.fromText(c.keyword), c.value);
      EXPECT_EQ(e.stringify(c.value), c.keyword);
      EXPECT_EQ(e.fromInt(c.value), c.value);
    }
  }
}

// The keyword lists and summaries as parser messages quote them: declaration order, "none"
// first in the bit sets.
template <typename E> std::string expectedOneOf() {
  return "expected one of [" + getEnumKeywordList<E>().str() + "] for " +
         EnumTraits<E>::summary.str() + ", got: ";
}

TEST(EnumsTest, KeywordListsAndSummaries) {
  const std::pair<std::string, const char *> messages[] = {
      {expectedOneOf<BufferOOBMode>(),
       "expected one of [any, relaxed, strict] for KORAX buffer out-of-bounds mode, got: "},
      {expectedOneOf<MFMAPermB>(),
       "expected one of [none, bcast_first_32, bcast_second_32, rotate_16_right, bcast_first_16, "
       "bcast_second_16, bcast_third_16, bcast_fourth_16] for permutations of the lanes storing B "
       "in an MFMA, got: "},
      {expectedOneOf<MFMANegModifier>(),
       "expected one of [none, neg_a, neg_b, neg_c] for negation modifier bitfield for gfx94x "
       "double-precision MFMA, got: "},
      {expectedOneOf<MatrixFormat>(),
       "expected one of [fp8_e4m3, fp8_e5m2, fp6_e2m3, fp6_e3m2, fp4_e2m1] for matrix operand "
       "formats selected by scaled MFMA/WMMA format fields, got: "},
      {expectedOneOf<WMMAMatrixScale>(),
       "expected one of [row0, row1] for matrix scale row selector, got: "},
      {expectedOneOf<WMMAMatrixScaleFormat>(),
       "expected one of [e8, e5m3, e4m3] for matrix scale exponent formats, got: "},
      {expectedOneOf<WMMACModifier>(),
       "expected one of [none, neg, abs, neg_abs] for WMMA C operand modifiers, got: "},
      {expectedOneOf<SchedGroupMask>(),
       "expected one of [none, non_mem_non_sideeffect, valu, salu, mfma_wmma, all_vmem, "
       "vmem_read, vmem_write, all_ds, ds_read, ds_write, transcendental, ldsdma, all] for "
       "instruction type mask for scheduling barriers, got: "},
      {expectedOneOf<PreGfx12CachePolicy>(),
       "expected one of [none, glc, slc, dlc, swz, scc, all, volatile] for pre-gfx12 buffer "
       "cache policy bits, got: "},
      {expectedOneOf<Gfx942CachePolicy>(),
       "expected one of [none, sc0, nt, swz, sc1, volatile] for gfx942 buffer cache policy "
       "bits, got: "},
      {expectedOneOf<Gfx12CachePolicy>(),
       "expected one of [none, nt, ht, lu, nt_rt, rt_nt, nt_ht, nt_wb, scope_se, scope_dev, "
       "scope_sys, nv, swz, scal, volatile] for gfx12 cache policy bits, got: "},
      {expectedOneOf<Gfx12AtomicCachePolicy>(),
       "expected one of [none, return, nt, cascade, scope_se, scope_dev, scope_sys, nv, "
       "volatile] for gfx12 atomic cache policy bits, got: "},
  };
  for (const auto &[built, expected] : messages)
    EXPECT_EQ(built, expected);
}

struct StringifyCase {
  const Conversions *enumeration;
  uint32_t value;
  const char *text;
};

TEST(EnumsTest, StringifyBitSets) {
  // In 0x1B of Gfx12, scope_sys (0x18) is declared after lu (0x3) and so leads: scope_sys|lu. The
  // bits of lu, rt_nt and nt_ht also lie within 0x7, yet nt_wb, declared after them, covers the
  // three bits alone. For PreGfx12, 0x7 lacks the 0x10 that all needs, so the single bits are
  // printed in declaration order.
  const StringifyCase cases[] = {
      // Zero is "none"; otherwise groups come first, latest declared first.
      {&Gfx12, 0, "none"},
      {&Gfx12, 0x1B, "scope_sys|lu"},
      {&Gfx12, 0x7, "nt_wb"},
      {&Gfx12, 0x4, "nt_rt"},
      {&Gfx12, 0x3, "lu"},
      {&Gfx12, 0x21, "nt|nv"},
      {&Gfx12, Volatile | 0x1, "nt|volatile"},
      {&Gfx12, 0x19, "scope_sys|nt"},
      {&Gfx12, 0x8000087F, "scope_sys|nt_wb|nv|swz|scal|volatile"},
      {&Gfx12Atomic, 0x19, "scope_sys|return"},
      {&PreGfx12, 0x1F, "all|swz"},
      {&PreGfx12, Volatile | 0x17, "all|volatile"},
      {&PreGfx12, 0x7, "glc|slc|dlc"},
      {&Sched, 0x6, "valu|salu"},
      {&Sched, 0xFFF, "all"},
      {&Sched, 0x90, "all_vmem|all_ds"},
      {&CModifier, 3, "neg_abs"},
      {&CModifier, 1, "neg"},
      {&CModifier, 2, "abs"},
      {&NegModifier, 0x5, "neg_a|neg_c"},
      {&Gfx942, 0x1B, "sc0|nt|swz|sc1"},
      // Bits without a case are dropped; a value with only such bits is empty, not "none".
      {&Sched, 0x1FFF, "all"},
      {&Gfx12, 0x80, ""},
      {&Gfx12, 0x81, "nt"},
      {&Gfx942, 0x4, ""},
      {&Gfx942, 0x6, "nt"},
      {&PreGfx12, 0x40000000, ""},
      {&CModifier, 0xFFFC, ""},
      {&CModifier, 0xFFFF, "neg_abs"},
  };
  for (const StringifyCase &c : cases) {
    SCOPED_TRACE(std::string(c.enumeration->name) + " " + std::to_string(c.value));
    EXPECT_EQ(c.enumeration->stringify(c.value), c.text);
  }
}

TEST(EnumsTest, StringifyPlainValueWithoutCase) {
  // 8 and 3 lie one past the last case of their enumerations. A plain enumeration is not split
  // into bits, so such a value gives empty text.
  EXPECT_EQ(stringifyMFMAPermB(static_cast<MFMAPermB>(8)), "");
  EXPECT_EQ(stringifyBufferOOBMode(static_cast<BufferOOBMode>(3)), "");
  EXPECT_EQ(stringifyMatrixFormat(static_cast<MatrixFormat>(0xFFFFFFFF)), "");
}

struct SymbolizeCase {
  const Conversions *enumeration;
  const char *text;
  // Empty means the text must be rejected, which differs from 0, a valid result for keywords such
  // as "none" and "any".
  std::optional<uint32_t> value;
};

TEST(EnumsTest, SymbolizeText) {
  const std::nullopt_t none = std::nullopt;
  // Pieces are combined by OR, not by addition: neg_abs|neg is 3 | 1 = 3, and nt_rt|lu is 0x4 |
  // 0x3 = 0x7. Trimming touches only the ends of a piece, so "n t" fails. The lone "none" is
  // matched untrimmed, which is why " none" fails although blanks around nt are accepted.
  const SymbolizeCase cases[] = {
      // Plain: the exact keyword, no trimming, case-sensitive.
      {&BufferOOB, "any", 0},
      {&BufferOOB, " any", none},
      {&BufferOOB, "any ", none},
      {&BufferOOB, "ANY", none},
      {&BufferOOB, "\"relaxed\"", none},
      {&BufferOOB, "", none},
      {&PermB, "none", 0},
      {&PermB, "none|bcast_first_32", none},
      {&Format, "fp8", none},
      // Bit sets: pieces between bars, trimmed, ORed in any order, repeats allowed.
      {&Gfx12, "nt | scope_sys", 0x19},
      {&Gfx12, "scope_sys|nt", 0x19},
      {&Gfx12, " \t\n\v\f\rnt\r\f\v\n\t |ht ", 0x3},
      {&Gfx12, "nt_rt|lu", 0x7},
      {&Gfx12, "nt|nt", 0x1},
      {&Gfx12, "volatile", Volatile},
      {&Gfx12Atomic, "return|scope_sys", 0x19},
      {&Sched, "all", 0xFFF},
      {&Sched, "valu|all_ds", 0x82},
      {&CModifier, "neg|abs", 3},
      {&CModifier, "neg_abs|neg", 3},
      {&PreGfx12, "all|swz", 0x1F},
      // "none" only on its own, exactly.
      {&Gfx12, "none", 0},
      {&Gfx12, "none|nt", none},
      {&Gfx12, "nt|none", none},
      {&Gfx12, " none", none},
      {&Gfx12, "none ", none},
      // Empty pieces, unknown keywords and wrong case fail.
      {&Gfx12, "", none},
      {&Gfx12, " ", none},
      {&Gfx12, "|", none},
      {&Gfx12, "nt|", none},
      {&Gfx12, "|nt", none},
      {&Gfx12, "nt||ht", none},
      {&Gfx12, "nt| |ht", none},
      {&Gfx12, "NT", none},
      {&Gfx12, "n t", none},
      {&Gfx12, "nt,ht", none},
      {&Gfx942, "glc", none},
      {&Gfx12Atomic, "return_", none},
  };
  for (const SymbolizeCase &c : cases) {
    SCOPED_TRACE(std::string(c.enumeration->name) + " '" + c.text + "'");
    EXPECT_EQ(c.enumeration->fromText(c.text), c.value);
  }
}

struct FromIntCase {
  const Conversions *enumeration;
  uint32_t value;
  bool accepted;
};

TEST(EnumsTest, SymbolizeInteger) {
  // Gfx942 takes 0x8000001B, made of volatile, sc1, swz, nt and sc0, but not 4, a gap between nt
  // (0x2) and swz (0x8). NegModifier takes 7 although no keyword has that value, since its bits 1,
  // 2 and 4 are valid.
  const FromIntCase cases[] = {
      // Plain: only the values of cases.
      {&BufferOOB, 2, true},
      {&BufferOOB, 3, false},
      {&PermB, 7, true},
      {&PermB, 8, false},
      {&Format, 4, true},
      {&Format, 5, false},
      {&Scale, 1, true},
      {&Scale, 2, false},
      {&ScaleFormat, 2, true},
      {&ScaleFormat, 3, false},
      {&BufferOOB, 0xFFFFFFFF, false},
      // Bit sets: any value within the valid bits, unchanged, 0 included.
      {&Sched, 0, true},
      {&Sched, 0xFFF, true},
      {&Sched, 0x1000, false},
      {&Gfx942, 0x8000001B, true},
      {&Gfx942, 4, false},
      {&Gfx12, Volatile, true},
      {&Gfx12, 0x80, false},
      {&Gfx12, 0x8000087F, true},
      {&PreGfx12, 0x8000001F, true},
      {&PreGfx12, 0x20, false},
      {&Gfx12Atomic, 0x8000003F, true},
      {&Gfx12Atomic, 0x40, false},
      {&NegModifier, 7, true},
      {&NegModifier, 8, false},
      {&CModifier, 3, true},
      {&CModifier, 4, false},
      {&CModifier, 0x8000, false},
  };
  for (const FromIntCase &c : cases) {
    SCOPED_TRACE(std::string(c.enumeration->name) + " " + std::to_string(c.value));
    std::optional<uint32_t> result = c.enumeration->fromInt(c.value);
    if (c.accepted) {
      EXPECT_EQ(result, c.value);
    } else {
      EXPECT_EQ(result, std::nullopt);
    }
  }
}

// Every value within the valid bits survives stringify then symbolize; a value with bits
// outside them prints as its valid part, and as empty text when that part is 0.
template <BitSetEnum E> void checkAllValidValues() {
  using U = typename EnumTraits<E>::Underlying;
  const uint32_t valid = EnumTraits<E>::validBits;
  uint32_t value = 0;
  // Zero is both the first value and the end mark, so the condition has to come after the body.
  do {
    std::string text = stringifyEnum(static_cast<E>(value));
    std::optional<E> back = symbolizeEnum<E>(text);
    // Stops before the empty optional would be dereferenced below. ASSERT returns only from this
    // function, so the calls for other enumerations still run.
    ASSERT_TRUE(back.has_value()) << value << " -> '" << text << "'";
    EXPECT_EQ(static_cast<uint32_t>(*back), value) << "'" << text << "'";
    // U(0) is promoted to int when U has 16 bits, so the cast cuts the result back to the width of
    // the enumeration. For WMMACModifier, with valid bits 0x3, this gives 0xFFFC and not
    // 0xFFFFFFFC.
    const uint32_t invalid = ~valid & static_cast<U>(~U(0));
    if (invalid) {
      // Zero is special: alone it prints "none", but with invalid bits added the expected text is
      // empty, so text cannot be reused for it.
      EXPECT_EQ(stringifyEnum(static_cast<E>(value | invalid)), value ? text : "");
    }
    // The subtraction wraps modulo 2^32 and carries across the gaps between valid bits. With valid
    // = 0x1B the values run 0, 1, 2, 3, 8 and on: 3 - 0x1B is 0xFFFFFFE8, and masking leaves 8.
    // From 0x1B itself the result is 0, which ends the loop.
    value = (value - valid) & valid; // next subset of the valid bits
  } while (value != 0);
}

TEST(EnumsTest, BitSetsRoundTripEveryValidValue) {
  checkAllValidValues<MFMANegModifier>();
  checkAllValidValues<WMMACModifier>();
  checkAllValidValues<SchedGroupMask>();
  checkAllValidValues<PreGfx12CachePolicy>();
  checkAllValidValues<Gfx942CachePolicy>();
  checkAllValidValues<Gfx12CachePolicy>();
  checkAllValidValues<Gfx12AtomicCachePolicy>();
}

TEST(EnumsTest, Gfx12FieldsPrintAsOneKeywordEach) {
  // The temporal hint (bits 0-2) and the scope (bits 3-4) each print as exactly one keyword.
  for (uint32_t hint = 1; hint <= 7; ++hint) {
    for (uint32_t scope = 1; scope <= 3; ++scope) {
      // The shift binds tighter than the OR: hint 5 and scope 2 give 0x5 | 0x10 = 0x15, printed as
      // scope_dev and rt_nt. Both loops start at 1 because a field of 0 adds no keyword.
      std::string text =
          stringifyGfx12CachePolicy(static_cast<Gfx12CachePolicy>(hint | scope << 3));
      // One bar means two keywords. If hint 3 were printed as nt and ht instead of lu, there would
      // be two bars.
      EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 1) << text;
    }
  }
}

TEST(EnumsTest, BitSetOperators) {
  // Checked during compilation, which also requires the operators to be usable in constant
  // expressions. A failure stops the build instead of failing one test.
  static_assert((Gfx12CachePolicy::nt | Gfx12CachePolicy::scope_sys) ==
                static_cast<Gfx12CachePolicy>(0x19));
  static_assert((Gfx12CachePolicy::lu & Gfx12CachePolicy::ht) == Gfx12CachePolicy::ht);
  static_assert((Gfx12CachePolicy::nt_wb ^ Gfx12CachePolicy::nt) == Gfx12CachePolicy::nt_ht);
  // The complement stays within the valid bits.
  static_assert(~Gfx942CachePolicy::none == static_cast<Gfx942CachePolicy>(0x8000001B));
  // With valid bits 0x3, the complement of 1 is 2; a plain 16-bit complement would give 0xFFFE.
  static_assert(~WMMACModifier::neg == WMMACModifier::abs);
  static_assert(~SchedGroupMask::all == SchedGroupMask::none);
  // The argument order matters: lu (0x3) holds the bit of nt (0x1), but nt does not hold both bits
  // of lu. The Any form needs only one shared bit.
  static_assert(bitEnumContainsAll(Gfx12CachePolicy::lu, Gfx12CachePolicy::nt));
  static_assert(!bitEnumContainsAll(Gfx12CachePolicy::nt, Gfx12CachePolicy::lu));
  static_assert(bitEnumContainsAny(Gfx12CachePolicy::nt, Gfx12CachePolicy::lu));
  static_assert(!bitEnumContainsAny(Gfx12CachePolicy::nt, Gfx12CachePolicy::ht));
  // none has no bits that could be missing, so this call cannot tell whether a value is none.
  static_assert(bitEnumContainsAll(PreGfx12CachePolicy::all, PreGfx12CachePolicy::none));
  EXPECT_EQ(stringifyPreGfx12CachePolicy(PreGfx12CachePolicy::all | PreGfx12CachePolicy::volatile_),
            "all|volatile");
}

} // namespace

// The support library: small vectors with inline storage, fixed-width integers, hashing,
// callbacks, streams and fatal errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "zelk/APInt.h"
#include "zelk/ErrorHandling.h"
#include "zelk/FunctionRef.h"
#include "zelk/Hashing.h"
#include "zelk/SmallVector.h"
#include "zelk/TypeName.h"
#include "zelk/raw_ostream.h"

using namespace zelk;

namespace {

TEST(SmallVector, StaysInlineUntilFullThenGrows) {
  SmallVector<int, 4> v;
  const int *inlineData = v.data();
  for (int i = 0; i < 4; ++i)
    v.push_back(i);
  EXPECT_EQ(v.data(), inlineData);
  v.push_back(4);
  EXPECT_NE(v.data(), inlineData);
  ASSERT_EQ(v.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(v[i], i);
}

TEST(SmallVector, PushBackOfOwnElementWhileGrowing) {
  SmallVector<std::string, 1> v;
  v.push_back("first element long enough to live on the heap");
  v.push_back(v[0]); // the argument lives in the buffer being reallocated
  EXPECT_EQ(v[1], v[0]);
}

TEST(SmallVector, MoveTakesHeapBufferAndCopiesInline) {
  SmallVector<std::unique_ptr<int>, 2> a;
  a.push_back(std::make_unique<int>(1));
  SmallVector<std::unique_ptr<int>, 2> b(std::move(a));
  EXPECT_TRUE(a.empty());
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(*b[0], 1);
  for (int i = 0; i < 5; ++i)
    b.push_back(std::make_unique<int>(i));
  SmallVector<std::unique_ptr<int>, 2> c;
  c = std::move(b);
  EXPECT_EQ(c.size(), 6u);
  EXPECT_TRUE(b.empty());
}

TEST(SmallVector, InsertEraseResize) {
  SmallVector<int, 2> v{1, 2, 5};
  int mid[] = {3, 4};
  v.insert(v.begin() + 2, std::begin(mid), std::end(mid));
  EXPECT_EQ(v, (SmallVector<int, 2>{1, 2, 3, 4, 5}));
  v.erase(v.begin() + 1, v.begin() + 3);
  EXPECT_EQ(v, (SmallVector<int, 2>{1, 4, 5}));
  v.resize(5, 9);
  EXPECT_EQ(v, (SmallVector<int, 2>{1, 4, 5, 9, 9}));
  v.resize(1);
  EXPECT_EQ(v, (SmallVector<int, 2>{1}));
}

struct APIntCase {
  unsigned width;
  const char *text;
  bool fits;
  const char *unsignedText;
  const char *signedText;
};

TEST(APInt, FromStringAcceptsExactlyTheWidthsBitPatterns) {
  const APIntCase cases[] = {
      {1, "1", true, "1", "-1"},
      {1, "2", false, "", ""},
      {8, "255", true, "255", "-1"},
      {8, "256", false, "", ""},
      {32, "4294967295", true, "4294967295", "-1"},
      {32, "2147483648", true, "2147483648", "-2147483648"},
      {32, "4294967296", false, "", ""},
      {64, "18446744073709551615", true, "18446744073709551615", "-1"},
      {64, "18446744073709551616", false, "", ""},
      {128, "340282366920938463463374607431768211455", true,
       "340282366920938463463374607431768211455", "-1"},
      {128, "340282366920938463463374607431768211456", false, "", ""},
      {16, "0x8000", true, "32768", "-32768"},
      {16, "12a", false, "", ""},
      // Decimal text crosses the 19-digit steps of the conversion; zeros inside stay.
      {128, "10000000000000000000", true, "10000000000000000000", "10000000000000000000"},
      {128, "100000000000000000000000000000000000001", true,
       "100000000000000000000000000000000000001", "100000000000000000000000000000000000001"},
      {16777216, "0x0000000000000000000000000003", true, "3", "3"},
  };
  for (const APIntCase &c : cases) {
    std::optional<APInt> v = APInt::fromString(c.width, c.text);
    ASSERT_EQ(v.has_value(), c.fits) << c.width << " " << c.text;
    if (!v)
      continue;
    EXPECT_EQ(v->getBitWidth(), c.width);
    EXPECT_EQ(v->toString(false), c.unsignedText);
    EXPECT_EQ(v->toString(true), c.signedText);
  }
}

TEST(APInt, HexadecimalTextAndWideValues) {
  EXPECT_EQ(APInt(16777216, 0).toString(true, /*hex=*/true), "0x0");
  EXPECT_EQ(APInt(200, 0xABCDEF).toString(false, /*hex=*/true), "0xABCDEF");
  EXPECT_EQ(APInt(8, static_cast<uint64_t>(-2), true).toString(true, /*hex=*/true), "-0x2");
  // 2^130 - 1 in a width of 2^24 bits: only the active words count.
  std::optional<APInt> v = APInt::fromString(16777216, "0x3" + std::string(32, 'F'));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->getActiveBits(), 130u);
  EXPECT_EQ(v->toString(false), "1361129467683753853853498429727072845823");
  EXPECT_EQ(v->toString(false, /*hex=*/true), "0x3" + std::string(32, 'F'));
  std::optional<APInt> narrow =
      APInt::parseUnsigned("1361129467683753853853498429727072845823", 64);
  EXPECT_FALSE(narrow);
  std::optional<APInt> minimal =
      APInt::parseUnsigned("1361129467683753853853498429727072845823", 130);
  ASSERT_TRUE(minimal);
  EXPECT_EQ(minimal->getBitWidth(), 130u);
}

TEST(APInt, ExtensionTruncationAndNegation) {
  APInt minusOne(8, static_cast<uint64_t>(-1), /*isSigned=*/true);
  EXPECT_EQ(minusOne.getZExtValue(), 0xffu);
  EXPECT_EQ(minusOne.getSExtValue(), -1);
  EXPECT_EQ(minusOne.zext(16).getZExtValue(), 0xffu);
  EXPECT_EQ(minusOne.sext(16).getZExtValue(), 0xffffu);
  EXPECT_EQ(minusOne.sext(100).toString(true), "-1");
  EXPECT_EQ(APInt(32, 0x12345678).trunc(16).getZExtValue(), 0x5678u);
  EXPECT_EQ(APInt(8, 1).negate(), minusOne);
  EXPECT_EQ(APInt(0, 5).getZExtValue(), 0u);
  EXPECT_EQ(APInt(70, 0).getActiveBits(), 0u);
  EXPECT_EQ(APInt(70, 0x10).getActiveBits(), 5u);
}

// The value held in its significant words behaves as the full words of its width would: checked
// against a model that keeps every word, over widths around the word boundaries and values
// whose sign extension fills the width.
TEST(APInt, HeldWordsBehaveAsTheFullWidth) {
  using Words = std::vector<uint64_t>;
  auto full = [](unsigned width, uint64_t value, bool isSigned) {
    Words w((width + 63) / 64 ? (width + 63) / 64 : 1, isSigned && int64_t(value) < 0 ? ~0ULL : 0);
    w[0] = value;
    if (width % 64)
      w.back() &= ~0ULL >> (64 - width % 64);
    if (width == 0)
      w[0] = 0;
    return w;
  };
  auto wordsOf = [](const APInt &v) {
    Words w;
    for (unsigned i = 0; i < v.getNumWords(); ++i)
      w.push_back(v.getWord(i));
    return w;
  };
  const unsigned widths[] = {1, 8, 63, 64, 65, 100, 128, 129, 200};
  const std::pair<uint64_t, bool> values[] = {{0, false},
                                              {1, false},
                                              {~0ULL, true},
                                              {~0ULL, false},
                                              {1ULL << 63, false},
                                              {1ULL << 63, true},
                                              {0x7fffffffffffffffULL, true},
                                              {uint64_t(-5), true}};
  for (unsigned width : widths)
    for (auto [value, isSigned] : values) {
      SCOPED_TRACE(std::to_string(width) + " " + std::to_string(value) + (isSigned ? " s" : ""));
      APInt v(width, value, isSigned);
      Words w = full(width, value, isSigned);
      EXPECT_EQ(wordsOf(v), w);
      // Every way to the same value gives the same (uniqued, hashed) form.
      EXPECT_EQ(APInt(width, ArrayRef<uint64_t>(w)), v);
      EXPECT_EQ(APInt::fromSignificantWords(width, v.significantWords()), v);
      EXPECT_EQ(hash_value(APInt(width, ArrayRef<uint64_t>(w))), hash_value(v));
      bool negative = (w.back() >> ((width - 1) % 64)) & 1;
      EXPECT_EQ(v.isNegative(), negative);
      EXPECT_EQ(v.isZero(), std::all_of(w.begin(), w.end(), [](uint64_t x) { return !x; }));
      // Negation in the width, twice, and as the model computes it.
      Words neg = w;
      uint64_t carry = 1;
      for (uint64_t &x : neg) {
        x = ~x + carry;
        carry = carry && x == 0;
      }
      EXPECT_EQ(v.negate(), APInt(width, ArrayRef<uint64_t>(neg)));
      EXPECT_EQ(v.negate().negate(), v);
      for (unsigned to : widths) {
        Words zext = w, sext = w;
        zext.resize((to + 63) / 64, 0);
        sext.resize((to + 63) / 64, 0);
        if (negative && to > width) {
          for (unsigned i = width; i < to; ++i)
            sext[i / 64] |= 1ULL << (i % 64);
        }
        EXPECT_EQ(v.zext(to), APInt(to, ArrayRef<uint64_t>(zext))) << to;
        EXPECT_EQ(v.sext(to), APInt(to, ArrayRef<uint64_t>(sext))) << to;
        EXPECT_EQ(v.trunc(to), APInt(to, ArrayRef<uint64_t>(w))) << to;
      }
      // The unsigned order against the other values of the width.
      for (auto [other, otherSigned] : values) {
        Words o = full(width, other, otherSigned);
        bool less = std::lexicographical_compare(w.rbegin(), w.rend(), o.rbegin(), o.rend());
        EXPECT_EQ(v.ult(APInt(width, other, otherSigned)), less) << other;
      }
    }
  // At 2^24 bits: -1 is one word held, every word of the width reads as ones, the top one cut
  // to the width; -2^64 needs two.
  APInt minusOne(16777216, ~0ULL, /*isSigned=*/true);
  EXPECT_EQ(minusOne.significantWords().size(), 1u);
  EXPECT_EQ(minusOne.getNumWords(), 262144u);
  EXPECT_EQ(minusOne.getWord(262143), ~0ULL);
  EXPECT_EQ(minusOne.getActiveBits(), 16777216u);
  EXPECT_EQ(minusOne.toString(true), "-1");
  APInt narrower = minusOne.trunc(16777215);
  EXPECT_EQ(narrower.significantWords().size(), 1u);
  EXPECT_EQ(narrower.getWord(262143), ~0ULL >> 1);
  APInt minus2to64 = APInt(16777216, ArrayRef<uint64_t>({0, 1})).negate();
  EXPECT_EQ(minus2to64.significantWords().size(), 2u);
  EXPECT_EQ(minus2to64.toString(true), "-18446744073709551616");
  EXPECT_EQ(minusOne.sext(16777216), minusOne);
  EXPECT_EQ(APInt(16777216, 5).negate().significantWords().size(), 1u);
}

TEST(Hashing, CombiningNothingIsTheEmptyHashMixed) {
  EXPECT_EQ(static_cast<uint64_t>(hash_combine()),
            xxh3_64bits(ArrayRef<uint8_t>()) ^ 0xff51afd7ed558ccdULL);
  int a = 1, b = 2;
  EXPECT_EQ(hash_combine(&a, &b), hash_combine(&a, &b));
  EXPECT_NE(hash_combine(&a, &b), hash_combine(&b, &a));
}

// The reference XXH3-64 (seed 0), not another member of the family: the empty input's published
// value, and a short input that takes the 1-to-3-byte path.
TEST(Hashing, Xxh3IsTheReferenceAlgorithm) {
  EXPECT_EQ(xxh3_64bits(StringRef()), 0x2d06800538d394c2ULL);
  EXPECT_EQ(xxh3_64bits(StringRef("a")), 0xe6c632b61e964e1fULL);
  EXPECT_EQ(xxh3_64bits(StringRef("a")), xxh3_64bits(ArrayRef<uint8_t>({uint8_t('a')})));
  EXPECT_EQ(static_cast<uint64_t>(hash_value(StringRef("a"))), 0xe6c632b61e964e1fULL);
}

TEST(FunctionRef, NullMeansNoCallback) {
  function_ref<int(int)> none;
  EXPECT_FALSE(none);
  EXPECT_FALSE(function_ref<int(int)>(nullptr));
  auto twice = [](int x) { return 2 * x; };
  function_ref<int(int)> f = twice;
  ASSERT_TRUE(f);
  EXPECT_EQ(f(21), 42);
}

TEST(RawOstream, CountsWhatWasWritten) {
  std::string s;
  raw_string_ostream os(s);
  EXPECT_EQ(os.tell(), 0u);
  os << "x = " << 42 << ", " << -7LL << ' ' << 3u;
  EXPECT_EQ(s, "x = 42, -7 3");
  EXPECT_EQ(os.tell(), s.size());
}

TEST(RawOstream, WriteHexPadsToTheDigitsAsked) {
  struct Case {
    uint64_t value;
    unsigned minDigits;
    const char *text;
  } cases[] = {
      {0, 1, "0"},
      {0x1B, 2, "1B"},
      {5, 2, "05"},
      {0xABC, 2, "ABC"},
      {0, 0, "0"},
      {UINT64_MAX, 1, "FFFFFFFFFFFFFFFF"},
      {1, 20, "0000000000000001"},
  };
  for (const Case &c : cases) {
    std::string s;
    raw_string_ostream os(s);
    os.writeHex(c.value, c.minDigits);
    EXPECT_EQ(s, c.text) << c.value << " " << c.minDigits;
  }
}

// The two styles: a string literal escapes every byte outside printable ASCII (and the quote and
// the backslash); a message keeps those (the quote too) and whole printable UTF-8 characters, and
// escapes the backslash and the rest byte by byte.
TEST(RawOstream, WriteEscapedByStyle) {
  using namespace std::string_literals;
  struct Case {
    std::string in, literal, message;
  } cases[] = {
      {"plain text", "plain text", "plain text"},
      {"a\"b\\c", "a\\\"b\\\\c", "a\"b\\\\c"},
      // A backslash and the escape of ESC stay apart.
      {"x\\1By", "x\\\\1By", "x\\\\1By"},
      {"x\x1by", "x\\1By", "x\\1By"},
      {"\x1b[31m\x7f\n\t"s + '\0', "\\1B[31m\\7F\\n\\t\\00", "\\1B[31m\\7F\\n\\t\\00"},
      // Two-, three- and four-byte characters.
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\\C3\\A9\\E2\\82\\AC\\F0\\9F\\98\\80",
       "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      // A C1 control (U+009B, which terminals read as the start of a command), a lone
      // continuation byte, a character cut short, an overlong form, a surrogate, a code point
      // past U+10FFFF and a byte that never starts one.
      {"\xc2\x9b", "\\C2\\9B", "\\C2\\9B"},
      {"\x80z", "\\80z", "\\80z"},
      {"\xe2\x82z", "\\E2\\82z", "\\E2\\82z"},
      {"\xc0\xaf\xe0\x80\xaf", "\\C0\\AF\\E0\\80\\AF", "\\C0\\AF\\E0\\80\\AF"},
      {"\xed\xa0\x80", "\\ED\\A0\\80", "\\ED\\A0\\80"},
      {"\xf4\x90\x80\x80", "\\F4\\90\\80\\80", "\\F4\\90\\80\\80"},
      {"\xff\xc2", "\\FF\\C2", "\\FF\\C2"},
  };
  for (const Case &c : cases) {
    std::string literal, message;
    raw_string_ostream l(literal), m(message);
    writeEscaped(l, c.in, EscapeStyle::StringLiteral);
    writeEscaped(m, c.in, EscapeStyle::Message);
    EXPECT_EQ(literal, c.literal) << c.literal;
    EXPECT_EQ(message, c.message) << c.literal;
  }
  // Text already in a message's form keeps its backslashes and escapes the rest as a message.
  std::string text;
  raw_string_ostream t(text);
  writeEscaped(t, "x\\1By \x1b\xc3\xa9\x80\"", EscapeStyle::MessageText);
  EXPECT_EQ(text, "x\\1By \\1B\xc3\xa9\\80\"");
}

// A cut at 100 bytes keeps 100, less the first bytes of a character written whole that it would
// split; bytes escaped one by one (a stray continuation byte, a character cut short, a C1
// control) are never split, so nothing before them is left out.
TEST(RawOstream, CutLengthLeavesOutOnlyASplitCharacter) {
  std::string a97(97, 'a'), a98(98, 'a'), a99(99, 'a'), a100(100, 'a');
  struct Case {
    std::string in;
    size_t kept;
  } cases[] = {
      {"short", 5},
      {a100, 100},
      {a100 + "z", 100},
      {a99 + "c\x80zz", 100},
      {a98 + "\x80\x80zz", 100},
      {a99 + "\xc3\xa9zz", 99},
      {a98 + "\xe2\x82\xaczz", 98},
      {a97 + "\xf0\x9f\x98\x80zz", 97},
      {a100 + "\xc3\xa9", 100},
      {a98 + "\xc3\xa9zz", 100},
      {a98 + "\xe2\x82zz", 100},
      {a99 + "\xc2\x85zz", 100},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cutLength(c.in, 100), c.kept) << c.in.substr(97);
  EXPECT_EQ(cutLength("\xc3\xa9", 1), 0u);
  EXPECT_EQ(cutLength("ab", 0), 0u);
}

// In escaped text the cut also leaves out whole an escape it would split: a backslash that
// starts one (after an even run of backslashes) in the last two bytes kept.
TEST(RawOstream, CutLengthOfEscapedLeavesOutASplitEscape) {
  std::string a97(97, 'a'), a98(98, 'a'), a99(99, 'a');
  struct Case {
    std::string in;
    size_t kept;
  } cases[] = {
      {a97 + "\\1Bz", 100}, {a98 + "\\1Bz", 98},     {a99 + "\\1Bz", 99},    {a99 + "\\nz", 99},
      {a98 + "\\\"z", 100}, {a98 + "\\\\\\1B", 100}, {a97 + "\\\\\\1B", 99}, {a99 + "\xc3\xa9", 99},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cutLengthOfEscaped(c.in, 100), c.kept) << c.in.substr(97);
}
// Prints the message and stops the process: with an abort when asked for a crash diagnostic,
// else with exit status 1.
TEST(ErrorHandlingDeathTest, ReportFatalErrorPrintsAndStops) {
  EXPECT_EXIT(report_fatal_error("bad state", false), ::testing::ExitedWithCode(1),
              "fatal error: bad state");
  EXPECT_EXIT(report_fatal_error("worse state"), ::testing::KilledBySignal(SIGABRT),
              "fatal error: worse state");
}

namespace names {
struct Probe {};
} // namespace names

TEST(TypeName, GivesTheQualifiedName) {
  EXPECT_TRUE(getTypeName<names::Probe>().ends_with("names::Probe"));
  EXPECT_EQ(getTypeName<zelk::APInt>(), "zelk::APInt");
}

} // namespace

// The support library: small vectors with inline storage, fixed-width integers, hashing,
// callbacks, streams and fatal errors.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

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

// The vocabulary rows: reading constraints and enumerations, their checks, what the definition
// files resolve through them, and what the generator writes from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "MirroredLists.h"
#include "OpGenSupport.h"
#include "Parser.h"
#include "VocabularyEmitter.h"
#include "VocabularyParser.h"

namespace {

using namespace opgen;

// Reads the rows into a throwaway vocabulary and keeps the first line of the messages. Without a
// newline, find gives npos and substr returns the whole string, so a clean reading gives "".
// Messages after the first are dropped, so a case need not spell out what follows from its error.
std::string firstRowError(const std::string &text) {
  Vocabulary vocab;
  std::string all = readRows(text, vocab);
  return all.substr(0, all.find('\n'));
}

// Cuts the messages as firstRowError does, but fills the caller's family, so that a test can look
// at the operations read as well as at the error.
std::string firstOpError(const std::string &text, Family &f) {
  std::string all = readDefinitions(text, f);
  return all.substr(0, all.find('\n'));
}

TEST(VocabularyTest, RowsGiveConstraintsAndEnumerations) {
  // The attr rows name Gfx942CachePolicy before its own enum row, so the reader has to accept a
  // name defined further down. The doubled backslash puts one backslash at the end of a text line,
  // which carries the row on to the next line.
  Vocabulary v;
  // A cache policy names a bit set that the directive prints.
  ASSERT_EQ(readRows("type 1 v4f16 : fixed-vector f16 4\n"
                     "type 2 : local\n"
                     "type 3 ptr8 : pointer 8\n"
                     "attr 1 range : kind ZELK::ConstantRangeAttr \"a range\"\n"
                     "attr 2 policy : cache-policy Gfx942CachePolicy, Gfx942CachePolicy \\\n"
                     "    \"a policy\"\n"
                     "attr 3 Gfx942CachePolicy : enum Gfx942CachePolicy\n"
                     "enum Gfx942CachePolicy p_mnemonic bits u16 \"policy bits\" {\n"
                     "  none = 0\n  glc = 0x1\n  pair = 0x6\n  one = 0x8 group\n"
                     "  volatile = 0x8000\n"
                     "}\n",
                     v),
            "");
  // An assertion rather than an expectation, because the lines below index into the vector.
  ASSERT_EQ(v.types.size(), 3u);
  // The words of a row are stored in another spelling: fixed-vector becomes FixedVector and f16
  // becomes F16, while the trailing 4 is kept as the parameter.
  EXPECT_EQ(v.types[0].shape, "FixedVector");
  EXPECT_EQ(v.types[0].elem, "F16");
  EXPECT_EQ(v.types[0].param, 4u);
  EXPECT_TRUE(v.types[1].local);
  // The map gives the row's number, which counts from 1, not its index: ptr8 is number 3 but sits
  // at types[2]. The unnamed local row still takes number 2.
  EXPECT_EQ(v.typeNames.at("ptr8"), 3u);
  EXPECT_EQ(v.attrs[0].arg, "ZELK::ConstantRangeAttr");
  // The list keeps the order and the repetition of the row, so the same enumeration named twice
  // gives two entries.
  EXPECT_EQ(v.attrs[1].enums, (std::vector<std::string>{"Gfx942CachePolicy", "Gfx942CachePolicy"}));
  EXPECT_EQ(v.attrs[1].summary, "a policy");
  ASSERT_EQ(v.enums.size(), 1u);
  const EnumRow &e = v.enums[0];
  EXPECT_EQ(e.width, 16u);
  EXPECT_EQ(e.underlying(), "uint16_t");
  // Several bits make a group, one bit a bit case unless marked; the valid bits are their union.
  const CaseKind kinds[] = {CaseKind::None, CaseKind::Bit, CaseKind::Group, CaseKind::Group,
                            CaseKind::Bit};
  // The kinds stand in the order of the enum's rows: 0 is None, 0x1 is a single bit, 0x6 has two
  // bits and so is a group, 0x8 is one bit but marked group, and 0x8000 is a single bit again.
  for (size_t i = 0; i < e.cases.size(); ++i)
    EXPECT_EQ(e.cases[i].kind, kinds[i]) << e.cases[i].keyword;
  // 0x1 | 0x6 | 0x8 | 0x8000 = 0x800F; the group cases count towards the union as the single bits
  // do.
  EXPECT_EQ(e.validBits(), 0x800Fu);
  // volatile is a reserved word in C++, so its enumerant takes a trailing underscore; glc is not
  // and stays as written.
  EXPECT_EQ(e.cases[4].enumerant(), "volatile_");
  EXPECT_EQ(e.cases[1].enumerant(), "glc");
}

TEST(VocabularyTest, BadRowsAreReported) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Positions are line:column, both from 1, and mostly point at the offending word. What is
  // missing is reported where it was expected: after the 27 characters of the fixed-vector row, at
  // column 28. Errors that depend on another row, such as an unknown enumeration or a policy over
  // a plain one, point at the start of the attr row. The value 0x10000 needs 17 bits, one more
  // than u16 holds.
  const Case cases[] = {
      {"type 2 i32 : scalar i32\n",
       "rows.ops:1:6: error: type constraint 2 must be numbered 1, after the rows before it"},
      {"type 1 i32 : scalar i32\ntype 2 i32 : scalar i64\n",
       "rows.ops:2:8: error: the name 'i32' is already given to constraint 1"},
      {"type 1 7 : scalar i32\n", "rows.ops:1:8: error: a constraint's name is not a number"},
      {"type 1 x : matrix i32\n", "rows.ops:1:12: error: unknown type shape 'matrix'"},
      {"type 1 x : scalar i7\n", "rows.ops:1:19: error: unknown element 'i7'"},
      {"type 1 x : fixed-vector i32\n",
       "rows.ops:1:28: error: expected a length or an address space"},
      {"type 1 x : local\n",
       "rows.ops:1:12: error: a local number has no name: no shared function checks it"},
      {"type 1 : scalar i32\n", "rows.ops:1:10: error: a shared type constraint needs a name"},
      {"attr 1 x : integer 32\n",
       "rows.ops:1:22: error: expected the constraint's summary as a quoted string"},
      {"attr 1 x : regex \"s\"\n",
       "rows.ops:1:12: error: unknown attribute test 'regex' (expected integer, kind, array-of, "
       "cache-policy or enum)"},
      {"attr 1 x : enum Nope\n",
       "rows.ops:1:1: error: attribute constraint 1 names the unknown enumeration 'Nope'"},
      {"attr 1 x : cache-policy Y \"s\"\nenum Y e plain \"s\" {\n  a = 0\n}\n",
       "rows.ops:1:1: error: a cache policy is a bit set; 'Y' is plain"},
      {"enum Y e plain \"s\" {\n  a = 0\n  b = 1 group\n}\n",
       "rows.ops:3:3: error: a case of a plain enumeration is no group"},
      {"enum Y e bits \"s\" {\n  zero = 0\n}\n",
       "rows.ops:2:3: error: the zero case of a bit set is 'none'"},
      {"enum Y e bits \"s\" {\n  none = 0x1\n}\n",
       "rows.ops:2:3: error: 'none' is the zero case of a bit set"},
      {"enum Y e bits u16 \"s\" {\n  none = 0\n  big = 0x10000\n}\n",
       "rows.ops:3:9: error: '0x10000' is not a value of 16 bits"},
      {"enum Y e plain \"s\" {\n  a = 0\n  a = 1\n}\n",
       "rows.ops:3:3: error: the keyword 'a' is already a case of Y"},
      {"enum Y e plain \"s\" {\n  a = 0\n}\nenum Y f plain \"s\" {\n  a = 0\n}\n",
       "rows.ops:4:1: error: the enumeration 'Y' is defined twice"},
      {"enum Y e plain \"s\" {\n  a = 0\n", "rows.ops:3:1: error: the enumeration 'Y' is not "
                                            "closed by '}'"},
      {"enum Y e sparse \"s\" {\n}\n", "rows.ops:1:10: error: expected 'plain' or 'bits'"},
      {"flag 1\n", "rows.ops:1:1: error: expected a 'type', 'attr' or 'enum' row"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(firstRowError(c.text), c.expected) << c.text;
}

// The dialect's attribute parser reads `#korax.MNEMONIC` as the first attribute of that mnemonic,
// trying the enumerations first: a mnemonic that an attribute has already is refused, once, and
// the rows after it are read.
TEST(VocabularyTest, AMnemonicBelongsToOneAttribute) {
  // The whole message text is compared here, not its first line, so a second message for F or one
  // for G would fail the test.
  Vocabulary vocab;
  EXPECT_EQ(readRows("enum P e plain \"s\" {\n  a = 0\n}\nenum F e plain \"s\" {\n  a = 0\n}\n"
                     "enum G g plain \"s\" {\n  a = 0\n}\n",
                     vocab),
            "rows.ops:4:8: error: the mnemonic 'e' is already given to the enumeration 'P', "
            "which #korax.e reads as\n");
  // The refused F is still stored beside P and G, so an error does not mean that the row is
  // missing from the vocabulary.
  EXPECT_EQ(vocab.enums.size(), 3u);
  // An enumeration defined twice is reported as that, not for its mnemonic as well.
  Vocabulary twice;
  // Both the name and the mnemonic clash here; the name's message must be the sole one.
  EXPECT_EQ(
      readRows("enum P e plain \"s\" {\n  a = 0\n}\nenum P e plain \"s\" {\n  a = 0\n}\n", twice),
      "rows.ops:4:1: error: the enumeration 'P' is defined twice\n");
  // Going through the generator's own list covers a newly added hand-written attribute without a
  // change here. The vocabulary is fresh for each entry, as Zq would otherwise be reported as
  // defined twice.
  for (const HandWrittenAttr &h : handWrittenAttributes()) {
    Vocabulary v;
    EXPECT_EQ(
        readRows(std::string("enum Zq ") + h.mnemonic + " plain angled \"s\" {\n  a = 0\n}\n", v),
        std::string("rows.ops:1:9: error: the mnemonic '") + h.mnemonic +
            "' is already given to the hand-written attribute '" + h.className + "': #korax." +
            h.mnemonic + " would read as this enumeration\n");
  }
  // A mnemonic that only begins like another's is another.
  Vocabulary others;
  // The two mnemonics have the same length and share their first six characters, so the comparison
  // has to reach the last one.
  EXPECT_EQ(readRows("enum P targets plain \"s\" {\n  a = 0\n}\nenum F target_ plain \"s\" {\n"
                     "  a = 0\n}\n",
                     others),
            "");
}

// The hand-written attributes the generator knows are those the dialect's sources declare, each
// by the `mnemonic` of its class.
TEST(VocabularyTest, TheRowsKnowEveryHandWrittenAttribute) {
  // Pairs of mnemonic and class name. As sets they do not depend on the order in which the
  // directories are listed.
  std::set<std::pair<std::string, std::string>> declared, known;
  // A match fills group 1 with a class name or group 2 with a mnemonic's string. The raw string
  // needs its own delimiter, re, because the pattern itself contains a parenthesis followed by a
  // quote, which would end a plain raw string.
  const std::regex decl(R"re(\bclass\s+(\w+)|\bmnemonic\s*=\s*"([^"]*)")re");
  for (const char *dir : {"/include/korax", "/lib/dialect"})
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(KORAX_SOURCE_DIR) + dir)) {
      // The regex iterators point into this string, so it has to outlive the loop over the
      // matches.
      std::string s;
      ASSERT_TRUE(readFile(entry.path().string(), s)) << entry.path();
      // The last class name seen before a mnemonic is taken as its owner, so no other text of the
      // form "class X" may stand between the two. Starting empty for each file keeps a name from
      // carrying over into the next one.
      std::string cls;
      for (auto it = std::sregex_iterator(s.begin(), s.end(), decl); it != std::sregex_iterator();
           ++it) {
        if ((*it)[1].matched)
          cls = (*it)[1];
        else
          declared.insert({(*it)[2], cls});
      }
    }
  for (const HandWrittenAttr &h : handWrittenAttributes())
    known.insert({h.mnemonic, h.className});
  // Equality works both ways: it fails for a declared attribute that the generator does not know
  // and for a known one that is no longer declared.
  EXPECT_EQ(declared, known);
  // Two empty sets would compare equal, so this keeps the test from passing on nothing.
  EXPECT_FALSE(known.empty());
}

// A definition names a constraint by its row's name or by its number; both give the number.
TEST(VocabularyTest, DefinitionsNameConstraintsThroughTheDialectRows) {
  Family f;
  // The numbers 33 and 13 are those of ptr8 and MFMAPermB in the dialect's rows; renumbering those
  // rows means changing them here and in the cases below.
  ASSERT_EQ(firstOpError("family T\nop A \"korax.a\" {\n  operand x : type ptr8\n"
                         "  operand y : type 33\n"
                         "  attr p : enum MFMAPermB required constraint MFMAPermB\n"
                         "  attr q : enum MFMAPermB default none constraint 13\n"
                         "  format $x, $y, $p dict : type($x, $y)\n}\n",
                         f),
            "");
  ASSERT_EQ(f.ops.size(), 1u);
  EXPECT_EQ(f.ops[0].operands[0].constraint.number, 33u);
  EXPECT_EQ(f.ops[0].operands[1].constraint.number, 33u);
  EXPECT_EQ(f.ops[0].attrs[0].constraint, 13u);
  EXPECT_EQ(f.ops[0].attrs[1].constraint, 13u);

  // Type and attribute constraints have separate names: ptr8 is known as a type but refused as an
  // attribute constraint. MFMAPermB has exactly 8 cases, so its list is still printed, while the
  // last entry gets neither a hint nor a list.
  const std::pair<std::string, std::string> errors[] = {
      {"  operand x : type ptr9\n",
       "defs.ops:3:20: error: no type constraint is named 'ptr9'; did you mean 'ptr'?"},
      {"  attr p : i32 required constraint ptr8\n",
       "defs.ops:3:36: error: no attribute constraint is named 'ptr8'"},
      {"  operand x : type ,\n",
       "defs.ops:3:20: error: expected a type constraint's name or number"},
      {"  attr p : enum Nope required constraint 13\n",
       "defs.ops:3:3: error: 'A': 'Nope' is not an enumeration of the vocabulary"},
      // A default that is no case: the nearest case, else the cases when they are at most 8.
      {"  attr p : enum MFMAPermB default bcast_fifth constraint 13\n",
       "defs.ops:3:3: error: 'A': the default 'bcast_fifth' of 'p' is no case of the enumeration "
       "MFMAPermB; its cases are: none, bcast_first_32, bcast_second_32, rotate_16_right, "
       "bcast_first_16, bcast_second_16, bcast_third_16, bcast_fourth_16"},
      {"  attr p : enum MFMAPermB default rotaet-16-rihgt constraint 13\n",
       "defs.ops:3:3: error: 'A': the default 'rotaet-16-rihgt' of 'p' is no case of the "
       "enumeration MFMAPermB; did you mean 'rotate_16_right'?"},
      {"  attr mask : enum SchedGroupMask default vlau constraint SchedGroupMask\n",
       "defs.ops:3:3: error: 'A': the default 'vlau' of 'mask' is no case of the enumeration "
       "SchedGroupMask; did you mean 'valu'?"},
      {"  attr mask : enum SchedGroupMask default vmem constraint SchedGroupMask\n",
       "defs.ops:3:3: error: 'A': the default 'vmem' of 'mask' is no case of the enumeration "
       "SchedGroupMask"},
  };
  for (const auto &[body, expected] : errors) {
    Family g;
    EXPECT_EQ(firstOpError("family T\nop A \"korax.a\" {\n" + body + "  format dict\n}\n", g),
              expected)
        << body;
  }
}

// The rows are the reader's argument: a definition names what the given rows define, and only
// that.
TEST(VocabularyTest, DefinitionsAreReadAgainstTheRowsGiven) {
  Vocabulary rows;
  Diagnostics rowDiags;
  // Calls the parser directly, since these rows have to be handed on to the definition reader
  // below.
  ASSERT_TRUE(parseVocabularyText("type 1 word : scalar i32\n"
                                  "attr 1 flag : integer 1 \"a flag\"\n",
                                  "rows.ops", rows, rowDiags))
      << rowDiags.text();
  const std::string def = "family T\nop A \"korax.a\" {\n"
                          "  operand x : type word\n"
                          "  attr f : i1 required constraint flag\n"
                          "  format $x, $f dict : implied($x : i32)\n}\n";
  Family f;
  Diagnostics diags;
  EXPECT_TRUE(parseDefinitionText(def, "defs.ops", rows, f, diags)) << diags.text();
  ASSERT_EQ(f.ops.size(), 1u);
  // word is the first type row given above, hence number 1.
  EXPECT_EQ(f.ops[0].operands[0].constraint.number, 1u);
  // The dialect's rows have no constraint of that name.
  Family g;
  // The same text now goes through the helper, which reads against the dialect's rows, and stops
  // at the first name they lack.
  EXPECT_EQ(firstOpError(def, g), "defs.ops:3:20: error: no type constraint is named 'word'");
}

// What the generator writes from the dialect's rows reads like written code: every line within
// the column limit, and each enumeration's conversions and attribute class present once.
TEST(VocabularyTest, DialectOutputsAreWrapped) {
  const Vocabulary &vocab = dialectRows();
  // With no enumerations the checks below would say little about the generator, so the test stops
  // here.
  ASSERT_FALSE(vocab.enums.empty());
  std::map<std::string, std::string> files = emitVocabulary(vocab);
  for (const auto &[name, text] : files) {
    std::istringstream lines(text);
    unsigned n = 0;
    // getline drops the newline, so the limit counts the visible characters: a line of exactly 100
    // passes and one of 101 fails.
    for (std::string line; std::getline(lines, line);) {
      ++n;
      EXPECT_LE(line.size(), 100u) << name << ":" << n << ": " << line;
    }
  }
  // at throws when the generator writes no file of that name, which fails the test.
  const std::string &attrs = files.at("KORAXAttributes.h.inc");
  EXPECT_NE(attrs.find("class BufferOOBModeAttr : public EnumAttrBase<BufferOOBModeAttr, "
                       "BufferOOBMode> {"),
            std::string::npos);
  EXPECT_NE(attrs.find("static constexpr bool angled = true;"), std::string::npos);
  const std::string &enums = files.at("KORAXEnums.h.inc");
  // The dialect's own volatile case shows the trailing underscore in the written text, with a
  // value that is the top bit of 32.
  EXPECT_NE(enums.find("  volatile_ = 0x80000000,"), std::string::npos);
  // The union of the cases is written out as a constant in the enumeration's own width, here 0x3
  // as a uint16_t.
  EXPECT_NE(enums.find("static constexpr uint16_t validBits = 0x3;"), std::string::npos);
}

} // namespace

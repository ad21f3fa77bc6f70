// Text of a definition that a message quotes is cut as the IR's messages cut quoted input: past
// 100 bytes, before a UTF-8 character the cut would split, with "... (N bytes)". A name of tens
// of thousands of bytes makes a message of a line, not of its own size.
#include <gtest/gtest.h>

#include <string>

#include "OpGenSupport.h"
#include "VocabularyParser.h"

namespace {

using namespace opgen;

// `text` as a message quotes it when it is longer than 100 bytes.
std::string cut(const std::string &text, size_t kept = 100) {
  return text.substr(0, kept) + "... (" + std::to_string(text.size()) + " bytes)";
}

const std::string kLong(70000, 'a');
const std::string kLongClass = "A" + kLong;

TEST(CutTextTest, QuotedTextIsCutInMessages) {
  const std::string op = "op A \"korax.a\" {\n";
  // A name that ends in '_', its message quoting the class and the name it gives.
  const std::string reserved = kLongClass + "_";
  const std::string words = "x." + kLong;
  const std::string utf8 = "korax." + std::string(93, 'a') + "\xc3\xa9" + kLong;
  const std::pair<std::string, std::string> cases[] = {
      {"op " + reserved + " \"korax.a\" {\n  format dict\n}\n",
       "defs.ops:2:1: error: '" + cut(reserved) +
           "': the class name gives the reserved "
           "identifier '" +
           cut(reserved + "_desc") + "'\n"},
      {op + "  " + kLong + "\n  format dict\n}\n",
       "defs.ops:3:3: error: unknown statement '" + cut(kLong) + "'" + kStatementList + "\n"},
      {op + "  attr x : " + kLong + " required constraint i32\n  format dict\n}\n",
       "defs.ops:3:12: error: unknown storage kind '" + cut(kLong) +
           "' (expected i32, i16, i1, flag, enum, array, range or untyped)\n"},
      {op + "  format dict " + words + "\n}\n",
       "defs.ops:3:15: error: '" + cut(words) + "' cannot be a keyword of a format\n"},
      {op + "  format dict \"" + words + "\"\n}\n",
       "defs.ops:3:15: error: '" + cut(words) + "' is neither punctuation nor a keyword\n"},
      {op + "  operand p : local ptr 1" + std::string(70000, '0') + " \"p\"\n  format $p dict\n}\n",
       "defs.ops:3:25: error: local ptr " + cut("1" + std::string(70000, '0')) +
           " has an address space past 32 bits\n"},
      {op + "  pure " + kLong + "\n  format dict\n}\n",
       "defs.ops:3:8: error: expected end of line, found '" + cut(kLong) + "'\n"},
      // The cut leaves out whole the character it would split: 'é' is bytes 100 and 101.
      {"op A \"" + utf8 + "\" {\n  format dict\n}\n",
       "defs.ops:2:6: error: 'A': the operation name \"" + cut(utf8, 99) +
           "\" is not one bare identifier of the IR text (letters, digits, '_', '$' and '.'), so "
           "its custom form would not read back\n"},
      {"op A \"korax.a b" + kLong + "\" {\n  format dict\n}\n",
       "defs.ops:2:6: error: 'A': the operation name \"" + cut("korax.a b" + kLong) +
           "\" is not one bare identifier of the IR text (letters, digits, '_', '$' and '.'), so "
           "its custom form would not read back\n"},
      // In a note, and through a use: the shape's name.
      {"shape S" + kLong + " {\n  x\n}\nop A \"korax.a\" : S" + kLong + "\n",
       "defs.ops:3:3: error: unknown statement 'x'" + kStatementList +
           "\n"
           "defs.ops:5:18: note: in shape '" +
           cut("S" + kLong) + "' used here\n"},
      {"op A \"korax.a\" : S" + kLong + "\n",
       "defs.ops:2:18: error: unknown shape '" + cut("S" + kLong) + "'\n"},
      // Sound neighbours: 100 bytes are quoted whole, and so is a file's name.
      {op + "  " + kLong.substr(0, 100) + "\n  format dict\n}\n",
       "defs.ops:3:3: error: unknown statement '" + kLong.substr(0, 100) + "'" + kStatementList +
           "\n"},
      {"import " + kLong.substr(0, 150) + "\n",
       "defs.ops:2:8: error: cannot open the file of shapes '" + kLong.substr(0, 150) +
           ".ops': No such file or directory\n"},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(diagnose("family T\n" + text), expected) << text.substr(0, 200);
}

// The vocabulary rows' messages cut what they quote the same way.
TEST(CutTextTest, TheRowsCutQuotedText) {
  const std::string name = "EZ" + kLong;
  Vocabulary v;
  Diagnostics diags;
  parseVocabularyText("type 1 a : " + kLong + " i32\nenum " + name +
                          " ez plain \"z\" {\n  a = 1\n}\nenum Zq zq plain \"z\" {\n  a = 1\n}\n",
                      "rows.ops", v, diags);
  EXPECT_EQ(diags.text(), "rows.ops:1:12: error: unknown type shape '" + cut(kLong) +
                              "'\n"
                              "rows.ops:2:6: error: the enumeration's C++ name '" +
                              cut(name) +
                              "' is a name the C and C++ libraries may define as a macro\n");
  EXPECT_NE(v.findEnum("Zq"), nullptr);
}

} // namespace

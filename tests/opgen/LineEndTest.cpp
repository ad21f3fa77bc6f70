// Line ends of CR LF, as a checkout on some systems writes the files: a definition file and the
// vocabulary rows read as their LF form does, with the same places in their messages and the
// same code written from them. A CR that no LF follows keeps its meaning.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EmitDecls.h"
#include "EmitFamily.h"
#include "EmitMembers.h"
#include "NameRules.h"
#include "OpGenSupport.h"
#include "Parser.h"
#include "Registry.h"
#include "VocabularyEmitter.h"
#include "VocabularyParser.h"

namespace {

using namespace opgen;

std::string withCrLf(const std::string &text) {
  std::string out;
  for (char c : text)
    out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// What the generator writes for a family, its four files in one text.
std::string written(const Family &f) {
  return emitPublicHeader(f) + emitDeclarations(f) + emitFamilySource(f) + emitDefinitions(f);
}

// Each text reads with its LF line ends and with CR LF alike: the same messages, and when there
// are none the same code. The table holds what CR LF broke (a `\` before CR LF in a shape's
// arguments and a builder's parameters, a description written into the header) beside messages
// whose places must not move. A case may also give a file of shapes, Shapes.ops, that its family
// imports; it is written with the same line ends.
class LineEndTest : public DirectoryTest {};

TEST_F(LineEndTest, CrLfReadsAsLf) {
  struct Case {
    std::string shapes, text, expected;
  };
  const std::string shape = "shape S(X, Y) {\n  operand x : type i32\n  format $x @X : @Y\n}\n";
  const Case cases[] = {
      {"", "family T\n" + shape + "op A \"korax.a\" : S({dict}, \\\n      {type($x)})\n", ""},
      {"", "family T\n" + shape + "op A \"korax.a\" : S({dict \\\n  }, type($x))\n", ""},
      {"shape S(X, Y) {\n  operand x : type i32\n  format $x @X \\\n    : @Y\n}\n",
       "family T\nimport Shapes\nop A \"korax.a\" : S(dict, type($x))\n", ""},
      {"",
       "# The family.\n# Two lines.\nfamily T\nop A \"korax.a\" {\n  result r : type i32\n"
       "  builder (::vyra::Type r, \\\n           int n)\n  format dict : type($r)\n}\n",
       ""},
      {"", "family T\nop A \"korax.a\" {\n  format {\n    dict\n  }\n}\n", ""},
      // The places of errors: at the end of a line, after a joined line, inside an argument.
      {"", "family T\nop A \"korax.a\" {\n  pure \\\n  x\n  format dict\n}\n",
       "defs.ops:4:3: error: expected end of line, found 'x'\n"},
      {"", "family T\nop\n", "defs.ops:2:3: error: expected the operation's class name\n"},
      {"", "family T\nop A \"korax.a\n",
       "defs.ops:2:6: error: expected the operation's name as a quoted string\n"},
  };
  // Read as the file defs.ops in the directory, its messages with the directory left out.
  auto read = [&](const std::string &text, const std::string &shapes, Family &f) {
    if (!shapes.empty())
      write("Shapes.ops", shapes);
    Diagnostics diags;
    parseDefinitionText(text, (dir_ / "defs.ops").string(), dialectRows(), f, diags);
    std::string out = diags.text(), d = dir_.string() + "/";
    for (size_t at; (at = out.find(d)) != std::string::npos;)
      out.replace(at, d.size(), "");
    return out;
  };
  for (const Case &c : cases) {
    Family lf, crlf;
    EXPECT_EQ(read(c.text, c.shapes, lf), c.expected) << c.shapes << c.text;
    EXPECT_EQ(read(withCrLf(c.text), withCrLf(c.shapes), crlf), c.expected) << c.shapes << c.text;
    if (c.expected.empty()) {
      EXPECT_EQ(written(crlf), written(lf)) << c.shapes << c.text;
    }
  }
}

// A CR before anything but LF is what it was: a blank between tokens, a byte of a string or a
// comment that the C++ written from it refuses, no line end after a `\`.
TEST_F(LineEndTest, ACarriageReturnWithoutLineFeedKeepsItsMeaning) {
  const std::pair<std::string, std::string> cases[] = {
      {"family T\nop A \"korax.a\" {\n  operand x : type i32\r\n  format $x dict\r\r\n}\n",
       "defs.ops:2:1: error: 'A': operand 'x' needs exactly one type in the format, it has 0\n"},
      {"family T\nop A \"korax.a\" {\r  format dict\r}\n", ""},
      {"family T\nop A \"korax.a\rb\" {\n  format dict\n}\n",
       "defs.ops:2:1: error: 'A': the operation name holds a carriage return, which ends a line of "
       "C++\n"},
      {"# a\rb\n# c\r\r\nfamily T\n",
       "defs.ops:1:4: error: the family's description holds a carriage return, which ends a line "
       "of C++\n"
       "defs.ops:2:4: error: the family's description holds a carriage return, which ends a line "
       "of C++\n"},
      {"family T\nshape S(X) {\n  format @X\n}\nop A \"korax.a\" : S(dict \\\r x)\n",
       "defs.ops:5:25: error: unexpected character '\\'\n"
       "defs.ops:5:18: note: in shape 'S' used here\n"},
  };
  for (const auto &[text, expected] : cases)
    EXPECT_EQ(diagnose(text), expected) << text;
}

// The tree's own files, the rows and the shared shapes among them, written with CR LF into a
// directory of their own (the shapes beside the families that import them): accepted, and
// written into the same code as the files themselves.
class TreeWithCrLfTest : public DirectoryTest {};

TEST_F(TreeWithCrLfTest, TheTreesFilesWithCrLfGenerateTheSameCode) {
  namespace fs = std::filesystem;
  const std::string rowsPath = KORAX_VOCABULARY_ROWS;
  std::string rowsText;
  ASSERT_TRUE(readFile(rowsPath, rowsText));
  Vocabulary rows, rowsCrLf;
  Diagnostics rowsDiags;
  EXPECT_TRUE(parseVocabularyText(withCrLf(rowsText), "Vocabulary.ops", rowsCrLf, rowsDiags));
  EXPECT_EQ(rowsDiags.text(), "");
  EXPECT_EQ(emitVocabulary(rowsCrLf), emitVocabulary(dialectRows()));

  std::vector<std::string> paths;
  for (const char *dir : {KORAX_OPS_DIR, KORAX_SOURCE_DIR "/tests/dialect"})
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
      if (e.path().extension() == ".ops")
        paths.push_back(e.path().string());
  for (const std::string &p : paths) {
    std::string text;
    ASSERT_TRUE(readFile(p, text)) << p;
    write(fs::path(p).filename().string(), withCrLf(text));
  }
  ASSERT_GT(paths.size(), 3u);
  std::vector<Family> families, lfFamilies;
  for (const std::string &p : paths) {
    Family lf, crlf;
    Diagnostics lfDiags, crlfDiags;
    parseDefinitionFile(p, dialectRows(), lf, lfDiags);
    parseDefinitionFile((dir_ / fs::path(p).filename()).string(), dialectRows(), crlf, crlfDiags);
    EXPECT_EQ(lfDiags.text(), "") << p;
    EXPECT_EQ(crlfDiags.text(), "") << p;
    EXPECT_EQ(crlf.ops.size(), lf.ops.size()) << p;
    if (!lf.name.empty()) {
      EXPECT_EQ(written(crlf), written(lf)) << p;
      families.push_back(std::move(crlf));
      lfFamilies.push_back(std::move(lf));
    }
  }
  Diagnostics names;
  EXPECT_TRUE(checkAdaptorNames(families, names));
  EXPECT_EQ(names.text(), "");
  EXPECT_EQ(emitRegistry(families), emitRegistry(lfFamilies));
  EXPECT_EQ(emitIncludes(families), emitIncludes(lfFamilies));
}

} // namespace

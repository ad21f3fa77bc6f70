// What the generator's tests share: the dialect's vocabulary rows, which definitions are read
// against, the families of a directory's definition files, and a directory of a test's own for
// the files it writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BodyParser.h"
#include "Parser.h"
#include "VocabularyParser.h"

namespace opgen {

// The rows of lib/dialect/Vocabulary.ops, read once. When they cannot be read, the rows are
// empty and every test that asks for them fails, once, with the rows' diagnostics (rather than
// later, with the definitions it reads naming unknown constraints).
inline const Vocabulary &dialectRows() {
  static Diagnostics diags;
  static const Vocabulary rows = [] {
    Vocabulary v;
    if (!parseVocabularyFile(KORAX_VOCABULARY_ROWS, v, diags))
      v = Vocabulary();
    return v;
  }();
  static const ::testing::TestInfo *failed = nullptr;
  const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (diags.errorCount() && test != failed) {
    failed = test;
    ADD_FAILURE() << "the vocabulary rows cannot be read:\n" << diags.text();
  }
  return rows;
}

// What follows "unknown statement 'W'" when no statement is near W: the statements of the
// reader's table, which its dispatch reads too.
inline const std::string kStatementList = [] {
  std::string out = "; the statements are:";
  for (const std::string &s : BodyParser::statementNames())
    out += (out.back() == ':' ? " " : ", ") + s;
  return out;
}();

// Reads a definition text as the file "defs.ops" against the dialect's rows; returns the
// diagnostics ("" when there are none).
inline std::string readDefinitions(const std::string &text, Family &family) {
  Diagnostics diags;
  parseDefinitionText(text, "defs.ops", dialectRows(), family, diags);
  return diags.text();
}

// Reads vocabulary rows `text` as the file "rows.ops" into `vocab`; returns the diagnostics
// ("" when there are none).
inline std::string readRows(const std::string &text, Vocabulary &vocab) {
  Diagnostics diags;
  parseVocabularyText(text, "rows.ops", vocab, diags);
  return diags.text();
}
inline std::string readRows(const std::string &text) {
  Vocabulary vocab;
  return readRows(text, vocab);
}

// The diagnostics of a definition text whose family is not looked at.
inline std::string diagnose(const std::string &text) {
  Family family;
  return readDefinitions(text, family);
}

// The families of the definition files in `dir`, each read against the dialect's rows (the
// shapes' file defines none).
inline std::vector<Family> familiesIn(const std::string &dir) {
  std::vector<Family> families;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ops" || entry.path().stem() == "Shapes")
      continue;
    Family f;
    Diagnostics diags;
    EXPECT_TRUE(parseDefinitionFile(entry.path().string(), dialectRows(), f, diags))
        << diags.text();
    families.push_back(std::move(f));
  }
  EXPECT_FALSE(families.empty());
  return families;
}
inline std::vector<Family> dialectFamilies() { return familiesIn(KORAX_OPS_DIR); }

// A test that writes files into a directory of its own, named after the test and the process (so
// that two builds running the tests at once do not share it) and removed after it.
class DirectoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("opgen-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
            std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Writes the file `name` into the directory; its path.
  std::string write(const std::string &name, const std::string &text) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::filesystem::path dir_;
};

} // namespace opgen

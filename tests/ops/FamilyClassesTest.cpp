// familyMismatch, which every family's test counts its classes with, on a header of its own:
// each way that the expected names can differ from what the family declares is named, so that
// an operation added to the wrong family's file fails that family's test.
#include "FamilyClasses.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "korax/KORAXDialect.h"

namespace korax_test {
namespace {

TEST(FamilyClasses, NamesEachDifference) {
  // Two classes that the dialect registers, as a generated header opens their sections.
  // The folder is the process's own, so that two builds running the tests at once share none.
  std::string dir = ::testing::TempDir() + "/family-classes-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/ProbeOps.h.inc") << "// KxOne: \"korax.sdot4\"\nclass KxOne;\n"
                                         << "// KxTwo: \"korax.udot4\"\nclass KxTwo;\n";
  struct Case {
    std::vector<std::string> expected;
    bool registered; // whether the context has the dialect
    std::string mismatch;
  } cases[] = {
      {{"korax.udot4", "korax.sdot4"}, true, ""},
      {{"korax.sdot4"}, true, "declared by the family, not expected: korax.udot4\n"},
      {{"korax.sdot4", "korax.udot4", "korax.sdot8"},
       true,
       "expected, not declared by the family: korax.sdot8\n"},
      // Another family's operation in place of one of the family's own.
      {{"korax.sdot8", "korax.udot4"},
       true,
       "declared by the family, not expected: korax.sdot4\n"
       "expected, not declared by the family: korax.sdot8\n"},
      {{"korax.sdot4", "korax.udot4"},
       false,
       "declared by the family, not registered: korax.sdot4, korax.udot4\n"},
  };
  for (const Case &c : cases) {
    vyra::VYRAContext ctx;
    if (c.registered)
      ctx.getOrLoadDialect<vyra::KORAX::KORAXDialect>();
    std::string names;
    for (const std::string &name : c.expected)
      names += name + " ";
    EXPECT_EQ(familyMismatch(ctx, "Probe", c.expected, dir), c.mismatch) << names;
  }
  vyra::VYRAContext ctx;
  EXPECT_EQ(familyMismatch(ctx, "Absent", {}, dir), "cannot read " + dir + "/AbsentOps.h.inc");
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace korax_test

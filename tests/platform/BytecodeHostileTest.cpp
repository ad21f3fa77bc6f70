// Bytecode built to get past the limits of the text form: chains of table entries nested past
// the text's nesting limit, shared entries whose printed text would explode, and entries the
// text parser refuses. Each file is generated here and small.
#include "BytecodeTestUtils.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Parser.h"

using namespace vyra;
using namespace bctest;

namespace {

using FB = FileBuilder;

// String indices of the files below.
enum : uint64_t { kOp, kArray, kInteger, kA, kTensor, kDictionary, kFunction, kK, kNumStrings };
std::string stringTable() {
  return FB::strings({"some.op", "builtin.array", "builtin.integer", "a", "builtin.tensor",
                      "builtin.dictionary", "builtin.function", "k"});
}

// The type table: i32, then `n` entries each built over the one before.
std::string typeChain(uint64_t kind, int n) {
  std::string entries = FB::varints({kInteger, 32 << 2});
  for (int i = 0; i < n; ++i) {
    uint64_t prev = static_cast<uint64_t>(i);
    entries += kind == kTensor ? FB::varints({kTensor, 1, 4, prev})    // tensor<2x PREV>
                               : FB::varints({kFunction, 1, prev, 0}); // (PREV) -> ()
  }
  return FB::table(static_cast<uint64_t>(n) + 1, entries);
}

// The attribute table: `0 : i32`, then `n` entries each over the one before, `width` times.
std::string attrChain(uint64_t kind, int n, int width = 1) {
  std::string entries = FB::varints({kInteger, 0, 0});
  for (int i = 0; i < n; ++i) {
    uint64_t prevRef = static_cast<uint64_t>(i) + 1; // nullable reference
    entries += FB::varints({kind, static_cast<uint64_t>(width)});
    for (int w = 0; w < width; ++w)
      entries += kind == kArray ? FB::varints({prevRef}) : FB::varints({kK, prevRef});
  }
  return FB::table(static_cast<uint64_t>(n) + 1, entries);
}

// One "some.op" with the last type as its result type.
std::string withResultOfLastType(const std::string &types, int n) {
  return FB::file({stringTable(), types, FB::varints({0}),
                   FB::varints({1, kOp, 2, 0, 1, static_cast<uint64_t>(n)})});
}
// One "some.op" with the last attribute as its attribute `a` (a dictionary entry after it).
std::string withAttrOfLast(const std::string &attrTable, int n) {
  // The table's count is its first byte(s): rebuild it with the dictionary appended.
  std::string entries = attrTable.substr(FB::varints({static_cast<uint64_t>(n) + 1}).size());
  entries += FB::varints({kDictionary, 1, kA, static_cast<uint64_t>(n) + 1});
  return FB::file({stringTable(), FB::table(1, FB::varints({kInteger, 32 << 2})),
                   FB::table(static_cast<uint64_t>(n) + 2, entries),
                   FB::varints({0, kOp, 4, 0, static_cast<uint64_t>(n) + 1})});
}

class BytecodeHostile : public BytecodeTestBase {
protected:
  // The file reads, and its text parses back and prints the same.
  void expectReadsAndPrintsBack(const std::string &bytes) {
    DiagnosticCollector diags(&ctx);
    OwningOpRef<ModuleOp> m = read(bytes);
    ASSERT_TRUE(m) << diags.joined();
    std::string text;
    zelk::raw_string_ostream os(text);
    m.get()->print(os);
    OwningOpRef<ModuleOp> back = parseSourceString(text, &ctx);
    ASSERT_TRUE(back) << diags.joined();
    std::string again;
    zelk::raw_string_ostream os2(again);
    back.get()->print(os2);
    EXPECT_EQ(again, text);
  }
  void expectRefused(const std::string &bytes, const std::string &message) {
    DiagnosticCollector diags(&ctx);
    EXPECT_FALSE(read(bytes));
    ASSERT_EQ(diags.messages().size(), 1u) << diags.joined();
    EXPECT_EQ(diags.messages()[0], "error: " + message);
  }
};

TEST_F(BytecodeHostile, ChainsOfEntriesHoldTheTextNestingLimit) {
  const std::string tooDeep = "nesting too deep: more than 256 levels";
  struct Case {
    const char *name;
    std::function<std::string(int)> file;
    int deepest; // entries over the first one that still read
  } cases[] = {
      // i32 is one level, each tensor or function type one more.
      {"tensors", [](int n) { return withResultOfLastType(typeChain(kTensor, n), n); }, 255},
      {"functions", [](int n) { return withResultOfLastType(typeChain(kFunction, n), n); }, 255},
      // `0 : i32` is two levels; the attribute dictionary of the operation takes none in text.
      {"arrays", [](int n) { return withAttrOfLast(attrChain(kArray, n), n); }, 254},
      {"dictionaries", [](int n) { return withAttrOfLast(attrChain(kDictionary, n), n); }, 254},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expectReadsAndPrintsBack(c.file(c.deepest));
    for (int n : {c.deepest + 1, 70000}) {
      DiagnosticCollector diags(&ctx);
      EXPECT_FALSE(read(c.file(n)));
      ASSERT_EQ(diags.messages().size(), 1u) << diags.joined();
      EXPECT_EQ(diags.messages()[0], "error: " + tooDeep);
    }
  }
}

TEST_F(BytecodeHostile, SharedEntriesMayNotExpandTooMuch) {
  // Each array holds the one before twice: its text doubles with every level.
  expectReadsAndPrintsBack(withAttrOfLast(attrChain(kArray, 12, 2), 12));
  for (int levels : {20, 64})
    expectRefused(withAttrOfLast(attrChain(kArray, levels, 2), levels),
                  "shared attributes and types expand too much: the operations refer to more "
                  "than 1048576 of them");
}

TEST_F(BytecodeHostile, EntriesTheTextRefusesAreRefused) {
  struct Case {
    const char *name;
    std::string bytes;
    const char *message;
  } cases[] = {
      {"VectorOfPointers",
       FB::file({FB::strings({"zelk.ptr", "!zelk.ptr", "builtin.vector"}),
                 FB::table(2, FB::varints({0, 1}) + FB::varints({2, 1, 2, 0, 0})), FB::varints({0}),
                 ""}),
       "vector elements must be integer, index or floating-point types, but found !zelk.ptr"},
      {"LocationAsValue",
       FB::file({FB::strings({"builtin.unknown_loc", "builtin.array"}), FB::varints({0}),
                 FB::table(2, FB::varints({0}) + FB::varints({1, 1, 1})), ""}),
       "attribute index 0 names a location, which is not an attribute value"},
      {"DictionaryKeyEmpty",
       FB::file({FB::strings({"builtin.dictionary", "", "builtin.unit"}), FB::varints({0}),
                 FB::table(2, FB::varints({2}) + FB::varints({0, 1, 1, 1})), ""}),
       "dictionary entry with an empty name"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    expectRefused(c.bytes, c.message);
  }
}

} // namespace

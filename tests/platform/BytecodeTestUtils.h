// Shared pieces of the bytecode tests: a context with the dialects loaded, write/read helpers,
// a structural comparison of two operation trees, and a small encoder for hand-made files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "BytecodeTestDialect.h"
#include "TestDialect.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/ZELK/ZELKDialect.h"

namespace bctest {

// Supports tests that build IR, write it to bytes, read it back and compare the two trees. The
// fixture owns one context and reads into that same context, so uniqued types, attributes and
// locations can be compared by handle. Operands cannot be compared that way, so both trees are
// numbered first and operands are matched by number. FileBuilder bypasses the writer: its helpers
// return byte strings that are nested into tables and sections, and then joined into a whole file.
inline std::string str(vyra::Attribute a) {
  std::string s;
  zelk::raw_string_ostream os(s);
  os << a;
  return s;
}
inline std::string str(vyra::Type t) {
  std::string s;
  zelk::raw_string_ostream os(s);
  os << t;
  return s;
}

class BytecodeTestBase : public ::testing::Test {
public: // the case tables build IR through the fixture
  // Loads the strict dialect, so writing loose properties takes a separate context. Unregistered
  // dialects are allowed for the sake of generic(). Later operations are appended to the module
  // body in creation order, unless a test moves the builder.
  BytecodeTestBase() : builder(&ctx) {
    ctx.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
    ctx.getOrLoadDialect<BytecodeTestDialect>();
    ctx.getOrLoadDialect<vyra::test::TestDialect>();
    ctx.allowUnregisteredDialects();
    module = vyra::ModuleOp::create(vyra::UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.get().getBody());
  }

  vyra::Location loc(unsigned line = 1, unsigned col = 1, zelk::StringRef file = "in.kir") {
    return vyra::FileLineColLoc::get(&ctx, file, line, col);
  }

  // An unregistered operation with the given pieces.
  vyra::Operation *generic(zelk::StringRef name, vyra::TypeRange results = {},
                           vyra::ValueRange operands = {},
                           zelk::ArrayRef<vyra::NamedAttribute> attrs = {}, unsigned numRegions = 0,
                           vyra::Attribute props = {}) {
    vyra::OperationState state(loc(), name);
    state.addTypes(results);
    state.addOperands(operands);
    state.addAttributes(attrs);
    // The regions start out empty; the caller adds blocks and arguments.
    for (unsigned i = 0; i < numRegions; ++i)
      state.addRegion();
    // An unregistered operation has no Properties struct, so its properties are handed over as a
    // plain attribute, null by default.
    state.propertiesAttr = props;
    return builder.create(state);
  }

  std::string write(vyra::Operation *op) {
    std::string bytes;
    zelk::raw_string_ostream os(bytes);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function returning a string. After a failure the test goes on with whatever bytes were
    // produced.
    EXPECT_TRUE(zelk::succeeded(vyra::writeBytecodeToFile(op, os)));
    return bytes;
  }
  vyra::OwningOpRef<vyra::ModuleOp> read(const std::string &bytes) {
    return vyra::readBytecodeFile(bytes, &ctx);
  }

  // Declaration order matters: the builder is constructed from ctx, and members are destroyed in
  // reverse, so the module goes before the context that its types and attributes live in.
  vyra::VYRAContext ctx;
  vyra::OpBuilder builder;
  vyra::OwningOpRef<vyra::ModuleOp> module;
};

// Numbers values in definition order (results, then block arguments and nested operations).
inline void numberValues(vyra::Operation *op, std::unordered_map<const void *, size_t> &ids) {
  // The map's size serves as the next free number. An operation with two results and a block with
  // one argument gives 0 and 1 to the results, 2 to the argument, and 3 onwards to nested results.
  for (unsigned i = 0; i < op->getNumResults(); ++i)
    ids.emplace(op->getResult(i).getAsOpaquePointer(), ids.size());
  for (vyra::Region &region : op->getRegions())
    for (auto &block : region) {
      for (unsigned i = 0; i < block->getNumArguments(); ++i)
        ids.emplace(block->getArgument(i).getAsOpaquePointer(), ids.size());
      for (vyra::Operation &nested : *block)
        numberValues(&nested, ids);
    }
}

// Compares one pair of operations, then recurses into their regions. ASSERT guards what later
// steps index or iterate by; EXPECT lets the remaining checks run. A failed ASSERT leaves only the
// current call, so the caller continues with the next sibling.
inline void expectSameOp(vyra::Operation *a, vyra::Operation *b,
                         std::unordered_map<const void *, size_t> &idsA,
                         std::unordered_map<const void *, size_t> &idsB) {
  std::string name = a->getName().getStringRef().str();
  // Traces nest with the recursion, so a failure lists the enclosing operation names as well.
  SCOPED_TRACE(name);
  ASSERT_EQ(name, b->getName().getStringRef().str());
  EXPECT_TRUE(a->getLoc() == b->getLoc());
  // Discardable attributes and properties are checked separately, so an attribute that moved from
  // one to the other counts as a difference.
  EXPECT_TRUE(a->getDiscardableAttrDictionary() == b->getDiscardableAttrDictionary())
      << str(a->getDiscardableAttrDictionary()) << " vs " << str(b->getDiscardableAttrDictionary());
  EXPECT_TRUE(a->getPropertiesAsAttribute() == b->getPropertiesAsAttribute())
      << str(a->getPropertiesAsAttribute()) << " vs " << str(b->getPropertiesAsAttribute());
  ASSERT_EQ(a->getNumResults(), b->getNumResults());
  for (unsigned i = 0; i < a->getNumResults(); ++i)
    EXPECT_TRUE(a->getResult(i).getType() == b->getResult(i).getType());
  ASSERT_EQ(a->getNumOperands(), b->getNumOperands());
  for (unsigned i = 0; i < a->getNumOperands(); ++i) {
    ASSERT_TRUE(b->getOperand(i));
    // at() throws for a value that was not numbered, so operands must be defined inside the
    // compared tree.
    EXPECT_EQ(idsA.at(a->getOperand(i).getAsOpaquePointer()),
              idsB.at(b->getOperand(i).getAsOpaquePointer()))
        << "operand #" << i;
  }
  ASSERT_EQ(a->getNumRegions(), b->getNumRegions());
  for (unsigned r = 0; r < a->getNumRegions(); ++r) {
    vyra::Region &ra = a->getRegion(r), &rb = b->getRegion(r);
    ASSERT_EQ(ra.getNumBlocks(), rb.getNumBlocks());
    // The second iterator advances without an end check, which relies on the equal block counts
    // asserted above. The operation loop below relies on its own count in the same way.
    auto bb = rb.begin();
    for (auto &ba : ra) {
      vyra::Block &blockB = **bb++;
      ASSERT_EQ(ba->getNumArguments(), blockB.getNumArguments());
      for (unsigned i = 0; i < ba->getNumArguments(); ++i) {
        EXPECT_TRUE(ba->getArgument(i).getType() == blockB.getArgument(i).getType());
        EXPECT_TRUE(ba->getArgument(i).getLoc() == blockB.getArgument(i).getLoc());
      }
      ASSERT_EQ(ba->getNumOperations(), blockB.getNumOperations());
      auto ob = blockB.begin();
      for (vyra::Operation &oa : *ba) {
        expectSameOp(&oa, &*ob, idsA, idsB);
        ++ob;
      }
    }
  }
}

// Whether two operation trees are the same: names, locations, attributes, properties, types,
// operand references and region structure.
inline void expectSameIR(vyra::Operation *a, vyra::Operation *b) {
  std::unordered_map<const void *, size_t> idsA, idsB;
  // Both trees are numbered completely before the comparison, so an operand that refers to a value
  // defined later already has its number.
  numberValues(a, idsA);
  numberValues(b, idsB);
  expectSameOp(a, b, idsA, idsB);
}

// Builds files by hand, for inputs the writer never produces.
struct FileBuilder {
  // Writes seven bits per byte, lowest first, with the high bit set on all but the last byte. 300
  // becomes AC 02: its low bits 2C with 80 added, then 300 >> 7 = 2. Zero still takes one byte.
  static void varint(std::string &s, uint64_t v) {
    while (v >= 0x80) {
      s.push_back(static_cast<char>((v & 0x7f) | 0x80));
      v >>= 7;
    }
    s.push_back(static_cast<char>(v));
  }
  static std::string varints(std::initializer_list<uint64_t> vs) {
    std::string s;
    for (uint64_t v : vs)
      varint(s, v);
    return s;
  }
  // A table section: its count, then the entries.
  static std::string table(uint64_t count, const std::string &entries) {
    // The count is taken as given and not checked against the entries, so a test can make the two
    // disagree.
    std::string s;
    varint(s, count);
    return s + entries;
  }
  // Each entry is its byte length followed by its bytes, without a terminator: "ab" and "c" give
  // 02 02 61 62 01 63.
  static std::string strings(std::initializer_list<std::string> ss) {
    std::string entries;
    for (const std::string &s : ss) {
      varint(entries, s.size());
      entries += s;
    }
    return table(ss.size(), entries);
  }
  // The file: magic, version, then each section with its length.
  static std::string file(std::initializer_list<std::string> sections, uint64_t version = 1) {
    // Sections have no tags, so their order in the list is what tells them apart. Lengths come
    // from the actual strings. A single section holding an empty table gives 4B 52 58 42, version
    // 01, length 01, count 00.
    std::string s = "KRXB";
    varint(s, version);
    for (const std::string &section : sections) {
      varint(s, section.size());
      s += section;
    }
    return s;
  }
};

} // namespace bctest

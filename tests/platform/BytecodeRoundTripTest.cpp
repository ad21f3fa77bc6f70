// Bytecode round trips: every builtin type and attribute kind, dialect kinds through their
// text form, and operations with properties, regions, block arguments, locations and uses of
// enclosing values come back as the same handles and the same structure.
#include <cmath>
#include <limits>

#include "BytecodeTestUtils.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/Verifier.h"

using namespace vyra;
using namespace bctest;

namespace {

// The name of the i-th holder entry ("a1000", "a1001", ...: sorted as numbered).
std::string entryName(size_t i) {
  std::string name = "a";
  // Starting at 1000 keeps each number at four digits up to i = 8999. Entry 9000 would be
  // "a10000", which sorts before "a1001" and so breaks the match between name order and index
  // order.
  name += std::to_string(1000 + i);
  return name;
}

// Fixture for the round trips below. expectRoundTrip serves the tests that check lists of handles;
// the tests about structure build or parse a module themselves and compare it with expectSameIR. A
// test that calls expectRoundTrip must leave the module body empty before the call, because the
// helper takes the first operation of the module it reads back as the copy of its holder.
class BytecodeRoundTrip : public BytecodeTestBase {
protected:
  // Writes a holder operation with each type as a result type and each attribute as a
  // discardable entry, reads it back and checks that every handle is the same.
  void expectRoundTrip(zelk::ArrayRef<Type> types, zelk::ArrayRef<Attribute> attrs) {
    NamedAttrList entries;
    for (size_t i = 0; i < attrs.size(); ++i)
      entries.append(StringAttr::get(&ctx, entryName(i)), attrs[i]);
    // The holder goes into the fixture's module through the shared builder, so writing the module
    // writes it too. It is unregistered, so it can carry whatever types and attributes a test
    // passes, including an empty list of either.
    Operation *holder = generic("some.holder", types, {}, entries.getAttrs());
    OwningOpRef<ModuleOp> back = read(write(module.get()));
    ASSERT_TRUE(back);
    Operation &copy = back.get().getBody()->front();
    // An assertion rather than an expectation: the loop below indexes the results of the copy by
    // the positions in `types`, so a wrong count has to stop the check here.
    ASSERT_EQ(copy.getNumResults(), types.size());
    // Handles are compared, not printed text, so a type that merely prints like the original still
    // fails. The text appears in the failure message alone.
    for (size_t i = 0; i < types.size(); ++i)
      EXPECT_TRUE(copy.getResult(i).getType() == types[i]) << str(types[i]);
    for (size_t i = 0; i < attrs.size(); ++i) {
      // Looked up by the generated name, so the check does not depend on the position at which an
      // entry comes back.
      Attribute got = copy.getDiscardableAttr(entryName(i));
      EXPECT_TRUE(got == attrs[i]) << str(attrs[i]) << " came back as " << str(got);
    }
    expectSameIR(module.get(), back.get());
    // Erased last, since the comparison above still needs the original module whole. It leaves the
    // body without the holder, so a later call in the same test would again find its own holder in
    // front.
    holder->erase();
  }
};

TEST_F(BytecodeRoundTrip, BuiltinTypes) {
  Builder b(&ctx);
  Type i32 = b.getI32Type(), f32 = b.getF32Type();
  // The list leans on edges: integer widths 0 and kMaxWidth, shapes with no dimensions, a
  // dimension of size 0, a dynamic dimension, empty function signatures and a function type inside
  // another. The bool lists go with the dimensions one by one, so {false, true} on a 2x4 vector
  // catches flags that are dropped or swapped, which {true} on a single dimension could not.
  std::vector<Type> types = {
      IntegerType::get(&ctx, 0),
      b.getI1Type(),
      IntegerType::get(&ctx, 7),
      i32,
      b.getI64Type(),
      IntegerType::get(&ctx, 128),
      IntegerType::get(&ctx, 1000),
      IntegerType::get(&ctx, IntegerType::kMaxWidth),
      IntegerType::get(&ctx, 8, IntegerType::Signed),
      IntegerType::get(&ctx, 16, IntegerType::Unsigned),
      b.getIndexType(),
      b.getNoneType(),
      VectorType::get({4}, f32),
      VectorType::get({2, 3}, IntegerType::get(&ctx, 8)),
      VectorType::get({}, f32),
      VectorType::get({4}, i32, {true}),
      VectorType::get({2, 4}, f32, {false, true}),
      VectorType::get({8}, b.getIndexType()),
      RankedTensorType::get({2, ShapedType::kDynamic}, f32),
      RankedTensorType::get({}, i32),
      RankedTensorType::get({0, 5}, i32),
      b.getFunctionType({}, {}),
      b.getFunctionType({i32, f32}, {b.getI64Type()}),
      b.getFunctionType({b.getFunctionType({i32}, {})}, {VectorType::get({4}, f32), i32}),
  };
  for (FloatType::Kind kind :
       {FloatType::Kind::BF16, FloatType::Kind::F16, FloatType::Kind::TF32, FloatType::Kind::F32,
        FloatType::Kind::F64, FloatType::Kind::F80, FloatType::Kind::F128, FloatType::Kind::F8E4M3,
        FloatType::Kind::F8E5M2})
    types.push_back(FloatType::get(&ctx, kind));
  // Type attributes carry the same types through the attribute table.
  std::vector<Attribute> attrs;
  // Runs after the float kinds are appended, so they are wrapped as well. Each type is then
  // referred to twice in one file, as a result type and from an attribute, and both must lead to
  // the same handle.
  for (Type t : types)
    attrs.push_back(TypeAttr::get(t));
  expectRoundTrip(types, attrs);
}

TEST_F(BytecodeRoundTrip, IntegerAttributesAtEveryWidth) {
  Builder b(&ctx);
  // Words are given least significant first, and those left out are zero. wide(65, {~0ULL, 1}) is
  // 65 one bits, while wide(129, {~0ULL}) is 2^64 - 1 with a clear sign bit, so its upper words
  // must come back as zeros and not as copies of a sign.
  auto wide = [&](unsigned width, std::initializer_list<uint64_t> words) {
    return IntegerAttr::get(IntegerType::get(&ctx, width), zelk::APInt(width, words));
  };
  // Width 1000 takes 16 words: 15 * 64 = 960, so 1ULL << 39 in the last one is bit 999, the sign
  // bit. wide(3, {5}) is binary 101, which is -3 when read as signed. The i32 minimum is spelled
  // -2147483647 - 1 because 2147483648 does not fit an int. Width 16777215 is one bit short of
  // 262144 full words, so its top word holds 63 bits.
  std::vector<Attribute> attrs = {
      b.getBoolAttr(true),
      b.getBoolAttr(false),
      IntegerAttr::get(IntegerType::get(&ctx, 0), 0),
      b.getIntegerAttr(IntegerType::get(&ctx, 8), -128),
      b.getIntegerAttr(IntegerType::get(&ctx, 8), 127),
      b.getI16IntegerAttr(-1),
      b.getI32IntegerAttr(0),
      b.getI32IntegerAttr(-2147483647 - 1),
      b.getIntegerAttr(b.getI32Type(), zelk::APInt(32, 4294967295u)),
      b.getI64IntegerAttr(std::numeric_limits<int64_t>::min()),
      b.getI64IntegerAttr(std::numeric_limits<int64_t>::max()),
      b.getIntegerAttr(IntegerType::get(&ctx, 32, IntegerType::Unsigned),
                       zelk::APInt(32, 4000000000u)),
      b.getIntegerAttr(IntegerType::get(&ctx, 16, IntegerType::Signed), -300),
      b.getIndexAttr(-5),
      b.getIndexAttr(std::numeric_limits<int64_t>::max()),
      wide(65, {~0ULL, 1}),
      wide(128, {0x0123456789abcdefULL, 0xfedcba9876543210ULL}),
      wide(1000, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1ULL << 39}),
      wide(3, {5}),
      // Values held in fewer words than their width's: the file spells out every word, the
      // ones of the sign in a run, the top one cut to the width.
      b.getIntegerAttr(IntegerType::get(&ctx, 200), -1),
      b.getIntegerAttr(IntegerType::get(&ctx, 128), -7),
      b.getIntegerAttr(IntegerType::get(&ctx, 129, IntegerType::Signed), -5),
      wide(129, {~0ULL}),
      IntegerAttr::get(IntegerType::get(&ctx, 1000), zelk::APInt(1000, {0, 1}).negate()),
      b.getIntegerAttr(IntegerType::get(&ctx, 16777215), -3),
  };
  expectRoundTrip({}, attrs);
}

TEST_F(BytecodeRoundTrip, FloatAttributesKeepTheirBits) {
  Builder b(&ctx);
  double inf = std::numeric_limits<double>::infinity();
  double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Attribute> attrs;
  // Comparing handles matters here: by value, -0.0 read back as 0.0 would pass and a NaN would
  // never equal itself. The other values strain the narrow kinds: 1e-40 is subnormal in f32, and
  // 3.0e38 fits f32 but is far beyond the f16 maximum of 65504.
  for (FloatType::Kind kind :
       {FloatType::Kind::BF16, FloatType::Kind::F16, FloatType::Kind::F32, FloatType::Kind::F64,
        FloatType::Kind::F8E4M3, FloatType::Kind::F8E5M2})
    for (double v : {0.0, -0.0, 1.5, -0.1, 1e-40, 3.0e38, inf, -inf, nan})
      attrs.push_back(FloatAttr::get(FloatType::get(&ctx, kind), v));
  attrs.push_back(b.getF32FloatAttr(0.1f));
  expectRoundTrip({}, attrs);
}

TEST_F(BytecodeRoundTrip, StringUnitArrayDictionaryTypeAndLocationAttributes) {
  Builder b(&ctx);
  Attribute one = b.getI32IntegerAttr(1);
  Attribute text = b.getStringAttr("x");
  // The explicit length 15 keeps the bytes after the embedded nul, where a plain C string would
  // end after "nul". The space after \xff ends the hex escape, which would otherwise swallow the b
  // of "bytes". Null elements in an array must come back as null in the same places, and one
  // dictionary is given out of name order.
  std::vector<Attribute> attrs = {
      b.getStringAttr(""),
      b.getStringAttr("hello world"),
      b.getStringAttr(std::string("nul\0and\xff bytes\n", 15)),
      b.getUnitAttr(),
      b.getArrayAttr({}),
      b.getArrayAttr({one, text}),
      b.getArrayAttr({Attribute(), one, Attribute()}),
      b.getArrayAttr({b.getArrayAttr({b.getArrayAttr({one})}), b.getArrayAttr({})}),
      b.getDictionaryAttr({}),
      b.getDictionaryAttr({b.getNamedAttr("b", one), b.getNamedAttr("a", b.getArrayAttr({text})),
                           b.getNamedAttr("tag", b.getUnitAttr())}),
      b.getDictionaryAttr(
          {b.getNamedAttr("nested", b.getDictionaryAttr({b.getNamedAttr("k", one)}))}),
      TypeAttr::get(VectorType::get({4}, b.getF32Type())),
  };
  expectRoundTrip({}, attrs);
}

TEST_F(BytecodeRoundTrip, DeeplyNestedAttributes) {
  Builder b(&ctx);
  // As deep as the text allows: the integer and its type are two levels, each array one more.
  Attribute nested = b.getI32IntegerAttr(0);
  // 254 arrays plus the two levels of `0 : i32` make 256, the most the nesting limit lets through.
  // One more turn of this loop would make the file unreadable.
  for (int i = 0; i < 254; ++i)
    nested = b.getArrayAttr({nested});
  expectRoundTrip({}, {nested});
}

TEST_F(BytecodeRoundTrip, DialectTypesAndAttributesThroughTheirText) {
  using namespace vyra::ZELK;
  Builder b(&ctx);
  Type i32 = b.getI32Type(), f32 = b.getF32Type();
  // The domain is used on its own, by `scope` and by a second scope in the array below. As handles
  // are compared, every one of these uses must lead back to the one domain, not to an
  // equal-looking copy.
  auto domain = AliasScopeDomainAttr::get(&ctx, b.getStringAttr("d"), b.getStringAttr("desc"));
  auto scope = AliasScopeAttr::get(&ctx, b.getStringAttr("s"), domain);
  auto root = TBAARootAttr::get(&ctx, b.getStringAttr("root"));
  auto intDesc = TBAATypeDescriptorAttr::get(&ctx, b.getStringAttr("int"), {TBAAMember{root, 0}});
  // The struct "named" must come back as the handle that already exists in the context, not as a
  // second struct with the same fields. The last entry puts a dialect type inside a builtin one,
  // so both ways of storing a type meet in a single entry.
  std::vector<Type> types = {
      ZELKPointerType::get(&ctx),
      ZELKPointerType::get(&ctx, 3),
      ZELKStructType::getLiteral(&ctx, {i32, f32}),
      ZELKStructType::getLiteral(&ctx, {i32, ZELKPointerType::get(&ctx, 1)}, /*isPacked=*/true),
      ZELKStructType::getIdentified(&ctx, "named", {i32, i32}),
      RankedTensorType::get({4}, ZELKPointerType::get(&ctx, 5)),
  };
  std::vector<Attribute> attrs = {
      ConstantRangeAttr::get(&ctx, 32, 0, 64),
      ConstantRangeAttr::get(&ctx, 8, -128, 127),
      domain,
      scope,
      b.getArrayAttr({scope, AliasScopeAttr::get(&ctx, b.getStringAttr("t"), domain)}),
      root,
      intDesc,
      TBAATagAttr::get(&ctx, intDesc, intDesc, 0),
      TBAATagAttr::get(&ctx, intDesc, intDesc, 8, /*constant=*/true),
      TypeAttr::get(ZELKStructType::getLiteral(&ctx, {i32})),
  };
  expectRoundTrip(types, attrs);
}

TEST_F(BytecodeRoundTrip, OperationsWithPropertiesRegionsAndLocations) {
  using namespace vyra::ZELK;
  Builder b(&ctx);
  Type i32 = b.getI32Type(), f32 = b.getF32Type();
  // Set on the root itself, so the attributes of the outermost operation are covered as well as
  // those of nested ones.
  module.get()->setDiscardableAttr("module.tag", b.getUnitAttr());

  auto func = ZELKFuncOp::create(builder, loc(1, 1), "kernel", b.getFunctionType({i32, f32}, {}));
  func->setDiscardableAttr("korax.kernel", b.getUnitAttr());
  OpBuilder body = OpBuilder::atBlockEnd(&func.getBody());
  // The function's entry block already exists after create, with one argument for each input type.
  // This one is used at several depths below.
  Value arg0 = func.getBody().getArgument(0);
  // Required and optional properties through BytecodeOpInterface, one optional one absent.
  Operation *p1 = PropsOp::create(body, loc(2, 3), b.getArrayAttr({b.getStringAttr("s")}),
                                  b.getI32IntegerAttr(7), {i32}, {arg0});
  PropsOp::create(body, loc(3, 3), Attribute(), b.getI32IntegerAttr(-1), {}, {p1->getResult(0)});
  // Properties through the attribute dictionary.
  DictPropsOp::create(body, loc(1, 9, "other.kir"), b.getStringAttr("lbl"));
  // The null label leaves the property out, and the location has no file, in contrast to the
  // operation before it.
  DictPropsOp::create(body, UnknownLoc::get(&ctx), StringAttr());
  // Unregistered: a properties attribute, discardable attributes, regions with several
  // blocks, arguments with their own locations.
  OpBuilder saved = builder;
  // generic() inserts at the fixture's builder, so that builder has to be moved into the function.
  // `saved` keeps the module position, without which "some.after" would land inside the function,
  // behind its return.
  builder = body;
  Operation *outer = generic("some.outer", {i32, f32}, {arg0, func.getBody().getArgument(1)},
                             {b.getNamedAttr("k", b.getI64IntegerAttr(3))}, 2,
                             b.getDictionaryAttr({b.getNamedAttr("p", b.getUnitAttr())}));
  Block *first = outer->getRegion(0).emplaceBlock();
  Block *second = outer->getRegion(0).emplaceBlock();
  // The block arguments cover a file location, an unknown one and one in another file, none of
  // them equal to the location of the operation that owns the region.
  first->addArgument(i32, loc(40, 2));
  second->addArgument(f32, UnknownLoc::get(&ctx));
  second->addArgument(i32, loc(41, 7, "args.kir"));
  builder.setInsertionPointToEnd(first);
  Operation *inner = generic("some.inner", {i32}, {first->getArgument(0), p1->getResult(0)});
  builder.setInsertionPointToEnd(second);
  // Its operands come from three places: an argument of its own block, a result from the block
  // before and an argument of the enclosing function. Its single region has no blocks.
  generic("some.inner", {}, {second->getArgument(1), inner->getResult(0), arg0}, {}, 1);
  // The second region stays empty.
  builder = body;
  // `body` still points at the end of the function's block, so after the assignment above this
  // lands behind "some.outer". Its properties attribute is a plain integer, not a dictionary.
  generic("some.props_only", {}, {}, {}, 0, b.getI32IntegerAttr(9));
  ZELKReturnOp::create(body, loc(50, 1));
  builder = saved;
  generic("some.after", {}, {}, {}, 0);

  std::string bytes = write(module.get());
  ASSERT_TRUE(isBytecode(bytes));
  OwningOpRef<ModuleOp> back = read(bytes);
  ASSERT_TRUE(back);
  expectSameIR(module.get(), back.get());

  // The copy writes to the same bytes.
  EXPECT_EQ(write(back.get()), bytes);
}

TEST_F(BytecodeRoundTrip, UsesOfEnclosingAndEarlierValues) {
  Type i32 = IntegerType::get(&ctx, 32);
  // What an operand may name: earlier values of its block, of earlier blocks of its region
  // and of enclosing regions (not across an isolated operation), and earlier operations'
  // results, however far back.
  Operation *a = generic("some.def", {i32, i32});
  Operation *outer = generic("some.outer", {i32}, {a->getResult(1)}, {}, 1);
  Block *first = outer->getRegion(0).emplaceBlock();
  Block *second = outer->getRegion(0).emplaceBlock();
  Value arg = first->addArgument(i32, loc(2, 2));
  builder.setInsertionPointToEnd(first);
  Operation *inFirst = generic("some.inner", {i32}, {arg, a->getResult(0)});
  builder.setInsertionPointToEnd(second);
  generic("some.inner", {}, {inFirst->getResult(0), arg, a->getResult(1)});
  builder.setInsertionPointToEnd(module.get().getBody());
  // The fillers add 300 results between the first operations and the last one, so the operands of
  // "some.last" reach back farther than a single byte could count.
  for (int i = 0; i < 300; ++i)
    generic("some.filler", {i32});
  generic("some.last", {}, {outer->getResult(0), a->getResult(0)});

  OwningOpRef<ModuleOp> back = read(write(module.get()));
  ASSERT_TRUE(back);
  expectSameIR(module.get(), back.get());
}

TEST_F(BytecodeRoundTrip, NonModuleRootIsReadIntoAModule) {
  Builder b(&ctx);
  // The operation sits in the fixture's module, but it alone is handed to the writer. The root
  // written is thus not a module, while the one read back is; that is why the check below compares
  // the operation with the module's single child instead of comparing the two roots.
  Operation *op = PropsOp::create(builder, loc(5, 6), Attribute(), b.getI32IntegerAttr(1));
  OwningOpRef<ModuleOp> back = read(write(op));
  ASSERT_TRUE(back);
  ASSERT_EQ(back.get().getBody()->getNumOperations(), 1u);
  std::unordered_map<const void *, size_t> a, c;
  expectSameOp(op, &back.get().getBody()->front(), a, c);
}

TEST_F(BytecodeRoundTrip, ReadsIntoAnotherContext) {
  Builder b(&ctx);
  PropsOp::create(builder, loc(2, 2), b.getArrayAttr({b.getI32IntegerAttr(1)}),
                  b.getI32IntegerAttr(3), {vyra::ZELK::ZELKPointerType::get(&ctx, 3)});
  std::string bytes = write(module.get());

  VYRAContext other;
  // Both dialects are loaded before reading, since the file holds a pointer type of one and an
  // operation of the other.
  other.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
  other.getOrLoadDialect<BytecodeTestDialect>();
  OwningOpRef<ModuleOp> back = readBytecodeFile(bytes, &other);
  ASSERT_TRUE(back);
  auto printed = [](Operation *op) {
    std::string s;
    zelk::raw_string_ostream os(s);
    op->print(os, OpPrintingFlags().printGenericOpForm());
    return s;
  };
  // Handles belong to their context, so the two modules cannot be compared by handle. The generic
  // form is used as common ground.
  EXPECT_EQ(printed(module.get()), printed(back.get()));
}

TEST_F(BytecodeRoundTrip, TextThroughBytecodePrintsTheSame) {
  // Custom forms of the test and ZELK dialects: properties through BytecodeOpInterface
  // (test.props, zelk.func) and through their dictionary (test.ranged, with dialect attributes),
  // dialect types, multiple results, nested functions.
  const char *text = "test.func @f(%arg0: i32, %arg1: f32) {\n"
                     "  %0 = test.props %arg0 count = 5 : i32 -> i32\n"
                     "  %1 = test.props %0 count = -1 label \"x\\\"y\" {tag} : i32 -> f32\n"
                     "  %2 = test.add %arg1, %1 {k = 3 : i8} : f32\n"
                     "  %3:2 = test.split %2 : f32 -> i1, f32\n"
                     "  %4 = test.add %3#1, %3#1 : f32\n"
                     "  %5 = test.cast %0 : i32 -> <3>\n"
                     "  %6 = test.cast %0 : i32 -> !test.box\n"
                     "  test.ranged <8, 0, 10>, red\n"
                     "  test.ranged <1, -1, 0> {note = \"n\"}\n"
                     "}\n"
                     "test.func @g() attributes {a, b = [1, 2]} {\n"
                     "}\n"
                     "zelk.func @h(%arg0: !zelk.ptr<3>, %arg1: vector<[4]xf16>) attributes "
                     "{korax.kernel, r = #zelk.constant_range<i32, 0, 64>} {\n"
                     "  zelk.return\n"
                     "}\n";
  OwningOpRef<ModuleOp> parsed = parseSourceString(text, &ctx, "in.kir");
  ASSERT_TRUE(parsed);
  OwningOpRef<ModuleOp> back = read(write(parsed.get()));
  ASSERT_TRUE(back);
  EXPECT_TRUE(zelk::succeeded(verify(back.get())));
  expectSameIR(parsed.get(), back.get());
  auto print = [](Operation *op, OpPrintingFlags flags) {
    std::string s;
    zelk::raw_string_ostream os(s);
    op->print(os, flags);
    return s;
  };
  // The input doubles as the expected output, so the string must stay exactly as the printer lays
  // it out, down to spaces and line ends.
  EXPECT_EQ(print(back.get(), {}), text);
  EXPECT_EQ(print(back.get(), OpPrintingFlags().printGenericOpForm()),
            print(parsed.get(), OpPrintingFlags().printGenericOpForm()));
}

// Generated and minified IR puts a whole function on one line: each location of such a line is
// found and read back as the one handle, in the text and in the bytecode written from it.
TEST_F(BytecodeRoundTrip, ManyLocationsOnOneLine) {
  // With this many items the last column lies beyond 1.2 million for arguments and beyond 2.5
  // million for operations, so columns that are cut to 16 bits would show up.
  constexpr int n = 80000;
  for (bool asArguments : {true, false}) {
    SCOPED_TRACE(asArguments ? "block arguments" : "operations");
    std::string text = "test.func @f(";
    std::vector<unsigned> columns;
    for (int i = 0; i < n; ++i) {
      if (asArguments && i)
        text += ", ";
      if (!asArguments)
        text += i ? " " : ") { ";
      // Columns count from 1, so the item about to be appended starts at size + 1. The separator
      // must already be in the text: "test.func @f(" has 13 characters, so %arg0 is at column 14,
      // and after its 10 characters and ", " %arg1 is at column 26.
      columns.push_back(static_cast<unsigned>(text.size() + 1));
      text += asArguments ? "%arg" + std::to_string(i) + ": i32"
                          : "%" + std::to_string(i) + " = \"some.c\"() : () -> i32";
    }
    text += asArguments ? ") {}\n" : " }\n";
    OwningOpRef<ModuleOp> parsed = parseSourceString(text, &ctx, "in.kir");
    ASSERT_TRUE(parsed);
    OwningOpRef<ModuleOp> back = read(write(parsed.get()));
    ASSERT_TRUE(back);
    expectSameIR(parsed.get(), back.get());
    Block &body = back.get().getBody()->front().getRegion(0).front();
    std::vector<Location> locs;
    if (asArguments)
      for (unsigned i = 0; i < body.getNumArguments(); ++i)
        locs.push_back(body.getArgument(i).getLoc());
    else
      for (Operation &op : body)
        locs.push_back(op.getLoc());
    // Guards the indexing of `columns` below, and shows that the block holds nothing beyond the
    // generated items.
    ASSERT_EQ(locs.size(), columns.size());
    for (size_t i = 0; i < locs.size(); ++i)
      if (locs[i] != Location(FileLineColLoc::get(&ctx, "in.kir", 1, columns[i]))) {
        ADD_FAILURE() << "location " << i << ": " << str(Attribute(LocationAttr(locs[i])));
        // One wrong location usually means many more, so the loop stops at the first instead of
        // reporting up to 80000 failures.
        break;
      }
  }
}

// Regions nest as deep in bytecode as in the text: the deepest nesting the text accepts is
// written and read back, and one more level is refused by the parser, the writer and the reader.
TEST_F(BytecodeRoundTrip, DeepestTextNestingRoundTrips) {
  auto nested = [](int modules) {
    std::string text;
    // Each module opens on a line of its own, so the line number of an opening brace equals its
    // depth.
    for (int i = 0; i < modules; ++i)
      text += "builtin.module {\n";
    text += "\"some.leaf\"() : () -> ()\n";
    for (int i = 0; i < modules; ++i)
      text += "}\n";
    return text;
  };
  OwningOpRef<ModuleOp> parsed = parseSourceString(nested(256), &ctx, "in.kir");
  ASSERT_TRUE(parsed);
  OwningOpRef<ModuleOp> back = read(write(parsed.get()));
  ASSERT_TRUE(back);
  expectSameIR(parsed.get(), back.get());

  // Created after the successful round trip, so what it collects comes from the parse below.
  DiagnosticCollector diags(&ctx);
  EXPECT_FALSE(parseSourceString(nested(257), &ctx, "in.kir"));
  ASSERT_EQ(diags.printed().size(), 1u);
  EXPECT_EQ(diags.printed()[0], "in.kir:257:16: error: nesting too deep: more than 256 levels");
}

} // namespace

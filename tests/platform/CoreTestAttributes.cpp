// Uniquing of types and attributes, integer attributes at their width, dictionaries, arrays and
// float rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "vyra/IR/Builders.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/VYRAContext.h"

using namespace vyra;

namespace {

TEST(CoreTypes, EqualParametersGiveOneHandle) {
  VYRAContext ctx;
  Builder b(&ctx);
  Type i32 = b.getI32Type(), f32 = b.getF32Type();
  EXPECT_EQ(IntegerType::get(&ctx, 32), i32);
  EXPECT_NE(IntegerType::get(&ctx, 32, IntegerType::Signed), i32);
  EXPECT_NE(IntegerType::get(&ctx, 32, IntegerType::Unsigned),
            IntegerType::get(&ctx, 32, IntegerType::Signed));
  EXPECT_EQ(FloatType::get(&ctx, FloatType::Kind::F32), f32);
  EXPECT_NE(b.getF16Type(), b.getBF16Type());
  EXPECT_EQ(VectorType::get({4}, f32), VectorType::get({4}, f32));
  EXPECT_NE(VectorType::get({4}, f32), VectorType::get({4}, f32, {true}));
  // All-false scalable flags are the same type as no flags.
  EXPECT_EQ(VectorType::get({2, 4}, f32, {false, false}), VectorType::get({2, 4}, f32));
  EXPECT_NE(VectorType::get({}, f32), VectorType::get({1}, f32));
  // One-dimensional vectors go through the context's small table: more of them than it has
  // slots, made twice, still give one type per element type and size and nothing else.
  std::vector<VectorType> made;
  for (Type element : {i32, f32})
    for (int64_t n = 1; n <= 2 * VYRAContext::kVectorTypeCacheSize; ++n)
      made.push_back(VectorType::get({n}, element));
  for (size_t i = 0; i < made.size(); ++i) {
    Type element = i < made.size() / 2 ? i32 : f32;
    int64_t n = static_cast<int64_t>(i % (made.size() / 2)) + 1;
    EXPECT_EQ(VectorType::get({n}, element), made[i]);
    EXPECT_EQ(made[i].getElementType(), element);
    EXPECT_EQ(made[i].getShape()[0], n);
  }
  // Function types go through another such table: the same types split differently between
  // inputs and results are other function types.
  std::vector<std::pair<VectorType, FunctionType>> fns;
  for (int64_t n = 1; n <= 2 * VYRAContext::kFunctionTypeCacheSize; ++n) {
    VectorType v = VectorType::get({n}, i32);
    fns.push_back({v, FunctionType::get(&ctx, {v}, {f32})});
    fns.push_back({v, FunctionType::get(&ctx, {}, {v, f32})});
  }
  for (size_t i = 0; i < fns.size(); ++i) {
    auto [v, made] = fns[i];
    FunctionType again =
        i % 2 ? FunctionType::get(&ctx, {}, {v, f32}) : FunctionType::get(&ctx, {v}, {f32});
    EXPECT_EQ(again, made);
    EXPECT_EQ(made.getNumInputs(), i % 2 ? 0u : 1u);
  }
  Type fn = b.getFunctionType({i32, f32}, {f32});
  EXPECT_EQ(b.getFunctionType({i32, f32}, {f32}), fn);
  // The split between inputs and results is part of the key.
  EXPECT_NE(b.getFunctionType({i32}, {f32, f32}), fn);
  EXPECT_NE(b.getFunctionType({i32, f32, f32}, {}), fn);
  EXPECT_EQ(RankedTensorType::get({2, ShapedType::kDynamic}, i32),
            RankedTensorType::get({2, ShapedType::kDynamic}, i32));
  // Another context makes other handles.
  VYRAContext other;
  EXPECT_NE(IntegerType::get(&other, 32), i32);
  EXPECT_EQ(IntegerType::get(&other, 32).getContext(), &other);
}

TEST(CoreTypes, ShapedAndFunctionViews) {
  VYRAContext ctx;
  Builder b(&ctx);
  VectorType v = VectorType::get({2, 3, 4}, b.getI8Type(), {false, true, false});
  ShapedType s(v);
  ASSERT_TRUE(s);
  EXPECT_EQ(s.getNumElements(), 24);
  EXPECT_EQ(s.getElementType(), b.getI8Type());
  EXPECT_TRUE(v.isScalable());
  EXPECT_EQ(ShapedType(VectorType::get({}, b.getF32Type())).getNumElements(), 1);
  EXPECT_FALSE(ShapedType(b.getF32Type()));
  EXPECT_FALSE(
      ShapedType(RankedTensorType::get({ShapedType::kDynamic}, b.getF32Type())).hasStaticShape());
  FunctionType fn = b.getFunctionType({b.getI32Type()}, {b.getF32Type(), b.getIndexType()});
  EXPECT_EQ(fn.getNumInputs(), 1u);
  EXPECT_EQ(fn.getResult(1), b.getIndexType());
  EXPECT_EQ(b.getF64Type().getIntOrFloatBitWidth(), 64u);
  EXPECT_EQ(FloatType::get(&ctx, FloatType::Kind::F8E4M3).getWidth(), 8u);
  EXPECT_EQ(b.getIndexType().getIntOrFloatBitWidth(), 0u);
  // bf16 has a class of its own over the float category.
  EXPECT_EQ(BFloat16Type::get(&ctx), b.getBF16Type());
  EXPECT_TRUE(isa<BFloat16Type>(b.getBF16Type()));
  EXPECT_FALSE(isa<BFloat16Type>(b.getF16Type()));
  EXPECT_FALSE(dyn_cast<BFloat16Type>(b.getI32Type()));
  EXPECT_TRUE(isa<FloatType>(BFloat16Type::get(&ctx)));
}

// Shapes at and past the largest element count (INT64_MAX = 3 * 3074457345618258602 + 1):
// getChecked refuses what get stops on, with the same one message.
struct ShapeCase {
  bool tensor;
  std::vector<int64_t> shape;
  const char *problem; // null: the shape is valid, with `count` elements
  int64_t count = 0;
};
std::vector<ShapeCase> shapeCases() {
  constexpr int64_t dyn = ShapedType::kDynamic;
  const char *vectorTooMany = "vector type has more elements than fit in 64 bits";
  const char *tensorTooMany = "tensor type has more elements than fit in 64 bits";
  // The count of a shape with a dynamic dimension is kDynamic.
  return {
      {false, {3074457345618258602, 3}, nullptr, INT64_MAX - 1},
      // The largest dimension, alone or beside ones.
      {false, {INT64_MAX}, nullptr, INT64_MAX},
      {false, {1, INT64_MAX, 1}, nullptr, INT64_MAX},
      {true, {INT64_MAX, 1}, nullptr, INT64_MAX},
      {false, {3, 6148914691236517206}, vectorTooMany}, // wraps to 2
      {false, {4, 4611686018427387905}, vectorTooMany}, // wraps to 4
      {false, {1 << 16, 1 << 16, 1 << 16, 1 << 16}, vectorTooMany},
      // A dimension that is not positive is reported before the count.
      {false, {6148914691236517206, 3, 0}, "vector type with a dimension that is not positive"},
      {true, {4611686018427387903, 2}, nullptr, INT64_MAX - 1},
      {true, {4611686018427387904, 2}, tensorTooMany},
      // Dynamic dimensions do not count; a zero one makes the count zero.
      {true, {dyn, 4611686018427387903, 2}, nullptr, dyn},
      {true, {dyn, 4611686018427387904, 2}, tensorTooMany},
      {true, {4611686018427387904, 4, 0}, nullptr, 0},
      {true, {4611686018427387904, -2}, "tensor type with a negative dimension"},
  };
}

Type makeChecked(VYRAContext &ctx, const ShapeCase &c,
                 zelk::function_ref<InFlightDiagnostic()> emit) {
  Type i16 = IntegerType::get(&ctx, 16);
  if (c.tensor)
    return RankedTensorType::getChecked(emit, c.shape, i16);
  return VectorType::getChecked(emit, c.shape, i16);
}
Type make(VYRAContext &ctx, const ShapeCase &c) {
  Type i16 = IntegerType::get(&ctx, 16);
  if (c.tensor)
    return RankedTensorType::get(c.shape, i16);
  return VectorType::get(c.shape, i16);
}

TEST(CoreTypes, CheckedShapesReportWhatGetStopsOn) {
  VYRAContext ctx;
  for (const ShapeCase &c : shapeCases()) {
    SCOPED_TRACE(testing::PrintToString(c.shape));
    DiagnosticCollector diags(&ctx);
    Type checked = makeChecked(ctx, c, [&] { return emitError(UnknownLoc::get(&ctx)); });
    if (!c.problem) {
      EXPECT_TRUE(diags.messages().empty()) << diags.joined();
      ASSERT_TRUE(checked);
      EXPECT_EQ(checked, make(ctx, c));
      EXPECT_EQ(ShapedType(checked).getNumElements(), c.count);
      if (auto vector = dyn_cast<VectorType>(checked)) {
        EXPECT_EQ(vector.getNumElements(), c.count);
      }
      continue;
    }
    EXPECT_FALSE(checked);
    ASSERT_EQ(diags.messages().size(), 1u) << diags.joined();
    EXPECT_EQ(diags.messages()[0], std::string("error: ") + c.problem);
    // Without a way to report, the type is refused all the same.
    EXPECT_FALSE(makeChecked(ctx, c, nullptr));
    EXPECT_EQ(diags.messages().size(), 1u);
  }
}

TEST(CoreTypesDeathTest, GetStopsOnWhatGetCheckedRefuses) {
  for (const ShapeCase &c : shapeCases()) {
    if (!c.problem)
      continue;
    SCOPED_TRACE(testing::PrintToString(c.shape));
    EXPECT_EXIT(
        {
          VYRAContext ctx;
          (void)make(ctx, c);
        },
        ::testing::ExitedWithCode(1), std::string("fatal error: ") + c.problem);
  }
}

TEST(CoreAttributes, EqualValuesGiveOneHandle) {
  VYRAContext ctx;
  Builder b(&ctx);
  EXPECT_EQ(b.getStringAttr("korax.kernel"), StringAttr::get(&ctx, "korax.kernel"));
  EXPECT_NE(b.getStringAttr("a"), b.getStringAttr("b"));
  EXPECT_EQ(b.getStringAttr(""), b.getStringAttr(""));
  EXPECT_EQ(b.getStringAttr("").getValue(), "");
  EXPECT_EQ(b.getI32IntegerAttr(5), b.getIntegerAttr(b.getI32Type(), 5));
  EXPECT_NE(b.getI32IntegerAttr(5), b.getI64IntegerAttr(5));
  EXPECT_EQ(b.getUnitAttr(), UnitAttr::get(&ctx));
  EXPECT_EQ(b.getTypeAttr(b.getF32Type()), TypeAttr::get(b.getF32Type()));
  EXPECT_EQ(b.getFloatAttr(b.getF32Type(), 1.5), b.getF32FloatAttr(1.5f));
  // Floats are keyed by their bits: the two zeros stay apart.
  EXPECT_NE(b.getFloatAttr(b.getF64Type(), 0.0), b.getFloatAttr(b.getF64Type(), -0.0));
  EXPECT_EQ(b.getArrayAttr({b.getUnitAttr(), b.getI32IntegerAttr(1)}),
            b.getArrayAttr({b.getUnitAttr(), b.getI32IntegerAttr(1)}));
  EXPECT_EQ(FileLineColLoc::get(&ctx, "a.kir", 3, 4), FileLineColLoc::get(&ctx, "a.kir", 3, 4));
  EXPECT_NE(FileLineColLoc::get(&ctx, "a.kir", 3, 4), FileLineColLoc::get(&ctx, "a.kir", 4, 3));
  EXPECT_TRUE(LocationAttr::classof(UnknownLoc::get(&ctx)));
  EXPECT_FALSE(LocationAttr::classof(b.getUnitAttr()));
}

// Locations are uniqued by file and line: dense lines, stray huge ones (also once the dense part
// has grown past them), several files, and lines with hundreds of columns.
TEST(CoreAttributes, FileLineColLocationsAreUniqued) {
  VYRAContext ctx;
  std::vector<std::tuple<const char *, unsigned, unsigned>> keys;
  for (unsigned line : {0u, 1u, 2u, 5000u, 70000u, 4000000000u, ~0u})
    for (unsigned col : {0u, 1u, 9u, ~0u})
      for (const char *file : {"a.kir", "b.kir"})
        keys.emplace_back(file, line, col);
  for (unsigned col = 100; col < 400; ++col)
    for (unsigned line : {3u, 4000000001u})
      for (const char *file : {"a.kir", "b.kir"})
        keys.emplace_back(file, line, col * 7919u);
  std::vector<FileLineColLoc> locs;
  for (auto [file, line, col] : keys)
    locs.push_back(FileLineColLoc::get(&ctx, file, line, col));
  // Enough further locations that the lines first kept apart as stray ones (70000) come within
  // reach of the dense part.
  for (unsigned line = 10; line < 8000; ++line)
    (void)FileLineColLoc::get(&ctx, "a.kir", line, 1);
  for (size_t i = 0; i < keys.size(); ++i) {
    auto [file, line, col] = keys[i];
    FileLineColLoc again = FileLineColLoc::get(&ctx, file, line, col);
    EXPECT_EQ(again, locs[i]);
    EXPECT_EQ(again.getFilename(), file);
    EXPECT_EQ(again.getLine(), line);
    EXPECT_EQ(again.getColumn(), col);
  }
  std::set<const void *> distinct;
  for (FileLineColLoc loc : locs)
    distinct.insert(loc.getAsOpaquePointer());
  EXPECT_EQ(distinct.size(), keys.size());
}

TEST(CoreAttributes, ArrayMayHoldNull) {
  VYRAContext ctx;
  Builder b(&ctx);
  ArrayAttr a = b.getArrayAttr({Attribute(), b.getUnitAttr()});
  ASSERT_EQ(a.size(), 2u);
  EXPECT_FALSE(a[0]);
  EXPECT_EQ(a, b.getArrayAttr({Attribute(), b.getUnitAttr()}));
  EXPECT_NE(a, b.getArrayAttr({b.getUnitAttr(), Attribute()}));
  EXPECT_TRUE(b.getArrayAttr({}).empty());
}

// Every bit pattern of an N-bit integer type is one attribute, whether given as a signed or an
// unsigned value, and reads back at width N.
TEST(CoreAttributes, IntegerAttrHoldsEveryPatternAtItsWidth) {
  VYRAContext ctx;
  for (unsigned width : {1u, 2u, 5u, 8u, 12u}) {
    for (auto signedness : {IntegerType::Signless, IntegerType::Signed, IntegerType::Unsigned}) {
      IntegerType type = IntegerType::get(&ctx, width, signedness);
      for (uint64_t bits = 0; bits < (uint64_t(1) << width); ++bits) {
        int64_t asSigned = static_cast<int64_t>(bits << (64 - width)) >> (64 - width);
        IntegerAttr fromUnsigned = IntegerAttr::get(type, zelk::APInt(width, bits));
        IntegerAttr fromSigned = IntegerAttr::get(type, asSigned);
        ASSERT_EQ(fromUnsigned, fromSigned) << "i" << width << " pattern " << bits;
        ASSERT_EQ(fromSigned.getValue().getBitWidth(), width);
        ASSERT_EQ(fromSigned.getUInt(), bits);
        ASSERT_EQ(fromSigned.getSInt(), asSigned);
        ASSERT_EQ(fromSigned.getInt(),
                  signedness == IntegerType::Unsigned ? static_cast<int64_t>(bits) : asSigned);
      }
    }
  }
  // Attributes of up to 64 bits also pass through the context's small table: more of them than
  // it has slots, made again, give the same attributes, and equal bits of two types stay apart.
  std::vector<IntegerAttr> made;
  IntegerType types[] = {IntegerType::get(&ctx, 64),
                         IntegerType::get(&ctx, 64, IntegerType::Unsigned)};
  int64_t count = 4 * VYRAContext::kIntegerAttrCacheSize;
  for (IntegerType type : types)
    for (int64_t v = -count; v < count; ++v)
      made.push_back(IntegerAttr::get(type, v));
  for (size_t i = 0; i < made.size(); ++i) {
    IntegerType type = types[i / (2 * count)];
    int64_t v = static_cast<int64_t>(i % (2 * count)) - count;
    ASSERT_EQ(IntegerAttr::get(type, zelk::APInt(64, static_cast<uint64_t>(v))), made[i]);
    ASSERT_EQ(made[i].getType(), type);
    ASSERT_EQ(made[i].getSInt(), v);
  }
}

TEST(CoreAttributes, IntegerAttrExtendsAndTruncatesToItsWidth) {
  VYRAContext ctx;
  Builder b(&ctx);
  IntegerType i32 = b.getI32Type();
  // Out-of-range values keep their low bits.
  EXPECT_EQ(b.getIntegerAttr(i32, int64_t(0x1'0000'0005)), b.getI32IntegerAttr(5));
  EXPECT_EQ(b.getIntegerAttr(i32, zelk::APInt(64, 0xffff'ffffULL)), b.getI32IntegerAttr(-1));
  EXPECT_EQ(b.getI32IntegerAttr(INT32_MIN).getUInt(), 0x8000'0000u);
  // Index attributes hold 64 bits.
  EXPECT_EQ(b.getIndexAttr(-1).getValue().getBitWidth(), 64u);
  EXPECT_EQ(b.getIndexAttr(-1).getInt(), -1);
  // Wider than one word: the value is zero-extended from an APInt, sign-extended from int64_t.
  IntegerType i128 = b.getIntegerType(128);
  IntegerAttr minusOne = b.getIntegerAttr(i128, -1);
  EXPECT_EQ(minusOne.getValue().getWord(1), ~0ULL);
  IntegerAttr wide = b.getIntegerAttr(i128, zelk::APInt(64, ~0ULL));
  EXPECT_EQ(wide.getValue().getWord(1), 0u);
  EXPECT_NE(wide, minusOne);
  EXPECT_EQ(b.getIntegerAttr(i128, zelk::APInt(128, {~0ULL, ~0ULL})), minusOne);
}

TEST(CoreAttributes, BoolIsTheSignlessI1Form) {
  VYRAContext ctx;
  Builder b(&ctx);
  EXPECT_EQ(b.getBoolAttr(true), b.getIntegerAttr(b.getI1Type(), 1));
  EXPECT_EQ(b.getBoolAttr(true), b.getIntegerAttr(b.getI1Type(), -1));
  EXPECT_TRUE(b.getBoolAttr(true).getValue());
  EXPECT_FALSE(b.getBoolAttr(false).getValue());
  EXPECT_TRUE(BoolAttr::classof(b.getIntegerAttr(b.getI1Type(), 0)));
  EXPECT_FALSE(BoolAttr::classof(b.getIntegerAttr(b.getIntegerType(1, true), 0)));
  EXPECT_FALSE(BoolAttr::classof(b.getI32IntegerAttr(1)));
  EXPECT_FALSE(BoolAttr(b.getI32IntegerAttr(1)));
}

TEST(CoreAttributes, DictionaryIsSortedAndUniqued) {
  VYRAContext ctx;
  Builder b(&ctx);
  Attribute one = b.getI32IntegerAttr(1), two = b.getI32IntegerAttr(2), unit = b.getUnitAttr();
  DictionaryAttr d = b.getDictionaryAttr(
      {b.getNamedAttr("zeta", one), b.getNamedAttr("alpha", unit), b.getNamedAttr("mid", two)});
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d.getValue()[0].getNameStr(), "alpha");
  EXPECT_EQ(d.getValue()[1].getNameStr(), "mid");
  EXPECT_EQ(d.getValue()[2].getNameStr(), "zeta");
  EXPECT_EQ(d, b.getDictionaryAttr({b.getNamedAttr("mid", two), b.getNamedAttr("zeta", one),
                                    b.getNamedAttr("alpha", unit)}));
  EXPECT_EQ(d.get("mid"), two);
  EXPECT_EQ(d.get(b.getStringAttr("zeta")), one);
  EXPECT_FALSE(d.get("missing"));
  EXPECT_FALSE(d.getNamed("m"));
  // A repeated name keeps its last value.
  DictionaryAttr dup = b.getDictionaryAttr(
      {b.getNamedAttr("k", one), b.getNamedAttr("a", unit), b.getNamedAttr("k", two)});
  EXPECT_EQ(dup, b.getDictionaryAttr({b.getNamedAttr("a", unit), b.getNamedAttr("k", two)}));
  // getWithSorted stays correct when handed unsorted entries.
  EXPECT_EQ(DictionaryAttr::getWithSorted(&ctx, {b.getNamedAttr("zeta", one),
                                                 b.getNamedAttr("alpha", unit),
                                                 b.getNamedAttr("mid", two)}),
            d);
  EXPECT_EQ(DictionaryAttr::get(&ctx), b.getDictionaryAttr({}));
  EXPECT_TRUE(DictionaryAttr::get(&ctx).empty());
}

TEST(CoreAttributes, NamedAttrListKeepsLastAndSets) {
  VYRAContext ctx;
  Builder b(&ctx);
  NamedAttrList list;
  list.append("b", b.getUnitAttr());
  list.append("a", b.getI32IntegerAttr(1));
  list.append("a", b.getI32IntegerAttr(2));
  list.append("null", Attribute()); // no context to intern the name: nothing is added
  list.push_back(NamedAttribute("c", b.getUnitAttr())); // the name text is interned
  EXPECT_EQ(list.getAttrs().back().getName(), b.getStringAttr("c"));
  list.erase("c");
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.get("a"), b.getI32IntegerAttr(2));
  EXPECT_EQ(list.set("a", b.getI32IntegerAttr(3)), b.getI32IntegerAttr(2));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.erase("b"), b.getUnitAttr());
  EXPECT_FALSE(list.erase("b"));
  EXPECT_EQ(list.getDictionary(&ctx),
            b.getDictionaryAttr({b.getNamedAttr("a", b.getI32IntegerAttr(3))}));
}

struct FloatCase {
  FloatType::Kind kind;
  double in;
  double out; // NaN: the result is NaN
};

TEST(CoreAttributes, FloatAttrRoundsToItsType) {
  VYRAContext ctx;
  const FloatCase cases[] = {
      {FloatType::Kind::F64, 0.1, 0.1},
      {FloatType::Kind::F32, 0.1, static_cast<double>(0.1f)},
      {FloatType::Kind::F16, 1.0 / 3.0, 0.333251953125},
      {FloatType::Kind::F16, 65504.0, 65504.0},
      {FloatType::Kind::F16, 65520.0, INFINITY}, // halfway past the largest: rounds to even, up
      {FloatType::Kind::F16, 65519.0, 65504.0},
      {FloatType::Kind::F16, 5.960464477539063e-08, 5.960464477539063e-08}, // smallest subnormal
      {FloatType::Kind::F16, 2.9e-08, 0.0},
      {FloatType::Kind::BF16, 1.0 / 3.0, 0.333984375},
      {FloatType::Kind::BF16, 3.0e38, 226.0 * 0x1p120},
      {FloatType::Kind::BF16, 3.4e38, INFINITY},
      {FloatType::Kind::TF32, 1.0 / 3.0, 0.333251953125},
      {FloatType::Kind::F8E4M3, 448.0, 448.0},
      {FloatType::Kind::F8E4M3, 500.0, NAN},
      {FloatType::Kind::F8E4M3, 0.3, 0.3125},
      {FloatType::Kind::F8E4M3, INFINITY, NAN},
      {FloatType::Kind::F8E5M2, 57344.0, 57344.0},
      {FloatType::Kind::F8E5M2, 70000.0, INFINITY},
      {FloatType::Kind::F8E5M2, 1.0 / 3.0, 0.3125},
      {FloatType::Kind::F8E5M2, -2.5, -2.5},
  };
  for (const FloatCase &c : cases) {
    double got = FloatAttr::get(FloatType::get(&ctx, c.kind), c.in).getValueAsDouble();
    if (std::isnan(c.out))
      EXPECT_TRUE(std::isnan(got)) << c.in;
    else
      EXPECT_EQ(got, c.out) << static_cast<int>(c.kind) << " " << c.in;
  }
}

// Storage of a kind that no loaded dialect registered.
struct OrphanStorage : public AttributeStorage {
  using KeyTy = int;
  static size_t hashKey(const KeyTy &k) { return static_cast<size_t>(k); }
  bool operator==(const KeyTy &k) const { return k == value; }
  static OrphanStorage *construct(StorageAllocator &a, const KeyTy &k) {
    auto *s = new (a.allocate<OrphanStorage>()) OrphanStorage();
    s->value = k;
    return s;
  }
  int value = 0;
};
struct OrphanKind {};

TEST(CoreUniquerDeathTest, UnregisteredKindIsFatal) {
  EXPECT_DEATH(
      {
        StorageUniquer uniquer;
        (void)uniquer.get<OrphanStorage>(nullptr, TypeID::get<OrphanKind>(), 3);
      },
      "not registered");
}

TEST(CoreUniquer, RegisteredKindUniquesByKey) {
  StorageUniquer uniquer;
  TypeID id = TypeID::get<OrphanKind>();
  EXPECT_FALSE(uniquer.isParametricStorageInitialized(id));
  uniquer.registerParametricStorageTypeImpl(id, nullptr);
  EXPECT_TRUE(uniquer.isParametricStorageInitialized(id));
  int inits = 0;
  auto init = [&inits](OrphanStorage *) { ++inits; };
  OrphanStorage *a = uniquer.get<OrphanStorage>(init, id, 3);
  OrphanStorage *b = uniquer.get<OrphanStorage>(init, id, 3);
  OrphanStorage *c = uniquer.get<OrphanStorage>(init, id, 4);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(inits, 2); // once per new object
}

} // namespace

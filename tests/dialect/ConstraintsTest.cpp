// The shared type and attribute constraints, table-driven: per constraint the types (or
// attributes) that pass, those that fail, and the exact text of the failure.

#include "OpTestSupport.h"

#include "dialect/Constraints.h"
#include "vyra/IR/BuiltinDialect.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// The fixture keeps one bare operation for the constraint functions to report on; its name is the
// 'test.probe' seen in the expected messages.
class ConstraintsTest : public DialectTest {
protected:
  ConstraintsTest() {
    // This must come before the probe is created, because `test.probe` is used as an operation
    // name with no definition behind it.
    ctx.allowUnregisteredDialects();
    OperationState state(builder.getUnknownLoc(), "test.probe");
    probe = Operation::create(state);
  }
  // The probe belongs to no block, so the fixture frees it. A derived destructor runs before the
  // base members are destroyed, so the context is still alive at this point.
  ~ConstraintsTest() override { probe->destroy(); }

  Type si(unsigned w) { return i(w, IntegerType::Signed); }
  Type ui(unsigned w) { return i(w, IntegerType::Unsigned); }
  Type v(std::initializer_list<int64_t> shape, Type elem) { return vec(shape, elem); }
  // Builds an unnamed struct type. The `packed` flag lets the struct constraint be tried on both
  // layouts of the same body.
  Type st(std::initializer_list<Type> body, bool packed = false) {
    return ZELK::ZELKStructType::get(&ctx, std::vector<Type>(body), packed);
  }

  Operation *probe = nullptr;
};

using TypeConstraintFn = zelk::LogicalResult (*)(Operation *, Type, zelk::StringRef, unsigned);

// `summary` is only the middle part of the expected message; the loop adds the value kind, the
// position and the printed type. `number` is stored because a row's place in the table does not
// give it.
struct TypeCase {
  unsigned number;
  TypeConstraintFn fn;
  const char *summary;
  std::vector<Type> pass;
  std::vector<Type> fail;
};

// Every constraint function is run on types it must accept and on near misses that differ in one
// respect, such as signedness, width, element type, length or container. Failures are compared by
// their full text, so a change of wording in a constraint has to be repeated in its row.
TEST_F(ConstraintsTest, TypeConstraints) {
  Type i1 = i(1), i8 = i(8), i16 = i(16), i32 = i(32), i64 = i(64);
  Type h = f16(), b = bf16(), f = f32(), d = f64();
  Type tf32 = FloatType::getTF32(&ctx);
  Type index = builder.getIndexType();
  // A vector without dimensions still holds one element, so it tells a check of the shape from a
  // check that only asks whether the type is a vector.
  Type rank0 = vec({}, f);
  // The dimension is scalable: 4 is only the minimum element count, so the type must not pass as a
  // fixed-length vector of 4.
  Type scalable4 = vec({4}, i32, {true});
  // Shape and element type match what constraint 11 accepts, so only the container kind can make
  // it fail.
  Type tensor16 = RankedTensorType::get({16}, f);
  // This struct has a name, unlike those from `st`. Constraint 31 must look at the body alone and
  // accept both forms.
  Type ident = ZELK::ZELKStructType::getIdentified(&ctx, "pair", {i32, i32});

// Fills the first two fields of a row from one number, so the number shown in a failure cannot
// disagree with the function that was called.
#define TC(N) N, &__vyra_bex_local_type_constraint_KORAXOps##N
  // Two kinds of vector rule meet here. The fixed-length rules count elements over all dimensions,
  // so 4x4 passes for length 16 and 2x3 for length 6. The dialect-compatible rules accept only
  // one-dimensional vectors among these rows, so 2x2 fails there whatever its element type.
  // Signless rules refuse si and ui types of the same width, while constraint 48 takes scalar
  // integers of any signedness.
  const TypeCase cases[] = {
      {TC(1), "floating point ZELK type", {h, b, f, d}, {i32, tf32, v({4}, f)}},
      {TC(2), "1-bit signless integer", {i1}, {si(1), ui(1), i8, v({4}, i1)}},
      {TC(3),
       "ZELK dialect-compatible type",
       {i32, f, ptr(), st({i32}), v({4}, f)},
       {si(32), index, tensor16}},
      {TC(4), "ZELK pointer in address space 3", {ptr(3)}, {ptr(0), ptr(1), i64}},
      {TC(5), "ZELK pointer in address space 1", {ptr(1)}, {ptr(0), ptr(3), i64}},
      {TC(6), "32-bit signless integer", {i32}, {v({1}, i32), si(32), ui(32), i64}},
      {TC(7), "32-bit float", {f}, {b, h, d, v({4}, f), v({1}, f)}},
      {TC(8),
       "fixed-length vector of 32-bit signless integer values of length 3",
       {v({3}, i32)},
       {v({3}, si(32)), v({3}, ui(32)), v({4}, i32), i32}},
      {TC(9),
       "fixed-length vector of bfloat16 type values of length 16",
       {v({16}, b)},
       {v({16}, h), v({16}, i16)}},
      {TC(10),
       "fixed-length vector of 16-bit float values of length 16",
       {v({16}, h)},
       {v({16}, b), v({16}, i16)}},
      {TC(11),
       "fixed-length vector of 32-bit float values of length 16",
       {v({16}, f), v({4, 4}, f), v({16, 1}, f)},
       {f, v({16}, h), tensor16, v({15}, f)}},
      {TC(12),
       "fixed-length vector of 32-bit signless integer values of length 2",
       {v({2}, i32)},
       {v({2}, i64), rank0}},
      {TC(13), "fixed-length vector of bfloat16 type values of length 8", {v({8}, b)}, {v({8}, h)}},
      {TC(14), "fixed-length vector of 16-bit float values of length 8", {v({8}, h)}, {v({8}, b)}},
      {TC(15),
       "fixed-length vector of 32-bit float values of length 8",
       {v({2, 4}, f)},
       {v({8}, d), f}},
      {TC(16),
       "fixed-length vector of 32-bit signless integer values of length 6",
       {v({6}, i32), v({2, 3}, i32)},
       {v({6}, i16)}},
      {TC(17),
       "fixed-length vector of 16-bit float values of length 2",
       {v({2}, h)},
       {v({2}, i16), v({2}, b)}},
      {TC(18),
       "fixed-length vector of bfloat16 type values of length 32",
       {v({32}, b)},
       {v({32}, h)}},
      {TC(19),
       "fixed-length vector of 16-bit float values of length 32",
       {v({32}, h)},
       {v({32}, b)}},
      {TC(20),
       "fixed-length vector of 32-bit float values of length 32",
       {v({32}, f)},
       {v({16}, f), f}},
      {TC(21), "fixed-length vector of bfloat16 type values of length 2", {v({2}, b)}, {v({2}, h)}},
      {TC(22),
       "fixed-length vector of 16-bit signless integer values of length 2",
       {v({2}, i16)},
       {v({2}, h), v({2}, si(16))}},
      {TC(23),
       "fixed-length vector of 32-bit float values of length 2",
       {v({2}, f)},
       {v({2}, h), rank0, f}},
      {TC(24), "bfloat16 type", {b}, {h, v({2}, b)}},
      {TC(25), "16-bit float", {h}, {b, v({2}, h)}},
      {TC(26), "64-bit signless integer", {i64}, {i32, si(64)}},
      {TC(27),
       "floating point ZELK type or ZELK dialect-compatible vector of floating point ZELK type",
       {f, h, v({2}, h), v({4}, f)},
       {v({4}, i32), i32, v({2, 2}, f)}},
      {TC(29), "ZELK pointer type", {ptr(0), ptr(3)}, {i64}},
      {TC(31),
       "ZELK dialect-compatible struct of 32-bit signless integerand32-bit signless integer",
       {st({i32, i32}), st({i32, i32}, true), ident},
       {st({}), st({i32}), st({i32, i32, i32}), st({i32, i64}), st({si(32), i32}), i32}},
      {TC(32),
       "fixed-length vector of 32-bit signless integer values of length 4",
       {v({4}, i32), v({2, 2}, i32)},
       {scalable4, v({3}, i32)}},
      {TC(33), "ZELK pointer in address space 8", {ptr(8)}, {ptr(0), i64}},
      {TC(34),
       "fixed-length vector of 32-bit signless integer values of length 8",
       {v({8}, i32)},
       {v({4}, i32)}},
      {TC(35),
       "fixed-length vector of 16-bit signless integer values of length 4",
       {v({4}, i16)},
       {v({4}, h)}},
      {TC(36),
       "fixed-length vector of 32-bit float values of length 4",
       {v({4}, f)},
       {v({4}, i32), vec({4}, f, {true}), f}},
      {TC(37), "fixed-length vector of 16-bit float values of length 4", {v({4}, h)}, {v({4}, b)}},
      {TC(38), "64-bit float", {d}, {f}},
      {TC(39), "fixed-length vector of 64-bit float values of length 4", {v({4}, d)}, {v({4}, f)}},
      {TC(40),
       "fixed-length vector of 32-bit signless integer values of length 16",
       {v({16}, i32)},
       {v({16}, f)}},
      {TC(41),
       "fixed-length vector of 32-bit signless integer values of length 32",
       {v({32}, i32)},
       {v({16}, i32)}},
      {TC(42),
       "ZELK dialect-compatible vector of 32-bit signless integer",
       {v({4}, i32), v({1}, i32)},
       {i32, v({4}, f), v({2, 2}, i32)}},
      {TC(43),
       "ZELK dialect-compatible vector of 32-bit float",
       {v({4}, f)},
       {f, v({4}, h), ptr(), v({2, 2}, f)}},
      {TC(44),
       "32-bit float or ZELK dialect-compatible vector of 32-bit float",
       {f, v({8}, f)},
       {v({4}, h), v({2, 2}, f)}},
      {TC(45),
       "fixed-length vector of 16-bit signless integer values of length 8",
       {v({8}, i16)},
       {v({8}, h)}},
      {TC(46),
       "ZELK dialect-compatible vector of integer",
       {v({4}, i8), v({2}, i32)},
       {i32, si(8), v({4}, f), v({2, 2}, i32)}},
      {TC(47),
       "bfloat16 type or ZELK dialect-compatible vector of bfloat16 type",
       {b, v({16}, b)},
       {h, v({2, 2}, b)}},
      {TC(48),
       "integer or ZELK dialect-compatible vector of integer",
       {si(8), ui(4), i32, i1, v({4}, i8)},
       {f, v({4}, f), v({2, 2}, i32)}},
      {TC(49),
       "16-bit float or ZELK dialect-compatible vector of 16-bit float",
       {h, v({4}, h)},
       {b, v({2, 2}, h)}},
      {TC(50), "ZELK dialect-compatible vector of 16-bit float", {v({4}, h)}, {h, v({2, 2}, h)}},
  };
#undef TC

  // Every fixed-length constraint refuses a rank-0 vector and a tensor.
  const unsigned fixedLength[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                  21, 22, 23, 32, 34, 35, 36, 37, 39, 40, 41, 45};
  for (const TypeCase &c : cases) {
    // Accepted types are tried first. The single check after the loop catches a message from any
    // of them and leaves the collector empty for the failing types.
    for (Type type : c.pass) {
      EXPECT_TRUE(succeeded(c.fn(probe, type, "operand", 0)))
          << "constraint " << c.number << " on " << print(type);
    }
    EXPECT_TRUE(takeDiags().empty()) << "constraint " << c.number;
    // The row is const, so the extra failing types go into a copy.
    std::vector<Type> fail = c.fail;
    if (std::find(std::begin(fixedLength), std::end(fixedLength), c.number) !=
        std::end(fixedLength)) {
      // The rank-0 vector has one element and none of the listed constraints asks for length 1, so
      // it must fail whatever their element type. Rows that already name it simply test it twice.
      fail.push_back(rank0);
      fail.push_back(RankedTensorType::get({1}, f));
    }
    // Position 3 is passed here, against 0 above, to show that the number in the message comes
    // from the argument. For constraint 6 and i64 the text is "error: 'test.probe' op operand #3
    // must be 32-bit signless integer, but got i64".
    for (Type type : fail) {
      EXPECT_TRUE(failed(c.fn(probe, type, "operand", 3)))
          << "constraint " << c.number << " on " << print(type);
      // Comparing with a one-element vector also proves that a failure reports exactly once.
      EXPECT_EQ(takeDiags(),
                std::vector<std::string>{"error: 'test.probe' op operand #3 must be " +
                                         std::string(c.summary) + ", but got " + print(type)});
    }
  }
}

// A missing type (an operation built without one) fails like any other type.
TEST_F(ConstraintsTest, NullTypeFailsCleanly) {
  // The three functions stand for different shapes of check: a vector with a length, a struct with
  // a body, and a choice between scalar and vector. Each must refuse the null type before asking
  // it for details.
  EXPECT_TRUE(failed(__vyra_bex_local_type_constraint_KORAXOps11(probe, Type(), "operand", 1)));
  EXPECT_TRUE(failed(__vyra_bex_local_type_constraint_KORAXOps31(probe, Type(), "operand", 1)));
  EXPECT_TRUE(failed(__vyra_bex_local_type_constraint_KORAXOps44(probe, Type(), "result", 0)));
  // Only the count is compared, one message per call; how a null type is printed is left open.
  EXPECT_EQ(takeDiags().size(), 3u);
}

// The value kind is a plain string passed through to the message, so the same constraint serves
// operands and results.
TEST_F(ConstraintsTest, TypeConstraintNamesTheValueKind) {
  EXPECT_TRUE(failed(__vyra_bex_local_type_constraint_KORAXOps6(probe, i(64), "result", 0)));
  EXPECT_EQ(takeDiags(), std::vector<std::string>{
                             "error: 'test.probe' op result #0 must be 32-bit signless integer, "
                             "but got i64"});
}

using AttrConstraintFn = zelk::LogicalResult (*)(Attribute, zelk::StringRef,
                                                 zelk::function_ref<InFlightDiagnostic()>);
using AttrOpConstraintFn = zelk::LogicalResult (*)(Operation *, Attribute, zelk::StringRef);

// Runs each of the 18 constraints on each attribute in the table. A row lists just the constraints
// that accept it, and for all others the test demands a failure, so accepting too much is caught
// as well as accepting too little.
TEST_F(ConstraintsTest, AttributeConstraints) {
// Both forms of a constraint share one name and differ only in their parameters. The casts select
// the overload, since the address of an overloaded name has no single type of its own.
#define AC(N)                                                                                      \
  {                                                                                                \
    static_cast<AttrConstraintFn>(&__vyra_bex_local_attr_constraint_KORAXOps##N),                  \
        static_cast<AttrOpConstraintFn>(&__vyra_bex_local_attr_constraint_KORAXOps##N)             \
  }
  // Slot 0 is a filler, so that `fns[n]` is constraint n; the array therefore has 19 entries for
  // 18 constraints.
  const std::pair<AttrConstraintFn, AttrOpConstraintFn> fns[19] = {{nullptr, nullptr},
                                                                   AC(1),
                                                                   AC(2),
                                                                   AC(3),
                                                                   AC(4),
                                                                   AC(5),
                                                                   AC(6),
                                                                   AC(7),
                                                                   AC(8),
                                                                   AC(9),
                                                                   AC(10),
                                                                   AC(11),
                                                                   AC(12),
                                                                   AC(13),
                                                                   AC(14),
                                                                   AC(15),
                                                                   AC(16),
                                                                   AC(17),
                                                                   AC(18)};
#undef AC
  // Uses the same numbering as `fns`: the loop starts at 1 and never reads the empty first text. A
  // new constraint needs an entry in both arrays and a higher loop bound.
  const char *summaries[19] = {
      "",
      "32-bit signless integer attribute",
      "16-bit signless integer attribute",
      "A range of two integers, corresponding to ZELK's ConstantRange",
      "gfx12 non-atomic korax cache policy attribute",
      "ZELK dialect alias scope array",
      "ZELK dialect TBAA tag metadata array",
      "1-bit signless integer attribute",
      "pre-gfx12 or gfx942 korax cache policy attribute",
      "Array of dictionary attributes",
      "atomic korax buffer cache policy attribute",
      "non-atomic korax buffer cache policy attribute",
      "instruction type mask for scheduling barriers",
      "permutations of the lanes storing B in an MFMA",
      "negation modifier bitfield for gfx94x double-precision MFMA",
      "matrix operand formats selected by scaled MFMA/WMMA format fields",
      "WMMA C operand modifiers",
      "matrix scale row selector",
      "matrix scale exponent formats",
  };

  // `this->` is required: inside its own initializer the new variable already hides the member
  // function of the same name. The same holds for `tag` below.
  auto scope = this->scope("s");
  auto tag = this->tag();
  // The top bit is set, so this also checks that policy constraints accept a plain i32 as a raw
  // bit pattern and do not refuse values that are negative when read as signed.
  Attribute i32Big = IntegerAttr::get(i(32), zelk::APInt(32, 0x80000000u));

  // `passes` holds constraint numbers, and an empty list means that all 18 must refuse the
  // attribute. `what` only labels failures.
  struct AttrCase {
    const char *what;
    Attribute attr;
    std::vector<unsigned> passes;
  };
  // An empty array passes all three array constraints, as it has no element to refuse. An array
  // holding a null element passes none, even though a null attribute on its own is accepted. A
  // policy attribute passes only where its family is allowed: gfx12 satisfies 4 and 11, while the
  // pre-gfx12 and gfx942 ones satisfy 8, 10 and 11.
  const AttrCase cases[] = {
      {"i32 0x80000000", i32Big, {1, 4, 8, 10, 11}},
      {"i64", builder.getI64IntegerAttr(1), {}},
      {"si32", IntegerAttr::get(si(32), 1), {}},
      {"i16", builder.getI16IntegerAttr(1), {2}},
      {"i1", builder.getBoolAttr(true), {7}},
      {"string", builder.getStringAttr("x"), {}},
      {"range", range(32, 0, 64), {3}},
      {"empty array", builder.getArrayAttr({}), {5, 6, 9}},
      {"scopes", builder.getArrayAttr({scope}), {5}},
      {"tags", builder.getArrayAttr({tag}), {6}},
      {"null element", builder.getArrayAttr({Attribute()}), {}},
      {"dictionaries", builder.getArrayAttr({builder.getDictionaryAttr({})}), {9}},
      {"sched", SchedGroupMaskAttr::get(&ctx, SchedGroupMask::valu), {12}},
      {"perm none", MFMAPermBAttr::get(&ctx, MFMAPermB::none), {13}},
      {"neg none", MFMANegModifierAttr::get(&ctx, MFMANegModifier::none), {14}},
      {"format", MatrixFormatAttr::get(&ctx, MatrixFormat::fp4_e2m1), {15}},
      {"cmod", WMMACModifierAttr::get(&ctx, WMMACModifier::neg_abs), {16}},
      {"scale", WMMAMatrixScaleAttr::get(&ctx, WMMAMatrixScale::row1), {17}},
      {"scale format", WMMAMatrixScaleFormatAttr::get(&ctx, WMMAMatrixScaleFormat::e8), {18}},
      {"gfx12", Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::scope_sys), {4, 11}},
      {"gfx12 atomic", Gfx12AtomicCachePolicyAttr::get(&ctx, Gfx12AtomicCachePolicy::nv), {10}},
      {"pre-gfx12", PreGfx12CachePolicyAttr::get(&ctx, PreGfx12CachePolicy::all), {8, 10, 11}},
      {"gfx942", Gfx942CachePolicyAttr::get(&ctx, Gfx942CachePolicy::none), {8, 10, 11}},
      // Values without a keyword pass no constraint: they would not print back.
      {"perm 8", MFMAPermBAttr::get(&ctx, static_cast<MFMAPermB>(8)), {}},
      {"sched 0x1000", SchedGroupMaskAttr::get(&ctx, static_cast<SchedGroupMask>(0x1000)), {}},
      {"cmod 4", WMMACModifierAttr::get(&ctx, static_cast<WMMACModifier>(4)), {}},
      {"format 5", MatrixFormatAttr::get(&ctx, static_cast<MatrixFormat>(5)), {}},
      {"gfx12 0x80", Gfx12CachePolicyAttr::get(&ctx, static_cast<Gfx12CachePolicy>(0x80)), {}},
      {"gfx942 0x4", Gfx942CachePolicyAttr::get(&ctx, static_cast<Gfx942CachePolicy>(0x4)), {}},
      {"pre-gfx12 0x20",
       PreGfx12CachePolicyAttr::get(&ctx, static_cast<PreGfx12CachePolicy>(0x20)),
       {}},
      {"gfx12 atomic 0x40",
       Gfx12AtomicCachePolicyAttr::get(&ctx, static_cast<Gfx12AtomicCachePolicy>(0x40)),
       {}},
  };

  // The constraints take a `function_ref`, which borrows its callable and does not own it. This
  // named object outlives all the calls in the loop.
  std::function<InFlightDiagnostic()> emit = [&] { return emitError(builder.getUnknownLoc()); };
  for (unsigned n = 1; n <= 18; ++n) {
    // A null attribute passes every constraint; presence is the operation's check.
    EXPECT_TRUE(succeeded(fns[n].first(Attribute(), "x", emit))) << n;
    // Both overloads are checked on null, because each could be called without the other.
    EXPECT_TRUE(succeeded(fns[n].second(probe, Attribute(), "x"))) << n;
    for (const AttrCase &c : cases) {
      bool expected = std::find(c.passes.begin(), c.passes.end(), n) != c.passes.end();
      // One call covers both outcomes. The messages are taken straight afterwards, so they belong
      // to this attribute and this constraint only.
      EXPECT_EQ(succeeded(fns[n].first(c.attr, "attr", emit)), expected)
          << "constraint " << n << " on " << c.what;
      std::vector<std::string> got = takeDiags();
      if (expected) {
        EXPECT_TRUE(got.empty());
      } else {
        // The callback reports at a bare location, so the text has no operation name in front,
        // unlike the operation form tested below.
        EXPECT_EQ(got,
                  std::vector<std::string>{
                      std::string("error: attribute 'attr' failed to satisfy constraint: ") +
                      summaries[n]})
            << "constraint " << n << " on " << c.what;
      }
    }
    // The operation form reports on the operation; a null callback reports nothing.
    EXPECT_TRUE(failed(fns[n].second(probe, builder.getStringAttr("x"), "memberCnt")));
    // A string attribute suits every n, because its row in the table lists no constraint that
    // accepts it.
    EXPECT_EQ(takeDiags(), std::vector<std::string>{
                               std::string("error: 'test.probe' op attribute 'memberCnt' failed "
                                           "to satisfy constraint: ") +
                               summaries[n]});
    // A null callback silences the message but must not change the result: the call still fails.
    EXPECT_TRUE(failed(fns[n].first(builder.getStringAttr("x"), "x", nullptr)));
    EXPECT_TRUE(takeDiags().empty());
  }
}

} // namespace
} // namespace korax_test

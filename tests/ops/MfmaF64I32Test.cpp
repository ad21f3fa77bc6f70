// The C++ interface of the MFMA classes with f64 or i32 results and of the scaled MFMA classes:
// one class of each model in depth (builders, accessors, adaptor, properties conversion, hash,
// bytecode fields, interfaces), the others by table.
#include "dialect/OpTestSupport.h"

#include "korax/MfmaF64I32Ops.h"

namespace korax_test {
namespace {

//===----------------------------------------------------------------------===//
// Scaled MFMA
//===----------------------------------------------------------------------===//

// The two scaled classes are alike in everything but their names.
template <typename OpT> class ScaledClassTest : public OpClassTest<OpT> {};
using ScaledClasses =
    ::testing::Types<mfma_scale_f32_16x16x128_f8f6f4, mfma_scale_f32_32x32x64_f8f6f4>;
TYPED_TEST_SUITE(ScaledClassTest, ScaledClasses, ClassNames);

TYPED_TEST(ScaledClassTest, LengthsAreFreeAndTheResultMayBeScalar) {
  Value a = this->value(this->vec({8}, this->i(32))), b = this->value(this->vec({2}, this->i(32)));
  Value c = this->value(this->vec({16}, this->f32())), s = this->value(this->i(32));
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->f32(), a, b, c,
                                   MatrixFormat::fp6_e3m2, MatrixFormat::fp4_e2m1, 7u, s, 1u, s);
  ASSERT_TRUE(op);
  EXPECT_EQ(this->verifyMessage(op), "");
  EXPECT_EQ(this->names(TypeParam::getAttributeNames()),
            (std::vector<zelk::StringRef>{"blgp", "cbsz", "opselA", "opselB"}));
  EXPECT_TRUE(isa<BytecodeOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<MemoryEffectOpInterface>(op.getOperation()));
  EXPECT_FALSE(isa<ConditionallySpeculatable>(op.getOperation()));
  EXPECT_EQ(this->print(op), "%4 = " + this->name() +
                                 " %0, %1, %2, fp6_e3m2, fp4_e2m1, 7, %3, 1, %3 : (vector<8xi32>, "
                                 "vector<2xi32>, vector<16xf32>, i32, i32) -> f32");
  std::string text = this->print(this->module);
  OwningOpRef<ModuleOp> back = this->reparse();
  ASSERT_TRUE(back);
  EXPECT_EQ(this->print(back.get()), text);
  EXPECT_EQ(this->bytecodeText(), text);
}

TYPED_TEST(ScaledClassTest, VerificationOrder) {
  Value a = this->value(this->vec({8}, this->i(32))), c = this->value(this->vec({4}, this->f32()));
  Value s = this->value(this->i(32));
  MatrixFormatAttr fmt = MatrixFormatAttr::get(&this->ctx, MatrixFormat::fp8_e5m2);
  IntegerAttr i32v = this->int_(32, 0), i64v = this->int_(64, 0);
  struct Case {
    MatrixFormatAttr cbsz, blgp;
    IntegerAttr opselA, opselB;
    const char *expected; // after the operation prefix; "" when it verifies
  };
  const Case cases[] = {
      {{}, {}, i32v, i32v, "requires attribute 'blgp'"},
      {{}, fmt, i32v, i32v, "requires attribute 'cbsz'"},
      {fmt, fmt, {}, {}, "requires attribute 'opselA'"},
      // Every presence check comes before the constraints.
      {fmt, fmt, i64v, {}, "requires attribute 'opselB'"},
      {fmt, fmt, i64v, i64v,
       "attribute 'opselA' failed to satisfy constraint: 32-bit signless integer attribute"},
      {fmt, fmt, i32v, IntegerAttr::get(this->i(32, IntegerType::Unsigned), 0),
       "attribute 'opselB' failed to satisfy constraint: 32-bit signless integer attribute"},
      {fmt, fmt, i32v, i32v, ""},
  };
  for (const Case &k : cases) {
    TypeParam op = TypeParam::create(this->builder, this->loc(), this->vec({4}, this->f32()), a, a,
                                     c, k.cbsz, k.blgp, k.opselA, s, k.opselB, s);
    std::string expected = *k.expected ? this->prefixed(k.expected) : "";
    EXPECT_EQ(this->verifyMessage(op), expected);
    EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), expected);
  }
  // The adaptor looks at no operand.
  TypeParam op = TypeParam::create(this->builder, this->loc(), this->i(32), s, s, s, fmt, fmt, i32v,
                                   a, i32v, a);
  EXPECT_EQ(this->adaptorMessage(typename TypeParam::Adaptor(op)), "");
  EXPECT_EQ(this->verifyMessage(op),
            this->prefixed("operand #0 must be ZELK dialect-compatible vector of 32-bit signless "
                           "integer, but got i32"));
}

class ScaledMfmaTest : public OpTest {
protected:
  using Op = mfma_scale_f32_16x16x128_f8f6f4;
  using Props = Op::Properties;
  static constexpr const char *kName = "korax.mfma.scale.f32.16x16x128.f8f6f4";

  void SetUp() override {
    a = value(vec({8}, i(32)));
    b = value(vec({6}, i(32)));
    c = value(vec({4}, f32()));
    sa = value(i(32));
    sb = value(i(32));
  }
  std::vector<Value> all() const { return {a, b, c, sa, sb}; }
  MatrixFormatAttr fmt(MatrixFormat f) { return MatrixFormatAttr::get(&ctx, f); }
  Type v4f32() { return vec({4}, f32()); }

  Value a, b, c, sa, sb;
};

TEST_F(ScaledMfmaTest, BuildersAccessorsAndAdaptor) {
  Op op = Op::create(builder, loc(), v4f32(), a, b, c, MatrixFormat::fp8_e5m2,
                     MatrixFormat::fp6_e2m3, 4294967295u, sa, 3u, sb);
  ASSERT_TRUE(op);
  EXPECT_EQ(std::vector<Value>(op->getOperands().begin(), op->getOperands().end()), all())
      << "operands in the order a, b, c, scaleA, scaleB";
  EXPECT_EQ(op.getCbsz(), MatrixFormat::fp8_e5m2);
  EXPECT_EQ(op.getBlgp(), MatrixFormat::fp6_e2m3);
  EXPECT_EQ(op.getOpselA(), 4294967295u);
  EXPECT_EQ(op.getOpselAAttr(), int_(32, -1));
  EXPECT_EQ(op.getOpselB(), 3u);

  Op::Adaptor before(op);
  op.setCbsz(static_cast<MatrixFormat>(9));
  op.setOpselB(0);
  EXPECT_EQ(static_cast<uint32_t>(op.getCbsz()), 9u) << "setters check no value";
  EXPECT_EQ(op.getOpselBAttr(), int_(32, 0));
  EXPECT_EQ(before.getCbsz(), MatrixFormat::fp8_e5m2) << "the adaptor holds a copy";
  EXPECT_EQ(before.getOpselB(), 3u);
  EXPECT_EQ(Op::Adaptor(op).getScaleB(), sb);
  // A format without a keyword is refused by the verifier.
  EXPECT_NE(verifyMessage(op), "");

  // Handles are stored as given, null included.
  OperationState s(loc(), kName);
  Op::build(builder, s, v4f32(), a, b, c, fmt(MatrixFormat::fp8_e4m3), MatrixFormatAttr(),
            int_(64, 1), sa, IntegerAttr(), sb);
  Props &p = s.getOrAddProperties<Props>();
  EXPECT_EQ(p.cbsz, fmt(MatrixFormat::fp8_e4m3));
  EXPECT_FALSE(p.blgp);
  EXPECT_EQ(p.opselA, int_(64, 1));
  EXPECT_FALSE(p.opselB);

  ImplicitLocOpBuilder implicit(loc(7), builder);
  Op at = Op::create(implicit, TypeRange{v4f32(), v4f32()}, a, b, c, MatrixFormat::fp8_e4m3,
                     MatrixFormat::fp8_e4m3, 0u, sa, 0u, sb);
  EXPECT_EQ(at->getLoc(), loc(7));
  EXPECT_EQ(verifyMessage(at), opError(kName, "requires one result"));
}

TEST_F(ScaledMfmaTest, GenericAndPropertiesBuilders) {
  Op empty = Op::create(builder, loc(), TypeRange(v4f32()), all(), {});
  EXPECT_EQ(verifyMessage(empty), opError(kName, "requires attribute 'blgp'"));
  OperationState none(loc(), kName);
  Op::build(builder, none, TypeRange(v4f32()), all(), {});
  EXPECT_FALSE(none.getRawProperties()) << "no attributes, no record";

  std::vector<NamedAttribute> attrs = {
      named("cbsz", fmt(MatrixFormat::fp4_e2m1)), named("blgp", fmt(MatrixFormat::fp8_e5m2)),
      named("opselA", int_(32, 1)), named("opselB", int_(32, 2)), named("tag", str("t"))};
  Op generic = Op::create(builder, loc(), TypeRange(v4f32()), all(), attrs);
  EXPECT_EQ(verifyMessage(generic), "");
  EXPECT_EQ(generic.getCbsz(), MatrixFormat::fp4_e2m1);
  EXPECT_EQ(generic->getAttrDictionary().get("tag"), Attribute(str("t")));
  std::vector<NamedAttribute> bad = {named("blgp", int_(32, 1))};
  EXPECT_DEATH(Op::create(builder, loc(), TypeRange(v4f32()), all(), bad),
               "Property conversion failed.");

  // The record builder refers to the caller's record, releasing one the state held.
  Props rec = generic.getProperties();
  OperationState held(loc(), kName);
  held.getOrAddProperties<Props>().opselA = int_(32, 9);
  Op::build(builder, held, TypeRange(v4f32()), all(), rec, {named("opselA", int_(32, 5))});
  EXPECT_EQ(held.getRawProperties().get(), static_cast<void *>(&rec));
  EXPECT_FALSE(held.ownsProperties());
  EXPECT_EQ(rec.opselA, int_(32, 1)) << "the entry is not converted";
  Op copy = Op::create(builder, loc(), TypeRange(v4f32()), all(), rec, {});
  rec.opselA = int_(32, 7);
  EXPECT_EQ(copy.getOpselA(), 1u) << "the operation holds its own copy";

  EXPECT_DEATH(
      {
        OperationState s(loc(), kName);
        (void)s.getOrAddProperties<mfma_scale_f32_32x32x64_f8f6f4::Properties>();
        Op::build(builder, s, v4f32(), a, b, c, MatrixFormat::fp8_e4m3, MatrixFormat::fp8_e4m3, 0u,
                  sa, 0u, sb);
      },
      "operation state holds properties of another type");
}

TEST_F(ScaledMfmaTest, DictionaryConversion) {
  auto onError = [&] { return error(); };
  MatrixFormatAttr f = fmt(MatrixFormat::fp6_e3m2);
  struct Case {
    const char *what;
    std::vector<NamedAttribute> entries;
    const char *message;
    Attribute blgp, cbsz, opselA;
  };
  const Case cases[] = {
      {"no entry keeps the record", {named("x", int_(32, 1))}, "", {}, {}, {}},
      {"only the kind of a selector is tested",
       {named("opselA", int_(64, 2))},
       "",
       {},
       {},
       int_(64, 2)},
      {"a bad cbsz keeps the new blgp",
       {named("blgp", f), named("cbsz", int_(32, 1)), named("opselA", int_(32, 3))},
       "error: Invalid attribute `cbsz` in property conversion: 1 : i32",
       f,
       {},
       {}},
      {"a selector must be an integer",
       {named("opselB", f)},
       "error: Invalid attribute `opselB` in property conversion: #korax.matrix_format fp6_e3m2",
       {},
       {},
       {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    Props p;
    diags.clear();
    EXPECT_EQ(checkMessage(Op::setPropertiesFromAttr(p, dict(k.entries), onError)), k.message);
    EXPECT_EQ(Attribute(p.blgp), k.blgp);
    EXPECT_EQ(Attribute(p.cbsz), k.cbsz);
    EXPECT_EQ(Attribute(p.opselA), k.opselA);
  }
  diags.clear();
  Props p;
  EXPECT_EQ(checkMessage(Op::setPropertiesFromAttr(p, str("s"), onError)),
            "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(Op::getPropertiesAsAttr(&ctx, p));
  p.opselB = int_(32, 1);
  p.cbsz = f;
  EXPECT_EQ(Op::getPropertiesAsAttr(&ctx, p),
            dict({named("cbsz", f), named("opselB", int_(32, 1))}));

  // By name.
  EXPECT_FALSE(Op::getInherentAttr(&ctx, p, "abid").has_value());
  ASSERT_TRUE(Op::getInherentAttr(&ctx, p, "blgp").has_value());
  EXPECT_FALSE(*Op::getInherentAttr(&ctx, p, "blgp"));
  Op::setInherentAttr(p, "cbsz", int_(32, 1));
  EXPECT_FALSE(p.cbsz) << "an attribute of another kind clears the field";
  Op::setInherentAttr(p, "opselA", int_(8, 1));
  EXPECT_EQ(p.opselA, int_(8, 1));
  NamedAttrList list;
  Op::populateInherentAttrs(&ctx, p, list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.begin()[0].getName().getValue(), "opselA");

  // The list check applies the constraints in ASCII order of the names.
  OperationName name(kName, &ctx);
  NamedAttrList wrong({named("opselA", int_(64, 1)), named("cbsz", int_(32, 1))});
  diags.clear();
  EXPECT_EQ(checkMessage(Op::verifyInherentAttrs(name, wrong, onError)),
            "error: attribute 'cbsz' failed to satisfy constraint: matrix operand formats "
            "selected by scaled MFMA/WMMA format fields");
}

TEST_F(ScaledMfmaTest, HashAndBytecodeFields) {
  Op op = Op::create(builder, loc(), v4f32(), a, b, c, MatrixFormat::fp8_e5m2,
                     MatrixFormat::fp6_e2m3, 1u, sa, 2u, sb);
  RecordingWriter writer;
  op.writeProperties(writer);
  const Attribute order[] = {fmt(MatrixFormat::fp6_e2m3), fmt(MatrixFormat::fp8_e5m2), int_(32, 1),
                             int_(32, 2)};
  ASSERT_EQ(writer.entries.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(writer.entries[k].attr, order[k]) << k;
    EXPECT_FALSE(writer.entries[k].optional) << k;
  }
  OperationState good(loc(), kName);
  ReplayReader replay(&ctx, std::vector<Attribute>(std::begin(order), std::end(order)), loc());
  EXPECT_TRUE(succeeded(Op::readProperties(replay, good)));
  EXPECT_EQ(good.getOrAddProperties<Props>(), op.getProperties());
  EXPECT_EQ(Op::computePropertiesHash(good.getOrAddProperties<Props>()),
            Op::computePropertiesHash(op.getProperties()));

  struct Case {
    std::vector<Attribute> stream;
    const char *message;
    size_t consumed;
  };
  const Case cases[] = {
      {{int_(32, 1), order[1]},
       "error: expected vyra::KORAX::MatrixFormatAttr, but got: 1 : i32",
       1},
      {{order[0], order[1], order[0]},
       "error: expected vyra::IntegerAttr, but got: #korax.matrix_format fp6_e2m3",
       3},
  };
  for (const Case &k : cases) {
    OperationState s(loc(), kName);
    ReplayReader reader(&ctx, k.stream, loc());
    diags.clear();
    EXPECT_TRUE(failed(Op::readProperties(reader, s)));
    EXPECT_EQ(message(), k.message);
    EXPECT_EQ(reader.consumed(), k.consumed) << "nothing is read after the failure";
  }

  // Exchanging two handles changes the hash.
  Props swapped = op.getProperties();
  std::swap(swapped.blgp, swapped.cbsz);
  EXPECT_NE(Op::computePropertiesHash(swapped), Op::computePropertiesHash(op.getProperties()));
}

} // namespace
} // namespace korax_test

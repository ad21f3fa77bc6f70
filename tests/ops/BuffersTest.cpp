// The C++ interface of the buffer operations that the typed tables do not cover: the buffer
// resource construction, the typed builders of each shape, the generic builder's conversion,
// the same-type predicates after all type checks, and a resource vector its format cannot write.
#include "BuffersTraits.h"

namespace korax_test {
namespace {

//===----------------------------------------------------------------------===//
// "korax.make.buffer.rsrc"
//===----------------------------------------------------------------------===//

class MakeBufferRsrcTest : public BuffersTest {
protected:
  // The defaults are a set of operand types that passes verification with a pointer result, so a
  // test overrides just the argument it is about. The four value calls are function arguments,
  // whose evaluation order C++ leaves open; a test that compares printed %n numbers must therefore
  // create its values as separate locals first.
  MakeBufferRsrcOp make(Type res, const char *base = "p1", const char *stride = "i16",
                        const char *num = "i64", const char *flags = "i32") {
    return MakeBufferRsrcOp::create(builder, loc(), res, value(base), value(stride), value(num),
                                    value(flags));
  }
  static std::string prefixed(const std::string &text) {
    return opError(MakeBufferRsrcOp::getOperationName(), text);
  }
};

TEST_F(MakeBufferRsrcTest, BuildersAndAccessors) {
  // The declarators run left to right, which fixes the numbering that the printed form further
  // down relies on: base is %0, stride %1, num %2 and flags %3.
  Value base = value("p1"), stride = value("i16"), num = value("i64"), flags = value("i32");
  MakeBufferRsrcOp op = MakeBufferRsrcOp::create(builder, loc(), ptr(8), base, stride, num, flags);
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getBase(), base);
  EXPECT_EQ(op.getStride(), stride);
  EXPECT_EQ(op.getNumRecords(), num);
  EXPECT_EQ(op.getFlags(), flags);
  // The result is typed as a ZELK pointer.
  ZELK::ZELKPointerType typed =
      op.OpTrait::OneTypedResult<ZELK::ZELKPointerType>::Impl<MakeBufferRsrcOp>::getType();
  EXPECT_EQ(typed, ptr(8));
  EXPECT_EQ(op.getRes().getType(), ptr(8));
  MakeBufferRsrcOpAdaptor adaptor(op);
  EXPECT_EQ(adaptor.getNumRecords(), num);
  EXPECT_TRUE(succeeded(adaptor.verify(loc())));
  EXPECT_EQ(verifyMessage(op), "");

  // The range form adds every type; the implicit-location form takes the builder's location.
  ImplicitLocOpBuilder b(loc(7), builder);
  // Two result types are one too many, yet creation accepts them. The result count is judged in
  // verification, so the test looks for a message there and not for a null handle.
  MakeBufferRsrcOp ranged =
      MakeBufferRsrcOp::create(b, TypeRange{ptr(8), ptr(8)}, base, stride, num, flags);
  EXPECT_EQ(ranged->getLoc(), loc(7));
  EXPECT_EQ(verifyMessage(ranged), prefixed("requires one result"));

  // The generic builder keeps every attribute and converts nothing.
  std::vector<NamedAttribute> attrs = {named("tag", int_(32, 1))};
  // The base is in address space 1 and the result in address space 0, so the printed form below
  // shows both spellings: the base's type is shortened to <1>, and space 0 is written without a
  // number.
  MakeBufferRsrcOp generic = MakeBufferRsrcOp::create(builder, loc(), TypeRange{ptr(0)},
                                                      ValueRange{base, stride, num, flags}, attrs);
  EXPECT_EQ(generic->getAttrDictionary(), dict(attrs));
  // The number %6 follows from what is already in the module: four values take %0 to %3, the first
  // operation takes %4, and the two results of the ranged one share %5.
  EXPECT_EQ(print(generic), "%6 = korax.make.buffer.rsrc %0, %1, %2, %3 {tag = 1 : i32} : <1> to "
                            "!zelk.ptr");
  EmptyProperties none;
  MakeBufferRsrcOp withProps = MakeBufferRsrcOp::create(
      builder, loc(), TypeRange{ptr(3)}, ValueRange{base, stride, num, flags}, none, {});
  EXPECT_EQ(verifyMessage(withProps), "") << "the two address spaces need not agree";
}

// Verification stops at the first failed check, and the rows pin the order: operands #0 to #3,
// then the result. A row that tests a later check must keep everything before it valid.
TEST_F(MakeBufferRsrcTest, ChecksInOrder) {
  struct Case {
    const char *base, *stride, *num, *flags, *res;
    std::string text; // after the prefix
  };
  // The second row has all five types wrong, and the expected text still names operand #0 alone.
  // The last row turns a pointer in space 8 into one in space 1 and passes, since the checks ask
  // for a ZELK pointer without fixing its address space.
  const Case cases[] = {
      {"i32", "i16", "i64", "i32", "p8", "operand #0 must be ZELK pointer type, but got i32"},
      {"v4", "i32", "i32", "i64", "i32",
       "operand #0 must be ZELK pointer type, but got vector<4xi32>"},
      {"p0", "i32", "i64", "i32", "p8", "operand #1 must be 16-bit signless integer, but got i32"},
      {"p3", "i16", "i32", "i32", "p8", "operand #2 must be 64-bit signless integer, but got i32"},
      {"p8", "i16", "i64", "i16", "p8", "operand #3 must be 32-bit signless integer, but got i16"},
      {"p8", "i16", "i64", "i32", "i32", "result #0 must be ZELK pointer type, but got i32"},
      {"p8", "i16", "i64", "i32", "p1", ""},
  };
  for (const Case &c : cases) {
    MakeBufferRsrcOp op = make(type(c.res), c.base, c.stride, c.num, c.flags);
    // An empty text stands for a row that verifies. It has to bypass the prefix helper, which
    // would otherwise turn it into a non-empty message that a valid operation never gives.
    EXPECT_EQ(verifyMessage(op), c.text.empty() ? "" : prefixed(c.text)) << c.text;
  }
  // A signed or unsigned 16-bit stride is not signless.
  for (auto sign : {IntegerType::Signed, IntegerType::Unsigned}) {
    Type si16 = IntegerType::get(&ctx, 16, sign);
    MakeBufferRsrcOp op = MakeBufferRsrcOp::create(builder, loc(), ptr(8), value("p1"), value(si16),
                                                   value("i64"), value("i32"));
    std::string text = verifyMessage(op);
    // Searching backwards from position 0 can match at the very start or not at all, so this is a
    // starts-with test. The spelling of the signed or unsigned type at the end of the message
    // stays open.
    EXPECT_EQ(text.rfind(prefixed("operand #1 must be 16-bit signless integer, but got "), 0), 0u)
        << text;
  }
}

TEST_F(MakeBufferRsrcTest, PureWithoutProperties) {
  MakeBufferRsrcOp op = make(ptr(8));
  Operation *o = op.getOperation();
  EXPECT_TRUE(isPure(o));
  EXPECT_TRUE(isMemoryEffectFree(o));
  EXPECT_FALSE(isa<BytecodeOpInterface>(o));
  EXPECT_FALSE(isa<ZELK::AliasAnalysisOpInterface>(o));
  zelk::SmallVector<SideEffects::EffectInstance<MemoryEffects::Effect>, 2> effects;
  // The list starts with one entry on purpose. With an empty list, a getEffects that clears its
  // argument would look the same as one that leaves it alone.
  effects.push_back(SideEffects::EffectInstance<MemoryEffects::Effect>(MemoryEffects::Read::get()));
  op.getEffects(effects);
  EXPECT_EQ(effects.size(), 1u) << "the caller's list stays as it was";
  // Speculatable also when it would not verify.
  MakeBufferRsrcOp bad = make(i(32), "i32");
  // The cast needs the interface to be present on the operation, so this line checks that as well
  // as the answer. Here both the result and the base have the wrong type, i32, which shows that
  // the answer does not depend on the operands.
  EXPECT_EQ(cast<ConditionallySpeculatable>(bad.getOperation()).getSpeculatability(),
            Speculation::Speculatability::Speculatable);

  EmptyProperties p;
  auto err = [&] { return error(); };
  // What counts is that the attribute is a dictionary, not what it holds: the unknown entry x is
  // accepted, while the bare integer in the next call is refused with a diagnostic.
  EXPECT_TRUE(
      succeeded(MakeBufferRsrcOp::setPropertiesFromAttr(p, dict({named("x", int_(32, 1))}), err)));
  EXPECT_TRUE(failed(MakeBufferRsrcOp::setPropertiesFromAttr(p, int_(32, 1), err)));
  EXPECT_EQ(message(), "error: expected DictionaryAttr to set properties");
  EXPECT_FALSE(MakeBufferRsrcOp::getPropertiesAsAttr(&ctx, p));
  // The name base belongs to an operand, not to an attribute. An empty optional means that the
  // name is unknown, which differs from an optional that holds a null attribute, the answer for a
  // known name without a value.
  EXPECT_FALSE(MakeBufferRsrcOp::getInherentAttr(&ctx, p, "base").has_value());
  EXPECT_TRUE(MakeBufferRsrcOp::getAttributeNames().empty());
  // Nothing to set, populate or check by name; one hash for every record.
  MakeBufferRsrcOp::setInherentAttr(p, "stride", int_(16, 1));
  EXPECT_FALSE(MakeBufferRsrcOp::getInherentAttr(&ctx, p, "stride").has_value());
  NamedAttrList attrs;
  MakeBufferRsrcOp::populateInherentAttrs(&ctx, p, attrs);
  EXPECT_TRUE(attrs.empty());
  std::vector<NamedAttribute> entries = {named("stride", str("x"))};
  NamedAttrList parsed(entries);
  // The entry passes although a string would make no sense as a stride: the operation has no
  // inherent attribute names, so no constraint is tied to this one.
  EXPECT_TRUE(succeeded(MakeBufferRsrcOp::verifyInherentAttrs(op->getName(), parsed, err)));
  EXPECT_EQ(MakeBufferRsrcOp::computePropertiesHash(p),
            MakeBufferRsrcOp::computePropertiesHash(EmptyProperties()));
}

//===----------------------------------------------------------------------===//
// The typed builders of each shape
//===----------------------------------------------------------------------===//

TEST_F(BuffersTest, LoadAndStoreBuilders) {
  // The two offsets have the same type but are distinct values. Verification could not notice if a
  // builder swapped them, so the accessor comparisons below are what catches a wrong operand
  // order.
  Value rv = value("v4"), p8 = value("p8"), vo = value("i32"), so = value("i32");
  Value data = value("f32");
  Attribute nt = Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::nt);

  RawBufferLoadOp load = RawBufferLoadOp::create(builder, loc(), type("f32"), rv, vo, so, nt);
  EXPECT_EQ(load.getRsrc(), rv);
  EXPECT_EQ(load.getVoffset(), vo);
  EXPECT_EQ(load.getSoffset(), so);
  EXPECT_EQ(load.getAux(), nt);
  EXPECT_EQ(load.getRes().getType(), type("f32"));
  // The store takes its data before the resource, so the resource is operand #0 of a load but
  // operand #1 of a store.
  RawBufferStoreOp store = RawBufferStoreOp::create(builder, loc(), data, rv, vo, so, Attribute());
  EXPECT_EQ(store.getVdata(), data);
  EXPECT_EQ(store.getAux(), int_(32, 0)) << "a null policy becomes the default";
  EXPECT_EQ(store->getNumResults(), 0u);
  EXPECT_EQ(verifyMessage(store), "");

  ArrayAttr scopes = array({scope("a")});
  // The policy and the arrays treat null differently. A null policy is replaced by the 32-bit
  // zero, while the two arrays passed as null stay null and get no default.
  RawPtrBufferLoadOp pload = RawPtrBufferLoadOp::create(builder, loc(), TypeRange{type("i32")}, p8,
                                                        vo, so, Attribute(), scopes, {}, {});
  EXPECT_EQ(pload.getAux(), int_(32, 0));
  EXPECT_EQ(pload.getAliasScopesAttr(), scopes);
  EXPECT_FALSE(pload.getNoaliasScopesAttr());
  EXPECT_FALSE(pload.getTbaaAttr());
  ImplicitLocOpBuilder b(loc(9), builder);
  RawPtrBufferStoreOp pstore =
      RawPtrBufferStoreOp::create(b, data, p8, vo, so, nt, {}, {}, array({tag()}));
  EXPECT_EQ(pstore->getLoc(), loc(9));
  EXPECT_EQ(pstore.getVdata(), data);
  EXPECT_EQ(pstore.getRsrc(), p8);
  EXPECT_EQ(pstore.getTbaaAttr(), array({tag()}));
  EXPECT_EQ(verifyMessage(pstore), "");
  // The operands and the policy are valid for a store, so the surplus i32 result is the one thing
  // left to complain about. As with the operation above that has two results, the builder itself
  // does not object.
  RawPtrBufferStoreOp withResult = RawPtrBufferStoreOp::create(
      builder, loc(), TypeRange{type("i32")}, data, p8, vo, so, nt, {}, {}, {});
  EXPECT_EQ(verifyMessage(withResult),
            "error: 'korax.raw.ptr.buffer.store' op requires zero results");
}

TEST_F(BuffersTest, AtomicAndCompareAndSwapBuilders) {
  // The order of these declarations decides the printed numbers: %0 is rv, %1 is p8, %2 and %3 are
  // the offsets, and %4 and %5 are v and c. Adding or moving a value here changes the expected
  // texts below.
  Value rv = value("v4"), p8 = value("p8"), vo = value("i32"), so = value("i32");
  Value v = value("i32"), c = value("i32");
  Attribute ret = Gfx12AtomicCachePolicyAttr::get(&ctx, Gfx12AtomicCachePolicy::return_);

  RawBufferAtomicUMinOp umin =
      RawBufferAtomicUMinOp::create(builder, loc(), i(32), v, rv, vo, so, ret);
  EXPECT_EQ(umin.getVdata(), v);
  EXPECT_EQ(umin.getRsrc(), rv);
  EXPECT_EQ(verifyMessage(umin), "");
  RawPtrBufferAtomicFaddOp fadd = RawPtrBufferAtomicFaddOp::create(
      builder, loc(), TypeRange{i(32)}, v, p8, vo, so, Attribute(), {}, array({}), {});
  EXPECT_EQ(fadd.getAux(), int_(32, 0));
  // An empty array is a value of its own and must not collapse into an absent one, so the optional
  // is expected to hold it.
  EXPECT_EQ(fadd.getNoaliasScopes(), std::optional<ArrayAttr>(array({})));

  RawBufferAtomicCmpSwap vcas =
      RawBufferAtomicCmpSwap::create(builder, loc(), i(32), v, c, rv, vo, so, ret);
  // Both data operands are i32, and a builder that exchanged them would still produce a valid
  // operation. These comparisons tell the two apart.
  EXPECT_EQ(vcas.getSrc(), v);
  EXPECT_EQ(vcas.getCmp(), c);
  EXPECT_EQ(vcas.getRsrc(), rv);
  EXPECT_EQ(vcas.getAux(), ret);
  EXPECT_EQ(RawBufferAtomicCmpSwapAdaptor(vcas).getAux(), ret);
  // The two earlier atomics took %6 and %7, so this result is %8. The operands print in storage
  // order: source %4, comparand %5, resource %0, then the offsets %2 and %3.
  EXPECT_EQ(print(vcas), "%8 = korax.raw.buffer.atomic.cmpswap(%4, %5, %0, %2, %3, "
                         "gfx12_atomic<return>) : i32, vector<4xi32>");
  RawPtrBufferAtomicCmpSwap pcas = RawPtrBufferAtomicCmpSwap::create(
      builder, loc(), i(32), v, c, p8, vo, so, Attribute(), {}, {}, array({tag()}));
  EXPECT_EQ(pcas.getRsrc(), p8);
  EXPECT_EQ(pcas.getAux(), int_(32, 0));
  EXPECT_EQ(verifyMessage(pcas), "");

  Value lds = value("p3");
  RawPtrBufferLoadLdsOp toLds = RawPtrBufferLoadLdsOp::create(builder, loc(), p8, lds, vo, vo, so,
                                                              so, Attribute(), {}, {}, {});
  EXPECT_EQ(toLds.getLdsPtr(), lds);
  EXPECT_EQ(toLds.getSize(), vo);
  EXPECT_EQ(toLds.getOffset(), so);
  // This operation has no result, so the line starts with its name. The pointer lds is %10 because
  // the pointer compare-and-swap before it took %9, and the closing 0 is the policy filled in for
  // null.
  EXPECT_EQ(print(toLds), "korax.raw.ptr.buffer.load.lds %1, %10, %2, %2, %3, %3, 0");
  // The policy is of the gfx12 atomic kind, which this class does not take. The builder stores it
  // unchanged, and the constraint is first applied in verification.
  RawPtrBufferLoadAsyncLdsOp async = RawPtrBufferLoadAsyncLdsOp::create(
      builder, loc(), TypeRange{}, p8, lds, vo, vo, so, so, ret, {}, {}, {});
  EXPECT_EQ(verifyMessage(async), "error: 'korax.raw.ptr.buffer.load.async.lds' op attribute "
                                  "'aux' failed to satisfy constraint: pre-gfx12 or gfx942 korax "
                                  "cache policy attribute");
}

TEST_F(BuffersTest, GenericBuilderConvertsTheNamedAttributes) {
  Value p8 = value("p8"), vo = value("i32");
  // A policy of any kind converts; verification judges it.
  std::vector<NamedAttribute> attrs = {named("aux", str("glc")), named("tbaa", array({tag()}))};
  // The named entries are converted into the operation's property fields during creation. The
  // policy field holds any attribute, so a string gets through, and the valid tbaa array leaves
  // the policy as the sole cause of the message below.
  RawPtrBufferLoadOp op =
      RawPtrBufferLoadOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{p8, vo, vo}, attrs);
  EXPECT_EQ(op.getAux(), str("glc"));
  EXPECT_EQ(op.getTbaaAttr(), array({tag()}));
  EXPECT_EQ(verifyMessage(op), "error: 'korax.raw.ptr.buffer.load' op attribute 'aux' failed to "
                               "satisfy constraint: non-atomic korax buffer cache policy "
                               "attribute");
  // No entries: nothing converted, the default filled.
  RawBufferLoadOp plain = RawBufferLoadOp::create(builder, loc(), TypeRange{i(32)},
                                                  ValueRange{value("v4"), vo, vo}, {});
  EXPECT_EQ(plain.getAux(), int_(32, 0));
  // An array entry that is no array stops the process.
  std::vector<NamedAttribute> bad = {named("alias_scopes", int_(32, 1))};
  // The array fields are typed, so an integer cannot be stored for later judgement as a wrong
  // policy can. The death test runs the statement in a child process, which leaves this process
  // and its module usable.
  EXPECT_DEATH(
      RawPtrBufferLoadOp::create(builder, loc(), TypeRange{i(32)}, ValueRange{p8, vo, vo}, bad),
      "Property conversion failed.");
}

TEST_F(BuffersTest, CreateWithoutTheDialectGivesANullHandle) {
  // The context of this module does not know the korax operations, so the created operation cannot
  // be viewed as its class and the handle is null. Using one i32 value for all four operands does
  // no harm, as nothing here is verified.
  BareModule bare;
  Value v = bare.value(IntegerType::get(&bare.ctx, 32));
  RawPtrBufferStoreOp op =
      RawPtrBufferStoreOp::create(bare.builder, bare.loc(), v, v, v, v, Attribute(), {}, {}, {});
  EXPECT_FALSE(op);
  // The two operations are the one that supplies v and the store itself. Since the handle is null,
  // a caller cannot erase the inserted operation through it.
  EXPECT_EQ(bare.module.getBody()->getNumOperations(), 2u)
      << "the operation stays where it was put";
}

//===----------------------------------------------------------------------===//
// Predicates and shapes
//===----------------------------------------------------------------------===//

TEST_F(BuffersTest, SameTypeComesAfterEveryTypeCheck) {
  Value v = value("i32"), vo = value("i32"), p8 = value("p8"), p1 = value("p1");
  RawPtrBufferAtomicSmaxOp op = RawPtrBufferAtomicSmaxOp::create(builder, loc(), i(64), v, p8, vo,
                                                                 vo, Attribute(), {}, {}, {});
  // The result is i64 and the data i32. Each type is acceptable alone, so the mismatch surfaces
  // once the single checks have passed.
  EXPECT_EQ(verifyMessage(op), "error: 'korax.raw.ptr.buffer.atomic.smax' op failed to verify "
                               "that all of {res, vdata} have same type");
  op->setOperand(1, p1);
  // The type mismatch from above is still there, but the resource now lies in address space 1. The
  // message changes to the operand's, which proves that the operand checks run first and hide the
  // comparison.
  EXPECT_EQ(verifyMessage(op), "error: 'korax.raw.ptr.buffer.atomic.smax' op operand #1 must be "
                               "ZELK pointer in address space 8, but got !zelk.ptr<1>");

  // The comparand is i64 while the result and the source are i32. One differing member is enough
  // to fail, and the message lists the whole group without saying which one differs.
  RawBufferAtomicCmpSwap cas = RawBufferAtomicCmpSwap::create(
      builder, loc(), i(32), v, value("i64"), value("v4"), vo, vo, Attribute());
  EXPECT_EQ(verifyMessage(cas), "error: 'korax.raw.buffer.atomic.cmpswap' op failed to verify "
                                "that all of {res, src, cmp} have same type");
  // The atomic kind does not constrain the data type.
  RawPtrBufferAtomicFaddOp fadd = RawPtrBufferAtomicFaddOp::create(builder, loc(), i(32), v, p8, vo,
                                                                   vo, Attribute(), {}, {}, {});
  EXPECT_EQ(verifyMessage(fadd), "");
}

TEST_F(BuffersTest, ATwoByTwoResourcePrintsInTheGenericForm) {
  // Four words in all pass verification, but the custom form implies vector<4xi32> for the
  // resource: the operation prints in the generic form, which reads back.
  Value vo = value("i32");
  RawBufferLoadOp op =
      RawBufferLoadOp::create(builder, loc(), i(32), value("v2x2"), vo, vo, Attribute());
  EXPECT_EQ(verifyMessage(op), "");
  // The generic form quotes the operation's name, writes the policy as a property with its type,
  // and spells out each operand type, so the two-by-two shape is not lost.
  EXPECT_EQ(print(op), "%2 = \"korax.raw.buffer.load\"(%1, %0, %0) <{aux = 0 : i32}> : "
                       "(vector<2x2xi32>, i32, i32) -> i32");
  OwningOpRef<ModuleOp> back = reparse();
  ASSERT_TRUE(back) << message();
  // Comparing the whole modules as text also covers the operations that supply the operands, and
  // shows that printing after a parse is stable.
  EXPECT_EQ(print(back.get()), print(module));
  // The compare-and-swap writes the resource's type: its two-by-two form stays custom.
  op->erase();
  RawBufferAtomicCmpSwap cas = RawBufferAtomicCmpSwap::create(builder, loc(), i(32), vo, vo,
                                                              value("v2x2"), vo, vo, Attribute());
  EXPECT_EQ(verifyMessage(cas), "");
  // The generic form would put the name in quotes. The custom form of this operation has none,
  // because the default policy prints as a plain 0, so the absence of a quote tells the two forms
  // apart.
  EXPECT_EQ(print(cas).find('"'), std::string::npos) << print(cas);
  EXPECT_TRUE(reparse());
}

} // namespace
} // namespace korax_test

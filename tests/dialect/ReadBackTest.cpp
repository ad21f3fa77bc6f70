// The formats the generator's rules accept read back what they print: every operation of
// ReadBack.ops, with its optional values set and absent and its values of the types that make
// the rules' cases (pointers in address space 0 and others), printed in its custom form before
// another operation's result and parsed back to the same operation, properties included.
#include "OpTestSupport.h"
#include "TestOps.h"

#include "korax/ReadBackOps.h"

namespace korax_test {
namespace {

using ReadBackTest = OpTestWith<KxTestDialect>;

TEST_F(ReadBackTest, EveryAcceptedFormatReadsBackWhatItPrints) {
  struct Case {
    GenericCreate create;
    std::vector<Type> operands, results;
    std::vector<NamedAttribute> attrs;
  };
  Type i32 = i(32), pair = structOf({i32, i32});
  Attribute perm = MFMAPermBAttr::get(&ctx, MFMAPermB::none);
  Attribute mask = SchedGroupMaskAttr::get(&ctx, SchedGroupMask::valu | SchedGroupMask::salu);
  Attribute policy = Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::nt);
  Attribute atomic = Gfx12AtomicCachePolicyAttr::get(&ctx, Gfx12AtomicCachePolicy::return_);
  auto flag = [&](bool v) { return BoolAttr::get(&ctx, v); };
  const Case cases[] = {
      // Each group absent, and each present alone: the text after an absent group is not read
      // as the group, nor a group's value as another's.
      {createGeneric<KxRbGroupsOp>, {}, {}, {named("hi", int_(32, 1))}},
      {createGeneric<KxRbGroupsOp>, {}, {}, {named("hi", int_(32, 1)), named("lo", int_(32, 2))}},
      {createGeneric<KxRbGroupsOp>, {}, {}, {named("hi", int_(32, 1)), named("up", int_(16, 3))}},
      {createGeneric<KxRbGroupsOp>, {}, {}, {named("hi", int_(32, 1)), named("at", int_(32, 4))}},
      {createGeneric<KxRbGroupsOp>,
       {},
       {},
       {named("hi", int_(32, 1)), named("range", range(32, 0, 8)), named("note", str("x"))}},
      {createGeneric<KxRbGroupsOp>,
       {},
       {},
       {named("lo", int_(32, -1)), named("up", int_(16, 3)), named("hi", int_(32, 1)),
        named("at", int_(32, 4)), named("range", range(16, -2, 2))}},
      // Groups before an enumeration's case, a flag and a type; a bit set and a flag in groups.
      {createGeneric<KxRbCasesOp>, {i32}, {}, {named("perm", perm), named("set", flag(true))}},
      {createGeneric<KxRbCasesOp>,
       {i32},
       {},
       {named("x", int_(16, 5)), named("perm", perm), named("y", int_(32, 6)),
        named("set", flag(false)), named("mask", mask), named("z", int_(32, 7)),
        named("on", flag(false))}},
      {createGeneric<KxRbCasesOp>,
       {i32},
       {},
       {named("perm", perm), named("set", flag(true)),
        named("mask", SchedGroupMaskAttr::get(&ctx, SchedGroupMask::none)),
        named("on", flag(true))}},
      // Policies as integers and as families; the group of the optional one absent and present.
      {createGeneric<KxRbPolicyOp>, {i32}, {}, {named("aux", int_(32, 3))}},
      {createGeneric<KxRbPolicyOp>,
       {i32},
       {},
       {named("aux", policy), named("cpol", atomic), named("d", int_(32, 9))}},
      {createGeneric<KxRbPolicyOp>, {i32}, {}, {named("aux", policy), named("cpol", int_(32, 1))}},
      // The typed parses, pointers in address space 0 and others.
      {createGeneric<KxRbTypesOp>, {i32, i32, f32(), vec({4}, f32()), ptr(), pair}, {ptr()}, {}},
      {createGeneric<KxRbTypesOp>, {i32, i32, bf16(), vec({8}, f32()), ptr(3), pair}, {ptr(5)}, {}},
      // '<' after pointers whose address space is written, a range after a keyword.
      {createGeneric<KxRbAngleOp>,
       {ptr(3), ptr()},
       {},
       {named("n", int_(32, 5)), named("r", range(32, 0, 4))}},
      {createGeneric<KxRbAngleOp>,
       {ptr(3), ptr(1)},
       {},
       {named("n", int_(32, 0)), named("r", range(8, 1, 2))}},
      {createGeneric<KxRbArrowOp>, {i32}, {ptr(3)}, {named("n", int_(32, 2))}},
      // An operand list before a keyword and a ','.
      {createGeneric<KxRbListOp>, {i32, i32}, {}, {named("n", int_(32, 3))}},
      {createGeneric<KxRbListOp>,
       {i32, i32},
       {},
       {named("n", int_(32, 3)), named("x", int_(32, 4))}},
      // Every mark, a quoted keyword, an implied type, a default-valued item set and not.
      {createGeneric<KxRbMarksOp>,
       {i32, f32()},
       {},
       {named("sel", flag(true)), named("k", int_(32, 1))}},
      {createGeneric<KxRbMarksOp>,
       {i32, f32()},
       {},
       {named("sel", flag(false)), named("k", int_(32, 1)), named("w", int_(16, 2)),
        named("tag", builder.getUnitAttr())}},
  };
  for (const Case &c : cases) {
    module->destroy();
    module = ModuleOp::create(loc());
    builder.setInsertionPointToEnd(module.getBody());
    std::vector<Value> operands;
    for (Type t : c.operands)
      operands.push_back(value(t));
    Operation *op = c.create(builder, loc(), c.results, operands, c.attrs);
    // A value after it: the operation's text is followed by the next one's result.
    value(i32);
    std::string text = print(module), generic = print(module, true);
    SCOPED_TRACE(generic);
    ASSERT_EQ(verifyMessage(op), "");
    // The custom form, not the generic one that a format falls back to.
    EXPECT_EQ(text.find("\"" + op->getName().getStringRef().str()), std::string::npos) << text;
    OwningOpRef<ModuleOp> back = reparse();
    ASSERT_TRUE(back) << text << "\n" << diags.joined();
    EXPECT_EQ(print(back.get(), true), generic) << text;
    EXPECT_EQ(print(back.get()), text);
  }
}

} // namespace
} // namespace korax_test

// Operations: creation with properties, the creation rule for inherent attributes, the
// attribute dictionary, the properties-state rules, blocks and builders.
#include <gtest/gtest.h>

#include "CoreTestDialect.h"

using namespace vyra;
using namespace coretest;

namespace {

// Each test starts with a fresh context and a module whose body holds one operation defining x
// (i32) and y (f32). The builder stays at the end of that body, so what b creates lands after that
// operation and is freed with the module.
class CoreOperation : public ::testing::Test {
protected:
  CoreOperation() : b(&ctx) {
    // Must come before any ctest operation is made, since "ctest.prop" would otherwise be an
    // unregistered name without a PropOp record.
    ctx.getOrLoadDialect<CoreTestDialect>();
    loc = b.getFileLineColLoc("t.kir", 1, 1);
    module = ModuleOp::create(loc);
    b.setInsertionPointToEnd(module.getBody());
    // Two values to use as operands.
    OperationState s(loc, "test.value");
    s.addTypes({b.getI32Type(), b.getF32Type()});
    Operation *def = b.create(s);
    x = def->getResult(0);
    y = def->getResult(1);
  }
  // Runs before the members are destroyed, so the module is erased while its context is still
  // alive.
  ~CoreOperation() override { module->erase(); }

  // Refers to the operation's own storage, so writing through it changes the operation. The
  // operation must be a ctest.prop.
  PropOp::Properties &props(Operation *op) {
    return *op->getPropertiesStorage().as<PropOp::Properties>();
  }

  // Must be declared before b and loc, which use its address when they are initialized, and so it
  // is also destroyed after them.
  VYRAContext ctx;
  OpBuilder b;
  Location loc = UnknownLoc::get(&ctx);
  ModuleOp module;
  Value x, y;
};

TEST_F(CoreOperation, ResultsOperandsAndOwners) {
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI64Type());
  Operation *op = b.create(s);
  EXPECT_EQ(op->getNumOperands(), 2u);
  EXPECT_EQ(op->getOperand(1), y);
  EXPECT_EQ(op->getOpOperand(1).getOperandNumber(), 1u);
  EXPECT_EQ(op->getOpOperand(0).getOwner(), op);
  EXPECT_EQ(op->getResult(0).getOwner(), op);
  EXPECT_EQ(op->getResult(0).getType(), b.getI64Type());
  EXPECT_EQ(op->getResult(0).getDefiningOp(), op);
  EXPECT_EQ(x.getDefiningOp()->getNumResults(), 2u);
  // x and y are results 0 and 1 of one operation, so they share a defining operation and differ
  // only in number.
  EXPECT_EQ(OpResult(y).getResultNumber(), 1u);
  EXPECT_EQ(y.getDefiningOp(), x.getDefiningOp());
  EXPECT_EQ(op->getResults().getTypes()[0], b.getI64Type());
  EXPECT_EQ(x.getDefiningOp()->getResultTypes()[1], b.getF32Type());
  EXPECT_EQ(op->getParentOp(), module.getOperation());
  EXPECT_EQ(op->getBlock(), module.getBody());
  EXPECT_EQ(x.getParentBlock(), module.getBody());
  EXPECT_TRUE(PropOp::classof(op));
  EXPECT_FALSE(CosOp::classof(op));
}

TEST_F(CoreOperation, TypicalOpFitsIn128Bytes) {
  // Two operands, one result, a two-attribute record: [result][op][2 operands][record].
  size_t bytes = sizeof(detail::OpResultImpl) + sizeof(Operation) + 2 * sizeof(OpOperand) +
                 sizeof(PropOp::Properties);
  // Sums the sizes of the parts; it does not measure an actual allocation.
  EXPECT_LE(bytes, 128u);
}

TEST_F(CoreOperation, StateRecordIsCopiedAndDefaultsFilled) {
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI32Type());
  // Only alpha is set, which leaves beta null in the state so that creation has a default to fill
  // in.
  s.getOrAddProperties<PropOp::Properties>().alpha = b.getUnitAttr();
  Operation *op = b.create(s);
  EXPECT_EQ(props(op).alpha, b.getUnitAttr());
  EXPECT_EQ(props(op).beta, b.getI32IntegerAttr(7)); // the default
  // The operation holds a copy: the state's record is unchanged and separate.
  EXPECT_FALSE(s.getOrAddProperties<PropOp::Properties>().beta);
  // Clearing the operation's copy tests the separation from the other side: the state must still
  // hold its alpha.
  props(op).alpha = Attribute();
  EXPECT_EQ(s.getOrAddProperties<PropOp::Properties>().alpha, b.getUnitAttr());
}

TEST_F(CoreOperation, RecordOfAnotherTypeStartsAllAbsent) {
  struct Other {
    Attribute a = Attribute(), b = Attribute();
  };
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI32Type());
  // Other has two Attribute members just like the real record, so a copy made without comparing
  // types would show up as a set alpha. Creation must ignore it and start from nulls, after which
  // beta gets its default.
  s.getOrAddProperties<Other>().a = b.getUnitAttr();
  Operation *op = b.create(s);
  EXPECT_FALSE(props(op).alpha);
  EXPECT_EQ(props(op).beta, b.getI32IntegerAttr(7));
}

// An inherent entry of the attribute list goes into the record and replaces a value given in
// the record; other entries stay discardable.
TEST_F(CoreOperation, InherentEntriesOfTheListGoIntoTheRecord) {
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI32Type());
  // Three values compete for beta: 1 from the record, 2 from the list and 7 as the default. The
  // list wins.
  s.getOrAddProperties<PropOp::Properties>().beta = b.getI32IntegerAttr(1);
  s.addAttribute("beta", b.getI32IntegerAttr(2));
  s.addAttribute("note", b.getUnitAttr());
  Operation *op = b.create(s);
  EXPECT_EQ(props(op).beta, b.getI32IntegerAttr(2));
  // The beta entry moved into the record, so only the note is left among the discardable
  // attributes.
  EXPECT_EQ(op->getDiscardableAttrDictionary(),
            b.getDictionaryAttr({b.getNamedAttr("note", b.getUnitAttr())}));
  EXPECT_EQ(op->getInherentAttr("beta"), std::optional<Attribute>(b.getI32IntegerAttr(2)));
  // An empty optional tells the caller that the name is not an inherent one.
  EXPECT_FALSE(op->getInherentAttr("note").has_value());
}

TEST_F(CoreOperation, AttrDictionaryIsDiscardablePlusPresentInherentSorted) {
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI32Type());
  // Added in reverse order, so the comparison below holds only if the dictionary is sorted.
  s.addAttribute("zz", b.getUnitAttr());
  s.addAttribute("aa", b.getUnitAttr());
  Operation *op = b.create(s);
  // alpha is absent, beta has its default.
  EXPECT_EQ(op->getAttrDictionary(),
            b.getDictionaryAttr({b.getNamedAttr("aa", b.getUnitAttr()),
                                 b.getNamedAttr("beta", b.getI32IntegerAttr(7)),
                                 b.getNamedAttr("zz", b.getUnitAttr())}));
  // setAttr routes inherent names to the record, others to the dictionary.
  op->setAttr("alpha", b.getI64IntegerAttr(3));
  op->setAttr("mid", b.getUnitAttr());
  EXPECT_EQ(props(op).alpha, b.getI64IntegerAttr(3));
  EXPECT_EQ(op->getAttr("alpha"), b.getI64IntegerAttr(3));
  // The three are aa, mid and zz. With alpha and beta from the record the full list has five, in
  // the order aa, alpha, beta, mid, zz.
  EXPECT_EQ(op->getDiscardableAttrs().size(), 3u);
  zelk::ArrayRef<NamedAttribute> all = op->getAttrs();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].getNameStr(), "aa");
  EXPECT_EQ(all[1].getNameStr(), "alpha");
  EXPECT_EQ(all[4].getNameStr(), "zz");
  // Removal returns the old value, whether it came from the record or from the dictionary.
  EXPECT_EQ(op->removeAttr("alpha"), b.getI64IntegerAttr(3));
  EXPECT_FALSE(op->hasAttr("alpha"));
  EXPECT_EQ(op->removeAttr("mid"), b.getUnitAttr());
  // setAttrs replaces everything, inherent attributes included.
  op->setAttrs(b.getDictionaryAttr({b.getNamedAttr("alpha", b.getUnitAttr())}));
  // beta is gone as well, so the default is filled in at creation and not again by setAttrs.
  EXPECT_EQ(op->getAttrDictionary(),
            b.getDictionaryAttr({b.getNamedAttr("alpha", b.getUnitAttr())}));
  // With no discardable attributes left, the record alone makes up the whole dictionary.
  EXPECT_EQ(op->getPropertiesAsAttribute(), op->getAttrDictionary());
}

TEST_F(CoreOperation, PropertiesFromAndToAttribute) {
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI32Type());
  Operation *op = b.create(s);
  DictionaryAttr dict = b.getDictionaryAttr({b.getNamedAttr("alpha", b.getUnitAttr())});
  // A null callback is accepted, as the setter calls it only if one is given. Creation had set
  // beta to 7, and this dictionary without beta clears it.
  EXPECT_TRUE(succeeded(op->setPropertiesFromAttribute(dict, nullptr)));
  EXPECT_EQ(props(op).alpha, b.getUnitAttr());
  EXPECT_FALSE(props(op).beta);
  int reported = 0;
  // A unit attribute is not a dictionary, so the setter fails and asks the callback for a
  // diagnostic exactly once.
  EXPECT_TRUE(failed(op->setPropertiesFromAttribute(b.getUnitAttr(), [&] {
    ++reported;
    return emitError(loc);
  })));
  EXPECT_EQ(reported, 1);
}

TEST_F(CoreOperation, UnregisteredOpKeepsItsPropertiesAsOneAttribute) {
  DictionaryAttr dict = b.getDictionaryAttr({b.getNamedAttr("k", b.getUnitAttr())});
  OperationState s(loc, "foo.op");
  s.addOperands({x});
  s.addAttribute("alpha", b.getUnitAttr()); // no inherent names: stays discardable
  // An unregistered name has no record type to convert to, so the attribute is kept as it is.
  s.propertiesAttr = dict;
  Operation *op = b.create(s);
  EXPECT_FALSE(op->isRegistered());
  EXPECT_EQ(op->getPropertiesAsAttribute(), dict);
  EXPECT_EQ(op->getDiscardableAttr("alpha"), b.getUnitAttr());
  // Any kind of attribute will do here: an integer replaces the dictionary, where ctest.prop would
  // refuse it.
  EXPECT_TRUE(succeeded(op->setPropertiesFromAttribute(b.getI32IntegerAttr(4), nullptr)));
  EXPECT_EQ(op->getPropertiesAsAttribute(), b.getI32IntegerAttr(4));
  // Without a properties attribute there is none.
  Operation *bare = b.create(OperationState(loc, "foo.op"));
  EXPECT_FALSE(bare->getPropertiesAsAttribute());
}

TEST_F(CoreOperation, UsePropertiesReferencesWithoutOwning) {
  PropOp::Properties record;
  record.alpha = b.getUnitAttr();
  OperationState s(loc, "ctest.prop");
  s.addOperands({x, y});
  s.addType(b.getI32Type());
  // The state keeps only a pointer, so the record must stay alive until the operation has been
  // created.
  s.useProperties(record);
  EXPECT_FALSE(s.ownsProperties());
  EXPECT_EQ(s.getRawProperties().get(), &record);
  EXPECT_EQ(s.getPropertiesID(), TypeID::get<PropOp::Properties>());
  Operation *op = b.create(s);
  EXPECT_EQ(props(op).alpha, b.getUnitAttr());
  // The operation never points at the caller's record; it has its own copy.
  EXPECT_NE(&props(op), &record);
}

// Counts live records, to see that a state frees what it owns and nothing else.
struct Counted {
  static inline int live = 0;
  Counted() { ++live; }
  // Copies must be counted too, because the destructor lowers the count for every object, copied
  // or not.
  Counted(const Counted &) { ++live; }
  Counted &operator=(const Counted &) = default;
  ~Counted() { --live; }
};

TEST_F(CoreOperation, StateFreesOnlyWhatItOwns) {
  // Lives for the whole test, so a count of 1 means that no state holds a record of its own.
  Counted mine;
  ASSERT_EQ(Counted::live, 1);
  {
    OperationState s(loc, "foo.op");
    s.getOrAddProperties<Counted>();
    EXPECT_TRUE(s.ownsProperties());
    EXPECT_EQ(Counted::live, 2);
    // Pointing the state at another record frees the owned one.
    s.useProperties(mine);
    EXPECT_EQ(Counted::live, 1);
    // A borrowed record of the right type is returned as it is, with no new one made.
    EXPECT_EQ(&s.getOrAddProperties<Counted>(), &mine);
  }
  // The state is gone and the count is unchanged, so its destructor left the borrowed record
  // alone.
  EXPECT_EQ(Counted::live, 1);
  {
    OperationState s(loc, "foo.op");
    Counted &first = s.getOrAddProperties<Counted>();
    // A second request for the same type returns the first record instead of replacing it.
    EXPECT_EQ(&s.getOrAddProperties<Counted>(), &first);
  }
  EXPECT_EQ(Counted::live, 1);
}

// The death test runs its block in a child process, so the abort does not end the test program,
// and the text is matched against what the child writes to standard error.
TEST_F(CoreOperation, GetOrAddPropertiesOfAnotherTypeIsFatal) {
  EXPECT_DEATH(
      {
        OperationState s(loc, "ctest.prop");
        s.getOrAddProperties<PropOp::Properties>();
        s.getOrAddProperties<Counted>();
      },
      "operation state holds properties of another type");
}

TEST_F(CoreOperation, BuilderInsertsInOrderAndCreatesUnregisteredOps) {
  Block *body = module.getBody();
  Operation *first = b.create(OperationState(loc, "foo.first"));
  Operation *second = b.create(OperationState(loc, "foo.second"));
  EXPECT_EQ(first->getNextNode(), second);
  // The insertion point is in front of the given operation, so the new one lands between first and
  // second.
  b.setInsertionPoint(second);
  Operation *between = b.create(OperationState(loc, "foo.between"));
  EXPECT_EQ(first->getNextNode(), between);
  EXPECT_EQ(between->getNextNode(), second);
  b.setInsertionPointAfter(second);
  Operation *last = b.create(OperationState(loc, "foo.last"));
  EXPECT_EQ(&body->back(), last);
  OpBuilder atStart = OpBuilder::atBlockBegin(body);
  Operation *front = atStart.create(OperationState(loc, "foo.front"));
  EXPECT_EQ(&body->front(), front);
  // In order: front, the value-defining one, first, between, second, last.
  EXPECT_EQ(body->getNumOperations(), 6u); // with the value-defining op
  // No insertion point: the operation is made but not inserted.
  OpBuilder loose(&ctx);
  Operation *free = loose.create(OperationState(loc, "foo.free"));
  EXPECT_EQ(free->getBlock(), nullptr);
  // An operation outside any block has no owner to free it, so the test must destroy it.
  free->destroy();
  // Unlinks the operation from its block and frees it in one step, unlike remove below.
  between->erase();
  EXPECT_EQ(first->getNextNode(), second);
  // Only unlinks: second stays alive without a block and has to be destroyed separately.
  second->remove();
  EXPECT_EQ(first->getNextNode(), last);
  EXPECT_EQ(second->getBlock(), nullptr);
  second->destroy();
  // Six less between and second leaves front, the value-defining one, first and last.
  EXPECT_EQ(body->getNumOperations(), 4u);
  // Walking backwards from the end.
  Block::iterator it = body->end();
  // The end iterator stands past the last operation, so one step back must reach it.
  --it;
  EXPECT_EQ(&*it, last);
}

TEST_F(CoreOperation, RegionsBlocksAndArguments) {
  OperationState s(loc, "ctest.isolated");
  // The region is filled while it still belongs to the state. Creation moves the blocks and does
  // not copy them, so entry and arg stay valid afterwards.
  Block *entry = s.addRegion()->emplaceBlock();
  BlockArgument arg = entry->addArgument(b.getF32Type(), loc);
  Operation *op = b.create(s);
  ASSERT_EQ(op->getNumRegions(), 1u);
  Block &block = op->getRegion(0).front();
  EXPECT_EQ(&block, entry); // the blocks moved into the operation
  EXPECT_EQ(block.getParentOp(), op);
  EXPECT_EQ(arg.getOwner(), &block);
  EXPECT_EQ(arg.getArgNumber(), 0u);
  // A block argument is not the result of any operation, so it has an owning block but no defining
  // operation.
  EXPECT_EQ(Value(arg).getDefiningOp(), nullptr);
  EXPECT_EQ(Value(arg).getParentBlock(), &block);
  EXPECT_EQ(block.getArgumentTypes()[0], b.getF32Type());
  // A separate builder works inside the region, and b keeps its place in the module body.
  OpBuilder inner = OpBuilder::atBlockEnd(&block);
  OperationState cs(loc, "ctest.cos");
  // Uses the block's own argument and not y, as the enclosing operation is isolated from values
  // defined above it.
  cs.addOperands({arg});
  cs.addType(b.getF32Type());
  Operation *cos = inner.create(cs);
  EXPECT_EQ(cos->getParentOp(), op);
  EXPECT_EQ(cos->getParentRegion(), &op->getRegion(0));
  int visited = 0;
  // The walk goes into nested regions and also visits the module it starts from.
  module->walk([&](Operation *) { ++visited; });
  EXPECT_EQ(visited, 4); // value op, isolated, cos, module
}

} // namespace

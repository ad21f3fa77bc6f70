// The dialect object: loading, what it registers, the kept names, the inliner interface and the
// check of "korax.kernel".

#include "OpTestSupport.h"

#include "vyra/GPU/TargetAttrInterface.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/Verifier.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// Checks KORAXDialect as a live object inside a context, largely by asking that context what
// loading has registered. The DialectTest cases use the fixture's ctx and dialect, while the
// loading test makes its own context because it must set a flag before the dialect is loaded.
// DialectOpTest adds a small module with a function, a korax operation and an unregistered one, on
// which the attribute check and the inliner interface are called directly. Diagnostics are read
// through takeDiags(), which also empties the collection, so a test sees there what was reported
// since the last call.
TEST_F(DialectTest, LoadsOnceWithZelkAndTheTenNames) {
  ASSERT_NE(dialect, nullptr);
  EXPECT_EQ(dialect->getNamespace(), "korax");
  EXPECT_EQ(dialect->getTypeID(), TypeID::get<KORAXDialect>());
  EXPECT_EQ(ctx.getOrLoadDialect<KORAXDialect>(), dialect);
  EXPECT_NE(ctx.getLoadedDialect("zelk"), nullptr);
  EXPECT_TRUE(dialect->usesPropertiesForAttributes());

  struct Name {
    StringAttr (KORAXDialect::*get)() const;
    const char *text;
  };
  const Name names[] = {
      {&KORAXDialect::getKernelAttrName, "korax.kernel"},
      {&KORAXDialect::getReqdWorkGroupSizeAttrName, "korax.reqd_work_group_size"},
      {&KORAXDialect::getFlatWorkGroupSizeAttrName, "korax.flat_work_group_size"},
      {&KORAXDialect::getMaxFlatWorkGroupSizeAttrName, "korax.max_flat_work_group_size"},
      {&KORAXDialect::getWavesPerEuAttrName, "korax.waves_per_eu"},
      {&KORAXDialect::getUnsafeFpAtomicsAttrName, "korax.unsafe_fp_atomics"},
      {&KORAXDialect::getLastUseAttrName, "korax.last_use"},
      {&KORAXDialect::getNoRemoteMemoryAttrName, "korax.no_remote_memory"},
      {&KORAXDialect::getNoFineGrainedMemoryAttrName, "korax.no_fine_grained_memory"},
      {&KORAXDialect::getIgnoreDenormalModeAttrName, "korax.ignore_denormal_mode"},
  };
  for (const Name &name : names)
    EXPECT_EQ((dialect->*name.get)(), StringAttr::get(&ctx, name.text)) << name.text;
}

TEST(KORAXDialectLoading, DoesNotAskForZelkWhileItIsLoading) {
  VYRAContext ctx;
  // The flag has to be set before the dialect is loaded, since its start-up is where zelk would
  // otherwise be brought in. It is cleared again before the checks.
  ctx.setDialectLoadingForTesting("zelk", true);
  auto *dialect = ctx.getOrLoadDialect<KORAXDialect>();
  ctx.setDialectLoadingForTesting("zelk", false);
  ASSERT_NE(dialect, nullptr);
  EXPECT_EQ(ctx.getLoadedDialect("zelk"), nullptr);
  // The rest of the start-up still ran.
  EXPECT_NE(ctx.lookupAbstractAttribute(TypeID::get<KORAXTargetAttr>()), nullptr);
  EXPECT_NE(dialect->getRegisteredInterface<DialectInlinerInterface>(), nullptr);
}

// The fifteen attributes, with their registered names and the interface each implements.
TEST_F(DialectTest, RegistersTheFifteenAttributes) {
  // None is for KORAXTargetAttr alone. The fifteen are made up of one Integer attribute for each
  // of the twelve enumerations, two ModuleFlag attributes and the target.
  enum Iface { Integer, ModuleFlag, None };
  struct Row {
    TypeID id;
    const char *name;
    Iface iface;
  };
  const Row rows[] = {
      {TypeID::get<BufferOOBModeAttr>(), "korax.buffer_oob_mode", Integer},
      {TypeID::get<BufferOOBModeModuleFlagAttr>(), "korax.buffer_oob_mode_flag", ModuleFlag},
      {TypeID::get<TBufferOOBModeModuleFlagAttr>(), "korax.tbuffer_oob_mode_flag", ModuleFlag},
      {TypeID::get<MFMAPermBAttr>(), "korax.mfma_perm_b", Integer},
      {TypeID::get<MFMANegModifierAttr>(), "korax.mfma_neg_modifier", Integer},
      {TypeID::get<MatrixFormatAttr>(), "korax.matrix_format", Integer},
      {TypeID::get<WMMAMatrixScaleAttr>(), "korax.wmma_matrix_scale", Integer},
      {TypeID::get<WMMAMatrixScaleFormatAttr>(), "korax.wmma_matrix_scale_format", Integer},
      {TypeID::get<WMMACModifierAttr>(), "korax.wmma_c_modifier", Integer},
      {TypeID::get<SchedGroupMaskAttr>(), "korax.sched_group_mask", Integer},
      {TypeID::get<PreGfx12CachePolicyAttr>(), "korax.pre_gfx12_cache_policy", Integer},
      {TypeID::get<Gfx942CachePolicyAttr>(), "korax.gfx942_cache_policy", Integer},
      {TypeID::get<Gfx12CachePolicyAttr>(), "korax.gfx12_cache_policy", Integer},
      {TypeID::get<Gfx12AtomicCachePolicyAttr>(), "korax.gfx12_atomic_cache_policy", Integer},
      {TypeID::get<KORAXTargetAttr>(), "korax.target", None},
  };
  for (const Row &row : rows) {
    const AbstractAttribute *abs = ctx.lookupAbstractAttribute(row.id);
    // A missing attribute ends the test here, because the lines below dereference abs.
    ASSERT_NE(abs, nullptr) << row.name;
    EXPECT_EQ(abs->getName(), row.name);
    EXPECT_EQ(&abs->getDialect(), dialect) << row.name;
    const InterfaceMap &map = abs->getInterfaceMap();
    // Together with the two contains() checks this fixes the set exactly: a size of 1 and one
    // match leave no room for a further interface.
    EXPECT_EQ(map.size(), row.iface == None ? 0u : 1u) << row.name;
    EXPECT_EQ(map.contains(ZELK::IntrinsicIntegerAttrInterface::getInterfaceID()),
              row.iface == Integer)
        << row.name;
    EXPECT_EQ(map.contains(ZELK::ModuleFlagAttrInterface::getInterfaceID()),
              row.iface == ModuleFlag)
        << row.name;
    EXPECT_TRUE(ctx.getAttributeUniquer().isParametricStorageInitialized(row.id)) << row.name;
  }
  // The target attribute's sub-element hooks are registered with it.
  const AbstractAttribute *target = ctx.lookupAbstractAttribute(TypeID::get<KORAXTargetAttr>());
  EXPECT_NE(target->getWalkFn(), nullptr);
  EXPECT_NE(target->getReplaceFn(), nullptr);
}

TEST_F(DialectTest, RegistersTheMathClassesFirst) {
  std::vector<std::string> names;
  // Operations of other dialects are filtered out, so the positions below count korax operations
  // only.
  for (OperationName name : ctx.getRegisteredOperations())
    if (name.getDialect() == dialect)
      names.push_back(name.getStringRef().str());
  // The expected order is not alphabetical over the whole dialect: korax.fmed3 would then stand
  // between korax.exp2 and korax.log, and index 3 would not be korax.log.
  const char *first[] = {"korax.cos", "korax.exp", "korax.exp2", "korax.log", "korax.rcp",
                         "korax.rsq", "korax.sin", "korax.sqrt", "korax.tanh"};
  // Nine math names and at least one more; the assertion also guards the indexing in the loop.
  ASSERT_GE(names.size(), 10u);
  for (size_t i = 0; i < 9; ++i)
    EXPECT_EQ(names[i], first[i]);
  EXPECT_NE(std::find(names.begin(), names.end(), "korax.fmed3"), names.end());
}

TEST_F(DialectTest, PromisesTheGpuTargetInterface) {
  // The promise is tied to a pair of attribute and interface, so the second query, with the same
  // interface but another attribute, must be false.
  EXPECT_TRUE(dialect->hasPromisedInterface(TypeID::get<KORAXTargetAttr>(),
                                            TypeID::get<gpu::TargetAttrInterface>()));
  EXPECT_FALSE(dialect->hasPromisedInterface(TypeID::get<MFMAPermBAttr>(),
                                             TypeID::get<gpu::TargetAttrInterface>()));
}

class DialectOpTest : public DialectTest {
protected:
  DialectOpTest() : module(ModuleOp::create(builder.getUnknownLoc())) {
    // Has to come before "other.op" is created, as that operation belongs to no registered
    // dialect.
    ctx.allowUnregisteredDialects();
    OpBuilder b = OpBuilder::atBlockEnd(module->getBody());
    FunctionType type = builder.getFunctionType({f32()}, {});
    func = ZELK::ZELKFuncOp::create(b, builder.getUnknownLoc(), "f", type);
    // Moves the builder from the module body into f, so both operations created below end up
    // inside the function.
    b.setInsertionPointToEnd(&func.getBody());
    OperationState cos(builder.getUnknownLoc(), "korax.cos");
    cos.addOperand(func.getBody().getArgument(0));
    cos.addType(f32());
    math = b.create(cos);
    OperationState other(builder.getUnknownLoc(), "other.op");
    unregistered = b.create(other);
  }

  NamedAttribute named(zelk::StringRef name) {
    return NamedAttribute(StringAttr::get(&ctx, name), UnitAttr::get(&ctx));
  }

  // Owns the tree; func, math and unregistered only point into it and must not be used once it is
  // gone. As a member of the derived fixture it is destroyed before the members of DialectTest.
  OwningOpRef<ModuleOp> module;
  ZELK::ZELKFuncOp func;
  Operation *math = nullptr;
  Operation *unregistered = nullptr;
};

TEST_F(DialectOpTest, KernelAttributeOnlyOnZelkFunctions) {
  // On a function it passes whatever its value is.
  EXPECT_TRUE(succeeded(dialect->verifyOperationAttribute(func, named("korax.kernel"))));
  // An integer 7 in place of a unit value shows that the check depends on the name and the
  // operation, not on the value.
  NamedAttribute withValue(dialect->getKernelAttrName(), builder.getI32IntegerAttr(7));
  EXPECT_TRUE(succeeded(dialect->verifyOperationAttribute(func, withValue)));
  EXPECT_TRUE(takeDiags().empty());

  // On any other operation, registered or not, it fails on that operation.
  for (Operation *op : {math, unregistered, module->getOperation()}) {
    EXPECT_TRUE(failed(dialect->verifyOperationAttribute(op, named("korax.kernel"))));
    EXPECT_EQ(takeDiags(), std::vector<std::string>{
                               "error: 'korax.kernel' attribute attached to unexpected op"});
  }
}

TEST_F(DialectOpTest, OtherDialectAttributesPassAnywhere) {
  // korax.unknown is not one of the kept names, yet it passes too: the check does not reject an
  // unfamiliar name in the dialect's namespace.
  for (const char *name : {"korax.reqd_work_group_size", "korax.waves_per_eu", "korax.unknown"})
    for (Operation *op : {func.getOperation(), math, unregistered})
      EXPECT_TRUE(succeeded(dialect->verifyOperationAttribute(op, named(name)))) << name;
  EXPECT_TRUE(takeDiags().empty());
}

TEST_F(DialectOpTest, VerifierReportsKernelOnTheOperation) {
  func->setDiscardableAttr("korax.kernel", UnitAttr::get(&ctx));
  EXPECT_TRUE(succeeded(verify(module->getOperation())));
  // func keeps its attribute, so the second run differs from the first only by the one on math.
  // The single message expected below also shows that the function caused none in either run.
  math->setDiscardableAttr("korax.kernel", UnitAttr::get(&ctx));
  EXPECT_TRUE(failed(verify(module->getOperation())));
  EXPECT_EQ(takeDiags(),
            std::vector<std::string>{"error: 'korax.kernel' attribute attached to unexpected op"});
}

TEST_F(DialectOpTest, InlinerAcceptsEveryOperation) {
  auto *inliner = dialect->getRegisteredInterface<DialectInlinerInterface>();
  ASSERT_NE(inliner, nullptr);
  EXPECT_EQ(inliner->getDialect(), dialect);
  EXPECT_EQ(inliner->getID(), TypeID::get<DialectInlinerInterface>());
  IRMapping mapping;
  for (bool wouldBeCloned : {false, true}) {
    EXPECT_TRUE(inliner->isLegalToInline(math, &func.getBodyRegion(), wouldBeCloned, mapping));
    // With a null region the answer must still be true, so an implementation must not dereference
    // the destination.
    EXPECT_TRUE(inliner->isLegalToInline(math, nullptr, wouldBeCloned, mapping));
  }
  // The other two queries keep the framework's answers.
  DialectInlinerInterface defaults(dialect);
  // Compared with a plain DialectInlinerInterface instead of fixed values, so the test stays right
  // if the framework's answers change.
  EXPECT_EQ(inliner->isLegalToInline(math, func.getOperation(), false),
            defaults.isLegalToInline(math, func.getOperation(), false));
  EXPECT_EQ(inliner->isLegalToInline(&func.getBodyRegion(), &func.getBodyRegion(), false, mapping),
            defaults.isLegalToInline(&func.getBodyRegion(), &func.getBodyRegion(), false, mapping));
}

} // namespace
} // namespace korax_test

// The context: dialect loading (with the "loading" test hook) and operation names.
#include <gtest/gtest.h>

#include "CoreTestDialect.h"

using namespace vyra;
using namespace coretest;

namespace {

// A new context already holds the builtin dialect and its operations, and lookup by name, by C++
// type and through a type's own dialect must all reach the same object.
TEST(CoreContext, BuiltinDialectIsLoadedAtConstruction) {
  VYRAContext ctx;
  Dialect *builtin = ctx.getLoadedDialect("builtin");
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin, ctx.getLoadedDialect<BuiltinDialect>());
  EXPECT_EQ(builtin->getTypeID(), TypeID::get<BuiltinDialect>());
  // Exactly one dialect at this point, which is why a test that loads one more expects two.
  EXPECT_EQ(ctx.getLoadedDialects().size(), 1u);
  EXPECT_TRUE(RegisteredOperationName::lookup("builtin.module", &ctx).has_value());
  EXPECT_EQ(&IntegerType::get(&ctx, 8).getDialect(), builtin);
  // Asking for a dialect by name never loads it: an absent one gives null.
  EXPECT_EQ(ctx.getLoadedDialect("ctest"), nullptr);
}

TEST(CoreContext, GetOrLoadDialectLoadsOnce) {
  VYRAContext ctx;
  CoreTestDialect *d = ctx.getOrLoadDialect<CoreTestDialect>();
  ASSERT_NE(d, nullptr);
  // The dialect saw itself as loading while its constructor ran, and not afterwards.
  EXPECT_TRUE(d->sawItselfLoading);
  EXPECT_FALSE(ctx.isDialectLoading("ctest"));
  // A repeated request returns the existing dialect. The pointers would differ if the constructor
  // ran again.
  EXPECT_EQ(ctx.getOrLoadDialect<CoreTestDialect>(), d);
  EXPECT_EQ(ctx.getLoadedDialect("ctest"), d);
  EXPECT_EQ(d->getNamespace(), "ctest");
  EXPECT_EQ(d->getContext(), &ctx);
  // These are builtin and ctest; the second request added no third entry.
  EXPECT_EQ(ctx.getLoadedDialects().size(), 2u);
}

// Each half needs its own context, because LoaderDialect makes its choice in its constructor and a
// context that already held it would return the old object without choosing again.
TEST(CoreContext, DialectLoadsAnotherUnlessItIsLoading) {
  {
    VYRAContext ctx;
    LoaderDialect *loader = ctx.getOrLoadDialect<LoaderDialect>();
    EXPECT_TRUE(loader->loadedCoreTest);
    EXPECT_NE(ctx.getLoadedDialect("ctest"), nullptr);
  }
  {
    VYRAContext ctx;
    // Makes the context report ctest as loading although no constructor of it is running, which
    // sends LoaderDialect down the branch that skips the load.
    ctx.setDialectLoadingForTesting("ctest", true);
    EXPECT_TRUE(ctx.isDialectLoading("ctest"));
    LoaderDialect *loader = ctx.getOrLoadDialect<LoaderDialect>();
    EXPECT_FALSE(loader->loadedCoreTest);
    // The flag alone loads nothing, so ctest is still absent after the loader has finished.
    EXPECT_EQ(ctx.getLoadedDialect("ctest"), nullptr);
    ctx.setDialectLoadingForTesting("ctest", false);
    EXPECT_FALSE(ctx.isDialectLoading("ctest"));
  }
}

TEST(CoreContext, RegisteredNamesInternTheirAttributeNames) {
  VYRAContext ctx;
  ctx.getOrLoadDialect<CoreTestDialect>();
  std::optional<RegisteredOperationName> prop = RegisteredOperationName::lookup("ctest.prop", &ctx);
  ASSERT_TRUE(prop.has_value());
  EXPECT_EQ(prop->getTypeID(), TypeID::get<PropOp>());
  // Lookup by C++ type and by name must end at one registration record, hence the comparison of
  // the impl pointers.
  EXPECT_EQ(RegisteredOperationName::lookup(TypeID::get<PropOp>(), &ctx)->getImpl(),
            prop->getImpl());
  // The names keep the order of PropOp::getAttributeNames, so index 0 is alpha and index 1 is
  // beta.
  ASSERT_EQ(prop->getAttributeNames().size(), 2u);
  EXPECT_EQ(prop->getAttributeNames()[0], StringAttr::get(&ctx, "alpha"));
  EXPECT_EQ(prop->getAttributeNames()[1], StringAttr::get(&ctx, "beta"));
  EXPECT_EQ(prop->getIdentifier(), StringAttr::get(&ctx, "ctest.prop"));
  EXPECT_EQ(prop->getDialect(), ctx.getLoadedDialect("ctest"));
  EXPECT_EQ(prop->getDialectNamespace(), "ctest");
  EXPECT_EQ(prop->getOpPropertyByteSize(), static_cast<int>(sizeof(PropOp::Properties)));
  EXPECT_TRUE(prop->hasTrait<OpTrait::OneResult>());
  EXPECT_FALSE(prop->hasTrait<OpTrait::ZeroResults>());
  // Registration order is kept.
  std::vector<OperationName> ops = ctx.getRegisteredOperations();
  // One builtin operation plus the five that the CoreTestDialect constructor passes to
  // addOperations. Adding or reordering operations there changes this count and the indices below.
  ASSERT_EQ(ops.size(), 6u);
  EXPECT_EQ(ops[0].getStringRef(), "builtin.module");
  EXPECT_EQ(ops[1].getStringRef(), "ctest.prop");
  EXPECT_EQ(ops[5].getStringRef(), "ctest.isolated");
  // Interfaces are found through the name.
  EXPECT_NE(OperationName("ctest.pure", &ctx).getInterface<MemoryEffectOpInterface>(), nullptr);
  // PropOp does not list the interface's trait, so the query gives null.
  EXPECT_EQ(OperationName("ctest.prop", &ctx).getInterface<MemoryEffectOpInterface>(), nullptr);
}

TEST(CoreContext, UnregisteredNamesAreSharedAndBare) {
  VYRAContext ctx;
  OperationName a("foo.bar", &ctx), b("foo.bar", &ctx);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.isRegistered());
  EXPECT_EQ(a.getTypeID(), TypeID());
  EXPECT_EQ(a.getDialect(), nullptr);
  EXPECT_EQ(a.getDialectNamespace(), "foo");
  // The namespace is the text before the dot, and a name without a dot has an empty one.
  EXPECT_EQ(OperationName("nodot", &ctx).getDialectNamespace(), "");
  EXPECT_FALSE(a.hasTrait<OpTrait::OneResult>());
  EXPECT_FALSE(RegisteredOperationName::lookup("foo.bar", &ctx).has_value());
  // Building the names a and b above registered nothing, so both kinds of lookup still come back
  // empty.
  EXPECT_EQ(ctx.lookupOperationName("foo.bar"), nullptr);
  // A name not registered in this context stays unregistered even if another context has it.
  VYRAContext other;
  other.getOrLoadDialect<CoreTestDialect>();
  EXPECT_FALSE(OperationName("ctest.prop", &ctx).isRegistered());
  EXPECT_TRUE(OperationName("ctest.prop", &other).isRegistered());
}

TEST(CoreContext, SideEffectSingletons) {
  // Effects are compared by address, so get must hand out the same object on every call.
  EXPECT_EQ(MemoryEffects::Read::get(), MemoryEffects::Read::get());
  EXPECT_TRUE(MemoryEffects::Read::get()->isa<MemoryEffects::Read>());
  EXPECT_FALSE(MemoryEffects::Write::get()->isa<MemoryEffects::Read>());
  EXPECT_NE(MemoryEffects::Allocate::get()->getEffectID(),
            MemoryEffects::Free::get()->getEffectID());
  EXPECT_EQ(SideEffects::DefaultResource::get()->getName(), "<Default>");
  // The generic accessors give the same process-wide objects.
  EXPECT_EQ((SideEffects::Effect::get<MemoryEffects::Read>()), MemoryEffects::Read::get());
  EXPECT_EQ(
      (SideEffects::Resource::Base<SideEffects::DefaultResource, SideEffects::Resource>::get()),
      SideEffects::DefaultResource::get());
  // Built from an effect alone, an instance falls back to the default resource and carries no
  // value.
  MemoryEffects::EffectInstance e(MemoryEffects::Write::get());
  EXPECT_EQ(e.getResource(), SideEffects::DefaultResource::get());
  EXPECT_FALSE(e.getValue());
}

} // namespace

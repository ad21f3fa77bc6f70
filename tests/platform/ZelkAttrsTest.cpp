// The ZELK attributes (constant range, alias scopes, TBAA) and the integer and module-flag
// attribute interfaces.
#include <gtest/gtest.h>

#include <string>

#include "vyra/GPU/TargetAttrInterface.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/ZELK/ZELKDialect.h"

using namespace vyra;
using namespace vyra::ZELK;

namespace {

// An attribute of a test dialect that implements both ZELK attribute interfaces.
struct FlagAttrStorage : public AttributeStorage {
  using KeyTy = uint32_t;
  explicit FlagAttrStorage(uint32_t v) : value(v) {}
  // The hash and the equality test below both use the whole value, so keys that compare equal also
  // hash alike, which uniquing depends on.
  static size_t hashKey(const KeyTy &k) { return zelk::hash_value(k); }
  bool operator==(const KeyTy &k) const { return value == k; }
  // The storage is built in memory taken from the allocator, so no code here deletes it.
  static FlagAttrStorage *construct(StorageAllocator &alloc, const KeyTy &k) {
    return new (alloc.allocate<FlagAttrStorage>()) FlagAttrStorage(k);
  }
  uint32_t value;
};

class FlagAttr : public Attribute::AttrBase<FlagAttr, Attribute, FlagAttrStorage,
                                            IntrinsicIntegerAttrInterface::Trait,
                                            ModuleFlagAttrInterface::Trait> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelkattrtest.flag";
  // The value is the whole key: asking twice for the same number in one context gives the same
  // attribute.
  static FlagAttr get(VYRAContext *ctx, uint32_t v) { return Base::get(ctx, v); }
  uint32_t getValue() const { return getImpl()->value; }
  // The value is carried as a bit pattern in a signless i32, so 0x80000000 keeps its top bit and
  // is not widened as a negative number.
  IntegerAttr getIntegerAttr() const {
    return IntegerAttr::get(IntegerType::get(getContext(), 32), zelk::APInt(32, getValue()));
  }
  // The key does not depend on the value, so flags with different values share it and differ only
  // in getModuleFlagValue.
  StringAttr getModuleFlagKey() const { return StringAttr::get(getContext(), "test.flag"); }
  ModuleFlagBehavior getModuleFlagBehavior() const { return ModuleFlagBehavior::Max; }
  // Returns the same uniqued attribute as getIntegerAttr, which lets a test compare the results of
  // the two interfaces directly.
  Attribute getModuleFlagValue() const { return getIntegerAttr(); }
};

class AttrTestDialect : public Dialect {
public:
  explicit AttrTestDialect(VYRAContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<AttrTestDialect>()) {
    // The attribute class has to be registered with the context before FlagAttr::get is used; the
    // fixture does so by loading this dialect in its constructor.
    addAttributes<FlagAttr>();
  }
  static constexpr zelk::StringRef getDialectNamespace() { return "zelkattrtest"; }
};

class ZelkAttrsTest : public ::testing::Test {
protected:
  ZelkAttrsTest() {
    ctx.getOrLoadDialect<ZELKDialect>();
    ctx.getOrLoadDialect<AttrTestDialect>();
  }

  std::string print(Attribute a) {
    std::string s;
    zelk::raw_string_ostream os(s);
    a.print(os);
    return os.str();
  }
  // Parses `text`, expects failure and returns the first message.
  std::string parseError(const std::string &text) {
    // The collector is local and set up before the parse, so the messages belong to this one call.
    DiagnosticCollector diags(&ctx);
    Attribute a = parseAttribute(text, &ctx);
    // A fatal assertion cannot be used here, because it returns without a value and this function
    // returns a string.
    EXPECT_FALSE(a) << text;
    // A failure without a diagnostic gives an empty string, so callers that check only for
    // non-empty text still catch a silent failure.
    return diags.messages().empty() ? std::string() : diags.messages().front();
  }

  VYRAContext ctx;
  // Declared after the context because it is initialised with its address; members are built in
  // declaration order and destroyed in reverse.
  Builder b{&ctx};
};

TEST_F(ZelkAttrsTest, ConstantRangeValuesAndUniquing) {
  ConstantRangeAttr r = ConstantRangeAttr::get(&ctx, 32, 0, 64);
  EXPECT_EQ(r.getBitWidth(), 32u);
  EXPECT_EQ(r.getLower(), zelk::APInt(32, 0));
  EXPECT_EQ(r.getUpper(), zelk::APInt(32, 64));
  // The integer and the APInt overloads must lead to the same uniqued attribute, while a change of
  // width or of one bound gives another.
  EXPECT_EQ(r, ConstantRangeAttr::get(&ctx, zelk::APInt(32, 0), zelk::APInt(32, 64)));
  EXPECT_NE(r, ConstantRangeAttr::get(&ctx, 64, 0, 64));
  EXPECT_NE(r, ConstantRangeAttr::get(&ctx, 32, 1, 64));
  // Bounds wider than 64 bits keep every word.
  uint64_t words[] = {5, 7};
  // The words are given lowest first, so the value is 7 * 2^64 + 5; keeping only 64 bits would
  // leave 5.
  zelk::APInt wide(128, words);
  ConstantRangeAttr w = ConstantRangeAttr::get(&ctx, zelk::APInt(128, 0), wide);
  EXPECT_EQ(w.getUpper(), wide);
  EXPECT_EQ(w, ConstantRangeAttr::get(&ctx, zelk::APInt(128, 0), wide));
}

TEST_F(ZelkAttrsTest, ConstantRangeText) {
  // A null `printed` means that the text prints back unchanged. Bounds may be written signed or
  // unsigned but print signed: for i8, 255 has the bits of -1 and 128 those of -128; for i1, 1
  // prints as -1.
  struct Case {
    const char *text, *printed;
  } cases[] = {
      {"#zelk.constant_range<i32, 0, 64>", nullptr},
      {"#zelk.constant_range<i32, -1, 5>", nullptr},
      {"#zelk.constant_range<i32, 4294967295, 5>", "#zelk.constant_range<i32, -1, 5>"},
      {"#zelk.constant_range<i32, -2147483648, 2147483647>", nullptr},
      {"#zelk.constant_range<i8, 255, 128>", "#zelk.constant_range<i8, -1, -128>"},
      {"#zelk.constant_range<i1, 0, 1>", "#zelk.constant_range<i1, 0, -1>"},
      {"#zelk.constant_range<i64, 0, 0>", nullptr},
      {"#zelk.constant_range<i64, -1, -1>", nullptr},
      {"#zelk.constant_range<i128, 1, 18446744073709551616>", nullptr},
  };
  for (const Case &c : cases) {
    Attribute a = parseAttribute(c.text, &ctx);
    // Covers both a failed parse and a wrong kind, and stops the test before a null attribute is
    // printed.
    ASSERT_TRUE(isa_and_nonnull<ConstantRangeAttr>(a)) << c.text;
    std::string printed = print(a);
    EXPECT_EQ(printed, c.printed ? c.printed : c.text);
    // The printed spelling may differ from the input, but it must parse to the identical
    // attribute.
    EXPECT_EQ(parseAttribute(printed, &ctx), a) << printed;
  }
  // The 64-bit -1 given to the builder and the parsed 4294967295 have the same low 32 bits.
  EXPECT_EQ(parseAttribute("#zelk.constant_range<i32, 4294967295, 5>", &ctx),
            ConstantRangeAttr::get(&ctx, 32, -1, 5));
}

TEST_F(ZelkAttrsTest, ConstantRangeErrors) {
  EXPECT_EQ(parseError("#zelk.constant_range<i32, 3, 3>"),
            "error: equal bounds of a constant range must both be 0 (the empty range) or both be "
            "-1 (the full range)");
  EXPECT_EQ(parseError("#zelk.constant_range<si32, 0, 3>"),
            "error: expected a signless integer type as the width of a constant range, but "
            "found si32");
  // The type is rejected for its kind, with another message than si32, which is an integer type
  // but not a signless one.
  EXPECT_EQ(parseError("#zelk.constant_range<f32, 0, 3>"),
            "error: invalid kind of type specified: expected builtin.integer, but found f32");
  // An i8 bound may be anything from -128 to 255, the union of the signed and unsigned ranges. 256
  // and -129 are the first values outside it.
  EXPECT_EQ(parseError("#zelk.constant_range<i8, 0, 256>"), "error: integer value too large");
  EXPECT_EQ(parseError("#zelk.constant_range<i8, -129, 0>"), "error: integer value too large");
  EXPECT_EQ(parseError("#zelk.constant_range<i8, \"a\", 0>"), "error: expected integer value");
  EXPECT_EQ(parseError("#zelk.range<i8, 0, 1>"),
            "error: unknown attribute `range` in dialect `zelk`");
  // For these incomplete texts only the presence of a message matters, not its wording.
  for (const char *text : {"#zelk.constant_range", "#zelk.constant_range<i8, 0>",
                           "#zelk.constant_range<i8, 0, 1", "#zelk.constant_range<0, 1>"})
    EXPECT_FALSE(parseError(text).empty()) << text;

  // Created after the parse checks, so the count below covers only the direct calls to verify.
  DiagnosticCollector diags(&ctx);
  // The diagnostic is created only when verify calls this, so a successful check reports nothing.
  auto emit = [&] { return emitError(b.getUnknownLoc()); };
  EXPECT_TRUE(failed(ConstantRangeAttr::verify(emit, zelk::APInt(8, 1), zelk::APInt(16, 2))));
  // With a null emitter the check must still fail, but silently; 7 and 7 are equal bounds that are
  // neither 0 nor -1.
  EXPECT_TRUE(failed(ConstantRangeAttr::verify(nullptr, zelk::APInt(8, 7), zelk::APInt(8, 7))));
  // A lower bound above the upper one is valid: the range wraps around.
  EXPECT_TRUE(succeeded(ConstantRangeAttr::verify(emit, zelk::APInt(8, 7), zelk::APInt(8, 6))));
  // One message only: the second call had no emitter and the third succeeded.
  ASSERT_EQ(diags.messages().size(), 1u);
  EXPECT_EQ(diags.messages()[0],
            "error: the bounds of a constant range must have the same positive bit width");
}

TEST_F(ZelkAttrsTest, AliasScopesAndTBAA) {
  StringAttr d = b.getStringAttr("dom");
  AliasScopeDomainAttr domain = AliasScopeDomainAttr::get(&ctx, d);
  AliasScopeAttr scope = AliasScopeAttr::get(&ctx, b.getStringAttr("s1"), domain);
  EXPECT_EQ(scope.getDomain(), domain);
  EXPECT_EQ(scope.getId().getValue(), "s1");
  EXPECT_FALSE(scope.getDescription());
  // The description is part of the identity, so the same id with a description is another domain.
  EXPECT_NE(domain, AliasScopeDomainAttr::get(&ctx, d, b.getStringAttr("about")));

  TBAARootAttr root = TBAARootAttr::get(&ctx, b.getStringAttr("root"));
  // A member pairs a parent node with an offset; here the parent is the root itself.
  TBAAMember members[] = {{root, 0}};
  TBAATypeDescriptorAttr intDesc =
      TBAATypeDescriptorAttr::get(&ctx, b.getStringAttr("int"), members);
  TBAATagAttr tag = TBAATagAttr::get(&ctx, intDesc, intDesc, 0);
  EXPECT_EQ(tag.getBaseType(), intDesc);
  EXPECT_EQ(tag.getAccessType(), intDesc);
  EXPECT_EQ(tag.getOffset(), 0u);
  EXPECT_FALSE(tag.getConstant());
  // The constant flag defaults to false and is part of the identity.
  EXPECT_NE(tag, TBAATagAttr::get(&ctx, intDesc, intDesc, 0, true));
  ASSERT_EQ(intDesc.getMembers().size(), 1u);
  EXPECT_EQ(intDesc.getMembers()[0].typeDesc, Attribute(root));

  // Nested attributes print in full with their own prefix, and an absent description or a false
  // constant flag leaves no trace in the text.
  EXPECT_EQ(print(scope), "#zelk.alias_scope<\"s1\", #zelk.alias_scope_domain<\"dom\">>");
  EXPECT_EQ(print(tag), "#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"int\", (#zelk.tbaa_root<\"root\">, "
                        "0)>, #zelk.tbaa_type_desc<\"int\", (#zelk.tbaa_root<\"root\">, 0)>, 0>");
}

TEST_F(ZelkAttrsTest, AliasAnalysisAttrTextRoundTrips) {
  // The texts are already in printed form, so each serves as its own expected output. Domains,
  // scopes and tags appear with and without their optional last part.
  const char *cases[] = {
      "#zelk.alias_scope_domain<\"d\">",
      "#zelk.alias_scope_domain<\"d\", \"the domain\">",
      "#zelk.alias_scope<\"s\", #zelk.alias_scope_domain<\"d\">>",
      "#zelk.alias_scope<\"s\", #zelk.alias_scope_domain<\"d\", \"x\">, \"scope\">",
      "#zelk.tbaa_root<\"r\">",
      "#zelk.tbaa_type_desc<\"char\">",
      "#zelk.tbaa_type_desc<\"s\", (#zelk.tbaa_root<\"r\">, 0), (#zelk.tbaa_type_desc<\"c\">, 4)>",
      "#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, #zelk.tbaa_type_desc<\"c\">, 8, constant>",
      "#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, #zelk.tbaa_type_desc<\"i\">, 0>",
  };
  for (const char *text : cases) {
    Attribute a = parseAttribute(text, &ctx);
    ASSERT_TRUE(a) << text;
    EXPECT_EQ(print(a), text);
    EXPECT_EQ(parseAttribute(print(a), &ctx), a);
  }
}

TEST_F(ZelkAttrsTest, AliasAnalysisAttrErrors) {
  EXPECT_EQ(parseError("#zelk.alias_scope<\"s\", #zelk.tbaa_root<\"r\">>"),
            "error: invalid kind of attribute specified");
  // A root may be the parent in a type descriptor, but a tag takes only type descriptors.
  EXPECT_EQ(parseError("#zelk.tbaa_tag<#zelk.tbaa_root<\"r\">, #zelk.tbaa_root<\"r\">, 0>"),
            "error: invalid kind of attribute specified");
  EXPECT_EQ(parseError("#zelk.tbaa_type_desc<\"s\", (3 : i32, 0)>"),
            "error: expected a TBAA root or type descriptor, but found 3 : i32");
  EXPECT_EQ(parseError("#zelk.tbaa_root<r>"), "error: expected string");
  // Offsets cannot be negative, and -1 is reported with the same message as a number that is too
  // large.
  EXPECT_EQ(parseError("#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, "
                       "#zelk.tbaa_type_desc<\"i\">, -1>"),
            "error: integer value too large");
  for (const char *text : {"#zelk.alias_scope<\"s\">", "#zelk.tbaa_root<\"r\"",
                           "#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"i\">, "
                           "#zelk.tbaa_type_desc<\"i\">, 0, mutable>"})
    EXPECT_FALSE(parseError(text).empty()) << text;
}

// Every proper prefix of a valid attribute text fails with a diagnostic, never a crash.
TEST_F(ZelkAttrsTest, TruncatedTextFailsCleanly) {
  // The texts contain a bound beyond 64 bits, nested attributes and optional parts, so the cuts
  // fall inside many different parser states.
  const std::string texts[] = {
      "#zelk.constant_range<i128, -5, 18446744073709551616>",
      "#zelk.alias_scope<\"s\", #zelk.alias_scope_domain<\"d\", \"x\">, \"scope\">",
      "#zelk.tbaa_tag<#zelk.tbaa_type_desc<\"s\", (#zelk.tbaa_root<\"r\">, 0)>, "
      "#zelk.tbaa_type_desc<\"c\">, 8, constant>",
  };
  for (const std::string &text : texts) {
    // The full text must parse, or failures of its prefixes would prove nothing.
    ASSERT_TRUE(parseAttribute(text, &ctx)) << text;
    // Starts with the empty text and stops one character short of the full one.
    for (size_t n = 0; n < text.size(); ++n) {
      std::string prefix = text.substr(0, n);
      EXPECT_FALSE(parseError(prefix).empty()) << prefix;
    }
  }
}

TEST_F(ZelkAttrsTest, IntegerAndModuleFlagInterfaces) {
  // The top bit is set, so a sign extension on the way through the interface would change the
  // result.
  Attribute flag = FlagAttr::get(&ctx, 0x80000000u);
  auto asInt = dyn_cast<IntrinsicIntegerAttrInterface>(flag);
  ASSERT_TRUE(asInt);
  EXPECT_EQ(asInt.getIntegerAttr().getValue(), zelk::APInt(32, 0x80000000u));
  auto asFlag = dyn_cast<ModuleFlagAttrInterface>(flag);
  ASSERT_TRUE(asFlag);
  EXPECT_EQ(asFlag.getModuleFlagKey().getValue(), "test.flag");
  // Pins the number behind Max, so renumbering the enumeration fails here.
  EXPECT_EQ(static_cast<uint32_t>(asFlag.getModuleFlagBehavior()), 7u);
  EXPECT_EQ(asFlag.getModuleFlagValue(), Attribute(asInt.getIntegerAttr()));

  // Attributes without the interfaces give null handles.
  Attribute range = ConstantRangeAttr::get(&ctx, 8, 0, 4);
  EXPECT_FALSE(dyn_cast<IntrinsicIntegerAttrInterface>(range));
  EXPECT_FALSE(isa<ModuleFlagAttrInterface>(range));
  // Holding an integer is not enough: the builtin integer attribute does not implement the
  // interface.
  EXPECT_FALSE(isa<IntrinsicIntegerAttrInterface>(Attribute(b.getI32IntegerAttr(3))));
  // Wrapping a null attribute must give a null handle too.
  EXPECT_FALSE(IntrinsicIntegerAttrInterface(Attribute()));
}

TEST_F(ZelkAttrsTest, TargetAttrInterfaceIdentity) {
  // The generic lookup and the interface's own accessor must agree on one identity, distinct from
  // that of another interface.
  TypeID id = TypeID::get<gpu::TargetAttrInterface>();
  EXPECT_TRUE(static_cast<bool>(id));
  EXPECT_EQ(id, gpu::TargetAttrInterface::getInterfaceID());
  EXPECT_NE(id, IntrinsicIntegerAttrInterface::getInterfaceID());
  EXPECT_FALSE(isa<gpu::TargetAttrInterface>(Attribute(ConstantRangeAttr::get(&ctx, 8, 0, 4))));
}

} // namespace

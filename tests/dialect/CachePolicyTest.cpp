// The cache-policy directive, through a probe operation whose whole format is the directive.

#include "OpTestSupport.h"

#include "dialect/CachePolicy.h"
#include "vyra/IR/BuiltinDialect.h"

using namespace vyra;
using namespace vyra::KORAX;

namespace korax_test {
namespace {

// `kxcp.probe POLICY`: the policy is kept as the discardable attribute "policy".
class CachePolicyProbeOp
    : public Op<CachePolicyProbeOp, OpTrait::ZeroRegions, OpTrait::ZeroResults,
                OpTrait::ZeroSuccessors, OpTrait::ZeroOperands, OpTrait::OpInvariants> {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "kxcp.probe"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() { return {}; }
  zelk::LogicalResult verifyInvariantsImpl() { return zelk::success(); }
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
  // The whole policy text is read by `parseCachePolicy`. The result goes into the attribute list
  // only on success, so a failed parse adds no "policy" to the state.
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state) {
    Attribute policy;
    if (parseCachePolicy(parser, policy))
      return zelk::failure();
    state.addAttribute("policy", policy);
    return zelk::success();
  }
  void print(OpAsmPrinter &printer) {
    printer << " ";
    // `getDiscardableAttr` gives null when the operation was built without a policy, and
    // `printCachePolicy` then has to write nothing.
    printCachePolicy(printer, getOperation(), getOperation()->getDiscardableAttr("policy"));
  }
};

class CachePolicyProbeDialect : public Dialect {
public:
  explicit CachePolicyProbeDialect(VYRAContext *ctx)
      : Dialect("kxcp", ctx, TypeID::get<CachePolicyProbeDialect>()) {
    addOperations<CachePolicyProbeOp>();
  }
  static constexpr zelk::StringRef getDialectNamespace() { return "kxcp"; }
};

class CachePolicyTest : public DialectTest {
protected:
  // The probe's dialect has to be loaded before any text is parsed or any operation is built,
  // because that registers the custom format of `kxcp.probe`.
  CachePolicyTest() { ctx.getOrLoadDialect<CachePolicyProbeDialect>(); }

  // The policy of `kxcp.probe TEXT`, null when the parse failed.
  Attribute parsePolicy(const std::string &text) {
    // The module owns the parsed operation and is destroyed on return. The attribute stays usable
    // because attributes live in the context, not in the operation.
    OwningOpRef<ModuleOp> module = parseSourceString("kxcp.probe " + text, &ctx);
    if (!module)
      return {};
    Operation &op = module->getBody()->front();
    return op.getDiscardableAttr("policy");
  }
  // What `printCachePolicy` writes for `policy`.
  std::string printPolicy(Attribute policy) {
    // The operation is built directly, without the parser, so values that no source text produces
    // can be printed too, such as an i64, a string or no policy at all.
    OperationState state(builder.getUnknownLoc(), "kxcp.probe");
    if (policy)
      state.addAttribute("policy", policy);
    // The operation is in no block, so nothing else frees it; the `destroy` below must stay paired
    // with this call.
    Operation *op = Operation::create(state);
    std::string text;
    zelk::raw_string_ostream os(text);
    op->print(os);
    op->destroy();
    zelk::StringRef rest(text);
    // Only the policy is returned: the operation name is cut from the front and trailing blanks
    // from the back. A policy that prints nothing therefore gives an empty string.
    rest.consume_front("kxcp.probe ");
    std::string out = rest.str();
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
      out.pop_back();
    return out;
  }
};

// Each case is checked three ways: text to attribute, attribute to canonical text, and canonical
// text back to the same attribute. The input and the printed text may differ, so the last step
// shows that the canonical spelling loses nothing.
TEST_F(CachePolicyTest, ImmediatesAndFamiliesRoundTrip) {
  struct Case {
    const char *text;
    Attribute expected;
    const char *printed;
  };
  Type i32 = i(32);
  // Integers become i32 and print as unsigned decimals, so 0x10 comes back as 16 and the all-ones
  // pattern as 4294967295. Flag lists print in the printer's own order, not the input's:
  // nt|scope_sys is 0x19 and prints scope_sys first. In the 0x1F case glc, slc, dlc and scc fold
  // into `all`, while swz stays separate.
  const Case cases[] = {
      {"0", IntegerAttr::get(i32, 0), "0"},
      {"4294967295", IntegerAttr::get(i32, zelk::APInt(32, 0xFFFFFFFFu)), "4294967295"},
      {"0x10", IntegerAttr::get(i32, 16), "16"},
      {"gfx12<nt|scope_sys>", Gfx12CachePolicyAttr::get(&ctx, static_cast<Gfx12CachePolicy>(0x19)),
       "gfx12<scope_sys|nt>"},
      {"gfx12_atomic<return|nv>",
       Gfx12AtomicCachePolicyAttr::get(&ctx, static_cast<Gfx12AtomicCachePolicy>(0x21)),
       "gfx12_atomic<return|nv>"},
      {"gfx12_atomic<none>", Gfx12AtomicCachePolicyAttr::get(&ctx, Gfx12AtomicCachePolicy::none),
       "gfx12_atomic<none>"},
      {"pre_gfx12<none>", PreGfx12CachePolicyAttr::get(&ctx, PreGfx12CachePolicy::none),
       "pre_gfx12<none>"},
      {"pre_gfx12<glc|slc|dlc|scc|swz>",
       PreGfx12CachePolicyAttr::get(&ctx, static_cast<PreGfx12CachePolicy>(0x1F)),
       "pre_gfx12<all|swz>"},
      {"gfx942<sc1 | sc0>", Gfx942CachePolicyAttr::get(&ctx, static_cast<Gfx942CachePolicy>(0x11)),
       "gfx942<sc0|sc1>"},
      {"gfx12<none>", Gfx12CachePolicyAttr::get(&ctx, Gfx12CachePolicy::none), "gfx12<none>"},
  };
  for (const Case &c : cases) {
    Attribute attr = parsePolicy(c.text);
    EXPECT_EQ(attr, c.expected) << c.text;
    EXPECT_EQ(printPolicy(attr), c.printed) << c.text;
    EXPECT_EQ(parsePolicy(c.printed), c.expected) << c.printed;
  }
  EXPECT_TRUE(takeDiags().empty());
}

TEST_F(CachePolicyTest, ParseErrors) {
  // One message serves an unknown family, a quoted family and a missing family, since all three
  // fail where the family keyword is expected.
  const char *family = "error: expected cache policy family 'pre_gfx12', 'gfx942', 'gfx12', "
                       "'gfx12_atomic', or a 32-bit integer";
  struct Case {
    const char *text;
    std::vector<std::string> diags; // empty: one message of the framework's own
  };
  // 4294967296 is 2 to the power 32, one more than the largest value accepted above. The last two
  // cases lack the opening and the closing angle bracket.
  const Case cases[] = {
      {"4294967296", {"error: integer value too large"}},
      {"gfx13<nt>", {family}},
      {"\"gfx12\"<nt>", {family}},
      {"<nt>", {family}},
      {"pre_gfx12<glc|sc0>",
       {"error: expected one of [none, glc, slc, dlc, swz, scc, all, volatile] for pre-gfx12 "
        "buffer cache policy bits, got: sc0"}},
      {"gfx12_atomic<glc>",
       {"error: expected one of [none, return, nt, cascade, scope_se, scope_dev, scope_sys, nv, "
        "volatile] for gfx12 atomic cache policy bits, got: glc"}},
      {"gfx12<>", {"error: expected keyword for gfx12 cache policy bits"}},
      {"gfx12 nt", {}},
      {"gfx12<nt", {}},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(parsePolicy(c.text)) << c.text;
    // Taking the messages also clears them, so each case is compared with its own messages alone.
    std::vector<std::string> got = takeDiags();
    if (c.diags.empty()) {
      EXPECT_EQ(got.size(), 1u) << c.text;
    } else {
      EXPECT_EQ(got, c.diags) << c.text;
    }
  }
}

// The printer is more lenient than the parser: the i64 value 5 prints as a bare 5, which would
// parse back as i32. The i32 value -1 prints as its unsigned bit pattern.
TEST_F(CachePolicyTest, PrintsIntegersOfAnyWidthAndNothingForOtherKinds) {
  EXPECT_EQ(printPolicy(builder.getI64IntegerAttr(5)), "5");
  EXPECT_EQ(printPolicy(IntegerAttr::get(i(32), -1)), "4294967295");
  EXPECT_EQ(printPolicy(builder.getStringAttr("gfx12")), "");
  EXPECT_EQ(printPolicy(Attribute()), "");
}

} // namespace
} // namespace korax_test

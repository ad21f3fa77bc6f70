// Bytecode failures: writes that cannot be encoded, typed reads of the wrong kind, malformed
// containers, every truncation and random damage of a file, and the nesting limit.
#include <functional>
#include <random>

#include "BytecodeTestUtils.h"
#include "vyra/IR/Diagnostics.h"

using namespace vyra;
using namespace bctest;

namespace {

using FB = FileBuilder;

// Shared fixture for the write and read failures here. Both helpers demand exactly one diagnostic
// and compare its whole printed text, location included, so a change of wording, of position or of
// the number of errors reported shows up as a failure. The typed-read and malformed-container
// fixtures below derive from it.
class BytecodeErrors : public BytecodeTestBase {
protected:
  // Writes `op`, expecting failure with exactly `message` (full form) and nothing written.
  void expectWriteFailure(Operation *op, const std::string &message) {
    // The collector has to exist before the write, because it gathers what is reported on the
    // context while it is alive.
    DiagnosticCollector diags(&ctx);
    std::string bytes;
    zelk::raw_string_ostream os(bytes);
    EXPECT_TRUE(zelk::failed(writeBytecodeToFile(op, os)));
    // An empty result is part of the contract: the writer must find that an operation cannot be
    // encoded before it sends anything to the stream, not after a header or earlier operations.
    EXPECT_TRUE(bytes.empty());
    // ASSERT guards the index on the next line. It returns only from this helper, so the calling
    // test carries on with its remaining checks.
    ASSERT_EQ(diags.printed().size(), 1u) << diags.joined();
    EXPECT_EQ(diags.printed()[0], message);
  }
  // Reads `bytes`, expecting failure with one error whose full form is `message`.
  void expectReadFailure(const std::string &bytes, const std::string &message) {
    DiagnosticCollector diags(&ctx);
    // The bytes are read into the fixture's own context, so the dialects and the
    // unregistered-operation setting of `ctx` at the time of the call decide which error comes
    // out.
    EXPECT_FALSE(read(bytes));
    ASSERT_EQ(diags.printed().size(), 1u) << diags.joined();
    EXPECT_EQ(diags.printed()[0], message);
  }

  // A module exercising most of the format: properties of both kinds, dialect attributes,
  // regions with block arguments, several location forms, uses across regions.
  void buildRichModule() {
    using namespace vyra::ZELK;
    // The truncation and damage tests both start from this module. A construct added to the format
    // is exercised by them only if it also appears here, and the result must stay writable and
    // readable, which the truncation test asserts first.
    Builder b(&ctx);
    Type i32 = b.getI32Type();
    auto func = ZELKFuncOp::create(builder, loc(1, 1), "f", b.getFunctionType({i32}, {}));
    // `body` stays at the end of the function's block for the whole method. Operations that
    // `generic` adds there through `builder` land before that end, so later creations through
    // either builder keep the program order.
    OpBuilder body = OpBuilder::atBlockEnd(&func.getBody());
    auto domain = AliasScopeDomainAttr::get(&ctx, b.getStringAttr("d"));
    auto scope = AliasScopeAttr::get(&ctx, b.getStringAttr("s"), domain);
    // The operand is the function's own block argument and the result is used three more times
    // below: inside the nested region, by the operation holding that region, and after it.
    Operation *p = PropsOp::create(body, loc(2, 5), b.getArrayAttr({scope}),
                                   b.getI32IntegerAttr(-3), {i32}, {func.getBody().getArgument(0)});
    // This location names another file than its neighbours, so the encoded locations have to
    // switch file and back again.
    DictPropsOp::create(body, loc(3, 5, "b.kir"), b.getStringAttr("x"));
    // `generic` inserts at the fixture's `builder`, so that one is moved into the function here,
    // into the region's block below, and back afterwards.
    builder = body;
    Operation *region =
        generic("some.region", {VectorType::get({4}, b.getF32Type(), {true})}, {p->getResult(0)},
                {b.getNamedAttr("r", ConstantRangeAttr::get(&ctx, 8, 1, 5)),
                 b.getNamedAttr("f", b.getF32FloatAttr(2.5f))},
                1, b.getDictionaryAttr({b.getNamedAttr("u", b.getUnitAttr())}));
    // The region is created empty. Its block needs the argument before `some.use` can refer to it.
    Block *block = region->getRegion(0).emplaceBlock();
    block->addArgument(ZELKPointerType::get(&ctx, 3), loc(9, 9));
    builder.setInsertionPointToEnd(block);
    Operation *def = generic("some.def", {b.getIndexType()});
    // Mixes three origins in one operand list: an argument of this block, a result from this block
    // and a value defined outside the region.
    generic("some.use", {}, {block->getArgument(0), def->getResult(0), p->getResult(0)});
    // Leaves the region again. `some.after` then uses a result of the operation that holds the
    // region, which is legal only once that operation is complete.
    builder = body;
    generic("some.after", {}, {region->getResult(0), p->getResult(0)});
    ZELKReturnOp::create(body, UnknownLoc::get(&ctx));
  }
};

//===----------------------------------------------------------------------===//
// Writer
//===----------------------------------------------------------------------===//

TEST_F(BytecodeErrors, NullRequiredAttributeFailsTheWholeWrite) {
  // The two attributes of `bctest.props` differ: the first may be null, the second may not. The
  // operation at 1:1 leaves out only the optional one and is valid; the one at 4:2 lacks the
  // required one, and the error points there.
  Builder b(&ctx);
  // A valid operation first, so that a partial file would have something in it.
  PropsOp::create(builder, loc(1, 1), Attribute(), b.getI32IntegerAttr(1));
  // Here the optional array is present, though empty, and the required integer is null.
  PropsOp::create(builder, loc(4, 2), b.getArrayAttr({}), Attribute());
  expectWriteFailure(module.get(),
                     "in.kir:4:2: error: 'bctest.props' op cannot be written as bytecode: a "
                     "required attribute is null");
}

// The text form would fold the entry into the properties, so the file could not print as text.
TEST_F(BytecodeErrors, DiscardableAttributeNamedLikeAnInherentOne) {
  Builder b(&ctx);
  Operation *op = PropsOp::create(builder, loc(2, 3), Attribute(), b.getI32IntegerAttr(1));
  // `variant` is already the name of one of the operation's properties, so the same name among the
  // discardable attributes would be ambiguous in the text.
  op->setDiscardableAttrs(b.getDictionaryAttr({b.getNamedAttr("variant", b.getUnitAttr())}));
  expectWriteFailure(module.get(),
                     "in.kir:2:3: error: 'bctest.props' op cannot be written as bytecode: the "
                     "discardable attribute 'variant' is named like an inherent attribute");
}

TEST_F(BytecodeErrors, OperandsThatCannotBeReferenced) {
  Type i32 = IntegerType::get(&ctx, 32);
  Operation *def = generic("some.def", {i32});
  // Both operands are the same value. The first write therefore has two bad operands, yet only
  // operand #0 may be reported, since the helper accepts a single diagnostic.
  Operation *use = generic("some.use", {}, {def->getResult(0), def->getResult(0)});
  // Written alone, the use refers to a value outside the written operations.
  expectWriteFailure(use, "in.kir:1:1: error: 'some.use' op cannot be written as bytecode: "
                          "operand #0 is not defined in the written operations");
  // With the whole module written, operand #0 is defined again by `some.def`, so the error moves
  // on to the nulled operand #1.
  use->setOperand(1, Value());
  expectWriteFailure(module.get(), "in.kir:1:1: error: 'some.use' op cannot be written as "
                                   "bytecode: operand #1 is null");
}

// The writer accepts only the uses the text form can name, as the reader does.
TEST_F(BytecodeErrors, UsesTheTextFormCannotName) {
  Type i32 = IntegerType::get(&ctx, 32);
  // The lambdas capture nothing, so they convert to plain function pointers. They receive the
  // running test as `t` in order to reach its builder, module and context.
  struct Case {
    const char *name;
    void (*build)(BytecodeErrors &, Type);
    const char *message;
  };
  const Case cases[] = {
      {"forward use",
       [](BytecodeErrors &t, Type i32) {
         // Built in the valid order first, since the use needs an existing value to refer to. It
         // is then unlinked and put back in front of the definition.
         Operation *def = t.generic("some.def", {i32});
         Operation *use = t.generic("some.use", {}, {def->getResult(0)});
         use->remove();
         Block *body = t.module.get().getBody();
         body->insert(Block::iterator(def, body), use);
       },
       "'some.use' op cannot be written as bytecode: operand #0 is used before its definition"},
      {"own result",
       [](BytecodeErrors &t, Type i32) {
         // An operation has no result to name until it exists, so it starts with the result of a
         // helper operation as its operand, which is then replaced by its own result.
         Operation *op =
             t.generic("some.self", {i32}, {t.generic("some.def", {i32})->getResult(0)});
         op->setOperand(0, op->getResult(0));
       },
       "'some.self' op cannot be written as bytecode: operand #0 is used before its definition"},
      {"result of the enclosing operation",
       [](BytecodeErrors &t, Type i32) {
         // The results of an operation count as defined only after its regions, so a use inside
         // one of them is reported as too early, not as out of scope.
         Operation *outer = t.generic("some.outer", {i32}, {}, {}, 1);
         t.builder.setInsertionPointToEnd(outer->getRegion(0).emplaceBlock());
         t.generic("some.inner", {}, {outer->getResult(0)});
       },
       "'some.inner' op cannot be written as bytecode: operand #0 is used before its definition"},
      {"value of a closed region",
       [](BytecodeErrors &t, Type i32) {
         // The argument has been defined by the time the second region is visited, but its region
         // is closed by then. That is why the message speaks of scope, unlike in the three cases
         // above.
         Operation *outer = t.generic("some.outer", {}, {}, {}, 2);
         Block *first = outer->getRegion(0).emplaceBlock();
         Value arg = first->addArgument(i32, t.loc());
         t.builder.setInsertionPointToEnd(outer->getRegion(1).emplaceBlock());
         t.generic("some.inner", {}, {arg});
       },
       "'some.inner' op cannot be written as bytecode: operand #0 is out of the scope of its "
       "definition"},
      {"value outside an isolated operation",
       [](BytecodeErrors &t, Type i32) {
         // The value is defined earlier and in an enclosing block, so ordinary nesting would allow
         // the use. Only the isolation of the function from its surroundings forbids it.
         Value outside = t.generic("some.def", {i32})->getResult(0);
         auto func = vyra::ZELK::ZELKFuncOp::create(t.builder, t.loc(), "f",
                                                    Builder(&t.ctx).getFunctionType({}, {}));
         t.builder.setInsertionPointToEnd(&func.getBody());
         t.generic("some.inner", {}, {outside});
       },
       "'some.inner' op cannot be written as bytecode: operand #0 is out of the scope of its "
       "definition"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new module, so an invalid operation from one case cannot cause the error of
    // the next. The builder must be moved as well, since it still points into the module being
    // replaced.
    module = ModuleOp::create(UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.get().getBody());
    c.build(*this, i32);
    // The cases keep only the text after the position, because each operation that fails is built
    // with the fixture's default location, 1:1.
    expectWriteFailure(module.get(), std::string("in.kir:1:1: error: ") + c.message);
  }
}

TEST_F(BytecodeErrors, DialectAttributeWhoseTextDoesNotReadBack) {
  using namespace vyra::ZELK;
  Builder b(&ctx);
  // A member without a node prints as a placeholder that no parser accepts.
  auto desc = TBAATypeDescriptorAttr::get(&ctx, b.getStringAttr("t"), {TBAAMember{Attribute(), 0}});
  // The error has to name the operation that carries the attribute, as the attribute itself has no
  // location.
  generic("some.op", {}, {}, {b.getNamedAttr("tbaa", desc)});
  DiagnosticCollector diags(&ctx);
  std::string bytes;
  zelk::raw_string_ostream os(bytes);
  EXPECT_TRUE(zelk::failed(writeBytecodeToFile(module.get(), os)));
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(diags.printed().size(), 1u) << diags.joined();
  // Only the text around the printed attribute is compared, so this test does not depend on how
  // the placeholder is spelled. That is also why it does not use `expectWriteFailure`.
  EXPECT_NE(diags.printed()[0].find("'some.op' op cannot be written as bytecode: attribute '"),
            std::string::npos)
      << diags.printed()[0];
  EXPECT_NE(diags.printed()[0].find("' does not read back from its text form"), std::string::npos);
}

TEST_F(BytecodeErrors, AttributesAndTypesTheTextCannotHoldAreNotWritten) {
  Builder b(&ctx);
  Attribute deep = b.getI32IntegerAttr(0);
  // An integer inside 255 arrays is a chain of 256 attributes, one link fewer than the chain of
  // types below, yet it too is expected to pass the limit.
  for (int i = 0; i < 255; ++i)
    deep = b.getArrayAttr({deep});
  Type deepType = b.getI32Type();
  // 256 tensors around i32 make 257 nested types, one more than the 256 allowed.
  for (int i = 0; i < 256; ++i)
    deepType = RankedTensorType::get({2}, deepType);
  // Each case sets either `attr` or `type` and leaves the other null. `reason` is the end of the
  // message; for the array holding a location it names the inner attribute, not the array around
  // it.
  struct Case {
    Attribute attr;
    Type type;
    const char *reason;
  } cases[] = {
      {FileLineColLoc::get(&ctx, "file.kir", 12, 34),
       {},
       "attribute 'loc(\"file.kir\":12:34)' does not read back from its text form"},
      {b.getArrayAttr({UnknownLoc::get(&ctx)}),
       {},
       "attribute 'loc(unknown)' does not read back from its text form"},
      {b.getDictionaryAttr({NamedAttribute(b.getStringAttr(""), b.getUnitAttr())}),
       {},
       "attribute '{\"\"}' does not read back from its text form"},
      {deep, {}, "an attribute is nested deeper than 256 levels"},
      {{}, deepType, "a type is nested deeper than 256 levels"},
      {{},
       VectorType::get({4}, vyra::ZELK::ZELKPointerType::get(&ctx, 5)),
       "type 'vector<4x!zelk.ptr<5>>' does not read back from its text form"},
  };
  for (const Case &c : cases) {
    module = ModuleOp::create(UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.get().getBody());
    // An attribute is attached under the name `a`; a type is carried as the type of a result. Both
    // ways the error must be reported on `some.op`.
    Operation *op = c.attr ? generic("some.op", {}, {}, {b.getNamedAttr("a", c.attr)})
                           : generic("some.op", {c.type});
    (void)op;
    expectWriteFailure(module.get(), std::string("in.kir:1:1: error: 'some.op' op cannot be "
                                                 "written as bytecode: ") +
                                         c.reason);
  }
}

TEST_F(BytecodeErrors, NestingLimitOfTheWriter) {
  // Inside the top-level module, 256 levels of regions are within the limit, as in the text (an
  // operation without regions may sit in the deepest); a region one level deeper is not.
  Operation *op = module.get();
  // Depths 1 to 256 add an operation with one region, each inside the previous one; depth 257 adds
  // one without regions. The operation left in `op` after the loop is therefore the leaf in the
  // deepest region.
  for (int depth = 1; depth <= 257; ++depth) {
    // The module already has its block, while the regions of the generic operations start empty
    // and need one.
    Block *block =
        op->getRegion(0).empty() ? op->getRegion(0).emplaceBlock() : &op->getRegion(0).front();
    builder.setInsertionPointToEnd(block);
    op = generic("some.nest", {}, {}, {}, depth < 257 ? 1 : 0);
  }
  EXPECT_TRUE(read(write(module.get())));
  // Replaces the leaf by an operation with a region. The builder still stands at the end of the
  // deepest block, so the new operation takes the same place and its region is level 257. It fails
  // even though that region is empty.
  op->erase();
  generic("some.nest", {}, {}, {}, 1);
  expectWriteFailure(module.get(), "in.kir:1:1: error: 'some.nest' op cannot be written as "
                                   "bytecode: regions are nested deeper than 256 levels");
}

// Sharing makes the file far smaller than the text its operations print: what the reader would
// refuse for that (its budget grows with the file) the writer refuses with the reader's words,
// and whatever it writes reads back.
TEST_F(BytecodeErrors, SharedAttributesTheReaderWouldRefuseAreNotWritten) {
  Builder b(&ctx);
  // All operations share one array, so more operations add only a few bytes each to the file,
  // while the count of nodes referred to grows by the whole array every time.
  auto sameArrayOnEachOp = [&](int numOps, int numElements) {
    zelk::SmallVector<Attribute, 8> elements;
    for (int i = 0; i < numElements; ++i)
      elements.push_back(b.getI32IntegerAttr(i));
    ArrayAttr array = b.getArrayAttr(elements);
    module = ModuleOp::create(UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.get().getBody());
    for (int i = 0; i < numOps; ++i)
      generic("some.op", {}, {}, {b.getNamedAttr("a", array)});
  };
  // Each level holds the previous array twice. The file gains one entry a level, but the expanded
  // count doubles: 2 nodes for the integer and its type, then 5, 11, 23 and so on.
  auto doublingArrays = [&](int levels) {
    Attribute a = b.getI32IntegerAttr(1);
    for (int i = 0; i < levels; ++i)
      a = b.getArrayAttr({a, a});
    module = ModuleOp::create(UnknownLoc::get(&ctx));
    builder.setInsertionPointToEnd(module.get().getBody());
    generic("some.op", {}, {}, {b.getNamedAttr("a", a)});
  };
  // 0: written; else the budget of the file, the larger of 2^20 and 64 nodes a byte.
  struct Case {
    const char *name;
    std::function<void()> build;
    // The budget that the message must quote, not the count reached. For 2000 operations it is
    // 35,927 * 64 = 2,299,328, since that is more than 2^20. The doubling cases use 2^20: 18
    // levels give 786,432 nodes and pass, 19 give 1,572,864 and fail.
    uint64_t refusedOver;
  } cases[] = {
      // Each operation refers to 2002 nodes: its dictionary, the array, the integers and their
      // type. 523 of them fit in 2^20, 524 do not.
      {"100 ops x 1000", [&] { sameArrayOnEachOp(100, 1000); }, 0},
      {"523 ops x 1000", [&] { sameArrayOnEachOp(523, 1000); }, 0},
      {"524 ops x 1000", [&] { sameArrayOnEachOp(524, 1000); }, 1048576},
      {"530 ops x 1000", [&] { sameArrayOnEachOp(530, 1000); }, 1048576},
      // A file of 35,927 bytes.
      {"2000 ops x 4000", [&] { sameArrayOnEachOp(2000, 4000); }, 2299328},
      // The dictionary and 3 * 2^n - 1 nodes of arrays, integers and their type.
      {"doubling 18", [&] { doublingArrays(18); }, 0},
      {"doubling 19", [&] { doublingArrays(19); }, 1048576},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.build();
    if (c.refusedOver == 0) {
      DiagnosticCollector diags(&ctx);
      std::string bytes = write(module.get());
      // Being written is not enough: the reader applies its own budget to the file, and both sides
      // must agree right up to the limit.
      EXPECT_TRUE(read(bytes)) << diags.joined();
    } else {
      // The total belongs to the whole file, not to one operation, so the root module is blamed.
      // It was created with an unknown location, hence the `<unknown>` prefix.
      expectWriteFailure(module.get(), "<unknown>: error: 'builtin.module' op cannot be written "
                                       "as bytecode: shared attributes and types expand too "
                                       "much: the operations refer to more than " +
                                           std::to_string(c.refusedOver) + " of them");
    }
  }
}

//===----------------------------------------------------------------------===//
// Typed reads
//===----------------------------------------------------------------------===//

// The loose dialect writes any attribute into the fields the strict one types.
class BytecodeTypedReads : public BytecodeErrors {
protected:
  // The attributes come from functions because an attribute belongs to the context it was made in,
  // and the loose context exists only inside this method. Only the bytes leave it.
  std::string writeLoose(Attribute scopesIn(VYRAContext *), Attribute variantIn(VYRAContext *)) {
    // Declared before the module, so that it is destroyed after it: the module and its attributes
    // live in this context.
    VYRAContext loose;
    loose.getOrLoadDialect<LooseBytecodeTestDialect>();
    OwningOpRef<ModuleOp> m = ModuleOp::create(UnknownLoc::get(&loose));
    OpBuilder b = OpBuilder::atBlockEnd(m.get().getBody());
    LoosePropsOp::create(b, UnknownLoc::get(&loose), scopesIn(&loose), variantIn(&loose));
    std::string bytes;
    zelk::raw_string_ostream os(bytes);
    EXPECT_TRUE(zelk::succeeded(writeBytecodeToFile(m.get(), os)));
    return bytes;
  }
};

TEST_F(BytecodeTypedReads, WrongKindOfRequiredField) {
  // The null `scopes` is allowed, so the read gets as far as `variant` and fails there.
  std::string bytes =
      writeLoose([](VYRAContext *) { return Attribute(); },
                 [](VYRAContext *c) -> Attribute { return StringAttr::get(c, "x"); });
  DiagnosticCollector diags(&ctx);
  EXPECT_FALSE(read(bytes));
  ASSERT_EQ(diags.messages().size(), 1u) << diags.joined();
  EXPECT_EQ(diags.messages()[0], "error: expected vyra::IntegerAttr, but got: \"x\"");
  // `rfind` from position 0 tests for a prefix. The error must carry a position in the file, but
  // the exact byte is left open.
  EXPECT_EQ(diags.printed()[0].rfind("<bytecode>:0:", 0), 0u) << diags.printed()[0];
}

// An attribute read from the file that a message prints is cut as text's are: each string, and
// the whole text past 400 bytes, marked with the length of the whole as printed.
TEST_F(BytecodeTypedReads, AttributeInTheMessageIsCut) {
  // Static, so that the lambdas below can use it without a capture and still convert to function
  // pointers.
  static const std::string a(5000, 'a');
  std::string a100 = a.substr(0, 100), cutString = "\"" + a100 + "... (5000 bytes)\"";
  std::string array, whole;
  // Builds the expected text twice: `array` with each string already cut, `whole` with the strings
  // complete. Only the length of `whole` is needed, 200,160 bytes here.
  for (int i = 0; i < 40; ++i) {
    array += (i ? ", " : "[") + cutString;
    whole += (i ? ", \"" : "[\"") + a + "\"";
  }
  array += "]";
  whole += "]";
  struct Case {
    Attribute (*variantIn)(VYRAContext *);
    std::string got;
  } cases[] = {
      {[](VYRAContext *c) -> Attribute { return StringAttr::get(c, a); }, cutString},
      {[](VYRAContext *c) -> Attribute {
         return Builder(c).getArrayAttr(std::vector<Attribute>(40, StringAttr::get(c, a)));
       },
       array.substr(0, 400) + "... (" + std::to_string(whole.size()) + " bytes)"},
  };
  for (const Case &c : cases) {
    std::string bytes = writeLoose([](VYRAContext *) { return Attribute(); }, c.variantIn);
    DiagnosticCollector diags(&ctx);
    EXPECT_FALSE(read(bytes));
    ASSERT_EQ(diags.messages().size(), 1u) << diags.joined();
    EXPECT_EQ(diags.messages()[0], "error: expected vyra::IntegerAttr, but got: " + c.got);
  }
}

TEST_F(BytecodeTypedReads, WrongKindOfOptionalFieldStopsTheRead) {
  // `scopes` is read first; its failure ends the read before `variant`.
  std::string bytes =
      writeLoose([](VYRAContext *c) -> Attribute { return Builder(c).getI32IntegerAttr(5); },
                 [](VYRAContext *c) -> Attribute { return StringAttr::get(c, "never read"); });
  DiagnosticCollector diags(&ctx);
  // The string given for `variant` is of the wrong kind too. A reader that went on after the first
  // failure would report it as a second error and break the count below.
  EXPECT_FALSE(read(bytes));
  ASSERT_EQ(diags.messages().size(), 1u) << diags.joined();
  EXPECT_EQ(diags.messages()[0], "error: expected vyra::ArrayAttr, but got: 5 : i32");
}

TEST_F(BytecodeTypedReads, RightKindsReadBack) {
  std::string bytes =
      writeLoose([](VYRAContext *c) -> Attribute { return Builder(c).getArrayAttr({}); },
                 [](VYRAContext *c) -> Attribute { return Builder(c).getI32IntegerAttr(8); });
  OwningOpRef<ModuleOp> back = read(bytes);
  ASSERT_TRUE(back);
  // The module holds only the one operation that `writeLoose` put there, so the front of its body
  // is the operation to check.
  PropsOp op(&back.get().getBody()->front());
  auto &props = op->getOrCreateProperties<PropsOp::Properties>();
  // Attributes are unique within a context, so comparing with ones built in `ctx` also shows that
  // the reader created its attributes there and not in the writer's context.
  EXPECT_TRUE(props.scopes == Builder(&ctx).getArrayAttr({}));
  EXPECT_TRUE(props.variant == Builder(&ctx).getI32IntegerAttr(8));
}

//===----------------------------------------------------------------------===//
// Malformed containers
//===----------------------------------------------------------------------===//

struct MalformedCase {
  // Also becomes part of the test's name through the instantiation below, where GoogleTest takes
  // only letters, digits and underscores and requires each name to be unique.
  const char *name;
  std::string bytes;
  std::string message; // the full diagnostic
};
// Printed by its name, so that test listings carry no raw bytes.
void PrintTo(const MalformedCase &c, std::ostream *os) { *os << c.name; }

// Sections: strings, types, attributes, operations.
std::string withOps(std::initializer_list<std::string> strings, const std::string &types,
                    const std::string &attrs, const std::string &ops) {
  // The table is a count followed by each string as its length and its bytes. For "some.op" alone
  // that is 1, 7 and the seven characters, 9 bytes in all.
  std::string stringTable;
  {
    std::string entries;
    for (const std::string &s : strings) {
      FB::varint(entries, s.size());
      entries += s;
    }
    stringTable = FB::table(strings.size(), entries);
  }
  return FB::file({stringTable, types, attrs, ops});
}

// A table with no entries still has its count, so it takes one byte and is not an empty section.
const std::string kNoTable = FB::varints({0});
// An i32 type entry, given the string index of "builtin.integer".
std::string i32Types(uint64_t kind) { return FB::table(1, FB::varints({kind, 32 << 2})); }

// The number after `<bytecode>:0:` is a byte position counted from 1. Magic and version take 1 to
// 5, and each section follows its length. With "some.op" as the only string and two empty tables,
// the strings start at 7 and the operations at 21. Changing a string or table of a case shifts the
// expected position with it.
std::vector<MalformedCase> malformedCases() {
  using namespace std::string_literals;
  // A leaf "some.op" (string 0) with unknown location.
  std::string leaf = FB::varints({0, 0, 0});
  // An operations section starts with the number of values declared. Each operation is then a name
  // index, flags and a location, followed by the parts its flags announce: 1 for operands, 2 for
  // results, 8 for regions, 1 << 4 for properties as a stream and 2 << 4 for properties as a
  // dictionary. In RegionCountZero, `0, 0, 8, 0, 0` starts at 21, which puts the bad region count
  // at 25.
  return {
      {"Empty", "", "<bytecode>:0:1: error: not a bytecode file (missing \"KRXB\" magic)"},
      {"WrongMagic", "KRXA\x01",
       "<bytecode>:0:1: error: not a bytecode file (missing \"KRXB\" magic)"},
      {"Version", FB::file({}, 2),
       "<bytecode>:0:5: error: unsupported bytecode version 2 (expected 1)"},
      {"TruncatedVersion", "KRXB\x80",
       "<bytecode>:0:5: error: unexpected end of bytecode while reading the version"},
      {"OverlongVarint", "KRXB" + std::string(11, '\xff'),
       "<bytecode>:0:5: error: malformed varint while reading the version"},
      {"SectionTooLong", "KRXB\x01" + FB::varints({100}),
       "<bytecode>:0:6: error: the string table section needs 100 bytes, but only 0 remain"},
      {"TrailingData", withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0}) + leaf) + "x",
       "<bytecode>:0:25: error: unexpected data at the end of the file (1 byte)"},
      {"HugeStringCount", FB::file({FB::varints({1ULL << 40}), kNoTable, kNoTable, kNoTable}),
       "<bytecode>:0:7: error: invalid string count 1099511627776: only 0 bytes remain"},
      {"StringTooLong", FB::file({FB::varints({1, 9}) + "ab", kNoTable, kNoTable, kNoTable}),
       "<bytecode>:0:8: error: string of 9 bytes but only 2 bytes remain"},
      {"KindStringOutOfRange",
       FB::file({kNoTable, FB::table(1, FB::varints({5})), kNoTable, kNoTable}),
       "<bytecode>:0:10: error: string index 5 out of range (0 strings)"},
      {"TypeRefersToItself",
       withOps({"builtin.vector"}, FB::table(1, FB::varints({0, 1, 8, 0, 0})), kNoTable, ""),
       "<bytecode>:0:29: error: type index 0 out of range (0 types)"},
      {"VectorDimensionZero",
       withOps({"builtin.vector"}, FB::table(1, FB::varints({0, 1, 0, 0, 0})), kNoTable, ""),
       "<bytecode>:0:27: error: invalid dimension 0"},
      // Dimensions as zigzag varints (2d for d >= 0, 2^64 - 1 for the dynamic marker); the
      // entries are i16, then the shaped type over it. Counted in 64 bits, the vector would
      // wrap to 2 elements.
      {"VectorElementCountOverflows",
       withOps({"builtin.integer", "builtin.vector"},
               FB::table(2, FB::varints({0, 16 << 2}) +
                                FB::varints({1, 2, 2 * 3, 2 * 6148914691236517206ULL, 0, 0})),
               kNoTable, ""),
       "<bytecode>:0:43: error: vector type has more elements than fit in 64 bits"},
      {"TensorElementCountOverflows",
       withOps(
           {"builtin.integer", "builtin.tensor"},
           FB::table(2, FB::varints({0, 16 << 2}) +
                            FB::varints({1, 3, UINT64_MAX, 2 * 4611686018427387904ULL, 2 * 2, 0})),
           kNoTable, ""),
       "<bytecode>:0:43: error: tensor type has more elements than fit in 64 bits"},
      {"IntegerTooWide",
       withOps({"builtin.integer"},
               FB::table(1, FB::varints({0, uint64_t(IntegerType::kMaxWidth + 1) << 2})), kNoTable,
               ""),
       "<bytecode>:0:27: error: invalid integer type (width 16777217, signedness 0)"},
      {"FloatKind", withOps({"builtin.float"}, FB::table(1, FB::varints({0, 200})), kNoTable, ""),
       "<bytecode>:0:25: error: invalid float type kind 200"},
      {"IntegerValueTooLarge",
       withOps({"builtin.integer"}, FB::table(1, FB::varints({0, 8 << 2})),
               FB::table(1, FB::varints({0, 0, 600})), ""),
       "<bytecode>:0:32: error: integer value 300 does not fit in 8 bits"},
      {"IntegerAttrOfFloatType",
       withOps({"builtin.integer", "builtin.float"}, FB::table(1, FB::varints({1, 3})),
               FB::table(1, FB::varints({0, 0, 2})), ""),
       "<bytecode>:0:45: error: invalid type f32 of an integer attribute"},
      {"DictionaryOutOfOrder",
       withOps({"builtin.dictionary", "b", "a", "builtin.unit"}, kNoTable,
               FB::table(2, FB::varints({3, 0, 2, 1, 1, 2, 1})), ""),
       "<bytecode>:0:53: error: dictionary entry 'a' is out of order"},
      {"TextOfAnotherKind",
       withOps({"zelk.tbaa_root", "5 : i32"}, kNoTable, FB::table(1, FB::varints({0, 1})), ""),
       "<bytecode>:0:36: error: attribute '5 : i32' is of kind 'builtin.integer', expected "
       "'zelk.tbaa_root'"},
      // Strings of the file that a message quotes: NUL, control bytes and invalid UTF-8 escaped,
      // a long one cut.
      {"DictionaryEntryNameWithRawBytes",
       withOps({"builtin.dictionary", "b", "a\0\xff\x1b"s, "builtin.unit"}, kNoTable,
               FB::table(2, FB::varints({3, 0, 2, 1, 1, 2, 1})), ""),
       "<bytecode>:0:56: error: dictionary entry 'a\\00\\FF\\1B' is out of order"},
      {"TextKindWithRawBytes",
       withOps({"zelk.x\0\xc2\x9b"s, "5 : i32"}, kNoTable, FB::table(1, FB::varints({0, 1})), ""),
       "<bytecode>:0:31: error: attribute '5 : i32' is of kind 'builtin.integer', expected "
       "'zelk.x\\00\\C2\\9B'"},
      {"LongTextKind",
       withOps({std::string(1000, 'k'), "5 : i32"}, kNoTable, FB::table(1, FB::varints({0, 1})),
               ""),
       "<bytecode>:0:1024: error: attribute '5 : i32' is of kind 'builtin.integer', expected '" +
           std::string(100, 'k') + "... (1000 bytes)'"},
      {"UnreadableTextWithRawBytes",
       withOps({"zelk.x", "\x1b[2J\xff"}, kNoTable, FB::table(1, FB::varints({0, 1})), ""),
       "<bytecode>:0:26: error: cannot read attribute '\\1B[2J\\FF': unexpected character"},
      {"UnregisteredOperationWithStreamProperties",
       withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 1 << 4, 0, 0})),
       "<bytecode>:0:25: error: operation 'some.op' has no bytecode encoding of properties"},
      {"OperandOfNoValue",
       withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 1, 0, 1, 0})),
       "<bytecode>:0:26: error: operand refers to a value that is not defined before it"},
      // The argument of the first region, used in the second.
      {"OperandOutOfScope",
       withOps({"some.op", "builtin.integer"}, i32Types(1), kNoTable,
               FB::varints({1, 0, 8, 0, 2, 1, 1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0})),
       "<bytecode>:0:57: error: operand refers to a value that is out of scope here"},
      {"MoreValuesThanDeclared",
       withOps({"some.op", "builtin.integer"}, i32Types(1), kNoTable,
               FB::varints({0, 0, 2, 0, 1, 0})),
       "<bytecode>:0:41: error: more values are defined than the 0 declared"},
      {"FewerValuesThanDeclared", withOps({"some.op"}, kNoTable, kNoTable, FB::varints({1}) + leaf),
       "<bytecode>:0:25: error: 1 values are declared but 0 are defined"},
      {"NoPreviousFile", withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 0, 1, 1})),
       "<bytecode>:0:24: error: location refers to a previous file, but there is none"},
      {"UnknownFlags", withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 64, 0})),
       "<bytecode>:0:23: error: invalid operation flags 64"},
      {"RegionCountZero", withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 8, 0, 0})),
       "<bytecode>:0:25: error: invalid region count 0"},
      {"RegionCountPastTheBound",
       withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 8, 0, 256})),
       "<bytecode>:0:25: error: invalid region count 256"},
      {"RootModuleWithoutBlock",
       withOps({"builtin.module"}, kNoTable, kNoTable, FB::varints({0, 0, 8, 0, 1, 0})),
       "<bytecode>:0:1: error: the top-level module must have one region with one block"},
      {"AbsentRequiredProperty",
       withOps({"bctest.props"}, kNoTable, kNoTable, FB::varints({0, 0, 1 << 4, 0, 2, 0, 0})),
       "<bytecode>:0:32: error: expected an attribute, but it is absent"},
      {"UnreadProperties",
       withOps({"bctest.props", "builtin.integer"}, i32Types(1),
               FB::table(1, FB::varints({1, 0, 14})), FB::varints({0, 0, 1 << 4, 0, 3, 0, 1, 0})),
       "<bytecode>:0:55: error: unexpected data at the end of the properties of 'bctest.props' "
       "(1 byte)"},
      {"PropertiesDictionaryOfWrongKind",
       withOps({"bctest.dict_props", "builtin.integer"}, i32Types(1),
               FB::table(1, FB::varints({1, 0, 14})), FB::varints({0, 0, 2 << 4, 0, 0})),
       "<bytecode>:0:57: error: invalid properties of 'bctest.dict_props': expected "
       "DictionaryAttr to set properties"},
  };
}

class BytecodeMalformed : public BytecodeErrors,
                          public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(BytecodeMalformed, IsRejectedWithItsMessage) {
  expectReadFailure(GetParam().bytes, GetParam().message);
}

// The generator turns each case's name into the test's suffix, so a failing case can be picked by
// name in a filter.
INSTANTIATE_TEST_SUITE_P(Cases, BytecodeMalformed, ::testing::ValuesIn(malformedCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BytecodeErrors, UnregisteredOperationsNeedPermission) {
  std::string bytes = withOps({"some.op"}, kNoTable, kNoTable, FB::varints({0, 0, 0, 0}));
  // The same bytes are read with permission first, which shows that the later failure comes from
  // the setting alone and not from the container.
  EXPECT_TRUE(read(bytes));
  ctx.allowUnregisteredDialects(false);
  expectReadFailure(bytes, "<bytecode>:0:22: error: operation 'some.op' is not registered "
                           "(unregistered operations are not allowed)");
}

TEST_F(BytecodeErrors, UnregisteredOperationNameIsQuotedEscaped) {
  using namespace std::string_literals;
  ctx.allowUnregisteredDialects(false);
  // The suffixed literal keeps the NUL inside the name; a plain one would end there. The name is
  // two bytes longer than "some.op", so the reported position is 24 where the test above has 22.
  expectReadFailure(
      withOps({"some\0.op\xc3"s}, kNoTable, kNoTable, FB::varints({0, 0, 0, 0})),
      "<bytecode>:0:24: error: operation 'some\\00.op\\C3' is not registered (unregistered "
      "operations are not allowed)");
}

TEST_F(BytecodeErrors, NestingLimitOfTheReader) {
  // A chain of `n` "some.op" operations, each holding the next in its one block.
  auto chain = [](int n) {
    std::string ops = FB::varints({0});
    for (int i = 1; i < n; ++i)
      ops += FB::varints({0, 8, 0, 1, 1, 0, 1});
    ops += FB::varints({0, 0, 0});
    return withOps({"some.op"}, kNoTable, kNoTable, ops);
  };
  // The top-level operation, 256 levels of regions inside it and an operation in the deepest.
  EXPECT_TRUE(read(chain(258)));
  DiagnosticCollector diags(&ctx);
  // One more link puts an operation with a region where the leaf was, which makes 257 levels
  // inside the top-level operation.
  EXPECT_FALSE(read(chain(259)));
  ASSERT_EQ(diags.messages().size(), 1u);
  EXPECT_EQ(diags.messages()[0], "error: regions are nested deeper than 256 levels");
}

//===----------------------------------------------------------------------===//
// Truncation and damage
//===----------------------------------------------------------------------===//

TEST_F(BytecodeErrors, EveryTruncationIsRejected) {
  buildRichModule();
  std::string bytes = write(module.get());
  // Without this check the loop could pass for the wrong reason, with each prefix rejected for a
  // fault that the complete file has as well.
  ASSERT_TRUE(read(bytes));
  // Runs from the empty file to the one lacking just its last byte. Every cut must fail and also
  // say why, so a reader that returns null silently does not pass.
  for (size_t n = 0; n < bytes.size(); ++n) {
    DiagnosticCollector diags(&ctx);
    EXPECT_FALSE(read(bytes.substr(0, n))) << "prefix of " << n << " bytes";
    EXPECT_FALSE(diags.messages().empty()) << "prefix of " << n << " bytes";
  }
}

TEST_F(BytecodeErrors, RandomDamageNeverCrashes) {
  buildRichModule();
  std::string bytes = write(module.get());
  // The seed is constant and the sequence of this generator is fixed by the C++ standard, so the
  // iteration number in a failure is enough to reproduce the damage.
  std::mt19937 rng(20240917);
  int rejected = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string damaged = bytes;
    // Overwrites one to three bytes. A new byte can equal the old one or hit the same place twice,
    // so some copies stay intact and reading them successfully is no error.
    for (unsigned flips = 1 + rng() % 3; flips > 0; --flips)
      damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
    DiagnosticCollector diags(&ctx);
    OwningOpRef<ModuleOp> back = read(damaged);
    // A rejection must come with a message. Accepted files are not compared with the original,
    // since a changed byte may simply mean a different valid module.
    if (!back) {
      ++rejected;
      EXPECT_FALSE(diags.messages().empty()) << "iteration " << iteration;
      continue;
    }
    // Whatever was read is usable: it writes again (or fails cleanly).
    std::string again;
    // The result of this write is ignored on purpose, as a damaged but readable module may hold
    // something that cannot be encoded. What matters is that walking the whole module does not
    // crash.
    zelk::raw_string_ostream os(again);
    (void)writeBytecodeToFile(back.get(), os);
  }
  // Keeps the test meaningful: if more than 1000 of the 3000 copies were not rejected, the damage
  // would hardly be reaching the reader's error paths.
  EXPECT_GT(rejected, 1000);
}

} // namespace

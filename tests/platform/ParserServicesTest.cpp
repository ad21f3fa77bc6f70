// The AsmParser / AsmPrinter services one at a time, through an operation ("hook.op") and a
// dialect attribute ("#hook.x") whose parse and print run the test's own code.
#include <functional>

#include "TextTestUtils.h"

namespace vyra::test {
namespace {

// Lets each test supply the parse and print code of one operation, hook.op, and the parse code of
// the hook dialect's attributes, so that single parser and printer services can be called
// directly. The code is held in three global std::function objects; HookOp and HookDialect only
// forward to them. A test sets the hooks it needs and then parses a short text, mostly through
// ParserServices::run, which returns ok or the first diagnostic. The hooks must be set before the
// parser or printer reaches them, because calling an empty std::function throws. The fixture's
// destructor clears them again.
std::function<zelk::ParseResult(OpAsmParser &, OperationState &)> gParse;
// Must be set before a hook.op is printed, so tests that use roundTrip set it along with gParse.
std::function<void(OpAsmPrinter &, Operation *)> gPrint;
// Returns a null Attribute to signal failure, after reporting the error itself.
std::function<Attribute(DialectAsmParser &)> gParseAttr;

// The smallest operation the framework accepts here: it names no inherent attributes and its
// attribute check succeeds unconditionally. It is not marked as isolated from above, which the
// region test relies on.
class HookOp : public Op<HookOp, OpTrait::ZeroSuccessors> {
public:
  using Op::Op;
  static zelk::StringRef getOperationName() { return "hook.op"; }
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() { return {}; }
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
  // Static, because no operation exists yet: the hook fills in the state from which the operation
  // is built afterwards.
  static zelk::ParseResult parse(OpAsmParser &parser, OperationState &state) {
    return gParse(parser, state);
  }
  void print(OpAsmPrinter &p) { gPrint(p, getOperation()); }
};

// Owns the hook prefix, so that text starting with #hook. reaches parseAttribute below.
class HookDialect : public Dialect {
public:
  explicit HookDialect(VYRAContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<HookDialect>()) {
    addOperations<HookOp>();
  }
  static constexpr zelk::StringRef getDialectNamespace() { return "hook"; }
  // The expected type is dropped; the hook receives the parser alone.
  Attribute parseAttribute(DialectAsmParser &parser, Type) const override {
    return gParseAttr(parser);
  }
};

class ParserServices : public TextTest {
protected:
  // The dialect has to be in the context before the first parse, or hook.op would be an unknown
  // operation.
  ParserServices() { ctx.getOrLoadDialect<HookDialect>(); }
  // The hooks are global, while the lambdas in them often capture locals of the test body by
  // reference. Those locals are gone by now, so the hooks are emptied to keep a later test from
  // calling them.
  ~ParserServices() override {
    gParse = nullptr;
    gPrint = nullptr;
    gParseAttr = nullptr;
  }

  // Parses `hook.op TEXT` with `fn` as its parse hook (which may add nothing to the state).
  // Returns "ok" or the first diagnostic.
  std::string run(const std::string &text,
                  std::function<zelk::ParseResult(OpAsmParser &, OperationState &)> fn) {
    // The hook stays installed after run returns, until another one replaces it or the fixture is
    // destroyed.
    gParse = std::move(fn);
    // The prefix "hook.op " is 8 characters long, so the first character of text is at column 9,
    // the column most of the expected errors show. Verification is off because a hook may leave
    // the state empty. On failure the first message is read from diags.
    return firstError("hook.op " + text, /*verify=*/false) == "<<parse succeeded>>"
               ? "ok"
               : diags.printed().front();
  }
};

TEST_F(ParserServices, Keywords) {
  zelk::StringRef kw;
  std::string seen;
  EXPECT_EQ(run("foo.bar_1$",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  if (p.parseKeyword(&kw))
                    return zelk::failure();
                  // kw is only a view of characters stored elsewhere, so the text is copied while
                  // the parser is still active.
                  seen = kw.str();
                  return zelk::success();
                }),
            "ok");
  EXPECT_EQ(seen, "foo.bar_1$");
  // Dots, digits, underscore and $ may occur inside a keyword, but a digit cannot start one.
  EXPECT_EQ(run("1", [&](OpAsmParser &p, OperationState &) { return p.parseKeyword(&kw); }),
            "in.kir:1:9: error: expected valid keyword");
  EXPECT_EQ(
      run("x", [&](OpAsmParser &p, OperationState &) { return p.parseKeywordOrCompletion(&kw); }),
      "ok");
  // There is no completion mode: announcing the expected tokens consumes nothing, and the
  // completion parse fails like a plain keyword parse.
  EXPECT_EQ(run("2",
                [&](OpAsmParser &p, OperationState &) {
                  zelk::StringRef expected[] = {"a", "b"};
                  p.codeCompleteExpectedTokens(expected);
                  return p.parseKeywordOrCompletion(&kw);
                }),
            "in.kir:1:9: error: expected valid keyword");
  // The caller's extra text is appended directly to the quoted keyword, so it has to bring its own
  // leading space.
  EXPECT_EQ(run("y", [&](OpAsmParser &p,
                         OperationState &) { return p.parseKeyword("x", " to start the thing"); }),
            "in.kir:1:9: error: expected 'x' to start the thing");
  // Only a keyword of the allowed list is taken; another stays for the next parse.
  EXPECT_EQ(run("gfx12 gfx12_atomic",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  zelk::StringRef a, b;
                  zelk::StringRef allowed[] = {"gfx12_atomic"};
                  // gfx12 is a prefix of the allowed gfx12_atomic, but a keyword must match as a
                  // whole. If it were taken here, the hook's own message would come out instead of
                  // ok.
                  if (succeeded(p.parseOptionalKeyword(&a, allowed)))
                    return p.emitError(p.getCurrentLocation(), "took the wrong one");
                  if (p.parseKeyword(&a) || failed(p.parseOptionalKeyword(&b, allowed)))
                    return zelk::failure();
                  // A false comparison makes the hook fail without a message. The parser then adds
                  // its general one, so run does not return ok and the test fails.
                  return zelk::success(a == "gfx12" && b == "gfx12_atomic");
                }),
            "ok");
  std::string s1, s2;
  EXPECT_EQ(run("relaxed \"re laxed\"",
                [&](OpAsmParser &p, OperationState &) {
                  // The first word is bare and the second is quoted because it contains a space.
                  // The string that comes back has no quotes.
                  if (p.parseKeywordOrString(&s1) || failed(p.parseOptionalKeywordOrString(&s2)))
                    return zelk::ParseResult(zelk::failure());
                  return zelk::ParseResult(zelk::success());
                }),
            "ok");
  EXPECT_EQ(s1, "relaxed");
  EXPECT_EQ(s2, "re laxed");
  EXPECT_EQ(run("1", [&](OpAsmParser &p, OperationState &) { return p.parseKeywordOrString(&s1); }),
            "in.kir:1:9: error: expected valid keyword or string");
}

TEST_F(ParserServices, KeywordSwitch) {
  // A case takes either a finished result or a callback that gets the keyword and its location.
  // With no default given, an unlisted keyword such as zz and a token that is no keyword, such as
  // 7, each get a built-in message.
  auto fn = [](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
    return KeywordSwitch<zelk::ParseResult>(p)
        .Case("a", zelk::ParseResult(zelk::success()))
        .Case("b", [&](zelk::StringRef, SMLoc loc) -> zelk::ParseResult {
          // The diagnostic returned by emitError converts to a failed ParseResult, so reporting
          // and failing are one step.
          return p.emitError(loc, "b is taken");
        });
  };
  EXPECT_EQ(run("a", fn), "ok");
  EXPECT_EQ(run("b", fn), "in.kir:1:9: error: b is taken");
  EXPECT_EQ(run("zz", fn), "in.kir:1:9: error: unexpected keyword: zz");
  EXPECT_EQ(run("7", fn), "in.kir:1:9: error: expected keyword");
  auto withDefault = [](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
    return KeywordSwitch<zelk::ParseResult>(p)
        .Case("a", zelk::success())
        .Default([&](zelk::StringRef kw, SMLoc loc) -> zelk::ParseResult {
          // A default callback takes the place of the built-in message for unlisted keywords and
          // can quote the keyword it was given.
          return p.emitError(loc, "unknown attribute `") << kw << "` in dialect `hook`";
        });
  };
  EXPECT_EQ(run("q", withDefault), "in.kir:1:9: error: unknown attribute `q` in dialect `hook`");
}

TEST_F(ParserServices, Integers) {
  int8_t i8 = 0;
  uint32_t u32 = 0;
  // The range is that of the variable's type: -128 to 127 for int8_t. The values one step outside,
  // 128 and -129, are errors and are not wrapped.
  auto i8Parse = [&](OpAsmParser &p, OperationState &) { return p.parseInteger(i8); };
  auto u32Parse = [&](OpAsmParser &p, OperationState &) { return p.parseInteger(u32); };
  EXPECT_EQ(run("-128", i8Parse), "ok");
  EXPECT_EQ(i8, -128);
  EXPECT_EQ(run("127", i8Parse), "ok");
  EXPECT_EQ(run("128", i8Parse), "in.kir:1:9: error: integer value too large");
  EXPECT_EQ(run("-129", i8Parse), "in.kir:1:9: error: integer value too large");
  // Hexadecimal digits are read as a plain value, so 0xFFFFFFFF fills all 32 bits and gives
  // 4294967295. One more does not fit, and neither does a negative number in an unsigned variable.
  EXPECT_EQ(run("0xFFFFFFFF", u32Parse), "ok");
  EXPECT_EQ(u32, 4294967295u);
  EXPECT_EQ(run("4294967296", u32Parse), "in.kir:1:9: error: integer value too large");
  EXPECT_EQ(run("-1", u32Parse), "in.kir:1:9: error: integer value too large");
  EXPECT_EQ(run("x", u32Parse), "in.kir:1:9: error: expected integer value");
  // 1.5 is refused as a whole; the parser does not take the 1 and leave the rest.
  EXPECT_EQ(run("1.5", u32Parse), "in.kir:1:9: error: expected integer value");
  // Optional: nothing is consumed when no integer comes (a '-' alone stays too).
  EXPECT_EQ(run("- x",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  SMLoc before = p.getCurrentLocation();
                  OptionalParseResult r = p.parseOptionalIntegerAndCheck(u32);
                  // An empty optional means that no integer was there, which differs from a
                  // present but failed result. The location must not have moved either.
                  if (r.has_value() || !(p.getCurrentLocation() == before))
                    return p.emitError(p.getCurrentLocation(), "consumed something");
                  // The hook fails on purpose, so that the column of its message, 9, shows that
                  // the parser still stands at the minus.
                  return p.emitError(p.getCurrentLocation(), "still at the minus");
                }),
            "in.kir:1:9: error: still at the minus");
  zelk::APInt value;
  // Dereferencing the optional is valid because the text does start with an integer.
  EXPECT_EQ(
      run("-1", [&](OpAsmParser &p, OperationState &) { return *p.parseOptionalInteger(value); }),
      "ok");
  EXPECT_TRUE(value.isNegative());
  EXPECT_EQ(value.getSExtValue(), -1);
  // This is 2^128 - 1, the largest value of 128 bits, used to show that an APInt target has no
  // fixed width limit at 64 bits.
  EXPECT_EQ(run("340282366920938463463374607431768211455",
                [&](OpAsmParser &p, OperationState &) { return *p.parseOptionalInteger(value); }),
            "ok");
  // The value needs all 128 bits, and one more keeps the sign bit clear: 129 in total. With 128
  // bits the number would read as -1.
  EXPECT_EQ(value.getBitWidth(), 129u);
  EXPECT_FALSE(value.isNegative());
  EXPECT_EQ(value.getActiveBits(), 128u);
}

TEST_F(ParserServices, StringsAndFieldParsers) {
  std::string s;
  // After C++ unescaping, the parser sees the escapes for quote, backslash, newline and tab, and
  // then \7F, a byte given by two hexadecimal digits.
  EXPECT_EQ(run("\"a\\\"b\\\\\\n\\t\\7F\"",
                [&](OpAsmParser &p, OperationState &) { return p.parseString(&s); }),
            "ok");
  EXPECT_EQ(s, "a\"b\\\n\t\x7f");
  EXPECT_EQ(run("abc", [&](OpAsmParser &p, OperationState &) { return p.parseString(&s); }),
            "in.kir:1:9: error: expected string");
  EXPECT_EQ(run("7, \"s\", 5 : i8",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  // FieldParser chooses the syntax by its template argument: a bare integer, a
                  // quoted string, or a whole attribute including its type, as in 5 : i8.
                  zelk::FailureOr<int> i = FieldParser<int>::parse(p);
                  if (failed(i) || p.parseComma())
                    return zelk::failure();
                  zelk::FailureOr<std::string> str = FieldParser<std::string>::parse(p);
                  if (failed(str) || p.parseComma())
                    return zelk::failure();
                  zelk::FailureOr<IntegerAttr> attr = FieldParser<IntegerAttr>::parse(p);
                  if (failed(attr))
                    return zelk::failure();
                  return zelk::success(*i == 7 && *str == "s" && attr->getInt() == 5);
                }),
            "ok");
  EXPECT_EQ(run("\"s\"",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  return zelk::success(succeeded(FieldParser<IntegerAttr>::parse(p)));
                }),
            "in.kir:1:9: error: invalid kind of attribute specified");
}

TEST_F(ParserServices, Punctuation) {
  EXPECT_EQ(run("| ? * + [ ] ( ) < > { } = -> : ,",
                [](OpAsmParser &p, OperationState &) {
                  // Each call converts to true on failure, so the chain stops at the first token
                  // that does not match. The calls must be in the same order as the tokens in the
                  // text.
                  return zelk::ParseResult(zelk::success(!(
                      p.parseVerticalBar() || p.parseQuestion() || p.parseStar() || p.parsePlus() ||
                      p.parseLSquare() || p.parseRSquare() || p.parseLParen() || p.parseRParen() ||
                      p.parseLess() || p.parseGreater() || p.parseLBrace() || p.parseRBrace() ||
                      p.parseEqual() || p.parseArrow() || p.parseColon() || p.parseComma())));
                }),
            "ok");
  EXPECT_EQ(run("a", [](OpAsmParser &p, OperationState &) { return p.parseVerticalBar(); }),
            "in.kir:1:9: error: expected '|'");
  // A lone minus is not half an arrow: the arrow is one token and the error is placed at the
  // minus.
  EXPECT_EQ(run("-", [](OpAsmParser &p, OperationState &) { return p.parseArrow(); }),
            "in.kir:1:9: error: expected '->'");
  EXPECT_EQ(run("|",
                [](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  // The failed optional comma must neither report nor consume something, otherwise
                  // the bar after it could not be parsed.
                  if (succeeded(p.parseOptionalComma()) || failed(p.parseOptionalVerticalBar()))
                    return zelk::failure();
                  return zelk::success();
                }),
            "ok");
  // A hook that fails without saying why still gets a diagnostic.
  EXPECT_EQ(
      run("", [](OpAsmParser &, OperationState &) -> zelk::ParseResult { return zelk::failure(); }),
      "in.kir:1:1: error: failed to parse custom op 'hook.op'");
}

TEST_F(ParserServices, Locations) {
  EXPECT_EQ(run("  x",
                [](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  // The name location is the start of hook.op, column 1. The current location is
                  // that of the next token: 8 characters of prefix and 2 spaces put x at column
                  // 11.
                  Location name = p.getEncodedSourceLoc(p.getNameLoc());
                  Location here = p.getEncodedSourceLoc(p.getCurrentLocation());
                  return p.emitError(p.getCurrentLocation())
                         << str(name) << " " << str(here) << " " << p.getNumResults();
                }),
            "in.kir:1:11: error: in.kir:1:1 in.kir:1:11 0");
  // Set directly and not through run, because the text needs result names in front of the
  // operation.
  gParse = [](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
    return p.emitError(p.getNameLoc()) << p.getNumResults();
  };
  // %a stands for one result and %b:3 for three, so the hook sees 4 before the operation has been
  // built.
  EXPECT_EQ(firstError("%a, %b:3 = hook.op"), "in.kir:1:12: error: 4");
}

TEST_F(ParserServices, OperandLists) {
  using D = OpAsmParser::Delimiter;
  // Makes a hook for one delimiter and one expected count, where -1 accepts whatever number comes.
  // d and count are captured by value since the returned lambda outlives this call. The operands
  // remain unresolved, so %a and %b need no definition, and the result number in %b#2 is accepted.
  auto list = [](D d, int count) {
    return [d, count](OpAsmParser &p, OperationState &) {
      zelk::SmallVector<OpAsmParser::UnresolvedOperand, 4> ops;
      return p.parseOperandList(ops, d, true, count);
    };
  };
  EXPECT_EQ(run("(%a, %b#2)", list(D::Paren, 2)), "ok");
  EXPECT_EQ(run("()", list(D::Paren, -1)), "ok");
  EXPECT_EQ(run("[%a]", list(D::Square, 1)), "ok");
  EXPECT_EQ(run("", list(D::OptionalParen, 0)), "ok");
  EXPECT_EQ(run("", list(D::None, 0)), "ok");
  // The count is checked against the finished list, and the error is placed at its start and not
  // where the third operand is missing.
  EXPECT_EQ(run("%a, %b", list(D::None, 3)), "in.kir:1:9: error: expected 3 operands");
  EXPECT_EQ(run("(%a", list(D::Paren, -1)), "in.kir:1:12: error: expected ')'");
  // After a comma another operand is required, so the bracket in column 13 is the error.
  EXPECT_EQ(run("[%a,]", list(D::OptionalSquare, -1)), "in.kir:1:13: error: expected SSA operand");
  // All against one type.
  const char *text = "test.func @f(%x: i32) {\n  hook.op %x, %x\n}";
  gParse = [](OpAsmParser &p, OperationState &state) -> zelk::ParseResult {
    zelk::SmallVector<OpAsmParser::UnresolvedOperand, 4> ops;
    if (p.parseOperandList(ops))
      return zelk::failure();
    // A single Type is applied to each operand in the list, however many there are. Resolving
    // looks up the names and appends the values to the state.
    return p.resolveOperands(ops, p.getBuilder().getI32Type(), state.operands);
  };
  gPrint = [](OpAsmPrinter &p, Operation *op) {
    p << " ";
    p.printOperands(op->getOperands());
  };
  EXPECT_EQ(roundTrip(text), "test.func @f(%arg0: i32) {\n  hook.op %arg0, %arg0\n}\n");
  // Without a location, a count mismatch is reported at the operation name.
  gParse = [](OpAsmParser &p, OperationState &state) -> zelk::ParseResult {
    zelk::SmallVector<OpAsmParser::UnresolvedOperand, 4> ops;
    if (p.parseOperandList(ops))
      return zelk::failure();
    Type i32 = p.getBuilder().getI32Type();
    // A range of types is matched one to one with the operands, unlike the single Type above, so
    // one type for two operands is an error.
    return p.resolveOperands(ops, TypeRange(i32), state.operands);
  };
  EXPECT_EQ(firstError(text), "in.kir:2:3: error: number of operands and types do not match: got "
                              "2 operands and 1 types");
}

TEST_F(ParserServices, TypeServices) {
  zelk::SmallVector<Type, 4> types;
  EXPECT_EQ(run(": i1, f32 -> (i8, i16) -> i64",
                [&](OpAsmParser &p, OperationState &) {
                  // The three calls cover the three spellings: a list after a colon, a
                  // parenthesized list after an arrow, and one bare type after an arrow. The last
                  // goes to its own vector so that its size can be checked.
                  zelk::SmallVector<Type, 2> single;
                  return zelk::ParseResult(
                      zelk::success(!(p.parseColonTypeList(types) || p.parseArrowTypeList(types) ||
                                      p.parseArrowTypeList(single)) &&
                                    single.size() == 1));
                }),
            "ok");
  // The second call appends to what the first one stored: i1 and f32, then i8 and i16.
  EXPECT_EQ(types.size(), 4u);
  FunctionType fn;
  EXPECT_EQ(run("(i32) -> ()",
                [&](OpAsmParser &p, OperationState &) { return p.parseFunctionalType(fn); }),
            "ok");
  EXPECT_EQ(str(Type(fn)), "(i32) -> ()");
  EXPECT_EQ(run("i32", [&](OpAsmParser &p, OperationState &) { return p.parseFunctionalType(fn); }),
            "in.kir:1:9: error: invalid kind of type specified: expected builtin.function, but "
            "found i32");
  // The float kind has no suffix.
  EXPECT_EQ(run("i32",
                [&](OpAsmParser &p, OperationState &) {
                  FloatType f;
                  return p.parseType(f);
                }),
            "in.kir:1:9: error: invalid kind of type specified");
  EXPECT_EQ(run("i32",
                [&](OpAsmParser &p, OperationState &) {
                  VectorType v;
                  return p.parseType(v);
                }),
            "in.kir:1:9: error: invalid kind of type specified: expected builtin.vector, but "
            "found i32");
  EXPECT_EQ(run("<5> x",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  Type t;
                  if (p.parseCustomTypeWithFallback(t, [&](Type &out) -> zelk::ParseResult {
                        // BoxType::parse reports failure by a null type, which is turned into the
                        // ParseResult that the fallback expects. The text starts with <, so this
                        // callback is used and not the full type parser.
                        out = BoxType::parse(p);
                        return zelk::success(static_cast<bool>(out));
                      }))
                    return zelk::failure();
                  Type none;
                  // x is not a type, so the optional is empty and x is still there for the keyword
                  // parse below.
                  OptionalParseResult r = p.parseOptionalType(none);
                  return zelk::success(t == BoxType::get(p.getContext(), 5) && !r.has_value() &&
                                       succeeded(p.parseOptionalKeyword("x")));
                }),
            "ok");
}

TEST_F(ParserServices, AttributeServices) {
  EXPECT_EQ(run("green #test.color red",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  Attribute a, b;
                  // Adapts ColorAttr::parse to the callback form. In the text, green goes through
                  // this callback, while #test.color red is parsed as a full attribute; the values
                  // are 1 and 0.
                  auto stripped = [&](Attribute &out, Type t) -> zelk::ParseResult {
                    out = ColorAttr::parse(p, t);
                    return zelk::success(static_cast<bool>(out));
                  };
                  if (p.parseCustomAttributeWithFallback(a, Type(), stripped) ||
                      p.parseCustomAttributeWithFallback(b, Type(), stripped))
                    return zelk::failure();
                  return zelk::success(a == ColorAttr::get(p.getContext(), 1) &&
                                       b == ColorAttr::get(p.getContext(), 0));
                }),
            "ok");
  EXPECT_EQ(run("5 : i32",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  Attribute a;
                  OptionalParseResult r = p.parseOptionalAttribute(a);
                  // Two questions are asked in turn: whether an attribute was present at all, and
                  // whether it parsed. The second may only be asked after the first.
                  return zelk::success(r.has_value() && succeeded(*r) &&
                                       a == p.getBuilder().getI32IntegerAttr(5));
                }),
            "ok");
  EXPECT_EQ(run(":",
                [&](OpAsmParser &p, OperationState &) -> zelk::ParseResult {
                  Attribute none;
                  return zelk::success(!p.parseOptionalAttribute(none).has_value() &&
                                       succeeded(p.parseOptionalColon()));
                }),
            "ok");
  NamedAttrList attrs;
  EXPECT_EQ(run("attributes {a, b = 2}",
                [&](OpAsmParser &p, OperationState &) {
                  return p.parseOptionalAttrDictWithKeyword(attrs);
                }),
            "ok");
  // An entry without a value, like a, counts as well as b = 2.
  EXPECT_EQ(attrs.size(), 2u);
  // The keyword is optional, but once it has been read the dictionary must follow. The error is at
  // the end of the text: 8 characters of prefix and 10 of keyword give column 19.
  EXPECT_EQ(run("attributes",
                [&](OpAsmParser &p, OperationState &) {
                  return p.parseOptionalAttrDictWithKeyword(attrs);
                }),
            "in.kir:1:19: error: expected '{'");
  // The dialect parser sees its item's text and where it began.
  gParseAttr = [](DialectAsmParser &p) -> Attribute {
    // The spec is the text after #hook. up to the bracket that closes the parameters. Nested
    // brackets are balanced, the > inside the string does not close anything, and the word rest is
    // left out.
    std::string spec = p.getFullSymbolSpec().str();
    (void)(p.emitError(p.getNameLoc()) << "spec '" << spec << "'");
    // The error has been reported already; the null attribute only makes parseAttribute in the
    // outer hook fail.
    return Attribute();
  };
  EXPECT_EQ(run("#hook.thing<1, \">\", <2>> rest",
                [](OpAsmParser &p, OperationState &) {
                  Attribute a;
                  return p.parseAttribute(a);
                }),
            "in.kir:1:9: error: spec 'thing<1, \">\", <2>>'");
}

TEST_F(ParserServices, ArgumentListsAndRegions) {
  DictionaryAttr firstArgAttrs;
  gParse = [&](OpAsmParser &p, OperationState &state) -> zelk::ParseResult {
    zelk::SmallVector<OpAsmParser::Argument, 4> args;
    if (p.parseArgumentList(args, OpAsmParser::Delimiter::Paren, true, true))
      return zelk::failure();
    // The guard is needed because hook.op() below has no arguments. In that case the dictionary
    // from the earlier text is kept.
    if (!args.empty())
      firstArgAttrs = args[0].attrs;
    // The region is added to the state first and then filled; the parsed arguments become those of
    // its entry block, and their names are visible in the body.
    return p.parseRegion(*state.addRegion(), args);
  };
  gPrint = [](OpAsmPrinter &p, Operation *op) {
    // Needs at least one block in the region, since the argument list is printed from the entry
    // block.
    Block &entry = op->getRegion(0).front();
    p << "(";
    for (unsigned i = 0; i < entry.getNumArguments(); ++i) {
      if (i)
        p << ", ";
      p.printRegionArgument(entry.getArgument(i));
    }
    p << ") ";
    p.printRegion(op->getRegion(0));
  };
  const char *text = "hook.op(%a: i32 {x = 1 : i8}, %b: f32) {\n"
                     "  %0 = test.add %b, %b : f32\n"
                     "  %1 = test.add %a, %a : i32\n"
                     "}\n";
  // The argument's dictionary is missing in the output because the hook keeps it in a test
  // variable and does not store it in the operation. The arguments appear in the parentheses, with
  // no block header in the region.
  EXPECT_EQ(roundTrip(text), "hook.op(%arg0: i32, %arg1: f32) {\n"
                             "  %0 = test.add %arg1, %arg1 : f32\n"
                             "  %1 = test.add %arg0, %arg0 : i32\n"
                             "}\n");
  ASSERT_TRUE(firstArgAttrs);
  EXPECT_EQ(str(Attribute(firstArgAttrs)), "{x = 1 : i8}");
  // The region of an operation that is not isolated sees the values around it.
  EXPECT_EQ(roundTrip("test.func @f(%v: i32) {\n  hook.op() {\n    %0 = test.add %v, %v : i32\n"
                      "  }\n}\n"),
            "test.func @f(%arg0: i32) {\n  hook.op() {\n    %0 = test.add %arg0, %arg0 : i32\n"
            "  }\n}\n");
  // The list was asked to read types, so a name without one is an error at the closing
  // parenthesis, column 11.
  EXPECT_EQ(firstError("hook.op(%a) {\n}"), "in.kir:1:11: error: expected ':'");
}

TEST_F(ParserServices, PrinterServices) {
  gParse = [](OpAsmParser &, OperationState &) { return zelk::ParseResult(zelk::success()); };
  Builder b(&ctx);
  // Ignores the operation and prints a fixed series of items, separated by spaces, which are
  // compared with one long string at the end.
  gPrint = [&](OpAsmPrinter &p, Operation *) {
    p << " ";
    // A text that is a valid keyword, dots included, is printed bare; one with a space is quoted.
    p.printKeywordOrString("plain.word");
    p << " ";
    p.printKeywordOrString("two words");
    p << " ";
    p.printSymbolName("sym");
    p << " ";
    // A symbol name that starts with a digit is not a plain identifier, so it is quoted after the
    // @.
    p.printSymbolName("9lives");
    p << " ";
    p.printFloat(2.0);
    p << " ";
    // Quote, backslash and newline have short escapes, while the byte 1 is printed as two
    // hexadecimal digits, \01.
    p.printString("q\"\\\n\x01");
    p << " ";
    Type inputs[] = {b.getI32Type(), b.getF16Type()};
    // A lone result usually needs no parentheses, but a function type does: without them, the two
    // arrows would run together.
    Type fnResult[] = {b.getFunctionType({}, {})};
    Type twoBools[] = {b.getI1Type(), b.getI1Type()};
    p.printFunctionalType(zelk::ArrayRef<Type>(inputs), zelk::ArrayRef<Type>(fnResult));
    p << " ";
    p.printFunctionalType(TypeRange(), zelk::ArrayRef<Type>(twoBools));
    // No space is printed before this call because the arrow list writes its own. Its single type
    // stands without parentheses.
    p.printArrowTypeList(TypeRange(b.getIndexType()));
    p << " ";
    p.printAttributeWithoutType(b.getBoolAttr(true));
    p << " ";
    // Gives 0.5 without : f16, in contrast to printAttribute below, which keeps the type in -4 :
    // index.
    p.printAttributeWithoutType(b.getFloatAttr(b.getF16Type(), 0.5));
    p << " ";
    p.printAttributeWithoutType(b.getStringAttr("s"));
    p << " ";
    p.printAttribute(b.getIntegerAttr(b.getIndexType(), -4));
    // No alias exists for the attribute, so printAlias fails and writes nothing; the caller has to
    // print something itself.
    p << " " << (failed(p.printAlias(b.getUnitAttr())) ? "no-alias" : "alias");
    p.printOptionalAttrDict({}, {});
    NamedAttribute x = b.getNamedAttr("x", b.getUnitAttr());
    NamedAttribute y = b.getNamedAttr("y", b.getUnitAttr());
    // The only entry is elided, so neither braces nor, in the call after it, the attributes
    // keyword is printed.
    p.printOptionalAttrDict(x, {"x"});
    p.printOptionalAttrDictWithKeyword(x, {"x"});
    p.printOptionalAttrDictWithKeyword(y);
    // The indent takes effect at the next newline, so it must be changed before printNewline:
    // indented gets two spaces and back gets none.
    p.increaseIndent();
    p.printNewline();
    p << "indented";
    p.decreaseIndent();
    p.printNewline();
    p << "back";
  };
  EXPECT_EQ(roundTrip("hook.op"),
            "hook.op plain.word \"two words\" @sym @\"9lives\" 2.0 \"q\\\"\\\\\\n\\01\" (i32, f16) "
            "-> (() -> ()) () -> (i1, i1) -> index true 0.5 \"s\" -4 : index no-alias attributes "
            "{y}\n  indented\nback\n");
}

} // namespace
} // namespace vyra::test

// Inputs built to make the parser, printer or verifier do too much work: wide integers, long
// literals. Each input is generated here, small, and must end with a diagnostic or print text
// that reads back as the same attribute.
#include <cmath>
#include <cstdio>

#include "TextTestUtils.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"

namespace vyra::test {
namespace {

class HostileInput : public TextTest {};

TEST_F(HostileInput, WideIntegersPrintDecimalThenHexadecimalAndReadBack) {
  std::string f1024(1024, 'F'), z1024(1024, '0');
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      // 4096 active bits: still decimal (2^4096 - 1 has 1234 digits: 104438888141...403154190335).
      {"0x" + f1024 + " : ui5000", ""},
      // 4097 active bits: hexadecimal, a negative value with its sign.
      {"0x1" + z1024 + " : ui5000", "0x1" + z1024 + " : ui5000"},
      {"-0x1" + z1024 + " : si5000", "-0x1" + z1024 + " : si5000"},
      // A signless pattern prints as a signed value.
      {"0x" + std::string(1250, 'F') + " : i5000", "-1 : i5000"},
      {"0x7" + std::string(2999, 'F') + " : i16777216",
       "0x7" + std::string(2999, 'F') + " : i16777216"},
  };
  for (const Case &c : cases) {
    Attribute a = attr(c.in);
    ASSERT_TRUE(a) << c.in.substr(0, 40) << ": " << diags.joined();
    std::string printed = str(a);
    if (c.out.empty()) {
      EXPECT_EQ(printed.find("0x"), std::string::npos);
      EXPECT_EQ(printed.size(), 1234 + 9u);
      EXPECT_EQ(printed.substr(0, 12), "104438888141");
      EXPECT_TRUE(zelk::StringRef(printed).ends_with("403154190335 : ui5000")) << printed;
    } else {
      EXPECT_EQ(printed, c.out);
    }
    EXPECT_EQ(attr(printed), a) << printed.substr(0, 40);
  }
}

// A value of a wide type holds the words it needs, not the width's: 3,000 distinct values of
// 2^24 bits would take 2 MB each in full.
TEST_F(HostileInput, WideIntegerTypesCostTheWordsOfTheirValues) {
  ctx.allowUnregisteredDialects();
  auto module = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      // Small positive and negative values, and ones whose top word holds the sign bit.
      std::string value = i % 3 == 0   ? std::to_string(i)
                          : i % 3 == 1 ? "-" + std::to_string(i)
                                       : std::to_string(uint64_t(1) << 63 | uint64_t(i));
      text += "\"t.op\"() {v = " + value + " : i16777216} : () -> ()\n";
    }
    return text;
  };
  auto expectCompact = [](ModuleOp m, size_t count) {
    size_t seen = 0;
    for (Operation &op : *m.getBody()) {
      const zelk::APInt &v = cast<IntegerAttr>(op.getAttr("v")).getValue();
      EXPECT_EQ(v.getBitWidth(), 16777216u);
      EXPECT_LE(v.significantWords().size(), 2u);
      ++seen;
    }
    EXPECT_EQ(seen, count);
  };
  std::string text = module(3000);
  OwningOpRef<ModuleOp> m = parse(text);
  ASSERT_TRUE(m) << diags.joined();
  expectCompact(m.get(), 3000);
  std::string printed = print(m.get());
  EXPECT_EQ(roundTrip(printed), printed);
  // The bytecode holds every word of the width (a byte each at the least, ten for a word of
  // ones): four such values fit in the 2^20 words the writer allows beyond the ones the values
  // need, 300 do not. What it reads back is held in the words again.
  auto writeModule = [&](ModuleOp m, std::string &bytes) {
    zelk::raw_string_ostream os(bytes);
    return zelk::succeeded(writeBytecodeToFile(m, os));
  };
  OwningOpRef<ModuleOp> few = parse(module(4));
  ASSERT_TRUE(few) << diags.joined();
  std::string bytes;
  ASSERT_TRUE(writeModule(few.get(), bytes)) << diags.joined();
  OwningOpRef<ModuleOp> back = readBytecodeFile(bytes, &ctx);
  ASSERT_TRUE(back) << diags.joined();
  expectCompact(back.get(), 4);
  EXPECT_EQ(print(back.get()), print(few.get()));
  OwningOpRef<ModuleOp> many = parse(module(300));
  ASSERT_TRUE(many) << diags.joined();
  diags.clear();
  bytes.clear();
  EXPECT_FALSE(writeModule(many.get(), bytes));
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(diags.printed().size(), 1u) << diags.joined();
  EXPECT_EQ(diags.printed()[0],
            "in.kir:5:1: error: 't.op' op cannot be written as bytecode: wide integer values "
            "expand too much: they take more than 1048576 words beyond the ones they need");
}

TEST_F(HostileInput, DecimalIntegerLiteralsHaveALengthLimit) {
  std::string ok = "1" + std::string(99999, '0') + " : i16777216";
  EXPECT_TRUE(attr(ok)) << diags.joined();
  std::string tooLong = "#v = 1" + std::string(100000, '0') + " : i16777216";
  EXPECT_EQ(firstError(tooLong),
            "in.kir:1:6: error: decimal integer literal longer than 100000 digits (write it in "
            "hexadecimal)");
}

// `#a0 = LEAF` and `#aK = WRAP(#aK-1)` up to `#aN`, used by one operation.
std::string aliasChain(int n, const std::string &leaf, const std::string &before,
                       const std::string &after) {
  std::string text = "#a0 = " + leaf + "\n";
  for (int k = 1; k <= n; ++k)
    text += "#a" + std::to_string(k) + " = " + before + "#a" + std::to_string(k - 1) + after + "\n";
  return text + "\"t.op\"() {v = #a" + std::to_string(n) + "} : () -> ()\n";
}

TEST_F(HostileInput, AliasesHoldTheNestingLimitOfWhatTheyBuild) {
  ctx.allowUnregisteredDialects();
  struct Case {
    const char *name;
    std::string leaf, before, after;
    int deepest; // the last alias that still fits (the leaf `1` is one level)
  } cases[] = {
      {"arrays", "1", "[", "]", 255},
      {"dictionaries", "1", "{k = ", "}", 255},
      {"pairs", "1", "[true, ", "]", 255},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string ok = aliasChain(c.deepest, c.leaf, c.before, c.after);
    OwningOpRef<ModuleOp> m = parse(ok);
    ASSERT_TRUE(m) << diags.joined();
    std::string printed = print(m.get());
    EXPECT_EQ(roundTrip(printed), printed);
    // One more level, or sixty thousand: refused where the alias is used.
    for (int n : {c.deepest + 1, 60000}) {
      std::string text = aliasChain(n, c.leaf, c.before, c.after);
      EXPECT_EQ(firstError(text), "in.kir:" + std::to_string(c.deepest + 2) + ":" +
                                      std::to_string(9 + c.before.size()) +
                                      ": error: nesting too deep: more than 256 levels");
    }
  }
}

TEST_F(HostileInput, RegionsAndAttributesCountTheirLevelsApart) {
  ctx.allowUnregisteredDialects();
  // An attribute as deep as allowed, inside regions nested as deep as allowed.
  std::string text = aliasChain(255, "1", "[", "]");
  text.erase(text.rfind("\"t.op\""));
  std::string op = "\"t.op\"() {v = #a255} : () -> ()\n";
  for (int i = 0; i < 256; ++i)
    op = "\"t.r\"() ({\n" + op + "}) : () -> ()\n";
  OwningOpRef<ModuleOp> m = parse(text + op);
  ASSERT_TRUE(m) << diags.joined();
  std::string printed = print(m.get());
  EXPECT_EQ(roundTrip(printed), printed);
}

TEST_F(HostileInput, WhatAFormatBuildsHoldsTheLimitToo) {
  ctx.getOrLoadDialect<ZELK::ZELKDialect>();
  // The function's format builds `function_type = (T) -> ()` from the argument's type, two
  // levels above T in the generic form.
  auto func = [](int n) {
    std::string t = "i32";
    for (int i = 0; i < n; ++i)
      t = "tensor<1x" + t + ">";
    return "zelk.func @f(%arg0: " + t + ") {\n  zelk.return\n}\n";
  };
  OwningOpRef<ModuleOp> m = parse(func(253));
  ASSERT_TRUE(m) << diags.joined();
  std::string generic = print(m.get(), OpPrintingFlags().printGenericOpForm(true));
  EXPECT_EQ(roundTrip(generic), print(m.get()));
  EXPECT_EQ(firstError(func(254)), "in.kir:1:1: error: nesting too deep: more than 256 levels in "
                                   "the attributes and types the operation is built with");
}

TEST_F(HostileInput, AliasUsesMayNotExpandTooMuch) {
  ctx.allowUnregisteredDialects();
  auto doubling = [](int n, bool use) {
    std::string text = "#a0 = 1\n";
    for (int k = 1; k <= n; ++k)
      text += "#a" + std::to_string(k) + " = [#a" + std::to_string(k - 1) + ", #a" +
              std::to_string(k - 1) + "]\n";
    if (use)
      text += "\"t.op\"() {v = #a" + std::to_string(n) + "} : () -> ()\n";
    return text;
  };
  // Printed in full, 2^13 leaves: fine. Defined but never used: nothing to print.
  OwningOpRef<ModuleOp> m = parse(doubling(12, true));
  ASSERT_TRUE(m) << diags.joined();
  std::string printed = print(m.get());
  EXPECT_EQ(roundTrip(printed), printed);
  EXPECT_TRUE(parse(doubling(60, false))) << diags.joined();
  for (int n : {20, 30, 60})
    EXPECT_EQ(firstError(doubling(n, true)),
              "in.kir:" + std::to_string(n + 2) +
                  ":15: error: attribute aliases expand too much: their uses stand for more than "
                  "1048576 attributes and types");
}

// Text aliases may stand for 64 nodes a byte of text; a file holds a doubling alias in a few
// bytes, so its reader's budget is smaller. The writer refuses such IR with the reader's words
// rather than write a file that does not read.
TEST_F(HostileInput, AliasesTooLargeForTheBytecodeAreNotWrittenAsBytecode) {
  ctx.allowUnregisteredDialects();
  std::string text = "#a0 = 1\n";
  for (int k = 1; k <= 19; ++k)
    text += "#a" + std::to_string(k) + " = [#a" + std::to_string(k - 1) + ", #a" +
            std::to_string(k - 1) + "]\n";
  text += "\"t.op\"() {v = #a19} : () -> ()\n";
  text += "// " + std::string(40000, '-') + "\n";
  OwningOpRef<ModuleOp> m = parse(text);
  ASSERT_TRUE(m) << diags.joined();
  diags.clear();
  std::string bytes;
  zelk::raw_string_ostream os(bytes);
  EXPECT_TRUE(zelk::failed(writeBytecodeToFile(m.get(), os)));
  EXPECT_TRUE(bytes.empty());
  ASSERT_EQ(diags.printed().size(), 1u) << diags.joined();
  EXPECT_EQ(diags.printed()[0],
            "in.kir:1:1: error: 'builtin.module' op cannot be written as bytecode: shared "
            "attributes and "
            "types expand too much: the operations refer to more than 1048576 of them");
}

TEST_F(HostileInput, SharedAttributesAreVerifiedOnceEach) {
  ctx.allowUnregisteredDialects();
  Builder b(&ctx);
  // Sixty levels of arrays that hold the level below twice: 2^60 paths, 60 distinct arrays.
  for (Attribute leaf : {Attribute(b.getUnitAttr()), Attribute()}) {
    Attribute a = b.getArrayAttr({b.getUnitAttr(), leaf});
    for (int i = 0; i < 60; ++i)
      a = b.getArrayAttr({a, a});
    OwningOpRef<ModuleOp> m = parse("\"t.op\"() : () -> ()\n");
    ASSERT_TRUE(m);
    Operation &op = m.get().getBody()->front();
    op.setAttr("v", a);
    diags.clear();
    EXPECT_EQ(succeeded(verify(m.get())), static_cast<bool>(leaf));
    if (!leaf) {
      EXPECT_EQ(diags.messages(),
                std::vector<std::string>{"error: 't.op' op attribute 'v' holds a null attribute"});
    }
  }
}

TEST_F(HostileInput, IRBuiltInCodeNestedTooDeepPrintsAPlaceholder) {
  Builder b(&ctx);
  Attribute a = b.getUnitAttr();
  for (int i = 0; i < 100000; ++i)
    a = b.getArrayAttr({a});
  std::string printed = str(a);
  EXPECT_EQ(printed, std::string(1024, '[') + "<<NESTING TOO DEEP>>" + std::string(1024, ']'));
}

TEST_F(HostileInput, ARepeatedAttributePrintsItsPlaceholderOnlyWhereItNestsTooDeep) {
  ctx.allowUnregisteredDialects();
  Builder b(&ctx);
  // `inner` fits at the top but not inside `outer`'s 600 levels; `outer` comes first once, after
  // `inner` once, so that each order of a print seen before and a deeper one is covered.
  Attribute inner = b.getUnitAttr();
  for (int i = 0; i < 600; ++i)
    inner = b.getArrayAttr({inner});
  Attribute outer = inner;
  for (int i = 0; i < 600; ++i)
    outer = b.getArrayAttr({outer});
  OwningOpRef<ModuleOp> m = parse("\"t.op\"() : () -> ()\n");
  ASSERT_TRUE(m);
  Operation &op = m.get().getBody()->front();
  op.setAttr("a", outer);
  op.setAttr("b", inner);
  op.setAttr("c", outer);
  std::string o = str(outer), i = str(inner);
  EXPECT_NE(o.find("<<NESTING TOO DEEP>>"), std::string::npos);
  EXPECT_EQ(i.find("<<NESTING TOO DEEP>>"), std::string::npos);
  EXPECT_EQ(print(m.get()),
            "\"t.op\"() {a = " + o + ", b = " + i + ", c = " + o + "} : () -> ()\n");
}

TEST_F(HostileInput, EveryPatternOfTheNarrowFloatKindsReadsBack) {
  struct Kind {
    const char *type;
    unsigned bits;
    unsigned step;
  } kinds[] = {{"f8e4m3", 8, 1}, {"f8e5m2", 8, 1}, {"f16", 16, 7}, {"bf16", 16, 7}};
  for (const Kind &k : kinds) {
    for (uint64_t p = 0; p < (uint64_t(1) << k.bits); p += k.step) {
      char text[40];
      std::snprintf(text, sizeof text, "0x%llX : %s", static_cast<unsigned long long>(p), k.type);
      Attribute a = attr(text);
      ASSERT_TRUE(a) << text << ": " << diags.joined();
      std::string printed = str(a);
      double value = cast<FloatAttr>(a).getValueAsDouble();
      // Finite values print in decimal, exactly; infinities and NaNs as the type's own pattern.
      EXPECT_EQ(printed.starts_with("0x"), !std::isfinite(value)) << text << " -> " << printed;
      if (std::isfinite(value)) {
        EXPECT_EQ(std::strtod(printed.c_str(), nullptr), value) << text;
      }
      EXPECT_EQ(attr(printed), a) << text << " -> " << printed;
    }
    // A pattern wider than the type is refused.
    std::string wide = "0x1" + std::string(k.bits / 4, '0') + " : " + k.type;
    EXPECT_FALSE(attr(wide)) << wide;
  }
}

TEST_F(HostileInput, DecimalFloatLiteralsMustFitTheirType) {
  struct Case {
    const char *in;
    const char *out; // null: refused as out of range
  } cases[] = {
      {"448.0 : f8e4m3", "448.0 : f8e4m3"},
      {"464.0 : f8e4m3", "448.0 : f8e4m3"},
      {"465.0 : f8e4m3", nullptr},
      {"1000.0 : f8e4m3", nullptr},
      {"57344.0 : f8e5m2", "57344.0 : f8e5m2"},
      {"61440.0 : f8e5m2", nullptr},
      {"65519.0 : f16", "65504.0 : f16"},
      {"65520.0 : f16", nullptr},
      {"70000.0 : f16", nullptr},
      {"1.0e999 : f16", nullptr},
      {"1.0e39 : f32", nullptr},
      {"-3.0e38 : bf16", "-3.00405527047391e+38 : bf16"},
      {"-1.0e39 : bf16", nullptr},
      {"1.0e39 : f64", "1.0e+39"},
      {"1.0e999 : f64", nullptr},
      {"1.0e-50 : f16", "0.0 : f16"},
      {"0x1 : f8e5m2", "0.0000152587890625 : f8e5m2"},
  };
  for (const Case &c : cases) {
    Attribute a = attr(c.in);
    if (!c.out) {
      EXPECT_FALSE(a) << c.in;
      std::string in = c.in, type = in.substr(in.find(": ") + 2);
      EXPECT_EQ(diags.messages().back(), "error: floating point value out of range for " + type);
      continue;
    }
    ASSERT_TRUE(a) << c.in << ": " << diags.joined();
    EXPECT_EQ(str(a), c.out) << c.in;
  }
}

// Names and strings from the input are quoted with the bytes that could drive a terminal escaped
// (and the backslash, so that an escape is told from the text), and cut to their first 100 bytes
// (never inside a UTF-8 character) with their length.
TEST_F(HostileInput, MessagesQuoteInputEscapedAndCut) {
  const std::string unregistered = "in.kir:1:1: error: unregistered operation '";
  const std::string notAllowed = "' (unregistered operations are not allowed)";
  std::string mb(1 << 20, 'a'), a99(99, 'a'), a100(100, 'a');
  struct Case {
    std::string in, error;
  } cases[] = {
      {"\"" + mb + "\"() : () -> ()", unregistered + a100 + "... (1048576 bytes)" + notAllowed},
      {mb, "in.kir:1:1: error: custom op '" + a100 + "... (1048576 bytes)' is unknown"},
      {"\"" + a100 + "\"() : () -> ()", unregistered + a100 + notAllowed},
      // The two bytes of the character at bytes 100 and 101 are both left out.
      {"\"" + a99 + "\xc3\xa9" + "aaaa\"() : () -> ()",
       unregistered + a99 + "... (105 bytes)" + notAllowed},
      // Raw bytes and escapes in the string token alike.
      // A byte escaped one by one at byte 100: the `c` before it is kept.
      {"\"" + a99 + "c\\80zz\"() : () -> ()", unregistered + a99 + "c... (103 bytes)" + notAllowed},
      // Raw bytes and escapes in the string token alike.
      {"\"x\x1b[31m\xff\xc2\x9b\xc3\xa9\\\\\\\"\\1B\\00.y\"() : () -> ()",
       unregistered + "x\\1B[31m\\FF\\C2\\9B\xc3\xa9\\\\\"\\1B\\00.y" + notAllowed},
      // A backslash followed by `1B`, and ESC.
      {"\"x\\\\1By\"() : () -> ()", unregistered + "x\\\\1By" + notAllowed},
      {"\"x\\1By\"() : () -> ()", unregistered + "x\\1By" + notAllowed},
      {"\"test.add\"() {\"a\\0Ab\", \"a\\0Ab\"} : () -> ()",
       "in.kir:1:24: error: duplicate key 'a\\nb' in dictionary attribute"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(firstError(c.in), c.error) << c.error.substr(0, 60);
}

// A type or attribute a message prints has each string in it cut like a quoted name, and its
// whole text cut past 400 bytes, so that many long strings, or many short ones, make a line of
// a few hundred bytes all the same. The mark of the whole gives the length of the text the
// printer writes, its strings whole, not of the text with each string already cut.
TEST_F(HostileInput, TypesAndAttributesInMessagesAreCut) {
  ctx.getOrLoadDialect<ZELK::ZELKDialect>();
  ctx.allowUnregisteredDialects();
  std::string a(5000, 'a'), b(5000, 'b');
  std::string a100(100, 'a'), b100(100, 'b');
  auto func = [](const std::string &functionType) {
    return "\"zelk.func\"() <{function_type = " + functionType +
           ", sym_name = \"f\"}> ({\n}) : () -> ()";
  };
  const std::string conversion = "in.kir:1:1: error: Invalid attribute `function_type` in property "
                                 "conversion: ";
  std::string strings, ints, structs;
  for (int i = 0; i < 50; ++i)
    strings += (i ? ", \"" : "\"") + a + "\"";
  for (int i = 0; i < 1000; ++i)
    ints += i ? ", 7" : "7";
  for (int i = 0; i < 20; ++i)
    structs += (i ? ", !zelk.struct<\"" : "!zelk.struct<\"") + a + "\", (i32)>";
  // What the arrays and the type print, each string cut, before the whole is cut.
  std::string stringsCut, intsCut = "[" + ints + "]", structsCut = "!zelk.struct<\"s\", (";
  for (int i = 0; i < 50; ++i)
    stringsCut += (i ? ", \"" : "[\"") + a100 + "... (5000 bytes)\"";
  stringsCut += "]";
  for (int i = 0; i < 20; ++i)
    structsCut +=
        (i ? ", !zelk.struct<\"" : "!zelk.struct<\"") + a100 + "... (5000 bytes)\", (i32)>";
  structsCut += ")>";
  // The first 400 bytes of `text` (the strings cut) and the length of `whole` (as printed).
  auto cut = [](const std::string &text, const std::string &whole) {
    return text.substr(0, 400) + "... (" + std::to_string(whole.size()) + " bytes)";
  };
  struct Case {
    std::string in, error;
  } cases[] = {
      {func("\"" + a + "\""), conversion + "\"" + a100 + "... (5000 bytes)\""},
      {func("\"" + a + "\\1B\""), conversion + "\"" + a100 + "... (5001 bytes)\""},
      {func("[" + strings + "]"), conversion + cut(stringsCut, "[" + strings + "]")},
      {func("[" + ints + "]"), conversion + cut(intsCut, intsCut)},
      {func("!zelk.struct<\"s\", (" + structs + ")>"),
       "in.kir:1:1: error: 'zelk.func' op attribute 'function_type' must hold a function type, "
       "but holds " +
           cut(structsCut, "!zelk.struct<\"s\", (" + structs + ")>")},
      {"zelk.func @f(%s: !zelk.struct<\"" + a +
           "\", (i32)>) {\n  \"t.use\"(%s) : (!zelk.struct<\"" + b +
           "\", (i32)>) -> ()\n  zelk.return\n}",
       "in.kir:2:11: error: use of value '%s' expects different type than prior uses: "
       "'!zelk.struct<\"" +
           b100 + "... (5000 bytes)\", (i32)>' vs '!zelk.struct<\"" + a100 +
           "... (5000 bytes)\", (i32)>'"},
      // Short strings and the text the printer escapes print as they do in the output.
      {func("\"a\\\"b\\\\c\\0A\""), conversion + "\"a\\\"b\\\\c\\n\""},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The whole text is not cut inside an escape: strings of ESC bytes after a string of 1 to 3
  // bytes put the cut on each byte of a `\1B`, and it steps back to the escape's backslash.
  std::string escapes;
  for (int i = 0; i < 2000; ++i)
    escapes += "\\1B";
  std::string escapesCut = "\"";
  for (int i = 0; i < 100; ++i)
    escapesCut += "\\1B";
  escapesCut += "... (2000 bytes)\"";
  for (size_t lead = 1; lead <= 3; ++lead) {
    std::string text =
        "[\"" + std::string(lead, 'x') + "\", " + escapesCut + ", " + escapesCut + "]";
    size_t n = 400;
    while (text[n - 1] != 'B' && text[n - 1] != '"' && text[n - 1] != ' ')
      --n;
    std::string in =
        "[\"" + std::string(lead, 'x') + "\", \"" + escapes + "\", \"" + escapes + "\"]";
    all.push_back({func(in), conversion + text.substr(0, n) + "... (" + std::to_string(in.size()) +
                                 " bytes)"});
  }
  for (const Case &c : all) {
    std::string error = firstError(c.in);
    EXPECT_EQ(error, c.error) << c.error.substr(0, 120);
    EXPECT_LT(error.size(), 1024u);
  }
}

// The mark of a cut type or attribute gives the length of its whole print even where shared
// parts stand for far more text than the IR holds: each distinct part is measured once and its
// length reused, where its levels of nesting fit. The kept text is what the printer writes
// first, and short strings print whole in it, so each case is its print's first bytes.
TEST_F(HostileInput, TheMarkOfASharedTypeOrAttributeCountsEachPartOnce) {
  ctx.getOrLoadDialect<ZELK::ZELKDialect>();
  auto message = [&](auto value) {
    Diagnostic diag(UnknownLoc::get(&ctx), DiagnosticSeverity::Error);
    diag << value;
    return diag.str();
  };
  // The message of a value whose whole print is `whole`: the cut of its first bytes, and the mark.
  auto cutWithMark = [](const std::string &whole) {
    return whole.substr(0, zelk::cutLengthOfEscaped(whole, 400)) + "... (" +
           std::to_string(whole.size()) + " bytes)";
  };
  auto array = [&](std::vector<Attribute> elements) { return ArrayAttr::get(&ctx, elements); };
  auto copies = [](Attribute a, size_t n) { return std::vector<Attribute>(n, a); };
  auto nest = [&](Attribute a, int levels) {
    for (int i = 0; i < levels; ++i)
      a = array({a});
    return a;
  };
  StringAttr s40 = StringAttr::get(&ctx, std::string(40, 's'));
  Attribute shared = array(copies(s40, 30));
  Attribute dict = DictionaryAttr::get(
      &ctx,
      {NamedAttribute(StringAttr::get(&ctx, "a"), shared),
       NamedAttribute(StringAttr::get(&ctx, "b"), IntegerAttr::get(IntegerType::get(&ctx, 8), 3)),
       NamedAttribute(StringAttr::get(&ctx, "c"), UnitAttr::get(&ctx))});
  Type i32 = IntegerType::get(&ctx, 32);
  Type inner = ZELK::ZELKStructType::getIdentified(&ctx, std::string(60, 'n'), {i32, i32});
  Type outer = ZELK::ZELKStructType::getIdentified(&ctx, "o", std::vector<Type>(20, inner));
  // 50 levels below the limit of 1024 the printer keeps: counted at one place, it does not
  // fit at a place 990 levels deeper and is printed there again, with the placeholder. Met
  // first at the deeper place, its length there (with the placeholder) is not the one it has
  // where it fits.
  Attribute deep = nest(shared, 50);
  std::vector<Attribute> cases = {
      array(copies(array(copies(s40, 50)), 50)),
      array(copies(dict, 40)),
      array({TypeAttr::get(outer), TypeAttr::get(outer), TypeAttr::get(inner)}),
      array({ColorAttr::get(&ctx, 3), RangeAttr::get(&ctx, 8, 1, 9), ColorAttr::get(&ctx, 3),
             shared}),
      array({deep, nest(deep, 990), deep}),
      array({nest(deep, 990), deep}),
  };
  for (Attribute a : cases) {
    std::string whole = TextTest::str(a);
    ASSERT_GT(whole.size(), 400u);
    EXPECT_EQ(message(a), cutWithMark(whole)) << whole.substr(0, 60);
  }
  EXPECT_EQ(message(outer), cutWithMark(TextTest::str(outer)));

  // Long strings, cut in the kept text, count whole: ten of 1,000 bytes, fifty of 10,000.
  auto endsWith = [](const std::string &text, zelk::StringRef end) {
    return zelk::StringRef(text).ends_with(end);
  };
  StringAttr s1000 = StringAttr::get(&ctx, std::string(1000, 'x'));
  StringAttr s10000 = StringAttr::get(&ctx, std::string(10000, 'x'));
  EXPECT_TRUE(endsWith(message(array(copies(s1000, 10))), "... (10040 bytes)"));
  EXPECT_TRUE(endsWith(message(array(copies(s10000, 50))), "... (500200 bytes)"));

  // Doubling "x" 61 times stands for 7 * 2^61 - 4 bytes, which a count of 64 bits still holds;
  // 62 times, more than it holds, passed by a length counted before. Doubling "xx" 61 times
  // stands for 2^64 - 4 bytes: after `[` and `, ` the count is 2^64 - 1, and the string written
  // after them passes it.
  auto doubling = [&](const char *leaf) {
    Attribute a = StringAttr::get(&ctx, leaf);
    for (int i = 0; i < 61; ++i)
      a = array({a, a});
    return a;
  };
  Attribute doubled = doubling("x"), doubledXX = doubling("xx");
  uint64_t length = 7 * (uint64_t(1) << 61) - 4;
  const std::string past = "... (more than 18446744073709551615 bytes)";
  const std::pair<Attribute, std::string> marks[] = {
      {doubled, "... (" + std::to_string(length) + " bytes)"},
      {array({doubled, doubled}), past},
      {array({doubledXX, StringAttr::get(&ctx, "y")}), past},
  };
  for (const auto &[a, mark] : marks) {
    std::string text = message(a);
    EXPECT_TRUE(endsWith(text, mark)) << text.substr(text.rfind("... ("));
  }
}

} // namespace
} // namespace vyra::test

// Shared fixture of the parser and printer tests: a context with the test dialect, collected
// diagnostics, and parse/print helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "TestDialect.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"

namespace vyra::test {

class TextTest : public ::testing::Test {
protected:
  TextTest() : diags(&ctx) { ctx.getOrLoadDialect<TestDialect>(); }

  OwningOpRef<ModuleOp> parse(zelk::StringRef text, bool verify = true) {
    ParserConfig config;
    config.verifyAfterParse = verify;
    return parseSourceString(text, &ctx, "in.kir", config);
  }

  static std::string print(Operation *op, OpPrintingFlags flags = {}) {
    std::string s;
    zelk::raw_string_ostream os(s);
    op->print(os, flags);
    return s;
  }
  template <typename T> static std::string str(T value) {
    std::string s;
    zelk::raw_string_ostream os(s);
    value.print(os);
    return s;
  }

  // Parses `text` and prints it back in the custom (or generic) form.
  std::string roundTrip(zelk::StringRef text, bool generic = false) {
    OwningOpRef<ModuleOp> module = parse(text);
    if (!module)
      return "<<parse failed: " + diags.joined() + ">>";
    return print(module.get(), OpPrintingFlags().printGenericOpForm(generic));
  }

  // The first diagnostic (in full, with its location) of a failing parse of `text`.
  std::string firstError(zelk::StringRef text, bool verify = true) {
    diags.clear();
    OwningOpRef<ModuleOp> module = parse(text, verify);
    if (module)
      return "<<parse succeeded>>";
    if (diags.printed().empty())
      return "<<no diagnostic>>";
    return diags.printed().front();
  }

  Attribute attr(zelk::StringRef text, Type type = {}) { return parseAttribute(text, &ctx, type); }
  Type type(zelk::StringRef text) { return parseType(text, &ctx); }

  VYRAContext ctx;
  DiagnosticCollector diags;
};

} // namespace vyra::test

// Diagnostics: building, reporting once, handlers and their order, notes, printed form.
#include <gtest/gtest.h>

#include "CoreTestDialect.h"

using namespace vyra;

namespace {

TEST(CoreDiagnostics, CollectorCapturesMessageAndLocation) {
  VYRAContext ctx;
  DiagnosticCollector diags(&ctx);
  Location loc = FileLineColLoc::get(&ctx, "in.kir", 3, 7);
  // The temporary diagnostic is reported when it is destroyed at the end of the statement, so
  // everything streamed in the chain is part of the message.
  emitError(loc) << "value " << 42 << " and " << uint64_t(7) << " of " << IntegerType::get(&ctx, 8);
  emitWarning(loc) << "careful";
  ASSERT_EQ(diags.messages().size(), 2u);
  EXPECT_EQ(diags.messages()[0], "error: value 42 and 7 of i8");
  EXPECT_EQ(diags.messages()[1], "warning: careful");
  EXPECT_EQ(diags.printed()[0], "in.kir:3:7: error: value 42 and 7 of i8");
  // The newline stands between entries only, with none after the last.
  EXPECT_EQ(diags.joined(),
            "in.kir:3:7: error: value 42 and 7 of i8\nin.kir:3:7: warning: careful");
}

TEST(CoreDiagnostics, InFlightIsReportedOnceAndIsAFailure) {
  VYRAContext ctx;
  DiagnosticCollector diags(&ctx);
  Location loc = UnknownLoc::get(&ctx);
  {
    InFlightDiagnostic d = emitError(loc, "first");
    EXPECT_TRUE(d.isActive());
    // Reporting by hand ends the diagnostic, so its destructor must not report it a second time.
    d.report();
    EXPECT_FALSE(d.isActive());
    d << "ignored once reported";
  }
  {
    InFlightDiagnostic d = emitError(loc, "dropped");
    // An abandoned diagnostic is dropped, and its destructor then reports nothing.
    d.abandon();
  }
  {
    InFlightDiagnostic moved = emitError(loc, "moved");
    // The move hands over the pending report, so two objects die at the end of this scope but only
    // one error comes out.
    InFlightDiagnostic target = std::move(moved);
  }
  // The explicit return type turns the diagnostic into a failed result, and the error is still
  // reported on the way out.
  auto fails = [&]() -> zelk::LogicalResult { return emitError(loc) << "as result"; };
  EXPECT_TRUE(failed(fails()));
  auto failsOr = [&]() -> zelk::FailureOr<int> { return emitError(loc) << "as failure-or"; };
  EXPECT_TRUE(failed(failsOr()));
  EXPECT_EQ(diags.messages(),
            (std::vector<std::string>{"error: first", "error: moved", "error: as result",
                                      "error: as failure-or"}));
}

TEST(CoreDiagnostics, NewestHandlerFirstAndFallThroughOnFailure) {
  VYRAContext ctx;
  std::vector<std::string> order;
  // Installed first, so it is the older handler and sees only what newer ones pass on.
  DiagnosticCollector outer(&ctx);
  {
    ScopedDiagnosticHandler declines(&ctx, [&](Diagnostic &d) {
      order.push_back("declines " + d.str());
      // Failure passes the diagnostic to the next older handler, so "x" reaches both. The handler
      // goes away with its scope, so "y" reaches only the collector.
      return zelk::failure();
    });
    (void)emitError(UnknownLoc::get(&ctx), "x");
  }
  (void)emitError(UnknownLoc::get(&ctx), "y");
  EXPECT_EQ(order, std::vector<std::string>{"declines x"});
  EXPECT_EQ(outer.messages(), (std::vector<std::string>{"error: x", "error: y"}));
}

TEST(CoreDiagnostics, OpErrorsArePrefixedAndNotesPrinted) {
  VYRAContext ctx;
  DiagnosticCollector diags(&ctx);
  Location loc = FileLineColLoc::get(&ctx, "f.kir", 2, 5);
  Operation *op = coretest::makeOp(&ctx, "foo.bar");
  // makeOp gives the operation an unknown location, so a real one is set for the printed form.
  op->setLoc(loc);
  {
    InFlightDiagnostic d = op->emitOpError("operand #") << 0u << " is wrong";
    d.attachNote(FileLineColLoc::get(&ctx, "f.kir", 1, 1)) << "defined here";
    // A note without a location takes that of its error, here 2:5.
    d.attachNote() << "same place";
  }
  (void)op->emitError("plain");
  op->destroy();
  // Two, not four: the notes belong to the first error and are not messages of their own.
  ASSERT_EQ(diags.messages().size(), 2u);
  EXPECT_EQ(diags.messages()[0], "error: 'foo.bar' op operand #0 is wrong");
  EXPECT_EQ(diags.printed()[0], "f.kir:2:5: error: 'foo.bar' op operand #0 is wrong\n"
                                "f.kir:1:1: note: defined here\n"
                                "f.kir:2:5: note: same place");
  EXPECT_EQ(diags.messages()[1], "error: plain");
}

TEST(CoreDiagnostics, UnhandledDiagnosticsGoToStandardError) {
  VYRAContext ctx;
  Location loc = FileLineColLoc::get(&ctx, "e.kir", 9, 1);
  // No handler is installed here, and the capture must begin before the first diagnostic is
  // emitted.
  testing::internal::CaptureStderr();
  emitError(loc) << "to stderr";
  emitRemark(loc) << "remark too";
  zelk::errs().flush();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "e.kir:9:1: error: to stderr\ne.kir:9:1: remark: remark too\n");
}

} // namespace

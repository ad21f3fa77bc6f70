// The expected-diagnostics checker of korax-opt, fed diagnostics directly: kinds the text tests
// cannot produce (notes, warnings, remarks), locations outside the buffer, several expectations
// on one line and texts ending in braces.
#include <gtest/gtest.h>

#include "VerifyDiagnostics.h"
#include "vyra/IR/Location.h"
#include "vyra/IR/VYRAContext.h"

namespace {

using korax::opt::DiagnosticVerifier;
using vyra::Diagnostic;
using vyra::DiagnosticSeverity;

struct Reported {
  DiagnosticSeverity severity;
  const char *file; // null: unknown location
  unsigned line;
  const char *message;
  // An attached note (at line `noteLine` of the same file), when `note` is set.
  const char *note = nullptr;
  unsigned noteLine = 0;
};

struct Case {
  const char *name;
  const char *input;
  std::vector<Reported> reported;
  bool ok;
  const char *report; // what finish() writes
};
// Printed by its name, so that test listings carry no raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class DiagnosticVerifierTest : public ::testing::TestWithParam<Case> {};

TEST_P(DiagnosticVerifierTest, MatchesAndReports) {
  const Case &c = GetParam();
  vyra::VYRAContext ctx;
  DiagnosticVerifier verifier("in.kir", c.input);
  for (const Reported &r : c.reported) {
    vyra::Location loc = vyra::UnknownLoc::get(&ctx);
    if (r.file)
      loc = vyra::FileLineColLoc::get(&ctx, r.file, r.line, 1);
    Diagnostic diag(loc, r.severity);
    diag << r.message;
    if (r.note)
      diag.attachNote(vyra::FileLineColLoc::get(&ctx, r.file, r.noteLine, 1)) << r.note;
    verifier.record(diag);
  }
  std::string report;
  zelk::raw_string_ostream os(report);
  EXPECT_EQ(verifier.finish(os), c.ok);
  EXPECT_EQ(report, c.report);
}

constexpr auto E = DiagnosticSeverity::Error;
constexpr auto W = DiagnosticSeverity::Warning;
constexpr auto N = DiagnosticSeverity::Note;
constexpr auto R = DiagnosticSeverity::Remark;

INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticVerifierTest,
    ::testing::Values(
        Case{"NoteAtItsOwnLine",
             "a // expected-error {{bad}}\n"
             "b // expected-note {{first defined}}\n",
             {{E, "in.kir", 1, "bad thing", "first defined here", 2}},
             true,
             ""},
        Case{"NoteOnWrongLine",
             "a // expected-error {{bad}}\n"
             "b // expected-note@-1 {{first defined}}\n",
             {{E, "in.kir", 1, "bad thing", "first defined here", 2}},
             false,
             "in.kir:2:1: error: unexpected note: first defined here\n"
             "in.kir:2:6: error: expected note {{first defined}} on line 1 was not produced\n"},
        Case{"StandaloneNote",
             "a // expected-note {{see}}\n",
             {{N, "in.kir", 1, "see here"}},
             true,
             ""},
        Case{"WarningAndRemark",
             "// expected-warning@+1 {{careful}}\n"
             "a // expected-remark {{fyi}}\n",
             {{W, "in.kir", 2, "be careful"}, {R, "in.kir", 2, "fyi: 3"}},
             true,
             ""},
        Case{"KindMustMatch",
             "a // expected-warning {{careful}}\n",
             {{E, "in.kir", 1, "careful"}},
             false,
             "in.kir:1:1: error: unexpected error: careful\n"
             "in.kir:1:6: error: expected warning {{careful}} was not produced\n"},
        Case{"OtherFileAndUnknownLocation",
             "a // expected-error {{x}}\n",
             {{E, "other.kir", 1, "x"}, {E, nullptr, 0, "x"}, {E, "in.kir", 1, "x"}},
             false,
             "other.kir:1:1: error: unexpected error: x\n"
             "<unknown>: error: unexpected error: x\n"},
        Case{"SeveralOnOneLineEachOnce",
             "a // expected-error {{one}} expected-error {{two}}\n",
             {{E, "in.kir", 1, "two"}, {E, "in.kir", 1, "one"}, {E, "in.kir", 1, "one"}},
             false,
             "in.kir:1:1: error: unexpected error: one\n"},
        Case{"TextsEndingInBraces",
             "a // expected-error {{expected '}'}}\n"
             "b // expected-error {{got {k = {v}}}}\n",
             {{E, "in.kir", 1, "expected '}'"}, {E, "in.kir", 2, "got {k = {v}}"}},
             true,
             ""},
        Case{"EmptyTextMatchesAnything",
             "a // expected-error {{}}\n",
             {{E, "in.kir", 1, "whatever"}},
             true,
             ""},
        Case{"OnlyInComments", "\"expected-error {{x}}\" // plain comment\n", {}, true, ""},
        // The expected text is the input's own: quoted with its control bytes escaped, and a
        // note names the raw byte, which the escape alone would not tell from a typed `\1B`.
        Case{"ExpectedTextQuotedEscaped",
             "a // expected-error {{\x1b[2J}}\n",
             {},
             false,
             "in.kir:1:6: error: expected error {{\\1B[2J}} was not produced\n"
             "in.kir:1:6: note: the expectation holds the byte 0x1B, which messages write as "
             "'\\1B'\n"},
        // It is matched against messages as they are, and shown as it is written, backslashes
        // included.
        Case{"ExpectedTextKeepsItsBackslashes",
             "a // expected-error {{x\\1B[2J}}\n",
             {{E, "in.kir", 1, "x\\\\1B[2J"}},
             false,
             "in.kir:1:1: error: unexpected error: x\\\\1B[2J\n"
             "in.kir:1:6: error: expected error {{x\\1B[2J}} was not produced\n"},
        // Long texts, the expectation's and the diagnostic's, are shown whole.
        Case{"LongTextsShownWhole",
             "a // expected-error {{'korax.sdot2' op operand #0 must be fixed-length vector of "
             "16-bit signless integer values of length 2, but got vector<2xi32>}}\n",
             {{E, "in.kir", 1,
               "'korax.sdot2' op operand #0 must be fixed-length vector of 16-bit signless integer "
               "values of length 2, but got i32"}},
             false,
             "in.kir:1:1: error: unexpected error: 'korax.sdot2' op operand #0 must be "
             "fixed-length vector of 16-bit signless integer values of length 2, but got i32\n"
             "in.kir:1:6: error: expected error {{'korax.sdot2' op operand #0 must be fixed-length "
             "vector of 16-bit signless integer values of length 2, but got vector<2xi32>}} was "
             "not produced\n"},
        Case{"OffsetBeforeFirstLine",
             "// expected-error@-1 {{x}}\n",
             {},
             false,
             "in.kir:1:4: error: 'expected-error' refers to a line before the first\n"}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace

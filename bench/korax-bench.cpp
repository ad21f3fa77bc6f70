// The korax benchmarks: loading the dialect, parsing + verifying, printing, writing and reading
// bytecode of a ~10 MB module made from the all-operations corpus, and building + verifying
// operations through the C++ builders. After the runs, a summary compares the figures with
// the targets (see README.md).
//
// Exits with 1 when a benchmark fails (for example when the input no longer round-trips).
// Environment: KORAX_BENCH_INPUT=FILE uses that module instead of the replicated corpus;
// KORAX_BENCH_MB=N sets the size of the replicated corpus (default 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>

#include "BenchInput.h"
#include "BuildOps.h"
#include "korax/KORAXDialect.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Operation.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "zelk/PageMemory.h"
#include "zelk/raw_ostream.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

std::unique_ptr<vyra::VYRAContext> newContext() {
  auto ctx = std::make_unique<vyra::VYRAContext>();
  ctx->getOrLoadDialect<vyra::KORAX::KORAXDialect>(); // loads ZELK as well
  return ctx;
}

// The korax operation classes a context registers.
size_t koraxClasses() {
  auto ctx = newContext();
  size_t n = 0;
  for (vyra::OperationName name : ctx->getRegisteredOperations())
    n += name.getDialectNamespace() == "korax";
  return n;
}

size_t countOps(vyra::Operation *root) {
  size_t n = 0;
  root->walk([&](vyra::Operation *) { ++n; });
  return n - 1; // not the module itself
}

std::string printToString(vyra::Operation *op, vyra::OpPrintingFlags flags = {}) {
  std::string out;
  zelk::raw_string_ostream os(out);
  op->print(os, flags);
  return out;
}

// The module every text and bytecode benchmark works on, with its printed and bytecode forms.
struct Input {
  std::string text;
  std::string bytecode;
  size_t numOps = 0;
  std::string error; // non-empty: the input is unusable
};

const Input &input() {
  static Input in = [] {
    Input in;
    if (const char *file = std::getenv("KORAX_BENCH_INPUT")) {
      std::ifstream f(file, std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      in.text = ss.str();
      if (in.text.empty())
        in.error = std::string("cannot read KORAX_BENCH_INPUT '") + file + "'";
    } else {
      double mb = 10;
      if (const char *s = std::getenv("KORAX_BENCH_MB"))
        mb = std::atof(s);
      std::vector<std::string> chunks;
      if (!korax::bench::loadCorpus(korax::bench::defaultCorpusDir(), chunks))
        in.error = "cannot load the corpus";
      else
        in.text = korax::bench::replicate(chunks, static_cast<size_t>(mb * 1e6));
    }
    if (!in.error.empty())
      return in;
    auto ctx = newContext();
    vyra::OwningOpRef<vyra::ModuleOp> module =
        vyra::parseSourceString(in.text, ctx.get(), "bench.kir");
    if (!module) {
      in.error = "the input does not parse and verify";
      return in;
    }
    in.numOps = countOps(module.get());
    // The input is in the printer's form, so printing must give it back exactly.
    if (printToString(module.get()) != in.text) {
      in.error = "printing the parsed input does not give the input back";
      return in;
    }
    zelk::raw_string_ostream os(in.bytecode);
    if (failed(vyra::writeBytecodeToFile(module.get(), os))) {
      in.error = "the input cannot be written as bytecode";
      return in;
    }
    auto ctx2 = newContext();
    vyra::OwningOpRef<vyra::ModuleOp> back = vyra::readBytecodeFile(in.bytecode, ctx2.get());
    if (!back || printToString(back.get()) != in.text)
      in.error = "the bytecode does not read back to the input";
    return in;
  }();
  return in;
}

// Skips the benchmark when the input is unusable; returns whether it is usable.
bool checkInput(benchmark::State &state) {
  if (!input().error.empty()) {
    state.SkipWithError(input().error.c_str());
    return false;
  }
  return true;
}

void setTextCounters(benchmark::State &state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["ops"] = static_cast<double>(input().numOps);
  state.counters["ops/s"] = benchmark::Counter(static_cast<double>(input().numOps),
                                               benchmark::Counter::kIsIterationInvariantRate);
}

// --- Loading --------------------------------------------------------------------------------

// A fresh context that loads the korax dialect (which loads ZELK); destruction not timed.
void BM_LoadDialect(benchmark::State &state) {
  for (auto _ : state) {
    auto t0 = Clock::now();
    auto ctx = std::make_unique<vyra::VYRAContext>();
    ctx->getOrLoadDialect<vyra::KORAX::KORAXDialect>();
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(ctx.get());
    ctx.reset();
    state.SetIterationTime(secondsBetween(t0, t1));
  }
}
BENCHMARK(BM_LoadDialect)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same without the context's own construction (builtin dialect): the dialects alone.
void BM_LoadDialectOnly(benchmark::State &state) {
  for (auto _ : state) {
    auto ctx = std::make_unique<vyra::VYRAContext>();
    auto t0 = Clock::now();
    ctx->getOrLoadDialect<vyra::KORAX::KORAXDialect>();
    auto t1 = Clock::now();
    ctx.reset();
    state.SetIterationTime(secondsBetween(t0, t1));
  }
}
BENCHMARK(BM_LoadDialectOnly)->UseManualTime()->Unit(benchmark::kMicrosecond);

// --- Text -----------------------------------------------------------------------------------

// Parses (and verifies, when `verify`) the input in a fresh context each time; creating the
// context and destroying the module are not timed.
void parseText(benchmark::State &state, bool verify) {
  if (!checkInput(state))
    return;
  vyra::ParserConfig config;
  config.verifyAfterParse = verify;
  for (auto _ : state) {
    auto ctx = newContext();
    auto t0 = Clock::now();
    vyra::OwningOpRef<vyra::ModuleOp> module =
        vyra::parseSourceString(input().text, ctx.get(), "bench.kir", config);
    auto t1 = Clock::now();
    if (!module) {
      state.SkipWithError("parse failed");
      return;
    }
    module = nullptr;
    ctx.reset();
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  setTextCounters(state, input().text.size());
}
void BM_ParseVerify(benchmark::State &state) { parseText(state, true); }
void BM_Parse(benchmark::State &state) { parseText(state, false); }
BENCHMARK(BM_ParseVerify)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->UseManualTime()->Unit(benchmark::kMillisecond);

// One parsed copy of the input for the benchmarks that print, verify or write it.
struct ParsedInput {
  std::unique_ptr<vyra::VYRAContext> ctx = newContext();
  vyra::OwningOpRef<vyra::ModuleOp> module;
  ParsedInput() { module = vyra::parseSourceString(input().text, ctx.get(), "bench.kir"); }
};
ParsedInput &parsed() {
  static ParsedInput p;
  return p;
}

void BM_Verify(benchmark::State &state) {
  if (!checkInput(state))
    return;
  vyra::Operation *op = parsed().module.get();
  for (auto _ : state)
    if (failed(vyra::verify(op)))
      state.SkipWithError("verification failed");
  setTextCounters(state, input().text.size());
}
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the module into a string whose capacity is kept between runs. The module was verified
// when it was parsed, so the printer is told not to check each operation again.
void printText(benchmark::State &state, bool generic) {
  if (!checkInput(state))
    return;
  vyra::Operation *op = parsed().module.get();
  vyra::OpPrintingFlags flags;
  flags.printGenericOpForm(generic).assumeVerified();
  std::string out;
  size_t size = 0;
  for (auto _ : state) {
    out.clear();
    zelk::raw_string_ostream os(out);
    op->print(os, flags);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  setTextCounters(state, size);
}
void BM_Print(benchmark::State &state) { printText(state, false); }
void BM_PrintGeneric(benchmark::State &state) { printText(state, true); }
BENCHMARK(BM_Print)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PrintGeneric)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Bytecode -------------------------------------------------------------------------------

// Bytes processed are those of the text form, so the figure compares with the text benchmarks.
void BM_BytecodeWrite(benchmark::State &state) {
  if (!checkInput(state))
    return;
  vyra::Operation *op = parsed().module.get();
  std::string out;
  for (auto _ : state) {
    out.clear();
    zelk::raw_string_ostream os(out);
    if (failed(vyra::writeBytecodeToFile(op, os)))
      state.SkipWithError("bytecode write failed");
    benchmark::DoNotOptimize(out.data());
  }
  setTextCounters(state, input().text.size());
  state.counters["bytecode_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_BytecodeWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void readBytecode(benchmark::State &state, bool verify) {
  if (!checkInput(state))
    return;
  for (auto _ : state) {
    auto ctx = newContext();
    auto t0 = Clock::now();
    vyra::OwningOpRef<vyra::ModuleOp> module =
        vyra::readBytecodeFile(input().bytecode, ctx.get(), "bench.kirb");
    bool ok = module && (!verify || succeeded(vyra::verify(module.get())));
    auto t1 = Clock::now();
    if (!ok) {
      state.SkipWithError("bytecode read failed");
      return;
    }
    module = nullptr;
    ctx.reset();
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  setTextCounters(state, input().text.size());
  state.counters["bytecode_bytes"] = static_cast<double>(input().bytecode.size());
}
void BM_BytecodeRead(benchmark::State &state) { readBytecode(state, false); }
void BM_BytecodeReadVerify(benchmark::State &state) { readBytecode(state, true); }
BENCHMARK(BM_BytecodeRead)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BytecodeReadVerify)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Builders -------------------------------------------------------------------------------

constexpr unsigned kBuildRounds = 10000;

// Builds kBuildRounds rounds of korax::bench::buildOpMix into one function (a fresh module each
// time) and verifies the module.
void BM_BuildVerify(benchmark::State &state) {
  auto ctx = newContext();
  size_t ops = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    vyra::OwningOpRef<vyra::ModuleOp> module = korax::bench::buildModule(ctx.get(), kBuildRounds);
    bool ok = succeeded(vyra::verify(module.get()));
    auto t1 = Clock::now();
    if (!ok) {
      state.SkipWithError("built operations do not verify");
      return;
    }
    ops = countOps(module.get());
    module = nullptr;
    state.SetIterationTime(secondsBetween(t0, t1));
  }
  state.counters["ops"] = static_cast<double>(ops);
  state.counters["ops/s"] =
      benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildVerify)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Memory ---------------------------------------------------------------------------------

// malloc's bytes in use plus the page blocks of the allocators' slabs, which bypass malloc.
size_t heapInUse() { return mallinfo2().uordblks + zelk::pageBytesInUse(); }

struct MemoryFigures {
  double builtBytesPerOp = 0;  // built through the builders
  double parsedBytesPerOp = 0; // parsed from the input
  size_t uniquedBytes = 0;     // the context's uniqued attributes, types and strings after parsing
};

// Heap bytes per operation, without the uniqued attributes and types: the operations are made
// a second time in a context that already holds every attribute and type they use, and the
// growth of the heap in use is divided by the number of operations.
MemoryFigures measureMemory() {
  MemoryFigures m;
  {
    auto ctx = newContext();
    auto warm = korax::bench::buildModule(ctx.get(), kBuildRounds);
    size_t before = heapInUse();
    auto module = korax::bench::buildModule(ctx.get(), kBuildRounds);
    size_t after = heapInUse();
    m.builtBytesPerOp = double(after - before) / double(countOps(module.get()));
  }
  if (input().error.empty()) {
    auto ctx = newContext();
    auto warm = vyra::parseSourceString(input().text, ctx.get(), "bench.kir");
    size_t before = heapInUse();
    auto module = vyra::parseSourceString(input().text, ctx.get(), "bench.kir");
    size_t after = heapInUse();
    m.parsedBytesPerOp = double(after - before) / double(input().numOps);
    m.uniquedBytes = ctx->getUniquedBytes();
  }
  return m;
}

// --- Summary --------------------------------------------------------------------------------

// Keeps the median time (seconds per iteration) of each benchmark while the console shows them.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, std::vector<double>> times;
  bool anyError = false;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs)
      anyError |= run.error_occurred;
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.run_name.function_name].push_back(
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
    ConsoleReporter::ReportRuns(runs);
  }
  double median(const std::string &name) {
    auto it = times.find(name);
    if (it == times.end() || it->second.empty())
      return 0;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

void printRow(const char *what, double value, const char *unit, const char *cmp, double target) {
  bool met = cmp[0] == '<' ? value <= target : value >= target;
  std::printf("  %-38s %12.2f %-6s  target %s %g  %s\n", what, value, unit, cmp, target,
              met ? "met" : "MISSED");
}

void printSummary(RecordingReporter &r) {
  const Input &in = input();
  std::printf("\nSummary (median of the runs; %u cores on this machine, the benchmarks use one)\n",
              std::max(1u, static_cast<unsigned>(benchmark::CPUInfo::Get().num_cpus)));
  if (!in.error.empty()) {
    std::printf("  input unusable: %s\n", in.error.c_str());
    return;
  }
  double mb = double(in.text.size()) / 1e6;
  std::printf("  input: %.2f MB of text, %zu operations; bytecode %.2f MB\n", mb, in.numOps,
              double(in.bytecode.size()) / 1e6);
  std::printf("  operation classes registered: %zu korax\n", koraxClasses());
  auto rate = [&](const char *name) {
    double t = r.median(name);
    return t > 0 ? mb / t : 0;
  };
  if (double t = r.median("BM_LoadDialect"))
    printRow("load the dialect (fresh context)", t * 1e6, "us", "<=", 100);
  if (r.median("BM_ParseVerify"))
    printRow("parse + verify", rate("BM_ParseVerify"), "MB/s", ">=", 80);
  if (r.median("BM_Print")) {
    // The printed text is the input, so the input's size is the printed size.
    printRow("print", rate("BM_Print"), "MB/s", ">=", 250);
  }
  double parseVerify = r.median("BM_ParseVerify"), read = r.median("BM_BytecodeRead");
  if (parseVerify > 0 && read > 0)
    printRow("bytecode read over parse + verify", parseVerify / read, "x", ">=", 10);
  if (double parse = r.median("BM_Parse"); parse > 0 && read > 0)
    std::printf("  %-38s %12.2f x       (neither verifying)\n", "bytecode read over parse",
                parse / read);
  double readVerify = r.median("BM_BytecodeReadVerify");
  if (parseVerify > 0 && readVerify > 0)
    std::printf("  %-38s %12.2f x       (both verifying)\n",
                "bytecode read+verify over parse+verify", parseVerify / readVerify);
  printRow("bytecode size / text size", 100.0 * double(in.bytecode.size()) / double(in.text.size()),
           "%", "<=", 15);
  MemoryFigures m = measureMemory();
  printRow("heap per operation (built)", m.builtBytesPerOp, "bytes", "<=", 128);
  printRow("heap per operation (parsed)", m.parsedBytesPerOp, "bytes", "<=", 128);
  std::printf("  %-38s %12.2f MB      (not per operation)\n", "uniqued attributes/types/strings",
              double(m.uniquedBytes) / 1e6);
  if (double t = r.median("BM_BuildVerify")) {
    auto ctx = newContext();
    auto module = korax::bench::buildModule(ctx.get(), kBuildRounds);
    std::printf("  %-38s %12.0f ops/s\n", "build + verify through the builders",
                double(countOps(module.get())) / t);
  }
}

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printSummary(reporter);
  benchmark::Shutdown();
  // A benchmark that could not run (an unusable input, a failed step) fails the program.
  return reporter.anyError || !input().error.empty() ? 1 : 0;
}

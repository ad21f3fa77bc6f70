// The round trip of the random families that roundtrip.py writes: reads the cases it wrote (an
// operation's name, its operands' and results' types and its attributes, as IR text), builds
// each operation with its class's generic builder, verifies it, prints it in its custom form
// before another operation's result, reads that back and compares it with the operation built,
// properties included; then the same through the generic form and bytecode. Writes one line a
// case: "R INDEX OPNAME STATUS DETAIL", STATUS one of ok, noverify, generic, noparse, differs,
// nogeneric, nobytecode. "B INDEX" is written (and flushed) before each case, so that the driver
// can tell which case a crash stopped at.
//
// usage: opgen_roundtrip CASES [FIRST]   (FIRST: the index of the first case to run)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "RoundTripTable.h"
#include "korax/KORAXDialect.h"
#include "vyra/IR/BuiltinDialect.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"

// The generated classes of every family, which the registration list names.
#include "korax/KORAXOpsAll.h.inc"

namespace vyra::KORAX {

// The dialect of the random families ("dialect kxrt" in their files).
class RtDialect : public vyra::Dialect {
public:
  explicit RtDialect(vyra::VYRAContext *context)
      : vyra::Dialect(getDialectNamespace(), context, vyra::TypeID::get<RtDialect>()) {
    addOperations<
#include "KORAXOpsRegistry.inc"
        >();
  }
  static constexpr zelk::StringRef getDialectNamespace() { return "kxrt"; }
};

} // namespace vyra::KORAX

namespace {

using namespace vyra;

struct Case {
  std::string op;
  std::vector<std::string> operands, results;
  std::vector<std::pair<std::string, std::string>> attrs;
};

// Reads the cases: "case OPNAME", then "operand TYPE", "result TYPE", "attr NAME TEXT" lines,
// then "end".
bool readCases(const char *path, std::vector<Case> &cases) {
  std::ifstream in(path);
  if (!in)
    return false;
  std::string line;
  Case c;
  while (std::getline(in, line)) {
    size_t sp = line.find(' ');
    std::string head = line.substr(0, sp),
                rest = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (head == "case") {
      c = Case{rest, {}, {}, {}};
    } else if (head == "operand") {
      c.operands.push_back(rest);
    } else if (head == "result") {
      c.results.push_back(rest);
    } else if (head == "attr") {
      size_t n = rest.find(' ');
      c.attrs.emplace_back(rest.substr(0, n), rest.substr(n + 1));
    } else if (head == "end") {
      cases.push_back(c);
    }
  }
  return true;
}

std::string print(Operation *op, bool generic) {
  std::string text;
  zelk::raw_string_ostream os(text);
  op->print(os, OpPrintingFlags().printGenericOpForm(generic));
  os.flush();
  return text;
}

// One line of text: line ends and tabs as blanks.
std::string oneLine(std::string s) {
  for (char &c : s)
    if (c == '\n' || c == '\t' || c == '\r')
      c = ' ';
  return s;
}

class Runner {
public:
  Runner() : diags(&ctx), builder(&ctx) {
    ctx.allowUnregisteredDialects();
    ctx.getOrLoadDialect<KORAX::KORAXDialect>();
    ctx.getOrLoadDialect<KORAX::RtDialect>();
    for (const RtEntry *e = rtTable(); e->name; ++e)
      creates[e->name] = e->create;
  }

  // The status and detail of one case.
  std::pair<std::string, std::string> run(const Case &c) {
    diags.clear();
    auto found = creates.find(c.op);
    if (found == creates.end())
      return {"bad", "no such operation in the table"};
    Location loc = FileLineColLoc::get(&ctx, "rt", 1, 1);
    std::vector<Type> operandTypes, resultTypes;
    for (const std::string &t : c.operands)
      operandTypes.push_back(parseType(t, &ctx));
    for (const std::string &t : c.results)
      resultTypes.push_back(parseType(t, &ctx));
    std::vector<NamedAttribute> attrs;
    for (const auto &[name, text] : c.attrs) {
      Attribute a = parseAttribute(text, &ctx);
      if (!a)
        return {"bad", "cannot read attribute " + name + " = " + text + ": " + diags.joined()};
      attrs.emplace_back(StringAttr::get(&ctx, name), a);
    }
    for (Type t : operandTypes)
      if (!t)
        return {"bad", "cannot read an operand type: " + diags.joined()};
    for (Type t : resultTypes)
      if (!t)
        return {"bad", "cannot read a result type: " + diags.joined()};

    OwningOpRef<ModuleOp> module(ModuleOp::create(loc));
    builder.setInsertionPointToEnd(module->getBody());
    std::vector<Value> operands;
    for (Type t : operandTypes)
      operands.push_back(value(loc, t));
    Operation *op = found->second(builder, loc, resultTypes, operands, attrs);
    // A value after it: the operation's text is followed by the next one's result.
    value(loc, IntegerType::get(&ctx, 32));
    diags.clear();
    if (!op)
      return {"bad", "the generic builder gave no operation"};
    if (failed(vyra::verify(op)))
      return {"noverify", diags.joined()};
    std::string text = print(*module, false), generic = print(*module, true);
    if (text.find("\"" + c.op + "\"") != std::string::npos)
      return {"generic", text};
    diags.clear();
    OwningOpRef<ModuleOp> back = parseSourceString(text, &ctx);
    if (!back)
      return {"noparse", text + " => " + diags.joined()};
    if (print(*back, true) != generic || print(*back, false) != text)
      return {"differs", text + " => " + print(*back, true)};
    diags.clear();
    OwningOpRef<ModuleOp> fromGeneric = parseSourceString(generic, &ctx);
    if (!fromGeneric || print(*fromGeneric, true) != generic)
      return {"nogeneric", generic + " => " + diags.joined()};
    std::string bytes;
    zelk::raw_string_ostream os(bytes);
    bool written = succeeded(writeBytecodeToFile(*module, os));
    os.flush();
    OwningOpRef<ModuleOp> fromBytes;
    if (written)
      fromBytes = readBytecodeFile(bytes, &ctx);
    if (!fromBytes || print(*fromBytes, true) != generic)
      return {"nobytecode", generic + " => " + diags.joined()};
    return {"ok", ""};
  }

private:
  Value value(Location loc, Type t) {
    OperationState state(loc, "test.value");
    state.addType(t);
    return builder.create(state)->getResult(0);
  }

  VYRAContext ctx;
  DiagnosticCollector diags;
  OpBuilder builder;
  std::map<std::string, RtCreate> creates;
};

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: opgen_roundtrip CASES [FIRST]\n");
    return 2;
  }
  std::vector<Case> cases;
  if (!readCases(argv[1], cases)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  size_t first = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
  Runner runner;
  for (size_t i = first; i < cases.size(); ++i) {
    std::printf("B %zu\n", i);
    std::fflush(stdout);
    auto [status, detail] = runner.run(cases[i]);
    std::printf("R %zu %s %s %s\n", i, cases[i].op.c_str(), status.c_str(),
                oneLine(detail).c_str());
  }
  std::fflush(stdout);
  return 0;
}

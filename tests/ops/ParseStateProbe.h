// What a class's parse hook leaves in the operation state. The dialect "kxprobe" answers every
// custom operation name with a hook that runs the parse of the chosen class on a state of that
// class's own (registered) name, with the same parser, and records whether the state then holds
// a properties record and which names its attribute list has. The probe operation itself only
// takes over the parsed result types and operands, so that the surrounding text still parses.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "dialect/OpTestSupport.h"

namespace korax_test {

// The state as the parse hook left it.
struct ParsedState {
  bool parsed = false;
  bool hasRecord = false;
  std::vector<std::string> attrNames; // the attribute list, in order
  Attribute record;                   // the record as a dictionary (when there is one)
};

class ParseStateProbeDialect : public Dialect {
public:
  explicit ParseStateProbeDialect(VYRAContext *ctx)
      : Dialect("kxprobe", ctx, TypeID::get<ParseStateProbeDialect>()) {}
  static constexpr zelk::StringRef getDialectNamespace() { return "kxprobe"; }

  std::optional<ParseOpHook> getParseOperationHook(zelk::StringRef) const override { return hook; }

  // The parse of class OpT on a state of OpT's name.
  template <typename OpT>
  static zelk::ParseResult probe(OpAsmParser &parser, OperationState &outer) {
    OperationState state(outer.location,
                         OperationName(OpT::getOperationName(), outer.getContext()));
    last = ParsedState();
    zelk::ParseResult result = OpT::parse(parser, state);
    last.parsed = succeeded(result);
    last.hasRecord = static_cast<bool>(state.getRawProperties());
    for (const NamedAttribute &entry : state.attributes)
      last.attrNames.push_back(entry.getName().str());
    if constexpr (!std::is_same_v<typename OpT::Properties, EmptyProperties>)
      if (last.hasRecord)
        last.record = OpT::getPropertiesAsAttr(
            outer.getContext(), *state.getRawProperties().as<typename OpT::Properties>());
    if (failed(result))
      return result;
    outer.addTypes(state.types);
    outer.addOperands(state.operands);
    return zelk::success();
  }

  static inline ParseOpHook hook = nullptr;
  static inline ParsedState last;
};

// The fixture: `parseState<OpT>("TEXT")` parses "kxprobe.op TEXT" inside a function whose
// arguments are `args` and gives the state that OpT's parse hook left.
class ParseStateTest : public OpTestWith<ParseStateProbeDialect> {
protected:
  template <typename OpT>
  ParsedState parseState(const std::string &text, const std::string &args = "") {
    ParseStateProbeDialect::hook = &ParseStateProbeDialect::probe<OpT>;
    std::string source = "zelk.func @f(" + args + ") {\n  " +
                         (OpT::template hasTrait<OpTrait::OneResult>() ? "%0 = " : "") +
                         "kxprobe.op " + text + "\n  zelk.return\n}\n";
    OwningOpRef<ModuleOp> parsed = parseSourceString(source, &ctx);
    ParsedState state = ParseStateProbeDialect::last;
    ParseStateProbeDialect::hook = nullptr;
    EXPECT_EQ(static_cast<bool>(parsed), state.parsed) << source;
    return state;
  }
};

} // namespace korax_test

// Writes the class declarations of a family (<Family>Ops.h.inc): per class the generic adaptor
// base with its properties record, the adaptor, and the class with its trait list, accessors
// and the declarations of its out-of-line members.
#include "EmitDecls.h"

#include <sstream>

#include "ClassMembers.h"
#include "EmitSupport.h"

namespace opgen {

namespace {

std::string traitList(const Op &op) {
  // The class itself, then its traits.
  std::vector<std::string> t = {op.className, "::vyra::OpTrait::ZeroRegions"};
  if (op.results.empty()) {
    t.push_back("::vyra::OpTrait::ZeroResults");
  } else {
    t.push_back("::vyra::OpTrait::OneResult");
    t.push_back("::vyra::OpTrait::OneTypedResult<" + resultClass(op.results[0].typedAs) +
                ">::Impl");
  }
  t.push_back("::vyra::OpTrait::ZeroSuccessors");
  if (op.operands.empty())
    t.push_back("::vyra::OpTrait::ZeroOperands");
  else if (op.operands.size() == 1)
    t.push_back("::vyra::OpTrait::OneOperand");
  else
    t.push_back("::vyra::OpTrait::NOperands<" + std::to_string(op.operands.size()) + ">::Impl");
  t.push_back("::vyra::OpTrait::OpInvariants");
  if (op.hasAttrs())
    t.push_back("::vyra::BytecodeOpInterface::Trait");
  if (op.aliasAnalysis)
    t.push_back("::vyra::ZELK::AliasAnalysisOpInterface::Trait");
  if (op.argResAttrs)
    t.push_back("::vyra::ArgAndResultAttrsOpInterface::Trait");
  if (op.pure) {
    t.push_back("::vyra::ConditionallySpeculatable::Trait");
    t.push_back("::vyra::OpTrait::AlwaysSpeculatableImplTrait");
  }
  if (op.pure || op.hasEffectsInterface)
    t.push_back("::vyra::MemoryEffectOpInterface::Trait");
  return wrapList("class " + op.className + " : public ::vyra::Op<", t, "> {");
}

// The attribute getters over the record `record` ("properties_." or "getProperties().").
void attrGetters(std::ostream &os, const Attr &a, const std::string &record,
                 const char *qualifier) {
  std::string n = capName(a.name), h = record + a.name;
  os << inlineFunction(2, fieldType(a) + " get" + n + "Attr()" + qualifier, "return " + h + ";")
     << "\n";
  os << inlineFunction(2, getterType(a) + " get" + n + "()" + qualifier,
                       "return " + getterExpr(a, h) + ";")
     << "\n";
}

void emitAdaptorBase(std::ostream &os, const Op &op) {
  const std::string &C = op.className;
  std::string base = C + "GenericAdaptorBase";
  os << "namespace detail {\n";
  os << "class " << base << " {\npublic:\n";
  if (op.hasAttrs()) {
    std::vector<std::string> equal;
    os << "  struct Properties {\n";
    for (unsigned i : op.fieldOrder()) {
      os << "    " << fieldType(op.attrs[i]) << " " << op.attrs[i].name << ";\n";
      equal.push_back(op.attrs[i].name + " == o." + op.attrs[i].name);
    }
    os << "    bool operator==(const Properties &o) const {\n"
       << wrapStatement(6, "return " + join(equal, " && ") + ";") << "\n    }\n";
    os << "    bool operator!=(const Properties &o) const { return !(*this == o); }\n";
    os << "  };\n";
  } else {
    os << "  using Properties = ::vyra::EmptyProperties;\n";
  }
  os << "  " << base << "(" << C << " op);\n";
  os << "  ::vyra::DictionaryAttr getAttributes() const { return attrs_; }\n";
  os << "  const Properties &getProperties() const { return properties_; }\n";
  os << "  ::vyra::RegionRange getRegions() const { return regions_; }\n";
  for (const Attr &a : op.attrs)
    attrGetters(os, a, "properties_.", " const");
  os << "\nprotected:\n";
  os << "  ::vyra::DictionaryAttr attrs_;\n";
  os << "  std::optional<::vyra::OperationName> opName_;\n";
  os << "  Properties properties_;\n";
  os << "  ::vyra::RegionRange regions_;\n";
  os << "};\n} // namespace detail\n\n";
}

void emitAdaptor(std::ostream &os, const Op &op) {
  const std::string &C = op.className;
  std::string name = "class " + C + "Adaptor",
              base = "public detail::" + C + "GenericAdaptorBase {";
  os << name << (name.size() + 3 + base.size() <= kLineWidth ? " : " : "\n    : ") << base
     << "\npublic:\n";
  os << "  " << C << "Adaptor(" << C << " op);\n";
  os << "  ::vyra::ValueRange getOperands() const { return operands_; }\n";
  for (unsigned i = 0; i < op.operands.size(); ++i)
    os << inlineFunction(2, "::vyra::Value get" + capName(op.operands[i].name) + "() const",
                         "return operands_[" + std::to_string(i) + "];")
       << "\n";
  os << "  ::zelk::LogicalResult verify(::vyra::Location loc);\n";
  os << "\nprivate:\n  ::vyra::ValueRange operands_;\n};\n\n";
}

void emitClass(std::ostream &os, const Op &op) {
  const std::string &C = op.className;
  os << traitList(op) << "\n";
  os << "public:\n  using Op::Op;\n";
  os << "  using Adaptor = " << C << "Adaptor;\n";
  os << "  using Properties = "
     << (op.hasAttrs() ? "detail::" + C + "GenericAdaptorBase::Properties"
                       : std::string("::vyra::EmptyProperties"))
     << ";\n";
  os << inlineFunction(2, "static constexpr ::zelk::StringRef getOperationName()",
                       "return " + quote(op.opName) + ";")
     << "\n";
  for (const Member &m : staticMembers(op))
    os << declare(m);
  for (unsigned i = 0; i < op.operands.size(); ++i)
    os << inlineFunction(2, "::vyra::Value get" + capName(op.operands[i].name) + "()",
                         "return getOperation()->getOperand(" + std::to_string(i) + ");")
       << "\n";
  // A result declared `as KIND` is given as a value known to be of that type class.
  for (unsigned i = 0; i < op.results.size(); ++i) {
    ResultClass rc = op.results[i].typedAs;
    std::string vt = rc == ResultClass::Type ? std::string("::vyra::Value")
                                             : "::vyra::TypedValue<" + resultClass(rc) + ">";
    os << inlineFunction(2, vt + " get" + capName(op.results[i].name) + "()",
                         "return getOperation()->getResult(" + std::to_string(i) + ");")
       << "\n";
  }
  if (op.hasAttrs()) {
    os << inlineFunction(2, "Properties &getProperties()",
                         "return *getOperation()->getPropertiesStorage().as<Properties>();")
       << "\n";
    for (const Attr &a : op.attrs) {
      attrGetters(os, a, "getProperties().", "");
      os << inlineFunction(2, "void set" + capName(a.name) + "Attr(" + fieldType(a) + " value)",
                           "getProperties()." + a.name + " = value;")
         << "\n";
      if (hasValueForm(a.kind))
        os << declare(valueSetter(a));
    }
  }
  for (const Member &m : interfaceMembers(op))
    os << declare(m);
  if (op.aliasAnalysis) {
    static const char *const alias[][2] = {
        {"AliasScopes", "alias_scopes"}, {"NoAliasScopes", "noalias_scopes"}, {"TBAATags", "tbaa"}};
    for (const auto &[method, field] : alias) {
      os << "  ::vyra::ArrayAttr get" << method << "OrNull() { return getProperties()." << field
         << "; }\n";
      os << "  void set" << method << "(::vyra::ArrayAttr value) { getProperties()." << field
         << " = value; }\n";
    }
  }
  for (const Member &m : builderMembers(op))
    os << declare(m);
  for (const Member &m : hookMembers(op))
    os << declare(m);
  os << "};\n\n";
}

} // namespace

std::string emitDeclarations(const Family &family) {
  std::ostringstream os;
  os << "// Generated by korax-opgen from " << family.name
     << ".ops: the declarations of the operation\n// classes of the family. Do not edit.\n\n";
  os << "namespace vyra::KORAX {\nnamespace opmodel {\nstruct OpDesc;\n}\n";
  for (const Op &op : family.ops)
    os << "class " << op.className << ";\n";
  os << "\n";
  for (const Op &op : family.ops) {
    os << "// " << op.className << ": \"" << op.opName << "\"\n";
    emitAdaptorBase(os, op);
    emitAdaptor(os, op);
    emitClass(os, op);
  }
  os << "} // namespace vyra::KORAX\n\n";
  os << typeIdMacros(family, "VYRA_DECLARE_EXPLICIT_TYPE_ID");
  return os.str();
}

} // namespace opgen

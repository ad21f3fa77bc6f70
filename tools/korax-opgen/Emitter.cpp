// Writes the class declarations (<Family>Ops.h.inc) and the descriptors and member definitions
// (<Family>Ops.cpp.inc) of a family. Each class's section opens with one comment line naming
// it; the lines of the section are plain C++.
#include "Emitter.h"

#include <map>
#include <set>
#include <sstream>

namespace opgen {

namespace {

const char *kNs = "::vyra::KORAX";

std::string capName(const std::string &name) {
  std::string out;
  bool upper = true;
  for (char c : name) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    upper = false;
  }
  return out;
}

std::string quote(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\')
      out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

unsigned widthOf(AttrKind k) {
  switch (k) {
  case AttrKind::I32:
    return 32;
  case AttrKind::I16:
    return 16;
  case AttrKind::Flag:
    return 1;
  default:
    return 0;
  }
}

bool hasValueForm(AttrKind k) {
  return k == AttrKind::I32 || k == AttrKind::I16 || k == AttrKind::Flag || k == AttrKind::Enum;
}

std::string fieldType(const Attr &a) {
  switch (a.kind) {
  case AttrKind::I32:
  case AttrKind::I16:
  case AttrKind::Flag:
    return "::vyra::IntegerAttr";
  case AttrKind::Enum:
    return std::string(kNs) + "::" + a.enumName + "Attr";
  case AttrKind::Array:
    return "::vyra::ArrayAttr";
  case AttrKind::Range:
    return "::vyra::ZELK::ConstantRangeAttr";
  case AttrKind::Untyped:
    return "::vyra::Attribute";
  }
  return "::vyra::Attribute";
}

std::string valueType(const Attr &a) {
  switch (a.kind) {
  case AttrKind::I32:
    return "unsigned";
  case AttrKind::I16:
    return "unsigned short";
  case AttrKind::Flag:
    return "bool";
  case AttrKind::Enum:
    return std::string(kNs) + "::" + a.enumName;
  default:
    return fieldType(a);
  }
}

// What the value getter of an integer, flag or enumeration field gives while the field is
// absent (an unverified operation, or a field cleared after creation): the default of a
// default-valued attribute, else zero; never a read through the null handle.
std::string absentValue(const Attr &a) {
  bool dflt = a.presence == Presence::Default;
  switch (a.kind) {
  case AttrKind::I32:
    return "static_cast<unsigned>(" + (dflt ? a.defaultValue + "u" : std::string("0u")) + ")";
  case AttrKind::I16:
    return "static_cast<unsigned short>(" + (dflt ? a.defaultValue + "u" : std::string("0u")) + ")";
  case AttrKind::Flag:
    return dflt && a.defaultValue == "true" ? "true" : "false";
  case AttrKind::Enum:
    return dflt ? valueType(a) + "::" + a.defaultValue : valueType(a) + "()";
  default:
    return "{}";
  }
}

// The getter's result type and expression over an attribute handle expression `h`.
std::pair<std::string, std::string> getter(const Attr &a, const std::string &h) {
  std::string orAbsent = " : " + absentValue(a);
  switch (a.kind) {
  case AttrKind::I32:
    return {"unsigned",
            h + " ? static_cast<unsigned>(" + h + ".getValue().getZExtValue())" + orAbsent};
  case AttrKind::I16:
    return {"unsigned short",
            h + " ? static_cast<unsigned short>(" + h + ".getValue().getZExtValue())" + orAbsent};
  case AttrKind::Flag:
    return {"bool", h + " ? ::vyra::KORAX::flagValue(" + h + ", " + quote(a.name) + ")" + orAbsent};
  case AttrKind::Enum:
    return {valueType(a), h + " ? " + h + ".getValue()" + orAbsent};
  case AttrKind::Array:
  case AttrKind::Range: {
    std::string t = fieldType(a);
    return {"std::optional<" + t + ">",
            h + " ? std::optional<" + t + ">(" + h + ") : std::optional<" + t + ">()"};
  }
  case AttrKind::Untyped:
    return {"::vyra::Attribute", h};
  }
  return {"", ""};
}

// An attribute made from a value with a builder `b`.
std::string fromValue(const Attr &a, const std::string &b, const std::string &v) {
  if (a.kind == AttrKind::Enum)
    return fieldType(a) + "::get(" + b + ".getContext(), " + v + ")";
  std::string w = std::to_string(widthOf(a.kind));
  if (a.kind == AttrKind::Flag)
    return b + ".getIntegerAttr(" + b + ".getIntegerType(1), " + v + " ? 1 : 0)";
  return b + ".getIntegerAttr(" + b + ".getIntegerType(" + w + "), static_cast<int64_t>(" + v +
         "))";
}

std::string resultClass(ResultClass c) {
  switch (c) {
  case ResultClass::Type:
    return "::vyra::Type";
  case ResultClass::Integer:
    return "::vyra::IntegerType";
  case ResultClass::Float:
    return "::vyra::FloatType";
  case ResultClass::Vector:
    return "::vyra::VectorType";
  case ResultClass::Struct:
    return "::vyra::ZELK::ZELKStructType";
  case ResultClass::Pointer:
    return "::vyra::ZELK::ZELKPointerType";
  }
  return "::vyra::Type";
}

std::string traitList(const Op &op) {
  std::vector<std::string> t = {"::vyra::OpTrait::ZeroRegions"};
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
  std::string out;
  for (size_t i = 0; i < t.size(); ++i)
    out += (i ? ", " : "") + t[i];
  return out;
}

struct Param {
  std::string type, name;
};

// The typed builder forms: (with a single result type or a range) x (attributes or values).
struct BuilderForm {
  std::vector<Param> params;
  bool singleResult = false; // a `Type` parameter; else a `TypeRange` when `rangeResult`
  bool rangeResult = false;
  bool values = false;
};

std::vector<BuilderForm> builderForms(const Op &op) {
  std::vector<BuilderForm> forms;
  bool anyValue = false;
  for (const Attr &a : op.attrs)
    anyValue |= hasValueForm(a.kind);
  for (int values = 0; values <= (anyValue ? 1 : 0); ++values) {
    for (int range = 0; range <= 1; ++range) {
      BuilderForm f;
      f.values = values;
      if (range) {
        f.rangeResult = true;
        f.params.push_back({"::vyra::TypeRange", "resultTypes"});
      } else if (!op.results.empty()) {
        f.singleResult = true;
        f.params.push_back({"::vyra::Type", op.results[0].name});
      }
      for (const DefItem &d : op.definition) {
        if (!d.isAttr) {
          f.params.push_back({"::vyra::Value", op.operands[d.index].name});
          continue;
        }
        const Attr &a = op.attrs[d.index];
        f.params.push_back({values && hasValueForm(a.kind) ? valueType(a) : fieldType(a), a.name});
      }
      forms.push_back(std::move(f));
    }
  }
  return forms;
}

std::string paramList(const std::vector<Param> &ps) {
  std::string out;
  for (const Param &p : ps)
    out += ", " + p.type + " " + p.name;
  return out;
}
std::string argList(const std::vector<Param> &ps) {
  std::string out;
  for (const Param &p : ps)
    out += ", " + p.name;
  return out;
}

const char *kBuildHead = "::vyra::OpBuilder &opBuilder, ::vyra::OperationState &opState";

std::vector<std::vector<Param>> allBuildSignatures(const Op &op, const std::string &props) {
  std::vector<std::vector<Param>> sigs;
  for (const BuilderForm &f : builderForms(op))
    sigs.push_back(f.params);
  sigs.push_back({{"::vyra::TypeRange", "resultTypes"},
                  {"::vyra::ValueRange", "operands"},
                  {"::zelk::ArrayRef<::vyra::NamedAttribute>", "attributes"}});
  sigs.push_back({{"::vyra::TypeRange", "resultTypes"},
                  {"::vyra::ValueRange", "operands"},
                  {"const " + props + " &", "properties"},
                  {"::zelk::ArrayRef<::vyra::NamedAttribute>", "attributes"}});
  return sigs;
}

class DeclEmitter {
public:
  explicit DeclEmitter(std::ostringstream &os) : os_(os) {}
  void emit(const Op &op);

private:
  std::ostringstream &os_;
};

void DeclEmitter::emit(const Op &op) {
  const std::string &C = op.className;
  std::string base = C + "GenericAdaptorBase";
  std::string props = op.hasAttrs() ? "Properties" : "::vyra::EmptyProperties";
  std::string ctxProps = op.hasAttrs() ? "detail::" + base + "::Properties" : props;
  std::vector<unsigned> order = op.fieldOrder();

  os_ << "// " << C << ": \"" << op.opName << "\"\n";
  os_ << "namespace detail {\n";
  os_ << "class " << base << " {\npublic:\n";
  if (op.hasAttrs()) {
    os_ << "  struct Properties {\n";
    for (unsigned i : order)
      os_ << "    " << fieldType(op.attrs[i]) << " " << op.attrs[i].name << ";\n";
    os_ << "    bool operator==(const Properties &o) const {\n      return ";
    for (size_t k = 0; k < order.size(); ++k)
      os_ << (k ? " && " : "") << op.attrs[order[k]].name << " == o." << op.attrs[order[k]].name;
    os_ << ";\n    }\n";
    os_ << "    bool operator!=(const Properties &o) const { return !(*this == o); }\n";
    os_ << "  };\n";
  } else {
    os_ << "  using Properties = ::vyra::EmptyProperties;\n";
  }
  os_ << "  " << base << "(" << C << " op);\n";
  os_ << "  ::vyra::DictionaryAttr getAttributes() const { return attrs_; }\n";
  os_ << "  const Properties &getProperties() const { return properties_; }\n";
  os_ << "  ::vyra::RegionRange getRegions() const { return regions_; }\n";
  for (const Attr &a : op.attrs) {
    std::string n = capName(a.name);
    auto [rt, expr] = getter(a, "properties_." + a.name);
    os_ << "  " << fieldType(a) << " get" << n << "Attr() const { return properties_." << a.name
        << "; }\n";
    if (a.kind != AttrKind::Untyped)
      os_ << "  " << rt << " get" << n << "() const { return " << expr << "; }\n";
    else
      os_ << "  ::vyra::Attribute get" << n << "() const { return properties_." << a.name
          << "; }\n";
  }
  os_ << "\nprotected:\n";
  os_ << "  ::vyra::DictionaryAttr attrs_;\n";
  os_ << "  std::optional<::vyra::OperationName> opName_;\n";
  os_ << "  Properties properties_;\n";
  os_ << "  ::vyra::RegionRange regions_;\n";
  os_ << "};\n} // namespace detail\n\n";

  // Adaptor.
  os_ << "class " << C << "Adaptor : public detail::" << base << " {\npublic:\n";
  os_ << "  " << C << "Adaptor(" << C << " op);\n";
  os_ << "  ::vyra::ValueRange getOperands() const { return operands_; }\n";
  for (unsigned i = 0; i < op.operands.size(); ++i)
    os_ << "  ::vyra::Value get" << capName(op.operands[i].name) << "() const { return operands_["
        << i << "]; }\n";
  os_ << "  ::zelk::LogicalResult verify(::vyra::Location loc);\n";
  os_ << "\nprivate:\n  ::vyra::ValueRange operands_;\n};\n\n";

  // The class.
  os_ << "class " << C << " : public ::vyra::Op<" << C << ", " << traitList(op) << "> {\n";
  os_ << "public:\n  using Op::Op;\n";
  os_ << "  using Adaptor = " << C << "Adaptor;\n";
  os_ << "  using Properties = " << ctxProps << ";\n";
  os_ << "  static constexpr ::zelk::StringRef getOperationName() { return " << quote(op.opName)
      << "; }\n";
  os_ << "  static ::zelk::ArrayRef<::zelk::StringRef> getAttributeNames();\n";
  os_ << "  static const opmodel::OpDesc &getDescriptor();\n";
  for (unsigned i = 0; i < op.operands.size(); ++i)
    os_ << "  ::vyra::Value get" << capName(op.operands[i].name)
        << "() { return getOperation()->getOperand(" << i << "); }\n";
  // A result declared `as KIND` is given as a value known to be of that type class.
  for (unsigned i = 0; i < op.results.size(); ++i) {
    ResultClass rc = op.results[i].typedAs;
    std::string vt = rc == ResultClass::Type ? std::string("::vyra::Value")
                                             : "::vyra::TypedValue<" + resultClass(rc) + ">";
    os_ << "  " << vt << " get" << capName(op.results[i].name)
        << "() { return getOperation()->getResult(" << i << "); }\n";
  }
  if (op.hasAttrs()) {
    os_ << "  Properties &getProperties() { return "
           "*getOperation()->getPropertiesStorage().as<Properties>(); }\n";
    for (const Attr &a : op.attrs) {
      std::string n = capName(a.name);
      std::string h = "getProperties()." + a.name;
      auto [rt, expr] = getter(a, h);
      os_ << "  " << fieldType(a) << " get" << n << "Attr() { return " << h << "; }\n";
      if (a.kind != AttrKind::Untyped)
        os_ << "  " << rt << " get" << n << "() { return " << expr << "; }\n";
      else
        os_ << "  ::vyra::Attribute get" << n << "() { return " << h << "; }\n";
      os_ << "  void set" << n << "Attr(" << fieldType(a) << " value) { " << h << " = value; }\n";
      if (hasValueForm(a.kind))
        os_ << "  void set" << n << "(" << valueType(a) << " value);\n";
    }
  }
  if (op.argResAttrs) {
    os_ << "  ::vyra::Attribute removeArgAttrsAttr();\n";
    os_ << "  ::vyra::Attribute removeResAttrsAttr();\n";
  }
  if (op.aliasAnalysis) {
    os_ << "  ::zelk::SmallVector<::vyra::Value, 6> getAccessedOperands();\n";
    static const char *const alias[][2] = {
        {"AliasScopes", "alias_scopes"}, {"NoAliasScopes", "noalias_scopes"}, {"TBAATags", "tbaa"}};
    for (const auto &[method, field] : alias) {
      os_ << "  ::vyra::ArrayAttr get" << method << "OrNull() { return getProperties()." << field
          << "; }\n";
      os_ << "  void set" << method << "(::vyra::ArrayAttr value) { getProperties()." << field
          << " = value; }\n";
    }
  }
  if (op.pure || op.hasEffectsInterface)
    os_ << "  void getEffects(::zelk::SmallVectorImpl<::vyra::SideEffects::EffectInstance<"
           "::vyra::MemoryEffects::Effect>> &effects);\n";

  // Builders and their create forms.
  auto declareBuild = [&](const std::vector<Param> &ps) {
    os_ << "  static void build(" << kBuildHead << paramList(ps) << ");\n";
    os_ << "  static " << C << " create(::vyra::OpBuilder &builder, ::vyra::Location location"
        << paramList(ps) << ");\n";
    os_ << "  static " << C << " create(::vyra::ImplicitLocOpBuilder &builder" << paramList(ps)
        << ");\n";
  };
  for (const auto &sig : allBuildSignatures(op, "Properties"))
    declareBuild(sig);
  for (const ExtraBuilder &b : op.builders) {
    os_ << "  static void build(" << kBuildHead << ", " << b.params << ");\n";
    os_ << "  static " << C << " create(::vyra::OpBuilder &builder, ::vyra::Location location, "
        << b.params << ");\n";
    os_ << "  static " << C << " create(::vyra::ImplicitLocOpBuilder &builder, " << b.params
        << ");\n";
  }

  // Hooks.
  os_ << "  static ::zelk::ParseResult parse(::vyra::OpAsmParser &parser, ::vyra::OperationState "
         "&state);\n";
  os_ << "  void print(::vyra::OpAsmPrinter &printer);\n";
  os_ << "  static void printAssembly(::vyra::Operation *op, ::vyra::OpAsmPrinter &printer, "
         "::zelk::StringRef defaultDialect);\n";
  os_ << "  ::zelk::LogicalResult verifyInvariantsImpl();\n";
  os_ << "  ::zelk::LogicalResult verifyInvariants();\n";
  os_ << "  static ::zelk::LogicalResult setPropertiesFromAttr(Properties &props, "
         "::vyra::Attribute "
         "attr, ::zelk::function_ref<::vyra::InFlightDiagnostic()> emitError);\n";
  os_ << "  static ::vyra::Attribute getPropertiesAsAttr(::vyra::VYRAContext *ctx, const "
         "Properties &props);\n";
  os_ << "  static ::zelk::hash_code computePropertiesHash(const Properties &props);\n";
  os_ << "  static std::optional<::vyra::Attribute> getInherentAttr(::vyra::VYRAContext *ctx, "
         "const Properties &props, ::zelk::StringRef name);\n";
  os_ << "  static void setInherentAttr(Properties &props, ::zelk::StringRef name, "
         "::vyra::Attribute value);\n";
  os_ << "  static void populateInherentAttrs(::vyra::VYRAContext *ctx, const Properties &props, "
         "::vyra::NamedAttrList &attrs);\n";
  os_ << "  static ::zelk::LogicalResult verifyInherentAttrs(::vyra::OperationName name, "
         "::vyra::NamedAttrList &attrs, ::zelk::function_ref<::vyra::InFlightDiagnostic()> "
         "emitError);\n";
  if (op.hasDefaults())
    os_ << "  static void populateDefaultProperties(::vyra::OperationName name, Properties "
           "&props);\n";
  if (op.hasAttrs()) {
    os_ << "  static ::zelk::LogicalResult readProperties(::vyra::DialectBytecodeReader &reader, "
           "::vyra::OperationState &state);\n";
    os_ << "  static ::zelk::LogicalResult readProperties(::vyra::DialectBytecodeReader &reader, "
           "Properties &props);\n";
    os_ << "  void writeProperties(::vyra::DialectBytecodeWriter &writer);\n";
  }
  os_ << "};\n\n";
}

// Collects what a family's definitions need besides the descriptors: enumeration kinds, the
// range kind, type parses, implied types and local checks, each written once per family.
struct Helpers {
  std::set<std::string> enums;
  bool range = false;
  std::set<std::string> typeParses; // "full_ZELKPointerType", "stripped_ZELKStructType", ...
  std::map<std::string, std::string> implied; // expression -> function name
  std::map<std::string, std::string> locals;  // predicate body -> function name
};

std::string typeParseFn(const FormatElem &e, Helpers &h) {
  bool stripped = e.kind == FormatElem::Kind::StrippedType;
  switch (e.typeParse) {
  case TypeParse::Any:
    return "nullptr";
  case TypeParse::Integer:
    return "&opmodel::parseIntegerType";
  case TypeParse::Float:
    return "&opmodel::parseFloatType";
  case TypeParse::Vector:
    return "&opmodel::parseVectorType";
  case TypeParse::Function:
    return "&opmodel::parseFunctionType";
  case TypeParse::Pointer:
  case TypeParse::Struct: {
    std::string n = std::string(stripped ? "stripped_" : "full_") +
                    (e.typeParse == TypeParse::Pointer ? "ZELKPointerType" : "ZELKStructType");
    h.typeParses.insert(n);
    return "&parse_" + n;
  }
  }
  return "nullptr";
}

std::string impliedExpr(const std::string &t) {
  auto scalar = [](const std::string &s) -> std::string {
    if (s == "f16")
      return "b.getF16Type()";
    if (s == "bf16")
      return "b.getBF16Type()";
    if (s == "f32")
      return "b.getF32Type()";
    if (s == "f64")
      return "b.getF64Type()";
    return "b.getIntegerType(" + s.substr(1) + ")";
  };
  if (t.rfind("vector<", 0) == 0) {
    size_t x = t.find('x');
    std::string n = t.substr(7, x - 7), elem = t.substr(x + 1, t.size() - x - 2);
    return "::vyra::VectorType::get({" + n + "}, " + scalar(elem) + ")";
  }
  if (t.rfind("ptr<", 0) == 0)
    return "::vyra::ZELK::ZELKPointerType::get(b.getContext(), " + t.substr(4, t.size() - 5) + ")";
  return scalar(t);
}

std::string identOf(const std::string &t) {
  std::string out;
  for (char c : t)
    out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

class DefEmitter {
public:
  DefEmitter(std::ostringstream &os, Helpers &h) : os_(os), h_(h) {}
  void emitDescriptor(const Op &op);
  void emitMembers(const Op &op);

private:
  std::string valueCheck(const TypeConstraint &c);
  std::string valueTest(const TypeConstraint &c);
  void formatElems(const Op &op, const std::vector<FormatElem> &elems,
                   std::vector<std::string> &out, std::ostringstream &values,
                   unsigned &valueArrays);

  std::ostringstream &os_;
  Helpers &h_;
};

std::string DefEmitter::valueCheck(const TypeConstraint &c) {
  if (c.kind == TypeConstraint::Kind::Shared)
    return "{opmodel::ValueCheck::Kind::Shared, &__vyra_bex_local_type_constraint_KORAXOps" +
           std::to_string(c.number) + ", " + valueTest(c) + ", {}}";
  return std::string("{opmodel::ValueCheck::Kind::") +
         (c.kind == TypeConstraint::Kind::LocalSignless ? "LocalSignless" : "LocalPointer") +
         ", nullptr, " + valueTest(c) + ", " + quote(c.summary) + "}";
}

// The test of a type constraint: the shared constraint's, or a local function (one per body).
std::string DefEmitter::valueTest(const TypeConstraint &c) {
  if (c.kind == TypeConstraint::Kind::Shared)
    return "&typeConstraintHolds<" + std::to_string(c.number) + ">";
  std::string body;
  if (c.kind == TypeConstraint::Kind::LocalSignless)
    body = "return t.isSignlessInteger(" + std::to_string(c.param) + ");";
  else
    body = "auto p = ::vyra::dyn_cast<::vyra::ZELK::ZELKPointerType>(t); return p && "
           "p.getAddressSpace() == " +
           std::to_string(c.param) + "u;";
  auto it = h_.locals.find(body);
  std::string fn;
  if (it == h_.locals.end()) {
    fn = "localCheck" + std::to_string(h_.locals.size());
    h_.locals[body] = fn;
  } else {
    fn = it->second;
  }
  return "&" + fn;
}

void DefEmitter::formatElems(const Op &op, const std::vector<FormatElem> &elems,
                             std::vector<std::string> &out, std::ostringstream &values,
                             unsigned &valueArrays) {
  const std::string &C = op.className;
  using K = FormatElem::Kind;
  auto kind = [](K k) -> std::string {
    static const char *names[] = {"Operand", "Attr",           "CachePolicy", "Punct",
                                  "Keyword", "AttrDict",       "Type",        "StrippedType",
                                  "Implied", "FunctionalType", "OperandList", "OptionalGroup"};
    return std::string("opmodel::FormatElem::Kind::") + names[static_cast<int>(k)];
  };
  for (const FormatElem &e : elems) {
    // {kind, index, count, text, parseType, implied, values, numValues}
    std::string index = "0", count = "0", text = "{}", parse = "nullptr", implied = "nullptr",
                vals = "nullptr", nvals = "0";
    switch (e.kind) {
    case K::Operand:
      index = std::to_string(e.index);
      break;
    case K::Attr:
    case K::CachePolicy: {
      std::vector<unsigned> order = op.fieldOrder();
      for (unsigned f = 0; f < order.size(); ++f)
        if (order[f] == e.index)
          index = std::to_string(f);
      break;
    }
    case K::Punct:
    case K::Keyword:
      text = quote(e.text);
      break;
    case K::Type:
    case K::StrippedType:
    case K::Implied: {
      std::string arr = C + "_values" + std::to_string(valueArrays++);
      values << "const opmodel::ValueRef " << arr << "[] = {";
      for (size_t v = 0; v < e.values.size(); ++v)
        values << (v ? ", " : "") << "{" << (e.values[v].first ? "true" : "false") << ", "
               << e.values[v].second << "}";
      values << "};\n";
      vals = arr;
      nvals = std::to_string(e.values.size());
      if (e.kind == K::Implied) {
        auto it = h_.implied.find(e.text);
        if (it == h_.implied.end())
          it = h_.implied.emplace(e.text, "implied_" + identOf(e.text)).first;
        implied = "&" + it->second;
      } else {
        parse = typeParseFn(e, h_);
      }
      break;
    }
    case K::OptionalGroup: {
      std::vector<unsigned> order = op.fieldOrder();
      for (unsigned f = 0; f < order.size(); ++f)
        if (order[f] == e.index)
          index = std::to_string(f);
      count = std::to_string(e.children.size());
      break;
    }
    default:
      break;
    }
    out.push_back("{" + kind(e.kind) + ", " + index + ", " + count + ", " + text + ", " + parse +
                  ", " + implied + ", " + vals + ", " + nvals + "}");
    if (e.kind == K::OptionalGroup)
      formatElems(op, e.children, out, values, valueArrays);
  }
}

void DefEmitter::emitDescriptor(const Op &op) {
  const std::string &C = op.className;
  std::vector<unsigned> order = op.fieldOrder();
  std::vector<unsigned> position(op.attrs.size());
  for (unsigned f = 0; f < order.size(); ++f)
    position[order[f]] = f;

  os_ << "// " << C << ": descriptor\n";
  if (op.hasAttrs()) {
    os_ << "::vyra::Attribute &" << C << "_field(void *p, unsigned i) {\n";
    os_ << "  auto &r = *static_cast<" << C << "::Properties *>(p);\n  switch (i) {\n";
    for (unsigned f = 0; f < order.size(); ++f)
      os_ << "  case " << f << ":\n    return r." << op.attrs[order[f]].name << ";\n";
    os_ << "  }\n  return r." << op.attrs[order[0]].name << ";\n}\n";
    // The runtime reads a field in place: the record is the handles in field order.
    os_ << "static_assert(sizeof(" << C << "::Properties) == " << order.size()
        << " * sizeof(::vyra::Attribute), \"the record holds the field handles only\");\n";
    os_ << "void *" << C << "_stateProperties(::vyra::OperationState &s) { return "
        << "&s.getOrAddProperties<" << C << "::Properties>(); }\n";
    for (unsigned f = 0; f < order.size(); ++f) {
      const Attr &a = op.attrs[order[f]];
      if (a.presence != Presence::Default)
        continue;
      os_ << "::vyra::Attribute " << C << "_default_" << a.name
          << "(::vyra::VYRAContext *ctx) {\n  ::vyra::Builder b(ctx);\n  (void)b;\n  return ";
      if (a.kind == AttrKind::Enum)
        os_ << fieldType(a) << "::get(ctx, " << kNs << "::" << a.enumName << "::" << a.defaultValue
            << ")";
      else if (a.kind == AttrKind::Untyped)
        os_ << "b.getI32IntegerAttr(static_cast<int32_t>(" << a.defaultValue << "u))";
      else if (a.kind == AttrKind::Flag)
        os_ << "b.getIntegerAttr(b.getIntegerType(1), " << (a.defaultValue == "true" ? 1 : 0)
            << ")";
      else
        os_ << "b.getIntegerAttr(b.getIntegerType(" << widthOf(a.kind) << "), " << a.defaultValue
            << ")";
      os_ << ";\n}\n";
    }
    os_ << "const opmodel::FieldDesc " << C << "_fields[] = {\n";
    for (unsigned f = 0; f < order.size(); ++f) {
      const Attr &a = op.attrs[order[f]];
      std::string kindRef;
      switch (a.kind) {
      case AttrKind::I32:
      case AttrKind::I16:
      case AttrKind::Flag:
        kindRef = "&opmodel::kIntegerAttrKind";
        break;
      case AttrKind::Array:
        kindRef = "&opmodel::kArrayAttrKind";
        break;
      case AttrKind::Untyped:
        kindRef = "&opmodel::kUntypedKind";
        break;
      case AttrKind::Enum:
        h_.enums.insert(a.enumName);
        kindRef = "&kind_" + a.enumName + "Attr";
        break;
      case AttrKind::Range:
        h_.range = true;
        kindRef = "&kind_ConstantRangeAttr";
        break;
      }
      const char *presence = a.presence == Presence::Required   ? "Required"
                             : a.presence == Presence::Optional ? "Optional"
                                                                : "Default";
      os_ << "    {" << quote(a.name) << ", " << kindRef << ", opmodel::Presence::" << presence
          << ", " << widthOf(a.kind) << ", &__vyra_bex_local_attr_constraint_KORAXOps"
          << a.constraint << ", &attrConstraintHolds<" << a.constraint << ">, "
          << (a.presence == Presence::Default ? "&" + C + "_default_" + a.name : "nullptr")
          << "},\n";
    }
    os_ << "};\n";
    os_ << "const unsigned " << C << "_definitionOrder[] = {";
    bool first = true;
    for (const DefItem &d : op.definition)
      if (d.isAttr) {
        os_ << (first ? "" : ", ") << position[d.index];
        first = false;
      }
    os_ << "};\n";
    os_ << "const opmodel::FieldTest " << C << "_fieldTests[] = {";
    first = true;
    for (const DefItem &d : op.definition)
      if (d.isAttr) {
        os_ << (first ? "" : ", ") << "{" << position[d.index] << ", &attrConstraintHolds<"
            << op.attrs[d.index].constraint << ">}";
        first = false;
      }
    os_ << "};\n";
    // A bit per required field, in field order.
    os_ << "static_assert(" << order.size() << " <= 64, \"a bit per field\");\n";
  }
  if (!op.operands.empty() || !op.results.empty()) {
    os_ << "bool (*const " << C << "_valueTests[])(::vyra::Type) = {";
    bool first = true;
    for (const Operand &o : op.operands) {
      os_ << (first ? "" : ", ") << valueTest(o.constraint);
      first = false;
    }
    for (const Result &r : op.results) {
      os_ << (first ? "" : ", ") << valueTest(r.constraint);
      first = false;
    }
    os_ << "};\n";
  }
  if (!op.operands.empty()) {
    os_ << "const opmodel::ValueCheck " << C << "_operands[] = {\n";
    for (const Operand &o : op.operands)
      os_ << "    " << valueCheck(o.constraint) << ",\n";
    os_ << "};\n";
  }
  if (!op.results.empty()) {
    os_ << "const opmodel::ValueCheck " << C << "_results[] = {\n";
    for (const Result &r : op.results)
      os_ << "    " << valueCheck(r.constraint) << ",\n";
    os_ << "};\n";
  }
  for (size_t s = 0; s < op.sameType.size(); ++s) {
    os_ << "const opmodel::ValueRef " << C << "_sameType" << s << "[] = {";
    for (size_t v = 0; v < op.sameType[s].size(); ++v) {
      int o = op.findOperand(op.sameType[s][v]);
      os_ << (v ? ", " : "") << "{" << (o < 0 ? "true" : "false") << ", "
          << (o < 0 ? op.findResult(op.sameType[s][v]) : o) << "}";
    }
    os_ << "};\n";
  }
  if (!op.sameType.empty()) {
    os_ << "const opmodel::SameTypeDesc " << C << "_sameType[] = {\n";
    for (size_t s = 0; s < op.sameType.size(); ++s) {
      std::string names;
      for (size_t v = 0; v < op.sameType[s].size(); ++v)
        names += (v ? ", " : "") + op.sameType[s][v];
      os_ << "    {" << quote(names) << ", " << C << "_sameType" << s << ", "
          << op.sameType[s].size() << "},\n";
    }
    os_ << "};\n";
  }
  if (!op.effects.empty()) {
    os_ << "const opmodel::EffectDesc " << C << "_effects[] = {";
    for (size_t e = 0; e < op.effects.size(); ++e)
      os_ << (e ? ", " : "") << "{" << (op.effects[e].write ? "true" : "false") << ", "
          << op.effects[e].operand << "}";
    os_ << "};\n";
  }
  std::vector<std::string> elems;
  std::ostringstream values;
  unsigned valueArrays = 0;
  formatElems(op, op.format, elems, values, valueArrays);
  os_ << values.str();
  os_ << "const opmodel::FormatElem " << C << "_format[] = {\n";
  for (const std::string &e : elems)
    os_ << "    " << e << ",\n";
  os_ << "};\n";
  auto arr = [&](bool present, const std::string &name, size_t n) {
    return present ? C + name + ", " + std::to_string(n) : std::string("nullptr, 0");
  };
  uint64_t required = 0;
  for (unsigned f = 0; f < order.size(); ++f)
    if (op.attrs[order[f]].presence == Presence::Required)
      required |= uint64_t(1) << f;
  auto ptr = [&](bool present, const std::string &name) {
    return present ? C + name : std::string("nullptr");
  };
  os_ << "const opmodel::OpDesc " << C << "_desc = {\n";
  os_ << "    " << op.attrs.size() << ", " << op.operands.size() << ", " << op.results.size()
      << ", " << op.sameType.size() << ", " << required << "ull, "
      << ptr(op.hasAttrs(), "_fieldTests") << ", "
      << ptr(!op.operands.empty() || !op.results.empty(), "_valueTests") << ",\n";
  os_ << "    " << quote(op.opName) << ",\n";
  os_ << "    " << ptr(op.hasAttrs(), "_fields") << ", "
      << (op.hasAttrs() ? C + "_definitionOrder" : "nullptr") << ",\n";
  os_ << "    " << (op.hasAttrs() ? "&" + C + "_field" : "nullptr") << ", "
      << (op.hasAttrs() ? "&" + C + "_stateProperties" : "nullptr") << ",\n";
  os_ << "    " << ptr(!op.operands.empty(), "_operands") << ", "
      << ptr(!op.results.empty(), "_results") << ",\n";
  os_ << "    " << ptr(!op.sameType.empty(), "_sameType") << ", "
      << arr(!op.effects.empty(), "_effects", op.effects.size()) << ",\n";
  os_ << "    " << C << "_format, " << elems.size() << "};\n\n";
}

void DefEmitter::emitMembers(const Op &op) {
  const std::string &C = op.className;
  std::string base = "detail::" + C + "GenericAdaptorBase";
  std::string P = C + "::Properties";
  std::string D = C + "_desc";
  bool attrs = op.hasAttrs();
  os_ << "// " << C << ": members\n";
  os_ << base << "::" << C << "GenericAdaptorBase(" << C
      << " op)\n    : attrs_(op->getAttrDictionary()), "
      << "opName_(op->getName())" << (attrs ? ", properties_(op.getProperties())" : "")
      << ", regions_(op->getRegions()) {}\n";
  os_ << C << "Adaptor::" << C << "Adaptor(" << C << " op) : " << C
      << "GenericAdaptorBase(op), operands_(op->getOperands()) {}\n";
  os_ << "::zelk::LogicalResult " << C << "Adaptor::verify(::vyra::Location loc) {\n";
  if (attrs)
    os_ << "  return opmodel::verifyAdaptor(" << D << ", &properties_, loc);\n}\n";
  else
    os_ << "  (void)loc;\n  return ::zelk::success();\n}\n";
  os_ << "::zelk::ArrayRef<::zelk::StringRef> " << C << "::getAttributeNames() {\n";
  if (attrs) {
    os_ << "  static const ::zelk::StringRef names[] = {";
    std::vector<unsigned> order = op.fieldOrder();
    for (size_t f = 0; f < order.size(); ++f)
      os_ << (f ? ", " : "") << quote(op.attrs[order[f]].name);
    os_ << "};\n  return names;\n}\n";
  } else {
    os_ << "  return {};\n}\n";
  }
  os_ << "const opmodel::OpDesc &" << C << "::getDescriptor() { return " << D << "; }\n";

  for (const Attr &a : op.attrs)
    if (hasValueForm(a.kind)) {
      os_ << "void " << C << "::set" << capName(a.name) << "(" << valueType(a) << " value) {\n"
          << "  ::vyra::Builder b(getContext());\n  getProperties()." << a.name << " = "
          << fromValue(a, "b", "value") << ";\n}\n";
    }
  if (op.argResAttrs)
    for (const char *n : {"arg_attrs", "res_attrs"})
      os_ << "::vyra::Attribute " << C << "::remove" << capName(n) << "Attr() {\n"
          << "  ::vyra::Attribute old = getProperties()." << n << ";\n  getProperties()." << n
          << " = {};\n  return old;\n}\n";
  if (op.aliasAnalysis) {
    os_ << "::zelk::SmallVector<::vyra::Value, 6> " << C << "::getAccessedOperands() {\n"
        << "  ::zelk::SmallVector<::vyra::Value, 6> values;\n";
    for (unsigned i : op.accessed)
      os_ << "  values.push_back(getOperation()->getOperand(" << i << "));\n";
    os_ << "  return values;\n}\n";
  }
  if (op.pure || op.hasEffectsInterface)
    os_ << "void " << C
        << "::getEffects(::zelk::SmallVectorImpl<::vyra::SideEffects::EffectInstance<::vyra::"
           "MemoryEffects::Effect>> &effects) {\n  opmodel::getEffects("
        << D << ", getOperation(), effects);\n}\n";

  // Builders.
  auto defineCreates = [&](const std::string &params, const std::string &args) {
    os_ << C << " " << C << "::create(::vyra::OpBuilder &builder, ::vyra::Location location"
        << params << ") {\n  return opmodel::createOp<" << C << ">(builder, location" << args
        << ");\n}\n";
    os_ << C << " " << C << "::create(::vyra::ImplicitLocOpBuilder &builder" << params
        << ") {\n  return create(builder, builder.getLoc()" << args << ");\n}\n";
  };
  for (const BuilderForm &f : builderForms(op)) {
    os_ << "void " << C << "::build(" << kBuildHead << paramList(f.params) << ") {\n";
    os_ << "  (void)opBuilder;\n  (void)opState;\n";
    for (const DefItem &d : op.definition)
      if (!d.isAttr)
        os_ << "  opState.addOperand(" << op.operands[d.index].name << ");\n";
    for (const DefItem &d : op.definition) {
      if (!d.isAttr)
        continue;
      const Attr &a = op.attrs[d.index];
      std::string store = "opState.getOrAddProperties<Properties>()." + a.name + " = ";
      if (f.values && hasValueForm(a.kind))
        os_ << "  " << store << fromValue(a, "opBuilder", a.name) << ";\n";
      else if (a.presence == Presence::Required)
        os_ << "  " << store << a.name << ";\n";
      else
        os_ << "  if (" << a.name << ")\n    " << store << a.name << ";\n";
    }
    if (f.singleResult)
      os_ << "  opState.addType(" << op.results[0].name << ");\n";
    if (f.rangeResult)
      os_ << "  opState.addTypes(resultTypes);\n";
    os_ << "}\n";
    defineCreates(paramList(f.params), argList(f.params));
  }
  std::string pref = attrs ? P : "::vyra::EmptyProperties";
  os_ << "void " << C << "::build(" << kBuildHead
      << ", ::vyra::TypeRange resultTypes, ::vyra::ValueRange operands, "
         "::zelk::ArrayRef<::vyra::NamedAttribute> attributes) {\n"
      << "  (void)opBuilder;\n  opState.addOperands(operands);\n"
      << "  opState.addAttributes(attributes);\n  opState.addTypes(resultTypes);\n";
  if (attrs)
    os_ << "  if (!attributes.empty())\n    opmodel::convertBuilderAttributes(" << D
        << ", opState);\n";
  os_ << "}\n";
  defineCreates(", ::vyra::TypeRange resultTypes, ::vyra::ValueRange operands, "
                "::zelk::ArrayRef<::vyra::NamedAttribute> attributes",
                ", resultTypes, operands, attributes");
  os_ << "void " << C << "::build(" << kBuildHead
      << ", ::vyra::TypeRange resultTypes, ::vyra::ValueRange operands, const " << pref
      << " &properties, ::zelk::ArrayRef<::vyra::NamedAttribute> attributes) {\n"
      << "  (void)opBuilder;\n  opState.addOperands(operands);\n"
      << "  opState.useProperties(const_cast<" << pref << " &>(properties));\n"
      << "  opState.addAttributes(attributes);\n  opState.addTypes(resultTypes);\n}\n";
  defineCreates(", ::vyra::TypeRange resultTypes, ::vyra::ValueRange operands, const " + pref +
                    " &properties, ::zelk::ArrayRef<::vyra::NamedAttribute> attributes",
                ", resultTypes, operands, properties, attributes");
  for (const ExtraBuilder &b : op.builders) {
    std::string args;
    for (const std::string &n : b.paramNames)
      args += ", " + n;
    defineCreates(", " + b.params, args);
  }

  // Hooks.
  os_ << "::zelk::ParseResult " << C
      << "::parse(::vyra::OpAsmParser &parser, ::vyra::OperationState &state) {\n  return "
         "opmodel::parse("
      << D << ", parser, state);\n}\n";
  os_ << "void " << C << "::print(::vyra::OpAsmPrinter &printer) {\n  opmodel::print(" << D
      << ", getOperation(), printer);\n}\n";
  os_ << "void " << C << "::printAssembly(::vyra::Operation *op, ::vyra::OpAsmPrinter &printer, "
      << "::zelk::StringRef defaultDialect) {\n  opmodel::printAssembly(" << D
      << ", op, printer, defaultDialect);\n}\n";
  os_ << "::zelk::LogicalResult " << C << "::verifyInvariantsImpl() {\n  return "
      << "opmodel::verifyInvariants(" << D << ", getOperation());\n}\n";
  os_ << "::zelk::LogicalResult " << C
      << "::verifyInvariants() { return verifyInvariantsImpl(); }\n";
  std::string errFn = "::zelk::function_ref<::vyra::InFlightDiagnostic()> emitError";
  if (attrs) {
    os_ << "::zelk::LogicalResult " << C << "::setPropertiesFromAttr(Properties &props, "
        << "::vyra::Attribute attr, " << errFn << ") {\n  return opmodel::setPropertiesFromAttr("
        << D << ", &props, attr, emitError);\n}\n";
    os_ << "::vyra::Attribute " << C << "::getPropertiesAsAttr(::vyra::VYRAContext *ctx, const "
        << "Properties &props) {\n  return opmodel::getPropertiesAsAttr(" << D
        << ", ctx, &props);\n}\n";
    os_ << "::zelk::hash_code " << C << "::computePropertiesHash(const Properties &props) {\n"
        << "  return opmodel::computePropertiesHash(" << D << ", &props);\n}\n";
    os_ << "std::optional<::vyra::Attribute> " << C << "::getInherentAttr(::vyra::VYRAContext *, "
        << "const Properties &props, ::zelk::StringRef name) {\n  return "
        << "opmodel::getInherentAttr(" << D << ", &props, name);\n}\n";
    os_ << "void " << C << "::setInherentAttr(Properties &props, ::zelk::StringRef name, "
        << "::vyra::Attribute value) {\n  opmodel::setInherentAttr(" << D
        << ", &props, name, value);\n}\n";
    os_ << "void " << C << "::populateInherentAttrs(::vyra::VYRAContext *ctx, const Properties "
        << "&props, ::vyra::NamedAttrList &attrs) {\n  opmodel::populateInherentAttrs(" << D
        << ", ctx, &props, attrs);\n}\n";
    os_ << "::zelk::LogicalResult " << C << "::verifyInherentAttrs(::vyra::OperationName name, "
        << "::vyra::NamedAttrList &attrs, " << errFn << ") {\n  return "
        << "opmodel::verifyInherentAttrs(" << D << ", name, attrs, emitError);\n}\n";
    if (op.hasDefaults())
      os_ << "void " << C << "::populateDefaultProperties(::vyra::OperationName name, "
          << "Properties &props) {\n  opmodel::populateDefaultProperties(" << D
          << ", name.getContext(), &props);\n}\n";
    os_ << "::zelk::LogicalResult " << C << "::readProperties(::vyra::DialectBytecodeReader "
        << "&reader, ::vyra::OperationState &state) {\n  return opmodel::readProperties(" << D
        << ", reader, state);\n}\n";
    os_ << "::zelk::LogicalResult " << C << "::readProperties(::vyra::DialectBytecodeReader "
        << "&reader, Properties &props) {\n  return opmodel::readProperties(" << D
        << ", reader, &props);\n}\n";
    os_ << "void " << C << "::writeProperties(::vyra::DialectBytecodeWriter &writer) {\n"
        << "  opmodel::writeProperties(" << D << ", &getProperties(), writer);\n}\n";
  } else {
    os_ << "::zelk::LogicalResult " << C << "::setPropertiesFromAttr(Properties &, "
        << "::vyra::Attribute attr, " << errFn
        << ") {\n  return opmodel::setEmptyPropertiesFromAttr(attr, emitError);\n}\n";
    os_ << "::vyra::Attribute " << C << "::getPropertiesAsAttr(::vyra::VYRAContext *, const "
        << "Properties &) { return {}; }\n";
    os_ << "::zelk::hash_code " << C << "::computePropertiesHash(const Properties &) {\n"
        << "  return opmodel::computeEmptyPropertiesHash();\n}\n";
    os_ << "std::optional<::vyra::Attribute> " << C << "::getInherentAttr(::vyra::VYRAContext *, "
        << "const Properties &, ::zelk::StringRef) { return std::nullopt; }\n";
    os_ << "void " << C << "::setInherentAttr(Properties &, ::zelk::StringRef, ::vyra::Attribute) "
        << "{}\n";
    os_ << "void " << C << "::populateInherentAttrs(::vyra::VYRAContext *, const Properties &, "
        << "::vyra::NamedAttrList &) {}\n";
    os_ << "::zelk::LogicalResult " << C << "::verifyInherentAttrs(::vyra::OperationName, "
        << "::vyra::NamedAttrList &, ::zelk::function_ref<::vyra::InFlightDiagnostic()>) {\n"
        << "  return ::zelk::success();\n}\n";
  }
  os_ << "\n";
}

void emitHelpers(std::ostringstream &os, const Helpers &h) {
  for (const std::string &e : h.enums) {
    std::string A = std::string(kNs) + "::" + e + "Attr";
    os << "bool isKind_" << e << "Attr(::vyra::Attribute a) { return ::vyra::isa<" << A
       << ">(a); }\n";
    os << "::zelk::ParseResult parse_" << e
       << "Attr(::vyra::AsmParser &p, ::vyra::Attribute &a) {\n"
       << "  " << A << " r;\n  if (p.parseCustomAttributeWithFallback(r))\n    return "
       << "::zelk::failure();\n  a = r;\n  return ::zelk::success();\n}\n";
    os << "const opmodel::AttrKind kind_" << e << "Attr{&isKind_" << e
       << "Attr, ::zelk::getTypeName<" << A << ">(), &parse_" << e << "Attr};\n";
  }
  if (h.range) {
    const char *A = "::vyra::ZELK::ConstantRangeAttr";
    os << "bool isKind_ConstantRangeAttr(::vyra::Attribute a) { return ::vyra::isa<" << A
       << ">(a); }\n";
    os << "::zelk::ParseResult parse_ConstantRangeAttr(::vyra::AsmParser &p, ::vyra::Attribute &a) "
          "{\n  "
       << A << " r;\n  if (p.parseCustomAttributeWithFallback(r))\n    return ::zelk::failure();\n"
       << "  a = r;\n  return ::zelk::success();\n}\n";
    os << "const opmodel::AttrKind kind_ConstantRangeAttr{&isKind_ConstantRangeAttr, "
          "::zelk::getTypeName<"
       << A << ">(), &parse_ConstantRangeAttr};\n";
  }
  for (const std::string &n : h.typeParses) {
    bool stripped = n.rfind("stripped_", 0) == 0;
    std::string T = "::vyra::ZELK::" + n.substr(n.find('_') + 1);
    os << "::zelk::ParseResult parse_" << n << "(::vyra::AsmParser &p, ::vyra::Type &t) {\n  " << T
       << " r;\n  if (p." << (stripped ? "parseCustomTypeWithFallback" : "parseType")
       << "(r))\n    return ::zelk::failure();\n  t = r;\n  return ::zelk::success();\n}\n";
  }
  for (const auto &[expr, fn] : h.implied)
    os << "::vyra::Type " << fn << "(::vyra::Builder &b) { return " << impliedExpr(expr) << "; }\n";
  for (const auto &[body, fn] : h.locals)
    os << "bool " << fn << "(::vyra::Type t) { " << body << " }\n";
  os << "\n";
}

} // namespace

std::string emitDeclarations(const Family &family) {
  std::ostringstream os;
  os << "// Generated by korax-opgen from " << family.name
     << ".ops: the declarations of the operation classes of the family. Do not edit.\n\n";
  os << "namespace vyra::KORAX {\nnamespace opmodel {\nstruct OpDesc;\n}\n";
  for (const Op &op : family.ops)
    os << "class " << op.className << ";\n";
  os << "\n";
  DeclEmitter d(os);
  for (const Op &op : family.ops)
    d.emit(op);
  os << "} // namespace vyra::KORAX\n\n";
  for (const Op &op : family.ops) {
    os << "VYRA_DECLARE_EXPLICIT_TYPE_ID(vyra::KORAX::" << op.className << ")\n";
    if (op.hasAttrs())
      os << "VYRA_DECLARE_EXPLICIT_TYPE_ID(vyra::KORAX::detail::" << op.className
         << "GenericAdaptorBase::Properties)\n";
  }
  return os.str();
}

std::string emitDefinitions(const Family &family) {
  std::ostringstream body, helpers;
  Helpers h;
  DefEmitter d(body, h);
  body << "namespace {\n";
  for (const Op &op : family.ops)
    d.emitDescriptor(op);
  body << "} // namespace\n\n";
  for (const Op &op : family.ops)
    d.emitMembers(op);
  emitHelpers(helpers, h);

  std::ostringstream os;
  os << "// Generated by korax-opgen from " << family.name
     << ".ops: the descriptors and members of the operation classes of the family. Do not "
        "edit.\n\n";
  for (const Op &op : family.ops) {
    os << "VYRA_DEFINE_EXPLICIT_TYPE_ID(vyra::KORAX::" << op.className << ")\n";
    if (op.hasAttrs())
      os << "VYRA_DEFINE_EXPLICIT_TYPE_ID(vyra::KORAX::detail::" << op.className
         << "GenericAdaptorBase::Properties)\n";
  }
  os << "\nnamespace vyra::KORAX {\nnamespace {\n" << helpers.str() << "} // namespace\n\n";
  os << body.str();
  os << "} // namespace vyra::KORAX\n";
  return os.str();
}

} // namespace opgen

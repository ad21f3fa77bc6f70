// The out-of-line members of a generated class, each described once: the declarations in the
// class and the definitions in the family's source are both written from these descriptions.
#include "ClassMembers.h"

#include <optional>

namespace opgen {

namespace {

// One hook of the model: its signature, and its body with and without inherent attributes (an
// absent `bodyWithoutAttrs` is the same body). Parameters are separated by ", " and end with
// their names; "$desc" in a body stands for the class's descriptor. Statements are separated by
// newlines.
struct Hook {
  // Only hookMembers and interfaceMembers test this, through applies; fromHook turns whatever row
  // it is given into a member.
  When when;
  bool isStatic;
  const char *ret;
  const char *name;
  const char *params;
  const char *body;
  // Null and "" mean different things here: null falls back to `body`, while "" is a body of its
  // own with no statements, as setInherentAttr has for a class without attributes.
  const char *bodyWithoutAttrs = nullptr;
};

// hookMembers returns the members in the order of these rows. Parameter names in the third text
// must match those the bodies use, since parseParams and the bodies are never checked against each
// other here.
const Hook kHooks[] = {
    {When::Always, true, "::zelk::ParseResult", "parse",
     "::vyra::OpAsmParser &parser, ::vyra::OperationState &state",
     "return opmodel::parse($desc, parser, state);"},
    {When::Always, false, "void", "print", "::vyra::OpAsmPrinter &printer",
     "opmodel::print($desc, getOperation(), printer);"},
    {When::Always, true, "void", "printAssembly",
     "::vyra::Operation *op, ::vyra::OpAsmPrinter &printer, ::zelk::StringRef defaultDialect",
     "opmodel::printAssembly($desc, op, printer, defaultDialect);"},
    {When::Always, false, "::zelk::LogicalResult", "verifyInvariantsImpl", "",
     "return opmodel::verifyInvariants($desc, getOperation());"},
    {When::Always, false, "::zelk::LogicalResult", "verifyInvariants", "",
     "return verifyInvariantsImpl();"},
    {When::Always, true, "::zelk::LogicalResult", "setPropertiesFromAttr",
     "Properties &props, ::vyra::Attribute attr, "
     "::zelk::function_ref<::vyra::InFlightDiagnostic()> emitError",
     "return opmodel::setPropertiesFromAttr($desc, &props, attr, emitError);",
     "return opmodel::setEmptyPropertiesFromAttr(attr, emitError);"},
    {When::Always, true, "::vyra::Attribute", "getPropertiesAsAttr",
     "::vyra::VYRAContext *ctx, const Properties &props",
     "return opmodel::getPropertiesAsAttr($desc, ctx, &props);", "return {};"},
    {When::Always, true, "::zelk::hash_code", "computePropertiesHash", "const Properties &props",
     "return opmodel::computePropertiesHash($desc, &props);",
     "return opmodel::computeEmptyPropertiesHash();"},
    {When::Always, true, "std::optional<::vyra::Attribute>", "getInherentAttr",
     "::vyra::VYRAContext *ctx, const Properties &props, ::zelk::StringRef name",
     "return opmodel::getInherentAttr($desc, &props, name);", "return std::nullopt;"},
    {When::Always, true, "void", "setInherentAttr",
     "Properties &props, ::zelk::StringRef name, ::vyra::Attribute value",
     "opmodel::setInherentAttr($desc, &props, name, value);", ""},
    {When::Always, true, "void", "populateInherentAttrs",
     "::vyra::VYRAContext *ctx, const Properties &props, ::vyra::NamedAttrList &attrs",
     "opmodel::populateInherentAttrs($desc, ctx, &props, attrs);", ""},
    {When::Always, true, "::zelk::LogicalResult", "verifyInherentAttrs",
     "::vyra::OperationName name, ::vyra::NamedAttrList &attrs, "
     "::zelk::function_ref<::vyra::InFlightDiagnostic()> emitError",
     "return opmodel::verifyInherentAttrs($desc, name, attrs, emitError);",
     "return ::zelk::success();"},
    {When::WithDefaults, true, "void", "populateDefaultProperties",
     "::vyra::OperationName name, Properties &props",
     "opmodel::populateDefaultProperties($desc, name.getContext(), &props);"},
    {When::WithAttrs, true, "::zelk::LogicalResult", "readProperties",
     "::vyra::DialectBytecodeReader &reader, ::vyra::OperationState &state",
     "return opmodel::readProperties($desc, reader, state);"},
    {When::WithAttrs, true, "::zelk::LogicalResult", "readPropertiesRecord",
     "::vyra::DialectBytecodeReader &reader, Properties &props",
     "return opmodel::readProperties($desc, reader, &props);"},
    {When::WithAttrs, false, "void", "writeProperties", "::vyra::DialectBytecodeWriter &writer",
     "opmodel::writeProperties($desc, &getProperties(), writer);"},
};

// The interfaces' members whose bodies do not depend on the class.
const Hook kInterfaceHooks[] = {
    {When::WithArgRes, false, "::vyra::Attribute", "removeArgAttrsAttr", "",
     "::vyra::Attribute old = getProperties().arg_attrs;\n"
     "getProperties().arg_attrs = {};\n"
     "return old;"},
    {When::WithArgRes, false, "::vyra::Attribute", "removeResAttrsAttr", "",
     "::vyra::Attribute old = getProperties().res_attrs;\n"
     "getProperties().res_attrs = {};\n"
     "return old;"},
    {When::WithEffects, false, "void", "getEffects",
     "::zelk::SmallVectorImpl<::vyra::SideEffects::EffectInstance<"
     "::vyra::MemoryEffects::Effect>> &effects",
     "opmodel::getEffects($desc, getOperation(), effects);"},
};

// Splits a hook's parameter text at its top-level commas, then each piece into type and name.
// "Properties &props, ::vyra::Attribute attr" gives {"Properties &", "props"} and
// {"::vyra::Attribute", "attr"}.
std::vector<Param> parseParams(const std::string &text) {
  std::vector<Param> out;
  size_t start = 0;
  int depth = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // One step past the end counts as a comma, so the last parameter is stored by the same path as
    // the others.
    char c = i < text.size() ? text[i] : ',';
    // Commas inside brackets belong to a type. In
    // "::zelk::function_ref<::vyra::InFlightDiagnostic()> emitError" the depth goes 1, 2, 1, 0. A
    // "->" in a parameter text would count as a closing bracket and upset the splitting.
    depth += c == '<' || c == '(' ? 1 : c == '>' || c == ')' ? -1 : 0;
    if (c != ',' || depth != 0)
      continue;
    // The next piece starts two characters on, past the comma and its one space; a separator
    // without the space would cost the next parameter its first character.
    std::string p = text.substr(start, i - start);
    start = i + 2;
    // An empty parameter text reaches this point once, at i = 0, with an empty piece, and so
    // yields no parameters.
    if (p.empty())
      continue;
    // The name is what follows the last space, & or *. For "Properties &props" the & is at 11, so
    // the cut is 12 and the & stays with the type. With none of the three, npos + 1 wraps to 0 and
    // the whole piece becomes the name.
    size_t cut = p.find_last_of(" &*") + 1;
    std::string type = p.substr(0, cut);
    while (!type.empty() && type.back() == ' ')
      type.pop_back();
    out.push_back({type, p.substr(cut)});
  }
  return out;
}

// Splits a body into statements, one per line. An empty text gives an empty list, which is how a
// "" body becomes a member with no statements.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  // Takes the last line, which has no newline after it; a text that ends in a newline gets no
  // extra empty line.
  if (start < text.size())
    out.push_back(text.substr(start));
  return out;
}

// Turns a table row into a member of this class. For a class named AddOp, "$desc" in the parse
// body becomes "AddOp_desc".
Member fromHook(const Hook &h, const Op &op) {
  std::string body = !op.hasAttrs() && h.bodyWithoutAttrs ? h.bodyWithoutAttrs : h.body;
  // Each search starts again from the front of the body, so the loop ends only because the
  // replacement text does not itself contain "$desc". The 5 is the length of that marker.
  for (size_t at; (at = body.find("$desc")) != std::string::npos;)
    body.replace(at, 5, op.className + "_desc");
  return {h.isStatic, h.ret, h.name, parseParams(h.params), lines(body)};
}

// The build forms: (a single result type or a range) x (attributes as handles, or integer,
// flag and enumeration attributes as values, when the class has any).
struct BuildForm {
  // Only the parameters particular to this form; addBuild puts the builder and state, or the
  // builder and location, in front of them.
  std::vector<Param> params;
  std::vector<std::string> body;
};

// Returns two forms, or four when some attribute can be passed as a value: handles with a single
// type, handles with a range, then the same two with values. An operation without results still
// gets the range form, while its other form takes no result parameter.
std::vector<BuildForm> buildForms(const Op &op) {
  std::vector<BuildForm> forms;
  bool anyValue = false;
  for (const Attr &a : op.attrs)
    anyValue |= hasValueForm(a.kind);
  for (bool values : {false, true}) {
    // Without a value attribute the second pass would repeat the signatures of the first, and the
    // generated class would declare the same overloads twice.
    if (values && !anyValue)
      break;
    for (bool range : {false, true}) {
      BuildForm f;
      if (range)
        f.params.push_back({"::vyra::TypeRange", "resultTypes"});
      else if (!op.results.empty())
        f.params.push_back({"::vyra::Type", op.results[0].name});
      // Parameters follow the definition, operands and attributes mixed, and d.index points into
      // op.operands or op.attrs according to isAttr. Operand statements are written here at once;
      // those for attributes wait for the loop below.
      for (const DefItem &d : op.definition) {
        if (!d.isAttr) {
          f.params.push_back({"::vyra::Value", op.operands[d.index].name});
          f.body.push_back("opState.addOperand(" + op.operands[d.index].name + ");");
          continue;
        }
        const Attr &a = op.attrs[d.index];
        // In the value forms an attribute without a value form still comes as a handle, so one
        // signature can mix both.
        bool byValue = values && hasValueForm(a.kind);
        f.params.push_back({byValue ? valueType(a) : fieldType(a), a.name});
      }
      // Attributes after the operands, in definition order.
      for (const DefItem &d : op.definition) {
        if (!d.isAttr)
          continue;
        const Attr &a = op.attrs[d.index];
        std::string store = "opState.getOrAddProperties<Properties>()." + a.name + " = ";
        if (values && hasValueForm(a.kind)) {
          // A plain value has no null state to test, so it is stored whatever the attribute's
          // presence.
          f.body.push_back(store + fromValue(a, "opBuilder", a.name) + ";");
        } else if (a.presence == Presence::Required) {
          f.body.push_back(store + a.name + ";");
        } else {
          // A null handle means the caller left the attribute out, and the field is then not
          // touched. The test and the store are two entries of the body, the second indented as
          // the statement under the `if`.
          f.body.push_back("if (" + a.name + ")");
          f.body.push_back("  " + store + a.name + ";");
        }
      }
      if (range)
        f.body.push_back("opState.addTypes(resultTypes);");
      else if (!op.results.empty())
        f.body.push_back("opState.addType(" + op.results[0].name + ");");
      forms.push_back(std::move(f));
    }
  }
  return forms;
}

// A build and its two create forms. A build without a body is the family source's.
void addBuild(const Op &op, std::vector<Param> params, std::optional<std::vector<std::string>> body,
              const std::vector<std::string> &argNames, std::vector<Member> &out) {
  // Writes three members for one parameter list: `build`, a `create` taking a location, and a
  // `create` that gets it from the builder. The argument names come separately because an extra
  // builder's parameters are a single text, from which they cannot be read.
  const std::string &C = op.className;
  // The leading comma is part of the text, so that a form without arguments yields "(builder,
  // location)" with nothing dangling.
  std::string args = argNames.empty() ? "" : ", " + join(argNames);
  std::vector<Param> buildParams = {{"::vyra::OpBuilder &", "opBuilder"},
                                    {"::vyra::OperationState &", "opState"}};
  buildParams.insert(buildParams.end(), params.begin(), params.end());
  Member build{true, "void", "build", buildParams, body.value_or(std::vector<std::string>())};
  // Must be read from `body` itself: value_or has already made a missing body look the same as an
  // empty one.
  build.declaredOnly = !body;
  out.push_back(std::move(build));
  std::vector<Param> located = {{"::vyra::OpBuilder &", "builder"},
                                {"::vyra::Location", "location"}};
  located.insert(located.end(), params.begin(), params.end());
  out.push_back({true,
                 C,
                 "create",
                 located,
                 {"return opmodel::createOp<" + C + ">(builder, location" + args + ");"}});
  // This form only forwards to the located `create` above, so both end in the same createOp call.
  std::vector<Param> implicit = {{"::vyra::ImplicitLocOpBuilder &", "builder"}};
  implicit.insert(implicit.end(), params.begin(), params.end());
  out.push_back(
      {true, C, "create", implicit, {"return create(builder, builder.getLoc()" + args + ");"}});
}

std::vector<std::string> names(const std::vector<Param> &params) {
  std::vector<std::string> out;
  for (const Param &p : params)
    out.push_back(p.name);
  return out;
}

} // namespace

// The setter that takes a plain value and turns it into the stored attribute, using the same
// fromValue as the value build forms but with its own local builder `b`.
Member valueSetter(const Attr &a) {
  return {false,
          "void",
          "set" + capName(a.name),
          {{valueType(a), "value"}},
          {"::vyra::Builder b(getContext());",
           "getProperties()." + a.name + " = " + fromValue(a, "b", "value") + ";"}};
}

// The attribute names and the descriptor accessor. The names are listed in fieldOrder, not in the
// order of op.attrs.
std::vector<Member> staticMembers(const Op &op) {
  std::vector<std::string> body = {"return {};"};
  // A class without attributes keeps the `return {};` body, as C++ has no zero-length arrays. The
  // array is static because the returned ArrayRef only points at it and must outlive the call.
  if (op.hasAttrs()) {
    std::vector<std::string> quoted;
    for (unsigned i : op.fieldOrder())
      quoted.push_back(quote(op.attrs[i].name));
    body = {"static const ::zelk::StringRef names[] = {" + join(quoted) + "};", "return names;"};
  }
  return {{true, "::zelk::ArrayRef<::zelk::StringRef>", "getAttributeNames", {}, body},
          {true,
           "const opmodel::OpDesc &",
           "getDescriptor",
           {},
           {"return " + op.className + "_desc;"}}};
}

std::vector<Member> interfaceMembers(const Op &op) {
  std::vector<Member> out;
  for (const Hook &h : kInterfaceHooks)
    if (applies(h.when, op))
      out.push_back(fromHook(h, op));
  // The body depends on which operands the class accesses, so it is built here rather than held in
  // kInterfaceHooks. With accessed = {0, 2} it pushes getOperand(0) and getOperand(2), then
  // returns the vector.
  if (op.aliasAnalysis) {
    std::vector<std::string> values;
    for (unsigned i : op.accessed)
      values.push_back("getOperation()->getOperand(" + std::to_string(i) + ")");
    std::vector<std::string> body = {"::zelk::SmallVector<::vyra::Value, 6> values;"};
    for (const std::string &v : values)
      body.push_back("values.push_back(" + v + ");");
    body.push_back("return values;");
    out.push_back(
        {false, "::zelk::SmallVector<::vyra::Value, 6>", "getAccessedOperands", {}, body});
  }
  return out;
}

std::vector<Member> builderMembers(const Op &op) {
  std::vector<Member> out;
  // The parameters are copied while the body is moved: names(f.params) reads them in the same
  // call, and the order in which arguments are evaluated is not fixed.
  for (BuildForm &f : buildForms(op))
    addBuild(op, f.params, std::move(f.body), names(f.params), out);
  std::vector<Param> generic = {{"::vyra::TypeRange", "resultTypes"},
                                {"::vyra::ValueRange", "operands"},
                                {"::zelk::ArrayRef<::vyra::NamedAttribute>", "attributes"}};
  std::vector<std::string> genericBody = {"opState.addOperands(operands);",
                                          "opState.addAttributes(attributes);",
                                          "opState.addTypes(resultTypes);"};
  // Runs after addAttributes because the conversion works on what opState then holds; with an
  // empty list the call is skipped.
  if (op.hasAttrs()) {
    genericBody.push_back("if (!attributes.empty())");
    genericBody.push_back("  opmodel::convertBuilderAttributes(" + op.className +
                          "_desc, opState);");
  }
  addBuild(op, generic, genericBody, names(generic), out);
  std::vector<Param> record = generic;
  // Inserted at index 2, giving resultTypes, operands, properties, attributes. `names(record)`
  // follows the same order, so the create forms pass their arguments correctly.
  record.insert(record.begin() + 2, {"const Properties &", "properties"});
  addBuild(op, record,
           std::vector<std::string>{"opState.addOperands(operands);",
                                    "opState.useProperties(const_cast<Properties &>(properties));",
                                    "opState.addAttributes(attributes);",
                                    "opState.addTypes(resultTypes);"},
           names(record), out);
  // A builder's parameters as written, one text without a name of its own; none for `()`.
  for (const ExtraBuilder &b : op.builders)
    addBuild(op, b.params.empty() ? std::vector<Param>() : std::vector<Param>{{b.params, ""}},
             std::nullopt, b.paramNames, out);
  return out;
}

// The members from kHooks that apply to this operation, in table order.
std::vector<Member> hookMembers(const Op &op) {
  std::vector<Member> out;
  for (const Hook &h : kHooks)
    if (applies(h.when, op))
      out.push_back(fromHook(h, op));
  return out;
}

// The names that the generated builders use themselves, with which an operand or attribute of the
// same name could clash: one called `opState` would repeat a parameter of `build`. A name newly
// used in addBuild, buildForms or builderMembers belongs here too.
const std::vector<BuilderName> &builderNames() {
  // build's own parameters, create's and the create it calls: beside the parameters of every
  // form. Then what the bodies of the forms from values and attributes name, the result range,
  // and the generic forms' parameters.
  static const std::vector<BuilderName> names = {
      {"opBuilder", true, true, false, false},  {"opState", true, true, false, false},
      {"builder", true, true, false, true},     {"location", true, true, false, true},
      {"create", true, true, false, false},     {"Properties", false, true, false, false},
      {"int64_t", false, true, false, false},   {"resultTypes", false, false, true, true},
      {"operands", false, false, false, true},  {"attributes", false, false, false, true},
      {"properties", false, false, false, true}};
  return names;
}

} // namespace opgen

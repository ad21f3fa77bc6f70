// Writes the constant descriptor of each class (fields, definition order, value checks,
// same-type predicates, effects, the format as elements) and the family's helpers that the
// descriptors point at: attribute kinds, typed type parses, implied types and local checks.
#include "EmitDescriptor.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "ConstraintEval.h"
#include "CppRules.h"
#include "Vocabulary.h"

namespace opgen {

namespace {

// A row of a descriptor table with its fields named: "{.name = value, ...}".
std::string row(const std::string &indent,
                const std::vector<std::pair<const char *, std::string>> &fields,
                const std::string &tail) {
  // Designated initializers must follow the order in which the struct declares its members, and
  // nothing is sorted here, so the caller has to pass the fields in that order.
  std::vector<std::string> items;
  for (const auto &[name, value] : fields)
    items.push_back(std::string(".") + name + " = " + value);
  return wrapList(indent + "{", items, "}" + tail);
}

// "const TYPE NAME[] = {" and the rows, one per line.
std::string table(const std::string &type, const std::string &name,
                  const std::vector<std::string> &rows) {
  std::string out = "const " + type + " " + name + "[] = {\n";
  // A row has to bring its own indentation and trailing comma; only the line break is added here.
  for (const std::string &r : rows)
    out += r + "\n";
  return out + "};\n";
}

// Operands and results are numbered apart, each from 0, so the index means nothing without the
// flag: the first operand and the first result both have index 0.
std::string valueRef(bool isResult, unsigned index) {
  return row("", {{"isResult", isResult ? "true" : "false"}, {"index", std::to_string(index)}}, "");
}

// A type expression as a part of an identifier: "vector<4xi32>" gives "Vector4xi32".
std::string identOf(const std::string &t) {
  std::string words;
  // Each character other than a letter or digit turns into `_`, so that capName gets words it can
  // join: `ptr<8>` goes in as `ptr_8_` and ends as `Ptr8`.
  for (char c : t)
    words.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return capName(words);
}

// Gives the C++ expression that builds the type `t` from a builder named `b`, the parameter name
// emitHelpers gives the function around it. The text is not checked: what is none of the listed
// floats counts as an integer, its first letter dropped, so `i32` gives `b.getIntegerType(32)`.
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
    // The word `vector` holds no `x`, so the first one found ends the length. In `vector<4xi32>`
    // it is at 8: the length is the one character from 7, and the element is the 13 - 8 - 2 = 3
    // characters from 9, without the closing bracket.
    size_t x = t.find('x');
    std::string n = t.substr(7, x - 7), elem = t.substr(x + 1, t.size() - x - 2);
    return "::vyra::VectorType::get({" + n + "}, " + scalar(elem) + ")";
  }
  if (t.rfind("ptr<", 0) == 0)
    return "::vyra::ZELK::ZELKPointerType::get(b.getContext(), " + t.substr(4, t.size() - 5) + ")";
  return scalar(t);
}

// The helpers of an attribute class `A` (qualified): its kind test, its parse and the kind.
struct AttrKindNames {
  std::string is, parse, kind;
};
AttrKindNames attrKindNames(const std::string &A) {
  // Only the last part of the qualified name is used: `::a::FooAttr` gives `isFooAttr`,
  // `parseFooAttr` and `kFooAttrKind`. The name must hold a `::`, since without one the sum wraps
  // round to 1 and the first letter is lost. Classes of the same last name in two namespaces would
  // share their helpers' names.
  std::string n = A.substr(A.rfind("::") + 2);
  return {"is" + n, "parse" + n, "k" + n + "Kind"};
}

// The typed parse of a ZELK type class, stripped or not.
std::string typeParseName(const std::string &type, bool stripped) {
  return std::string("parse") + (stripped ? "Stripped" : "") + type;
}

// The names of the descriptors' shorthands for the runtime's enumerations.
constexpr const char *kShorthands[] = {"CheckKind", "FormatKind", "Presence"};

// The prefixes of the local checks' and the implied types' makers, which a number or an
// implied type's text completes.
constexpr const char *kLocalCheck = "localCheck";
constexpr const char *kImplied = "implied";

// The body of a local check's function, by which one function serves every check of its kind
// and number.
std::string localBody(const TypeConstraint &c) {
  // The text doubles as the key of helpers_.locals, so two constraints share a function exactly
  // when their bodies are equal; their summaries play no part. Shared constraints must not come
  // here, as each kind but LocalSignless is written as a pointer check.
  if (c.kind == TypeConstraint::Kind::LocalSignless)
    return "return t.isSignlessInteger(" + std::to_string(c.param) + ");";
  return "auto p = ::vyra::dyn_cast<::vyra::ZELK::ZELKPointerType>(t);\n  return p && "
         "p.getAddressSpace() == " +
         std::to_string(c.param) + "u;";
}

// The ZELK type class that a `type(... : ptr|struct)` or `stripped-type(...)` element parses,
// and whether stripped; none for the other elements.
std::optional<std::pair<std::string, bool>> typedParse(const FormatElem &e) {
  bool typed = e.kind == FormatElem::Kind::Type || e.kind == FormatElem::Kind::StrippedType;
  // The other type parses are served by functions of opmodel that typeParse names directly, so
  // they need no helper of the family.
  if (!typed || (e.typeParse != TypeParse::Pointer && e.typeParse != TypeParse::Struct))
    return std::nullopt;
  return std::pair<std::string, bool>(e.typeParse == TypeParse::Pointer ? "ZELKPointerType"
                                                                        : "ZELKStructType",
                                      e.kind == FormatElem::Kind::StrippedType);
}

} // namespace

std::vector<std::string> attrKindHelperNames(const std::string &A) {
  AttrKindNames n = attrKindNames(A);
  return {n.is, n.parse, n.kind};
}

// Goes by the form of the name alone, whatever the family at hand uses, while helperNames lists
// the helpers collected so far. Of the attribute classes only that of Range is tried; the helpers
// of an enumeration's class are not covered.
bool isDescriptorHelperName(const std::string &name) {
  for (const char *s : kShorthands)
    if (name == s)
      return true;
  Attr range;
  range.kind = AttrKind::Range;
  for (const std::string &h : attrKindHelperNames(fieldType(range)))
    if (name == h)
      return true;
  for (const char *type : {"ZELKPointerType", "ZELKStructType"})
    for (bool stripped : {false, true})
      if (name == typeParseName(type, stripped))
        return true;
  // A local check's number, or the text of an implied type written as identOf writes it
  // (`I32`, `Bf16`, `Vector4xi32`, `Ptr8`).
  auto rest = [&](const std::string &prefix) -> std::optional<std::string> {
    // A name that is only the prefix does not match, so the text handed back has at least one
    // character; the scalar case below relies on that when it reads scalar[0].
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
      return std::nullopt;
    return name.substr(prefix.size());
  };
  // `localCheck7` is a helper's name and `localCheck7a` is not. The answer is final, because a
  // name with this prefix cannot also start with the other one.
  if (std::optional<std::string> n = rest(kLocalCheck))
    return n->find_first_not_of("0123456789") == std::string::npos;
  std::optional<std::string> t = rest(kImplied);
  if (!t)
    return false;
  for (const char *outer : {"Vector", "Ptr"})
    if (t->rfind(outer, 0) == 0) {
      // Undoes identOf: `Ptr8` is read back as `ptr<8>`. Writing that text again must give the
      // same name, which drops spellings that collectHelpers would never produce.
      std::string text = std::string(outer[0] == 'V' ? "vector<" : "ptr<") +
                         t->substr(std::string(outer).size()) + ">";
      if (isImpliedTypeText(text) && identOf(text) == *t)
        return true;
    }
  std::string scalar = *t;
  // `I32` becomes `i32`, a valid type whose identOf is `I32` again. For the name `impliedi32` the
  // lowered text is valid too, but identOf gives `I32`, not `i32`, so the name is free.
  scalar[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(scalar[0])));
  return isImpliedTypeText(scalar) && identOf(scalar) == *t;
}

// Names the function that parses the element's type, with its `&`. An empty answer means that the
// element asks for no particular class, and formatElems then leaves `parseType` out of the row.
std::string DescriptorEmitter::typeParse(const FormatElem &e) {
  switch (e.typeParse) {
  case TypeParse::Any:
  case TypeParse::Count:
    break;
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
    // typedParse has a value only for Type and StrippedType elements. formatElems calls this
    // function for those two kinds alone, so the dereference holds; a call for another kind would
    // break it.
    auto [type, stripped] = *typedParse(e);
    return "&" + typeParseName(type, stripped);
  }
  }
  return "";
}

// The test of a type constraint: the shared constraint's, or a local function (one per body).
std::string DescriptorEmitter::valueTest(const TypeConstraint &c) {
  if (c.kind == TypeConstraint::Kind::Shared)
    return "&typeConstraintHolds<" + std::to_string(c.number) + ">";
  // The lookup throws for a body that is not registered, so collectHelpers must have seen the
  // class first.
  return "&" + helpers_.locals.at(localBody(c));
}

// Registers the helpers that the class's descriptor will name, and has to run before any of its
// tables is written. The collection grows from class to class, so a helper needed by several
// classes is written once.
void DescriptorEmitter::collectHelpers(const Op &op) {
  for (const Attr &a : op.attrs)
    if (a.kind == AttrKind::Enum || a.kind == AttrKind::Range)
      helpers_.attrKinds.insert(fieldType(a));
  // The local checks are numbered in the order the descriptors first name them: a class's
  // operands, then its results.
  auto local = [&](const TypeConstraint &c) {
    if (c.kind != TypeConstraint::Kind::Shared)
      helpers_.locals.emplace(localBody(c), kLocalCheck + std::to_string(helpers_.locals.size()));
  };
  for (const Operand &o : op.operands)
    local(o.constraint);
  for (const Result &r : op.results)
    local(r.constraint);
  // A lambda cannot name itself, so it receives itself as `self` in order to go down into the
  // children of optional groups.
  auto elems = [&](auto &self, const std::vector<FormatElem> &list) -> void {
    for (const FormatElem &e : list) {
      if (std::optional<std::pair<std::string, bool>> parse = typedParse(e))
        helpers_.typeParses.insert(*parse);
      if (e.kind == FormatElem::Kind::Implied)
        helpers_.implied.emplace(e.text, kImplied + identOf(e.text));
      self(self, e.children);
    }
  };
  elems(elems, op.format);
}

// A shared check points at the function of its constraint, while a local one carries only its kind
// and summary. The test itself stands in the `_valueTests` table that emit writes, so both tables
// must keep the same order of values.
std::string DescriptorEmitter::valueCheck(const TypeConstraint &c) {
  if (c.kind == TypeConstraint::Kind::Shared)
    return row(
        "    ",
        {{"kind", "CheckKind::Shared"},
         {"shared", "&__vyra_bex_local_type_constraint_KORAXOps" + std::to_string(c.number)}},
        ",");
  return row("    ",
             {{"kind", c.kind == TypeConstraint::Kind::LocalSignless ? "CheckKind::LocalSignless"
                                                                     : "CheckKind::LocalPointer"},
              {"summary", quote(c.summary)}},
             ",");
}

// Flattens the tree of elements into one table: a group's row comes first and its children's rows
// follow. A group of two plain elements gives three rows, the first with `count` 2. The count
// covers direct children only, so with a nested group more rows than that follow.
void DescriptorEmitter::formatElems(const Op &op, const std::vector<FormatElem> &elems,
                                    std::vector<std::string> &rows, unsigned &valueArrays) {
  using K = FormatElem::Kind;
  // Indexed by the value of FormatElem::Kind, so the names must stand in the order in which that
  // enumeration declares them; a kind added in the middle there shifts each later name here.
  static const char *const kinds[] = {"Operand", "Attr",           "CachePolicy", "Punct",
                                      "Keyword", "AttrDict",       "Type",        "StrippedType",
                                      "Implied", "FunctionalType", "OperandList", "OptionalGroup"};
  std::vector<unsigned> order = op.fieldOrder();
  // Elements refer to an attribute by its place in op.attrs, the descriptor by its place in the
  // record. With the field order {2, 0, 1}, attribute 0 is field 1.
  auto fieldIndex = [&](unsigned attr) {
    for (unsigned f = 0; f < order.size(); ++f)
      if (order[f] == attr)
        return std::to_string(f);
    return std::string("0");
  };
  for (const FormatElem &e : elems) {
    std::vector<std::pair<const char *, std::string>> fields = {
        {"kind", std::string("FormatKind::") + kinds[static_cast<int>(e.kind)]}};
    switch (e.kind) {
    case K::Operand:
      fields.push_back({"index", std::to_string(e.index)});
      break;
    case K::Attr:
    case K::CachePolicy:
      fields.push_back({"index", fieldIndex(e.index)});
      break;
    case K::Punct:
    case K::Keyword:
      fields.push_back({"text", quote(e.text)});
      break;
    case K::Type:
    case K::StrippedType:
    case K::Implied: {
      // The counter is shared with the recursive calls, so array names stay unique within the
      // class. descriptorTableNames counts the same kinds in the same order and has to be changed
      // along with this.
      std::string array = op.className + "_values" + std::to_string(valueArrays++);
      std::vector<std::string> refs;
      for (const auto &[isResult, index] : e.values)
        refs.push_back(valueRef(isResult, index));
      // Written to the output at once while the rows are still being gathered, so that each array
      // is declared before the format table that names it.
      os_ << wrapList("const opmodel::ValueRef " + array + "[] = {", refs, "};") << "\n";
      if (e.kind == K::Implied) {
        fields.push_back({"implied", "&" + helpers_.implied.at(e.text)});
      } else if (std::string parse = typeParse(e); !parse.empty()) {
        fields.push_back({"parseType", parse});
      }
      fields.push_back({"values", array});
      fields.push_back({"numValues", std::to_string(e.values.size())});
      break;
    }
    case K::OptionalGroup:
      fields.push_back({"index", fieldIndex(e.index)});
      fields.push_back({"count", std::to_string(e.children.size())});
      break;
    // AttrDict, FunctionalType and OperandList need nothing beyond their kind.
    default:
      break;
    }
    // The fields in the order the element declares them.
    static const char *const declared[] = {"kind",      "index",   "count",  "text",
                                           "parseType", "implied", "values", "numValues"};
    std::vector<std::pair<const char *, std::string>> ordered;
    // A field whose name is missing from `declared` is dropped without a message, so a new field
    // of the element has to be added to that list as well.
    for (const char *name : declared)
      for (const auto &f : fields)
        if (std::string(f.first) == name)
          ordered.push_back(f);
    rows.push_back(row("    ", ordered, ","));
    if (e.kind == K::OptionalGroup)
      formatElems(op, e.children, rows, valueArrays);
  }
}

void DescriptorEmitter::fieldTables(const Op &op) {
  const std::string &C = op.className;
  // The makers belong to one class; text left from the class before would define its functions a
  // second time.
  defaults_.clear();
  std::vector<unsigned> order = op.fieldOrder();
  // The inverse of `order`: for {2, 0, 1} it is {1, 2, 0}, so that an attribute's index gives its
  // field directly.
  std::vector<unsigned> position(op.attrs.size());
  for (unsigned f = 0; f < order.size(); ++f)
    position[order[f]] = f;
  std::string P = C + "::Properties";

  std::vector<std::string> rows;
  for (unsigned i : order) {
    const Attr &a = op.attrs[i];
    std::vector<std::pair<const char *, std::string>> fields = {{"name", quote(a.name)}};
    switch (a.kind) {
    case AttrKind::I32:
    case AttrKind::I16:
    case AttrKind::Flag:
      fields.push_back({"kind", "&opmodel::kIntegerAttrKind"});
      break;
    case AttrKind::Array:
      fields.push_back({"kind", "&opmodel::kArrayAttrKind"});
      break;
    case AttrKind::Untyped:
      fields.push_back({"kind", "&opmodel::kUntypedKind"});
      break;
    case AttrKind::Enum:
    case AttrKind::Range:
      fields.push_back({"kind", "&" + attrKindNames(fieldType(a)).kind});
      break;
    }
    const char *presence = a.presence == Presence::Required   ? "Presence::Required"
                           : a.presence == Presence::Optional ? "Presence::Optional"
                                                              : "Presence::Default";
    fields.push_back({"presence", presence});
    // Kinds of width 0 have no integer width, and their row goes without the field.
    if (widthOf(a.kind))
      fields.push_back({"width", std::to_string(widthOf(a.kind))});
    std::string n = std::to_string(a.constraint);
    fields.push_back({"constraint", "&__vyra_bex_local_attr_constraint_KORAXOps" + n});
    if (a.presence == Presence::Default) {
      fields.push_back({"makeDefault", "&" + C + "_default_" + a.name});
      // The maker's text goes to `defaults_`, not to the output, because the table naming it is
      // still being gathered.
      defaultMaker(op, a);
    }
    rows.push_back(row("    ", fields, ","));
  }
  // The runtime reads a field in place: the record is the handles in field order.
  os_ << wrapStatement(0, "static_assert(sizeof(" + P + ") == " + std::to_string(order.size()) +
                              " * sizeof(::vyra::Attribute), \"the record holds the field "
                              "handles only\");")
      << "\n";
  os_ << "void *" << C << "_stateProperties(::vyra::OperationState &s) {\n"
      << "  return &s.getOrAddProperties<" << P << ">();\n}\n";

  // The default makers stand before the table that names them.
  os_ << defaults_;
  os_ << table("opmodel::FieldDesc", C + "_fields", rows);

  std::vector<std::string> definition, tests;
  // The definition lists other items than attributes too, and these are passed over. Both lists
  // hold field positions, not attribute indexes: the attributes come in the order of the
  // definition, each named by its place in the record.
  for (const DefItem &d : op.definition)
    if (d.isAttr) {
      definition.push_back(std::to_string(position[d.index]));
      tests.push_back(row(
          "",
          {{"field", std::to_string(position[d.index])},
           {"holds", "&attrConstraintHolds<" + std::to_string(op.attrs[d.index].constraint) + ">"}},
          ""));
    }
  os_ << wrapList("const unsigned " + C + "_definitionOrder[] = {", definition, "};") << "\n";
  os_ << wrapList("const opmodel::FieldTest " + C + "_fieldTests[] = {", tests, "};") << "\n";
}

// The maker of a default-valued field's default.
void DescriptorEmitter::defaultMaker(const Op &op, const Attr &a) {
  std::string value;
  if (a.kind == AttrKind::Enum) {
    // A default that is a C++ keyword has to be spelled as its enumerant, with the `_` appended,
    // or the generated code does not compile.
    value = fieldType(a) + "::get(ctx, " + valueType(a) + "::" + enumerantOf(a.defaultValue) + ")";
  } else if (a.kind == AttrKind::Untyped) {
    // A number up to 2147483647 is written as it stands. A larger one is cast from unsigned, so
    // 4294967295 becomes the int32_t -1 without a narrowing conversion. The text must be a decimal
    // number, since stoull throws on anything it cannot read.
    bool fits = std::stoull(a.defaultValue) <= std::numeric_limits<int32_t>::max();
    value = "::vyra::Builder(ctx).getI32IntegerAttr(" +
            (fits ? a.defaultValue : "static_cast<int32_t>(" + a.defaultValue + "u)") + ")";
  } else {
    std::string v =
        a.kind == AttrKind::Flag ? (a.defaultValue == "true" ? "1" : "0") : a.defaultValue;
    value =
        "b.getIntegerAttr(b.getIntegerType(" + std::to_string(widthOf(a.kind)) + "), " + v + ")";
  }
  defaults_ +=
      "::vyra::Attribute " + op.className + "_default_" + a.name + "(::vyra::VYRAContext *ctx) {\n";
  // Only the integer form uses a builder named `b`; in the other two the variable would be unused.
  if (value.rfind("b.", 0) == 0)
    defaults_ += "  ::vyra::Builder b(ctx);\n";
  defaults_ += wrapStatement(2, "return " + value + ";") + "\n}\n";
}

// Writes one class's tables and then the descriptor that points at them. The order matters twice:
// the helpers are collected first because valueTest and formatElems look them up by key, and each
// table precedes `_desc` because C++ needs a name declared before its use.
void DescriptorEmitter::emit(const Op &op) {
  collectHelpers(op);
  const std::string &C = op.className;
  os_ << "// " << C << ": descriptor\n";
  if (op.hasAttrs())
    fieldTables(op);
  // One table serves operands and results, the operands first: with two operands, the test of the
  // first result is at index 2.
  std::vector<std::string> tests;
  for (const Operand &o : op.operands)
    tests.push_back(valueTest(o.constraint));
  for (const Result &r : op.results)
    tests.push_back(valueTest(r.constraint));
  // C++ has no arrays of size zero, so an empty table is not written, and the descriptor below
  // leaves out the field that would name it. The two conditions must stay alike.
  if (!tests.empty())
    os_ << wrapList("bool (*const " + C + "_valueTests[])(::vyra::Type) = {", tests, "};") << "\n";
  std::vector<std::string> operands, results;
  for (const Operand &o : op.operands)
    operands.push_back(valueCheck(o.constraint));
  for (const Result &r : op.results)
    results.push_back(valueCheck(r.constraint));
  if (!operands.empty())
    os_ << table("opmodel::ValueCheck", C + "_operands", operands);
  if (!results.empty())
    os_ << table("opmodel::ValueCheck", C + "_results", results);
  std::vector<std::string> sameType;
  ValueIndex names(op);
  for (size_t s = 0; s < op.sameType.size(); ++s) {
    std::vector<std::string> refs;
    for (const std::string &name : op.sameType[s].names) {
      // A negative index means that the name is no operand, and it is then taken for a result.
      // That second lookup is not tested, so each name must already be known as a value of the
      // class.
      int o = names.operand(name);
      refs.push_back(o < 0 ? valueRef(true, static_cast<unsigned>(names.result(name)))
                           : valueRef(false, static_cast<unsigned>(o)));
    }
    std::string array = C + "_sameType" + std::to_string(s);
    os_ << wrapList("const opmodel::ValueRef " + array + "[] = {", refs, "};") << "\n";
    sameType.push_back(row("    ",
                           {{"names", quote(join(op.sameType[s].names))},
                            {"values", array},
                            {"numValues", std::to_string(op.sameType[s].names.size())}},
                           ","));
  }
  if (!sameType.empty())
    os_ << table("opmodel::SameTypeDesc", C + "_sameType", sameType);
  std::vector<std::string> effects;
  for (const Effect &e : op.effects)
    effects.push_back(row(
        "", {{"write", e.write ? "true" : "false"}, {"operand", std::to_string(e.operand)}}, ""));
  if (!effects.empty())
    os_ << wrapList("const opmodel::EffectDesc " + C + "_effects[] = {", effects, "};") << "\n";
  std::vector<std::string> format;
  unsigned valueArrays = 0;
  formatElems(op, op.format, format, valueArrays);
  os_ << table("opmodel::FormatElem", C + "_format", format);

  std::string required;
  std::vector<unsigned> order = op.fieldOrder();
  // Runs from the last field to the first, which puts field 0 in the lowest bit. If fields 0 and 1
  // of three are required, the text is `011` and is written as `0b11`. The decrement inside the
  // condition lets the unsigned counter stop after 0.
  for (size_t f = order.size(); f-- > 0;)
    required += op.attrs[order[f]].presence == Presence::Required ? '1' : '0';
  // These too become designated initializers, and no step sorts them here, so each field must be
  // added at the place where OpDesc declares it.
  std::vector<std::pair<const char *, std::string>> fields = {
      {"numFields", std::to_string(op.attrs.size())},
      {"numOperands", std::to_string(op.operands.size())},
      {"numResults", std::to_string(op.results.size())},
      {"numSameType", std::to_string(op.sameType.size())}};
  if (required.find('1') != std::string::npos)
    fields.push_back({"requiredFields", "0b" + required.substr(required.find('1'))});
  if (op.hasAttrs())
    fields.push_back({"fieldTests", C + "_fieldTests"});
  if (!tests.empty())
    fields.push_back({"valueTests", C + "_valueTests"});
  fields.push_back({"opName", quote(op.opName)});
  if (op.hasAttrs()) {
    fields.push_back({"fields", C + "_fields"});
    fields.push_back({"definitionOrder", C + "_definitionOrder"});
    fields.push_back({"stateProperties", "&" + C + "_stateProperties"});
  }
  if (!operands.empty())
    fields.push_back({"operands", C + "_operands"});
  if (!results.empty())
    fields.push_back({"results", C + "_results"});
  if (!sameType.empty())
    fields.push_back({"sameType", C + "_sameType"});
  if (!effects.empty()) {
    fields.push_back({"effects", C + "_effects"});
    fields.push_back({"numEffects", std::to_string(effects.size())});
  }
  fields.push_back({"format", C + "_format"});
  fields.push_back({"numFormat", std::to_string(format.size())});
  std::vector<std::string> items;
  for (const auto &[name, value] : fields)
    items.push_back(std::string(".") + name + " = " + value);
  os_ << "const opmodel::OpDesc " << C << "_desc = {\n"
      << wrapList("    ", items, ",") << "\n};\n\n";
}

// Takes a stream of its own because the helpers are known only after emit has run for the classes,
// yet their text has to precede the descriptors that use them.
void DescriptorEmitter::emitHelpers(std::ostream &os) const {
  os << "using " << kShorthands[0] << " = opmodel::ValueCheck::Kind;\n"
     << "using " << kShorthands[1] << " = opmodel::FormatElem::Kind;\n"
     << "using opmodel::" << kShorthands[2] << ";\n\n";
  for (const std::string &A : helpers_.attrKinds) {
    AttrKindNames n = attrKindNames(A);
    os << inlineFunction(0, "bool " + n.is + "(::vyra::Attribute a)",
                         "return ::vyra::isa<" + A + ">(a);")
       << "\n";
    // The generated function parses into a variable of the exact class and assigns it to `a` only
    // on success, so a failed parse leaves the caller's attribute as it was.
    os << "::zelk::ParseResult " << n.parse << "(::vyra::AsmParser &p, ::vyra::Attribute &a) {\n"
       << "  " << A << " r;\n  if (p.parseCustomAttributeWithFallback(r))\n"
       << "    return ::zelk::failure();\n  a = r;\n  return ::zelk::success();\n}\n";
    os << row("const opmodel::AttrKind " + n.kind,
              {{"isKind", "&" + n.is},
               {"qualifiedName", "::zelk::getTypeName<" + A + ">()"},
               {"parseWithFallback", "&" + n.parse}},
              ";")
       << "\n";
  }
  for (const auto &[type, stripped] : helpers_.typeParses) {
    os << "::zelk::ParseResult " << typeParseName(type, stripped)
       << "(::vyra::AsmParser &p, ::vyra::Type &t) {\n  ::vyra::ZELK::" << type << " r;\n  if (p."
       << (stripped ? "parseCustomTypeWithFallback" : "parseType")
       << "(r))\n    return ::zelk::failure();\n  t = r;\n  return ::zelk::success();\n}\n";
  }
  for (const auto &[expr, fn] : helpers_.implied)
    os << inlineFunction(0, "::vyra::Type " + fn + "(::vyra::Builder &b)",
                         "return " + impliedExpr(expr) + ";")
       << "\n";
  for (const auto &[body, fn] : helpers_.locals)
    os << "bool " << fn << "(::vyra::Type t) {\n  " << body << "\n}\n";
  os << "\n";
}

std::set<std::string> DescriptorEmitter::helperNames() const {
  // The shorthands are always included, as emitHelpers writes them even for a family that needs no
  // other helper.
  std::set<std::string> out(std::begin(kShorthands), std::end(kShorthands));
  for (const std::string &A : helpers_.attrKinds) {
    AttrKindNames n = attrKindNames(A);
    out.insert({n.is, n.parse, n.kind});
  }
  for (const auto &[type, stripped] : helpers_.typeParses)
    out.insert(typeParseName(type, stripped));
  for (const auto &[expr, fn] : helpers_.implied)
    out.insert(fn);
  for (const auto &[body, fn] : helpers_.locals)
    out.insert(fn);
  return out;
}

// Foretells from the class alone which names emit will define, without writing anything. The
// conditions here repeat those of emit and fieldTables, so a table added or made conditional there
// needs the same change here.
std::vector<std::string> descriptorTableNames(const Op &op) {
  const std::string &C = op.className;
  std::vector<std::string> out = {C + "_format"};
  if (op.hasAttrs())
    for (const char *t : {"_fields", "_stateProperties", "_definitionOrder", "_fieldTests"})
      out.push_back(C + t);
  for (const Attr &a : op.attrs)
    if (a.presence == Presence::Default)
      out.push_back(C + "_default_" + a.name);
  if (!op.operands.empty() || !op.results.empty())
    out.push_back(C + "_valueTests");
  if (!op.operands.empty())
    out.push_back(C + "_operands");
  if (!op.results.empty())
    out.push_back(C + "_results");
  if (!op.sameType.empty())
    out.push_back(C + "_sameType");
  // These are the arrays of the single predicates, `_sameType0` onwards, beside the `_sameType`
  // table that refers to them.
  for (size_t s = 0; s < op.sameType.size(); ++s)
    out.push_back(C + "_sameType" + std::to_string(s));
  if (!op.effects.empty())
    out.push_back(C + "_effects");
  unsigned values = 0;
  // Visits an element before its children, as formatElems does. Since only the number of arrays
  // decides the names, a kind that gets an array there must be counted here.
  auto count = [&](auto &self, const std::vector<FormatElem> &elems) -> void {
    for (const FormatElem &e : elems) {
      if (e.kind == FormatElem::Kind::Type || e.kind == FormatElem::Kind::StrippedType ||
          e.kind == FormatElem::Kind::Implied)
        out.push_back(C + "_values" + std::to_string(values++));
      self(self, e.children);
    }
  };
  count(count, op.format);
  return out;
}

} // namespace opgen

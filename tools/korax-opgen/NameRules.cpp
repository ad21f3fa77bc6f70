// The names and numbers that a definition writes into the generated C++: what `check` refuses so
// that the code `family` writes from what it accepts compiles with the project's warnings.
#include "NameRules.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "BuilderTypes.h"
#include "ClassMembers.h"
#include "ConstraintEval.h"
#include "CppRules.h"
#include "Diagnostics.h"
#include "EmitDescriptor.h"
#include "EmitSupport.h"
#include "NamespaceClashes.h"
#include "SplitText.h"
#include "Vocabulary.h"
#include "VocabularyEmitter.h"

namespace opgen {

namespace {

// The members of a generated class, its adaptor and their bases (vyra::OpState, vyra::Op, the
// traits and interfaces of the trait list, the adaptor's base): a class of one of these names
// would have a member, or an inherited name it uses, of its own name.
const std::set<std::string> &memberNames() {
  static const std::set<std::string> names = [] {
    std::vector<std::string> w = words(
        "Adaptor ConcreteOpType InterfaceT Properties RecordReader attrs_ build classof "
        "computePropertiesHash create emitError emitOpError emitRemark emitWarning "
        "getAccessedOperands getAliasScopesOrNull getAttrDictionary getAttributeNames "
        "getAttributes getConcept getContext getDescriptor getEffects getInherentAttr "
        "getInterfaceMap getLoc getNoAliasScopesOrNull getOperands getOperation "
        "getOperationName getProperties getPropertiesAsAttr getRegions getResult "
        "getSpeculatability getTBAATagsOrNull getType getTypeID hasTrait opName_ operands_ "
        "parse populateDefaultProperties populateInherentAttrs print printAssembly printOpName "
        "properties_ readProperties readPropertiesRecord recordReader regions_ "
        "removeArgAttrsAttr removeResAttrsAttr setAliasScopes setInherentAttr setNoAliasScopes "
        "setPropertiesFromAttr setTBAATags verify verifyInherentAttrs verifyInvariants "
        "verifyInvariantsImpl verifyTrait verifyWithTraits writeProperties");
    return std::set<std::string>(w.begin(), w.end());
  }();
  return names;
}

// The accessors (get... and set...) that a class or its adaptor has besides the ones its values
// and attributes give: a value or attribute giving one of these names would hide it.
struct FixedAccessor {
  const char *name;
  When when;
  bool inClass, inAdaptor;
  const char *whose; // for the message: "which ... give(s)"
};

constexpr const char *kBases = "the base classes give";
constexpr const char *kClass = "every generated class has";
constexpr const char *kAdaptor = "every generated adaptor has";

const FixedAccessor kFixedAccessors[] = {
    {"getOperation", When::Always, true, false, kBases},
    {"getContext", When::Always, true, false, kBases},
    {"getLoc", When::Always, true, false, kBases},
    {"getAttrDictionary", When::Always, true, false, kBases},
    {"getTypeID", When::Always, true, false, kBases},
    {"getInterfaceMap", When::Always, true, false, kBases},
    {"getResult", When::WithResult, true, false, kBases},
    {"getType", When::WithResult, true, false, kBases},
    {"getConcept", When::WithInterface, true, false, kBases},
    {"getSpeculatability", When::WithSpeculation, true, false, kBases},
    {"getOperationName", When::Always, true, false, kClass},
    {"getAttributeNames", When::Always, true, false, kClass},
    {"getDescriptor", When::Always, true, false, kClass},
    {"setPropertiesFromAttr", When::Always, true, false, kClass},
    {"getPropertiesAsAttr", When::Always, true, false, kClass},
    {"getInherentAttr", When::Always, true, false, kClass},
    {"setInherentAttr", When::Always, true, false, kClass},
    {"getProperties", When::WithAttrs, true, false, kClass},
    {"getEffects", When::WithEffects, true, false, kClass},
    {"getAccessedOperands", When::WithAliasAnalysis, true, false, kClass},
    {"getAliasScopesOrNull", When::WithAliasAnalysis, true, false, kClass},
    {"setAliasScopes", When::WithAliasAnalysis, true, false, kClass},
    {"getNoAliasScopesOrNull", When::WithAliasAnalysis, true, false, kClass},
    {"setNoAliasScopes", When::WithAliasAnalysis, true, false, kClass},
    {"getTBAATagsOrNull", When::WithAliasAnalysis, true, false, kClass},
    {"setTBAATags", When::WithAliasAnalysis, true, false, kClass},
    {"getOperands", When::Always, false, true, kAdaptor},
    {"getAttributes", When::Always, false, true, kAdaptor},
    {"getProperties", When::Always, false, true, kAdaptor},
    {"getRegions", When::Always, false, true, kAdaptor},
};

// Whether the generated builders write `name` beside a parameter of the kind `beside` picks.
bool builderUses(const std::string &name, bool BuilderName::*beside) {
  for (const BuilderName &b : builderNames())
    if (name == b.name && b.*beside)
      return true;
  return false;
}

// Whether the decimal `digits` is at most `max` (also written in decimal).
bool atMost(const std::string &digits, const std::string &max) {
  std::string d = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
  return d.size() < max.size() || (d.size() == max.size() && d <= max);
}

class NameChecker {
public:
  NameChecker(const Op &op, const Vocabulary &vocab, Diagnostics &diags)
      : op_(op), vocab_(vocab), diags_(diags) {}
  bool run();

private:
  struct Origin {
    std::string what; // "operand 'x'"
    const SourceLoc &loc;
    const SourceTrail &via;
  };
  void err(const SourceLoc &loc, const SourceTrail &via, const std::string &msg) {
    diags_.error(loc, "'" + quotedText(op_.className) + "': " + msg, via);
    ok_ = false;
  }
  void className();
  bool rawName(const std::string &name, const Origin &o, bool isAttr, bool isOperandOrAttr);
  bool accessor(const std::string &name, bool inClass, bool inAdaptor, const Origin &o);
  void builders();
  void summary(const TypeConstraint &c, const Origin &o) {
    if (std::string why = unsafeText(c.summary); !why.empty())
      err(o.loc, o.via, "the summary of " + o.what + "'s local check " + why);
  }
  void attrNumbers(const Attr &a);
  void impliedNumbers(const std::vector<FormatElem> &elems);

  const Op &op_;
  const Vocabulary &vocab_;
  Diagnostics &diags_;
  bool ok_ = true;
  const SourceTrail none_;
  // The names of the values and attributes, and the accessors they gave so far, in the class
  // and in the adaptor.
  std::set<std::string> named_;
  std::map<std::string, std::string> class_, adaptor_;
};

} // namespace

namespace {

void NameChecker::className() {
  const std::string &C = op_.className;
  auto refuse = [&](const std::string &why) { err(op_.loc, none_, "the class name " + why); };
  if (std::string why = namespaceNameProblem(C, SeenBy::ClassSources); !why.empty())
    return refuse(why);
  if (C.back() == '_')
    return refuse("gives the reserved identifier '" + quotedText(C + "_desc") + "'");
  // The vocabulary's enumerations, their attribute classes and named conversions.
  if (std::string why = vocabularyNameProblem(C, vocab_, false); !why.empty())
    return refuse(why);
  if (memberNames().count(C))
    return refuse("is the name of a member of the generated classes");
  // The create forms name the class in their bodies, where their parameters would hide it.
  if (builderUses(C, &BuilderName::createParam))
    return refuse("is a name the generated builders use");
}

// A value's or attribute's name as the generated code writes it: a builder parameter, and for
// attributes a field of the properties record and part of the default maker's name.
bool NameChecker::rawName(const std::string &name, const Origin &o, bool isAttr,
                          bool isOperandOrAttr) {
  // A name given twice is reported as such; its accessors are the first one's.
  if (!named_.insert(name).second)
    return false;
  std::string why = identifierProblem(name);
  if (why.empty() && (builderUses(name, &BuilderName::valueForms) || name == op_.className ||
                      (isOperandOrAttr && builderUses(name, &BuilderName::rangeForms))))
    why = "is a name the generated builders use";
  else if (why.empty() && isAttr && name == "o")
    why = "is a name the properties record uses";
  if (why.empty())
    return true;
  err(o.loc, o.via, o.what + " " + why);
  return false;
}

bool NameChecker::accessor(const std::string &name, bool inClass, bool inAdaptor, const Origin &o) {
  for (const FixedAccessor &f : kFixedAccessors)
    if (name == f.name && ((inClass && f.inClass) || (inAdaptor && f.inAdaptor)) &&
        applies(f.when, op_)) {
      err(o.loc, o.via,
          o.what + " gives the accessor '" + quotedText(name) + "', which " + f.whose);
      return false;
    }
  for (auto *scope : {inClass ? &class_ : nullptr, inAdaptor ? &adaptor_ : nullptr}) {
    if (!scope)
      continue;
    auto [it, fresh] = scope->emplace(name, o.what);
    if (!fresh && it->second != o.what) {
      err(o.loc, o.via,
          o.what + " gives the accessor '" + quotedText(name) + "', as " + it->second + " does");
      return false;
    }
  }
  return true;
}

// The parameter types of a generated build form after the builder and the state, each in its
// one form; the record's `const Properties &`, which no builder may write, as it stands.
std::vector<std::string> buildSignature(const Member &build, const Vocabulary &vocab) {
  std::vector<std::string> out;
  for (size_t i = 2; i < build.params.size(); ++i) {
    std::string form;
    if (!readBuilderType(build.params[i].type, vocab, form).empty())
      form = build.params[i].type;
    out.push_back(form);
  }
  return out;
}

void NameChecker::builders() {
  // Each builder whose parameters are all named and typed soundly, with their types' forms.
  std::vector<std::pair<const ExtraBuilder *, std::vector<std::string>>> read;
  for (const ExtraBuilder &b : op_.builders) {
    bool ok = true;
    std::vector<std::string> args = splitArgs(b.params), forms;
    for (size_t i = 0; i < b.paramNames.size(); ++i) {
      const std::string &p = b.paramNames[i];
      std::string form;
      // A parameter that is a type as a whole has no name: its last word was taken for one.
      if (i < args.size() && readBuilderType(args[i], vocab_, form).empty()) {
        err(b.loc, b.via,
            "builder parameter '" + quotedText(args[i]) +
                "' has no name: give it one after its type");
        ok = false;
        continue;
      }
      // The declared build and its create forms write the parameter as it stands.
      std::string why = identifierProblem(p);
      if (why.empty() && (builderUses(p, &BuilderName::everyForm) || p == op_.className))
        why = "is a name the generated builders use";
      if (why.empty())
        why = builderParameterNameProblem(p, vocab_);
      if (!why.empty()) {
        err(b.loc, b.via, "builder parameter '" + quotedText(p) + "' " + why);
        ok = false;
      } else if (i < args.size()) {
        why = readBuilderType(args[i].substr(0, args[i].size() - p.size()), vocab_, form);
        if (!why.empty()) {
          err(b.loc, b.via, "builder parameter '" + quotedText(args[i]) + "' " + why);
          ok = false;
        }
      }
      forms.push_back(form);
    }
    if (ok)
      read.push_back({&b, forms});
  }
  // A builder of the parameter types of a build the class has already, with a `&` and a
  // top-level `const` dropped, would declare that build and its create forms again, or make the
  // calls between them ambiguous.
  std::set<std::vector<std::string>> signatures;
  for (const Member &m : builderMembers(op_))
    if (m.name == "build" && !m.declaredOnly)
      signatures.insert(buildSignature(m, vocab_));
  for (const auto &[b, forms] : read)
    if (!signatures.insert(forms).second)
      err(b->loc, b->via,
          "the builder's parameters (" + quotedText(b->params) +
              ") have the types of a build that the class already has");
}

void NameChecker::attrNumbers(const Attr &a) {
  bool integer = a.kind == AttrKind::I32 || a.kind == AttrKind::I16 || a.kind == AttrKind::Untyped;
  if (a.presence == Presence::Default && integer && writtenAsOctal(a.defaultValue))
    err(a.loc, a.via,
        "the default of '" + quotedText(a.name) + "' is written with a leading zero ('" +
            quotedText(a.defaultValue) + "'), which C++ reads as octal");
}

void NameChecker::impliedNumbers(const std::vector<FormatElem> &elems) {
  for (const FormatElem &e : elems) {
    if (e.kind == FormatElem::Kind::OptionalGroup)
      impliedNumbers(e.children);
    if (e.kind != FormatElem::Kind::Implied || !isImpliedTypeText(e.text))
      continue;
    const std::string &t = e.text;
    std::string what = "implied type '" + quotedText(t) + "'";
    if (t.rfind("vector<", 0) == 0) {
      // VectorType::get takes the length as int64_t.
      std::string n = t.substr(7, t.find('x') - 7);
      if (!atMost(n, "9223372036854775807"))
        err(e.loc, e.via, what + " has a length past the range of int64_t");
    } else if (t.rfind("ptr<", 0) == 0) {
      // ZELKPointerType::get takes the address space as a 32-bit unsigned.
      std::string n = t.substr(4, t.size() - 5);
      if (writtenAsOctal(n))
        err(e.loc, e.via,
            what + " writes its address space with a leading zero, which C++ reads as octal");
      else if (!atMost(n, "4294967295"))
        err(e.loc, e.via, what + " has an address space past 32 bits");
    }
  }
}

bool NameChecker::run() {
  className();
  if (std::string why = unsafeText(op_.opName); !why.empty())
    err(op_.loc, none_, "the operation name " + why);
  for (const DefItem &d : op_.definition) {
    if (d.isAttr) {
      const Attr &a = op_.attrs[d.index];
      Origin o{"attribute '" + quotedText(a.name) + "'", a.loc, a.via};
      attrNumbers(a);
      if (!rawName(a.name, o, true, true))
        continue;
      std::string n = capName(a.name);
      if (accessor("get" + n, true, true, o) && accessor("get" + n + "Attr", true, true, o) &&
          accessor("set" + n + "Attr", true, false, o) && hasValueForm(a.kind))
        accessor("set" + n, true, false, o);
      if (a.presence == Presence::Default && a.name[0] == '_')
        err(a.loc, a.via,
            o.what + " gives the reserved identifier '" +
                quotedText(op_.className + "_default_" + a.name) + "'");
      continue;
    }
    const Operand &v = op_.operands[d.index];
    Origin o{"operand '" + quotedText(v.name) + "'", v.loc, v.via};
    summary(v.constraint, o);
    if (rawName(v.name, o, false, true))
      accessor("get" + capName(v.name), true, true, o);
  }
  for (const Result &r : op_.results) {
    Origin o{"result '" + quotedText(r.name) + "'", r.loc, r.via};
    summary(r.constraint, o);
    if (rawName(r.name, o, false, false))
      accessor("get" + capName(r.name), true, false, o);
  }
  // The class's own name against the accessors its values and attributes gave: a member of the
  // class's name, or of its adaptor's.
  auto inClass = class_.find(op_.className);
  auto inAdaptor = adaptor_.find(op_.className + "Adaptor");
  if (inClass != class_.end() || inAdaptor != adaptor_.end())
    err(op_.loc, none_,
        "the class name gives the name of an accessor that " +
            (inClass != class_.end() ? inClass->second : inAdaptor->second) + " gives");
  builders();
  impliedNumbers(op_.format);
  return ok_;
}

} // namespace

namespace {

// A name that a class writes in namespace vyra::KORAX: the class, its adaptor, its descriptor
// and the descriptor's tables, and the helpers of the family's descriptors (in the source's
// unnamed namespace, whose names code of vyra::KORAX sees beside the classes, so that a class
// or an adaptor named like one is ambiguous in the members' definitions).
struct Placed {
  enum class Kind { Class, Adaptor, AdaptorBase, Descriptor, Table, Helper, Vocabulary } kind;
  const Op *op; // null for a helper and a name of the vocabulary
  size_t family;
  std::string vocabulary = {}; // a name of the vocabulary: what it is
};

const char *placedText(Placed::Kind k) {
  switch (k) {
  case Placed::Kind::Class:
    return "the class";
  case Placed::Kind::Adaptor:
    return "the adaptor";
  case Placed::Kind::AdaptorBase:
    return "the adaptor base";
  case Placed::Kind::Descriptor:
    return "the descriptor";
  case Placed::Kind::Table:
    return "a descriptor table";
  case Placed::Kind::Helper:
    return "a helper";
  case Placed::Kind::Vocabulary:
    return "a name of the vocabulary";
  }
  return "";
}

// Places a name of `p.op` beside the ones placed before, reporting a clash at the later class.
// With `acrossOnly`, only names of different families are compared.
void place(std::map<std::string, Placed> &placed, const std::string &name, Placed p,
           bool acrossOnly, Diagnostics &diags, bool &ok) {
  auto [it, fresh] = placed.emplace(name, p);
  const Placed &first = it->second;
  if (fresh || first.op == p.op || (acrossOnly && first.family == p.family))
    return;
  // The class name itself is checked against the vocabulary with the class's other names.
  if (first.kind == Placed::Kind::Vocabulary && p.kind == Placed::Kind::Class)
    return;
  std::string own = p.kind == Placed::Kind::Class ? "the class name"
                                                  : std::string(placedText(p.kind)) + " '" +
                                                        quotedText(name) + "' of the class";
  std::string other;
  if (first.kind == Placed::Kind::Vocabulary)
    other = first.vocabulary;
  else if (!first.op)
    other = "the helper '" + quotedText(name) + "' of the family's descriptors";
  else
    other = std::string(placedText(first.kind)) + " '" + quotedText(name) + "'" +
            (first.kind == Placed::Kind::Class
                 ? ""
                 : " of class '" + quotedText(first.op->className) + "'") +
            " at " + lineText(first.op->loc);
  diags.error(p.op->loc, "'" + quotedText(p.op->className) + "': " + own + " is also " + other);
  ok = false;
}

// A class whose name an earlier class has: reading the files reports it as defined twice, and its
// adaptor, descriptor and tables are that class's.
bool givenTwice(const std::map<std::string, Placed> &placed, const Op &op) {
  auto it = placed.find(op.className);
  return it != placed.end() && it->second.kind == Placed::Kind::Class;
}

// Places a class and its adaptor's base beside the classes and bases placed before. The base
// stands in vyra::KORAX::detail, where its members name the class: a class named like another
// class's adaptor base is hidden there by that base.
void placeBase(std::map<std::string, Placed> &bases, const Op &op, size_t family, bool acrossOnly,
               Diagnostics &diags, bool &ok) {
  place(bases, op.className, {Placed::Kind::Class, &op, family}, acrossOnly, diags, ok);
  place(bases, op.className + "GenericAdaptorBase", {Placed::Kind::AdaptorBase, &op, family},
        acrossOnly, diags, ok);
}

// The helpers that the family's descriptors share, as their writer notes and names them.
std::set<std::string> helperNames(const Family &family) {
  std::ostringstream unused;
  DescriptorEmitter descriptors(unused);
  for (const Op &op : family.ops)
    descriptors.collectHelpers(op);
  return descriptors.helperNames();
}

} // namespace

bool checkOpNames(const Op &op, const Vocabulary &vocab, Diagnostics &diags) {
  return NameChecker(op, vocab, diags).run();
}

bool checkFamilyNames(const Family &family, const Vocabulary &vocab, Diagnostics &diags) {
  using K = Placed::Kind;
  bool ok = true;
  std::map<std::string, Placed> placed, bases;
  for (const std::string &h : helperNames(family))
    placed.emplace(h, Placed{K::Helper, nullptr, 0});
  // The names the vocabulary's enumerations give namespace vyra::KORAX, which the family's
  // header includes.
  using VK = EnumCodeName::Kind;
  for (const EnumRow &e : vocab.enums)
    for (const EnumCodeName &n : enumCodeNames(e.name))
      if (n.kind == VK::Enum || n.kind == VK::AttrClass || n.kind == VK::Conversion)
        placed.emplace(n.name, Placed{K::Vocabulary, nullptr, 0,
                                      std::string(n.what()) + " '" + quotedText(e.name) + "'"});
  for (const Op &op : family.ops) {
    if (givenTwice(placed, op))
      continue;
    placeBase(bases, op, 0, false, diags, ok);
    place(placed, op.className, {K::Class, &op, 0}, false, diags, ok);
    place(placed, op.className + "Adaptor", {K::Adaptor, &op, 0}, false, diags, ok);
    place(placed, op.className + "_desc", {K::Descriptor, &op, 0}, false, diags, ok);
    for (const std::string &t : descriptorTableNames(op))
      place(placed, t, {K::Table, &op, 0}, false, diags, ok);
  }
  return ok;
}

bool checkAdaptorNames(const std::vector<Family> &families, Diagnostics &diags) {
  using K = Placed::Kind;
  bool ok = true;
  std::map<std::string, Placed> placed, bases;
  for (size_t f = 0; f < families.size(); ++f)
    for (const Op &op : families[f].ops) {
      if (givenTwice(placed, op))
        continue;
      placeBase(bases, op, f, true, diags, ok);
      place(placed, op.className, {K::Class, &op, f}, true, diags, ok);
      place(placed, op.className + "Adaptor", {K::Adaptor, &op, f}, true, diags, ok);
    }
  return ok;
}

} // namespace opgen

// What the generator decides from the constraint rows alone, without the runtime's tests: whether
// an implied type passes an operand's constraint, whether two values' checks have a type in
// common, whether a typed parse reads every type a check passes and which words those types
// print as, whether an attribute's storage kind can pass its attribute constraint at all, and
// whether its default passes it.
#include "ConstraintEval.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>

#include "Diagnostics.h"
#include "EmitSupport.h"
#include "Vocabulary.h"

namespace opgen {

namespace {

// An implied type, read from its text: a scalar (`iN`, `f16`, `bf16`, `f32`, `f64`), a vector
// of one (`vector<NxT>`, one dimension) or a ZELK pointer (`ptr<A>`).
struct ImpliedType {
  enum class Kind { Scalar, Vector, Pointer } kind = Kind::Scalar;
  std::string scalar; // Scalar, Vector: the (element) type's text.
  std::string number; // Vector: the length; Pointer: the address space, without leading zeros.
};

bool isDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// `iN` with N from 1 to 99, `f16`, `bf16`, `f32` or `f64`.
bool isScalarText(std::string_view s) {
  if (s == "f16" || s == "bf16" || s == "f32" || s == "f64")
    return true;
  return s.size() >= 2 && s.size() <= 3 && s[0] == 'i' && s[1] != '0' && isDigits(s.substr(1));
}

// Read by hand rather than by pattern: the library's pattern matcher recurses once per character
// of a repetition, and an implied type's text can be as long as its file.
std::optional<ImpliedType> readImplied(const std::string &text) {
  std::string_view s = text;
  auto inside = [&](std::string_view open) -> std::optional<std::string_view> {
    if (s.size() <= open.size() || s.substr(0, open.size()) != open || s.back() != '>')
      return std::nullopt;
    return s.substr(open.size(), s.size() - open.size() - 1);
  };
  ImpliedType t;
  if (isScalarText(s)) {
    t.scalar = text;
  } else if (auto vec = inside("vector<")) {
    // NxT: N without leading zeros, T a scalar.
    size_t x = vec->find('x');
    if (x == std::string_view::npos || (*vec)[0] == '0' || !isDigits(vec->substr(0, x)) ||
        !isScalarText(vec->substr(x + 1)))
      return std::nullopt;
    t.kind = ImpliedType::Kind::Vector;
    t.number = vec->substr(0, x);
    t.scalar = vec->substr(x + 1);
  } else if (auto space = inside("ptr<"); space && isDigits(*space)) {
    t.kind = ImpliedType::Kind::Pointer;
    t.number = space->substr(std::min(space->find_first_not_of('0'), space->size() - 1));
  } else {
    return std::nullopt;
  }
  return t;
}

// A fixed element's enumerator as the type's text: `I32` is `i32`, `BF16` is `bf16`.
std::string elemText(const std::string &elem) {
  std::string word = elem;
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word;
}

// The integer and float types, as the runtime's element tests tell them apart: the signless
// integers of 1 to 64 bits one by one, the other integer types together (wider signless,
// signed, unsigned), and the float kinds.
struct Scalars {
  uint64_t signless = 0;      // bit W-1: the signless integer of W bits
  bool otherIntegers = false; // any integer type not in `signless`
  unsigned floats = 0;        // bit I: kFloatBits[I]; bit 4: f80 and f128

  static constexpr const char *kFloatBits[] = {"bf16", "f16", "f32", "f64"};
  // The floats the ZELK dialect accepts: the four above, f80 and f128. No test passes the
  // other kinds (tf32, the f8 kinds).
  static constexpr unsigned kZelkFloats = 0x1f;

  bool none() const { return !signless && !otherIntegers && !floats; }
  Scalars operator&(const Scalars &o) const {
    return {signless & o.signless, otherIntegers && o.otherIntegers, floats & o.floats};
  }
  static Scalars integers() { return {~uint64_t(0), true, 0}; }
  // The scalars of the ZELK dialect: signless integers (the wider ones among the others) and
  // its floats.
  static Scalars zelk() { return {~uint64_t(0), true, kZelkFloats}; }
};

// The scalar type of an implied type's text (`iN`, `f16`, `bf16`, `f32`, `f64`).
Scalars scalarOf(const std::string &text) {
  Scalars s;
  if (text[0] == 'i') {
    unsigned width = static_cast<unsigned>(std::stoul(text.substr(1)));
    if (width <= 64)
      s.signless = uint64_t(1) << (width - 1);
    else
      s.otherIntegers = true;
    return s;
  }
  for (unsigned i = 0; i < std::size(Scalars::kFloatBits); ++i)
    if (text == Scalars::kFloatBits[i])
      s.floats = 1u << i;
  return s;
}

// The types an element test (`Elem`, named as the rows' enumerators) passes.
std::optional<Scalars> elemScalars(const std::string &elem) {
  if (elem == "AnyInteger")
    return Scalars::integers();
  if (elem == "ZelkFloat")
    return Scalars{0, false, Scalars::kZelkFloats};
  static const char *const fixed[] = {"I1", "I16", "I32", "I64", "F16", "BF16", "F32", "F64"};
  for (const char *f : fixed)
    if (elem == f)
      return scalarOf(elemText(elem));
  return std::nullopt;
}

// A set of types that holds every type a check passes, in the terms the runtime's tests use:
// integer and float types, builtin vectors by element and length, ZELK pointers by address
// space, ZELK structs. A check of any other form has no set: nothing is decided about it.
struct TypeSet {
  Scalars scalars;
  Scalars elements;               // the vectors', by element type
  std::optional<uint64_t> length; // every vector has this many elements
  bool pointers = false;
  std::optional<uint64_t> space; // every pointer is in this address space
  bool structs = false;
};

bool disjoint(const TypeSet &a, const TypeSet &b) {
  auto differ = [](const std::optional<uint64_t> &x, const std::optional<uint64_t> &y) {
    return x && y && *x != *y;
  };
  bool vectors = !(a.elements & b.elements).none() && !differ(a.length, b.length);
  bool pointers = a.pointers && b.pointers && !differ(a.space, b.space);
  return (a.scalars & b.scalars).none() && !vectors && !pointers && !(a.structs && b.structs);
}

// A number of the implied type's text. Past the runtime's field (a vector's element count, a
// pointer's 32-bit address space) it names no type the runtime makes: with `open` it is none,
// which leaves it open (deciding whether values may share a type); without, it is kept (past
// the range of uint64_t, as its largest number), and differs from every number a check pins.
std::optional<uint64_t> numberOf(const std::string &digits, uint64_t max, bool open) {
  if (digits.size() > 19)
    return open ? std::nullopt : std::optional<uint64_t>(UINT64_MAX);
  uint64_t n = std::stoull(digits);
  return n <= max || !open ? std::optional<uint64_t>(n) : std::nullopt;
}

// The one type an implied type's text names, or none when the text is no implied type.
std::optional<TypeSet> impliedSet(const std::string &text, bool openPastField) {
  std::optional<ImpliedType> t = readImplied(text);
  if (!t)
    return std::nullopt;
  TypeSet s;
  switch (t->kind) {
  case ImpliedType::Kind::Scalar:
    s.scalars = scalarOf(t->scalar);
    break;
  case ImpliedType::Kind::Vector:
    s.elements = scalarOf(t->scalar);
    s.length = numberOf(t->number, INT64_MAX, openPastField);
    break;
  case ImpliedType::Kind::Pointer:
    s.pointers = true;
    s.space = numberOf(t->number, UINT32_MAX, openPastField);
    break;
  }
  return s;
}

std::optional<TypeSet> checkSet(const TypeConstraint &c, const Vocabulary &vocab) {
  TypeSet s;
  switch (c.kind) {
  case TypeConstraint::Kind::LocalSignless:
    if (c.param < 1 || c.param > 64)
      return std::nullopt;
    s.scalars.signless = uint64_t(1) << (c.param - 1);
    return s;
  case TypeConstraint::Kind::LocalPointer:
    s.pointers = true;
    s.space = c.param;
    return s;
  case TypeConstraint::Kind::Shared:
    break;
  }
  const TypeConstraintRow *row = vocab.findType(c.number);
  if (!row || row->local)
    return std::nullopt;
  // The runtime's shapes (lib/dialect/Constraints.cpp): a ZELK-compatible vector is a builtin
  // vector whose element is a ZELK scalar.
  const std::string &shape = row->shape;
  if (shape == "AnyPointer" || (shape == "Pointer" && row->param)) {
    s.pointers = true;
    if (shape == "Pointer")
      s.space = *row->param;
    return s;
  }
  if (shape == "ZelkCompatible") {
    s.scalars = s.elements = Scalars::zelk();
    s.pointers = s.structs = true;
    return s;
  }
  if (shape == "I32Pair") {
    s.structs = true;
    return s;
  }
  std::optional<Scalars> elem = elemScalars(row->elem);
  bool scalar = shape == "Scalar" || shape == "ScalarOrZelkVector";
  bool vector = shape == "ZelkVector" || shape == "ScalarOrZelkVector";
  bool fixed = shape == "FixedVector" && row->param;
  if (!elem || !(scalar || vector || fixed))
    return std::nullopt;
  if (scalar)
    s.scalars = *elem;
  if (vector)
    s.elements = *elem & Scalars::zelk();
  if (fixed) {
    s.elements = *elem;
    s.length = *row->param;
  }
  return s;
}

} // namespace

bool isImpliedTypeText(const std::string &text) { return readImplied(text).has_value(); }

std::optional<bool> impliedTypePasses(const std::string &text, const TypeConstraint &c,
                                      const Vocabulary &vocab) {
  // The implied type is one type: it passes where the check's types hold it.
  std::optional<TypeSet> implied = impliedSet(text, false);
  std::optional<TypeSet> check = implied ? checkSet(c, vocab) : std::nullopt;
  if (!check)
    return std::nullopt;
  return !disjoint(*implied, *check);
}

std::optional<unsigned> typeClassesOf(const TypeConstraint &c, const Vocabulary &vocab) {
  std::optional<TypeSet> s = checkSet(c, vocab);
  if (!s)
    return std::nullopt;
  auto bit = [](ResultClass k) { return 1u << static_cast<unsigned>(k); };
  unsigned out = 0;
  if (s->scalars.signless || s->scalars.otherIntegers)
    out |= bit(ResultClass::Integer);
  if (s->scalars.floats)
    out |= bit(ResultClass::Float);
  if (!s->elements.none())
    out |= bit(ResultClass::Vector);
  if (s->pointers)
    out |= bit(ResultClass::Pointer);
  if (s->structs)
    out |= bit(ResultClass::Struct);
  return out;
}

std::string checkText(const TypeConstraint &c, const Vocabulary &vocab) {
  const TypeConstraintRow *row =
      c.kind == TypeConstraint::Kind::Shared ? vocab.findType(c.number) : nullptr;
  return c.kind == TypeConstraint::Kind::Shared
             ? "type constraint '" + (row ? quotedText(row->name) : std::to_string(c.number)) + "'"
             : "local check '" + quotedText(c.summary) + "'";
}

std::string valueText(const Op &op, ValueRef v, const Vocabulary &vocab,
                      const std::string &impliedType) {
  return (v.first ? "result '" + quotedText(op.results[v.second].name)
                  : "operand '" + quotedText(op.operands[v.second].name)) +
         "' (" +
         (impliedType.empty() ? checkText(op.checkOf(v), vocab)
                              : "implied type '" + quotedText(impliedType) + "'") +
         ")";
}

std::optional<bool> typeParseTakesAll(TypeParse kind, const TypeConstraint &c,
                                      const Vocabulary &vocab) {
  std::optional<TypeSet> s = checkSet(c, vocab);
  if (!s)
    return std::nullopt;
  bool integers = s->scalars.signless || s->scalars.otherIntegers;
  bool floats = s->scalars.floats != 0;
  bool vectors = !s->elements.none();
  switch (kind) {
  case TypeParse::Any:
    return true;
  case TypeParse::Integer:
    return !floats && !vectors && !s->pointers && !s->structs;
  case TypeParse::Float:
    return !integers && !vectors && !s->pointers && !s->structs;
  case TypeParse::Vector:
    return !integers && !floats && !s->pointers && !s->structs;
  case TypeParse::Pointer:
    return !integers && !floats && !vectors && !s->structs;
  case TypeParse::Struct:
    return !integers && !floats && !vectors && !s->pointers;
  case TypeParse::Function:
    // The rows' checks hold no function type.
    return s->scalars.none() && !vectors && !s->pointers && !s->structs;
  case TypeParse::Count:
    break;
  }
  return std::nullopt;
}

std::optional<bool> typeCanPrintAs(const std::string &word, const TypeConstraint &c,
                                   const Vocabulary &vocab) {
  std::optional<TypeSet> s = checkSet(c, vocab);
  if (!s)
    return std::nullopt;
  if (word == "vector")
    return !s->elements.none();
  // An integer type prints its width in decimal, without a leading zero: `i32`, `si8`, `ui1`.
  std::string_view w = word;
  size_t prefix = w.substr(0, 1) == "i"                              ? 1
                  : w.substr(0, 2) == "si" || w.substr(0, 2) == "ui" ? 2
                                                                     : 0;
  std::string_view width = w.substr(prefix);
  if (prefix && isDigits(width) && (width[0] != '0' || width.size() == 1)) {
    // The signless integers of 1 to 64 bits one by one, the others together.
    unsigned bits = width.size() <= 2 ? static_cast<unsigned>(std::stoul(std::string(width))) : 0;
    if (prefix == 2 || bits < 1 || bits > 64)
      return s->scalars.otherIntegers;
    return (s->scalars.signless >> (bits - 1) & 1) != 0;
  }
  for (unsigned i = 0; i < std::size(Scalars::kFloatBits); ++i)
    if (word == Scalars::kFloatBits[i])
      return (s->scalars.floats >> i & 1) != 0;
  if (word == "f80" || word == "f128")
    return (s->scalars.floats >> 4 & 1) != 0;
  // No check passes the other types (index, none, tensors, tf32, the f8 kinds).
  return false;
}

std::optional<std::pair<size_t, size_t>>
firstWithNoTypeInCommon(const std::vector<std::pair<const TypeConstraint *, std::string>> &values,
                        const Vocabulary &vocab) {
  // Each value's types are described once, and only the first value of each description is
  // compared: a later one excludes what that first one does, so the first pair that excludes
  // each other is one of first values. Values whose types are not decided take no part.
  std::vector<std::pair<size_t, TypeSet>> firsts;
  std::set<std::vector<uint64_t>> seen;
  for (size_t i = 0; i < values.size(); ++i) {
    const auto &[check, implied] = values[i];
    std::optional<TypeSet> s = implied.empty() ? std::nullopt : impliedSet(implied, true);
    if (!s)
      s = checkSet(*check, vocab);
    if (!s)
      continue;
    std::vector<uint64_t> key = {
        s->scalars.signless,   s->scalars.otherIntegers,  s->scalars.floats,
        s->elements.signless,  s->elements.otherIntegers, s->elements.floats,
        s->length.has_value(), s->length.value_or(0),     s->pointers,
        s->space.has_value(),  s->space.value_or(0),      s->structs};
    // A description of no type excludes even its equals: each such value is compared.
    if (seen.insert(std::move(key)).second || disjoint(*s, *s))
      firsts.push_back({i, *s});
  }
  for (size_t i = 0; i < firsts.size(); ++i)
    for (size_t j = i + 1; j < firsts.size(); ++j)
      if (disjoint(firsts[i].second, firsts[j].second))
        return std::pair(firsts[i].first, firsts[j].first);
  return std::nullopt;
}

namespace {

// What `isa<CLASS>` passes for the attribute classes a `kind CLASS` row may name, among the
// fields' classes (IntegerAttr, ArrayAttr, ZELK::ConstantRangeAttr and the enumerations'),
// each of which holds exactly its own class (platform/ir, platform/zelk, include/korax).
// Attribute is every class's base; BoolAttr is the view of a signless i1 IntegerAttr (the
// `integer 1` test); the enumerations' attributes, and no other field's class, carry the
// IntrinsicIntegerAttrInterface trait, and interfaces come from a class's traits alone. Each
// class after them is a concrete class (or a view or an interface of concrete classes) that
// holds no attribute of another field's class.
enum class ClassTest { Any, Flag, Enum, None };
constexpr std::pair<const char *, ClassTest> kAttrClasses[] = {
    {"Attribute", ClassTest::Any},
    {"BoolAttr", ClassTest::Flag},
    {"IntrinsicIntegerAttrInterface", ClassTest::Enum},
    {"IntegerAttr", ClassTest::None},
    {"ArrayAttr", ClassTest::None},
    {"ConstantRangeAttr", ClassTest::None},
    {"FloatAttr", ClassTest::None},
    {"StringAttr", ClassTest::None},
    {"UnitAttr", ClassTest::None},
    {"DictionaryAttr", ClassTest::None},
    {"TypeAttr", ClassTest::None},
    {"LocationAttr", ClassTest::None},
    {"FileLineColLoc", ClassTest::None},
    {"UnknownLoc", ClassTest::None},
    {"AliasScopeDomainAttr", ClassTest::None},
    {"AliasScopeAttr", ClassTest::None},
    {"TBAARootAttr", ClassTest::None},
    {"TBAATypeDescriptorAttr", ClassTest::None},
    {"TBAATagAttr", ClassTest::None},
    {"ModuleFlagAttrInterface", ClassTest::None},
    {"KORAXTargetAttr", ClassTest::None},
    {"BufferOOBModeModuleFlagAttr", ClassTest::None},
    {"TBufferOOBModeModuleFlagAttr", ClassTest::None},
};

// What the generator knows of `isa<CLASS>` for a class named `cls`: its name without namespaces,
// whether an enumeration's attribute class has that name (found first from the dialect's
// namespace, so that which class a row means is not decided), and the test of a class the
// generator knows, if it is one.
struct ClassFacts {
  std::string name;
  bool enumClass = false;
  std::optional<ClassTest> known;
};
ClassFacts classFacts(const std::string &cls, const Vocabulary &vocab) {
  ClassFacts f;
  f.name = cls.substr(cls.rfind(':') + 1);
  f.enumClass = std::any_of(vocab.enums.begin(), vocab.enums.end(),
                            [&](const EnumRow &e) { return f.name == e.name + "Attr"; });
  for (const auto &[known, test] : kAttrClasses)
    if (f.name == known)
      f.known = test;
  return f;
}
// Whether a value of `a`'s storage kind is an instance of a known class of test `test`.
bool classTestHolds(ClassTest test, const Attr &a) {
  return test == ClassTest::Any || (test == ClassTest::Flag && a.kind == AttrKind::Flag) ||
         (test == ClassTest::Enum && a.kind == AttrKind::Enum);
}

// Whether an attribute of `a`'s storage kind can pass `isa<CLASS>`, classes compared by their
// names without namespaces. A class the generator does not know may be anything: it passes.
bool kindCanPass(const Attr &a, const std::string &cls, const Vocabulary &vocab) {
  ClassFacts f = classFacts(cls, vocab);
  const std::string &own = fieldType(a);
  if (f.name == own.substr(own.rfind(':') + 1))
    return true;
  if (f.known)
    return f.enumClass || classTestHolds(*f.known, a);
  // Another enumeration's attribute class passes none but its own; any other class is unknown.
  return !f.enumClass;
}

// Whether the default of `a`, an attribute of class `own` (named without namespaces), passes
// `isa<CLASS>`: decided only for its own class and the classes the generator knows, and not for
// a name that an enumeration's class also has.
std::optional<bool> defaultIsA(const Attr &a, const std::string &own, const std::string &cls,
                               const Vocabulary &vocab) {
  ClassFacts f = classFacts(cls, vocab);
  if (f.name == own)
    return a.kind == AttrKind::Enum || !f.enumClass ? std::optional<bool>(true) : std::nullopt;
  if (f.known)
    return f.enumClass ? std::nullopt : std::optional<bool>(classTestHolds(*f.known, a));
  // Another enumeration's attribute class holds none but its own; any other class is unknown.
  return f.enumClass ? std::optional<bool>(false) : std::nullopt;
}

} // namespace

std::optional<bool> defaultPasses(const Attr &a, const AttrConstraintRow &row,
                                  const Vocabulary &vocab) {
  using Test = AttrConstraintRow::Test;
  // The default's attribute (EmitDescriptor.cpp): the enumeration's case, or an integer
  // attribute of the kind's width, 32 bits for `untyped`. Arrays and ranges have no defaults.
  bool enumeration = a.kind == AttrKind::Enum;
  if (!enumeration && a.kind != AttrKind::I32 && a.kind != AttrKind::I16 &&
      a.kind != AttrKind::Flag && a.kind != AttrKind::Untyped)
    return std::nullopt;
  unsigned width = a.kind == AttrKind::Flag ? 1 : a.kind == AttrKind::I16 ? 16 : 32;
  switch (row.test) {
  case Test::Integer:
    return !enumeration && std::stoul(row.arg) == width;
  case Test::Kind:
    return defaultIsA(a, enumeration ? a.enumName + "Attr" : "IntegerAttr", row.arg, vocab);
  case Test::ArrayOf:
    return false;
  case Test::CachePolicy:
    // A case of a listed bit set has its keyword, which the test asks of a policy.
    return enumeration
               ? std::find(row.enums.begin(), row.enums.end(), a.enumName) != row.enums.end()
               : width == 32;
  case Test::Enum:
    return enumeration && a.enumName == row.arg;
  }
  return std::nullopt;
}

bool storageCanPass(const Attr &a, const AttrConstraintRow &row, const Vocabulary &vocab) {
  using Test = AttrConstraintRow::Test;
  // An untyped attribute holds an attribute of any kind.
  if (a.kind == AttrKind::Untyped)
    return true;
  switch (row.test) {
  case Test::Integer: {
    unsigned width = a.kind == AttrKind::I32 ? 32 : a.kind == AttrKind::I16 ? 16 : 1;
    bool integer = a.kind == AttrKind::I32 || a.kind == AttrKind::I16 || a.kind == AttrKind::Flag;
    return integer && std::stoul(row.arg) == width;
  }
  case Test::Kind:
    return kindCanPass(a, row.arg, vocab);
  case Test::ArrayOf:
    // The elements are the values' own; any array may hold them.
    return a.kind == AttrKind::Array;
  case Test::CachePolicy:
    return a.kind == AttrKind::I32 ||
           (a.kind == AttrKind::Enum &&
            std::find(row.enums.begin(), row.enums.end(), a.enumName) != row.enums.end());
  case Test::Enum:
    return a.kind == AttrKind::Enum && a.enumName == row.arg;
  }
  return true;
}

} // namespace opgen

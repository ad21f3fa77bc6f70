// What the generator decides from the constraint rows alone, without the runtime's tests: whether
// an implied type passes an operand's constraint, and whether an attribute's storage kind can
// pass its attribute constraint at all.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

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

// The runtime's element test (`Elem`, named as the rows' enumerators) on a scalar's text. Every
// implied integer is signless and every implied float is one the ZELK dialect accepts.
bool elemPasses(const std::string &elem, const std::string &scalar) {
  if (elem == "AnyInteger")
    return scalar[0] == 'i';
  if (elem == "ZelkFloat")
    return scalar[0] != 'i';
  std::string word = elem;
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return word == scalar;
}

} // namespace

bool isImpliedTypeText(const std::string &text) { return readImplied(text).has_value(); }

std::optional<bool> impliedTypePasses(const std::string &text, const TypeConstraint &c,
                                      const Vocabulary &vocab) {
  std::optional<ImpliedType> t = readImplied(text);
  if (!t)
    return std::nullopt;
  using K = ImpliedType::Kind;
  switch (c.kind) {
  case TypeConstraint::Kind::LocalSignless:
    return t->kind == K::Scalar && t->scalar == "i" + std::to_string(c.param);
  case TypeConstraint::Kind::LocalPointer:
    return t->kind == K::Pointer && t->number == std::to_string(c.param);
  case TypeConstraint::Kind::Shared:
    break;
  }
  const TypeConstraintRow *row = vocab.findType(c.number);
  if (!row || row->local)
    return std::nullopt;
  // The runtime's shapes (lib/dialect/Constraints.cpp). An implied vector has one dimension
  // and a ZELK-compatible element, so it is a ZELK-compatible vector; every implied type is a
  // ZELK-compatible outer type, and none is a struct.
  const std::string &s = row->shape;
  bool scalar = t->kind == K::Scalar && elemPasses(row->elem, t->scalar);
  bool vector = t->kind == K::Vector && elemPasses(row->elem, t->scalar);
  if (s == "Scalar")
    return scalar;
  if (s == "ZelkVector")
    return vector;
  if (s == "ScalarOrZelkVector")
    return scalar || vector;
  if (s == "FixedVector")
    return vector && t->number == std::to_string(row->param.value_or(0));
  if (s == "Pointer")
    return t->kind == K::Pointer && t->number == std::to_string(row->param.value_or(0));
  if (s == "AnyPointer")
    return t->kind == K::Pointer;
  if (s == "ZelkCompatible")
    return true;
  if (s == "I32Pair")
    return false;
  return std::nullopt;
}

bool storageCanPass(const Attr &a, const AttrConstraintRow &row) {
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
  case Test::Kind: {
    // The storage holds exactly its field's class; classes are compared by their names without
    // namespaces.
    auto last = [](const std::string &name) { return name.substr(name.rfind(':') + 1); };
    return last(row.arg) == last(fieldType(a));
  }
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

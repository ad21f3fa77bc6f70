// The types of builder parameters: the fundamental types, one list of names (the vocabulary's
// enumerations and attribute classes, the platform's classes that builders take) and its
// templates, with `const`, `*` and `&`. Each type has one form, so that the builders and the
// generated forms, overloads of one `build` and two `create`s, are compared as C++ sees them.
#include "BuilderTypes.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <type_traits>

#include "EmitSupport.h"
#include "SplitText.h"
#include "Vocabulary.h"

namespace opgen {

const std::vector<BuilderTypeName> &platformBuilderTypes() {
  // By the header that declares them; templates take one type argument.
  struct Header {
    const char *path, *names;
    bool isTemplate;
  };
  static const Header headers[] = {
      {"platform/ir/include/vyra/IR/Value.h", "vyra::Value vyra::ValueRange", false},
      {"platform/ir/include/vyra/IR/Types.h", "vyra::Type vyra::TypeRange", false},
      {"platform/ir/include/vyra/IR/Attributes.h", "vyra::Attribute vyra::NamedAttribute", false},
      {"platform/ir/include/vyra/IR/Location.h", "vyra::Location", false},
      {"platform/ir/include/vyra/IR/BuiltinAttributes.h",
       "vyra::IntegerAttr vyra::BoolAttr vyra::FloatAttr vyra::StringAttr vyra::ArrayAttr "
       "vyra::DictionaryAttr vyra::TypeAttr vyra::UnitAttr",
       false},
      {"platform/ir/include/vyra/IR/BuiltinTypes.h",
       "vyra::IntegerType vyra::FloatType vyra::VectorType", false},
      {"platform/zelk/include/vyra/ZELK/ConstantRangeAttr.h", "vyra::ZELK::ConstantRangeAttr",
       false},
      {"platform/zelk/include/vyra/ZELK/ZELKTypes.h",
       "vyra::ZELK::ZELKPointerType vyra::ZELK::ZELKStructType", false},
      {"platform/support/include/zelk/StringRef.h", "zelk::StringRef", false},
      {"platform/support/include/zelk/APInt.h", "zelk::APInt", false},
      {"platform/support/include/zelk/ArrayRef.h", "zelk::ArrayRef", true},
  };
  static const std::vector<BuilderTypeName> names = [] {
    std::vector<BuilderTypeName> out;
    for (const Header &h : headers)
      for (const std::string &n : words(h.names))
        out.push_back({n, h.path, h.isTemplate});
    return out;
  }();
  return names;
}

namespace {

// The one spelling of a fundamental type's words (in any order): "unsigned int" for `unsigned`,
// "short" for `signed short int`; "" when they name no type.
std::string fundamentalType(const std::vector<std::string> &words) {
  std::map<std::string, unsigned> n;
  for (const std::string &w : words)
    ++n[w];
  auto only = [&](std::initializer_list<const char *> allowed) {
    size_t count = 0;
    for (const char *a : allowed)
      count += n.count(a) ? n[a] : 0;
    return count == words.size();
  };
  if (n["signed"] + n["unsigned"] > 1 || n["int"] > 1 || n["short"] > 1 || n["char"] > 1 ||
      n["double"] > 1 || n["long"] > 2)
    return "";
  std::string prefix = n["unsigned"] ? "unsigned " : n["signed"] ? "signed " : "";
  if (n["char"])
    return only({"char", "signed", "unsigned"}) ? prefix + "char" : "";
  if (n["double"])
    return only({"double"})                             ? "double"
           : only({"double", "long"}) && n["long"] == 1 ? "long double"
                                                        : "";
  for (const char *alone : {"bool", "float", "void", "wchar_t", "char8_t", "char16_t", "char32_t"})
    if (n[alone])
      return words.size() == 1 ? alone : "";
  // The integer types: `signed` is the default, and `int` goes without saying.
  if (!only({"signed", "unsigned", "short", "long", "int"}) || (n["short"] && n["long"]))
    return "";
  prefix = n["unsigned"] ? "unsigned " : "";
  if (n["short"])
    return prefix + "short";
  if (n["long"])
    return prefix + (n["long"] == 2 ? "long long" : "long");
  return prefix + "int";
}

// The fundamental integer type that T is, as a person writes it.
template <typename T> constexpr const char *fundamentalName() {
  if constexpr (std::is_same_v<T, signed char>)
    return "signed char";
  else if constexpr (std::is_same_v<T, unsigned char>)
    return "unsigned char";
  else if constexpr (std::is_same_v<T, short>)
    return "short";
  else if constexpr (std::is_same_v<T, unsigned short>)
    return "unsigned short";
  else if constexpr (std::is_same_v<T, int>)
    return "int";
  else if constexpr (std::is_same_v<T, unsigned>)
    return "unsigned";
  else if constexpr (std::is_same_v<T, long>)
    return "long";
  else if constexpr (std::is_same_v<T, unsigned long>)
    return "unsigned long";
  else if constexpr (std::is_same_v<T, long long>)
    return "long long";
  else if constexpr (std::is_same_v<T, unsigned long long>)
    return "unsigned long long";
  else
    return nullptr;
}

struct StandardTypedef {
  const char *name;
  const char *type; // what it stands for with the compiler that builds the generator, which
                    // builds the generated code too
};

// The standard library's integer typedefs, which builders write as the type they stand for: a
// typedef would hide from the comparison of builders the type that C++ sees.
#define OPGEN_TYPEDEF(T)                                                                           \
  { #T, fundamentalName < std::T>() }
constexpr StandardTypedef kStandardTypedefs[] = {
    OPGEN_TYPEDEF(int8_t),         OPGEN_TYPEDEF(int16_t),        OPGEN_TYPEDEF(int32_t),
    OPGEN_TYPEDEF(int64_t),        OPGEN_TYPEDEF(uint8_t),        OPGEN_TYPEDEF(uint16_t),
    OPGEN_TYPEDEF(uint32_t),       OPGEN_TYPEDEF(uint64_t),       OPGEN_TYPEDEF(int_least8_t),
    OPGEN_TYPEDEF(int_least16_t),  OPGEN_TYPEDEF(int_least32_t),  OPGEN_TYPEDEF(int_least64_t),
    OPGEN_TYPEDEF(uint_least8_t),  OPGEN_TYPEDEF(uint_least16_t), OPGEN_TYPEDEF(uint_least32_t),
    OPGEN_TYPEDEF(uint_least64_t), OPGEN_TYPEDEF(int_fast8_t),    OPGEN_TYPEDEF(int_fast16_t),
    OPGEN_TYPEDEF(int_fast32_t),   OPGEN_TYPEDEF(int_fast64_t),   OPGEN_TYPEDEF(uint_fast8_t),
    OPGEN_TYPEDEF(uint_fast16_t),  OPGEN_TYPEDEF(uint_fast32_t),  OPGEN_TYPEDEF(uint_fast64_t),
    OPGEN_TYPEDEF(intmax_t),       OPGEN_TYPEDEF(uintmax_t),      OPGEN_TYPEDEF(intptr_t),
    OPGEN_TYPEDEF(uintptr_t),      OPGEN_TYPEDEF(size_t),         OPGEN_TYPEDEF(ptrdiff_t)};
#undef OPGEN_TYPEDEF

constexpr bool eachTypedefIsFundamental() {
  for (const StandardTypedef &t : kStandardTypedefs)
    if (!t.type)
      return false;
  return true;
}
static_assert(eachTypedefIsFundamental(), "a standard typedef without a fundamental type");

// The typedef that `written` names, from the global namespace or std's; nullptr if none.
const StandardTypedef *standardTypedef(std::string written) {
  if (written.rfind("std::", 0) == 0)
    written.erase(0, 5);
  for (const StandardTypedef &t : kStandardTypedefs)
    if (written == t.name)
      return &t;
  return nullptr;
}

bool isFundamentalWord(const std::string &w) {
  static const std::set<std::string> words = {
      "bool", "char", "char8_t", "char16_t", "char32_t", "double", "float",
      "int",  "long", "short",   "signed",   "unsigned", "void",   "wchar_t"};
  return words.count(w) != 0;
}

// Reads the language: `const`, a fundamental type or a name of the list (a template's with its
// argument), `const` again, then `*`s (each with its own `const`) and, in a parameter, one `&`.
// Each read returns the type's form, or "" when the text is no type of the language.
class TypeReader {
public:
  TypeReader(const std::string &text, const Vocabulary &vocab) : vocab_(vocab) {
    for (size_t i = 0; i < text.size();) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      size_t j = i + 1;
      if (std::isalnum(c) || c == '_')
        while (j < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
          ++j;
      else if (text.compare(i, 2, "::") == 0)
        j = i + 2;
      if (!std::isspace(c))
        tokens_.push_back(text.substr(i, j - i));
      i = j;
    }
  }
  std::string parameter() {
    std::string t = type(true);
    return at_ == tokens_.size() ? t : "";
  }
  // The standard typedef met where a name of the list was read, as written; "" if none.
  const std::string &typedefMet() const { return typedef_; }

private:
  bool take(const char *token) {
    if (at_ >= tokens_.size() || tokens_[at_] != token)
      return false;
    ++at_;
    return true;
  }

  // A parameter's type drops its `&` and then its top-level `const`; a template's argument has
  // neither.
  std::string type(bool parameter) {
    bool isConst = take("const");
    std::vector<std::string> words;
    while (at_ < tokens_.size() && isFundamentalWord(tokens_[at_]))
      words.push_back(tokens_[at_++]);
    std::string base = words.empty() ? name() : fundamentalType(words);
    if (base.empty() || (isConst && take("const")))
      return "";
    isConst |= take("const");
    std::vector<std::string> marks; // each `*`, with its `const`
    while (take("*"))
      marks.push_back(take("const") ? "*const" : "*");
    bool topConst = marks.empty() ? isConst : marks.back() == "*const";
    if ((base == "void" && marks.empty()) || (topConst && !parameter))
      return "";
    if (parameter) {
      take("&");
      if (marks.empty())
        isConst = false;
      else
        marks.back() = "*";
    }
    std::string out = (isConst ? "const " : "") + base;
    for (const std::string &m : marks)
      out += m;
    return out;
  }

  // A name of the list as the generated code writes it, from the global namespace.
  std::string name() {
    bool global = take("::");
    std::string written;
    while (at_ < tokens_.size() &&
           (std::isalpha(static_cast<unsigned char>(tokens_[at_][0])) || tokens_[at_][0] == '_')) {
      written += tokens_[at_++];
      if (!take("::"))
        break;
      written += "::";
    }
    for (const BuilderTypeName &n : platformBuilderTypes()) {
      if (written != n.name)
        continue;
      if (!n.isTemplate)
        return "::" + written;
      if (!take("<") || ++depth_ > kMaxDepth)
        return "";
      std::string arg = type(false);
      --depth_;
      return !arg.empty() && take(">") ? "::" + written + "<" + arg + ">" : "";
    }
    for (const EnumRow &e : vocab_.enums)
      for (const std::string &n : {e.name, e.name + "Attr"})
        if ((written == n && !global) || written == "vyra::KORAX::" + n)
          return "::vyra::KORAX::" + n;
    if (typedef_.empty() && standardTypedef(written))
      typedef_ = written;
    return "";
  }

  // Arguments nest by recursion: deeper than any type a builder takes is refused.
  static constexpr unsigned kMaxDepth = 32;
  std::vector<std::string> tokens_;
  std::string typedef_;
  size_t at_ = 0;
  unsigned depth_ = 0;
  const Vocabulary &vocab_;
};

// What may be written, for the message: the list's names by their namespace.
std::string theLanguage() {
  std::map<std::string, std::vector<std::string>> byScope;
  std::vector<std::string> templates;
  for (const BuilderTypeName &n : platformBuilderTypes()) {
    size_t cut = n.name.rfind("::");
    if (n.isTemplate)
      templates.push_back(n.name + "<T>");
    else
      byScope[n.name.substr(0, cut)].push_back(n.name.substr(cut + 2));
  }
  std::string out = "write a fundamental type, an enumeration of the vocabulary or its attribute "
                    "class (E, EAttr)";
  for (const auto &[scope, names] : byScope)
    out += ", " + scope + "::{" + join(names) + "}";
  return out + " or " + join(templates) + " of these, with 'const', '*' and a last '&'";
}

} // namespace

std::string readBuilderType(const std::string &text, const Vocabulary &vocab, std::string &form) {
  TypeReader reader(text, vocab);
  form = reader.parameter();
  if (!form.empty())
    return "";
  std::string why = "has a type that builders cannot take: ";
  if (const std::string &written = reader.typedefMet(); !written.empty())
    why += "a typedef such as '" + written + "' is not taken, but the fundamental type it " +
           "stands for, '" + standardTypedef(written)->type + "', is; ";
  return why + theLanguage();
}

std::string builderParameterNameProblem(const std::string &name, const Vocabulary &vocab) {
  for (const BuilderTypeName &n : platformBuilderTypes())
    if (n.name.substr(n.name.rfind("::") + 2) == name)
      return "is the name of the type '" + n.name + "'";
  for (const EnumRow &e : vocab.enums)
    if (name == e.name || name == e.name + "Attr")
      return "is the name of the type 'vyra::KORAX::" + name + "'";
  return "";
}

} // namespace opgen

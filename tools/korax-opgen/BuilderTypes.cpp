// The types of builder parameters, read into one form so that two spellings of one type compare
// equal: the generated builders and the `builder` statements declare overloads of one `build`
// and two `create`s, and two of one parameter types would declare the same function twice.
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "Lexer.h"
#include "NameLists.h"
#include "Names.h"
#include "Parser.h"
#include "Vocabulary.h"

namespace opgen {

namespace {

bool isWordToken(const std::string &t) {
  return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
}

// Identifiers and numbers, `::`, `&&` and single marks; blanks only separate.
std::vector<std::string> typeTokens(const std::string &text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (std::isspace(c)) {
      ++i;
    } else if (std::isalnum(c) || c == '_') {
      size_t j = i;
      while (j < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
        ++j;
      out.push_back(text.substr(i, j - i));
      i = j;
    } else if (text.compare(i, 2, "::") == 0 || text.compare(i, 2, "&&") == 0) {
      out.push_back(text.substr(i, 2));
      i += 2;
    } else {
      out.push_back(text.substr(i, 1));
      ++i;
    }
  }
  return out;
}

const std::set<std::string> kFundamentalWords = {
    "bool", "char", "char8_t", "char16_t", "char32_t", "double", "float",
    "int",  "long", "short",   "signed",   "unsigned", "void",   "wchar_t"};
const std::set<std::string> kElaborated = {"enum", "class", "struct", "union", "typename"};

// The typedefs of <cstdint> and <cstddef>, which stand for a fundamental type that differs
// between platforms: the reader does not see through them.
const std::set<std::string> kTypedefs = {
    "int8_t",   "int16_t",  "int32_t",   "int64_t",  "uint8_t",   "uint16_t", "uint32_t",
    "uint64_t", "intmax_t", "uintmax_t", "intptr_t", "uintptr_t", "size_t",   "ptrdiff_t"};

// The aliases that namespace vyra declares for its classes (platform/ir).
const std::pair<const char *, const char *> kAliases[] = {
    {"::vyra::OperandRange", "::vyra::ValueRange"},
    {"::vyra::ResultRange", "::vyra::ValueRange"},
    {"::vyra::PropertyRef", "::vyra::OpaqueProperties"},
};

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

class TypeReader {
public:
  TypeReader(const std::string &text, const Op &op, const Vocabulary &vocab)
      : tokens_(typeTokens(text)), op_(op), vocab_(vocab) {}

  // The whole text as a parameter's type: its form, or nullopt with why_ set.
  std::optional<std::string> parameter() {
    std::optional<std::string> t = type(true);
    if (t && at_ != tokens_.size())
      return fail();
    return t;
  }
  std::string why_;
  bool missingName_ = false;

private:
  bool more() const { return at_ < tokens_.size(); }
  const std::string &peek() const {
    static const std::string none;
    return more() ? tokens_[at_] : none;
  }
  std::nullopt_t fail(const std::string &why = "") {
    if (why_.empty())
      why_ = why;
    return std::nullopt;
  }
  // A name that ends the text where a type or a name's part should follow: the parameter's name
  // was its type's last word.
  std::nullopt_t noName() {
    missingName_ = true;
    return fail();
  }

  // decl-specifiers, then `*` (each with its own cv) and one `&` at the end. A top-level cv of
  // a parameter (on the type passed by value, or on the last pointer) is no part of the type.
  std::optional<std::string> type(bool top) {
    bool isConst = false, isVolatile = false, elaborated = false;
    std::vector<std::string> fundamental;
    std::string named;
    while (more()) {
      const std::string &t = peek();
      if (t == "const" || t == "volatile") {
        bool &flag = t == "const" ? isConst : isVolatile;
        if (flag)
          return fail();
        flag = true;
        ++at_;
      } else if (kElaborated.count(t)) {
        if (elaborated || !named.empty() || !fundamental.empty())
          return fail();
        elaborated = true;
        ++at_;
        if (!more())
          return noName();
      } else if (kFundamentalWords.count(t)) {
        if (!named.empty() || elaborated)
          return fail();
        fundamental.push_back(t);
        ++at_;
      } else if (t == "::" || (isWordToken(t) && !isCppKeyword(t))) {
        if (!named.empty() || !fundamental.empty())
          return fail();
        std::optional<std::string> n = name();
        if (!n)
          return std::nullopt;
        named = *n;
      } else {
        break;
      }
    }
    if (named.empty() && fundamental.empty())
      return top && !more() ? noName() : fail();
    std::string base = named;
    if (base.empty() && (base = fundamentalType(fundamental)).empty())
      return fail();
    // The declarator's marks.
    struct Mark {
      std::string text;
      bool isConst = false, isVolatile = false;
    };
    std::vector<Mark> marks;
    while (more()) {
      const std::string &t = peek();
      bool reference = !marks.empty() && marks.back().text != "*";
      if (t == "*" && !reference) {
        marks.push_back({"*"});
      } else if ((t == "const" || t == "volatile") && !marks.empty() && !reference) {
        bool &flag = t == "const" ? marks.back().isConst : marks.back().isVolatile;
        if (flag)
          return fail();
        flag = true;
      } else if ((t == "&" || t == "&&") && !reference) {
        if (t == "&&")
          return fail("is an rvalue reference, which its create forms cannot pass on (they "
                      "hold it as a named value): take it by value or by const reference");
        marks.push_back({t});
      } else {
        break;
      }
      ++at_;
    }
    if (top && marks.empty())
      isConst = isVolatile = false;
    else if (top && marks.back().text == "*")
      marks.back().isConst = marks.back().isVolatile = false;
    if (base == "void" && marks.empty())
      return fail();
    std::string out = std::string(isConst ? "const " : "") + (isVolatile ? "volatile " : "") + base;
    for (const Mark &m : marks)
      out += m.text + (m.isConst ? " const" : "") + (m.isVolatile ? " volatile" : "");
    return out;
  }

  // A name: `::`-separated parts, each with its template arguments, resolved to the namespace
  // that declares it and written from the global one.
  std::optional<std::string> name() {
    bool global = peek() == "::";
    if (global)
      ++at_;
    std::vector<std::string> parts;
    std::string first;
    for (;;) {
      if (!more())
        return noName();
      const std::string &t = peek();
      if (!isWordToken(t) || isCppKeyword(t))
        return fail();
      std::string part = t;
      if (parts.empty())
        first = t;
      ++at_;
      if (peek() == "<") {
        // Template arguments nest by recursion: deeper than any type a builder takes is refused.
        if (++depth_ > kMaxDepth)
          return fail();
        ++at_;
        std::string args;
        for (bool firstArg = true; peek() != ">"; firstArg = false) {
          if (!firstArg && peek() != ",")
            return fail();
          if (!firstArg)
            ++at_;
          std::string arg;
          if (!peek().empty() && std::isdigit(static_cast<unsigned char>(peek()[0]))) {
            arg = peek();
            ++at_;
          } else {
            std::optional<std::string> a = type(false);
            if (!a)
              return std::nullopt;
            arg = *a;
          }
          args += (firstArg ? "" : ",") + arg;
        }
        ++at_;
        --depth_;
        part += "<" + args + ">";
      }
      parts.push_back(part);
      if (peek() != "::")
        break;
      ++at_;
    }
    std::string last = parts.back();
    if (kTypedefs.count(last) && (parts.size() == 1 || (parts.size() == 2 && first == "std")))
      return fail("names its type by the typedef '" + quotedText(last) +
                  "', which the builders' types are not compared through: write the "
                  "fundamental type it stands for");
    std::string full;
    for (size_t i = 0; i < parts.size(); ++i)
      full += "::" + parts[i];
    if (!global) {
      std::optional<std::string> resolved = resolve(first);
      if (!resolved)
        return std::nullopt;
      full = *resolved + full.substr(2 + first.size());
    }
    for (const auto &[alias, target] : kAliases)
      if (full == alias)
        full = target;
    return full;
  }

  // The unqualified name `first` as the generated class (in vyra::KORAX) finds it, written from
  // the global namespace: the class's own names, then those of the namespaces around it.
  std::optional<std::string> resolve(const std::string &first) {
    const std::string korax = "::vyra::KORAX::";
    const std::string &C = op_.className;
    if (first == "Properties")
      return op_.hasAttrs() ? korax + C + "::Properties" : std::string("::vyra::EmptyProperties");
    if (first == C || first == "ConcreteOpType")
      return korax + C;
    if (first == "Adaptor")
      return korax + C + "Adaptor";
    for (const EnumRow &e : vocab_.enums)
      if (first == e.name || first == e.name + "Attr")
        return korax + first;
    auto runtime = runtimeNames().find(first);
    if (runtime != runtimeNames().end()) {
      const std::string &q = runtime->second;
      std::string scope = q.substr(0, q.size() - first.size());
      if (scope.empty() || scope == "vyra::" || scope == "vyra::KORAX::")
        return "::" + q;
    }
    return fail("names '" + quotedText(first) +
                "', which is no type that the generated code sees unqualified: write it "
                "from the global namespace ('::NAMESPACE::" +
                quotedText(first) + "')");
  }

  static constexpr unsigned kMaxDepth = 32;
  std::vector<std::string> tokens_;
  size_t at_ = 0;
  unsigned depth_ = 0;
  const Op &op_;
  const Vocabulary &vocab_;
};

} // namespace

std::string readBuilderType(const std::string &text, const std::string &name, const Op &op,
                            const Vocabulary &vocab, std::string &form) {
  TypeReader reader(text, op, vocab);
  std::optional<std::string> t = reader.parameter();
  if (t) {
    form = *t;
    return "";
  }
  if (reader.missingName_)
    return "needs a type and a name: '" + quotedText(name) + "' is read as its name";
  if (!reader.why_.empty())
    return reader.why_;
  return "has a type that the generator cannot read: write a name of a type (qualified or not, "
         "with template arguments), the fundamental types, const, '*' and '&'";
}

} // namespace opgen

// The C++ names of the model's kinds and the line layout of generated code.
#include "EmitSupport.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <string_view>

#include "CppRules.h"

namespace opgen {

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

std::string join(const std::vector<std::string> &items, const char *sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += (i ? sep : "") + items[i];
  return out;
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
    break;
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

// Each result class: its word after `as` and its C++ class.
struct ResultClassNames {
  ResultClass c;
  const char *word, *cls;
};
constexpr ResultClassNames kResultClasses[] = {
    {ResultClass::Type, "type", "::vyra::Type"},
    {ResultClass::Integer, "integer", "::vyra::IntegerType"},
    {ResultClass::Float, "float", "::vyra::FloatType"},
    {ResultClass::Vector, "vector", "::vyra::VectorType"},
    {ResultClass::Struct, "struct", "::vyra::ZELK::ZELKStructType"},
    {ResultClass::Pointer, "ptr", "::vyra::ZELK::ZELKPointerType"},
};
// Indexed by the class's value: one entry for each class, in the enumeration's order.
constexpr bool inEnumerationOrder() {
  for (size_t i = 0; i < std::size(kResultClasses); ++i)
    if (static_cast<size_t>(kResultClasses[i].c) != i)
      return false;
  return true;
}
static_assert(std::size(kResultClasses) == static_cast<size_t>(ResultClass::Pointer) + 1 &&
              inEnumerationOrder());

std::string resultClass(ResultClass c) { return kResultClasses[static_cast<unsigned>(c)].cls; }

const char *resultClassWord(ResultClass c) { return kResultClasses[static_cast<unsigned>(c)].word; }

std::optional<ResultClass> resultClassOfWord(const std::string &word) {
  for (const ResultClassNames &n : kResultClasses)
    if (word == n.word)
      return n.c;
  return std::nullopt;
}

std::string getterType(const Attr &a) {
  if (a.kind == AttrKind::Array || a.kind == AttrKind::Range)
    return "std::optional<" + fieldType(a) + ">";
  return valueType(a);
}

// What the value getter of an integer, flag or enumeration field gives while the field is
// absent (an unverified operation, or a field cleared after creation): the default of a
// default-valued attribute, else zero; never a read through the null handle.
static std::string absentValue(const Attr &a) {
  bool dflt = a.presence == Presence::Default;
  switch (a.kind) {
  case AttrKind::I32:
    return (dflt ? a.defaultValue : "0") + "u";
  case AttrKind::I16:
    return "static_cast<unsigned short>(" + (dflt ? a.defaultValue : "0") + ")";
  case AttrKind::Flag:
    return dflt && a.defaultValue == "true" ? "true" : "false";
  case AttrKind::Enum:
    return dflt ? valueType(a) + "::" + enumerantOf(a.defaultValue) : valueType(a) + "()";
  default:
    return "std::nullopt";
  }
}

std::string getterExpr(const Attr &a, const std::string &h) {
  std::string orAbsent = " : " + absentValue(a);
  switch (a.kind) {
  case AttrKind::I32:
  case AttrKind::I16:
    return h + " ? static_cast<" + valueType(a) + ">(" + h + ".getValue().getZExtValue())" +
           orAbsent;
  case AttrKind::Flag:
    return h + " ? ::vyra::KORAX::flagValue(" + h + ", " + quote(a.name) + ")" + orAbsent;
  case AttrKind::Enum:
    return h + " ? " + h + ".getValue()" + orAbsent;
  case AttrKind::Array:
  case AttrKind::Range:
    return h + " ? " + getterType(a) + "(" + h + ")" + orAbsent;
  case AttrKind::Untyped:
    break;
  }
  return h;
}

std::string fromValue(const Attr &a, const std::string &b, const std::string &v) {
  if (a.kind == AttrKind::Enum)
    return fieldType(a) + "::get(" + b + ".getContext(), " + v + ")";
  if (a.kind == AttrKind::Flag)
    return b + ".getIntegerAttr(" + b + ".getIntegerType(1), " + v + " ? 1 : 0)";
  return b + ".getIntegerAttr(" + b + ".getIntegerType(" + std::to_string(widthOf(a.kind)) +
         "), static_cast<int64_t>(" + v + "))";
}

namespace {

// Positions in `text` outside string literals and brackets, for splitting at `sep`.
size_t findTopLevel(std::string_view text, std::string_view sep, size_t from = 0) {
  std::vector<char> open;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\')
          ++i;
      continue;
    }
    if (open.empty() && i >= from && text.compare(i, sep.size(), sep) == 0)
      return i;
    bool templateOpen = c == '<' && i > 0 && text[i - 1] != ' ' && text[i - 1] != '<';
    if (c == '(' || c == '[' || c == '{' || templateOpen)
      open.push_back(c);
    else if (!open.empty() &&
             ((c == ')' && open.back() == '(') || (c == ']' && open.back() == '[') ||
              (c == '}' && open.back() == '{') ||
              (c == '>' && open.back() == '<' && text[i - 1] != '-')))
      open.pop_back();
  }
  return std::string::npos;
}

// The index just past the bracket that closes the one at `at`.
size_t closing(const std::string &text, size_t at) {
  std::string_view inner = std::string_view(text).substr(at + 1);
  const char close = text[at] == '(' ? ')' : '}';
  size_t end = findTopLevel(inner, std::string_view(&close, 1));
  return end == std::string::npos ? std::string::npos : at + 1 + end;
}

// Each search starts past the last separator, where no bracket is open: a search from the start
// of the text for each item would make a long list quadratic.
std::vector<std::string> splitTopLevel(const std::string &text) {
  std::vector<std::string> items;
  std::string_view rest = text;
  for (size_t at; (at = findTopLevel(rest, ", ")) != std::string::npos; rest.remove_prefix(at + 2))
    items.emplace_back(rest.substr(0, at));
  if (!rest.empty())
    items.emplace_back(rest);
  return items;
}

size_t lastLineLength(const std::string &s) {
  size_t nl = s.rfind('\n');
  return nl == std::string::npos ? s.size() : s.size() - nl - 1;
}

} // namespace

// The items after `lead`, each but the last followed by `sep`, packed over lines.
static std::string pack(const std::string &lead, const std::vector<std::string> &items,
                        const std::string &sep, const std::string &tail) {
  std::string one = lead;
  for (size_t i = 0; i < items.size(); ++i)
    one += items[i] + (i + 1 < items.size() ? sep + " " : "");
  one += tail;
  // Without items there is nothing to break the line at (a long class name): the tail stays
  // on the lead's line.
  if (lastLineLength(one) <= kLineWidth || items.empty())
    return one;
  size_t indent = lead.find_first_not_of(' ');
  size_t column = lastLineLength(lead);
  size_t longest = 0;
  for (const std::string &item : items)
    longest = std::max(longest, item.size() + 1);
  std::string out = lead;
  if (column + longest + tail.size() > kLineWidth || column > kLineWidth / 2) {
    column = (indent == std::string::npos ? 0 : indent) + 4;
    out += "\n" + std::string(column, ' ');
  }
  std::string pad(column, ' ');
  size_t length = column;
  for (size_t i = 0; i < items.size(); ++i) {
    std::string piece = items[i] + (i + 1 < items.size() ? sep : tail);
    if (i > 0) {
      if (length + 1 + piece.size() > kLineWidth) {
        out += "\n" + pad;
        length = column;
      } else {
        out += " ";
        ++length;
      }
    }
    out += piece;
    length += piece.size();
  }
  return out;
}

std::string wrapList(const std::string &lead, const std::vector<std::string> &items,
                     const std::string &tail) {
  return pack(lead, items, ",", tail);
}

std::string wrapStatement(size_t indent, const std::string &text) {
  std::string pad(indent, ' ');
  if (indent + text.size() <= kLineWidth)
    return pad + text;
  // A conjunction: its terms packed after "return ".
  if (text.rfind("return ", 0) == 0 && findTopLevel(text, " && ") != std::string::npos) {
    std::vector<std::string> terms;
    std::string_view rest = std::string_view(text).substr(7);
    for (size_t at; (at = findTopLevel(rest, " && ")) != std::string::npos;
         rest.remove_prefix(at + 4))
      terms.emplace_back(rest.substr(0, at));
    terms.emplace_back(rest.substr(0, rest.size() - 1));
    return pack(pad + "return ", terms, " &&", ";");
  }
  // An assignment: the right-hand side on the next line, unless it is a braced list.
  size_t eq = findTopLevel(text, " = ");
  if (eq != std::string::npos && text.compare(eq + 3, 1, "{") != 0)
    return pad + text.substr(0, eq) + " =\n" + wrapStatement(indent + 4, text.substr(eq + 3));
  // A conditional: the alternative under the `?`.
  size_t q = findTopLevel(text, " ? ");
  size_t colon = q == std::string::npos ? q : findTopLevel(text, " : ", q);
  if (colon != std::string::npos && indent + colon <= kLineWidth &&
      indent + q + 1 + text.size() - colon - 1 <= kLineWidth)
    return pad + text.substr(0, colon) + "\n" + std::string(indent + q + 1, ' ') +
           text.substr(colon + 1);
  // Or, when the condition and the first value do not fit on one line, each on a line of its
  // own past the statement's head.
  size_t head = text.rfind("return ", 0) == 0 ? 7 : 0;
  if (colon != std::string::npos &&
      head + 4 + std::max(colon - q, text.size() - colon) <= kLineWidth - indent) {
    std::string more(indent + head + 4, ' ');
    return pad + text.substr(0, q) + "\n" + more + text.substr(q + 1, colon - q - 1) + "\n" + more +
           text.substr(colon + 1);
  }
  // A call or a braced list: its items packed over lines. A bracket that holds one item only,
  // as in "f(g(a, b))", is looked into.
  size_t open = eq != std::string::npos ? eq + 3 : text.find_first_of("({");
  while (open != std::string::npos) {
    size_t close = closing(text, open);
    if (close == std::string::npos)
      break;
    std::vector<std::string> items = splitTopLevel(text.substr(open + 1, close - open - 1));
    if (items.size() > 1)
      return wrapList(pad + text.substr(0, open + 1), items, text.substr(close));
    open = text.find_first_of("({", open + 1);
    if (open >= close)
      break;
  }
  return pad + text;
}

std::string inlineFunction(size_t indent, const std::string &signature,
                           const std::string &statement) {
  std::string one = signature + " { " + statement + " }";
  if (indent + one.size() <= kLineWidth)
    return std::string(indent, ' ') + one;
  return wrapStatement(indent, signature + " {") + "\n" + wrapStatement(indent + 2, statement) +
         "\n" + std::string(indent, ' ') + "}";
}

std::string typeIdMacros(const Family &family, const char *macro) {
  std::string out;
  for (const Op &op : family.ops) {
    out += wrapList(std::string(macro) + "(", {"vyra::KORAX::" + op.className}, ")") + "\n";
    if (op.hasAttrs())
      out += wrapList(std::string(macro) + "(",
                      {"vyra::KORAX::detail::" + op.className + "GenericAdaptorBase::Properties"},
                      ")") +
             "\n";
  }
  return out;
}

bool applies(When w, const Op &op) {
  switch (w) {
  case When::Always:
    return true;
  case When::WithAttrs:
    return op.hasAttrs();
  case When::WithDefaults:
    return op.hasDefaults();
  case When::WithEffects:
    return op.pure || op.hasEffectsInterface;
  case When::WithAliasAnalysis:
    return op.aliasAnalysis;
  case When::WithArgRes:
    return op.argResAttrs;
  case When::WithResult:
    return !op.results.empty();
  case When::WithInterface:
    return op.hasAttrs() || op.aliasAnalysis || op.argResAttrs || op.pure || op.hasEffectsInterface;
  case When::WithSpeculation:
    return op.pure;
  }
  return false;
}

std::string Param::text(bool named) const {
  if (name.empty())
    return type;
  if (!named)
    return type;
  return type + (type.back() == '&' || type.back() == '*' ? "" : " ") + name;
}

static std::vector<std::string> paramTexts(const Member &m, bool defining) {
  auto identChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // The body's words, collected once: a search of the body for each parameter would make a
  // member of many parameters quadratic.
  std::set<std::string_view> words;
  if (defining)
    for (const std::string &line : m.body)
      for (size_t i = 0, end; i < line.size(); i = std::max(end, i + 1)) {
        for (end = i; end < line.size() && identChar(line[end]);)
          ++end;
        if (end > i)
          words.insert(std::string_view(line).substr(i, end - i));
      }
  std::vector<std::string> out;
  for (const Param &p : m.params) {
    bool word = std::all_of(p.name.begin(), p.name.end(), identChar);
    bool used = !defining || (word && words.count(p.name) > 0);
    // A name that is not one word is looked for in the text.
    if (defining && !word)
      for (const std::string &line : m.body)
        for (size_t at = line.find(p.name); !used && at != std::string::npos;
             at = line.find(p.name, at + 1)) {
          auto ident = [&](size_t i) { return i < line.size() && identChar(line[i]); };
          used = !(at > 0 && ident(at - 1)) && !ident(at + p.name.size());
        }
    out.push_back(p.text(used || p.name.empty()));
  }
  return out;
}

// "RET " or "RET &" before a name.
static std::string returnType(const Member &m) {
  return m.ret + (m.ret.back() == '&' || m.ret.back() == '*' ? "" : " ");
}

std::string declare(const Member &m) {
  std::string lead = std::string("  ") + (m.isStatic ? "static " : "") + returnType(m) + m.name;
  return wrapList(lead + "(", paramTexts(m, false), ");") + "\n";
}

std::string define(const std::string &cls, const Member &m) {
  std::string lead = returnType(m) + cls + "::" + m.name + "(";
  std::string out = wrapList(lead, paramTexts(m, true), m.body.empty() ? ") {}" : ") {") + "\n";
  for (const std::string &line : m.body) {
    size_t depth = line.find_first_not_of(' ');
    out += wrapStatement(2 + depth, line.substr(depth)) + "\n";
  }
  return m.body.empty() ? out : out + "}\n";
}

} // namespace opgen

// How C++ reads the names, text and numbers that the generator writes into the generated code.
#include "CppRules.h"

#include <cctype>
#include <set>
#include <string_view>

#include "Lexer.h"
#include "ReservedNames.h"

namespace opgen {

// Judges how C++ would take a name, a piece of text or a number once it stands in generated code.
// The keyword table is the shared base: enumerantOf renames a word found there, while
// identifierProblem reports it. The checks of names and text answer with the end of a sentence,
// ready to follow the offending item in a message, and with an empty string when they find
// nothing. The functions keep no state but that table, which is built on the first call and
// constant afterwards.
bool isCppKeyword(const std::string &word) {
  static const std::set<std::string> keywords = {"alignas",       "alignof",     "and",
                                                 "and_eq",        "asm",         "auto",
                                                 "bitand",        "bitor",       "bool",
                                                 "break",         "case",        "catch",
                                                 "char",          "char8_t",     "char16_t",
                                                 "char32_t",      "class",       "compl",
                                                 "concept",       "const",       "consteval",
                                                 "constexpr",     "constinit",   "const_cast",
                                                 "continue",      "co_await",    "co_return",
                                                 "co_yield",      "decltype",    "default",
                                                 "delete",        "do",          "double",
                                                 "dynamic_cast",  "else",        "enum",
                                                 "explicit",      "export",      "extern",
                                                 "false",         "float",       "for",
                                                 "friend",        "goto",        "if",
                                                 "inline",        "int",         "long",
                                                 "mutable",       "namespace",   "new",
                                                 "noexcept",      "not",         "not_eq",
                                                 "nullptr",       "operator",    "or",
                                                 "or_eq",         "private",     "protected",
                                                 "public",        "register",    "reinterpret_cast",
                                                 "requires",      "return",      "short",
                                                 "signed",        "sizeof",      "static",
                                                 "static_assert", "static_cast", "struct",
                                                 "switch",        "template",    "this",
                                                 "thread_local",  "throw",       "true",
                                                 "try",           "typedef",     "typeid",
                                                 "typename",      "union",       "unsigned",
                                                 "using",         "virtual",     "void",
                                                 "volatile",      "wchar_t",     "while",
                                                 "xor",           "xor_eq"};
  return keywords.count(word) != 0;
}

// `default` becomes `default_`, while `add` stays as it is. Code that declares an enumerant and
// code that refers to it must both go through here, or the two spellings differ.
std::string enumerantOf(const std::string &keyword) {
  return isCppKeyword(keyword) ? keyword + "_" : keyword;
}

std::string unsafeText(const std::string &text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r')
      return "holds a carriage return, which ends a line of C++";
    if (text.compare(i, 2, "??") == 0 && i + 2 < text.size() &&
        std::string_view("=/'()!<>-").find(text[i + 2]) != std::string_view::npos)
      return "holds the trigraph '" + text.substr(i, 3) + "', which C++ warns of";
  }
  return "";
}

std::string identifierProblem(const std::string &name) {
  // The tests run from the plainest reason to the most particular and the first that applies is
  // the one reported, so the later lookups see only well-formed identifiers.
  if (!isIdent(name))
    return "is not a C++ identifier";
  if (isCppKeyword(name))
    return "is a C++ keyword";
  if (isReserved(name))
    return "is a reserved identifier";
  if (std::string owner = macroOwner(name); !owner.empty())
    return "is a name " + owner + " may define as a macro";
  return "";
}

bool writtenAsOctal(const std::string &number) {
  // Only the first two characters count: `010` and `08` are true, while `0`, `0x1F`, `0.5` and
  // `-010` are false. The cast is needed because isdigit is undefined for a negative char.
  return number.size() > 1 && number[0] == '0' &&
         std::isdigit(static_cast<unsigned char>(number[1]));
}
} // namespace opgen

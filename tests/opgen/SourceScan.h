// A light reader of the project's C++ sources for the generator's tests: the names a header or
// source declares at namespace scope, the outer names it writes unqualified, its includes and
// its macros. It reads tokens and braces, not C++: good enough to hold the generator's lists of
// names to the files they mirror, where a name it misses is one the lists may lack.
#pragma once

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace opgen::scan {

struct Token {
  std::string text;
  bool ident = false;
};

struct Source {
  std::vector<Token> tokens;
  std::vector<std::string> quotedIncludes, systemIncludes, macros;
};

inline bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
inline bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The tokens of `text` without comments, literals and preprocessor lines; the includes and the
// macros those lines give.
inline Source tokenize(const std::string &text) {
  Source s;
  size_t i = 0, n = text.size();
  bool lineStart = true;
  while (i < n) {
    char c = text[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {
      size_t end = i;
      std::string line;
      // A directive runs to the line end, continued by a backslash.
      while (end < n && text[end] != '\n') {
        if (text[end] == '\\' && end + 1 < n && text[end + 1] == '\n')
          end += 2;
        else
          line += text[end++];
      }
      std::istringstream in(line.substr(1));
      std::string word, arg;
      in >> word >> arg;
      if (word == "include" && arg.size() > 2)
        (arg[0] == '<' ? s.systemIncludes : s.quotedIncludes)
            .push_back(arg.substr(1, arg.size() - 2));
      if (word == "define") {
        size_t k = 0;
        while (k < arg.size() && identChar(arg[k]))
          ++k;
        s.macros.push_back(arg.substr(0, k));
      }
      i = end;
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n')
        ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      i = end == std::string::npos ? n : end + 2;
      continue;
    }
    if (c == 'R' && i + 1 < n && text[i + 1] == '"') {
      size_t open = text.find('(', i);
      std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
      size_t end = text.find(close, open);
      i = end == std::string::npos ? n : end + close.size();
      s.tokens.push_back({"\"\"", false});
      continue;
    }
    if (c == '"' ||
        (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1]))))) {
      size_t j = i + 1;
      while (j < n && text[j] != c) {
        if (text[j] == '\\')
          ++j;
        ++j;
      }
      i = j + 1;
      s.tokens.push_back({"\"\"", false});
      continue;
    }
    if (identStart(c)) {
      size_t j = i;
      while (j < n && identChar(text[j]))
        ++j;
      s.tokens.push_back({text.substr(i, j - i), true});
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < n && (identChar(text[j]) || text[j] == '.' || text[j] == '\''))
        ++j;
      s.tokens.push_back({text.substr(i, j - i), false});
      i = j;
      continue;
    }
    if (c == ':' && i + 1 < n && text[i + 1] == ':') {
      s.tokens.push_back({"::", false});
      i += 2;
      continue;
    }
    if (c == '-' && i + 1 < n && text[i + 1] == '>') {
      s.tokens.push_back({"->", false});
      i += 2;
      continue;
    }
    s.tokens.push_back({std::string(1, c), false});
    ++i;
  }
  return s;
}

// The text of a file the test reads, by the generator's own reader; empty when it cannot be read.
inline std::string readText(const std::string &path) {
  std::string text;
  return opgen::readFile(path, text) ? text : std::string();
}

// What one file declares and uses, by the namespace it stands in ("vyra::KORAX", "" for the
// global one; an unnamed namespace adds nothing, as its names are seen in the enclosing one).
struct Names {
  std::map<std::string, std::set<std::string>> declared;   // at namespace scope
  std::map<std::string, std::set<std::string>> qualifiers; // `N::` with nothing before it
  std::map<std::string, std::set<std::string>> calls;      // `N(` with nothing before it
  // Names of a scope narrower than a namespace: template parameters, member aliases and the
  // bases whose constructors a class inherits.
  std::set<std::string> local;
};

inline const std::set<std::string> &statementWords() {
  static const std::set<std::string> words = {
      "const",    "constexpr", "static",    "inline",   "extern",        "virtual",
      "explicit", "typename",  "unsigned",  "signed",   "long",          "short",
      "int",      "char",      "bool",      "void",     "double",        "float",
      "auto",     "return",    "operator",  "noexcept", "override",      "final",
      "friend",   "constinit", "consteval", "mutable",  "volatile",      "decltype",
      "requires", "sizeof",    "template",  "struct",   "class",         "enum",
      "union",    "using",     "namespace", "typedef",  "static_assert", "new",
      "delete",   "this",      "true",      "false",    "nullptr",       "if",
      "else",     "for",       "while",     "do",       "switch",        "case",
      "default",  "break",     "continue",  "goto",     "try",           "catch",
      "throw",    "alignas",   "alignof"};
  return words;
}

// The name a namespace-scope statement (tokens from its start to its ';' or body) declares, or
// "" for none (a definition of a member declared elsewhere, a static_assert, an extern template).
inline std::string declaredName(const std::vector<Token> &t, const std::set<std::string> &macros) {
  size_t i = 0;
  // Macro invocations before the declaration, and template heads.
  for (;;) {
    if (i < t.size() && t[i].ident && macros.count(t[i].text)) {
      ++i;
      if (i < t.size() && t[i].text == "(") {
        int depth = 0;
        for (; i < t.size(); ++i) {
          depth += t[i].text == "(" ? 1 : t[i].text == ")" ? -1 : 0;
          if (depth == 0)
            break;
        }
        ++i;
      }
      continue;
    }
    if (i < t.size() && t[i].text == "template" && i + 1 < t.size() && t[i + 1].text == "<") {
      int depth = 0;
      for (++i; i < t.size(); ++i) {
        depth += t[i].text == "<" ? 1 : t[i].text == ">" ? -1 : 0;
        if (depth == 0)
          break;
      }
      ++i;
      continue;
    }
    break;
  }
  if (i >= t.size())
    return "";
  const std::string &head = t[i].text;
  if (head == "static_assert" ||
      (head == "extern" && i + 1 < t.size() && t[i + 1].text == "template"))
    return "";
  if (head == "using") {
    // `using N = ...` declares N; `using a::b::N` brings N in.
    if (i + 2 < t.size() && t[i + 2].text == "=")
      return t[i + 1].text;
    if (i + 1 < t.size() && t[i + 1].text == "namespace")
      return "";
    return t.back().ident ? t.back().text : "";
  }
  if (head == "class" || head == "struct" || head == "union" || head == "enum") {
    size_t k = i + 1;
    if (k < t.size() && (t[k].text == "class" || t[k].text == "struct"))
      ++k;
    // `struct X` and `class X : Base`; a variable of an elaborated type is rare enough.
    if (k < t.size() && t[k].ident &&
        (k + 1 == t.size() || t[k + 1].text == ":" || t[k + 1].text == "{" ||
         t[k + 1].text == "final"))
      return t[k].text;
  }
  // The declarator: the identifier before the first '(', '=', '[' or '{' outside brackets, or
  // the last one.
  int angle = 0;
  std::string last;
  for (size_t k = i; k < t.size(); ++k) {
    const std::string &x = t[k].text;
    if (x == "<")
      ++angle;
    else if (x == ">" && angle > 0)
      --angle;
    if (angle > 0)
      continue;
    if (x == "operator")
      return ""; // an operator has no name of its own
    if (x == "(" || x == "=" || x == "[" || x == "{") {
      // A member defined out of its class, `A::f(`, declares nothing new.
      if (k >= 2 && t[k - 2].text == "::")
        return "";
      return k >= 1 && t[k - 1].ident && !statementWords().count(t[k - 1].text) ? t[k - 1].text
                                                                                : "";
    }
    if (t[k].ident && !statementWords().count(x) && !(k + 1 < t.size() && t[k + 1].text == "::"))
      last = x;
  }
  if (t.size() - i >= 2 && t[t.size() - 2].text == "::")
    return "";
  return last;
}

// Walks one file's tokens with its namespaces and braces.
inline Names names(const Source &s, const std::set<std::string> &macros) {
  Names out;
  struct Scope {
    bool ns;
    std::string path;
  };
  std::vector<Scope> scopes = {{true, ""}};
  std::vector<Token> stmt;
  const std::vector<Token> &t = s.tokens;
  auto atNamespace = [&] { return scopes.back().ns; };
  auto path = [&] {
    for (size_t k = scopes.size(); k-- > 0;)
      if (scopes[k].ns)
        return scopes[k].path;
    return std::string();
  };
  int parens = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    // Attributes ([[gnu::cold]]) name no scope of C++.
    if (t[i].text == "[" && i + 1 < t.size() && t[i + 1].text == "[") {
      while (i + 1 < t.size() && !(t[i].text == "]" && t[i + 1].text == "]"))
        ++i;
      ++i;
      continue;
    }
    const Token &x = t[i];
    bool qualified =
        i > 0 && (t[i - 1].text == "::" || t[i - 1].text == "." || t[i - 1].text == "->");
    if (x.text == "template" && i + 1 < t.size() && t[i + 1].text == "<") {
      int depth = 0;
      for (size_t k = i + 1; k < t.size(); ++k) {
        depth += t[k].text == "<" ? 1 : t[k].text == ">" ? -1 : 0;
        if (depth == 0)
          break;
        if (t[k].text == "typename" || t[k].text == "class") {
          size_t m = k + 1;
          while (m < t.size() && t[m].text == ".") // a pack: typename... T
            ++m;
          if (m < t.size() && t[m].ident)
            out.local.insert(t[m].text);
        }
      }
    }
    if (!atNamespace() && x.text == "using" && i + 2 < t.size() && t[i + 2].text == "=")
      out.local.insert(t[i + 1].text);
    // `using Base::Base;`: the base whose constructors a class inherits is a name of its scope.
    if (!atNamespace() && x.text == "using" && i + 3 < t.size() && t[i + 2].text == "::" &&
        t[i + 3].text == t[i + 1].text)
      out.local.insert(t[i + 1].text);
    if (x.ident && !qualified && i + 1 < t.size()) {
      if (t[i + 1].text == "::")
        out.qualifiers[path()].insert(x.text);
      else if (t[i + 1].text == "(")
        out.calls[path()].insert(x.text);
    }
    if (x.text == "(") {
      ++parens;
    } else if (x.text == ")") {
      --parens;
    } else if (x.text == "{" && parens == 0) {
      bool isNamespace = false;
      std::string name;
      for (size_t k = 0; k < stmt.size(); ++k)
        if (stmt[k].text == "namespace") {
          isNamespace = true;
          for (size_t m = k + 1; m < stmt.size(); ++m)
            name += stmt[m].text;
        }
      if (isNamespace) {
        std::string p = path();
        // Each part of a named namespace is a name of the one around it.
        std::string around = p;
        for (size_t k = 0; k < name.size();) {
          size_t end = std::min(name.find("::", k), name.size());
          std::string part = name.substr(k, end - k);
          out.declared[around].insert(part);
          around = around.empty() ? part : around + "::" + part;
          k = end + 2;
        }
        scopes.push_back({true, name.empty() ? p : (p.empty() ? name : p + "::" + name)});
      } else {
        if (atNamespace() && !stmt.empty()) {
          std::string d = declaredName(stmt, macros);
          if (!d.empty())
            out.declared[path()].insert(d);
        }
        // An initializer's braces at namespace scope end with the statement's ';'.
        bool initializer = !stmt.empty() && (stmt.back().text == "=" || stmt.back().text == "]");
        scopes.push_back({false, ""});
        if (initializer) {
          int depth = 1;
          for (++i; i < t.size() && depth > 0; ++i)
            depth += t[i].text == "{" ? 1 : t[i].text == "}" ? -1 : 0;
          --i;
          scopes.pop_back();
          continue;
        }
      }
      stmt.clear();
      continue;
    } else if (x.text == "}" && parens == 0) {
      if (scopes.size() > 1)
        scopes.pop_back();
      stmt.clear();
      continue;
    } else if (x.text == ";" && parens == 0) {
      if (atNamespace() && !stmt.empty()) {
        std::string d = declaredName(stmt, macros);
        if (!d.empty())
          out.declared[path()].insert(d);
      }
      stmt.clear();
      continue;
    }
    if (atNamespace())
      stmt.push_back(x);
  }
  return out;
}

} // namespace opgen::scan

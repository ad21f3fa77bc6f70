// What the emitters of a family share: the C++ names of the model's kinds, the line layout of
// generated code, and the members of a generated class, each described once so that its
// declaration and its definition come from one description.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Model.h"

namespace opgen {

inline constexpr const char *kNs = "::vyra::KORAX";

// Generated lines are wrapped to this width, as the project's sources are.
inline constexpr size_t kLineWidth = 100;

std::string capName(const std::string &name);
std::string quote(const std::string &s);
std::string join(const std::vector<std::string> &items, const char *sep = ", ");

unsigned widthOf(AttrKind k);
// Integer, flag and enumeration attributes: they have value getters, setters and builders.
bool hasValueForm(AttrKind k);
// The record field's handle class.
std::string fieldType(const Attr &a);
// The C++ type of the value form (the handle class for kinds without one).
std::string valueType(const Attr &a);
// The class of a typed result.
std::string resultClass(ResultClass c);
// The word that names a result class after `as` (`integer`, ..., `ptr`, `type`), and the class
// a word names.
const char *resultClassWord(ResultClass c);
std::optional<ResultClass> resultClassOfWord(const std::string &word);
// The value getter's result type and its expression over the handle expression `h`.
std::string getterType(const Attr &a);
std::string getterExpr(const Attr &a, const std::string &h);
// An attribute made from the value `v` with the builder `b`.
std::string fromValue(const Attr &a, const std::string &b, const std::string &v);

// `lead`, the items separated by ", ", then `tail`: on one line when it fits, else packed over
// lines aligned after `lead` (or indented four columns past it when `lead` is long).
std::string wrapList(const std::string &lead, const std::vector<std::string> &items,
                     const std::string &tail);
// One statement (or declaration) at `indent` columns, wrapped as a person would: after the
// `=` of an assignment, before the `:` of a conditional, between the arguments of a call or
// the items of a braced list.
std::string wrapStatement(size_t indent, const std::string &text);
// A member function defined in its class: on one line when it fits, else over three.
std::string inlineFunction(size_t indent, const std::string &signature,
                           const std::string &statement);

// The type identifier macro `macro` over every class and properties record of the family.
std::string typeIdMacros(const Family &family, const char *macro);

struct Param {
  std::string type; // "const Properties &", or a whole parameter written verbatim
  std::string name; // empty for a verbatim parameter
  std::string text(bool named = true) const;
};

// A member function of a generated class: declared in the class and defined out of line.
struct Member {
  bool isStatic = false;
  std::string ret;
  std::string name;
  std::vector<Param> params;
  // The statements, one per line, without the body's indentation. A member without a body
  // is declared only: the family's hand-written source defines it.
  std::vector<std::string> body;
  bool declaredOnly = false;
};

// "  static RET NAME(PARAMS);"
std::string declare(const Member &m);
// "RET CLASS::NAME(PARAMS) { BODY }", leaving unnamed the parameters the body does not use.
std::string define(const std::string &cls, const Member &m);

// Which classes have a member (a hook, an interface's or a base's accessor).
enum class When {
  Always,
  WithAttrs,
  WithDefaults,
  WithEffects, // pure, or with effects
  WithAliasAnalysis,
  WithArgRes,
  WithResult,
  WithInterface, // any interface of the trait list
  WithSpeculation
};
bool applies(When w, const Op &op);

} // namespace opgen

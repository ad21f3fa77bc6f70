// Semantic checks of an operation definition, and resolution of the names its format uses.
#include "Check.h"

#include <algorithm>
#include <map>
#include <set>

#include "ConstraintEval.h"
#include "CppRules.h"
#include "Diagnostics.h"
#include "EmitSupport.h"
#include "FormatRules.h"
#include "MirroredLists.h"
#include "NameRules.h"
#include "Vocabulary.h"
#include "vyra/IR/BareIdentifier.h"

namespace opgen {

namespace {

// The values a same-type check names: two checks of the same values are the same check.
std::set<std::string> sameTypeSet(const SameType &s) { return {s.names.begin(), s.names.end()}; }

// "same-type a, b" as a message names the statement, each name quoted.
std::string sameTypeText(const SameType &s) {
  std::vector<std::string> names;
  for (const std::string &n : s.names)
    names.push_back(quotedText(n));
  return "same-type " + join(names);
}

std::string storageText(const Attr &a) {
  switch (a.kind) {
  case AttrKind::I32:
    return "i32";
  case AttrKind::I16:
    return "i16";
  case AttrKind::Flag:
    return "i1";
  case AttrKind::Enum:
    return "enum " + a.enumName;
  case AttrKind::Array:
    return "array";
  case AttrKind::Range:
    return "range";
  case AttrKind::Untyped:
    return "untyped";
  }
  return "";
}

// The name of a result class's types in messages.
const char *typesWord(ResultClass k) {
  return k == ResultClass::Pointer ? "pointer" : resultClassWord(k);
}

// "a", "a and b", "a, b and c".
std::string joinAnd(const std::vector<std::string> &items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return out;
}

class OpChecker {
public:
  OpChecker(Op &op, const std::string &dialect, const Vocabulary &vocab, Diagnostics &diags)
      : op_(op), dialect_(dialect), vocab_(vocab), diags_(diags), names_(op) {}
  bool run();

private:
  bool err(const SourceLoc &loc, const std::string &msg) {
    return err(loc, elemVia_ ? *elemVia_ : diags_.trail(), msg);
  }
  // An error at a statement read through shapes: with the notes of the uses it came through.
  bool err(const SourceLoc &loc, const SourceTrail &via, const std::string &msg) {
    diags_.error(loc, "'" + quotedText(op_.className) + "': " + msg, via);
    ok_ = false;
    return false;
  }
  void checkTypeConstraint(const TypeConstraint &c, const SourceLoc &loc);
  void checkAttr(const Attr &a);
  void checkDefault(const Attr &a, const AttrConstraintRow &row);
  void checkTypedResult(const Result &r);
  void checkImplied(const FormatElem &e);
  std::string noOneType(const std::vector<ValueRef> &values, bool implied,
                        std::pair<size_t, size_t> *at = nullptr) const;
  std::string noOneTypeByChecksOrImplied(const std::vector<ValueRef> &values,
                                         std::pair<size_t, size_t> *at = nullptr) const;
  std::vector<ValueRef> sameTypeValues(const SameType &s) const;
  void checkSameTypes();
  void checkJoinedTypes();
  void checkFormat();
  void resolveElems(std::vector<FormatElem> &elems, bool inGroup);

  Op &op_;
  const std::string &dialect_;
  const Vocabulary &vocab_;
  Diagnostics &diags_;
  bool ok_ = true;
  // While the format's elements are resolved: the notes of the uses the format was read in,
  // which an element's errors carry (its place is on a shape's line, or in an argument).
  const SourceTrail *elemVia_ = nullptr;
  ValueIndex names_; // The operation's values and attributes do not change while it is checked.
  // Format bookkeeping.
  std::vector<unsigned> operandSeen_, attrSeen_, operandTypes_, resultTypes_;
  // The written types and the same-type lists refused as having no type in common.
  std::set<const FormatElem *> refusedTypes_;
  std::set<const SameType *> refusedSameTypes_;
  std::vector<std::string> implied_; // By operand: the type the format implies, or empty.
  unsigned dictCount_ = 0, functionalCount_ = 0, operandListCount_ = 0;
};

void OpChecker::checkTypeConstraint(const TypeConstraint &c, const SourceLoc &loc) {
  if (c.kind == TypeConstraint::Kind::Shared) {
    // The bounds and the numbers without a shared function come from the rows (Vocabulary.h).
    const TypeConstraintRow *row = vocab_.findType(c.number);
    if (!row)
      err(loc, "type constraint " + std::to_string(c.number) + " does not exist (1 to " +
                   std::to_string(vocab_.types.size()) + ")");
    else if (row->local)
      err(loc, "type constraint " + std::to_string(c.number) +
                   " has no shared function; use a local check");
    return;
  }
  if (c.kind == TypeConstraint::Kind::LocalSignless && (c.param < 1 || c.param > 64))
    err(loc, "a local integer check needs a width from 1 to 64");
  if (c.summary.empty())
    err(loc, "a local check needs its summary");
}

void OpChecker::checkAttr(const Attr &a) {
  // The bounds and the enumerations come from the rows (Vocabulary.h).
  bool known = a.constraint >= 1 && a.constraint <= vocab_.attrs.size();
  if (!known)
    err(a.loc, "attribute constraint " + std::to_string(a.constraint) + " does not exist (1 to " +
                   std::to_string(vocab_.attrs.size()) + ")");
  const AttrConstraintRow *row = known ? &vocab_.attrs[a.constraint - 1] : nullptr;
  const EnumRow *enumRow = a.kind == AttrKind::Enum ? vocab_.findEnum(a.enumName) : nullptr;
  bool canPass = false;
  if (a.kind == AttrKind::Enum && !enumRow)
    err(a.loc, "'" + quotedText(a.enumName) + "' is not an enumeration of the vocabulary");
  else if (row && !(canPass = storageCanPass(a, *row, vocab_)))
    err(a.loc, a.via,
        "attribute '" + quotedText(a.name) + "' of storage kind " + storageText(a) +
            " never satisfies its constraint '" + quotedText(row->name) + "'");
  if (a.presence != Presence::Default)
    return;
  const std::string &v = a.defaultValue;
  bool number =
      !v.empty() && v.size() <= 10 && v.find_first_not_of("0123456789") == std::string::npos;
  bool wellFormed = false;
  switch (a.kind) {
  case AttrKind::Flag:
    wellFormed = v == "true" || v == "false";
    if (!wellFormed)
      err(a.loc, "the default of flag '" + quotedText(a.name) + "' must be true or false");
    break;
  case AttrKind::I32:
  case AttrKind::I16:
  case AttrKind::Untyped:
    wellFormed = number && std::stoull(v) <= (a.kind == AttrKind::I16 ? 0xffffull : 0xffffffffull);
    if (!wellFormed)
      err(a.loc,
          "the default of '" + quotedText(a.name) + "' must be an unsigned number of its width");
    break;
  case AttrKind::Enum:
    wellFormed = enumRow && enumRow->findCase(v);
    if (enumRow && !wellFormed) {
      std::vector<std::string> keywords;
      for (const EnumCaseRow &c : enumRow->cases)
        keywords.push_back(c.keyword);
      err(a.loc, "the default '" + quotedText(v) + "' of '" + quotedText(a.name) +
                     "' is no case of the enumeration " + quotedText(a.enumName) +
                     nearestWordHint(v, keywords, "its cases are", 8));
    }
    break;
  case AttrKind::Array:
  case AttrKind::Range:
    err(a.loc, "an array or range attribute cannot have a default");
    break;
  }
  if (wellFormed && canPass)
    checkDefault(a, *row);
}

// An operation built or read without a default-valued attribute takes its default, which
// verification checks like any value: the default must pass the attribute's constraint. Only a
// default shown to pass is taken.
void OpChecker::checkDefault(const Attr &a, const AttrConstraintRow &row) {
  std::optional<bool> passes = defaultPasses(a, row, vocab_);
  if (passes.value_or(false))
    return;
  std::string n = quotedText(a.name);
  std::string what = a.kind == AttrKind::Enum   ? "a case of the enumeration " + a.enumName
                     : a.kind == AttrKind::Flag ? std::string("an i1 integer attribute")
                     : a.kind == AttrKind::I16  ? std::string("an i16 integer attribute")
                                                : std::string("an i32 integer attribute");
  std::string head = "the default " + quotedText(a.defaultValue) + " of '" + n + "' is " + what;
  if (passes)
    err(a.defaultLoc, a.via,
        head + ", which never satisfies its constraint '" + quotedText(row.name) +
            "': every operation built or read without '" + n +
            "' would fail to verify; give a default that satisfies it, or none");
  else
    err(a.defaultLoc, a.via,
        head + ", which the generator cannot show to satisfy its constraint '" +
            quotedText(row.name) + "' (kind " + quotedText(row.arg) +
            "): it takes a default only where it can show that the default passes, since an "
            "operation built or read without '" +
            n + "' would fail to verify otherwise; give '" + n + "' no default");
}

// A result typed as a class has a getter that casts its type to that class, which gives a null
// type where the type is of another class: every type the result's check passes must be of it.
void OpChecker::checkTypedResult(const Result &r) {
  if (r.typedAs == ResultClass::Type)
    return;
  std::optional<unsigned> classes = typeClassesOf(r.constraint, vocab_);
  unsigned own = 1u << static_cast<unsigned>(r.typedAs);
  if (!classes || (*classes & ~own) == 0)
    return;
  std::vector<std::string> others;
  const char *single = nullptr;
  unsigned count = 0;
  for (ResultClass k : {ResultClass::Integer, ResultClass::Float, ResultClass::Vector,
                        ResultClass::Pointer, ResultClass::Struct}) {
    if (!(*classes & (1u << static_cast<unsigned>(k))))
      continue;
    ++count;
    single = resultClassWord(k);
    if (k != r.typedAs)
      others.push_back(typesWord(k));
  }
  err(r.typedAsLoc, r.via,
      "result '" + quotedText(r.name) + "' is typed 'as " + resultClassWord(r.typedAs) +
          "', but its " + checkText(r.constraint, vocab_) + ((*classes & own) ? " also" : "") +
          " accepts " + joinAnd(others) + " types, for which its typed getter would give a null " +
          resultClass(r.typedAs).substr(2) + ": " +
          (count == 1 ? "write 'as " + std::string(single) + "'" : std::string("leave 'as' out")));
}

// The type an implied element gives its operands must pass their own checks: otherwise the
// custom form would print and read back what verification refuses.
void OpChecker::checkImplied(const FormatElem &e) {
  for (const auto &value : e.values) {
    const Operand &o = op_.operands[value.second];
    if (impliedTypePasses(e.text, o.constraint, vocab_).value_or(true))
      continue;
    err(e.loc, e.via,
        "implied type '" + quotedText(e.text) + "' of operand '" + quotedText(o.name) +
            "' fails its " + checkText(o.constraint, vocab_));
  }
}

// Values that must have one type (isResult, index): the first two that no type can satisfy,
// as "operand 'a' (type constraint 'i32') and ..., which have no type in common"; empty when
// every two may share a type or it is not decided. With `implied`, the values the format
// implies a type for are taken at that type (after a pass without, the pairs of two values
// without one find nothing new).
std::string OpChecker::noOneType(const std::vector<ValueRef> &values, bool implied,
                                 std::pair<size_t, size_t> *at) const {
  auto impliedOf = [&](ValueRef v) {
    return implied && !v.first ? implied_[v.second] : std::string();
  };
  auto describe = [&](ValueRef v) { return valueText(op_, v, vocab_, impliedOf(v)); };
  std::vector<std::pair<const TypeConstraint *, std::string>> checks;
  for (ValueRef v : values)
    checks.push_back({&op_.checkOf(v), impliedOf(v)});
  std::optional<std::pair<size_t, size_t>> pair = firstWithNoTypeInCommon(checks, vocab_);
  if (!pair)
    return "";
  if (at)
    *at = *pair;
  return describe(values[pair->first]) + " and " + describe(values[pair->second]) +
         ", which have no type in common";
}

// The same, by the checks alone and else with the implied types: a list of values that must have
// one type is refused either way.
std::string OpChecker::noOneTypeByChecksOrImplied(const std::vector<ValueRef> &values,
                                                  std::pair<size_t, size_t> *at) const {
  std::string conflict = noOneType(values, false, at);
  return conflict.empty() ? noOneType(values, true, at) : conflict;
}

// The operands and results a same-type list names (the names that are neither are reported
// where the list is read).
std::vector<ValueRef> OpChecker::sameTypeValues(const SameType &s) const {
  std::vector<ValueRef> values;
  for (const std::string &n : s.names) {
    int o = names_.operand(n), r = names_.result(n);
    if (o >= 0)
      values.push_back({false, static_cast<unsigned>(o)});
    else if (r >= 0)
      values.push_back({true, static_cast<unsigned>(r)});
  }
  return values;
}

// A same-type check that no type can pass never verifies: its values' checks exclude each
// other, or the format implies types that do.
void OpChecker::checkSameTypes() {
  for (const SameType &s : op_.sameType) {
    std::string conflict = noOneTypeByChecksOrImplied(sameTypeValues(s));
    if (!conflict.empty()) {
      err(s.loc, s.via, sameTypeText(s) + " asks one type of " + conflict);
      refusedSameTypes_.insert(&s);
    }
  }
}

// The statements that bind values to one type, a same-type list or a written type, join their
// values into classes where they share one: all of a class must have one type, though each
// statement's own values can. A class is checked as one list, and a conflict between two of its
// values names the statements that join them. Classes with a statement refused on its own are
// not checked again.
void OpChecker::checkJoinedTypes() {
  struct Statement {
    std::vector<ValueRef> values;
    const SameType *sameType = nullptr; // else the written type:
    const FormatElem *written = nullptr;
  };
  std::vector<Statement> statements;
  for (const FormatElem &e : op_.format)
    if ((e.kind == FormatElem::Kind::Type || e.kind == FormatElem::Kind::StrippedType) &&
        e.values.size() > 1)
      statements.push_back({e.values, nullptr, &e});
  for (const SameType &s : op_.sameType)
    if (std::vector<ValueRef> values = sameTypeValues(s); values.size() > 1)
      statements.push_back({std::move(values), &s, nullptr});
  // The values by node: the operands, then the results; joined by statement.
  size_t operands = op_.operands.size(), nodes = operands + op_.results.size();
  auto node = [&](ValueRef v) { return v.first ? operands + v.second : v.second; };
  std::vector<size_t> parent(nodes);
  for (size_t i = 0; i < nodes; ++i)
    parent[i] = i;
  auto root = [&](size_t n) {
    while (parent[n] != n)
      n = parent[n] = parent[parent[n]];
    return n;
  };
  for (const Statement &st : statements)
    for (ValueRef v : st.values)
      parent[root(node(v))] = root(node(st.values[0]));
  // The statements and the values of each class; the statements naming each value.
  std::map<size_t, std::pair<std::vector<size_t>, std::vector<ValueRef>>> classes;
  std::vector<std::vector<size_t>> statementsOf(nodes);
  for (size_t i = 0; i < statements.size(); ++i) {
    classes[root(node(statements[i].values[0]))].first.push_back(i);
    for (ValueRef v : statements[i].values)
      statementsOf[node(v)].push_back(i);
  }
  for (size_t n = 0; n < nodes; ++n)
    if (!statementsOf[n].empty())
      classes[root(n)].second.push_back(n < operands
                                            ? ValueRef{false, static_cast<unsigned>(n)}
                                            : ValueRef{true, static_cast<unsigned>(n - operands)});
  for (const auto &[top, joined] : classes) {
    const auto &[members, values] = joined;
    if (members.size() < 2)
      continue;
    bool refused = false;
    for (size_t i : members)
      refused |= statements[i].written ? refusedTypes_.count(statements[i].written) > 0
                                       : refusedSameTypes_.count(statements[i].sameType) > 0;
    if (refused)
      continue;
    std::pair<size_t, size_t> at;
    std::string conflict = noOneTypeByChecksOrImplied(values, &at);
    if (conflict.empty())
      continue;
    // The shortest chain of statements from the one value to the other: by node, the statement
    // it was reached through; by statement, the node it was entered from.
    size_t from = node(values[at.first]), to = node(values[at.second]);
    std::map<size_t, size_t> reached, entered;
    std::vector<size_t> queue = {from};
    for (size_t q = 0; q < queue.size() && !reached.count(to); ++q)
      for (size_t i : statementsOf[queue[q]]) {
        if (!entered.emplace(i, queue[q]).second)
          continue;
        for (ValueRef v : statements[i].values)
          if (node(v) != from && reached.emplace(node(v), i).second)
            queue.push_back(node(v));
      }
    std::vector<size_t> chain;
    for (size_t n = to; n != from; n = entered[reached[n]])
      chain.push_back(reached[n]);
    std::reverse(chain.begin(), chain.end());
    // Refused at the first written type of the chain, as one written type is; else at its last
    // same-type list. A long chain is named by its ends.
    const Statement *place = nullptr;
    for (size_t i : chain)
      if (!place || !place->written)
        place = &statements[i];
    std::vector<std::string> texts;
    for (size_t k = 0; k < chain.size(); ++k) {
      if (chain.size() > 4 && k == 2) {
        texts.push_back(std::to_string(chain.size() - 3) + " more statements");
        k = chain.size() - 2;
        continue;
      }
      const Statement &st = statements[chain[k]];
      texts.push_back(st.written ? writtenTypeText(*st.written) : sameTypeText(*st.sameType));
    }
    std::string msg =
        joinAnd(texts) + " share values, so together they ask one type of " + conflict;
    if (place->written)
      err(place->written->loc, place->written->via, msg);
    else
      err(place->sameType->loc, place->sameType->via, msg);
  }
}

void OpChecker::resolveElems(std::vector<FormatElem> &elems, bool inGroup) {
  for (FormatElem &e : elems) {
    switch (e.kind) {
    case FormatElem::Kind::Operand: {
      const std::string &n = e.refNames[0];
      int o = names_.operand(n), a = names_.attr(n);
      if (o >= 0) {
        e.index = static_cast<unsigned>(o);
        if (operandSeen_[e.index]++)
          err(e.loc, "operand '" + quotedText(n) + "' appears twice in the format");
        if (inGroup)
          err(e.loc, "an optional group holds attributes and keywords only");
      } else if (a >= 0) {
        e.kind = FormatElem::Kind::Attr;
        e.index = static_cast<unsigned>(a);
        if (attrSeen_[e.index]++)
          err(e.loc, "attribute '" + quotedText(n) + "' appears twice in the format");
        AttrKind k = op_.attrs[e.index].kind;
        if (k == AttrKind::Untyped)
          err(e.loc, "untyped attribute '" + quotedText(n) + "' is written through cache-policy($" +
                         quotedText(n) + ")");
        if (k == AttrKind::Array)
          err(e.loc,
              "array attribute '" + quotedText(n) + "' can only stand in the attribute dictionary");
      } else {
        err(e.loc, "no operand or attribute named '" + quotedText(n) + "'");
      }
      break;
    }
    case FormatElem::Kind::CachePolicy: {
      int a = e.refNames.size() == 1 ? names_.attr(e.refNames[0]) : -1;
      if (a < 0) {
        err(e.loc, "cache-policy takes one attribute");
        break;
      }
      e.index = static_cast<unsigned>(a);
      if (attrSeen_[e.index]++)
        err(e.loc, "attribute '" + quotedText(e.refNames[0]) + "' appears twice in the format");
      if (op_.attrs[e.index].kind != AttrKind::Untyped)
        err(e.loc, "cache-policy needs an untyped attribute");
      break;
    }
    case FormatElem::Kind::Type:
    case FormatElem::Kind::StrippedType:
    case FormatElem::Kind::Implied:
      if (inGroup)
        err(e.loc, "an optional group holds attributes and keywords only");
      for (const std::string &n : e.refNames) {
        int o = names_.operand(n), r = names_.result(n);
        if (o >= 0) {
          e.values.push_back({false, static_cast<unsigned>(o)});
          ++operandTypes_[static_cast<unsigned>(o)];
        } else if (r >= 0 && e.kind != FormatElem::Kind::Implied) {
          e.values.push_back({true, static_cast<unsigned>(r)});
          ++resultTypes_[static_cast<unsigned>(r)];
        } else {
          err(e.loc, "no " +
                         std::string(e.kind == FormatElem::Kind::Implied ? "operand"
                                                                         : "operand or result") +
                         " named '" + quotedText(n) + "'");
        }
      }
      if (e.kind != FormatElem::Kind::Implied) {
        // The values take the one type the text writes: their checks must admit one.
        std::string conflict = noOneType(e.values, false);
        if (!conflict.empty()) {
          err(e.loc, e.via, "one written type binds " + conflict);
          refusedTypes_.insert(&e);
        }
      } else if (isImpliedTypeText(e.text)) {
        for (const auto &value : e.values)
          if (implied_[value.second].empty())
            implied_[value.second] = e.text;
      }
      if (e.kind == FormatElem::Kind::Implied && !isImpliedTypeText(e.text))
        err(e.loc, "'" + quotedText(e.text) +
                       "' is not a type this generator can make (iN, f16, bf16, f32, "
                       "f64, vector<NxT>, ptr<A>)");
      else if (e.kind == FormatElem::Kind::Implied)
        checkImplied(e);
      break;
    case FormatElem::Kind::AttrDict:
      ++dictCount_;
      if (inGroup)
        err(e.loc, "the attribute dictionary cannot stand in an optional group");
      break;
    case FormatElem::Kind::FunctionalType:
      ++functionalCount_;
      break;
    case FormatElem::Kind::OperandList: {
      // Reported once for the element, not once for each operand written already. After the
      // first operand-list every operand is.
      bool again = !operandSeen_.empty();
      if (operandListCount_++ == 0) {
        again = false;
        for (unsigned &s : operandSeen_)
          again |= s++ > 0;
      }
      if (again)
        err(e.loc, "operand-list already writes every operand");
      break;
    }
    case FormatElem::Kind::OptionalGroup: {
      if (inGroup) {
        err(e.loc, "optional groups do not nest");
        break;
      }
      if (e.children.empty() || e.children[0].kind != FormatElem::Kind::Keyword) {
        err(e.loc, "an optional group begins with a keyword");
        break;
      }
      resolveElems(e.children, true);
      bool anchored = false;
      for (const FormatElem &c : e.children)
        if ((c.kind == FormatElem::Kind::Attr || c.kind == FormatElem::Kind::CachePolicy) &&
            !anchored) {
          anchored = true;
          e.index = c.index;
          if (op_.attrs[c.index].presence == Presence::Required)
            err(e.loc, "an optional group's attribute must not be required");
        }
      if (!anchored)
        err(e.loc, "an optional group needs an attribute");
      break;
    }
    case FormatElem::Kind::Punct:
    case FormatElem::Kind::Keyword:
    case FormatElem::Kind::Attr:
      break;
    }
  }
}

void OpChecker::checkFormat() {
  implied_.assign(op_.operands.size(), "");
  if (!op_.hasFormat) {
    err(op_.loc, "the operation has no format");
    return;
  }
  operandSeen_.assign(op_.operands.size(), 0);
  attrSeen_.assign(op_.attrs.size(), 0);
  operandTypes_.assign(op_.operands.size(), 0);
  resultTypes_.assign(op_.results.size(), 0);
  elemVia_ = &op_.formatVia;
  bool before = ok_;
  ok_ = true;
  resolveElems(op_.format, false);
  elemVia_ = nullptr;
  // The rules of a text that reads back, over a format whose names and groups are sound.
  if (ok_)
    checkFormatReadsBack(op_, vocab_, [&](const SourceLoc &loc, const std::string &msg) {
      err(loc, op_.formatVia, msg);
    });
  ok_ = ok_ && before;
  if (dictCount_ != 1)
    err(op_.formatLoc, op_.formatVia, "the format needs exactly one dict");
  if (functionalCount_ > 1 || operandListCount_ > 1)
    err(op_.loc, "functional-type and operand-list stand at most once in a format");
  for (unsigned i = 0; i < op_.operands.size(); ++i)
    if (!operandSeen_[i])
      err(op_.loc, "the format does not write operand '" + quotedText(op_.operands[i].name) + "'");
  // A format read through a shape is not on the row: a value it gives no type is reported with
  // a note at the format, and the element to add.
  auto typeCount = [&](const char *what, const std::string &name, unsigned sources) {
    SourceTrail via = diags_.trail();
    if (sources == 0 && !op_.formatVia.empty()) {
      via = op_.formatVia;
      via.push_back({op_.formatLoc, "the shape's format gives '" + quotedText(name) +
                                        "' no type: add type($" + quotedText(name) + ")"});
    }
    if (sources != 1)
      err(op_.loc, via,
          std::string(what) + " '" + quotedText(name) +
              "' needs exactly one type in the format, it has " + std::to_string(sources));
  };
  for (unsigned i = 0; i < op_.operands.size(); ++i)
    typeCount("operand", op_.operands[i].name, operandTypes_[i] + functionalCount_);
  for (unsigned i = 0; i < op_.results.size(); ++i)
    typeCount("result", op_.results[i].name, resultTypes_[i] + functionalCount_);
}

bool OpChecker::run() {
  std::string prefix = dialect_ + ".";
  if (op_.opName.rfind(prefix, 0) != 0 || op_.opName.size() <= prefix.size())
    err(op_.loc, "operation names begin with \"" + quotedText(prefix) + "\"");
  // The custom form writes the name bare, and the IR text reads it back only as one bare
  // identifier, by its lexer's own rule. A name that C++ cannot write is reported as that, and
  // one with a byte that the lexer reported (and read as a blank) is not reported again.
  else if (!vyra::isBareIdentifier(op_.opName) && unsafeText(op_.opName).empty() &&
           !op_.nameHeldRefusedByte)
    err(op_.nameLoc, "the operation name \"" + quotedText(op_.opName) +
                         "\" is not one bare identifier of the IR text (letters, digits, '_', '$' "
                         "and '.'), so its custom form would not read back");
  // A context that loads the platform's dialect beside the family's aborts at the second
  // registration of one name.
  else if (const PlatformOperation *p = platformOperation(op_.opName))
    err(op_.nameLoc, "the operation name \"" + quotedText(op_.opName) +
                         "\" is registered by the platform's " + p->className +
                         ", and a context that loaded both would abort: name the " +
                         "operation otherwise");
  if (op_.results.size() > 1)
    err(op_.results[1].loc, op_.results[1].via, "an operation has at most one result");
  // The descriptor keeps a bit per required field in one 64-bit word.
  if (op_.attrs.size() > 64)
    err(op_.loc, "an operation has at most 64 attributes");
  std::set<std::string> names;
  for (const Operand &o : op_.operands) {
    if (!names.insert(o.name).second)
      err(o.loc, "the name '" + quotedText(o.name) + "' is used twice");
    checkTypeConstraint(o.constraint, o.loc);
  }
  for (const Result &r : op_.results) {
    if (!names.insert(r.name).second)
      err(r.loc, "the name '" + quotedText(r.name) + "' is used twice");
    checkTypeConstraint(r.constraint, r.loc);
    checkTypedResult(r);
  }
  for (const Attr &a : op_.attrs) {
    if (!names.insert(a.name).second)
      err(a.loc, "the name '" + quotedText(a.name) + "' is used twice");
    checkAttr(a);
  }
  // The same values in any order are the same check: the second never fails.
  std::map<std::set<std::string>, const SameType *> stated;
  for (const SameType &s : op_.sameType) {
    for (const std::string &n : s.names)
      if (names_.operand(n) < 0 && names_.result(n) < 0)
        err(op_.loc, "same-type names '" + quotedText(n) + "', which is no operand or result");
    std::set<std::string> seen;
    for (const std::string &n : s.names)
      if (!seen.insert(n).second) {
        err(s.loc, s.via, sameTypeText(s) + " names '" + quotedText(n) + "' twice");
        break;
      }
    auto first = stated.emplace(sameTypeSet(s), &s);
    if (!first.second)
      err(s.loc, s.via,
          sameTypeText(s) + " is already stated at " + lineText(first.first->second->loc));
  }
  for (Effect &e : op_.effects) {
    int idx = names_.operand(e.name);
    if (idx < 0)
      err(e.loc, "no operand named '" + quotedText(e.name) + "'");
    else
      e.operand = static_cast<unsigned>(idx);
  }
  op_.accessed.clear();
  for (const auto &[n, loc] : op_.accessedNames) {
    int idx = names_.operand(n);
    if (idx < 0)
      err(loc, "no operand named '" + quotedText(n) + "'");
    else
      op_.accessed.push_back(static_cast<unsigned>(idx));
  }
  if (op_.pure && op_.hasEffectsInterface)
    err(op_.loc, "a pure operation declares no effects");
  auto needArray = [&](const char *name, const char *why) {
    int a = names_.attr(name);
    if (a < 0 || op_.attrs[static_cast<unsigned>(a)].kind != AttrKind::Array)
      err(op_.loc, std::string(why) + " needs the array attribute '" + name + "'");
  };
  if (op_.aliasAnalysis && op_.accessed.empty())
    err(op_.loc, "alias-analysis names at least one accessed operand");
  if (op_.argResAttrs) {
    needArray("arg_attrs", "arg-res-attrs");
    needArray("res_attrs", "arg-res-attrs");
  }
  checkFormat();
  checkSameTypes();
  checkJoinedTypes();
  return ok_;
}

} // namespace

bool checkOp(Op &op, const std::string &dialect, const Vocabulary &vocab, Diagnostics &diags) {
  bool ok = OpChecker(op, dialect, vocab, diags).run();
  return checkOpNames(op, vocab, diags) && ok;
}

} // namespace opgen

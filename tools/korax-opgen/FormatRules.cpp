// The rules that make the text a format prints read back (docs/op-definitions.md, "What the
// format must say"), decided from the format's elements, the attributes' kinds and the values'
// checks. They follow the runtime's parse (lib/dialect/OpFormat.cpp): it reads the elements in
// order, a group when the next word is the group's keyword, and each service reads as far as
// its syntax goes; so what an element begins with must be nothing that the element before it
// reads on into, or that a group before it is read for.
#include "FormatRules.h"

#include <cstddef>
#include <iterator>
#include <optional>

#include "ConstraintEval.h"
#include "Diagnostics.h"
#include "MirroredLists.h"
#include "Vocabulary.h"

namespace opgen {

namespace {

using Kind = FormatElem::Kind;

// The types a typed parse reads, indexed by TypeParse.
const char *kindTypes(TypeParse k) {
  static const char *const types[] = {"all types",        "integer types",  "float types",
                                      "vector types",     "function types", "ZELK pointer types",
                                      "ZELK struct types"};
  static_assert(std::size(types) == kTypeParses);
  return types[static_cast<int>(k)];
}

class FormatRules {
public:
  FormatRules(const Op &op, const Vocabulary &vocab, const FormatRuleReport &report)
      : op_(op), vocab_(vocab), report_(report) {
    for (const FormatElem &e : op.format) {
      size_t group = slots_.size();
      slots_.push_back({&e, group + 1});
      for (const FormatElem &c : e.children)
        slots_.push_back({&c, slots_.size() + 1});
      slots_[group].next = slots_.size();
    }
  }
  void run();

private:
  // The elements in the order the text prints them, a group's right after the group; `next` is
  // the slot after the element, past a group's elements.
  struct Slot {
    const FormatElem *elem;
    size_t next;
  };

  const TypeConstraint &check(ValueRef v) const { return op_.checkOf(v); }
  std::string valueText(ValueRef v) const { return opgen::valueText(op_, v, vocab_); }
  std::vector<ValueRef> writtenValues(const FormatElem &e) const;
  template <typename Test> bool writtenTypeCan(const FormatElem &e, Test test) const;
  std::string beginsWithWord(const FormatElem &e, const std::string &word) const;
  std::string beginsWithAngle(const FormatElem &e) const;
  template <typename Visit> bool eachLeading(size_t from, Visit visit) const;
  void optionalValues();
  void policyValues();
  void typedParse(const FormatElem &e);
  void groupKeyword(size_t slot);
  void afterOperandList(size_t slot);
  void afterPointer(size_t slot);

  const Op &op_;
  const Vocabulary &vocab_;
  const FormatRuleReport &report_;
  std::vector<Slot> slots_;
};

// The values whose one type an element writes last: those of a written type, or the result
// that functional-type ends with (`-> T`, bare when there is one result).
std::vector<ValueRef> FormatRules::writtenValues(const FormatElem &e) const {
  if (e.kind == Kind::Type || e.kind == Kind::StrippedType)
    return e.values;
  if (e.kind == Kind::FunctionalType && op_.results.size() == 1)
    return {{true, 0}};
  return {};
}

// Whether the type an element writes can be one that `test` (of a check) holds for. The values
// share that type, so every value's check must admit it; a check that decides nothing is left
// out, and when none decides, the element is taken to be sound.
template <typename Test> bool FormatRules::writtenTypeCan(const FormatElem &e, Test test) const {
  bool decided = false;
  for (ValueRef v : writtenValues(e)) {
    std::optional<bool> can = test(check(v));
    if (!can)
      continue;
    if (!*can)
      return false;
    decided = true;
  }
  return decided;
}

// What prints `word` first where element `e` stands, described for a message; empty when
// nothing of `e` can.
std::string FormatRules::beginsWithWord(const FormatElem &e, const std::string &word) const {
  switch (e.kind) {
  case Kind::Keyword:
    return e.text == word ? "the keyword '" + quotedText(word) + "'" : "";
  case Kind::OptionalGroup:
    return e.children[0].text == word ? "the keyword of opt(" + quotedText(word) + " ...)" : "";
  case Kind::Attr: {
    const Attr &a = op_.attrs[e.index];
    if (a.kind == AttrKind::Flag && (word == "true" || word == "false"))
      return "flag '" + quotedText(a.name) + "'";
    const EnumRow *row = a.kind == AttrKind::Enum ? vocab_.findEnum(a.enumName) : nullptr;
    // A bit set prints no bits as "none", a case of that name or not.
    if (row && !row->angled && (row->findCase(word) || (row->bitSet && word == "none")))
      return "attribute '" + quotedText(a.name) + "' of the enumeration " + quotedText(a.enumName);
    return "";
  }
  case Kind::CachePolicy:
    for (const CachePolicyFamily &family : cachePolicyFamilies())
      if (word == family.keyword)
        return "policy '" + quotedText(op_.attrs[e.index].name) + "', written by cache-policy";
    return "";
  case Kind::Type:
  case Kind::StrippedType:
    if (writtenTypeCan(e, [&](const TypeConstraint &c) { return typeCanPrintAs(word, c, vocab_); }))
      return "the type that " + writtenTypeText(e) + " writes";
    return "";
  default:
    return "";
  }
}

// An element whose text can begin with '<', described for a message; empty for others.
std::string FormatRules::beginsWithAngle(const FormatElem &e) const {
  if (e.kind == Kind::Punct)
    return e.text == "<" ? "'<'" : "";
  if (e.kind == Kind::StrippedType)
    return writtenTypeText(e) + ", which can begin with '<',";
  if (e.kind != Kind::Attr)
    return "";
  const Attr &a = op_.attrs[e.index];
  const EnumRow *row = a.kind == AttrKind::Enum ? vocab_.findEnum(a.enumName) : nullptr;
  if (a.kind == AttrKind::Range || (row && row->angled))
    return "attribute '" + quotedText(a.name) + "', which begins with '<',";
  return "";
}

// Calls `visit` on each element whose text can come first from slot `from` on: the element
// there, and past one that can print nothing (an absent group, an empty dictionary, an implied
// type, an empty operand-list) the next one too. A group's text begins with its keyword. Stops
// where `visit` returns true; true when the operation's text can end before an element that
// prints something.
template <typename Visit> bool FormatRules::eachLeading(size_t from, Visit visit) const {
  for (size_t i = from; i < slots_.size(); i = slots_[i].next) {
    const FormatElem &e = *slots_[i].elem;
    if (visit(e))
      return false;
    bool mayBeEmpty = e.kind == Kind::OptionalGroup || e.kind == Kind::Implied ||
                      e.kind == Kind::AttrDict ||
                      (e.kind == Kind::OperandList && op_.operands.empty());
    if (!mayBeEmpty)
      return false;
  }
  return true;
}

// An optional value prints nothing the parse reads while it is absent (`<<NULL ATTRIBUTE>>`,
// or no policy at all), except in a group, which is printed only while its first value is set:
// so it stands only there, as the group's one value.
void FormatRules::optionalValues() {
  for (const FormatElem &e : op_.format) {
    if (e.kind == Kind::Attr || e.kind == Kind::CachePolicy) {
      const Attr &a = op_.attrs[e.index];
      if (a.presence != Presence::Optional)
        continue;
      if (e.kind == Kind::Attr)
        report_(e.loc, "optional attribute '" + quotedText(a.name) +
                           "' is written outside opt(...), so while it is absent its place "
                           "prints no value that reads back; write it as the one value of an "
                           "optional group, opt(KEYWORD $" +
                           quotedText(a.name) + ")");
      else
        report_(e.loc, "optional policy '" + quotedText(a.name) +
                           "' is written outside opt(...), so while it is absent cache-policy "
                           "prints nothing in its place, which does not read back; give it a "
                           "default or write it as the one value of an optional group, "
                           "opt(KEYWORD cache-policy($" +
                           quotedText(a.name) + "))");
      continue;
    }
    if (e.kind != Kind::OptionalGroup)
      continue;
    const FormatElem *first = nullptr;
    for (const FormatElem &c : e.children) {
      if (c.kind != Kind::Attr && c.kind != Kind::CachePolicy)
        continue;
      if (!first) {
        first = &c;
        continue;
      }
      std::string a = quotedText(op_.attrs[first->index].name),
                  b = quotedText(op_.attrs[c.index].name);
      report_(c.loc, "opt(" + quotedText(e.children[0].text) + " ...) holds a second value, '" + b +
                         "': the group is printed only while its first value '" + a +
                         "' is set, so '" + b + "' would be lost while '" + a +
                         "' is absent; give each value a group of its own");
    }
  }
}

// cache-policy prints and parses a cache policy only (lib/dialect/CachePolicy.cpp): the 32-bit
// integer form and the bit sets of the families. A value of another kind prints nothing in its
// place, or text that reads back as another attribute (an i16 reads as an i32): so the
// directive stands only over an attribute whose constraint is a cache-policy row, which passes
// those kinds alone.
void FormatRules::policyValues() {
  for (const Slot &slot : slots_) {
    const FormatElem &e = *slot.elem;
    if (e.kind != Kind::CachePolicy)
      continue;
    const Attr &a = op_.attrs[e.index];
    // A constraint that does not exist is refused with the attribute.
    if (a.constraint < 1 || a.constraint > vocab_.attrs.size())
      continue;
    const AttrConstraintRow &row = vocab_.attrs[a.constraint - 1];
    if (row.test == AttrConstraintRow::Test::CachePolicy)
      continue;
    std::string n = quotedText(a.name);
    // A 32-bit integer of another row prints as the policy's integer form and reads back, but
    // the directive stands for a cache policy only: such an integer is written as itself.
    bool plainI32 = row.test == AttrConstraintRow::Test::Integer && row.arg == "32";
    std::string why = plainI32 ? "the directive stands only over those, and an integer that is no "
                                 "cache policy is an i32 attribute written '$" +
                                     n + "'; give '" + n +
                                     "' a cache-policy constraint, or the kind i32 and write '$" +
                                     n + "'"
                               : "a value it passes would print as nothing, or as text that reads "
                                 "back as another attribute; give '" +
                                     n + "' a cache-policy constraint";
    report_(e.loc, "cache-policy($" + n +
                       ") prints and reads only a cache policy (a 32-bit integer or a bit set of "
                       "a policy family), but the constraint of '" +
                       n + "', '" + quotedText(row.name) + "', is no cache-policy row: " + why);
  }
}

// A typed parse refuses every type not of its kind, so it must read every type that its values
// can have, as their checks decide; one value whose check is of the kind is enough, since the
// values share the type.
void FormatRules::typedParse(const FormatElem &e) {
  if ((e.kind != Kind::Type && e.kind != Kind::StrippedType) || e.typeParse == TypeParse::Any)
    return;
  std::string others;
  for (ValueRef v : e.values) {
    std::optional<bool> all = typeParseTakesAll(e.typeParse, check(v), vocab_);
    if (!all || *all)
      return;
    others += (others.empty() ? "" : " and ") + valueText(v);
  }
  if (others.empty())
    return;
  report_(e.loc, writtenTypeText(e) + " reads " + kindTypes(e.typeParse) + " only, but " + others +
                     " can have other types, whose text would not read back");
}

// The parse reads a group when the next word is its keyword: while the group is absent, the
// text after it must not begin with that word.
void FormatRules::groupKeyword(size_t slot) {
  const FormatElem &group = *slots_[slot].elem;
  const FormatElem &keyword = group.children[0];
  const std::string &word = keyword.text;
  std::string w = quotedText(word);
  eachLeading(slots_[slot].next, [&](const FormatElem &e) {
    std::string what = beginsWithWord(e, word);
    if (what.empty())
      return false;
    report_(keyword.loc, "opt(" + w + " ...) is read when the next word is '" + w +
                             "', and the text after the group can begin with '" + w + "' too (" +
                             what +
                             "): while the group is absent, that text would be read as the "
                             "group; give the group another keyword");
    return true;
  });
}

// operand-list reads one more operand after each ',' that follows an operand. With
// functional-type, the parse resolves the function type's inputs against the operands written
// one by one (OpFormat.cpp), not against the list.
void FormatRules::afterOperandList(size_t slot) {
  // A list of no operands reads one that begins the text after it: the result of the next
  // operation, where the operation's text can end.
  if (op_.operands.empty()) {
    if (eachLeading(slot + 1, [](const FormatElem &) { return false; }))
      report_(slots_[slot].elem->loc,
              "operand-list of an operation without operands can end its text, and would then "
              "read the result of the operation after it ('%0 = ...') as an operand; leave the "
              "list out");
    return;
  }
  for (const FormatElem &e : op_.format)
    if (e.kind == Kind::FunctionalType) {
      report_(slots_[slot].elem->loc,
              "operand-list cannot stand with functional-type, whose input types the parse "
              "gives the operands written one by one: the list's operands would not read "
              "back; write them one by one");
      break;
    }
  eachLeading(slot + 1, [&](const FormatElem &e) {
    if (e.kind != Kind::Punct || e.text != ",")
      return false;
    report_(e.loc, "',' can follow operand-list, which reads on after each operand while a ',' "
                   "follows: it would take this one for the start of one more operand; put "
                   "something else after the list");
    return true;
  });
}

// A ZELK pointer in address space 0 prints as the bare `!zelk.ptr`, whose parse reads a '<'
// that follows as the start of its address space.
void FormatRules::afterPointer(size_t slot) {
  const FormatElem &type = *slots_[slot].elem;
  if (!writtenTypeCan(
          type, [&](const TypeConstraint &c) { return impliedTypePasses("ptr<0>", c, vocab_); }))
    return;
  ValueRef last = writtenValues(type)[0];
  eachLeading(slot + 1, [&](const FormatElem &e) {
    std::string what = beginsWithAngle(e);
    if (what.empty())
      return false;
    report_(e.loc, what + " can follow " + writtenTypeText(type) + ", which writes " +
                       valueText(last) + (type.kind == Kind::FunctionalType ? " last," : "") +
                       " as '!zelk.ptr' while it is a pointer in address space 0; the pointer's "
                       "parse would then read the '<' as the start of its address space");
    return true;
  });
}

void FormatRules::run() {
  optionalValues();
  policyValues();
  for (size_t slot = 0; slot < slots_.size(); ++slot) {
    const FormatElem &e = *slots_[slot].elem;
    switch (e.kind) {
    case Kind::OptionalGroup:
      if (!e.children.empty() && e.children[0].kind == Kind::Keyword)
        groupKeyword(slot);
      break;
    case Kind::OperandList:
      afterOperandList(slot);
      break;
    case Kind::Type:
    case Kind::StrippedType:
      typedParse(e);
      afterPointer(slot);
      break;
    case Kind::FunctionalType:
      afterPointer(slot);
      break;
    default:
      break;
    }
  }
}

} // namespace

std::string writtenTypeText(const FormatElem &e) {
  if (e.kind == Kind::FunctionalType)
    return "functional-type";
  std::string text = e.kind == Kind::StrippedType ? "stripped-type(" : "type(";
  for (size_t i = 0; i < e.refNames.size(); ++i)
    text += (i ? ", $" : "$") + quotedText(e.refNames[i]);
  if (e.typeParse != TypeParse::Any)
    text += std::string(" : ") + typeParseWord(e.typeParse);
  return text + ")";
}

void checkFormatReadsBack(const Op &op, const Vocabulary &vocab, const FormatRuleReport &report) {
  FormatRules(op, vocab, report).run();
}

} // namespace opgen

// The data model of operation definitions: what a definition file says about each operation,
// after shapes are expanded and every reference is checked.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace opgen {

// A place in a definition file, for diagnostics.
struct SourceLoc {
  std::string file;
  unsigned line = 0;
  unsigned col = 0;
};

// A note that an error carries: the shape use a statement came through.
struct SourceNote {
  SourceLoc loc;
  std::string msg;
};
// The notes of the shape uses a statement was read in, outermost first.
using SourceTrail = std::vector<SourceNote>;

// How an operand or result type is checked.
struct TypeConstraint {
  enum class Kind { Shared, LocalSignless, LocalPointer };
  Kind kind = Kind::Shared;
  unsigned number = 0; // Shared: the shared constraint's number.
  unsigned param = 0;  // LocalSignless: the width; LocalPointer: the address space.
  std::string summary; // Local: the text after " must be ".
};

struct Operand {
  std::string name;
  TypeConstraint constraint;
  SourceLoc loc;
  SourceTrail via;
};

// The class the one-result trait types the result as.
enum class ResultClass { Type, Integer, Float, Vector, Struct, Pointer };

struct Result {
  std::string name;
  TypeConstraint constraint;
  ResultClass typedAs = ResultClass::Type;
  SourceLoc loc;
  SourceTrail via;
  SourceLoc typedAsLoc = {}; // the class after `as`
};

// Storage kinds of inherent attributes.
enum class AttrKind { I32, I16, Flag, Enum, Array, Range, Untyped };
enum class Presence { Required, Optional, Default };

struct Attr {
  std::string name;
  AttrKind kind = AttrKind::I32;
  std::string enumName; // Enum: the enumeration, e.g. "MFMAPermB".
  Presence presence = Presence::Required;
  std::string defaultValue; // Default: "false"/"true", a number, or an enumerant.
  unsigned constraint = 0;  // The shared attribute constraint's number.
  SourceLoc loc;
  SourceTrail via;
  SourceLoc defaultLoc = {}; // Default: the value
};

// One item of the definition order: an operand or an attribute.
struct DefItem {
  bool isAttr = false;
  unsigned index = 0; // Into Op::operands or Op::attrs.
};

struct Effect {
  bool write = false; // false: Read.
  unsigned operand = 0;
  std::string name; // The operand as written, resolved by the check.
  SourceLoc loc;
};

// A hand-written builder the class declares; the family source defines it.
struct ExtraBuilder {
  std::string params;                  // The C++ parameter list, verbatim.
  std::vector<std::string> paramNames; // Names to forward from `create`.
  SourceLoc loc;
  SourceTrail via;
};

// Elements of an assembly format. The typed parses' words are tables indexed by TypeParse, held to
// its size by Count, which names no parse.
enum class TypeParse { Any, Integer, Float, Vector, Function, Pointer, Struct, Count };
constexpr size_t kTypeParses = static_cast<size_t>(TypeParse::Count);
// The word a format writes for a typed parse after `type($x :` ("integer", "ptr"); "" for Any.
const char *typeParseWord(TypeParse k);

// A value that an element or a statement names: (isResult, index) among the operation's results
// or operands.
using ValueRef = std::pair<bool, unsigned>;

struct FormatElem {
  enum class Kind {
    Operand,      // an operand reference
    Attr,         // a positional attribute (integer, flag, enumeration or range)
    CachePolicy,  // the cache-policy directive over an attribute
    Punct,        // "," ":" "->" "=" "(" ")" "[" "]" "<" ">"
    Keyword,      // a bare word
    AttrDict,     // the attribute dictionary
    Type,         // one written type, bound to one or more values
    StrippedType, // one written type in stripped form, bound to one or more values
    Implied,      // a fixed type bound to operands, nothing written
    FunctionalType,
    OperandList,  // all operands as one comma-separated list
    OptionalGroup // elements present iff the anchor attribute is set
  };
  Kind kind = Kind::Punct;
  std::string text;   // Punct/Keyword text; Implied: the type expression.
  unsigned index = 0; // Operand/Attr/CachePolicy: the index; OptionalGroup: anchor attr.
  TypeParse typeParse = TypeParse::Any;
  // Type/StrippedType/Implied: the values bound.
  std::vector<ValueRef> values;
  std::vector<FormatElem> children;  // OptionalGroup
  std::vector<std::string> refNames; // Value names as written, resolved by the check.
  SourceLoc loc;
  SourceTrail via; // Type/StrippedType/Implied: the shape uses it was read in.
};

// `same-type V1, V2, ...`: the value names as listed.
struct SameType {
  std::vector<std::string> names;
  SourceLoc loc;
  SourceTrail via;
};

struct Op {
  std::string className;
  std::string opName;
  SourceLoc loc;
  SourceLoc nameLoc;                // the quoted name
  bool nameHeldRefusedByte = false; // the lexer reported a byte of the name, read as a blank
  std::vector<Operand> operands;
  std::vector<Result> results;
  std::vector<Attr> attrs;         // Definition order.
  std::vector<DefItem> definition; // Operands and attributes interleaved.
  std::vector<SameType> sameType;
  bool pure = false;
  bool hasEffectsInterface = false;
  std::vector<Effect> effects;
  bool aliasAnalysis = false;
  std::vector<unsigned> accessed; // Operand indices.
  std::vector<std::pair<std::string, SourceLoc>> accessedNames;
  bool argResAttrs = false;
  bool registerFirst = false;
  std::vector<ExtraBuilder> builders;
  std::vector<FormatElem> format;
  bool hasFormat = false;
  SourceLoc formatLoc;   // its `format` word
  SourceTrail formatVia; // the shape uses the format was read in

  // Attribute indices in ASCII order of the names (the record's field order).
  std::vector<unsigned> fieldOrder() const;
  bool hasAttrs() const { return !attrs.empty(); }
  bool hasDefaults() const;
  // The type check of an operand or a result.
  const TypeConstraint &checkOf(ValueRef v) const {
    return v.first ? results[v.second].constraint : operands[v.second].constraint;
  }
};

// The first index of each operand, result and attribute name of an operation as it stands, or
// -1. The checks and the descriptors look names up once per mention, which a scan for each would
// make quadratic in the operation.
class ValueIndex {
public:
  explicit ValueIndex(const Op &op);
  int operand(const std::string &name) const { return find(operands_, name); }
  int result(const std::string &name) const { return find(results_, name); }
  int attr(const std::string &name) const { return find(attrs_, name); }

private:
  static int find(const std::map<std::string, int> &table, const std::string &name) {
    auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
  }
  std::map<std::string, int> operands_, results_, attrs_;
};

struct Family {
  std::string name;              // e.g. "Math"
  SourceLoc nameLoc;             // the name in the `family` line
  std::string dialect = "korax"; // the namespace the operation names begin with
  std::string file;
  // The comment the file opens with, its lines without the "# ": the family's description in
  // its public header.
  std::vector<std::string> description;
  std::vector<Op> ops;
};

} // namespace opgen

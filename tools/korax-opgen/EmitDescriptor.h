// The writer of the classes' descriptors and of the helpers they point at.
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EmitSupport.h"

namespace opgen {

// The names of the helpers that a family's descriptors write for an attribute class of its
// fields, `A` qualified (`::vyra::KORAX::MFMAPermBAttr`): its kind test, parse and kind
// (`isMFMAPermBAttr`, `parseMFMAPermBAttr`, `kMFMAPermBAttrKind`).
std::vector<std::string> attrKindHelperNames(const std::string &A);
// Whether `name` is one that the descriptors of some family write for helpers besides those of
// the attribute classes, whatever their classes: the shorthands (`CheckKind`), the typed type
// parses (`parseZELKPointerType`), the local checks (`localCheckN`) and the implied types'
// makers (`impliedI32`).
bool isDescriptorHelperName(const std::string &name);

// Writes the descriptor of each class of a family, collecting what the descriptors need besides
// (attribute kinds, type parses, implied types and local checks, each once per family), which
// emitHelpers then writes ahead of them.
class DescriptorEmitter {
public:
  explicit DescriptorEmitter(std::ostream &os) : os_(os) {}
  void emit(const Op &op);
  // Notes the helpers that the descriptor of `op` points at; emit does so first.
  void collectHelpers(const Op &op);
  void emitHelpers(std::ostream &os) const;
  // The names of the helpers that emitHelpers writes for the classes noted so far, which stand
  // beside the classes in namespace vyra::KORAX (the name checks place them there).
  std::set<std::string> helperNames() const;

private:
  void fieldTables(const Op &op);
  void defaultMaker(const Op &op, const Attr &a);
  std::string valueCheck(const TypeConstraint &c);
  std::string valueTest(const TypeConstraint &c);
  std::string typeParse(const FormatElem &e);
  void formatElems(const Op &op, const std::vector<FormatElem> &elems,
                   std::vector<std::string> &rows, unsigned &valueArrays);

  struct Helpers {
    std::set<std::string> attrKinds;                   // qualified attribute classes
    std::set<std::pair<std::string, bool>> typeParses; // (ZELK type class, stripped)
    std::map<std::string, std::string> implied;        // type expression -> function name
    std::map<std::string, std::string> locals;         // predicate body -> function name
  };
  std::ostream &os_;
  Helpers helpers_;
  std::string defaults_; // the default makers of the class being written
};

// The names of an operation's descriptor tables (`CLASS_fields`, `CLASS_default_NAME`, ...), as
// the descriptor's writer names them beside the class in namespace vyra::KORAX; a test holds
// the two in step.
std::vector<std::string> descriptorTableNames(const Op &op);

} // namespace opgen

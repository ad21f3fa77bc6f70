// Pieces that the hand-written op classes of the test dialects share: the members of an op with
// no inherent attributes or no assembly form, and the hooks of a properties record whose fields
// are all attributes, written once over a table of (name, member) pairs.
//
// Header-only, because the test driver compiles TestDialect.cpp on its own.
#pragma once

#include <optional>
#include <tuple>

#include "vyra/IR/OpDefinition.h"
#include "vyra/IR/OpImplementation.h"

namespace vyra::testutil {

// The members of an op class without inherent attributes.
struct NoInherentAttrs {
  static zelk::ArrayRef<zelk::StringRef> getAttributeNames() { return {}; }
  static zelk::LogicalResult verifyInherentAttrs(const OperationName &, NamedAttrList &,
                                                 zelk::function_ref<InFlightDiagnostic()>) {
    return zelk::success();
  }
};

// The members of an op class without a custom assembly form: parsing it fails, printing it
// writes nothing. A macro rather than a base, as `print` would be ambiguous with OpState's.
#define VYRA_TEST_NO_ASSEMBLY_FORMAT                                                               \
  static zelk::ParseResult parse(vyra::OpAsmParser &, vyra::OperationState &) {                    \
    return zelk::failure();                                                                        \
  }                                                                                                \
  void print(vyra::OpAsmPrinter &) {}

// Declares the properties hooks of an op class whose record is `Properties`, for the ones that
// define them out of line.
#define VYRA_TEST_PROPERTIES_HOOKS                                                                 \
  static std::optional<vyra::Attribute> getInherentAttr(vyra::VYRAContext *, const Properties &p,  \
                                                        zelk::StringRef name);                     \
  static void setInherentAttr(Properties &p, zelk::StringRef name, vyra::Attribute value);         \
  static void populateInherentAttrs(vyra::VYRAContext *, const Properties &p,                      \
                                    vyra::NamedAttrList &attrs);                                   \
  static zelk::LogicalResult setPropertiesFromAttr(                                                \
      Properties &p, vyra::Attribute attr, zelk::function_ref<vyra::InFlightDiagnostic()> err);    \
  static vyra::Attribute getPropertiesAsAttr(vyra::VYRAContext *ctx, const Properties &p);

// One attribute field of a properties record `P`, under its inherent-attribute name.
template <typename P, typename A> struct PropField {
  zelk::StringRef name;
  A P::*member;
};
template <typename P, typename A> PropField(zelk::StringRef, A P::*) -> PropField<P, A>;

// The properties hooks of a record whose fields are all attributes, in table order.
template <typename P, typename... A> class PropFields {
public:
  explicit PropFields(PropField<P, A>... fields) : fields_(fields...) {}

  // The field called `name`, std::nullopt when there is none.
  std::optional<Attribute> get(const P &p, zelk::StringRef name) const {
    std::optional<Attribute> found;
    std::apply(
        [&](const auto &...f) {
          ((!found && name == f.name ? (void)(found = Attribute(p.*f.member)) : void()), ...);
        },
        fields_);
    return found;
  }

  // Sets the field called `name`; a value of another kind clears it.
  void set(P &p, zelk::StringRef name, Attribute value) const {
    std::apply([&](const auto &...f) { (setOne(p, f, name, value), ...); }, fields_);
  }

  // Appends every set field to `attrs`.
  void populate(const P &p, NamedAttrList &attrs) const {
    std::apply(
        [&](const auto &...f) {
          ((p.*f.member ? attrs.append(f.name, p.*f.member) : void()), ...);
        },
        fields_);
  }

  // Reads the fields from a dictionary, each entry checked against its field's kind; an absent
  // entry leaves its field as it is. Stops at the first entry of the wrong kind.
  zelk::LogicalResult setFromAttr(P &p, Attribute attr,
                                  zelk::function_ref<InFlightDiagnostic()> err) const {
    DictionaryAttr dict = dyn_cast_or_null<DictionaryAttr>(attr);
    if (!dict) {
      if (err)
        (void)(err() << "expected DictionaryAttr to set properties");
      return zelk::failure();
    }
    bool ok =
        std::apply([&](const auto &...f) { return (readOne(p, f, dict, err) && ...); }, fields_);
    return zelk::success(ok);
  }

  // The set fields as a dictionary; null when none is set.
  Attribute asAttr(VYRAContext *ctx, const P &p) const {
    NamedAttrList attrs;
    populate(p, attrs);
    if (attrs.empty())
      return Attribute();
    return attrs.getDictionary(ctx);
  }

private:
  template <typename F>
  static void setOne(P &p, const F &f, zelk::StringRef name, Attribute value) {
    using FieldT = std::remove_reference_t<decltype(p.*f.member)>;
    if (name == f.name)
      p.*f.member = dyn_cast_or_null<FieldT>(value);
  }

  template <typename F>
  static bool readOne(P &p, const F &f, DictionaryAttr dict,
                      zelk::function_ref<InFlightDiagnostic()> err) {
    using FieldT = std::remove_reference_t<decltype(p.*f.member)>;
    Attribute value = dict.get(f.name);
    if (!value)
      return true;
    if (!isa<FieldT>(value)) {
      if (err)
        (void)(err() << "Invalid attribute `" << f.name << "` in property conversion: " << value);
      return false;
    }
    p.*f.member = cast<FieldT>(value);
    return true;
  }

  std::tuple<PropField<P, A>...> fields_;
};

} // namespace vyra::testutil

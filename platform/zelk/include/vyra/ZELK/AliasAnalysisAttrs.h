// Alias-analysis metadata: alias scopes in their domains, and type-based alias-analysis (TBAA)
// tags over a tree of type descriptors.
#pragma once

#include <cstdint>

#include "vyra/IR/BuiltinAttributes.h"

namespace vyra {
class AsmParser;
class AsmPrinter;
} // namespace vyra

namespace vyra::ZELK {

namespace detail {
struct AliasScopeDomainAttrStorage;
struct AliasScopeAttrStorage;
struct TBAARootAttrStorage;
struct TBAATypeDescriptorAttrStorage;
struct TBAATagAttrStorage;
} // namespace detail

// A domain of alias scopes: accesses in different scopes of one domain do not alias.
// Text: `#zelk.alias_scope_domain<"id">` or `#zelk.alias_scope_domain<"id", "description">`.
class AliasScopeDomainAttr : public Attribute::AttrBase<AliasScopeDomainAttr, Attribute,
                                                        detail::AliasScopeDomainAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.alias_scope_domain";

  // `id` must be non-null; `description` may be null.
  static AliasScopeDomainAttr get(VYRAContext *ctx, StringAttr id, StringAttr description = {});
  StringAttr getId() const;
  StringAttr getDescription() const;

  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

// One alias scope of a domain.
// Text: `#zelk.alias_scope<"id", DOMAIN>` or `#zelk.alias_scope<"id", DOMAIN, "description">`,
// DOMAIN a full alias-scope-domain attribute (or an alias of one).
class AliasScopeAttr
    : public Attribute::AttrBase<AliasScopeAttr, Attribute, detail::AliasScopeAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.alias_scope";

  // `id` and `domain` must be non-null; `description` may be null.
  static AliasScopeAttr get(VYRAContext *ctx, StringAttr id, AliasScopeDomainAttr domain,
                            StringAttr description = {});
  StringAttr getId() const;
  AliasScopeDomainAttr getDomain() const;
  StringAttr getDescription() const;

  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

// The root of a TBAA type tree. Text: `#zelk.tbaa_root<"id">`.
class TBAARootAttr
    : public Attribute::AttrBase<TBAARootAttr, Attribute, detail::TBAARootAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.tbaa_root";

  static TBAARootAttr get(VYRAContext *ctx, StringAttr id);
  StringAttr getId() const;

  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

// A member of a TBAA type descriptor: a parent node (a root or a type descriptor) at an offset.
struct TBAAMember {
  Attribute typeDesc;
  uint64_t offset = 0;
  bool operator==(const TBAAMember &o) const {
    return typeDesc == o.typeDesc && offset == o.offset;
  }
};

// A node of the TBAA type tree: a named type with its members.
// Text: `#zelk.tbaa_type_desc<"int", (NODE, 0)>`, members as `(NODE, OFFSET)` after the name,
// NODE a full TBAA root or type descriptor attribute (or an alias); `#zelk.tbaa_type_desc<"id">`
// has no members.
class TBAATypeDescriptorAttr : public Attribute::AttrBase<TBAATypeDescriptorAttr, Attribute,
                                                          detail::TBAATypeDescriptorAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.tbaa_type_desc";

  // Each member's node must be a TBAARootAttr or a TBAATypeDescriptorAttr.
  static TBAATypeDescriptorAttr get(VYRAContext *ctx, StringAttr id,
                                    zelk::ArrayRef<TBAAMember> members = {});
  StringAttr getId() const;
  zelk::ArrayRef<TBAAMember> getMembers() const;

  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

// The TBAA tag of an access: the type of the accessed object (base), the type of the accessed
// value (access), the access's offset inside the base and whether the memory is constant.
// Text: `#zelk.tbaa_tag<BASE, ACCESS, 0>` or `#zelk.tbaa_tag<BASE, ACCESS, 8, constant>`, BASE and
// ACCESS full type-descriptor attributes (or aliases).
class TBAATagAttr : public Attribute::AttrBase<TBAATagAttr, Attribute, detail::TBAATagAttrStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "zelk.tbaa_tag";

  static TBAATagAttr get(VYRAContext *ctx, TBAATypeDescriptorAttr baseType,
                         TBAATypeDescriptorAttr accessType, uint64_t offset, bool constant = false);
  TBAATypeDescriptorAttr getBaseType() const;
  TBAATypeDescriptorAttr getAccessType() const;
  uint64_t getOffset() const;
  bool getConstant() const;

  static Attribute parse(AsmParser &parser, Type type);
  void print(AsmPrinter &printer) const;
};

} // namespace vyra::ZELK

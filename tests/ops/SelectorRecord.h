// The properties hooks of a class whose one inherent attribute is a required integer selector:
// the record to and from a dictionary, access by name, the hash, the inherent-attribute check and
// the bytecode encoding of the one field.
#pragma once

#include <optional>
#include <string>

#include "dialect/OpTestSupport.h"

namespace korax_test {

// Checks the record hooks of Op, whose selector `name` (a signless integer of `width` bits) is
// held in `field`; `op` is an operation of the class with a selector set.
template <typename Op>
void expectSelectorRecord(DialectTest &t, Op op, zelk::StringRef name, unsigned width,
                          IntegerAttr Op::Properties::*field) {
  SCOPED_TRACE(Op::getOperationName().str());
  VYRAContext *ctx = &t.ctx;
  auto err = [&] { return t.error(); };
  auto named = [&](Attribute a) { return NamedAttribute(t.str(name.str().c_str()), a); };
  IntegerAttr other = t.int_(width == 8 ? 16 : 8, 1), good = t.int_(width, 1);
  std::string upper = name.str();
  upper[0] = static_cast<char>(upper[0] - 'a' + 'A');

  typename Op::Properties p;
  EXPECT_FALSE(Op::getPropertiesAsAttr(ctx, p)) << "null, not an empty dictionary";
  std::optional<Attribute> absent = Op::getInherentAttr(ctx, p, name);
  ASSERT_TRUE(absent.has_value());
  EXPECT_FALSE(*absent);
  EXPECT_FALSE(Op::getInherentAttr(ctx, p, upper).has_value());
  NamedAttrList none;
  Op::populateInherentAttrs(ctx, p, none);
  EXPECT_TRUE(none.empty());

  t.diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(p, t.int_(32, 1), err)));
  EXPECT_EQ(t.message(), "error: expected DictionaryAttr to set properties");
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(p, t.dict({named(other)}), err)));
  EXPECT_EQ(p.*field, other) << "the width is left to verification";
  EXPECT_TRUE(succeeded(Op::setPropertiesFromAttr(p, t.dict({t.named("tag", t.str("x"))}), err)));
  EXPECT_EQ(p.*field, other);
  t.diags.clear();
  EXPECT_TRUE(failed(Op::setPropertiesFromAttr(p, t.dict({named(t.str("x"))}), err)));
  EXPECT_EQ(t.message(),
            "error: Invalid attribute `" + name.str() + "` in property conversion: \"x\"");
  EXPECT_EQ(p.*field, other) << "unchanged on failure";

  Op::setInherentAttr(p, upper, good);
  EXPECT_EQ(p.*field, other) << "another name changes nothing";
  Op::setInherentAttr(p, name, good);
  EXPECT_EQ(Op::getPropertiesAsAttr(ctx, p), Attribute(t.dict({named(good)})));
  EXPECT_EQ(static_cast<uint64_t>(Op::computePropertiesHash(p)), expectedHash({p.*field}));
  NamedAttrList list;
  Op::populateInherentAttrs(ctx, p, list);
  EXPECT_EQ(list.get(name), Attribute(good));
  Op::setInherentAttr(p, name, t.str("x"));
  EXPECT_FALSE(p.*field) << "another kind clears the field";

  OperationName opName(Op::getOperationName(), ctx);
  NamedAttrList entries;
  EXPECT_TRUE(succeeded(Op::verifyInherentAttrs(opName, entries, err)));
  entries.append(name, other);
  t.diags.clear();
  EXPECT_TRUE(failed(Op::verifyInherentAttrs(opName, entries, err)));
  EXPECT_EQ(t.message(), "error: attribute '" + name.str() + "' failed to satisfy constraint: " +
                             std::to_string(width) + "-bit signless integer attribute");

  // Bytecode: the one field, required; an attribute of another kind fails the read and leaves
  // the state's record in place.
  RecordingWriter w;
  op.writeProperties(w);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_FALSE(w.entries[0].optional);
  EXPECT_EQ(w.entries[0].attr, Attribute(op.getProperties().*field));
  OperationState s(t.loc(), Op::getOperationName());
  ReplayReader reader(ctx, {good}, t.loc());
  ASSERT_TRUE(succeeded(Op::readProperties(reader, s)));
  EXPECT_EQ(s.getRawProperties().template as<typename Op::Properties>()->*field, good);
  OperationState s2(t.loc(), Op::getOperationName());
  ReplayReader wrong(ctx, {t.str("x")}, t.loc());
  t.diags.clear();
  EXPECT_TRUE(failed(Op::readProperties(wrong, s2)));
  EXPECT_EQ(t.message(), "error: expected vyra::IntegerAttr, but got: \"x\"");
  EXPECT_TRUE(s2.getRawProperties());
}

} // namespace korax_test

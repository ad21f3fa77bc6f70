// The fixture of the buffer tests, which names types by key, and what the tests know about each
// raw buffer operation class with a cache policy: which policies it takes, the types of valid
// operands and result, and its accessed operands and effects. The typed tests build every class
// from this table through the properties builder.
#pragma once

#include "dialect/OpTestSupport.h"
#include "korax/BuffersOps.h"

namespace korax_test {

// The operation fixture with the types of the buffer tests named by key.
class BuffersTest : public OpTest {
protected:
  // "i16", "i32", "i64", "f32", "v4" (vector<4xi32>), "v2x2" (vector<2x2xi32>), "p1", "p3",
  // "p8" (ZELK pointers), "index".
  Type type(const std::string &key) {
    if (key == "v4")
      return VectorType::get({4}, i(32));
    if (key == "v2x2")
      return VectorType::get({2, 2}, i(32));
    if (key[0] == 'p')
      return ptr(static_cast<unsigned>(std::stoi(key.substr(1))));
    if (key == "f32")
      return f32();
    if (key == "index")
      return builder.getIndexType();
    return i(static_cast<unsigned>(std::stoi(key.substr(1))));
  }
  using OpTest::value;
  Value value(const std::string &key) { return value(type(key)); }
};

enum class PolicyKind { NonAtomic, Atomic, PreGfx12OrGfx942 };

struct OpInfo {
  PolicyKind policy;
  const char *operands; // type keys of valid operands, blank-separated
  const char *result;   // type key of the result; "" for none
  bool alias;           // the alias-analysis arrays and interface
  const char *accessed; // accessed operand indices, blank-separated
  const char *effects;  // as OpTest::expectEffects takes them; "" without the interface
};

template <typename OpT> OpInfo info();

#define BUFFER_OP_INFO(CLASS, POLICY, OPERANDS, RESULT, ALIAS, ACCESSED, EFFECTS)                  \
  template <> inline OpInfo info<CLASS>() {                                                        \
    return {PolicyKind::POLICY, OPERANDS, RESULT, ALIAS, ACCESSED, EFFECTS};                       \
  }

BUFFER_OP_INFO(RawBufferLoadOp, NonAtomic, "v4 i32 i32", "f32", false, "", "")
BUFFER_OP_INFO(RawBufferStoreOp, NonAtomic, "i32 v4 i32 i32", "", false, "", "")
BUFFER_OP_INFO(RawBufferAtomicFAddOp, Atomic, "f32 v4 i32 i32", "f32", false, "", "")
BUFFER_OP_INFO(RawBufferAtomicFMaxOp, Atomic, "f32 v4 i32 i32", "f32", false, "", "")
BUFFER_OP_INFO(RawBufferAtomicSMaxOp, Atomic, "i32 v4 i32 i32", "i32", false, "", "")
BUFFER_OP_INFO(RawBufferAtomicUMinOp, Atomic, "i64 v4 i32 i32", "i64", false, "", "")
BUFFER_OP_INFO(RawBufferAtomicCmpSwap, Atomic, "i32 i32 v4 i32 i32", "i32", false, "", "")
BUFFER_OP_INFO(RawPtrBufferLoadOp, NonAtomic, "p8 i32 i32", "i32", true, "0", "R0")
BUFFER_OP_INFO(RawPtrBufferStoreOp, NonAtomic, "f32 p8 i32 i32", "", true, "1", "W1")
BUFFER_OP_INFO(RawPtrBufferAtomicFaddOp, Atomic, "f32 p8 i32 i32", "f32", true, "1", "R1 W1")
BUFFER_OP_INFO(RawPtrBufferAtomicFmaxOp, Atomic, "f32 p8 i32 i32", "f32", true, "1", "R1 W1")
BUFFER_OP_INFO(RawPtrBufferAtomicSmaxOp, Atomic, "f32 p8 i32 i32", "f32", true, "1", "R1 W1")
BUFFER_OP_INFO(RawPtrBufferAtomicUminOp, Atomic, "i32 p8 i32 i32", "i32", true, "1", "R1 W1")
BUFFER_OP_INFO(RawPtrBufferLoadLdsOp, NonAtomic, "p8 p3 i32 i32 i32 i32", "", true, "0 1", "R0 W1")
BUFFER_OP_INFO(RawPtrBufferLoadAsyncLdsOp, PreGfx12OrGfx942, "p8 p3 i32 i32 i32 i32", "", true,
               "0 1", "R0 W1")
BUFFER_OP_INFO(RawPtrBufferAtomicCmpSwap, Atomic, "i64 i64 p8 i32 i32", "i64", true, "2", "R2 W2")

#undef BUFFER_OP_INFO

inline const char *constraintText(PolicyKind k) {
  switch (k) {
  case PolicyKind::NonAtomic:
    return "non-atomic korax buffer cache policy attribute";
  case PolicyKind::Atomic:
    return "atomic korax buffer cache policy attribute";
  case PolicyKind::PreGfx12OrGfx942:
    return "pre-gfx12 or gfx942 korax cache policy attribute";
  }
  return "";
}

// The fixture of the typed tests over the classes of the table.
template <typename OpT> class BufferOpTest : public OpClassTest<OpT, BuffersTest> {
protected:
  using Base = OpClassTest<OpT, BuffersTest>;
  static OpInfo in() { return info<OpT>(); }
  static std::string auxMessage() {
    return Base::prefixed(std::string("attribute 'aux' failed to satisfy constraint: ") +
                          constraintText(in().policy));
  }
  std::vector<Value> operands() {
    std::vector<Value> values;
    for (const std::string &key : words(in().operands))
      values.push_back(this->value(key));
    return values;
  }
  std::vector<Type> results() {
    std::vector<Type> types;
    if (*in().result)
      types.push_back(this->type(in().result));
    return types;
  }
  // A valid operation with the given policy (null: left to the default) and arrays, built
  // through the properties builder.
  OpT make(Attribute aux, ArrayAttr aliasScopes = {}, ArrayAttr noaliasScopes = {},
           ArrayAttr tbaa = {}) {
    typename OpT::Properties props;
    props.aux = aux;
    if constexpr (requires { props.tbaa; }) {
      props.alias_scopes = aliasScopes;
      props.noalias_scopes = noaliasScopes;
      props.tbaa = tbaa;
    }
    std::vector<Value> values = operands();
    std::vector<Type> types = results();
    return OpT::create(this->builder, this->loc(), TypeRange(types), ValueRange(values), props, {});
  }
};

using PolicyClasses =
    ::testing::Types<RawBufferLoadOp, RawBufferStoreOp, RawBufferAtomicFAddOp,
                     RawBufferAtomicFMaxOp, RawBufferAtomicSMaxOp, RawBufferAtomicUMinOp,
                     RawBufferAtomicCmpSwap, RawPtrBufferLoadOp, RawPtrBufferStoreOp,
                     RawPtrBufferAtomicFaddOp, RawPtrBufferAtomicFmaxOp, RawPtrBufferAtomicSmaxOp,
                     RawPtrBufferAtomicUminOp, RawPtrBufferLoadLdsOp, RawPtrBufferLoadAsyncLdsOp,
                     RawPtrBufferAtomicCmpSwap>;
using AliasClasses =
    ::testing::Types<RawPtrBufferLoadOp, RawPtrBufferStoreOp, RawPtrBufferAtomicFaddOp,
                     RawPtrBufferAtomicFmaxOp, RawPtrBufferAtomicSmaxOp, RawPtrBufferAtomicUminOp,
                     RawPtrBufferLoadLdsOp, RawPtrBufferLoadAsyncLdsOp, RawPtrBufferAtomicCmpSwap>;

} // namespace korax_test

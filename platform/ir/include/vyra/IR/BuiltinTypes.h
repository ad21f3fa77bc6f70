// The builtin types: integers, floats, index, vectors, functions and ranked tensors.
#pragma once

#include <cstdint>
#include <optional>

#include "vyra/IR/Types.h"
#include "zelk/FunctionRef.h"

namespace vyra {

class InFlightDiagnostic;

namespace detail {
struct IntegerTypeStorage;
struct FloatTypeStorage;
struct VectorTypeStorage;
struct FunctionTypeStorage;
struct TensorTypeStorage;
struct SimpleTypeStorage;
} // namespace detail

class IntegerType : public Type::TypeBase<IntegerType, Type, detail::IntegerTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.integer";
  enum SignednessSemantics : uint8_t { Signless, Signed, Unsigned };
  // Widths up to kMaxWidth bits.
  static constexpr unsigned kMaxWidth = 1u << 24;

  static IntegerType get(VYRAContext *ctx, unsigned width,
                         SignednessSemantics signedness = Signless);
  unsigned getWidth() const;
  SignednessSemantics getSignedness() const;
  bool isSignless() const { return getSignedness() == Signless; }
  bool isSigned() const { return getSignedness() == Signed; }
  bool isUnsigned() const { return getSignedness() == Unsigned; }
};

// All floating-point types share this one class; the kind tells them apart.
class FloatType : public Type::TypeBase<FloatType, Type, detail::FloatTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.float";
  // F8E4M3: 8 bits, 4 exponent bits, 3 mantissa bits, no infinities (largest finite 448);
  // F8E5M2: 8 bits, 5 exponent bits, 2 mantissa bits, with infinities.
  enum class Kind : uint8_t { BF16, F16, TF32, F32, F64, F80, F128, F8E4M3, F8E5M2 };

  static FloatType get(VYRAContext *ctx, Kind kind);
  static FloatType getBF16(VYRAContext *ctx) { return get(ctx, Kind::BF16); }
  static FloatType getF16(VYRAContext *ctx) { return get(ctx, Kind::F16); }
  static FloatType getTF32(VYRAContext *ctx) { return get(ctx, Kind::TF32); }
  static FloatType getF32(VYRAContext *ctx) { return get(ctx, Kind::F32); }
  static FloatType getF64(VYRAContext *ctx) { return get(ctx, Kind::F64); }
  Kind getKind() const;
  unsigned getWidth() const;
  // The keyword of the kind: "bf16", "f16", "tf32", "f32", "f64", "f80", "f128", "f8e4m3",
  // "f8e5m2".
  zelk::StringRef getKeyword() const { return getKeyword(getKind()); }
  static zelk::StringRef getKeyword(Kind kind);
  // The kind a keyword names; empty for any other text.
  static std::optional<Kind> kindOfKeyword(zelk::StringRef keyword);
};

// The bf16 kind of FloatType as a class of its own, for `isa`/`dyn_cast` and `get`.
class BFloat16Type : public FloatType {
public:
  BFloat16Type() = default;
  BFloat16Type(Type t) : FloatType(classof(t) ? t : Type()) {}
  static bool classof(Type t);
  static BFloat16Type get(VYRAContext *ctx) { return BFloat16Type(FloatType::getBF16(ctx)); }
};

class IndexType : public Type::TypeBase<IndexType, Type, detail::SimpleTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.index";
  static IndexType get(VYRAContext *ctx);
};

// The type of no value; also the type of typeless attributes.
class NoneType : public Type::TypeBase<NoneType, Type, detail::SimpleTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.none";
  static NoneType get(VYRAContext *ctx);
};

// A view over the types that have a shape and an element type (vectors and tensors).
class ShapedType : public Type {
public:
  ShapedType() = default;
  ShapedType(Type t) : Type(classof(t) ? t.getImpl() : nullptr) {}
  static bool classof(Type t);
  static constexpr int64_t kDynamic = INT64_MIN;

  zelk::ArrayRef<int64_t> getShape() const;
  Type getElementType() const;
  int64_t getRank() const { return static_cast<int64_t>(getShape().size()); }
  // The product of the dimensions (1 for rank 0); kDynamic when a dimension is dynamic.
  int64_t getNumElements() const;
  bool hasStaticShape() const;
  int64_t getDimSize(unsigned i) const { return getShape()[i]; }
};

class VectorType : public Type::TypeBase<VectorType, Type, detail::VectorTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.vector";

  // `scalableDims` is empty or has one flag per dimension. The dimensions must be positive and
  // their product must fit in int64_t; any other shape is a fatal error.
  static VectorType get(zelk::ArrayRef<int64_t> shape, Type elementType,
                        zelk::ArrayRef<bool> scalableDims = {});
  // As get, but what get stops on is reported through `emitError` (when given) and gives a
  // null type.
  static VectorType getChecked(zelk::function_ref<InFlightDiagnostic()> emitError,
                               zelk::ArrayRef<int64_t> shape, Type elementType,
                               zelk::ArrayRef<bool> scalableDims = {});
  zelk::ArrayRef<int64_t> getShape() const;
  Type getElementType() const;
  zelk::ArrayRef<bool> getScalableDims() const;
  bool isScalable() const;
  int64_t getRank() const { return static_cast<int64_t>(getShape().size()); }
  int64_t getNumElements() const;
  // Dimensions must be positive; the element type an integer, float or index type.
  static bool isValidElementType(Type t);
};

// A ranked tensor; kept for tests of constraints that refuse it.
class RankedTensorType : public Type::TypeBase<RankedTensorType, Type, detail::TensorTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.tensor";
  // Dimensions are non-negative or kDynamic; the product of the others must fit in int64_t.
  // Any other shape is a fatal error.
  static RankedTensorType get(zelk::ArrayRef<int64_t> shape, Type elementType);
  // As get, but what get stops on is reported through `emitError` (when given) and gives a
  // null type.
  static RankedTensorType getChecked(zelk::function_ref<InFlightDiagnostic()> emitError,
                                     zelk::ArrayRef<int64_t> shape, Type elementType);
  zelk::ArrayRef<int64_t> getShape() const;
  Type getElementType() const;
};

class FunctionType : public Type::TypeBase<FunctionType, Type, detail::FunctionTypeStorage> {
public:
  using Base::Base;
  static constexpr zelk::StringRef name = "builtin.function";
  static FunctionType get(VYRAContext *ctx, TypeRange inputs, TypeRange results);
  zelk::ArrayRef<Type> getInputs() const;
  zelk::ArrayRef<Type> getResults() const;
  unsigned getNumInputs() const { return static_cast<unsigned>(getInputs().size()); }
  unsigned getNumResults() const { return static_cast<unsigned>(getResults().size()); }
  Type getInput(unsigned i) const { return getInputs()[i]; }
  Type getResult(unsigned i) const { return getResults()[i]; }
};

} // namespace vyra

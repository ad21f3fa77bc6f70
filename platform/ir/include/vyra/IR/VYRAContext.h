// The context: owns dialects, registered operations, uniqued types, attributes and strings.
#pragma once

#include <memory>

#include "vyra/IR/Attributes.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/StorageUniquer.h"
#include "vyra/IR/Types.h"
#include "zelk/FunctionRef.h"

namespace vyra {

class Dialect;
class OperationName;
namespace detail {
class OperationNameImplBase;
class FileLineColLocTable;
} // namespace detail

class VYRAContext {
public:
  VYRAContext();
  ~VYRAContext();
  VYRAContext(const VYRAContext &) = delete;
  VYRAContext &operator=(const VYRAContext &) = delete;

  // Dialects.
  Dialect *getLoadedDialect(zelk::StringRef ns) const;
  template <typename T> T *getLoadedDialect() const {
    return static_cast<T *>(getLoadedDialect(T::getDialectNamespace()));
  }
  // Returns the loaded dialect of `ns`, or constructs it with `ctor` (which must create a
  // dialect with that namespace and identifier) and keeps it.
  Dialect *getOrLoadDialect(zelk::StringRef ns, TypeID dialectID,
                            zelk::function_ref<std::unique_ptr<Dialect>()> ctor);
  template <typename T> T *getOrLoadDialect() {
    return static_cast<T *>(getOrLoadDialect(
        T::getDialectNamespace(), TypeID::get<T>(),
        [this]() -> std::unique_ptr<Dialect> { return std::unique_ptr<Dialect>(new T(this)); }));
  }
  // True while the dialect of `ns` is being constructed (and for names tests mark as such).
  bool isDialectLoading(zelk::StringRef ns) const;
  // Marks (or unmarks) a namespace as loading, so tests can see how dialects react.
  void setDialectLoadingForTesting(zelk::StringRef ns, bool loading);
  std::vector<Dialect *> getLoadedDialects() const;

  // Operations whose names no dialect registers, allowed or not (the default is not).
  bool allowsUnregisteredDialects() const { return allowUnregistered_; }
  void allowUnregisteredDialects(bool allow = true) { allowUnregistered_ = allow; }

  // Registered operation names in registration order.
  std::vector<OperationName> getRegisteredOperations() const;
  // The registered name of `name` or of the op class `opClassID`; null when none is registered.
  detail::OperationNameImplBase *lookupOperationName(zelk::StringRef name) const;
  detail::OperationNameImplBase *lookupOperationName(TypeID opClassID) const;
  // The shared, unregistered name object for `name` (created on first use).
  detail::OperationNameImplBase *getOrCreateUnregisteredName(zelk::StringRef name);
  // Takes ownership of a registered name's implementation (the registration of one op class).
  void registerOperationName(std::unique_ptr<detail::OperationNameImplBase> impl);
  // Makes room for `more` registrations, so that a dialect's list does not grow the tables
  // step by step.
  void reserveOperationNames(size_t more);

  // Uniquing.
  StorageUniquer &getAttributeUniquer();
  StorageUniquer &getTypeUniquer();
  // The abstract descriptions of registered kinds (see AbstractType/AbstractAttribute::lookup).
  const AbstractAttribute *lookupAbstractAttribute(TypeID id) const;
  const AbstractType *lookupAbstractType(TypeID id) const;
  void registerAbstractAttribute(TypeID id, std::unique_ptr<AbstractAttribute> abs);
  void registerAbstractType(TypeID id, std::unique_ptr<AbstractType> abs);

  DiagnosticEngine &getDiagEngine();

  // Memory for operations and block arguments (16-byte aligned, recycled, released with the
  // context); `deallocateIR` takes the size that was asked for.
  void *allocateIR(size_t bytes);
  void deallocateIR(void *p, size_t bytes);
  // Where the builtin types keep the most used ones once made (signless integers of up to 64
  // bits, the float kinds), so that getting one needs no hashing.
  static constexpr unsigned kBuiltinTypeCacheSize = 80;
  Type &getBuiltinTypeCache(unsigned slot);
  // Where VectorType keeps recently made one-dimensional vectors (a direct-mapped table, indexed
  // by a hash of the element type and the size), so that a repeated one needs no uniquer probe.
  static constexpr unsigned kVectorTypeCacheSize = 256;
  Type &getVectorTypeCache(unsigned slot);
  // Where IntegerAttr keeps recently made attributes of at most 64 bits (a direct-mapped table,
  // indexed by a hash of the type and the value), so that a repeated one needs no uniquer probe.
  static constexpr unsigned kIntegerAttrCacheSize = 256;
  Attribute &getIntegerAttrCache(unsigned slot);
  // Where FunctionType keeps recently made function types (a direct-mapped table, indexed by a
  // hash of their types), so that a repeated one needs no uniquer probe.
  static constexpr unsigned kFunctionTypeCacheSize = 256;
  Type &getFunctionTypeCache(unsigned slot);
  // Where DictionaryAttr keeps the context's empty dictionary once made.
  Attribute &getEmptyDictionaryCache();
  // Where FileLineColLoc uniques its locations (by file and line instead of by hash).
  detail::FileLineColLocTable &getFileLineColLocTable();

  // Bytes held by uniqued attributes, types and strings (for memory measurements).
  size_t getUniquedBytes() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool allowUnregistered_ = false;
};

template <typename ConcreteT, typename BaseT, typename StorageT,
          template <typename> class... Traits>
template <typename... Args>
ConcreteT Attribute::AttrBase<ConcreteT, BaseT, StorageT, Traits...>::get(VYRAContext *ctx,
                                                                          Args &&...args) {
  TypeID id = TypeID::get<ConcreteT>();
  // The kind's description is looked up only for a new object; the uniquer itself refuses a
  // kind the context does not have.
  auto init = [ctx, id](StorageT *s) {
    s->initializeAbstractAttribute(AbstractAttribute::lookup(id, ctx));
  };
  return ConcreteT(ctx->getAttributeUniquer().template get<StorageT>(
      zelk::function_ref<void(StorageT *)>(init), id, std::forward<Args>(args)...));
}

template <typename ConcreteT, typename BaseT, typename StorageT,
          template <typename> class... Traits>
template <typename... Args>
ConcreteT Type::TypeBase<ConcreteT, BaseT, StorageT, Traits...>::get(VYRAContext *ctx,
                                                                     Args &&...args) {
  TypeID id = TypeID::get<ConcreteT>();
  auto init = [ctx, id](StorageT *s) { s->initialize(AbstractType::lookup(id, ctx)); };
  return ConcreteT(ctx->getTypeUniquer().template get<StorageT>(
      zelk::function_ref<void(StorageT *)>(init), id, std::forward<Args>(args)...));
}

} // namespace vyra

// Memory effects and speculation: what an operation reads and writes, and whether it may run
// speculatively.
#pragma once

#include "vyra/IR/OpDefinition.h"

namespace vyra {

namespace SideEffects {

// An effect kind (read, write, ...): one singleton object per kind.
class Effect {
public:
  TypeID getEffectID() const { return id_; }
  template <typename ConcreteEffect> bool isa() const {
    return id_ == TypeID::get<ConcreteEffect>();
  }
  // The process-wide object of an effect kind, made on first use.
  template <typename ConcreteEffect> static ConcreteEffect *get() {
    static ConcreteEffect instance;
    return &instance;
  }

protected:
  explicit Effect(TypeID id) : id_(id) {}

private:
  TypeID id_;
};

// What an effect acts on; `DefaultResource` when nothing more precise is known.
class Resource {
public:
  virtual ~Resource() = default;
  virtual zelk::StringRef getName() const = 0;
  // Whether an effect on this resource may name the value it acts on.
  virtual bool isAddressable() const { return true; }
  TypeID getResourceID() const { return id_; }

  // Base of concrete resources: one process-wide object each, made on first use.
  template <typename DerivedResource, typename BaseResource = Resource>
  class Base : public BaseResource {
  public:
    static DerivedResource *get() {
      static DerivedResource instance;
      return &instance;
    }

  protected:
    Base() : BaseResource(TypeID::get<DerivedResource>()) {}
  };

protected:
  explicit Resource(TypeID id) : id_(id) {}

private:
  TypeID id_;
};

class DefaultResource : public Resource::Base<DefaultResource, Resource> {
public:
  zelk::StringRef getName() const override { return "<Default>"; }

private:
  friend class Resource::Base<DefaultResource, Resource>;
  DefaultResource() = default;
};

// One effect of an operation: the kind, the resource and, when known, the value or operand
// slot it acts on (the resource must admit a value then), and the effect's parameters.
template <typename EffectT> class EffectInstance {
public:
  EffectInstance(EffectT *effect, Resource *resource = DefaultResource::get())
      : effect_(effect), resource_(resource) {}
  EffectInstance(EffectT *effect, Value value, Resource *resource = DefaultResource::get())
      : effect_(effect), resource_(resource), value_(value) {
    checkResourceAllowsValue();
  }
  EffectInstance(EffectT *effect, OpOperand *operand, Resource *resource = DefaultResource::get())
      : effect_(effect), resource_(resource), operand_(operand) {
    checkResourceAllowsValue();
  }
  EffectInstance(EffectT *effect, OpOperand *operand, int stage, bool effectOnFullRegion,
                 Resource *resource = DefaultResource::get())
      : effect_(effect), resource_(resource), operand_(operand), stage_(stage),
        effectOnFullRegion_(effectOnFullRegion) {
    checkResourceAllowsValue();
  }

  EffectT *getEffect() const { return effect_; }
  Resource *getResource() const { return resource_; }
  Value getValue() const { return operand_ ? operand_->get() : value_; }
  OpOperand *getEffectValue() const { return operand_; }
  // Parameters of the effect; none here (null).
  Attribute getParameters() const { return Attribute(); }
  int getStage() const { return stage_; }
  bool getEffectOnFullRegion() const { return effectOnFullRegion_; }

  // An effect that names a value must be on a resource that admits one.
  void checkResourceAllowsValue() const {
    if (resource_ && !resource_->isAddressable())
      zelk::report_fatal_error("an effect names a value on a resource that admits none", false);
  }

private:
  EffectT *effect_;
  Resource *resource_;
  Value value_;
  OpOperand *operand_ = nullptr;
  int stage_ = 0;
  bool effectOnFullRegion_ = false;
};

} // namespace SideEffects

namespace MemoryEffects {
class Effect : public SideEffects::Effect {
protected:
  using SideEffects::Effect::Effect;
};
class Allocate : public Effect {
public:
  static Allocate *get() { return SideEffects::Effect::get<Allocate>(); }

private:
  friend class SideEffects::Effect;
  Allocate() : Effect(TypeID::get<Allocate>()) {}
};
class Free : public Effect {
public:
  static Free *get() { return SideEffects::Effect::get<Free>(); }

private:
  friend class SideEffects::Effect;
  Free() : Effect(TypeID::get<Free>()) {}
};
class Read : public Effect {
public:
  static Read *get() { return SideEffects::Effect::get<Read>(); }

private:
  friend class SideEffects::Effect;
  Read() : Effect(TypeID::get<Read>()) {}
};
class Write : public Effect {
public:
  static Write *get() { return SideEffects::Effect::get<Write>(); }

private:
  friend class SideEffects::Effect;
  Write() : Effect(TypeID::get<Write>()) {}
};
using EffectInstance = SideEffects::EffectInstance<Effect>;
} // namespace MemoryEffects

struct MemoryEffectOpInterfaceConcept {
  void (*getEffects)(Operation *,
                     zelk::SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>> &);
};

class MemoryEffectOpInterface
    : public OpInterface<MemoryEffectOpInterface, MemoryEffectOpInterfaceConcept> {
public:
  using OpInterface::OpInterface;
  void
  getEffects(zelk::SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>> &effects) {
    getImpl()->getEffects(getOperation(), effects);
  }
  bool hasNoEffect() {
    zelk::SmallVector<SideEffects::EffectInstance<MemoryEffects::Effect>, 4> effects;
    getEffects(effects);
    return effects.empty();
  }

  template <typename ConcreteOp>
  class Trait : public OpTrait::TraitBase<ConcreteOp, MemoryEffectOpInterface::Trait> {
  public:
    using InterfaceT = MemoryEffectOpInterface;
    static const MemoryEffectOpInterfaceConcept *getConcept() {
      static const MemoryEffectOpInterfaceConcept c{
          [](Operation *op,
             zelk::SmallVectorImpl<SideEffects::EffectInstance<MemoryEffects::Effect>> &e) {
            ConcreteOp(op).getEffects(e);
          }};
      return &c;
    }
  };
};

// True when the operation reports its effects and has none. Operations that report nothing
// have unknown effects.
bool isMemoryEffectFree(Operation *op);

namespace Speculation {
enum class Speculatability { NotSpeculatable, Speculatable, RecursivelySpeculatable };
}

struct ConditionallySpeculatableConcept {
  Speculation::Speculatability (*getSpeculatability)(Operation *);
};

class ConditionallySpeculatable
    : public OpInterface<ConditionallySpeculatable, ConditionallySpeculatableConcept> {
public:
  using OpInterface::OpInterface;
  Speculation::Speculatability getSpeculatability() {
    return getImpl()->getSpeculatability(getOperation());
  }

  template <typename ConcreteOp>
  class Trait : public OpTrait::TraitBase<ConcreteOp, ConditionallySpeculatable::Trait> {
  public:
    using InterfaceT = ConditionallySpeculatable;
    static const ConditionallySpeculatableConcept *getConcept() {
      static const ConditionallySpeculatableConcept c{
          [](Operation *op) { return ConcreteOp(op).getSpeculatability(); }};
      return &c;
    }
  };
};

namespace OpTrait {
// The operation may always be speculated.
template <typename ConcreteType>
class AlwaysSpeculatableImplTrait : public TraitBase<ConcreteType, AlwaysSpeculatableImplTrait> {
public:
  Speculation::Speculatability getSpeculatability() {
    return Speculation::Speculatability::Speculatable;
  }
};
} // namespace OpTrait

// Speculatable and free of memory effects.
bool isPure(Operation *op);

} // namespace vyra

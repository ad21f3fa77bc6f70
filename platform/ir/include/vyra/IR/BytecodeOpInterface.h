// The bytecode services dialect code calls, and the interface through which operations encode
// their properties.
#pragma once

#include "vyra/IR/OpDefinition.h"
#include "zelk/TypeName.h"

namespace vyra {

class DialectBytecodeReader {
public:
  virtual ~DialectBytecodeReader();
  virtual VYRAContext *getContext() const = 0;
  // An error at the current position of the read.
  virtual InFlightDiagnostic emitError(zelk::StringRef message = {}) const = 0;

  virtual zelk::LogicalResult readAttribute(Attribute &result) = 0;
  // An absent attribute reads as success with `result` left null.
  virtual zelk::LogicalResult readOptionalAttribute(Attribute &result) = 0;
  virtual zelk::LogicalResult readType(Type &result) = 0;
  virtual zelk::LogicalResult readVarInt(uint64_t &result) = 0;
  virtual zelk::LogicalResult readSignedVarInt(int64_t &result) = 0;
  // The string points into the buffer being read and lives as long as it.
  virtual zelk::LogicalResult readString(zelk::StringRef &result) = 0;
  virtual zelk::LogicalResult readAPIntWithKnownWidth(unsigned width, zelk::APInt &result) = 0;

  // Reads an attribute of kind T. Another kind stores null and reports
  // "expected QUALIFIED-NAME, but got: ATTR".
  template <typename T> zelk::LogicalResult readAttribute(T &result) {
    Attribute attr;
    if (failed(readAttribute(attr)))
      return zelk::failure();
    return checkKind(attr, result);
  }
  template <typename T> zelk::LogicalResult readOptionalAttribute(T &result) {
    Attribute attr;
    if (failed(readOptionalAttribute(attr)))
      return zelk::failure();
    if (!attr)
      return zelk::success();
    return checkKind(attr, result);
  }
  template <typename T> zelk::LogicalResult readType(T &result) {
    Type type;
    if (failed(readType(type)))
      return zelk::failure();
    result = dyn_cast<T>(type);
    if (!result)
      return emitError() << "expected " << zelk::getTypeName<T>() << ", but got: " << type;
    return zelk::success();
  }

private:
  template <typename T> zelk::LogicalResult checkKind(Attribute attr, T &result) {
    if constexpr (std::is_same_v<T, Attribute>) {
      result = attr;
      return zelk::success();
    } else {
      result = dyn_cast<T>(attr);
      if (!result)
        return emitError() << "expected " << zelk::getTypeName<T>() << ", but got: " << attr;
      return zelk::success();
    }
  }
};

class DialectBytecodeWriter {
public:
  virtual ~DialectBytecodeWriter();
  // Writing a null attribute fails the whole write (reported once, naming the operation).
  virtual void writeAttribute(Attribute attr) = 0;
  // A null attribute is written as absent.
  virtual void writeOptionalAttribute(Attribute attr) = 0;
  virtual void writeType(Type type) = 0;
  virtual void writeVarInt(uint64_t value) = 0;
  virtual void writeSignedVarInt(int64_t value) = 0;
  virtual void writeOwnedString(zelk::StringRef s) = 0;
  virtual void writeAPIntWithKnownWidth(const zelk::APInt &value) = 0;
};

struct BytecodeOpInterfaceConcept {
  zelk::LogicalResult (*readProperties)(DialectBytecodeReader &, OperationState &);
  void (*writeProperties)(Operation *, DialectBytecodeWriter &);
  // Null, or makes an all-absent record in `storage` (the class's properties size, 16-byte
  // aligned) and reads the properties into it, without an OperationState: for classes with
  // `readPropertiesRecord(reader, Properties &)`. The record is made even when the read fails.
  zelk::LogicalResult (*readPropertiesRecord)(DialectBytecodeReader &, OpaqueProperties storage);
};

class BytecodeOpInterface : public OpInterface<BytecodeOpInterface, BytecodeOpInterfaceConcept> {
public:
  using OpInterface::OpInterface;
  void writeProperties(DialectBytecodeWriter &writer) {
    getImpl()->writeProperties(getOperation(), writer);
  }

  template <typename ConcreteOp>
  class Trait : public OpTrait::TraitBase<ConcreteOp, BytecodeOpInterface::Trait> {
  public:
    using InterfaceT = BytecodeOpInterface;
    static const BytecodeOpInterfaceConcept *getConcept() {
      static const BytecodeOpInterfaceConcept c{
          [](DialectBytecodeReader &r, OperationState &s) {
            return ConcreteOp::readProperties(r, s);
          },
          [](Operation *op, DialectBytecodeWriter &w) { ConcreteOp(op).writeProperties(w); },
          recordReader()};
      return &c;
    }

  private:
    using RecordReader = zelk::LogicalResult (*)(DialectBytecodeReader &, OpaqueProperties);
    static RecordReader recordReader() {
      if constexpr (requires(DialectBytecodeReader & r, typename ConcreteOp::Properties & p) {
                      ConcreteOp::readPropertiesRecord(r, p);
                    })
        return [](DialectBytecodeReader &r, OpaqueProperties storage) {
          using Props = typename ConcreteOp::Properties;
          return ConcreteOp::readPropertiesRecord(r, *new (storage.get()) Props());
        };
      else
        return nullptr;
    }
  };
};

} // namespace vyra

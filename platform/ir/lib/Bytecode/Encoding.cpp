#include "Encoding.h"

#include "vyra/IR/Bytecode.h"
#include "vyra/IR/BytecodeOpInterface.h"

namespace vyra {

DialectBytecodeReader::~DialectBytecodeReader() = default;
DialectBytecodeWriter::~DialectBytecodeWriter() = default;

bool isBytecode(zelk::StringRef buffer) { return buffer.starts_with(kBytecodeMagic); }

namespace bytecode {

void ByteWriter::writeAPInt(const zelk::APInt &value) {
  if (value.getBitWidth() <= 64) {
    writeSignedVarInt(value.getSExtValue());
    return;
  }
  for (unsigned i = 0, e = value.getNumWords(); i < e; ++i)
    writeVarInt(value.getWord(i));
}

} // namespace bytecode
} // namespace vyra

#include "Encoding.h"

#include "vyra/IR/Bytecode.h"
#include "vyra/IR/BytecodeOpInterface.h"

namespace vyra {

DialectBytecodeReader::~DialectBytecodeReader() = default;
DialectBytecodeWriter::~DialectBytecodeWriter() = default;

bool isBytecode(zelk::StringRef buffer) { return buffer.starts_with(kBytecodeMagic); }

namespace bytecode {

uint64_t ByteWriter::writeAPInt(const zelk::APInt &value) {
  size_t start = out_.size();
  if (value.getBitWidth() <= 64) {
    writeSignedVarInt(value.getSExtValue());
    return out_.size() - start;
  }
  // The held words, then the words of the width that repeat the last one's sign (all alike but
  // the top one, which is cut to the width).
  unsigned held = static_cast<unsigned>(value.significantWords().size());
  unsigned numWords = value.getNumWords();
  for (unsigned i = 0; i < held; ++i)
    writeVarInt(value.getWord(i));
  if (held + 1 < numWords) {
    std::string fill;
    ByteWriter(fill).writeVarInt(value.getWord(held));
    for (unsigned i = held; i + 1 < numWords; ++i)
      out_.append(fill);
  }
  if (held < numWords)
    writeVarInt(value.getWord(numWords - 1));
  return out_.size() - start;
}

} // namespace bytecode
} // namespace vyra

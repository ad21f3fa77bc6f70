#include "Encoding.h"

#include "vyra/IR/Bytecode.h"
#include "vyra/IR/BytecodeOpInterface.h"

namespace vyra {

DialectBytecodeReader::~DialectBytecodeReader() = default;
DialectBytecodeWriter::~DialectBytecodeWriter() = default;

bool isBytecode(zelk::StringRef buffer) { return buffer.starts_with(kBytecodeMagic); }

namespace bytecode {

static uint64_t sizeOfVarInt(uint64_t v) {
  return v ? (64 - static_cast<unsigned>(__builtin_clzll(v)) + 6) / 7 : 1;
}

void ByteWriter::writeAPInt(const zelk::APInt &value) {
  if (value.getBitWidth() <= 64) {
    writeSignedVarInt(value.getSExtValue());
    return;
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
}

uint64_t ByteWriter::sizeOfAPInt(const zelk::APInt &value) {
  if (value.getBitWidth() <= 64)
    return sizeOfVarInt(zigzagEncode(value.getSExtValue()));
  unsigned held = static_cast<unsigned>(value.significantWords().size());
  unsigned numWords = value.getNumWords();
  uint64_t size = 0;
  for (unsigned i = 0; i < held; ++i)
    size += sizeOfVarInt(value.getWord(i));
  if (held == numWords)
    return size;
  return size + uint64_t(numWords - held - 1) * sizeOfVarInt(value.getWord(held)) +
         sizeOfVarInt(value.getWord(numWords - 1));
}

} // namespace bytecode
} // namespace vyra

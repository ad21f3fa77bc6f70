// The value getters of 1-bit flags given an integer wider than 64 bits: a flag is set when its
// value is not zero, whatever word holds the set bit; the WMMA operand selection and reuse
// flags read only the low word.
#include "dialect/OpTestSupport.h"

#include "korax/DotOps.h"
#include "korax/Fp8ConversionsOps.h"
#include "korax/SparseWmmaOps.h"
#include "korax/WmmaFloatOps.h"

namespace korax_test {
namespace {

struct FlagCase {
  zelk::StringRef opName;
  const char *attr;
  unsigned numOperands;
  GenericCreate create;
  bool (*get)(Operation *);          // the operation's getter
  bool (*getOfAdaptor)(Operation *); // the same on the adaptor's copy of the record
  bool readsLowWord;
};

template <typename OpT, auto Get, auto AdaptorGet>
FlagCase flag(const char *attr, unsigned numOperands, bool readsLowWord = false) {
  return {OpT::getOperationName(),
          attr,
          numOperands,
          &createGeneric<OpT>,
          [](Operation *op) { return (cast<OpT>(op).*Get)(); },
          [](Operation *op) {
            typename OpT::Adaptor adaptor(cast<OpT>(op));
            return (adaptor.*AdaptorGet)();
          },
          readsLowWord};
}

const FlagCase kFlags[] = {
    flag<sdot4, &sdot4::getClamp, &sdot4Adaptor::getClamp>("clamp", 3),
    flag<sudot4, &sudot4::getSignA, &sudot4Adaptor::getSignA>("signA", 3),
    flag<sudot4, &sudot4::getSignB, &sudot4Adaptor::getSignB>("signB", 3),
    flag<sudot8, &sudot8::getClamp, &sudot8Adaptor::getClamp>("clamp", 3),
    flag<CvtPkF32Fp8Op, &CvtPkF32Fp8Op::getWordSel, &CvtPkF32Fp8OpAdaptor::getWordSel>("wordSel",
                                                                                       1),
    flag<CvtPkBf8F32Op, &CvtPkBf8F32Op::getWordSel, &CvtPkBf8F32OpAdaptor::getWordSel>("wordSel",
                                                                                       3),
    flag<swmmac_i32_16x16x32_iu8, &swmmac_i32_16x16x32_iu8::getClamp,
         &swmmac_i32_16x16x32_iu8Adaptor::getClamp>("clamp", 4),
    flag<wmma_f16_16x16x16_f16, &wmma_f16_16x16x16_f16::getOpsel,
         &wmma_f16_16x16x16_f16Adaptor::getOpsel>("opsel", 3, true),
    flag<wmma_bf16_16x16x32_bf16, &wmma_bf16_16x16x32_bf16::getReuseA,
         &wmma_bf16_16x16x32_bf16Adaptor::getReuseA>("reuseA", 3, true),
    flag<wmma_bf16_16x16x32_bf16, &wmma_bf16_16x16x32_bf16::getReuseB,
         &wmma_bf16_16x16x32_bf16Adaptor::getReuseB>("reuseB", 3, true),
};

class FlagGettersTest : public OpTest {
protected:
  // An i128 attribute of the words `low` and `high`.
  IntegerAttr wide(uint64_t low, uint64_t high) {
    uint64_t words[] = {low, high};
    return IntegerAttr::get(i(128), zelk::APInt(128, zelk::ArrayRef<uint64_t>(words)));
  }
};

TEST_F(FlagGettersTest, WideValuesReadWholeOrByTheLowWord) {
  Value v = value(i(32));
  std::vector<Value> operands(4, v);
  struct Value128 {
    uint64_t low, high;
    bool set, setByLowWord;
  };
  const Value128 values[] = {
      {0, 1, true, false}, // 2^64
      {1, 1, true, true},
      {0, 0, false, false},
      {0, uint64_t(1) << 63, true, false}, // the top bit only
  };
  for (const FlagCase &c : kFlags)
    for (const Value128 &w : values) {
      SCOPED_TRACE(c.opName.str() + " " + c.attr + " high " + std::to_string(w.high) + " low " +
                   std::to_string(w.low));
      NamedAttribute attr = named(c.attr, wide(w.low, w.high));
      Operation *op =
          c.create(builder, loc(), TypeRange{i(32)},
                   ValueRange(zelk::ArrayRef<Value>(operands).take_front(c.numOperands)),
                   zelk::ArrayRef<NamedAttribute>(attr));
      bool expected = c.readsLowWord ? w.setByLowWord : w.set;
      EXPECT_EQ(c.get(op), expected);
      EXPECT_EQ(c.getOfAdaptor(op), expected);
    }
}

} // namespace
} // namespace korax_test

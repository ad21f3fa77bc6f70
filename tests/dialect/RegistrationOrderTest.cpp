// The dialect's registration list: exactly its operation classes (kClassCount), the nine math
// classes first in the order the dialect lists them, then every other class in ASCII order of its
// class name. The expected list is written out here; the test checks its order itself.
#include "dialect/OpTestSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "korax/BuffersOps.h"
#include "korax/CrossLaneOps.h"
#include "korax/DotOps.h"
#include "korax/Fp8ConversionsOps.h"
#include "korax/IdentifiersOps.h"
#include "korax/LdsTransfersOps.h"
#include "korax/MathOps.h"
#include "korax/Mfma16x16Ops.h"
#include "korax/Mfma32x32Ops.h"
#include "korax/MfmaF64I32Ops.h"
#include "korax/NamedBarriersOps.h"
#include "korax/ScaledConversionsOps.h"
#include "korax/SparseMfmaOps.h"
#include "korax/SparseWmmaOps.h"
#include "korax/SrConversionsOps.h"
#include "korax/TransposeLoadsOps.h"
#include "korax/WaitsOps.h"
#include "korax/WmmaFloatOps.h"
#include "korax/WmmaIntOps.h"

namespace korax_test {
namespace {

// clang-format off
#define KORAX_MATH_CLASSES(X) \
  X(KORAXCos) X(KORAXExp) X(KORAXExp2) X(KORAXLog) X(KORAXRcp) X(KORAXRsq) X(KORAXSin) \
  X(KORAXSqrt) X(KORAXTanh)

// This list, like the one above, is an X-macro: it names the classes once, and the macro passed as
// X decides what each name becomes. Two uses follow, a string for the name arrays and a TypeID for
// the expected registration order, so names and IDs cannot drift apart. A new class goes in at its
// ASCII place. Capitals sort before '_' and '_' before small letters, so WavefrontSizeOp comes
// before dot4_f32_bf8_bf8. Digits sort before all of these, so wmma_scale16_f32_16x16x128_f8f6f4
// comes before wmma_scale_f32_16x16x128_f8f6f4. Each line but the last needs its trailing
// backslash, or the list ends early.
#define KORAX_OTHER_CLASSES(X) \
  X(AsyncmarkOp) X(BallotOp) X(BarrierInitOp) X(BarrierJoinOp) X(BarrierLeaveOp) X(BarrierOp) \
  X(BarrierSignalIsfirstOp) X(BarrierSignalOp) X(BarrierSignalVarOp) X(BarrierWaitOp) \
  X(BlockIdXOp) X(BlockIdYOp) X(BlockIdZOp) X(ClusterIdXOp) X(ClusterIdYOp) X(ClusterIdZOp) \
  X(ClusterLoadAsyncToLDSB128Op) X(ClusterLoadAsyncToLDSB32Op) X(ClusterLoadAsyncToLDSB64Op) \
  X(ClusterLoadAsyncToLDSB8Op) X(ClusterWorkgroupIdXOp) X(ClusterWorkgroupIdYOp) \
  X(ClusterWorkgroupIdZOp) X(CvtF32Bf8Op) X(CvtF32Fp8Op) X(CvtPkBf8F32Op) X(CvtPkF32Bf8Op) \
  X(CvtPkF32Fp8Op) X(CvtPkFp8F32Op) X(CvtPkRtz) X(CvtPkScalePk16Bf16Bf6Op) \
  X(CvtPkScalePk16Bf16Fp6Op) X(CvtPkScalePk16F16Bf6Op) X(CvtPkScalePk16F16Fp6Op) \
  X(CvtPkScalePk16F32Bf6Op) X(CvtPkScalePk16F32Fp6Op) X(CvtPkScalePk8Bf16Bf8Op) \
  X(CvtPkScalePk8Bf16Fp4Op) X(CvtPkScalePk8Bf16Fp8Op) X(CvtPkScalePk8F16Bf8Op) \
  X(CvtPkScalePk8F16Fp4Op) X(CvtPkScalePk8F16Fp8Op) X(CvtPkScalePk8F32Bf8Op) \
  X(CvtPkScalePk8F32Fp4Op) X(CvtPkScalePk8F32Fp8Op) X(CvtScaleF322xPk16Bf6F32Op) \
  X(CvtScaleF322xPk16Fp6F32Op) X(CvtScaleF32F16Bf8Op) X(CvtScaleF32F16Fp8Op) \
  X(CvtScaleF32F32Bf8Op) X(CvtScaleF32F32Fp8Op) X(CvtScaleF32Pk16Bf6Bf16Op) \
  X(CvtScaleF32Pk16Bf6F16Op) X(CvtScaleF32Pk16Bf6F32Op) X(CvtScaleF32Pk16Fp6Bf16Op) \
  X(CvtScaleF32Pk16Fp6F16Op) X(CvtScaleF32Pk16Fp6F32Op) X(CvtScaleF32Pk32Bf16Bf6Op) \
  X(CvtScaleF32Pk32Bf16Fp6Op) X(CvtScaleF32Pk32Bf6Bf16Op) X(CvtScaleF32Pk32Bf6F16Op) \
  X(CvtScaleF32Pk32F16Bf6Op) X(CvtScaleF32Pk32F16Fp6Op) X(CvtScaleF32Pk32F32Bf6Op) \
  X(CvtScaleF32Pk32F32Fp6Op) X(CvtScaleF32Pk32Fp6Bf16Op) X(CvtScaleF32Pk32Fp6F16Op) \
  X(CvtScaleF32Pk8Bf8Bf16Op) X(CvtScaleF32Pk8Bf8F16Op) X(CvtScaleF32Pk8Bf8F32Op) \
  X(CvtScaleF32Pk8Fp4Bf16Op) X(CvtScaleF32Pk8Fp4F16Op) X(CvtScaleF32Pk8Fp4F32Op) \
  X(CvtScaleF32Pk8Fp8Bf16Op) X(CvtScaleF32Pk8Fp8F16Op) X(CvtScaleF32Pk8Fp8F32Op) \
  X(CvtScaleF32PkBf16Bf8Op) X(CvtScaleF32PkBf16Fp4Op) X(CvtScaleF32PkBf16Fp8Op) \
  X(CvtScaleF32PkBf8Bf16Op) X(CvtScaleF32PkBf8F16Op) X(CvtScaleF32PkBf8F32Op) \
  X(CvtScaleF32PkF16Bf8Op) X(CvtScaleF32PkF16Fp4Op) X(CvtScaleF32PkF16Fp8Op) \
  X(CvtScaleF32PkF32Bf8Op) X(CvtScaleF32PkF32Fp4Op) X(CvtScaleF32PkF32Fp8Op) \
  X(CvtScaleF32PkFp4Bf16Op) X(CvtScaleF32PkFp4F16Op) X(CvtScaleF32PkFp4F32Op) \
  X(CvtScaleF32PkFp8Bf16Op) X(CvtScaleF32PkFp8F16Op) X(CvtScaleF32PkFp8F32Op) \
  X(CvtScaleF32SrBf8BF16Op) X(CvtScaleF32SrBf8F16Op) X(CvtScaleF32SrBf8F32Op) \
  X(CvtScaleF32SrFp8BF16Op) X(CvtScaleF32SrFp8F16Op) X(CvtScaleF32SrFp8F32Op) \
  X(CvtScaleF32SrPk16Bf6Bf16Op) X(CvtScaleF32SrPk16Bf6F16Op) X(CvtScaleF32SrPk16Bf6F32Op) \
  X(CvtScaleF32SrPk16Fp6Bf16Op) X(CvtScaleF32SrPk16Fp6F16Op) X(CvtScaleF32SrPk16Fp6F32Op) \
  X(CvtScaleF32SrPk32Bf6Bf16Op) X(CvtScaleF32SrPk32Bf6F16Op) X(CvtScaleF32SrPk32Bf6F32Op) \
  X(CvtScaleF32SrPk32Fp6Bf16Op) X(CvtScaleF32SrPk32Fp6F16Op) X(CvtScaleF32SrPk32Fp6F32Op) \
  X(CvtScaleF32SrPk8Bf8Bf16Op) X(CvtScaleF32SrPk8Bf8F16Op) X(CvtScaleF32SrPk8Bf8F32Op) \
  X(CvtScaleF32SrPk8Fp4Bf16Op) X(CvtScaleF32SrPk8Fp4F16Op) X(CvtScaleF32SrPk8Fp4F32Op) \
  X(CvtScaleF32SrPk8Fp8Bf16Op) X(CvtScaleF32SrPk8Fp8F16Op) X(CvtScaleF32SrPk8Fp8F32Op) \
  X(CvtScaleF32SrPkFp4Bf16Op) X(CvtScaleF32SrPkFp4F16Op) X(CvtScaleF32SrPkFp4F32Op) \
  X(CvtSrBf8F32Op) X(CvtSrFp8F32Op) X(DPPUpdateOp) X(DsAtomicAsyncBarrierArriveOp) \
  X(DsAtomicBarrierArriveRtnOp) X(DsBpermuteOp) X(DsLoadTr16_B128) X(DsLoadTr4_B64) \
  X(DsLoadTr6_B96) X(DsLoadTr8_B64) X(DsSwizzleOp) X(FMed3Op) X(FlatPrefetchOp) \
  X(GetBarrierStateOp) X(GetNamedBarrierStateOp) X(GlobalLoadAsyncLDSOp) \
  X(GlobalLoadAsyncToLDSB128Op) X(GlobalLoadAsyncToLDSB32Op) X(GlobalLoadAsyncToLDSB64Op) \
  X(GlobalLoadAsyncToLDSB8Op) X(GlobalLoadLDSOp) X(GlobalLoadTr4_B64) X(GlobalLoadTr6_B96) \
  X(GlobalLoadTr8_B128) X(GlobalLoadTr8_B64) X(GlobalPrefetchOp) X(GlobalStoreAsyncFromLDSB128Op) \
  X(GlobalStoreAsyncFromLDSB32Op) X(GlobalStoreAsyncFromLDSB64Op) X(GlobalStoreAsyncFromLDSB8Op) \
  X(IglpOpt) X(LoadAsyncToLDSOp) X(LoadToLDSOp) X(MakeBufferRsrcOp) X(MbcntHiOp) X(MbcntLoOp) \
  X(Permlane16SwapOp) X(Permlane16VarOp) X(Permlane32SwapOp) X(PermlaneX16Op) X(PermlaneX16VarOp) \
  X(RawBufferAtomicCmpSwap) X(RawBufferAtomicFAddOp) X(RawBufferAtomicFMaxOp) \
  X(RawBufferAtomicSMaxOp) X(RawBufferAtomicUMinOp) X(RawBufferLoadOp) X(RawBufferStoreOp) \
  X(RawPtrBufferAtomicCmpSwap) X(RawPtrBufferAtomicFaddOp) X(RawPtrBufferAtomicFmaxOp) \
  X(RawPtrBufferAtomicSmaxOp) X(RawPtrBufferAtomicUminOp) X(RawPtrBufferLoadAsyncLdsOp) \
  X(RawPtrBufferLoadLdsOp) X(RawPtrBufferLoadOp) X(RawPtrBufferStoreOp) X(ReadfirstlaneOp) \
  X(ReadlaneOp) X(SBarrierOp) X(SNopOp) X(SSleepOp) X(SWaitcntOp) X(SchedBarrier) \
  X(SchedGroupBarrier) X(SetPrioOp) X(TensorLoadToLDSOp) X(TensorStoreFromLDSOp) X(ThreadIdXOp) \
  X(ThreadIdYOp) X(ThreadIdZOp) X(WaitAsynccntOp) X(WaitAsyncmarkOp) X(WaitDscntOp) \
  X(WaitExpcntOp) X(WaitLoadcntOp) X(WaitStorecntOp) X(WaitTensorcntOp) X(WakeupBarrierOp) \
  X(WaveBarrierOp) X(WaveId) X(WavefrontSizeOp) X(dot4_f32_bf8_bf8) X(dot4_f32_bf8_fp8) \
  X(dot4_f32_fp8_bf8) X(dot4_f32_fp8_fp8) X(ds_read_tr16_b64) X(ds_read_tr4_b64) \
  X(ds_read_tr6_b96) X(ds_read_tr8_b64) X(fdot2) X(fdot2_bf16_bf16) X(fdot2_f16_f16) \
  X(fdot2_f32_bf16) X(mfma_f32_16x16x16bf16_1k) X(mfma_f32_16x16x16f16) X(mfma_f32_16x16x1f32) \
  X(mfma_f32_16x16x2bf16) X(mfma_f32_16x16x32_bf16) X(mfma_f32_16x16x32_bf8_bf8) \
  X(mfma_f32_16x16x32_bf8_fp8) X(mfma_f32_16x16x32_f16) X(mfma_f32_16x16x32_fp8_bf8) \
  X(mfma_f32_16x16x32_fp8_fp8) X(mfma_f32_16x16x4bf16_1k) X(mfma_f32_16x16x4f16) \
  X(mfma_f32_16x16x4f32) X(mfma_f32_16x16x8_xf32) X(mfma_f32_16x16x8bf16) \
  X(mfma_f32_32x32x16_bf16) X(mfma_f32_32x32x16_bf8_bf8) X(mfma_f32_32x32x16_bf8_fp8) \
  X(mfma_f32_32x32x16_f16) X(mfma_f32_32x32x16_fp8_bf8) X(mfma_f32_32x32x16_fp8_fp8) \
  X(mfma_f32_32x32x1f32) X(mfma_f32_32x32x2bf16) X(mfma_f32_32x32x2f32) X(mfma_f32_32x32x4_xf32) \
  X(mfma_f32_32x32x4bf16) X(mfma_f32_32x32x4bf16_1k) X(mfma_f32_32x32x4f16) \
  X(mfma_f32_32x32x8bf16_1k) X(mfma_f32_32x32x8f16) X(mfma_f32_4x4x1f32) X(mfma_f32_4x4x2bf16) \
  X(mfma_f32_4x4x4bf16_1k) X(mfma_f32_4x4x4f16) X(mfma_f64_16x16x4f64) X(mfma_f64_4x4x4f64) \
  X(mfma_i32_16x16x16i8) X(mfma_i32_16x16x32_i8) X(mfma_i32_16x16x4i8) X(mfma_i32_16x16x64_i8) \
  X(mfma_i32_32x32x16_i8) X(mfma_i32_32x32x32_i8) X(mfma_i32_32x32x4i8) X(mfma_i32_32x32x8i8) \
  X(mfma_i32_4x4x4i8) X(mfma_scale_f32_16x16x128_f8f6f4) X(mfma_scale_f32_32x32x64_f8f6f4) \
  X(sdot2) X(sdot4) X(sdot8) X(smfmac_f32_16x16x128_bf8_bf8) X(smfmac_f32_16x16x128_bf8_fp8) \
  X(smfmac_f32_16x16x128_fp8_bf8) X(smfmac_f32_16x16x128_fp8_fp8) X(smfmac_f32_16x16x32_bf16) \
  X(smfmac_f32_16x16x32_f16) X(smfmac_f32_16x16x64_bf16) X(smfmac_f32_16x16x64_bf8_bf8) \
  X(smfmac_f32_16x16x64_bf8_fp8) X(smfmac_f32_16x16x64_f16) X(smfmac_f32_16x16x64_fp8_bf8) \
  X(smfmac_f32_16x16x64_fp8_fp8) X(smfmac_f32_32x32x16_bf16) X(smfmac_f32_32x32x16_f16) \
  X(smfmac_f32_32x32x32_bf16) X(smfmac_f32_32x32x32_bf8_bf8) X(smfmac_f32_32x32x32_bf8_fp8) \
  X(smfmac_f32_32x32x32_f16) X(smfmac_f32_32x32x32_fp8_bf8) X(smfmac_f32_32x32x32_fp8_fp8) \
  X(smfmac_f32_32x32x64_bf8_bf8) X(smfmac_f32_32x32x64_bf8_fp8) X(smfmac_f32_32x32x64_fp8_bf8) \
  X(smfmac_f32_32x32x64_fp8_fp8) X(smfmac_i32_16x16x128_i8) X(smfmac_i32_16x16x64_i8) \
  X(smfmac_i32_32x32x32_i8) X(smfmac_i32_32x32x64_i8) X(sudot4) X(sudot8) \
  X(swmmac_bf16_16x16x32_bf16) X(swmmac_bf16_16x16x64_bf16) X(swmmac_bf16f32_16x16x64_bf16) \
  X(swmmac_f16_16x16x128_bf8_bf8) X(swmmac_f16_16x16x128_bf8_fp8) X(swmmac_f16_16x16x128_fp8_bf8) \
  X(swmmac_f16_16x16x128_fp8_fp8) X(swmmac_f16_16x16x32_f16) X(swmmac_f16_16x16x64_f16) \
  X(swmmac_f32_16x16x128_bf8_bf8) X(swmmac_f32_16x16x128_bf8_fp8) X(swmmac_f32_16x16x128_fp8_bf8) \
  X(swmmac_f32_16x16x128_fp8_fp8) X(swmmac_f32_16x16x32_bf16) X(swmmac_f32_16x16x32_bf8_bf8) \
  X(swmmac_f32_16x16x32_bf8_fp8) X(swmmac_f32_16x16x32_f16) X(swmmac_f32_16x16x32_fp8_bf8) \
  X(swmmac_f32_16x16x32_fp8_fp8) X(swmmac_f32_16x16x64_bf16) X(swmmac_f32_16x16x64_f16) \
  X(swmmac_i32_16x16x128_iu8) X(swmmac_i32_16x16x32_iu4) X(swmmac_i32_16x16x32_iu8) \
  X(swmmac_i32_16x16x64_iu4) X(udot2) X(udot4) X(udot8) X(wmma_bf16_16x16x16_bf16) \
  X(wmma_bf16_16x16x32_bf16) X(wmma_bf16f32_16x16x32_bf16) X(wmma_f16_16x16x128_bf8_bf8) \
  X(wmma_f16_16x16x128_bf8_fp8) X(wmma_f16_16x16x128_fp8_bf8) X(wmma_f16_16x16x128_fp8_fp8) \
  X(wmma_f16_16x16x16_f16) X(wmma_f16_16x16x32_f16) X(wmma_f16_16x16x64_bf8_bf8) \
  X(wmma_f16_16x16x64_bf8_fp8) X(wmma_f16_16x16x64_fp8_bf8) X(wmma_f16_16x16x64_fp8_fp8) \
  X(wmma_f32_16x16x128_bf8_bf8) X(wmma_f32_16x16x128_bf8_fp8) X(wmma_f32_16x16x128_fp8_bf8) \
  X(wmma_f32_16x16x128_fp8_fp8) X(wmma_f32_16x16x16_bf16) X(wmma_f32_16x16x16_bf8_bf8) \
  X(wmma_f32_16x16x16_bf8_fp8) X(wmma_f32_16x16x16_f16) X(wmma_f32_16x16x16_fp8_bf8) \
  X(wmma_f32_16x16x16_fp8_fp8) X(wmma_f32_16x16x32_bf16) X(wmma_f32_16x16x32_f16) \
  X(wmma_f32_16x16x4_f32) X(wmma_f32_16x16x64_bf8_bf8) X(wmma_f32_16x16x64_bf8_fp8) \
  X(wmma_f32_16x16x64_fp8_bf8) X(wmma_f32_16x16x64_fp8_fp8) X(wmma_i32_16x16x16_iu4) \
  X(wmma_i32_16x16x16_iu8) X(wmma_i32_16x16x32_iu4) X(wmma_i32_16x16x64_iu8) \
  X(wmma_scale16_f32_16x16x128_f8f6f4) X(wmma_scale16_f32_32x16x128_f4) \
  X(wmma_scale_f32_16x16x128_f8f6f4) X(wmma_scale_f32_32x16x128_f4)
// clang-format on

#define KORAX_NAME(C) #C,
// The comma belongs to the expansion, here and in KORAX_NAME, because the lists separate their
// entries by spaces alone. It also lets two lists stand side by side in one initializer, and a
// trailing comma is allowed there. Unlike KORAX_NAME, which turns any spelling into a string, this
// one needs C to be a declared type, so a misspelled class stops the build.
#define KORAX_ID(C) TypeID::get<C>(),
// The math names have an array of their own because they do not follow the ASCII order of the
// whole list. Sorted in with the rest, KORAXCos would fall between IglpOpt and LoadAsyncToLDSOp,
// but the dialect is expected to register it first.
const char *const kMathNames[] = {KORAX_MATH_CLASSES(KORAX_NAME)};
// Its index is the position in the registration list less the nine math names: AsyncmarkOp is
// element 0 here and position 9 there.
const char *const kOtherNames[] = {KORAX_OTHER_CLASSES(KORAX_NAME)};
// How many classes the dialect registers: a family added raises it by its classes.
constexpr size_t kClassCount = 373;
// The listed class at position n of the registration list.
const char *listedName(size_t n) {
  // Positions run through the math names and then on into the others. With nine math names,
  // position 8 gives KORAXTanh and position 9 gives kOtherNames[9 - 9], which is AsyncmarkOp.
  // Nothing checks the upper end, so n must be below the two sizes together. The callers keep to
  // that by taking n from the expected list, which is built from the same two macros in the same
  // order.
  return n < std::size(kMathNames) ? kMathNames[n] : kOtherNames[n - std::size(kMathNames)];
}

// This test looks at the written list alone and needs no context or dialect, hence TEST and not
// TEST_F. When it fails the mistake is in the lists or in kClassCount, whatever the dialect
// registers.
TEST(RegistrationOrder, ExpectedListIsMathThenAsciiOrder) {
  // The total is written by hand, so a name dropped from a list by accident shows up here. With
  // nine math names the other list has to hold 373 - 9 = 364.
  EXPECT_EQ(std::size(kMathNames) + std::size(kOtherNames), kClassCount);
  // Copied into strings so that the comparison below goes by text. Comparing the const char
  // pointers themselves would compare addresses.
  std::vector<std::string> math(std::begin(kMathNames), std::end(kMathNames));
  // The math order is spelled out a second time because the neighbour check below does not cover
  // this list, so a change to the macro has to be made here as well. The parentheses around the
  // vector keep the commas inside its braces from being read as further arguments of the macro.
  EXPECT_EQ(math,
            (std::vector<std::string>{"KORAXCos", "KORAXExp", "KORAXExp2", "KORAXLog", "KORAXRcp",
                                      "KORAXRsq", "KORAXSin", "KORAXSqrt", "KORAXTanh"}));
  // Comparing each name with the one before it is enough to prove the whole list sorted. The
  // result has to be strictly below 0, so a name listed twice in a row fails too, since strcmp
  // gives 0 for it. The loop starts at 1 because element 0 has no predecessor and n - 1 would wrap
  // around. A name that is a prefix of the next one sorts first, as with mfma_f32_32x32x4bf16 and
  // mfma_f32_32x32x4bf16_1k.
  for (size_t n = 1; n < std::size(kOtherNames); ++n)
    EXPECT_LT(std::strcmp(kOtherNames[n - 1], kOtherNames[n]), 0)
        << kOtherNames[n - 1] << " before " << kOtherNames[n];
}

// The comparison runs in two stages. First the two sets are compared without regard to order, so
// that a class added or forgotten is reported by name. Then, once the sizes agree, the positions
// are compared one by one. Without the first stage, one additional class near the front would
// shift everything after it and bury the cause under hundreds of mismatches.
TEST_F(DialectTest, RegistersEveryClassInOrder) {
  // Math first, then the others: this is the same order that listedName assumes, so expected[n]
  // and listedName(n) speak of the same class.
  std::vector<TypeID> expected = {KORAX_MATH_CLASSES(KORAX_ID) KORAX_OTHER_CLASSES(KORAX_ID)};
  std::vector<TypeID> registered;
  std::vector<std::string> names;
  for (OperationName name : ctx.getRegisteredOperations())
    if (name.getDialect() == dialect) {
      // The ID and the name are pushed together, after the dialect filter has dropped the
      // operations of other dialects in the context. Index n therefore means the same operation in
      // both vectors, which the messages below rely on.
      registered.push_back(name.getTypeID());
      names.push_back(name.getStringRef().str());
    }
  // The classes registered and not listed here (a new family's), and those listed and not
  // registered, by name, before their order.
  std::vector<std::string> extra, missing;
  // A TypeID carries no readable name, so an operation that is not listed is reported by its
  // operation name, the one thing known of it here. The linear search needs nothing but equality
  // of IDs and costs about 373 * 373 comparisons at full size, which is small for a test.
  for (size_t n = 0; n < registered.size(); ++n)
    if (std::find(expected.begin(), expected.end(), registered[n]) == expected.end())
      extra.push_back(names[n]);
  // The opposite direction. A listed class that is not registered has no entry in names, so its
  // class name is taken from the list by position.
  for (size_t n = 0; n < expected.size(); ++n)
    if (std::find(registered.begin(), registered.end(), expected[n]) == registered.end())
      missing.push_back(listedName(n));
  // Comparing with an empty vector, and not asking for empty(), makes a failure print the names
  // themselves.
  EXPECT_EQ(extra, std::vector<std::string>{}) << "registered, not listed here";
  EXPECT_EQ(missing, std::vector<std::string>{}) << "listed here, not registered";
  // The two searches cannot see a repeated entry, because each copy is found in the other vector.
  // The counts here and on the next line can.
  EXPECT_EQ(registered.size(), kClassCount);
  // This has to be an ASSERT: the loop below indexes registered and names by positions of
  // expected, and would read past their end if fewer classes were registered.
  ASSERT_EQ(registered.size(), expected.size());
  // With the counts equal, what is left to find is a wrong position. One class that is out of
  // place also moves those between its right and wrong positions, so the first reported position
  // is the one to look at. The message gives the operation name found there and the class name
  // that belongs there.
  for (size_t n = 0; n < expected.size(); ++n)
    EXPECT_EQ(registered[n], expected[n])
        << "position " << n << ": " << names[n] << " where " << listedName(n) << " belongs";
}

#undef KORAX_ID
#undef KORAX_NAME
#undef KORAX_OTHER_CLASSES
#undef KORAX_MATH_CLASSES

} // namespace
} // namespace korax_test

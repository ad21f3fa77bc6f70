// Case tables of the twelve enumerations and the conversions they share.

#include "korax/KORAXEnums.h"

namespace vyra::KORAX {

namespace {

using K = EnumCaseKind;

template <typename E> constexpr EnumCase row(const char *keyword, E value, EnumCaseKind kind) {
  return {keyword, static_cast<uint32_t>(value), kind};
}

// Each table lists its cases in declaration order: the order of keyword lists in messages and
// of the single-bit tests when a bit set is turned into text.

constexpr EnumCase bufferOOBModeCases[] = {
    row("any", BufferOOBMode::any, K::Value),
    row("relaxed", BufferOOBMode::relaxed, K::Value),
    row("strict", BufferOOBMode::strict, K::Value),
};

constexpr EnumCase mfmaPermBCases[] = {
    row("none", MFMAPermB::none, K::Value),
    row("bcast_first_32", MFMAPermB::bcast_first_32, K::Value),
    row("bcast_second_32", MFMAPermB::bcast_second_32, K::Value),
    row("rotate_16_right", MFMAPermB::rotate_16_right, K::Value),
    row("bcast_first_16", MFMAPermB::bcast_first_16, K::Value),
    row("bcast_second_16", MFMAPermB::bcast_second_16, K::Value),
    row("bcast_third_16", MFMAPermB::bcast_third_16, K::Value),
    row("bcast_fourth_16", MFMAPermB::bcast_fourth_16, K::Value),
};

constexpr EnumCase matrixFormatCases[] = {
    row("fp8_e4m3", MatrixFormat::fp8_e4m3, K::Value),
    row("fp8_e5m2", MatrixFormat::fp8_e5m2, K::Value),
    row("fp6_e2m3", MatrixFormat::fp6_e2m3, K::Value),
    row("fp6_e3m2", MatrixFormat::fp6_e3m2, K::Value),
    row("fp4_e2m1", MatrixFormat::fp4_e2m1, K::Value),
};

constexpr EnumCase wmmaMatrixScaleCases[] = {
    row("row0", WMMAMatrixScale::row0, K::Value),
    row("row1", WMMAMatrixScale::row1, K::Value),
};

constexpr EnumCase wmmaMatrixScaleFormatCases[] = {
    row("e8", WMMAMatrixScaleFormat::e8, K::Value),
    row("e5m3", WMMAMatrixScaleFormat::e5m3, K::Value),
    row("e4m3", WMMAMatrixScaleFormat::e4m3, K::Value),
};

constexpr EnumCase mfmaNegModifierCases[] = {
    row("none", MFMANegModifier::none, K::None),
    row("neg_a", MFMANegModifier::neg_a, K::Bit),
    row("neg_b", MFMANegModifier::neg_b, K::Bit),
    row("neg_c", MFMANegModifier::neg_c, K::Bit),
};

constexpr EnumCase wmmaCModifierCases[] = {
    row("none", WMMACModifier::none, K::None),
    row("neg", WMMACModifier::neg, K::Bit),
    row("abs", WMMACModifier::abs, K::Bit),
    row("neg_abs", WMMACModifier::neg_abs, K::Group),
};

// "all_vmem" and "all_ds" are bits of their own, not groups of the bits beside them.
constexpr EnumCase schedGroupMaskCases[] = {
    row("none", SchedGroupMask::none, K::None),
    row("non_mem_non_sideeffect", SchedGroupMask::non_mem_non_sideeffect, K::Bit),
    row("valu", SchedGroupMask::valu, K::Bit),
    row("salu", SchedGroupMask::salu, K::Bit),
    row("mfma_wmma", SchedGroupMask::mfma_wmma, K::Bit),
    row("all_vmem", SchedGroupMask::all_vmem, K::Bit),
    row("vmem_read", SchedGroupMask::vmem_read, K::Bit),
    row("vmem_write", SchedGroupMask::vmem_write, K::Bit),
    row("all_ds", SchedGroupMask::all_ds, K::Bit),
    row("ds_read", SchedGroupMask::ds_read, K::Bit),
    row("ds_write", SchedGroupMask::ds_write, K::Bit),
    row("transcendental", SchedGroupMask::transcendental, K::Bit),
    row("ldsdma", SchedGroupMask::ldsdma, K::Bit),
    row("all", SchedGroupMask::all, K::Group),
};

// "all" groups glc, slc, dlc and scc, but not swz.
constexpr EnumCase preGfx12CachePolicyCases[] = {
    row("none", PreGfx12CachePolicy::none, K::None),
    row("glc", PreGfx12CachePolicy::glc, K::Bit),
    row("slc", PreGfx12CachePolicy::slc, K::Bit),
    row("dlc", PreGfx12CachePolicy::dlc, K::Bit),
    row("swz", PreGfx12CachePolicy::swz, K::Bit),
    row("scc", PreGfx12CachePolicy::scc, K::Bit),
    row("all", PreGfx12CachePolicy::all, K::Group),
    row("volatile", PreGfx12CachePolicy::volatile_, K::Bit),
};

constexpr EnumCase gfx942CachePolicyCases[] = {
    row("none", Gfx942CachePolicy::none, K::None),
    row("sc0", Gfx942CachePolicy::sc0, K::Bit),
    row("nt", Gfx942CachePolicy::nt, K::Bit),
    row("swz", Gfx942CachePolicy::swz, K::Bit),
    row("sc1", Gfx942CachePolicy::sc1, K::Bit),
    row("volatile", Gfx942CachePolicy::volatile_, K::Bit),
};

// The temporal hints lu to nt_wb are groups, so the low three bits print as one keyword;
// nt_rt is a group although its value is a single bit.
constexpr EnumCase gfx12CachePolicyCases[] = {
    row("none", Gfx12CachePolicy::none, K::None),
    row("nt", Gfx12CachePolicy::nt, K::Bit),
    row("ht", Gfx12CachePolicy::ht, K::Bit),
    row("lu", Gfx12CachePolicy::lu, K::Group),
    row("nt_rt", Gfx12CachePolicy::nt_rt, K::Group),
    row("rt_nt", Gfx12CachePolicy::rt_nt, K::Group),
    row("nt_ht", Gfx12CachePolicy::nt_ht, K::Group),
    row("nt_wb", Gfx12CachePolicy::nt_wb, K::Group),
    row("scope_se", Gfx12CachePolicy::scope_se, K::Bit),
    row("scope_dev", Gfx12CachePolicy::scope_dev, K::Bit),
    row("scope_sys", Gfx12CachePolicy::scope_sys, K::Group),
    row("nv", Gfx12CachePolicy::nv, K::Bit),
    row("swz", Gfx12CachePolicy::swz, K::Bit),
    row("scal", Gfx12CachePolicy::scal, K::Bit),
    row("volatile", Gfx12CachePolicy::volatile_, K::Bit),
};

constexpr EnumCase gfx12AtomicCachePolicyCases[] = {
    row("none", Gfx12AtomicCachePolicy::none, K::None),
    row("return", Gfx12AtomicCachePolicy::return_, K::Bit),
    row("nt", Gfx12AtomicCachePolicy::nt, K::Bit),
    row("cascade", Gfx12AtomicCachePolicy::cascade, K::Bit),
    row("scope_se", Gfx12AtomicCachePolicy::scope_se, K::Bit),
    row("scope_dev", Gfx12AtomicCachePolicy::scope_dev, K::Bit),
    row("scope_sys", Gfx12AtomicCachePolicy::scope_sys, K::Group),
    row("nv", Gfx12AtomicCachePolicy::nv, K::Bit),
    row("volatile", Gfx12AtomicCachePolicy::volatile_, K::Bit),
};

// The valid bits of a bit set are exactly the bits its cases name.
template <size_t N> constexpr uint32_t unionOfCases(const EnumCase (&cases)[N]) {
  uint32_t bits = 0;
  for (const EnumCase &c : cases)
    bits |= c.value;
  return bits;
}
static_assert(unionOfCases(mfmaNegModifierCases) == EnumTraits<MFMANegModifier>::validBits);
static_assert(unionOfCases(wmmaCModifierCases) == EnumTraits<WMMACModifier>::validBits);
static_assert(unionOfCases(schedGroupMaskCases) == EnumTraits<SchedGroupMask>::validBits);
static_assert(unionOfCases(preGfx12CachePolicyCases) == EnumTraits<PreGfx12CachePolicy>::validBits);
static_assert(unionOfCases(gfx942CachePolicyCases) == EnumTraits<Gfx942CachePolicy>::validBits);
static_assert(unionOfCases(gfx12CachePolicyCases) == EnumTraits<Gfx12CachePolicy>::validBits);
static_assert(unionOfCases(gfx12AtomicCachePolicyCases) ==
              EnumTraits<Gfx12AtomicCachePolicy>::validBits);

// The whitespace that pieces of a "|" list may carry around their keyword.
constexpr bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

zelk::StringRef trim(zelk::StringRef text) {
  size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin]))
    ++begin;
  while (end > begin && isBlank(text[end - 1]))
    --end;
  return text.slice(begin, end);
}

// The value of the bit or group case named `keyword`; "none" is not a flag.
std::optional<uint32_t> lookupFlag(zelk::ArrayRef<EnumCase> cases, zelk::StringRef keyword) {
  for (const EnumCase &c : cases)
    if ((c.kind == K::Bit || c.kind == K::Group) && c.keyword == keyword)
      return c.value;
  return std::nullopt;
}

} // namespace

//===----------------------------------------------------------------------===//
// Shared conversions
//===----------------------------------------------------------------------===//

namespace detail {

zelk::StringRef stringifyPlain(zelk::ArrayRef<EnumCase> cases, uint32_t value) {
  for (const EnumCase &c : cases)
    if (c.value == value)
      return c.keyword;
  return "";
}

std::optional<uint32_t> symbolizePlain(zelk::ArrayRef<EnumCase> cases, zelk::StringRef text) {
  for (const EnumCase &c : cases)
    if (c.keyword == text)
      return c.value;
  return std::nullopt;
}

std::optional<uint32_t> symbolizePlain(zelk::ArrayRef<EnumCase> cases, uint32_t value) {
  for (const EnumCase &c : cases)
    if (c.value == value)
      return c.value;
  return std::nullopt;
}

std::string stringifyBitSet(zelk::ArrayRef<EnumCase> cases, uint32_t value) {
  if (value == 0)
    return "none";
  std::string text;
  auto append = [&text](zelk::StringRef keyword) {
    if (!text.empty())
      text += '|';
    text.append(keyword.data(), keyword.size());
  };
  // Groups first, the latest declared first; each clears its bits so that the bit cases inside
  // it are not printed again.
  for (size_t i = cases.size(); i-- > 0;) {
    const EnumCase &c = cases[i];
    if (c.kind == K::Group && (value & c.value) == c.value) {
      append(c.keyword);
      value &= ~c.value;
    }
  }
  for (const EnumCase &c : cases)
    if (c.kind == K::Bit && (value & c.value) != 0)
      append(c.keyword);
  return text;
}

std::optional<uint32_t> symbolizeBitSet(zelk::ArrayRef<EnumCase> cases, zelk::StringRef text) {
  if (text == "none")
    return 0;
  // Every piece between bars counts, empty ones included: "", "a|" and "a||b" fail.
  uint32_t result = 0;
  zelk::StringRef rest = text;
  while (true) {
    auto [piece, tail] = rest.split('|');
    std::optional<uint32_t> flag = lookupFlag(cases, trim(piece));
    if (!flag)
      return std::nullopt;
    result |= *flag;
    if (rest.find('|') == zelk::StringRef::npos)
      return result;
    rest = tail;
  }
}

std::string joinKeywords(zelk::ArrayRef<EnumCase> cases) {
  std::string list;
  for (const EnumCase &c : cases) {
    if (!list.empty())
      list += ", ";
    list.append(c.keyword.data(), c.keyword.size());
  }
  return list;
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Case tables
//===----------------------------------------------------------------------===//

zelk::ArrayRef<EnumCase> EnumTraits<BufferOOBMode>::cases() { return bufferOOBModeCases; }
zelk::ArrayRef<EnumCase> EnumTraits<MFMAPermB>::cases() { return mfmaPermBCases; }
zelk::ArrayRef<EnumCase> EnumTraits<MatrixFormat>::cases() { return matrixFormatCases; }
zelk::ArrayRef<EnumCase> EnumTraits<WMMAMatrixScale>::cases() { return wmmaMatrixScaleCases; }
zelk::ArrayRef<EnumCase> EnumTraits<WMMAMatrixScaleFormat>::cases() {
  return wmmaMatrixScaleFormatCases;
}
zelk::ArrayRef<EnumCase> EnumTraits<MFMANegModifier>::cases() { return mfmaNegModifierCases; }
zelk::ArrayRef<EnumCase> EnumTraits<WMMACModifier>::cases() { return wmmaCModifierCases; }
zelk::ArrayRef<EnumCase> EnumTraits<SchedGroupMask>::cases() { return schedGroupMaskCases; }
zelk::ArrayRef<EnumCase> EnumTraits<PreGfx12CachePolicy>::cases() {
  return preGfx12CachePolicyCases;
}
zelk::ArrayRef<EnumCase> EnumTraits<Gfx942CachePolicy>::cases() { return gfx942CachePolicyCases; }
zelk::ArrayRef<EnumCase> EnumTraits<Gfx12CachePolicy>::cases() { return gfx12CachePolicyCases; }
zelk::ArrayRef<EnumCase> EnumTraits<Gfx12AtomicCachePolicy>::cases() {
  return gfx12AtomicCachePolicyCases;
}

//===----------------------------------------------------------------------===//
// Named conversions
//===----------------------------------------------------------------------===//

zelk::StringRef stringifyBufferOOBMode(BufferOOBMode value) { return stringifyEnum(value); }
std::optional<BufferOOBMode> symbolizeBufferOOBMode(zelk::StringRef text) {
  return symbolizeEnum<BufferOOBMode>(text);
}
std::optional<BufferOOBMode> symbolizeBufferOOBMode(uint32_t value) {
  return symbolizeEnum<BufferOOBMode>(value);
}

zelk::StringRef stringifyMFMAPermB(MFMAPermB value) { return stringifyEnum(value); }
std::optional<MFMAPermB> symbolizeMFMAPermB(zelk::StringRef text) {
  return symbolizeEnum<MFMAPermB>(text);
}
std::optional<MFMAPermB> symbolizeMFMAPermB(uint32_t value) {
  return symbolizeEnum<MFMAPermB>(value);
}

zelk::StringRef stringifyMatrixFormat(MatrixFormat value) { return stringifyEnum(value); }
std::optional<MatrixFormat> symbolizeMatrixFormat(zelk::StringRef text) {
  return symbolizeEnum<MatrixFormat>(text);
}
std::optional<MatrixFormat> symbolizeMatrixFormat(uint32_t value) {
  return symbolizeEnum<MatrixFormat>(value);
}

zelk::StringRef stringifyWMMAMatrixScale(WMMAMatrixScale value) { return stringifyEnum(value); }
std::optional<WMMAMatrixScale> symbolizeWMMAMatrixScale(zelk::StringRef text) {
  return symbolizeEnum<WMMAMatrixScale>(text);
}
std::optional<WMMAMatrixScale> symbolizeWMMAMatrixScale(uint32_t value) {
  return symbolizeEnum<WMMAMatrixScale>(value);
}

zelk::StringRef stringifyWMMAMatrixScaleFormat(WMMAMatrixScaleFormat value) {
  return stringifyEnum(value);
}
std::optional<WMMAMatrixScaleFormat> symbolizeWMMAMatrixScaleFormat(zelk::StringRef text) {
  return symbolizeEnum<WMMAMatrixScaleFormat>(text);
}
std::optional<WMMAMatrixScaleFormat> symbolizeWMMAMatrixScaleFormat(uint32_t value) {
  return symbolizeEnum<WMMAMatrixScaleFormat>(value);
}

std::string stringifyMFMANegModifier(MFMANegModifier value) { return stringifyEnum(value); }
std::optional<MFMANegModifier> symbolizeMFMANegModifier(zelk::StringRef text) {
  return symbolizeEnum<MFMANegModifier>(text);
}
std::optional<MFMANegModifier> symbolizeMFMANegModifier(uint32_t value) {
  return symbolizeEnum<MFMANegModifier>(value);
}

std::string stringifyWMMACModifier(WMMACModifier value) { return stringifyEnum(value); }
std::optional<WMMACModifier> symbolizeWMMACModifier(zelk::StringRef text) {
  return symbolizeEnum<WMMACModifier>(text);
}
std::optional<WMMACModifier> symbolizeWMMACModifier(uint16_t value) {
  return symbolizeEnum<WMMACModifier>(value);
}

std::string stringifySchedGroupMask(SchedGroupMask value) { return stringifyEnum(value); }
std::optional<SchedGroupMask> symbolizeSchedGroupMask(zelk::StringRef text) {
  return symbolizeEnum<SchedGroupMask>(text);
}
std::optional<SchedGroupMask> symbolizeSchedGroupMask(uint32_t value) {
  return symbolizeEnum<SchedGroupMask>(value);
}

std::string stringifyPreGfx12CachePolicy(PreGfx12CachePolicy value) { return stringifyEnum(value); }
std::optional<PreGfx12CachePolicy> symbolizePreGfx12CachePolicy(zelk::StringRef text) {
  return symbolizeEnum<PreGfx12CachePolicy>(text);
}
std::optional<PreGfx12CachePolicy> symbolizePreGfx12CachePolicy(uint32_t value) {
  return symbolizeEnum<PreGfx12CachePolicy>(value);
}

std::string stringifyGfx942CachePolicy(Gfx942CachePolicy value) { return stringifyEnum(value); }
std::optional<Gfx942CachePolicy> symbolizeGfx942CachePolicy(zelk::StringRef text) {
  return symbolizeEnum<Gfx942CachePolicy>(text);
}
std::optional<Gfx942CachePolicy> symbolizeGfx942CachePolicy(uint32_t value) {
  return symbolizeEnum<Gfx942CachePolicy>(value);
}

std::string stringifyGfx12CachePolicy(Gfx12CachePolicy value) { return stringifyEnum(value); }
std::optional<Gfx12CachePolicy> symbolizeGfx12CachePolicy(zelk::StringRef text) {
  return symbolizeEnum<Gfx12CachePolicy>(text);
}
std::optional<Gfx12CachePolicy> symbolizeGfx12CachePolicy(uint32_t value) {
  return symbolizeEnum<Gfx12CachePolicy>(value);
}

std::string stringifyGfx12AtomicCachePolicy(Gfx12AtomicCachePolicy value) {
  return stringifyEnum(value);
}
std::optional<Gfx12AtomicCachePolicy> symbolizeGfx12AtomicCachePolicy(zelk::StringRef text) {
  return symbolizeEnum<Gfx12AtomicCachePolicy>(text);
}
std::optional<Gfx12AtomicCachePolicy> symbolizeGfx12AtomicCachePolicy(uint32_t value) {
  return symbolizeEnum<Gfx12AtomicCachePolicy>(value);
}

} // namespace vyra::KORAX

// The conversions that the enumerations share, and their case tables.

#include "korax/KORAXEnums.h"

namespace vyra::KORAX {

namespace {

using K = EnumCaseKind;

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
// Case tables and named conversions
//===----------------------------------------------------------------------===//

#include "KORAXEnums.cpp.inc"

} // namespace vyra::KORAX

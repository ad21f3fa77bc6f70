// Which text the textual IR writes, and reads back, as a bare identifier: a keyword, an
// operation name in an operation's custom form, an attribute name written without quotes. The
// rule is on the standard library alone, so that a tool that writes such names into the text
// (the operation-definition generator, built before the libraries) tests them by the lexer's
// own rule.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vyra {

namespace detail {
// The character classes the lexer asks about, one table lookup per character.
namespace charclass {
enum : uint8_t { kIdent = 1, kIdentStart = 2, kDigit = 4, kHexDigit = 8, kBlank = 16 };
constexpr std::array<uint8_t, 256> makeTable() {
  std::array<uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z', digit = c >= '0' && c <= '9';
    if (lower || upper || c == '_')
      t[c] |= kIdentStart | kIdent;
    if (digit || c == '$' || c == '.')
      t[c] |= kIdent;
    if (digit)
      t[c] |= kDigit | kHexDigit;
    if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
      t[c] |= kHexDigit;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
      t[c] |= kBlank;
  }
  return t;
}
inline constexpr std::array<uint8_t, 256> kTable = makeTable();
inline bool is(char c, uint8_t cls) { return kTable[static_cast<unsigned char>(c)] & cls; }
} // namespace charclass
} // namespace detail

// Characters that may continue an identifier: letters, digits, '_', '$' and '.'.
inline bool isIdentifierChar(char c) { return detail::charclass::is(c, detail::charclass::kIdent); }
// Characters that may begin one: letters and '_'.
inline bool isIdentifierStart(char c) {
  return detail::charclass::is(c, detail::charclass::kIdentStart);
}
// Whether `s` is written as a bare identifier (a keyword) rather than as a quoted string: the
// lexer reads it back as one bare identifier token.
inline bool isBareIdentifier(std::string_view s) {
  if (s.empty() || !isIdentifierStart(s[0]))
    return false;
  for (char c : s)
    if (!isIdentifierChar(c))
      return false;
  return true;
}

} // namespace vyra

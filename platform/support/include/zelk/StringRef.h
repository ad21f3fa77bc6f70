// A non-owning view of a sequence of characters.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace zelk {

// Gives read access to characters owned elsewhere through a pointer and a length, with no need for
// a closing zero byte. Searches and comparisons go through std::string_view, while the cutting
// methods clamp their bounds, so a cut past the end gives a shorter or empty view of the same
// characters. Those characters must outlive the view; str() makes an owned copy. The free
// operators and the hash work on contents, so equal texts match wherever they are stored.
class StringRef {
public:
  static constexpr size_t npos = std::string_view::npos;

  constexpr StringRef() = default;
  constexpr StringRef(const char *s) : data_(s), size_(s ? std::char_traits<char>::length(s) : 0) {}
  constexpr StringRef(const char *s, size_t n) : data_(s), size_(n) {}
  StringRef(const std::string &s) : data_(s.data()), size_(s.size()) {}
  constexpr StringRef(std::string_view s) : data_(s.data()), size_(s.size()) {}
  // Rejects a literal nullptr at compile time, while a null `const char *` variable makes an empty
  // view.
  StringRef(std::nullptr_t) = delete;

  constexpr const char *data() const { return data_; }
  constexpr size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char *begin() const { return data_; }
  constexpr const char *end() const { return data_ + size_; }
  constexpr char front() const { return data_[0]; }
  // Unlike the cutting methods this checks nothing: the view must not be empty, or the index wraps
  // around.
  constexpr char back() const { return data_[size_ - 1]; }
  constexpr char operator[](size_t i) const { return data_[i]; }

  constexpr std::string_view view() const { return {data_, size_}; }
  constexpr operator std::string_view() const { return view(); }
  std::string str() const { return std::string(data_, size_); }

  constexpr bool equals(StringRef o) const { return view() == o.view(); }
  constexpr int compare(StringRef o) const { return view().compare(o.view()); }
  constexpr bool starts_with(StringRef p) const { return view().starts_with(p.view()); }
  constexpr bool ends_with(StringRef p) const { return view().ends_with(p.view()); }
  constexpr bool startswith(StringRef p) const { return starts_with(p); }
  constexpr bool endswith(StringRef p) const { return ends_with(p); }
  constexpr bool contains(char c) const { return view().find(c) != npos; }
  constexpr bool contains(StringRef s) const { return view().find(s.view()) != npos; }
  constexpr size_t find(char c, size_t from = 0) const { return view().find(c, from); }
  constexpr size_t find(StringRef s, size_t from = 0) const { return view().find(s.view(), from); }
  constexpr size_t rfind(char c) const { return view().rfind(c); }

  constexpr StringRef substr(size_t start, size_t n = npos) const {
    if (start > size_)
      start = size_;
    // Compared with what is left, because start + n could overflow when n is npos.
    if (n > size_ - start)
      n = size_ - start;
    return StringRef(data_ + start, n);
  }
  constexpr StringRef slice(size_t start, size_t end) const {
    if (start > size_)
      start = size_;
    // An end before the start gives an empty view instead of a wrapped length: slice(4, 2) on six
    // characters becomes slice(4, 4).
    if (end < start)
      end = start;
    return substr(start, end - start);
  }
  constexpr StringRef drop_front(size_t n = 1) const { return substr(n); }
  constexpr StringRef drop_back(size_t n = 1) const { return substr(0, n > size_ ? 0 : size_ - n); }
  constexpr StringRef take_front(size_t n = 1) const { return substr(0, n); }
  constexpr bool consume_front(StringRef p) {
    // A mismatch leaves the view as it was, so a caller can try one prefix after another.
    if (!starts_with(p))
      return false;
    *this = drop_front(p.size());
    return true;
  }
  // Splits at the first occurrence of `sep`; the second half is empty when absent.
  constexpr std::pair<StringRef, StringRef> split(char sep) const {
    // Later separators stay in the second half: "a:b:c" splits at ':' into "a" and "b:c".
    size_t i = find(sep);
    if (i == npos)
      return {*this, StringRef()};
    return {substr(0, i), substr(i + 1)};
  }

private:
  const char *data_ = nullptr;
  size_t size_ = 0;
};

constexpr bool operator==(StringRef a, StringRef b) { return a.equals(b); }
constexpr bool operator!=(StringRef a, StringRef b) { return !a.equals(b); }
constexpr bool operator<(StringRef a, StringRef b) { return a.compare(b) < 0; }
constexpr bool operator>(StringRef a, StringRef b) { return a.compare(b) > 0; }
constexpr bool operator<=(StringRef a, StringRef b) { return a.compare(b) <= 0; }
constexpr bool operator>=(StringRef a, StringRef b) { return a.compare(b) >= 0; }

inline std::string operator+(const std::string &a, StringRef b) { return a + b.str(); }
inline std::string operator+(StringRef a, const std::string &b) { return a.str() + b; }

} // namespace zelk

template <> struct std::hash<zelk::StringRef> {
  // Hashes the characters, not the pointer, to agree with operator==.
  size_t operator()(zelk::StringRef s) const { return std::hash<std::string_view>()(s.view()); }
};

// Output streams: a small buffered stream hierarchy for text and bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "zelk/SmallVector.h"
#include "zelk/StringRef.h"

namespace zelk {

class raw_ostream {
public:
  virtual ~raw_ostream();

  raw_ostream &write(const char *p, size_t n) {
    if (n == 0)
      return *this;
    written_ += n;
    // A stream with a buffer of its own (see setBuffer) takes what fits without a call.
    if (n <= static_cast<size_t>(bufEnd_ - bufCur_)) {
      std::memcpy(bufCur_, p, n);
      bufCur_ += n;
      return *this;
    }
    writeImpl(p, n);
    return *this;
  }
  raw_ostream &operator<<(StringRef s) { return write(s.data(), s.size()); }
  raw_ostream &operator<<(const char *s) { return *this << StringRef(s); }
  raw_ostream &operator<<(const std::string &s) { return write(s.data(), s.size()); }
  raw_ostream &operator<<(std::string_view s) { return write(s.data(), s.size()); }
  raw_ostream &operator<<(char c) { return write(&c, 1); }
  raw_ostream &operator<<(unsigned char c) { return *this << static_cast<unsigned>(c); }
  raw_ostream &operator<<(signed char c) { return *this << static_cast<int>(c); }
  raw_ostream &operator<<(bool b) { return *this << (b ? "true" : "false"); }
  raw_ostream &operator<<(unsigned long long v);
  raw_ostream &operator<<(long long v);
  raw_ostream &operator<<(unsigned long v) { return *this << static_cast<unsigned long long>(v); }
  raw_ostream &operator<<(long v) { return *this << static_cast<long long>(v); }
  raw_ostream &operator<<(unsigned v) { return *this << static_cast<unsigned long long>(v); }
  raw_ostream &operator<<(int v) { return *this << static_cast<long long>(v); }
  raw_ostream &operator<<(unsigned short v) { return *this << static_cast<unsigned long long>(v); }
  raw_ostream &operator<<(short v) { return *this << static_cast<long long>(v); }
  raw_ostream &operator<<(double v);
  raw_ostream &operator<<(const void *p);

  // Writes `n` copies of the blank.
  raw_ostream &indent(unsigned n);
  // Writes the unsigned value in upper-case hexadecimal (no prefix), with leading zeros to at
  // least `minDigits` digits (at most 16).
  raw_ostream &writeHex(uint64_t v, unsigned minDigits = 1);

  // Bytes written through this stream since it was made.
  uint64_t tell() const { return written_; }
  virtual void flush() {}

protected:
  // Called with what does not fit in the buffer (all writes for a stream without one).
  virtual void writeImpl(const char *p, size_t n) = 0;
  // Lets `write` copy into [cur, end) directly; the subclass drains it (in writeImpl, flush and
  // its destructor) and sets it again. Unbuffered streams never call this.
  void setBuffer(char *cur, char *end) {
    bufCur_ = cur;
    bufEnd_ = end;
  }
  char *bufferCursor() const { return bufCur_; }
  // Counts `n` bytes as written without writing them: a stream that measures text adds the
  // length of a text it already knows instead of taking the text again.
  void countUnwritten(uint64_t n) { written_ += n; }

private:
  uint64_t written_ = 0;
  char *bufCur_ = nullptr;
  char *bufEnd_ = nullptr;
};

// Appends to a std::string.
class raw_string_ostream : public raw_ostream {
public:
  explicit raw_string_ostream(std::string &s) : s_(s) {}
  std::string &str() { return s_; }

private:
  void writeImpl(const char *p, size_t n) override { s_.append(p, n); }
  std::string &s_;
};

// Appends to a small vector of characters.
class raw_svector_ostream : public raw_ostream {
public:
  explicit raw_svector_ostream(SmallVectorImpl<char> &v) : v_(v) {}
  StringRef str() const { return StringRef(v_.data(), v_.size()); }

private:
  void writeImpl(const char *p, size_t n) override { v_.append(p, p + n); }
  SmallVectorImpl<char> &v_;
};

// Writes to a file descriptor through a buffer.
class raw_fd_ostream : public raw_ostream {
public:
  explicit raw_fd_ostream(int fd, bool owns = false) : fd_(fd), owns_(owns) {}
  // Opens `path` for writing (truncating). On failure `hasError()` is true and `error` says why.
  raw_fd_ostream(StringRef path, std::string &error);
  ~raw_fd_ostream() override;
  void flush() override;
  bool hasError() const { return error_; }

private:
  void writeImpl(const char *p, size_t n) override;
  int fd_;
  bool owns_;
  bool error_ = false;
  std::string buf_;
};

raw_ostream &outs();
raw_ostream &errs();

// How writeEscaped treats the bytes it may keep.
enum class EscapeStyle {
  // The body of a string literal the parser reads back: printable ASCII other than '"' and '\\'
  // is kept; every other byte is escaped.
  StringLiteral,
  // Input quoted in a message: printable ASCII other than '\\' (quotes too) and valid UTF-8
  // characters are kept; the backslash (so that an escape is never mistaken for the text),
  // control bytes, DEL, the C1 controls (U+0080 to U+009F) and bytes that are not part of a
  // valid UTF-8 character are escaped.
  Message,
  // Text written in a message's own form (an expected message, which is matched against
  // messages as they are): as Message, except that the backslash is kept, as it already is an
  // escape or was written as one.
  MessageText,
};

// Writes `s` with the escapes the printer writes in strings: `\n`, `\t`, `\"`, `\\` and `\XX`
// (two upper-case hexadecimal digits) for any other byte.
void writeEscaped(raw_ostream &os, StringRef s, EscapeStyle style);
// writeEscaped with EscapeStyle::StringLiteral, for the printer, which calls its string writer
// through a pointer.
void writeEscapedStringLiteral(raw_ostream &os, StringRef s);

// How many leading bytes of `s` a cut at `limit` bytes keeps: all of `s` when it is no longer,
// else `limit`, less the first bytes of a UTF-8 character that the message style keeps whole
// and that the cut would split (such a character is left out whole; escaped bytes are not).
size_t cutLength(StringRef s, size_t limit);
// The same for text that writeEscaped wrote: the cut also leaves out whole an escape (`\"`,
// `\\`, `\n`, `\t`, `\1B`) that it would split.
size_t cutLengthOfEscaped(StringRef escaped, size_t limit);
// Writes the mark that follows text cut from `size` bytes: `... (N bytes)`.
void writeCutMark(raw_ostream &os, uint64_t size);
// The same for text cut from more than `bound` bytes: `... (more than N bytes)`.
void writeCutMarkPast(raw_ostream &os, uint64_t bound);
// Writes the first cutLength(s, limit) bytes of `s` escaped in `style`, followed by the cut mark
// with the length of `s` when that leaves bytes out.
void writeEscapedCut(raw_ostream &os, StringRef s, size_t limit, EscapeStyle style);

} // namespace zelk

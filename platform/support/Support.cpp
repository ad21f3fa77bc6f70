#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "zelk/ErrorHandling.h"
#include "zelk/Hashing.h"
#include "zelk/raw_ostream.h"

namespace zelk {

uint64_t xxh3_64bits(ArrayRef<uint8_t> data) { return XXH3_64bits(data.data(), data.size()); }

void report_fatal_error(const char *message, bool genCrashDiag) {
  errs() << "fatal error: " << message << "\n";
  errs().flush();
#ifdef ZELK_FATAL_ERRORS_ABORT
  // The fuzz build: a fuzzing engine records an abort as a crash and keeps its input, while an
  // exit would end the run with the input lost.
  genCrashDiag = true;
#endif
  if (genCrashDiag)
    std::abort();
  std::_Exit(1);
}

raw_ostream::~raw_ostream() = default;

// Integers are formatted with std::to_chars (same digits as printf's %llu / %lld, without its
// format parsing, which showed in profiles of the printer).
raw_ostream &raw_ostream::operator<<(unsigned long long v) {
  char buf[32];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  return write(buf, static_cast<size_t>(r.ptr - buf));
}

raw_ostream &raw_ostream::operator<<(long long v) {
  char buf[32];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
  return write(buf, static_cast<size_t>(r.ptr - buf));
}

raw_ostream &raw_ostream::operator<<(double v) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%g", v);
  return write(buf, static_cast<size_t>(n));
}

raw_ostream &raw_ostream::operator<<(const void *p) {
  char buf[32];
  int n = std::snprintf(buf, sizeof buf, "%p", p);
  return write(buf, static_cast<size_t>(n));
}

raw_ostream &raw_ostream::indent(unsigned n) {
  static const char blanks[] = "                                ";
  while (n > 0) {
    unsigned k = n < 32 ? n : 32;
    write(blanks, k);
    n -= k;
  }
  return *this;
}

raw_ostream &raw_ostream::writeHex(uint64_t v, unsigned minDigits) {
  static const char digits[] = "0123456789ABCDEF";
  char buf[16];
  char *p = buf + sizeof buf;
  do {
    *--p = digits[v & 15];
    v >>= 4;
  } while (v || (p > buf && static_cast<unsigned>(buf + sizeof buf - p) < minDigits));
  return write(p, static_cast<size_t>(buf + sizeof buf - p));
}

// The length of the printable UTF-8 character that starts at `p` (a byte of 0x80 or more), or 0
// when the bytes there are not one: overlong forms, surrogates, code points past U+10FFFF and the
// C1 controls count as not printable.
static size_t printableUTF8Length(const unsigned char *p, const unsigned char *end) {
  size_t avail = static_cast<size_t>(end - p);
  auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < avail && p[i] >= lo && p[i] <= hi;
  };
  unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF)
    return cont(1, c == 0xC2 ? 0xA0 : 0x80) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    unsigned char lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned char lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// Copies the runs of bytes it keeps in one write each; the style is a template parameter so that
// the printer's loop over a string tests no more per byte than it needs.
template <EscapeStyle style> static void writeEscapedAs(raw_ostream &os, StringRef s) {
  static const char hex[] = "0123456789ABCDEF";
  const unsigned char *begin = reinterpret_cast<const unsigned char *>(s.begin());
  const unsigned char *end = begin + s.size();
  const unsigned char *runStart = begin;
  for (const unsigned char *p = begin; p != end; ++p) {
    unsigned char c = *p;
    constexpr bool literal = style == EscapeStyle::StringLiteral;
    if (c >= 0x20 && c < 0x7f &&
        (literal ? c != '"' && c != '\\' : c != '\\' || style == EscapeStyle::MessageText))
      continue;
    if (!literal && c >= 0x80) {
      if (size_t n = printableUTF8Length(p, end)) {
        p += n - 1;
        continue;
      }
    }
    os.write(reinterpret_cast<const char *>(runStart), static_cast<size_t>(p - runStart));
    runStart = p + 1;
    if (c == '"' || c == '\\') {
      char esc[2] = {'\\', static_cast<char>(c)};
      os.write(esc, 2);
    } else if (c == '\n') {
      os << "\\n";
    } else if (c == '\t') {
      os << "\\t";
    } else {
      char esc[3] = {'\\', hex[c >> 4], hex[c & 15]};
      os.write(esc, 3);
    }
  }
  os.write(reinterpret_cast<const char *>(runStart), static_cast<size_t>(end - runStart));
}

void writeEscaped(raw_ostream &os, StringRef s, EscapeStyle style) {
  if (style == EscapeStyle::StringLiteral)
    writeEscapedAs<EscapeStyle::StringLiteral>(os, s);
  else if (style == EscapeStyle::Message)
    writeEscapedAs<EscapeStyle::Message>(os, s);
  else
    writeEscapedAs<EscapeStyle::MessageText>(os, s);
}

void writeEscapedStringLiteral(raw_ostream &os, StringRef s) {
  writeEscapedAs<EscapeStyle::StringLiteral>(os, s);
}

size_t cutLength(StringRef s, size_t limit) {
  if (s.size() <= limit)
    return s.size();
  // The character that the last kept byte belongs to starts at most three bytes before the cut.
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s.begin());
  const unsigned char *end = p + s.size();
  for (size_t back = 1; back <= 3 && back <= limit; ++back) {
    size_t start = limit - back;
    if ((p[start] & 0xC0) == 0x80)
      continue;
    bool split = p[start] >= 0x80 && printableUTF8Length(p + start, end) > back;
    return split ? start : limit;
  }
  return limit;
}

size_t cutLengthOfEscaped(StringRef escaped, size_t limit) {
  size_t n = cutLength(escaped, limit);
  // A backslash in the last two bytes kept that starts an escape (it ends an odd run of
  // backslashes) goes with its escape when the escape runs past the cut; the escapes are those
  // writeEscapedAs writes.
  for (size_t b = n >= 2 ? n - 2 : 0; b < n; ++b) {
    if (escaped[b] != '\\')
      continue;
    size_t run = 1;
    while (run <= b && escaped[b - run] == '\\')
      ++run;
    char next = b + 1 < escaped.size() ? escaped[b + 1] : '\0';
    size_t length = next == '"' || next == '\\' || next == 'n' || next == 't' ? 2 : 3;
    if (run % 2 == 1 && b + length > n)
      return b;
  }
  return n;
}

namespace {
void writeMark(raw_ostream &os, const char *more, uint64_t size) {
  os << "... (" << more << static_cast<unsigned long long>(size) << " bytes)";
}
} // namespace

void writeCutMark(raw_ostream &os, uint64_t size) { writeMark(os, "", size); }

void writeCutMarkPast(raw_ostream &os, uint64_t bound) { writeMark(os, "more than ", bound); }

void writeEscapedCut(raw_ostream &os, StringRef s, size_t limit, EscapeStyle style) {
  size_t kept = cutLength(s, limit);
  writeEscaped(os, s.substr(0, kept), style);
  if (kept < s.size())
    writeCutMark(os, s.size());
}

raw_fd_ostream::raw_fd_ostream(StringRef path, std::string &error) : fd_(-1), owns_(true) {
  std::string p = path.str();
  if (p == "-") {
    fd_ = 1;
    owns_ = false;
    return;
  }
  fd_ = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = true;
    error = std::strerror(errno);
  }
}

raw_fd_ostream::~raw_fd_ostream() {
  flush();
  if (owns_ && fd_ >= 0)
    ::close(fd_);
}

void raw_fd_ostream::writeImpl(const char *p, size_t n) {
  buf_.append(p, n);
  if (buf_.size() >= 1 << 16)
    flush();
}

void raw_fd_ostream::flush() {
  size_t off = 0;
  while (fd_ >= 0 && off < buf_.size()) {
    ssize_t k = ::write(fd_, buf_.data() + off, buf_.size() - off);
    if (k < 0) {
      if (errno == EINTR)
        continue;
      error_ = true;
      break;
    }
    off += static_cast<size_t>(k);
  }
  buf_.clear();
}

raw_ostream &outs() {
  static raw_fd_ostream s(1);
  return s;
}

raw_ostream &errs() {
  // Unbuffered in effect: flushed after every write so diagnostics interleave correctly.
  struct Unbuffered : raw_ostream {
    void writeImpl(const char *p, size_t n) override {
      while (n > 0) {
        ssize_t k = ::write(2, p, n);
        if (k < 0) {
          if (errno == EINTR)
            continue;
          return;
        }
        p += k;
        n -= static_cast<size_t>(k);
      }
    }
  };
  static Unbuffered s;
  return s;
}

} // namespace zelk

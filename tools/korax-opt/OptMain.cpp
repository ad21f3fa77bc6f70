// The korax-opt driver: reads a file of IR (text or bytecode), verifies it and writes it back as
// text (custom or generic form) or bytecode. See docs/platform/driver.md.
#include "OptMain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VerifyDiagnostics.h"
#include "korax/KORAXDialect.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Diagnostics.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"
#include "zelk/PageMemory.h"
#include "zelk/Sanitizers.h"
#include "zelk/raw_ostream.h"

namespace korax::opt {

void loadDefaultDialects(vyra::VYRAContext &ctx) {
  ctx.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
  ctx.getOrLoadDialect<vyra::KORAX::KORAXDialect>();
}

namespace {

constexpr std::string_view kSplitMarker = "// -----";

struct Options {
  std::string input = "-";
  std::string output; // empty: standard output
  bool generic = false;
  bool emitBytecode = false;
  bool noVerify = false;
  bool allowUnregistered = false;
  bool splitInputFile = false;
  bool verifyDiagnostics = false;
};

void printUsage(FILE *out, const std::string &tool) {
  std::fprintf(out,
               "usage: %s [options] [FILE|-]\n"
               "Reads IR as text or bytecode (FILE, or standard input for '-' or no FILE),\n"
               "verifies it and prints it in the custom text form.\n"
               "options:\n"
               "  --generic              print every operation in the generic form\n"
               "  --emit-bytecode        write bytecode instead of text\n"
               "  -o FILE                write the output to FILE (written only on success)\n"
               "  --no-verify            do not verify the input\n"
               "  --allow-unregistered   accept operations of unregistered dialects\n"
               "  --split-input-file     process the chunks between '// -----' lines one by one\n"
               "  --verify-diagnostics   check the diagnostics against the expected-error,\n"
               "                         expected-warning, expected-note and expected-remark\n"
               "                         comments of the input\n"
               "  -h, --help             show this help\n",
               tool.c_str());
}

void reportError(const std::string &tool, const std::string &msg) {
  std::fprintf(stderr, "%s: error: %s\n", tool.c_str(), msg.c_str());
}

// A file name as the messages of the command line quote it, as diagnostics' locations do
// (vyra::printFileName), so that a control byte or invalid UTF-8 in a name cannot reach the
// terminal.
std::string quotedFileName(std::string_view name) {
  std::string text;
  zelk::raw_string_ostream os(text);
  vyra::printFileName(os, name);
  return text;
}

// An argument of the command line (an unknown option, the tool's own name), quoted as the
// input a diagnostic quotes: escaped and cut.
std::string quotedArgument(std::string_view arg) {
  std::string text;
  zelk::raw_string_ostream os(text);
  vyra::printQuotedInput(os, arg);
  return text;
}

// Returns false (after reporting) on a malformed command line; sets `help` for --help.
bool parseArgs(int argc, char **argv, const std::string &tool, Options &opts, bool &help) {
  bool haveInput = false;
  bool haveOutput = false;
  bool onlyPositional = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!onlyPositional && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--") {
        onlyPositional = true;
        continue;
      }
      if (arg == "-h" || arg == "--help") {
        help = true;
        return true;
      }
      if (arg == "--generic")
        opts.generic = true;
      else if (arg == "--emit-bytecode")
        opts.emitBytecode = true;
      else if (arg == "--no-verify")
        opts.noVerify = true;
      else if (arg == "--allow-unregistered")
        opts.allowUnregistered = true;
      else if (arg == "--split-input-file")
        opts.splitInputFile = true;
      else if (arg == "--verify-diagnostics")
        opts.verifyDiagnostics = true;
      else if (arg.starts_with("-o")) {
        // Only one output: a second -o would silently drop the first.
        if (haveOutput) {
          reportError(tool, "option '-o' given more than once");
          return false;
        }
        haveOutput = true;
        if (arg.size() > 2) {
          opts.output = std::string(arg.substr(2));
        } else if (i + 1 < argc) {
          opts.output = argv[++i];
        } else {
          reportError(tool, "option '-o' needs a file name");
          return false;
        }
      } else {
        reportError(tool, "unknown option '" + quotedArgument(arg) + "' (see --help)");
        return false;
      }
      continue;
    }
    if (haveInput) {
      reportError(tool, "more than one input file given");
      return false;
    }
    opts.input = std::string(arg);
    haveInput = true;
  }
  if (opts.emitBytecode && opts.splitInputFile) {
    reportError(tool, "--emit-bytecode cannot be combined with --split-input-file");
    return false;
  }
  // Bytecode has no generic or custom form.
  if (opts.emitBytecode && opts.generic) {
    reportError(tool, "--emit-bytecode cannot be combined with --generic");
    return false;
  }
  if (opts.output == "-")
    opts.output.clear();
  return true;
}

bool readAll(int fd, std::string &out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0)
      return true;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

// The input's bytes. A regular file is read straight into a block of its size (one copy, no
// zeroing, huge pages for a large file); standard input, and a file that turns out longer than
// its size said, are read into a growing string.
struct Input {
  zelk::PageBlock file;
  std::string stream;
  std::string_view text;
};

// Reads up to `size` bytes at `data`; returns how many were read, or -1 on an error.
ssize_t readUpTo(int fd, char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    if (n == 0)
      break;
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool readFile(int fd, Input &in) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    size_t size = static_cast<size_t>(st.st_size);
    // One byte more than the size, to see the end of the file in the same reads.
    in.file = zelk::PageBlock(size + 1);
    if (in.file.data()) {
      ssize_t n = readUpTo(fd, in.file.data(), size + 1);
      if (n < 0)
        return false;
      if (static_cast<size_t>(n) <= size) {
        in.text = std::string_view(in.file.data(), static_cast<size_t>(n));
        return true;
      }
      in.stream.assign(in.file.data(), static_cast<size_t>(n));
      in.file = zelk::PageBlock();
    }
  }
  bool ok = readAll(fd, in.stream);
  in.text = in.stream;
  return ok;
}

bool readInput(const Options &opts, const std::string &tool, Input &in) {
  if (opts.input == "-") {
    if (!readFile(STDIN_FILENO, in)) {
      reportError(tool, std::string("cannot read standard input: ") + std::strerror(errno));
      return false;
    }
    return true;
  }
  int fd = ::open(opts.input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    reportError(tool, "cannot open '" + quotedFileName(opts.input) + "': " + std::strerror(err));
    return false;
  }
  bool ok = readFile(fd, in);
  int err = errno;
  ::close(fd);
  if (!ok)
    reportError(tool, "cannot read '" + quotedFileName(opts.input) + "': " + std::strerror(err));
  return ok;
}

bool writeAll(FILE *f, std::string_view data) {
  return std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0;
}

// The output. It is gathered in memory until `streamTo` names its file descriptor; from then on
// it goes there through a buffer of its own, so that a large text needs no copy of its whole.
class Output : public zelk::raw_ostream {
public:
  ~Output() override { close(); }

  // Writes what was gathered to `fd`, and everything after it as it comes; `owns`: close `fd`
  // in `close`.
  void streamTo(int fd, bool owns) {
    fd_ = fd;
    owns_ = owns;
    buffer_.reset(new char[kBufferSize]);
    send(gathered_.data(), gathered_.size());
    gathered_ = std::string();
    setBuffer(buffer_.get(), buffer_.get() + kBufferSize);
  }
  bool streaming() const { return fd_ >= 0; }
  // Room for `bytes` more of gathered output.
  void reserve(size_t bytes) {
    if (!streaming())
      gathered_.reserve(gathered_.size() + bytes);
  }
  // The last byte written, '\n' when nothing was.
  char lastChar() const {
    if (!streaming())
      return gathered_.empty() ? '\n' : gathered_.back();
    return bufferCursor() > buffer_.get() ? bufferCursor()[-1] : lastSent_;
  }
  // Writes what is buffered and closes an owned descriptor. Returns false when a write or the
  // close failed; `error()` is the errno of the first failure.
  bool close() {
    if (!streaming())
      return error_ == 0;
    drain();
    if (owns_ && ::close(fd_) != 0 && error_ == 0)
      error_ = errno;
    fd_ = -1;
    setBuffer(nullptr, nullptr);
    return error_ == 0;
  }
  int error() const { return error_; }
  void flush() override {
    if (streaming())
      drain();
  }

private:
  static constexpr size_t kBufferSize = size_t(1) << 16;
  void writeImpl(const char *p, size_t n) override {
    if (!streaming()) {
      gathered_.append(p, n);
      return;
    }
    drain();
    if (n >= kBufferSize) {
      send(p, n);
      return;
    }
    std::memcpy(buffer_.get(), p, n);
    setBuffer(buffer_.get() + n, buffer_.get() + kBufferSize);
  }
  void drain() {
    send(buffer_.get(), static_cast<size_t>(bufferCursor() - buffer_.get()));
    setBuffer(buffer_.get(), buffer_.get() + kBufferSize);
  }
  void send(const char *p, size_t n) {
    if (n > 0)
      lastSent_ = p[n - 1];
    while (n > 0 && error_ == 0) {
      ssize_t k = ::write(fd_, p, n);
      if (k < 0) {
        if (errno != EINTR)
          error_ = errno;
        continue;
      }
      p += k;
      n -= static_cast<size_t>(k);
    }
  }

  std::string gathered_;
  std::unique_ptr<char[]> buffer_;
  int fd_ = -1;
  bool owns_ = false;
  int error_ = 0;
  char lastSent_ = '\n';
};

// A line that separates chunks: "// -----", possibly with more dashes and surrounding blanks.
bool isSplitLine(std::string_view line) {
  size_t b = line.find_first_not_of(" \t");
  if (b == std::string_view::npos)
    return false;
  line = line.substr(b);
  if (!line.starts_with(kSplitMarker))
    return false;
  return line.substr(kSplitMarker.size()).find_first_not_of("- \t\r\n") == std::string_view::npos;
}

struct Chunk {
  std::string_view text;
  unsigned firstLine; // line of `text`'s first character in the whole buffer
};

std::vector<Chunk> splitInput(std::string_view buffer) {
  std::vector<Chunk> chunks;
  size_t chunkStart = 0;
  unsigned chunkLine = 1;
  unsigned lineNo = 1;
  size_t pos = 0;
  while (pos < buffer.size()) {
    size_t end = buffer.find('\n', pos);
    size_t next = end == std::string_view::npos ? buffer.size() : end + 1;
    if (isSplitLine(buffer.substr(pos, next - pos))) {
      chunks.push_back({buffer.substr(chunkStart, pos - chunkStart), chunkLine});
      chunkStart = next;
      chunkLine = lineNo + 1;
    }
    pos = next;
    ++lineNo;
  }
  chunks.push_back({buffer.substr(chunkStart), chunkLine});
  return chunks;
}

void printDiagnostic(const vyra::Diagnostic &diag) {
  std::string text;
  zelk::raw_string_ostream os(text);
  diag.print(os);
  if (text.empty() || text.back() != '\n')
    text.push_back('\n');
  writeAll(stderr, text);
}

// Processes one independent input (a whole file or one chunk) into `module`, and writes it to
// `out` once `ready()` agrees (it may start streaming `out`; false: it reported why not). Returns
// true on success. Diagnostics go to `verifier` when given, else to the standard error stream.
// The chunks share the context (loading the dialects once) and nothing else: each is parsed,
// verified and printed on its own.
bool processBuffer(vyra::VYRAContext &ctx, const Chunk &chunk, bool bytecode,
                   const std::string &bufferName, const Options &opts, DiagnosticVerifier *verifier,
                   zelk::function_ref<bool()> ready, Output &out,
                   vyra::OwningOpRef<vyra::ModuleOp> &module) {
  vyra::ScopedDiagnosticHandler handler(&ctx, [verifier](vyra::Diagnostic &diag) {
    if (verifier)
      verifier->record(diag);
    else
      printDiagnostic(diag);
    return zelk::success();
  });

  zelk::StringRef text(chunk.text.data(), chunk.text.size());
  if (bytecode) {
    module = vyra::readBytecodeFile(text, &ctx, bufferName);
  } else {
    vyra::ParserConfig config;
    config.verifyAfterParse = false;
    config.firstLine = chunk.firstLine;
    module = vyra::parseSourceString(text, &ctx, bufferName, config);
  }
  if (!module) {
    // The parser stops at its first error: what follows it was never read.
    if (verifier && !bytecode)
      verifier->parsingStopped();
    return false;
  }
  vyra::Operation *op = module.get().getOperation();
  if (!opts.noVerify && zelk::failed(vyra::verify(op)))
    return false;

  if (opts.emitBytecode) {
    // Gathered on its own first: a failed write leaves no partial bytecode in the output.
    std::string bytes;
    bytes.reserve(text.size() + 4096);
    zelk::raw_string_ostream os(bytes);
    if (zelk::failed(vyra::writeBytecodeToFile(op, os)) || !ready())
      return false;
    out << bytes;
    return true;
  }
  if (!ready())
    return false;
  // Gathered text gets room for about the printed text (pages of it that stay unused cost no
  // memory), so that it is not copied as it grows.
  out.reserve((bytecode ? 16 * text.size() : text.size() + text.size() / 4) + 4096);
  uint64_t start = out.tell();
  // A verified module is printed without checking each operation again.
  op->print(
      out, vyra::OpPrintingFlags().printGenericOpForm(opts.generic).assumeVerified(!opts.noVerify));
  if (out.tell() > start && out.lastChar() != '\n')
    out << '\n';
  return true;
}

// The name the tool's own lines start with: the basename of argv[0], which whoever runs the
// tool chooses, so it is quoted as any other argument.
std::string toolName(const char *argv0) {
  std::string_view name = argv0 ? argv0 : "korax-opt";
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos)
    name = name.substr(slash + 1);
  return name.empty() ? "korax-opt" : quotedArgument(name);
}

} // namespace

int optMain(int argc, char **argv, zelk::function_ref<void(vyra::VYRAContext &)> loadDialects,
            bool exitWhenDone) {
  std::string tool = toolName(argc > 0 ? argv[0] : nullptr);
  Options opts;
  bool help = false;
  if (!parseArgs(argc, argv, tool, opts, help))
    return 1;
  if (help) {
    printUsage(stdout, tool);
    return 0;
  }
  if (opts.emitBytecode && opts.output.empty() && isatty(STDOUT_FILENO)) {
    reportError(tool, "not writing bytecode to a terminal; use -o FILE");
    return 1;
  }

  Input input;
  if (!readInput(opts, tool, input))
    return 1;
  std::string_view buffer = input.text;
  std::string bufferName = opts.input == "-" ? "<stdin>" : opts.input;

  // Bytecode is one unit: splitting applies to text only.
  bool bytecode = vyra::isBytecode(zelk::StringRef(buffer.data(), buffer.size()));
  std::vector<Chunk> chunks;
  if (opts.splitInputFile && !bytecode)
    chunks = splitInput(buffer);
  else
    chunks.push_back({buffer, 1});

  vyra::VYRAContext ctx;
  ctx.allowUnregisteredDialects(opts.allowUnregistered);
  if (loadDialects)
    loadDialects(ctx);

  // The output goes to its destination once it is known to be wanted: standard output takes it
  // whatever happens, a file only when the run succeeds.
  Output output;
  auto openOutput = [&]() {
    if (opts.output.empty()) {
      output.streamTo(STDOUT_FILENO, false);
      return true;
    }
    int fd = ::open(opts.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      int err = errno;
      reportError(tool, "cannot open '" + quotedFileName(opts.output) +
                            "' for writing: " + std::strerror(err));
      return false;
    }
    output.streamTo(fd, true);
    return true;
  };
  // The text of a single input is written as it is printed: once it has been verified, nothing
  // can fail it any more. Chunks, checked diagnostics and bytecode are gathered until the end.
  bool stream = chunks.size() == 1 && !opts.verifyDiagnostics && !opts.emitBytecode;
  auto ready = [&]() { return !stream || openOutput(); };

  bool allOk = true;
  // Some input (the file or a chunk) was processed into output: a run in which every chunk
  // failed as expected leaves nothing to put in an output file.
  bool produced = false;
  vyra::OwningOpRef<vyra::ModuleOp> module;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0)
      output << kSplitMarker << "\n";
    // Each chunk is parsed on its own, its lines numbered as in the whole file.
    const Chunk &chunk = chunks[i];
    if (opts.verifyDiagnostics) {
      DiagnosticVerifier verifier(bufferName, bytecode ? std::string_view() : chunk.text,
                                  chunk.firstLine);
      bool ok =
          processBuffer(ctx, chunk, bytecode, bufferName, opts, &verifier, ready, output, module);
      produced |= ok;
      std::string report;
      zelk::raw_string_ostream os(report);
      if (!verifier.finish(os))
        allOk = false;
      if (!ok && !verifier.sawError()) {
        os << verifier.shownName() << ":" << chunks[i].firstLine
           << ":1: error: processing failed without an error diagnostic\n";
        allOk = false;
      }
      writeAll(stderr, report);
    } else if (processBuffer(ctx, chunk, bytecode, bufferName, opts, nullptr, ready, output,
                             module)) {
      produced = true;
    } else {
      allOk = false;
    }
  }

  int status = allOk ? 0 : 1;
  if (!output.streaming() && (opts.output.empty() || (allOk && produced)) && !openOutput())
    status = 1;
  if (!output.close()) {
    std::string reason = std::strerror(output.error());
    reportError(tool, opts.output.empty()
                          ? "cannot write standard output: " + reason
                          : "cannot write '" + quotedFileName(opts.output) + "': " + reason);
    status = 1;
  }
#ifdef ZELK_ADDRESS_SANITIZER
  // The leak checker wants everything freed.
  exitWhenDone = false;
#endif
  // The output is complete: the system takes the IR's memory back faster than its destructors.
  if (exitWhenDone) {
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

} // namespace korax::opt

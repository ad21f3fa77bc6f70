// The korax-opt driver: reads a file of IR (text or bytecode), verifies it and writes it back as
// text (custom or generic form) or bytecode. See docs/platform/driver.md.
#include "OptMain.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "VerifyDiagnostics.h"
#include "vyra/IR/Bytecode.h"
#include "vyra/IR/Parser.h"
#include "vyra/IR/VYRAContext.h"
#include "vyra/IR/Verifier.h"
#include "vyra/ZELK/ZELKDialect.h"
// The driver also builds in a tree without the korax dialect (the platform alone).
#if __has_include("korax/KORAXDialect.h")
#include "korax/KORAXDialect.h"
#define KORAX_OPT_HAVE_KORAX 1
#endif

namespace korax::opt {

void loadDefaultDialects(vyra::VYRAContext &ctx) {
  ctx.getOrLoadDialect<vyra::ZELK::ZELKDialect>();
#ifdef KORAX_OPT_HAVE_KORAX
  ctx.getOrLoadDialect<vyra::KORAX::KORAXDialect>();
#endif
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

// Returns false (after reporting) on a malformed command line; sets `help` for --help.
bool parseArgs(int argc, char **argv, const std::string &tool, Options &opts, bool &help) {
  bool haveInput = false;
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
      else if (arg == "-o") {
        if (i + 1 >= argc) {
          reportError(tool, "option '-o' needs a file name");
          return false;
        }
        opts.output = argv[++i];
      } else if (arg.starts_with("-o")) {
        opts.output = std::string(arg.substr(2));
      } else {
        reportError(tool, "unknown option '" + std::string(arg) + "' (see --help)");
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
  if (opts.output == "-")
    opts.output.clear();
  return true;
}

bool readAll(FILE *f, std::string &out) {
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    out.append(buf, n);
  return !std::ferror(f);
}

bool readInput(const Options &opts, const std::string &tool, std::string &buffer) {
  if (opts.input == "-") {
    if (!readAll(stdin, buffer)) {
      reportError(tool, std::string("cannot read standard input: ") + std::strerror(errno));
      return false;
    }
    return true;
  }
  FILE *f = std::fopen(opts.input.c_str(), "rb");
  if (!f) {
    reportError(tool, "cannot open '" + opts.input + "': " + std::strerror(errno));
    return false;
  }
  // One allocation of the file's size, instead of doubling (and copying) the buffer as it fills.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    buffer.reserve(static_cast<size_t>(st.st_size));
  bool ok = readAll(f, buffer);
  int err = errno;
  std::fclose(f);
  if (!ok)
    reportError(tool, "cannot read '" + opts.input + "': " + std::strerror(err));
  return ok;
}

bool writeAll(FILE *f, std::string_view data) {
  return std::fwrite(data.data(), 1, data.size(), f) == data.size() && std::fflush(f) == 0;
}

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

// Processes one independent input (a whole file or one chunk). Appends the output to `out` and
// returns true on success. Diagnostics go to `verifier` when given, else to the standard error
// stream. The chunks share the context (loading the dialects once) and nothing else: each is
// parsed, verified and printed on its own.
bool processBuffer(vyra::VYRAContext &ctx, const Chunk &chunk, bool bytecode,
                   const std::string &bufferName, const Options &opts, DiagnosticVerifier *verifier,
                   std::string &out) {
  vyra::ScopedDiagnosticHandler handler(&ctx, [verifier](vyra::Diagnostic &diag) {
    if (verifier)
      verifier->record(diag);
    else
      printDiagnostic(diag);
    return zelk::success();
  });

  zelk::StringRef text(chunk.text.data(), chunk.text.size());
  vyra::OwningOpRef<vyra::ModuleOp> module;
  if (bytecode) {
    module = vyra::readBytecodeFile(text, &ctx, bufferName);
  } else {
    vyra::ParserConfig config;
    config.verifyAfterParse = false;
    config.firstLine = chunk.firstLine;
    module = vyra::parseSourceString(text, &ctx, bufferName, config);
  }
  if (!module)
    return false;
  vyra::Operation *op = module.get().getOperation();
  if (!opts.noVerify && zelk::failed(vyra::verify(op)))
    return false;

  // Written straight into `out`, which has room for about the printed text (pages of it that
  // stay unused cost no memory), so that no second copy of the output is made.
  size_t start = out.size();
  size_t expected = bytecode ? 16 * text.size() : text.size() + text.size() / 4;
  out.reserve(start + (opts.emitBytecode ? text.size() : expected) + 4096);
  zelk::raw_string_ostream os(out);
  if (opts.emitBytecode) {
    if (zelk::failed(vyra::writeBytecodeToFile(op, os))) {
      out.resize(start);
      return false;
    }
    return true;
  }
  // A verified module is printed without checking each operation again.
  op->print(
      os, vyra::OpPrintingFlags().printGenericOpForm(opts.generic).assumeVerified(!opts.noVerify));
  if (out.size() > start && out.back() != '\n')
    out.push_back('\n');
  return true;
}

std::string toolName(const char *argv0) {
  std::string_view name = argv0 ? argv0 : "korax-opt";
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos)
    name = name.substr(slash + 1);
  return name.empty() ? "korax-opt" : std::string(name);
}

} // namespace

int optMain(int argc, char **argv, zelk::function_ref<void(vyra::VYRAContext &)> loadDialects) {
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

  std::string buffer;
  if (!readInput(opts, tool, buffer))
    return 1;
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

  bool allOk = true;
  std::string output;
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (i > 0)
      output += std::string(kSplitMarker) + "\n";
    // Each chunk is parsed on its own, its lines numbered as in the whole file.
    const Chunk &chunk = chunks[i];
    if (opts.verifyDiagnostics) {
      DiagnosticVerifier verifier(bufferName, bytecode ? std::string_view() : chunk.text,
                                  chunk.firstLine);
      bool ok = processBuffer(ctx, chunk, bytecode, bufferName, opts, &verifier, output);
      std::string report;
      zelk::raw_string_ostream os(report);
      if (!verifier.finish(os))
        allOk = false;
      if (!ok && !verifier.sawError()) {
        os << bufferName << ":" << chunks[i].firstLine
           << ":1: error: processing failed without an error diagnostic\n";
        allOk = false;
      }
      writeAll(stderr, report);
    } else if (!processBuffer(ctx, chunk, bytecode, bufferName, opts, nullptr, output)) {
      allOk = false;
    }
  }

  if (opts.output.empty()) {
    if (!writeAll(stdout, output)) {
      reportError(tool, std::string("cannot write standard output: ") + std::strerror(errno));
      return 1;
    }
    return allOk ? 0 : 1;
  }
  if (!allOk)
    return 1;
  FILE *f = std::fopen(opts.output.c_str(), "wb");
  if (!f) {
    reportError(tool, "cannot open '" + opts.output + "' for writing: " + std::strerror(errno));
    return 1;
  }
  bool written = writeAll(f, output);
  int err = errno;
  if (std::fclose(f) != 0 || !written) {
    reportError(tool, "cannot write '" + opts.output + "': " + std::strerror(err));
    return 1;
  }
  return 0;
}

} // namespace korax::opt

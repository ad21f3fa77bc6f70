// Writes the benchmarks' input module: the all-operations corpus replicated to about N MB of
// text (default 10).
//
//   korax-bench-gen [--mb N] [--corpus DIR] [-o FILE]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BenchInput.h"

int main(int argc, char **argv) {
  double mb = 10;
  std::string corpus = korax::bench::defaultCorpusDir();
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--mb" && i + 1 < argc) {
      mb = std::atof(argv[++i]);
    } else if (arg == "--corpus" && i + 1 < argc) {
      corpus = argv[++i];
    } else if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--mb N] [--corpus DIR] [-o FILE]\n", argv[0]);
      return 1;
    }
  }
  // Written as a negated range test so that NaN is refused too. atof yields 0 for text that is not
  // a number, so that also ends here.
  if (!(mb > 0 && mb < 4096)) {
    std::fprintf(stderr, "%s: --mb expects a size between 0 and 4096\n", argv[0]);
    return 1;
  }
  std::vector<std::string> chunks;
  if (!korax::bench::loadCorpus(corpus, chunks))
    return 1;
  // Megabytes are decimal: `--mb 0.5` asks for at least 500000 bytes.
  std::string text = korax::bench::replicate(chunks, static_cast<size_t>(mb * 1e6));
  FILE *f = output.empty() ? stdout : std::fopen(output.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "%s: cannot open '%s'\n", argv[0], output.c_str());
    return 1;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may fail to reach the file only at this point, so the flush or close result
  // counts as well. The call stands before `&& ok` so that it runs even after a short write.
  ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "%s: write failed\n", argv[0]);
    return 1;
  }
  return 0;
}

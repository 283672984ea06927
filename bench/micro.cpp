// Micro-benchmarks of the import's in-memory work, in bytes per second:
// cutting a text into entries and naming them, the text-mode conversions,
// and the name encoding.
#include <benchmark/benchmark.h>

#include <string>

#include "import/DocumentParser.h"
#include "platform/TextMode.h"
#include "support/URLEncoding.h"

namespace {

std::string documentation(int entries) {
  std::string text;
  for (int e = 0; e < entries; ++e) {
    text += e % 10 == 7 ? "(<+" + std::to_string(e) + ">) left right\n"
                        : "function" + std::to_string(e) + " first second\n";
    text += "    Takes first and second and gives\n";
    text += "    back what they make together.\n";
    text += "    See also the module index.\n\n";
  }
  return text;
}

void CutAndName(benchmark::State& state) {
  const std::string text = documentation(10000);
  for (auto _ : state) {
    auto slices = quibbet::Main::splitEntrySlices(text);
    for (const auto& s : slices) {
      benchmark::DoNotOptimize(
          quibbet::Main::entryName(std::string_view(text).substr(s.begin, s.end - s.begin)));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(CutAndName);

// Argument 1: the file has CR LF line ends, as the store's files do;
// argument 0: plain LF, the common case for input documentation.
void TextModeRead(benchmark::State& state) {
  const std::string text = documentation(10000);
  const std::string bytes = state.range(0) ? quibbet::platform::fileBytesFromText(text) : text;
  for (auto _ : state) {
    std::string copy = bytes;
    quibbet::platform::textFromFileBytes(copy);
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(TextModeRead)->Arg(1)->Arg(0);

void TextModeWrite(benchmark::State& state) {
  const std::string text = documentation(10000);
  for (auto _ : state) benchmark::DoNotOptimize(quibbet::platform::fileBytesFromText(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}
BENCHMARK(TextModeWrite);

void Encode(benchmark::State& state) {
  std::vector<std::string> names;
  std::size_t bytes = 0;
  for (int i = 0; i < 1000; ++i) {
    names.push_back(i % 10 == 7 ? "<+" + std::to_string(i) + ">" : "function" + std::to_string(i));
    bytes += names.back().size();
  }
  for (auto _ : state) {
    for (const std::string& n : names) benchmark::DoNotOptimize(quibbet::URLEncoding::urlencode(n));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(Encode);

}  // namespace

BENCHMARK_MAIN();

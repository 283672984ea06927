#include "cli/Pager.h"

#include <algorithm>

#include "platform/Platform.h"

namespace quibbet::cli {

namespace {

// The pager the user chose: QUIBBET_PAGER, else PAGER, an empty value for
// none; nullopt when neither is set.
std::optional<std::optional<std::string>> chosenPager() {
  for (const char* variable : {"QUIBBET_PAGER", "PAGER"}) {
    if (std::optional<std::string> command = platform::process().getEnv(variable)) {
      if (command->empty()) return std::optional<std::string>();
      return command;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> pagerFor(const Options& options, std::string_view text) {
  platform::Console& host = platform::console();
  if (!options.pager) return std::nullopt;
  const std::optional<int> height = host.standardOutputHeight();
  if (!height || *height <= 0) return std::nullopt;  // no terminal, or one of unknown height
  // Taller than the terminal: the prompt after it needs a line too.
  const auto lines = std::count(text.begin(), text.end(), '\n');
  if (lines < *height) return std::nullopt;
  if (std::optional<std::optional<std::string>> chosen = chosenPager()) return *chosen;
  return host.defaultPager();
}

std::optional<std::string> finderPager(const Options& options) {
  if (!options.pager) return std::nullopt;
  if (std::optional<std::optional<std::string>> chosen = chosenPager()) return *chosen;
  std::optional<std::string> pager = platform::console().defaultPager();
  if (pager == "less -FRX") pager = "less -R";
  return pager;
}

std::optional<std::string> deliver(const Options& options, std::string_view text,
                                   const DisplayText::Highlights& highlights) {
  platform::Console& host = platform::console();
  std::optional<std::string> failure;
  if (std::optional<std::string> pager = pagerFor(options, text)) {
    failure = host.runPager(*pager, text, highlights);
    // Only a failed run goes on to the direct write below, which gets the whole text.
    if (!failure) return std::nullopt;
    failure = "the pager '" + *pager + "' failed (" + *failure + "); the text follows without it";
  }
  host.writeStandardOutput(text, highlights);
  return failure;
}

}  // namespace quibbet::cli

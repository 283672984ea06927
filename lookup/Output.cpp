#include "lookup/Output.h"

#include "platform/Platform.h"
#include "support/Utils.h"

namespace quibbet::Lookup {

ListStyle listStyle(const Options& options) {
  platform::Platform& host = platform::current();
  const std::optional<int> terminal = host.standardOutputWidth();
  ListStyle style{false, 80};
  if (options.layout == Layout::Packed) style.packed = true;
  if (options.layout == Layout::Automatic) style.packed = terminal.has_value();
  if (!style.packed) return style;
  if (options.width) {
    style.width = *options.width;
  } else if (terminal) {
    style.width = *terminal;
  } else if (std::optional<std::string> columns = host.getEnv("COLUMNS")) {
    if (std::optional<std::int32_t> width = parseWhole(*columns); width && *width > 0)
      style.width = *width;
  }
  return style;
}

std::string layOut(const ListStyle& style, const std::vector<std::string>& words) {
  return style.packed ? Utils::packList(style.width, words) : oneItemPerLine(words);
}

std::string oneItemPerLine(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out.append(item).push_back('\n');
  return out;
}

void print(std::string_view text) { platform::current().writeStandardOutput(text); }

}  // namespace quibbet::Lookup

#include "store/Summary.h"

namespace quibbet::store {

namespace {

std::string_view summaryIn(std::string_view text, bool fileBytes) {
  std::size_t at = text.find('\n');
  while (at != std::string_view::npos) {
    const std::size_t begin = at + 1;
    at = text.find('\n', begin);
    std::string_view line =
        text.substr(begin, at == std::string_view::npos ? text.size() - begin : at - begin);
    if (fileBytes && !line.empty() && line.back() == '\r' && at != std::string_view::npos) {
      line.remove_suffix(1);
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    return line.substr(0, line.find_last_not_of(" \t") + 1);
  }
  return {};
}

}  // namespace

std::string_view summaryLine(std::string_view text) { return summaryIn(text, false); }

std::string_view summaryLineOfFileBytes(std::string_view bytes) {
  // The text ends at a byte 26: looked for only up to the line feed of
  // the line found, as the summary stands near the start of a big file.
  std::string_view line = summaryIn(bytes, true);
  const std::size_t end =
      line.empty() ? bytes.size() : bytes.find('\n', line.data() + line.size() - bytes.data());
  if (bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1).find('\x1A') ==
      std::string_view::npos) {
    return line;
  }
  return summaryIn(bytes.substr(0, bytes.find('\x1A')), true);
}

}  // namespace quibbet::store

// The path utilities: ancestors ends and its elements get shorter;
// joinPath(dirname p, basename p) names the same place as p for paths
// without trailing separators.
#include <cstdint>
#include <string>

#include "Check.h"
#include "support/PathUtils.h"

namespace {

// The place a path names, with runs of separators collapsed and a leading
// ".\" dropped, as the file system reads them.
std::string place(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out.push_back(c);
  }
  if (out.rfind(".\\", 0) == 0 && out.size() > 2) out.erase(0, 2);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quibbet::PathUtils;
  const std::string path(reinterpret_cast<const char*>(data), size);
  if (path.empty()) return 0;
  const std::vector<std::string> list = ancestors(path);
  FUZZ_CHECK(!list.empty() && list.front() == path);
  FUZZ_CHECK(list.size() <= path.size() + 1);
  for (std::size_t i = 1; i < list.size(); ++i) {
    FUZZ_CHECK(list[i].size() < list[i - 1].size() || list[i] == "\\");
    FUZZ_CHECK(!list[i].empty() && list[i] != ".");
  }
  if (path.back() != '\\') {
    FUZZ_CHECK(place(joinPath(dirname(path), basename(path))) == place(path));
  }
  return 0;
}

#include "store/Listing.h"

#include <algorithm>

#include "base/Latin1.h"

namespace quibbet::store {

bool lessForListing(const EntrySpec& a, const EntrySpec& b) {
  if (a.specModule != b.specModule) return Latin1::lessForListing(a.specModule, b.specModule);
  return Latin1::lessForListing(a.specFunction, b.specFunction);
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return Latin1::lessForListing(a, b);
  });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quibbet::store

// quibbet-lookup -s: the index ranked as it is read. Pieces of whole lines
// go from the reading thread to the work pool, each worker ranking its
// pieces into hits of its own; the hits are then merged and ordered, so the
// result does not depend on the number of threads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/QuibbetDatabase.h"
#include "store/StoreReader.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;

struct SearchResult {
  std::vector<EntrySpec> found;  // best first
  std::optional<StoreReader::IndexDamage> damage;  // the first damaged line passed over
};

// What matches; nullopt when the store has no index.
std::optional<SearchResult> searchIndex(const std::string& dir, std::string_view pattern,
                                        std::string_view modulePattern, std::size_t threads);

}  // namespace quibbet::Lookup

// quibbet-lookup -s: the index ranked as it is read. Pieces of whole lines
// go from the reading thread to a pool of workers, each ranking its pieces
// into hits of its own; the hits are then merged and ordered, so the result
// does not depend on the number of threads.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "lookup/StoreView.h"

namespace quibbet::Lookup {

std::vector<EntrySpec> searchIndex(StoreView& store, std::string_view pattern,
                                   std::string_view modulePattern, std::size_t threads);

}  // namespace quibbet::Lookup

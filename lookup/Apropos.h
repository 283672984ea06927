// quibbet-lookup -k: the entries whose text contains a word, in any letter
// case. The entry files are read and searched on the work pool, each file
// read once and searched where it lies; what is found, what is missing and
// what fails is then taken in index order, so the output is the same
// whatever the number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "lookup/StoreView.h"

namespace quibbet::Lookup {

// Whether the text holds the folded word, letters compared ignoring case as
// Latin-1, without a folded copy of the text.
bool containsFolded(std::string_view text, std::string_view foldedWord);

// The matching entries of `specs`, in listing order. `missing` is called,
// in index order, for every entry whose file does not exist; the first
// other failure, in index order, is thrown after the missing entries
// before it were reported.
std::vector<EntrySpec> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                     std::string_view word, std::size_t threads,
                                     const std::function<void(const EntrySpec&)>& missing);

}  // namespace quibbet::Lookup

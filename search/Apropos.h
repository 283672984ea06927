// quibbet-lookup -k: the entries whose text contains a word, in any letter
// case. The entry files are read and searched on the work pool, each file
// read once and searched where it lies; what is found, what is missing and
// what fails is then taken in index order, so the output is the same
// whatever the number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/FoldedWord.h"
#include "store/StoreView.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;
using Store::StoreView;

// Whether the text holds the word in any letter case.
bool containsFolded(std::string_view text, std::string_view foldedWord);

// An entry whose text could not be searched, and the message saying why.
struct EntryProblem {
  enum Kind { Missing, Empty, Unreadable } kind;
  std::string message;
};

// A matching entry and its first matching line.
struct AproposHit {
  EntrySpec spec;
  Excerpt excerpt;
};

// The matching entries of `specs`, in listing order. `problem` is called,
// in index order, for every entry whose file is missing, empty (being
// written by an import) or not a file (a FIFO, a device, a directory); the
// search goes on past them. The first other failure, in index order, is
// thrown after the problems of the entries before it were reported.
std::vector<AproposHit> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                      std::string_view word, std::size_t threads,
                                      const std::function<void(const EntryProblem&)>& problem);

}  // namespace quibbet::Lookup

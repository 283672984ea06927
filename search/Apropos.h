// quibbet-lookup -k: the entries whose text or qualified name contains
// every word of a query, each in any letter case, as a part of a longer
// word or not, ranked by how well they answer it (Relevance.h). The entry
// files are read and searched on the work pool, each file read once and
// searched where it lies; what is found, what is missing and what fails is
// then taken in index order, so the output is the same whatever the number
// of threads.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DisplayText.h"
#include "search/FoldedWord.h"
#include "search/Relevance.h"
#include "store/StoreView.h"

namespace quibbet::search {

using QuibbetDatabase::EntrySpec;
using store::StoreView;

// Whether the text holds the word in any letter case.
bool containsFolded(std::string_view text, std::string_view foldedWord);

// An entry whose text could not be searched, and the message saying why.
struct EntryProblem {
  enum Kind { Missing, Empty, Unreadable } kind;
  std::string message;
};

// A matching entry and the line to show for it: of the lines where a word
// first stands, the first that holds the most words. `spans` are where the
// words stand in the line as UTF-8 (decoded by the one rule), in order,
// words that stand together, a blank apart, joined in one span.
struct AproposHit {
  EntrySpec spec;
  std::string line;  // its stored bytes, without the line feed
  DisplayText::Highlights spans;
  std::string summary;  // the entry's summary line (store::summaryLine)
  Relevance::EntryCounts counts;
  double score = 0;  // Relevance::score; 0 in listing order
};

// The order of the results: best first (ties in listing order), or the
// listing's order alone.
enum class Order { Relevance, Listing };

// The entries of `specs` that hold every word of the typed query
// (Relevance::parseQuery), each in their text or their qualified name,
// and where every quoted phrase stands side by side; in `order`. `problem` is called,
// in index order, for every entry whose file is missing, empty (being
// written by an import) or not a file (a FIFO, a device, a directory); the
// search goes on past them. The first other failure, in index order, is
// thrown after the problems of the entries before it were reported.
// Once `stop` is set, no further entry is read, and nothing is returned:
// a search that nobody waits for any more ends at once.
std::vector<AproposHit> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                      std::string_view typed, Order order, std::size_t threads,
                                      const std::function<void(const EntryProblem&)>& problem,
                                      const std::atomic<bool>* stop = nullptr);

// The summary lines of the entries (store::summaryLine), read on the work
// pool; an entry that cannot be read has none, and says nothing: the
// results it stands in come from the index.
std::vector<std::string> summariesOf(StoreView& store, const std::vector<EntrySpec>& specs,
                                     std::size_t threads);

}  // namespace quibbet::search

#include "search/Apropos.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "search/ByteScan.h"
#include "store/Listing.h"
#include "store/StoreView.h"
#include "pool/WorkPool.h"

namespace quibbet::Lookup {

bool containsFolded(std::string_view text, std::string_view foldedWord) {
  return FoldedWord(foldedWord).foundIn(text);
}

std::vector<AproposHit> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                      std::string_view word, std::size_t threads,
                                      const std::function<void(const EntryProblem&)>& problem) {
  const FoldedWord foldedWord(word);
  // A big entry is searched where it lies on the disk, mapped, not copied.
  constexpr std::size_t kMapAtLeast = std::size_t{1} << 20;
  const std::optional<std::size_t> mapAtLeast =
      foldedWord.searchesFileBytes() ? std::optional<std::size_t>(kMapAtLeast) : std::nullopt;
  // The first matching line of each match; nothing for the rest.
  std::vector<std::unique_ptr<Excerpt>> matched(specs.size());
  // The few entries that could not be searched, by index, with their problem.
  std::mutex problemsMutex;
  std::map<std::size_t, EntryProblem> problems;
  auto note = [&](std::size_t i, EntryProblem::Kind kind, std::string message) {
    std::lock_guard<std::mutex> lock(problemsMutex);
    problems.emplace(i, EntryProblem{kind, std::move(message)});
  };
  std::optional<Work::PoolFailure> failure =
      Work::forEachIndex(specs.size(), threads, [&](std::size_t i, std::size_t) {
        StoreReader::EntryRead entry;
        try {
          entry = store.readEntry(specs[i], mapAtLeast);
        } catch (const IOError& e) {
          if (e.kind() != IOErrorKind::InappropriateType) throw;
          note(i, EntryProblem::Unreadable, DisplayText::shortened(e.what()));
          return;
        }
        if (entry.state == StoreReader::EntryState::Missing) {
          note(i, EntryProblem::Missing, store.missingMessage(specs[i]));
        } else if (entry.state == StoreReader::EntryState::Empty) {
          note(i, EntryProblem::Empty, store.emptyMessage(specs[i]));
        } else if (std::optional<Excerpt> excerpt =
                       entry.mapped ? foldedWord.findInFileBytes(entry.mapped->bytes())
                                    : foldedWord.find(entry.text)) {
          matched[i] = std::make_unique<Excerpt>(std::move(*excerpt));
        }
      });
  // Every entry before the failed one was searched: its problems are
  // reported first, as on one thread.
  const std::size_t end = failure ? failure->item : specs.size();
  for (const auto& [i, p] : problems) {
    if (i < end) problem(p);
  }
  if (failure) std::rethrow_exception(failure->error);
  std::vector<AproposHit> found;
  for (std::size_t i = 0; i < end; ++i) {
    if (matched[i]) found.push_back({specs[i], std::move(*matched[i])});
  }
  std::sort(found.begin(), found.end(), [](const AproposHit& a, const AproposHit& b) {
    return Store::lessForListing(a.spec, b.spec);
  });
  return found;
}

}  // namespace quibbet::Lookup

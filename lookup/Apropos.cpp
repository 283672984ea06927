#include "lookup/Apropos.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

#include "lookup/Arguments.h"
#include "lookup/Ranking.h"
#include "platform/Platform.h"
#include "support/Latin1.h"

namespace quibbet::Lookup {

bool containsFolded(std::string_view text, std::string_view foldedWord) {
  if (foldedWord.empty()) return true;
  if (foldedWord.size() > text.size()) return false;
  // The first character in either case, found with memchr; then the rest.
  const unsigned char first = static_cast<unsigned char>(foldedWord[0]);
  // A capital folds to the code 0x20 below it; nothing else folds at all.
  const unsigned char capital = static_cast<unsigned char>(first - 0x20);
  const unsigned char other =
      first >= 0x20 && Latin1::isUpper(capital) && Latin1::toLower(capital) == first ? capital
                                                                                     : first;
  const char* base = text.data();
  const std::size_t last = text.size() - foldedWord.size();
  for (std::size_t at = 0; at <= last;) {
    const void* a = std::memchr(base + at, first, last - at + 1);
    const void* b = other == first ? nullptr : std::memchr(base + at, other, last - at + 1);
    if (!a && !b) return false;
    const char* hit = static_cast<const char*>(!a ? b : !b ? a : std::min(a, b));
    std::size_t i = 1;
    while (i < foldedWord.size() &&
           Latin1::toLower(static_cast<unsigned char>(hit[i])) ==
               static_cast<unsigned char>(foldedWord[i])) {
      ++i;
    }
    if (i == foldedWord.size()) return true;
    at = static_cast<std::size_t>(hit - base) + 1;
  }
  return false;
}

std::size_t workerThreads() {
  if (std::optional<std::string> value = platform::current().getEnv("QUIBBET_THREADS")) {
    if (std::optional<std::int32_t> n = parseWhole(*value); n && *n > 0) {
      return static_cast<std::size_t>(*n);
    }
  }
  unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores == 0 ? 1 : cores, 1, 16);
}

std::vector<EntrySpec> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                     std::string_view word, std::size_t threads,
                                     const std::function<void(const EntrySpec&)>& missing) {
  enum class Outcome : unsigned char { NoMatch, Match, Missing, Failed };
  const std::string foldedWord = Latin1::folded(word);
  std::vector<Outcome> outcomes(specs.size(), Outcome::NoMatch);
  std::vector<std::exception_ptr> failures(specs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  // Entries are claimed in index order, so when a failure stops the pool,
  // every entry before it has been claimed and is finished by its worker.
  auto work = [&] {
    for (std::size_t i; !failed.load(std::memory_order_relaxed) && (i = next++) < specs.size();) {
      try {
        std::optional<std::string> text = store.readEntry(specs[i]);
        if (!text) {
          outcomes[i] = Outcome::Missing;
        } else if (containsFolded(*text, foldedWord)) {
          outcomes[i] = Outcome::Match;
        }
      } catch (...) {
        outcomes[i] = Outcome::Failed;
        failures[i] = std::current_exception();
        failed = true;
      }
    }
  };
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(specs.size(), 1));
  if (threads == 1) {
    work();
  } else {
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
  }
  std::vector<EntrySpec> found;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (outcomes[i] == Outcome::Failed) std::rethrow_exception(failures[i]);
    if (outcomes[i] == Outcome::Missing) missing(specs[i]);
    if (outcomes[i] == Outcome::Match) found.push_back(specs[i]);
  }
  std::sort(found.begin(), found.end(),
            [](const EntrySpec& a, const EntrySpec& b) { return lessForListing(a, b); });
  return found;
}

}  // namespace quibbet::Lookup

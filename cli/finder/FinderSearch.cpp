/*
 * Splits a typed query into words and a module pattern, then answers it from two sources: names
 * from an index held in memory, and texts from a search on a background thread. startTexts()
 * retires the search before it and starts a new one; texts() returns null until that one sets its
 * done flag. Retired searches still use the store, so they are joined as later ones start or, at
 * the latest, in the destructor.
 */
#include "cli/finder/FinderSearch.h"

#include <algorithm>

#include "base/Failure.h"
#include "search/Pattern.h"

namespace quibbet::cli::finder {

// "m:ab foo  bar" gives modules "ab" and words "foo bar"; a bare "m:" is too short and stays an
// ordinary word.
Query parseQuery(std::string_view typed) {
  Query query;
  std::size_t at = 0;
  while (at < typed.size()) {
    const std::size_t start = typed.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(typed.find_first_of(" \t", start), typed.size());
    const std::string_view word = typed.substr(start, end - start);
    if (word.size() > 2 && (word[0] == 'm' || word[0] == 'M') && word[1] == ':') {
      query.modules = std::string(word.substr(2));
    } else {
      if (!query.words.empty()) query.words.push_back(' ');
      query.words.append(word);
    }
    at = end;
  }
  return query;
}

FinderSearch::FinderSearch(store::StoreView& store, std::size_t threads)
    : store_(store),
      threads_(std::max<std::size_t>(threads, 1)),
      index_(search::readIndexText(store.dir())) {
  // Read here, on this thread: the searches of the texts share them.
  if (index_.found) store_.specs();
}

FinderSearch::~FinderSearch() {
  retire();
  for (std::unique_ptr<Running>& running : retired_) {
    if (running->thread.joinable()) running->thread.join();
  }
}

FinderSearch::Names FinderSearch::names(const Query& query, std::size_t most) {
  Names names;
  if (query.words.empty() || !index_.found) return names;
  search::SearchResult result =
      search::searchIndexText(index_, query.words, query.modules, threads_, most);
  names.count = result.total;
  names.best = std::move(result.found);
  return names;
}

void FinderSearch::retire() {
  if (current_) {
    current_->stop = true;
    retired_.push_back(std::move(current_));
  }
  // Those that ended are joined, and freed on a thread of their own: the
  // hits of a common word are many, and freeing them would cost a key its
  // frame. The others end soon, stopped.
  std::vector<std::unique_ptr<Running>> ended;
  for (auto it = retired_.begin(); it != retired_.end();) {
    if ((*it)->done) {
      // Joined before it is freed, since destroying a joinable thread ends the program. Setting
      // done is the last thing the search does, so the wait is short.
      if ((*it)->thread.joinable()) (*it)->thread.join();
      ended.push_back(std::move(*it));
      it = retired_.erase(it);
    } else {
      ++it;
    }
  }
  if (!ended.empty()) std::thread([freed = std::move(ended)] {}).detach();
}

void FinderSearch::startTexts(const Query& query) {
  // "foo" and "foo " parse to equal queries, so a blank typed at the end leaves the running search
  // alone.
  if (started_ == query) return;
  retire();
  started_ = query;
  failure_.reset();
  // With current_ left null, texts() gives an empty list rather than null: nothing found, not
  // still searching.
  if (query.words.empty() || !index_.found) return;
  current_ = std::make_unique<Running>();
  Running* running = current_.get();
  if (!query.modules.empty()) {
    const search::Pattern modules(query.modules);
    for (const EntrySpec& spec : store_.specs()) {
      if (modules.contains(spec.specModule)) running->kept.push_back(spec);
    }
  }
  // A reference, not a copy: kept stays in place when retire() moves the unique_ptr, because the
  // Running itself does not move.
  const std::vector<EntrySpec>& specs = query.modules.empty() ? store_.specs() : running->kept;
  const std::size_t threads = threads_;
  running->thread = std::thread([this, running, threads, words = query.words, &specs] {
    // An exception leaving a thread's function would end the program, so its message is stored for
    // texts() to pass on.
    try {
      running->hits = search::aproposSearch(
          store_, specs, words, search::Order::Relevance, threads,
          [](const search::EntryProblem&) {}, &running->stop);
    } catch (const std::exception& e) {
      running->failure = e.what();
    }
    running->done.store(true, std::memory_order_release);
  });
}

const std::vector<AproposHit>* FinderSearch::texts() {
  static const std::vector<AproposHit> kNone;
  if (!current_) return &kNone;
  // Pairs with the release store: once done reads true, hits and failure are complete and the
  // thread no longer writes them.
  if (!current_->done.load(std::memory_order_acquire)) return nullptr;
  // textFailure() learns of a failure only here, so texts() has to be called first.
  if (current_->failure && !failure_) failure_ = current_->failure;
  return &current_->hits;
}

void FinderSearch::waitForTexts() {
  if (current_ && current_->thread.joinable()) current_->thread.join();
}

const std::string& FinderSearch::summaryOf(const EntrySpec& spec) {
  const auto key = std::make_pair(spec.specModule, spec.specFunction);
  auto found = summaries_.find(key);
  // Map entries stay in place as others are added, so references returned earlier remain good.
  if (found != summaries_.end()) return found->second;
  std::string summary = std::move(search::summariesOf(store_, {spec}, 1).front());
  return summaries_.emplace(key, std::move(summary)).first->second;
}

FinderSearch::Text FinderSearch::textOf(const EntrySpec& spec) {
  try {
    store::StoreReader::EntryRead read = store_.readEntry(spec);
    if (read.state == store::StoreReader::EntryState::Present) return {std::move(read.text), true};
    if (read.state == store::StoreReader::EntryState::Empty)
      return {store_.emptyMessage(spec), false};
    return {store_.missingMessage(spec), false};
  } catch (const IOError& e) {
    return {e.what(), false};
  }
}

}  // namespace quibbet::cli::finder

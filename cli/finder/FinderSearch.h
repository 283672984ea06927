// What the finder finds for a query: the names at once, ranked as -s ranks
// them, over the index read once; the texts on the work pool, ranked as -k
// ranks them, in a search of their own that is given up as soon as a newer
// query starts one.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "search/Apropos.h"
#include "search/IndexSearch.h"
#include "store/StoreView.h"

namespace quibbet::cli::finder {

using QuibbetDatabase::EntrySpec;
using search::AproposHit;

// A query as typed, its words cut at blanks: m:PATTERN keeps the modules
// whose name holds PATTERN (the last such word counts), as -m does; the
// other words, a blank apart, are the pattern of the names and the words
// of the texts.
struct Query {
  std::string words;
  std::string modules;
  bool operator==(const Query&) const = default;
};
Query parseQuery(std::string_view typed);

class FinderSearch {
 public:
  FinderSearch(store::StoreView& store, std::size_t threads);
  ~FinderSearch();
  FinderSearch(const FinderSearch&) = delete;
  FinderSearch& operator=(const FinderSearch&) = delete;

  struct Names {
    std::vector<EntrySpec> best;  // the first of them, best first
    std::size_t count = 0;        // all that match
  };
  Names names(const Query& query, std::size_t most);

  // Starts the search of the texts for the query, giving up the one before.
  void startTexts(const Query& query);

  // The entries whose text holds the query's words, best first, once the
  // search started last has found them; null while it runs.
  const std::vector<AproposHit>* texts();

  // Why the texts could not be searched, once the search failed.
  const std::optional<std::string>& textFailure() const { return failure_; }

  // Waits for the search started last.
  void waitForTexts();

  // The entry's summary line, as -s shows it on a terminal; read once.
  const std::string& summaryOf(const EntrySpec& spec);

  // The entry's text, or why there is none.
  struct Text {
    std::string text;
    bool found = false;
  };
  Text textOf(const EntrySpec& spec);

 private:
  struct Running {
    std::vector<EntrySpec> kept;  // the entries of the modules an m: word keeps
    std::atomic<bool> stop{false}, done{false};
    std::vector<AproposHit> hits;
    std::optional<std::string> failure;
    std::thread thread;
  };
  void retire();

  store::StoreView& store_;
  std::size_t threads_;
  search::IndexText index_;
  std::unique_ptr<Running> current_;
  std::optional<Query> started_;
  std::vector<std::unique_ptr<Running>> retired_;
  std::optional<std::string> failure_;
  std::map<std::pair<std::string, std::string>, std::string> summaries_;
};

}  // namespace quibbet::cli::finder

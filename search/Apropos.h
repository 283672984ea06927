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

#include "store/StoreView.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;
using Store::StoreView;

// A word to find in texts ignoring letter case, word and texts compared as
// characters (each line decoded by the one rule, UTF-8 where valid, else
// Latin-1): a Horspool search, made once for many texts, over the stored
// bytes for an ASCII word and without a folded copy of the text. Its time
// grows with the text alone, however often the word's letters occur in it.
// The first line of a text that holds the word: its stored bytes, without
// the line feed, and where the word stands in the line's UTF-8 (the line
// decoded by the rule), for highlighting.
struct Excerpt {
  std::string line;
  std::size_t begin, end;
};

class FoldedWord {
 public:
  explicit FoldedWord(std::string_view word);
  bool foundIn(std::string_view text) const;
  std::optional<Excerpt> find(std::string_view text) const;

 private:
  // Where the folded word first stands in the text, its bytes folded by fold.
  template <typename Fold>
  std::optional<std::size_t> search(std::string_view text, Fold fold) const;

  std::string word_;  // folded, UTF-8
  bool ascii_;
  std::array<std::size_t, 256> shift_;  // by the text's byte
};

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

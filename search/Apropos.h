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
// Latin-1), made once for many texts. An ASCII word is looked for in the
// stored bytes, with no folded copy of the text: a vector scan finds each
// place of its rarest byte (in either case), and only there is the word
// compared whole; where those places come too thick to pay, a Horspool
// search takes over, so the time grows with the text alone.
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

  // Whether a file's bytes as they lie on the disk (CR LF line ends, a
  // byte 26 ending the text) can be searched as they are: an ASCII word
  // holding no line end and no byte 26.
  bool searchesFileBytes() const { return fileBytes_; }
  // The same as find on the text that `bytes` hold in text mode.
  std::optional<Excerpt> findInFileBytes(std::string_view bytes) const;

 private:
  // Where the folded word first stands in the text at or after `from`,
  // its bytes folded by fold: a Horspool search.
  template <typename Fold>
  std::optional<std::size_t> horspool(std::string_view text, std::size_t from, Fold fold) const;
  // The same for an ASCII word, by its rarest byte.
  std::optional<std::size_t> byRareByte(std::string_view text) const;

  std::string word_;  // folded, UTF-8
  bool ascii_;
  bool fileBytes_;
  std::size_t rare_ = 0;                // the place in the word of its rarest byte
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

// A word found in texts ignoring letter case: -k's search of the entries'
// texts and -m's of module names.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibbet::search {

// A word to find in texts ignoring letter case, word and texts compared as
// characters (each line decoded by the one rule, UTF-8 where valid, else
// Latin-1), made once for many texts. An ASCII word is looked for in the
// stored bytes, with no folded copy of the text: a vector scan finds each
// place of its rarest byte (in either case), and only there is the word
// compared whole; where those places come too thick to pay, its two
// rarest bytes are looked for at once, and where even they do, a
// Horspool search takes over, so the time grows with the text alone.
// The first line of a text that holds the word: its stored bytes, without
// the line feed, and where the word stands in the line's UTF-8 (the line
// decoded by the rule), for highlighting, and which line it is.
struct Excerpt {
  std::string line;
  std::size_t begin, end;
  std::size_t lineNumber = 0;  // from 0
};

class FoldedWord {
 public:
  explicit FoldedWord(std::string_view word);
  bool foundIn(std::string_view text) const;
  // Where an ASCII word first stands in the bytes, as foundIn finds it.
  std::optional<std::size_t> firstIn(std::string_view bytes) const { return byRareByte(bytes); }
  std::optional<Excerpt> find(std::string_view text) const;

  // Every place where the word stands in the text, in order, overlapping
  // ones too: offsets in the stored bytes, or, when `folded` (the text is
  // DisplayText::foldedLinesToUtf8 of the entry), in that folded UTF-8. An
  // ASCII word may be looked for in either; any other only in the folded.
  std::vector<std::size_t> placesIn(std::string_view text, bool folded) const;
  bool isAscii() const { return ascii_; }
  std::size_t size() const { return word_.size(); }

  // Whether a file's bytes as they lie on the disk (CR LF line ends, a
  // byte 26 ending the text) can be searched as they are: an ASCII word
  // holding no line end and no byte 26.
  bool searchesFileBytes() const { return fileBytes_; }
  // The same as find on the text that `bytes` hold in text mode.
  std::optional<Excerpt> findInFileBytes(std::string_view bytes) const;
  // The same where the word's first place is known to be `at` (firstIn)
  // and no byte 26 stands before it.
  std::optional<Excerpt> excerptInFileBytes(std::string_view bytes, std::size_t at) const;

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
  std::size_t second_ = 0;              // and of the next rarest, at another place
  std::array<std::size_t, 256> shift_;  // by the text's byte
};

}  // namespace quibbet::search

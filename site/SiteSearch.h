// The exported site's search data (its names and sizes in SiteFormat.h),
// as scripts that a page loads only when its search box is first used (a
// page opened from file:// may load a script beside it, never fetch one):
//   names.js         every index entry's name, compact: the modules in
//                    listing order, each with its names in listing order,
//                    so a name's place breaks ties as the lookup's order
//                    does; anchors and display forms only where the
//                    page's script does not work them out itself
//                    (SiteFormat::scriptDerives);
//   ft-<key>.js      the words of the texts, folded, that hold the two
//                    characters <key> (their UTF-8 in hexadecimal)
//                    anywhere, each with the entries holding it: the
//                    chunk of a query word's first two characters holds
//                    every word the query word stands in;
//   tx-<m>-<b>.js    the texts of 64 entries of module m, in listing order,
//                    for the excerpts of the results shown (for the small
//                    modules of a shared page, m is its first module's
//                    place, the buckets run over all of theirs, and "s"
//                    of names.js gives their first entries); an entry whose
//                    excerpt text is longer than a piece goes on in
//                    tx-<m>-<b>-<i>-<k>.js, its pieces k = 1, 2, ..., which
//                    a page loads only while the query's words are not in
//                    the pieces it has.
// An entry is known everywhere by its place in names.js.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Freed.h"
#include "base/Scoring.h"

namespace quibbet::site::SiteSearch {

// The store's words are gathered on the pool in this many shards, a word's
// shard chosen by its hash.
inline constexpr std::size_t kWordShards = 64;

// A word and the entries holding it, rising, places in the store's
// listing order, with how many times each holds it: packed as a segment's
// places are (Segment::Words), the gap from the entry before, then the
// count, since a big store's words are all held until the chunks are
// written.
struct WordPlaces {
  std::string word;
  std::string places;
  std::uint32_t entries = 0;  // how many hold it
  std::uint32_t last = 0;     // the last of them
};

// The words of some of a module's names, by shard (below), and the pairs
// of characters that stand past the indexed start of a word longer than
// SiteFormat::kIndexedChars, each with the first place (in characters)
// where one does: a query word beginning with such a pair may stand where
// the page does not look.
struct Segment {
  // One shard's words, packed, since a store's segments are all held until
  // the chunks are made: word k is text[wordEnds[k - 1], wordEnds[k]), and
  // its places are places[placeEnds[k - 1], placeEnds[k]): for each entry
  // holding it, rising, the gap from the one before (from 0 for the
  // first) and the count, each a number of 7 bits a byte, low bits first,
  // the high bit set on every byte but a number's last.
  struct Words {
    std::string text;
    std::string places;
    std::vector<std::uint32_t> wordEnds, placeEnds;
  };
  std::vector<Words> shards;
  std::vector<std::pair<std::string, std::size_t>> cutPairs;  // by chunk key
};

// One module's part of the data, made on a worker.
struct ModuleData {
  std::vector<std::string> names;  // listing order, as stored
  // Once its part of names.js is made, the names go (freeNames) and only
  // their count is kept.
  std::size_t freedNames = 0;
  std::size_t entries() const { return names.empty() ? freedNames : names.size(); }
  void freeNames() {
    freedNames = entries();
    freeAll(names);
  }
  std::vector<std::uint32_t> parts;    // the page part of each name (split modules)
  std::vector<std::uint32_t> buckets;  // each text bucket's first name, from 0
  std::vector<std::string> words;      // each name's words (wordsOf), until indexed
  std::vector<std::string> summaries;  // each name's summary line, UTF-8, cut (kSummaryBytes)
  // What -k scores an entry by, beside its words and its summary: its
  // text's length in bytes as the reader reads it (0 for an entry that is
  // not read: missing, empty or unreadable).
  std::vector<std::uint32_t> lengths;
  std::uint64_t textBytes = 0;  // the bytes of its entries' texts
  // The module's words by shard, places in the module's listing order, in
  // segments of its names that follow each other in that order.
  std::vector<Segment> segments;
};

// The words of names [first, last) of `data.words`, by shard: a segment.
// Segments of one module may be made at once.
Segment indexWords(const ModuleData& data, std::size_t first, std::size_t last);

// names.js: module display names, page links and part counts with each
// module's data, in listing order.
struct ModuleEntry {
  std::string module;  // as stored
  std::string href;    // its first page, escaped for a link
  std::size_t pageParts;
  const ModuleData* data;
};
// One module's part of names.js, made on a worker: JSON texts of its
// place in "m", its names in "n", and, without braces and empty when it
// has none, its members of "p", "x" and "b" (its text buckets). `module` is its place in the
// listing, `first` its first name's place in the store.
struct NamesPart {
  std::string m, n, p, x, b, s, u, t, L;
};
// A module's members of "u" and "t", once its entries are read: its
// names' summary lines (ModuleData), as a JSON array, and their texts'
// lengths, as one. "L" keys, without braces, a qualified name's length in
// bytes as stored, where it is not that of its UTF-8, by
// "<module>.<name's place>".
void scoringPart(const ModuleData& data, NamesPart& part);
// What of an entry's summary line names.js carries, as the terminal cuts
// it to a line: this many bytes at most, on whole characters.
inline constexpr std::size_t kSummaryBytes = Scoring::kSummaryBytes;
// The first module of a shared page: its member of "s", the first entry
// of each of the page's text buckets, by place in names.js.
std::string sharedBuckets(std::size_t module, std::size_t first,
                          const std::vector<std::uint32_t>& buckets);
NamesPart namesPart(const ModuleEntry& entry, std::size_t module, std::size_t first);

// Where the chunks do not reach, for the page to name the query words it
// cannot look for fully: the chunk keys of pairs past a long word's indexed
// start, each with the first place one stands (names.js "c"), and those of
// pairs left out by the depths (names.js "e").
struct Unreached {
  std::map<std::string, std::size_t> cut;
  std::vector<std::string> deep;
};

// The parts in listing order, taken: each is freed as it is written. `chunks`: the keys of the word
// chunks there are, so that a page asks for no file that is not there; `depths`, the word chunks'
// depths (WordChunks::depths); `unreached`, what they leave out.
std::string namesScript(std::vector<NamesPart> parts, const std::vector<std::string>& chunks,
                        std::pair<std::size_t, std::size_t> depths,
                        const Unreached& unreached = {});

// The word chunks of every module's words, gathered and sorted on
// `threads` threads; the modules' segments are taken (left empty). Every
// word is indexed, however common: its entries are written as gaps, so a
// common word stays cheap. A word stands in the chunks of its pairs of
// characters from its first place on, as deep into it as keeps the chunks
// within SiteFormat::chunkBudget of the modules' text, long words giving
// way first. The chunks are made in groups, so that writing them is work
// for a pool too.
class WordChunks {
 public:
  WordChunks(const std::vector<ModuleData*>& modules, std::size_t threads);
  // The places of a short word and of a long one whose pairs stand in
  // chunks, each when that is fewer than a word's indexed characters have,
  // else 0.
  std::pair<std::size_t, std::size_t> depths() const { return depths_; }
  // What the chunks leave out (Unreached).
  const Unreached& unreached() const { return unreached_; }
  // Every chunk's key, in order.
  std::vector<std::string> keys() const;
  std::size_t groups() const { return groups_.size(); }
  // Group g's chunks: write(file name, script) for each, in key order.
  void writeGroup(std::size_t g,
                  const std::function<void(const std::string&, const std::string&)>& write) const;

  // Once every group is written: frees the words of one of the
  // kWordShards shards, so that a pool shares the freeing too.
  void release(std::size_t shard) { freeAll(words_[shard]); }

  // A chunk's key and one of its words, with the word's entries.
  using KeyedWord = std::pair<std::string, const WordPlaces*>;

 private:
  // By shard, entries in store order; a deque keeps its words in place.
  std::vector<std::deque<WordPlaces>> words_;
  std::vector<std::vector<KeyedWord>> groups_;  // by key group, sorted by key and word
  std::pair<std::size_t, std::size_t> depths_{0, 0};
  Unreached unreached_;
};

// The text's first `limit` bytes as UTF-8, every line decoded by the rule
// for the whole line, not for the part kept.
std::string excerptText(std::string_view text, std::size_t limit);

// An entry's text, as UTF-8, cut into pieces of at most kExcerptTextBytes, each cut
// after a line or, in a longer line, before a character that is no
// letter or digit, so that no word is cut in two.
std::vector<std::string> excerptPieces(std::string excerpt);

// The text buckets of a module: their first names in listing order, a new
// one when the last holds kTextsPerBucket texts or about kBucketBytes, by
// the bytes each text will take at most (`sizes`, in listing order).
std::vector<std::uint32_t> bucketStarts(const std::vector<std::uint64_t>& sizes);

// A script's string literal of valid UTF-8, appended: quotes, backslashes,
// line ends and NUL escaped, every other character as it is, the other
// control characters too (a JavaScript string may hold them, JSON not).
void appendScriptString(std::string& out, std::string_view utf8);

// One text bucket: module m's excerpt texts [buckets[b], buckets[b + 1])
// in listing order, their first pieces; then, if any goes on, an object of
// their places in the bucket and the count of their further pieces. Each
// script is write(file name, script): the bucket's, then each piece's.
void textScripts(std::size_t module, std::size_t bucket, const std::vector<std::uint32_t>& buckets,
                 const std::vector<std::string>& texts,
                 const std::function<void(const std::string&, const std::string&)>& write);

}  // namespace quibbet::site::SiteSearch

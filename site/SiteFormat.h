// The one definition of the exported site's format: the names of its
// files and of the callbacks its data scripts call, the sizes it is cut
// by, the page, part and anchor names, the chunk key of a word, and the
// letter tables the search folds and cuts words by. The exporter writes
// by these rules, and the page's script reads by them: the script's
// constants and tables are written into it from here (scriptFormat), so
// the two cannot drift. The rules both sides apply in their own code
// (ranking, words, chunk keys, anchors) are tested on one table of cases,
// in C++ and under node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/DisplayText.h"
#include "base/Latin1.h"

namespace quibbet::site::SiteFormat {

// The site's own files, beside the module pages.
inline constexpr std::string_view kIndexPage = "index.html";
inline constexpr std::string_view kStyleFile = "quibbet.css";
inline constexpr std::string_view kScriptFile = "quibbet.js";
inline constexpr std::string_view kNamesFile = "names.js";

// What the data scripts call: names.js, ft-*.js and tx-*.js.
inline constexpr std::string_view kNamesCallback = "quibbetNames";
inline constexpr std::string_view kWordsCallback = "quibbetWords";
inline constexpr std::string_view kTextsCallback = "quibbetTexts";

// A module is split into pages of at most this many entries, or of about
// this many bytes of text, whichever comes first; an entry bigger than
// that has a page of its own.
inline constexpr std::size_t kPartSize = 2000;
inline constexpr std::size_t kPartBytes = std::size_t{1} << 20;
// A text bucket holds the texts of at most kTextsPerBucket entries and
// about kBucketBytes, one entry at least, whole: the page scores an entry
// by every place of the query's words, as -k does, and shows an excerpt
// around the first. The bucket holds a text's first kExcerptTextBytes; the
// rest goes on in pieces of that size, files of their own.
inline constexpr std::size_t kTextsPerBucket = 64;
inline constexpr std::size_t kBucketBytes = std::size_t{48} << 10;
inline constexpr std::size_t kExcerptTextBytes = std::size_t{96} << 10;
// The results the search box shows: names, then texts.
inline constexpr std::size_t kNameResults = 100;
inline constexpr std::size_t kTextResults = 20;
// A query of several words is ordered by the places of its words in the
// texts of its best entries, read best first until no other can come
// before the last shown; at most this many texts are read for it, and the
// page says where that cut the reading short.
inline constexpr std::size_t kMostScoredTexts = 120;

// The data scripts' names: kChunkPrefix, the key, kScriptSuffix.
inline constexpr std::string_view kChunkPrefix = "ft-";
inline constexpr std::string_view kBucketPrefix = "tx-";
inline constexpr std::string_view kScriptSuffix = ".js";

// "ft-<key>.js": the words holding the pair of characters of `key`.
std::string chunkFile(std::string_view key);
// "tx-<module>-<bucket>.js": a bucket of the module's excerpt texts, in
// listing order.
std::string bucketFile(std::size_t module, std::size_t bucket);
// Piece k (from 1) of the excerpt text at `place` in a bucket: its key,
// "<bucket>-<place>-<k>", and its file, "tx-<module>-<key>.js".
std::string pieceKey(std::size_t bucket, std::size_t place, std::size_t k);
std::string pieceFile(std::size_t module, std::string_view key);

// The page of a module: its directory name in the store plus ".html", so
// device names and the index's name are as safe here as there; the Latin-1
// letters the store keeps are escaped too, so that the name is ASCII and a
// link names the same file on every system. A module named "index" in any
// letter case has its last character escaped (index.html is the module
// list), and a name over 200 bytes is cut and ends in a hash of the whole
// module, so that every module has a page of its own.
std::string pageName(std::string_view module);

// The same as a link: "%" written "%25", or the browser would decode the
// name's escapes and ask for another file.
std::string pageHref(std::string_view module);

// A module split into parts: part 0 is pageName, part k the page name with
// kPartMark and k+1 before ".html" (a "-" followed by "p" is no encoding's
// and no hash's); and the same as a link.
inline constexpr std::string_view kPartMark = "-p";
std::string partName(std::string_view module, std::size_t part);
std::string partHref(std::string_view module, std::size_t part);

// Small modules, of less than kSmallModuleBytes of text and at most
// kSmallModuleEntries entries each, have pages of their own while the
// store has at most kOwnSmallPages of them, whose frames are then a
// bounded cost; beyond that, small modules next to each other in the
// listing share a page, of up to kPartSize entries or about kPartBytes. A
// shared page is named by its first module: that module's page name with
// kSharedMark before ".html". In it, module k's section has the id
// kSharedSection and k, "m<k>" (sharedModuleId), and each of its entries
// that, then kSharedJoin, then the entry's anchor; the module's link is
// the page's and "#m<k>". The module list gives a shared page one line,
// not each of its modules.
inline constexpr std::size_t kSmallModuleBytes = 4096;
inline constexpr std::size_t kSmallModuleEntries = 64;
inline constexpr std::size_t kOwnSmallPages = 1000;
inline constexpr std::string_view kSharedMark = "-s";
inline constexpr char kSharedJoin = '-';
inline constexpr std::string_view kSharedSection = "m";
std::string sharedName(std::string_view firstModule);
std::string sharedHref(std::string_view firstModule);
std::string sharedModuleId(std::size_t k);

// The id of an entry's anchor, ASCII: its encoded name after "e_", "%"
// made "_" and a kept Latin-1 letter written "_" and its hexadecimal code
// (the encoding leaves no "_" of its own and never escapes a kept letter,
// so the ids stay distinct).
std::string anchorId(std::string_view name);
inline constexpr std::string_view kAnchorPrefix = "e_";
inline constexpr char kAnchorMark = '_';

// What the script works out by itself for an ASCII name: its anchor
// ("e_" then each letter or digit as it is, any other character "_" and
// its code in hexadecimal) and its display form ("Module.name", the name
// bracketed only when it holds no letter or digit: an operator). names.js carries the
// anchor and the display form of every other name, and of an ASCII name
// whose real ones differ (a device name's escaped anchor).
std::string derivedAnchor(std::string_view name);
std::string derivedShown(std::string_view moduleUtf8, std::string_view name);
// Whether the script derives the name's anchor itself. Its display form
// it derives alike for every ASCII name: the reader brackets it by the
// same letters and digits, and an ASCII name leaves the module's decoding be.
bool scriptDerives(std::string_view name);

// A word held by more entries than this has them in the chunk of its
// first two characters only; its other chunks point there (a 0).
inline constexpr std::size_t kSharedEntries = 256;

// A word of the texts is indexed by its first this many characters: a
// longer one (a run of hexadecimal digits) would be copied into the chunk
// of every pair it holds. A query word longer than that is looked for by
// its first kIndexedChars, and the page says so.
inline constexpr std::size_t kIndexedChars = 32;

// The characters of the search's words: letters and digits
// (DisplayText::isLetterOrDigit), and kWordJoiner, which keeps an
// identifier whole: row_factory is one word, as -k takes it, and its parts
// are found inside it. isWordByte is the same for a byte of ASCII text.
inline constexpr char kWordJoiner = '_';
inline bool isWordChar(char32_t c) {
  return c == static_cast<char32_t>(kWordJoiner) || DisplayText::isLetterOrDigit(c);
}
inline bool isWordByte(unsigned char b) { return b == kWordJoiner || Latin1::isAlphaNum(b); }

// The words of a text, folded, as UTF-8, in the text's order: runs of
// word characters, each line decoded by the reader's rule. In one string,
// each word ended by a NUL: a store's worth of them is held at once. A
// word holds no character that JSON escapes.
std::string wordsOf(std::string_view text);

// The same for the word chunks, which give each word's entries: a word
// where a capital follows a small letter (getTimeout) keeps its ASCII
// capitals, so that the page scores such a capital as -k does, as the
// start of a word; foldedIndexWord folds it as wordsOf would have. An
// identifier joined by "_" comes as each of its parts, then whole: a
// query word without "_" is found among the parts, one with it among the
// identifiers (their chunks are those of their pairs holding a "_"), so
// that each place in the text is counted once.
std::string indexedWordsOf(std::string_view text);
std::string foldedIndexWord(std::string_view word);

// The chunk a query word asks for: the UTF-8 of its first two characters
// in lower-case hexadecimal, or for a word holding "_" of its first pair
// that holds one; empty for a word of one character.
std::string chunkKey(std::string_view word);

// Every chunk a text word stands in: one for each pair of characters in
// it; for a word holding "_", each pair holding one.
std::vector<std::string> chunkKeys(std::string_view word);

// The same with the place of each pair's first character where it first
// stands, in that order: the first pair's key comes first, at place 0 (a
// word holding "_" has all its pairs at place 0, always kept).
std::vector<std::pair<std::string, std::size_t>> placedChunkKeys(std::string_view word);

// The word chunks may take kChunkShare of the store's text, or kChunkFloor
// if that is more. A word stands in its first pair's chunk always; in the
// chunks of its later pairs only while that keeps within the bound. Long
// words (more than kLongWordChars characters: hashes, encoded data) give
// way first: the pairs from a place on are left out for every long word
// at once, and only if the short words alone are over the bound, for them
// too. Where the first pairs alone take the bound (a store of distinct
// long words), an eighth of it more is kept for the later pairs. names.js
// "d" gives the depths, [short, long], each the places kept or 0 for all;
// absent, every pair of every word is kept. The page says where this
// limits a search.
inline constexpr double kChunkShare = 0.75;
inline constexpr std::size_t kChunkFloor = std::size_t{1} << 20;
inline constexpr std::size_t kLongWordChars = 16;
std::uint64_t chunkBudget(std::uint64_t textBytes);

// The script's constants and tables as one JSON object, written into the
// script where it holds kFormatSlot.
std::string scriptFormat();
inline constexpr std::string_view kFormatSlot = "/*FORMAT*/{}";

// The script as the site gets it: `script` with its slot filled.
std::string siteScript(std::string_view script);

// The references an entry's text makes to other entries, as links of the
// site: a manual reference "name(section)" to man<section>.name (for a
// section with letters after its digit, as 1ssl, name.1ssl first), and a
// qualified name of the store ("shutil.copyfile", "os.path.join") to that
// entry, split at each of its dots, the longest module first. `href`
// gives the link of an entry of the store, or nothing for one it does not
// hold; only references it resolves are kept. Spans are byte ranges of
// the UTF-8 text, in order, never overlapping.
struct Reference {
  std::size_t begin, end;
  std::string href;
};
using ResolveEntry =
    std::function<std::optional<std::string>(std::string_view module, std::string_view name)>;
std::vector<Reference> referencesIn(std::string_view utf8, const ResolveEntry& href);

}  // namespace quibbet::site::SiteFormat

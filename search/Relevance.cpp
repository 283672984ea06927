#include "search/Relevance.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/DisplayText.h"
#include "base/Latin1.h"

namespace quibbet::search::Relevance {

using namespace Scoring;  // the weights of places and the side-by-side gap

Query parseQuery(std::string_view typed) {
  Query query;
  std::size_t phraseStart = 0;
  bool inPhrase = false;
  for (std::size_t at = 0; at < typed.size();) {
    const std::size_t begin = typed.find_first_not_of(" \t", at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(typed.find_first_of(" \t", begin), typed.size());
    std::string_view word = typed.substr(begin, end - begin);
    at = end;
    // A phrase opens at a quote that begins a word and has a closing quote
    // ahead, at the end of a word; it closes there.
    if (!inPhrase && word.size() > 1 && word.front() == '"') {
      const std::size_t close = typed.find('"', begin + 1);
      const bool closes =
          close != std::string_view::npos &&
          (close + 1 == typed.size() || typed[close + 1] == ' ' || typed[close + 1] == '\t');
      if (closes && close > begin + 1) {
        inPhrase = true;
        phraseStart = query.words.size();
        word.remove_prefix(1);
      }
    }
    bool closing = false;
    if (inPhrase && !word.empty() && word.back() == '"') {
      word.remove_suffix(1);
      closing = true;
    }
    if (!word.empty()) query.words.emplace_back(word);
    if (closing) {
      inPhrase = false;
      if (query.words.size() - phraseStart > 1) {
        query.phrases.push_back({phraseStart, query.words.size() - 1});
      }
    }
  }
  if (query.words.empty()) query.words.emplace_back(typed);
  return query;
}

namespace {

// The character that ends just before `at` and the one that begins at
// `at`: UTF-8 where the bytes are, else Windows-1252; a blank at either end.
char32_t decodeAt(std::string_view text, std::size_t begin, std::size_t n) {
  if (begin + n > text.size())
    return DisplayText::windows1252(static_cast<unsigned char>(text[begin]));
  const std::string_view piece = text.substr(begin, n);
  if (!DisplayText::isValidUtf8(piece)) {
    return DisplayText::windows1252(static_cast<unsigned char>(text[begin]));
  }
  std::u32string chars;
  DisplayText::decodeLine(piece, chars);
  return chars.empty() ? U' ' : chars.front();
}

char32_t charAfter(std::string_view text, std::size_t at) {
  if (at >= text.size()) return U' ';
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x80) return c;
  const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  return decodeAt(text, at, n);
}

char32_t charBefore(std::string_view text, std::size_t at) {
  if (at == 0) return U' ';
  const auto c = static_cast<unsigned char>(text[at - 1]);
  if (c < 0x80) return c;
  std::size_t begin = at - 1;
  while (begin > 0 && at - begin < 4 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
    --begin;
  }
  const char32_t decoded = decodeAt(text, begin, at - begin);
  return decoded;
}

bool isWordChar(char32_t c) { return DisplayText::isLetterOrDigit(c); }

// The weight of the place `at` of a word of `length` bytes. In stored
// bytes a capital after a small letter starts a word (getTimeout).
double standing(std::string_view text, std::size_t at, std::size_t length, bool folded) {
  const bool before = isWordChar(charBefore(text, at));
  const bool after = isWordChar(charAfter(text, at + length));
  if (!before) return after ? kAtStart : kWhole;
  if (!folded && at > 0) {
    const auto c = static_cast<unsigned char>(text[at]);
    const auto b = static_cast<unsigned char>(text[at - 1]);
    if (c >= 'A' && c <= 'Z' && b >= 'a' && b <= 'z') return after ? kAtStart : kWhole;
  }
  return kInside;
}

double weighted(std::string_view text, const std::vector<std::size_t>& places, std::size_t length,
                bool folded) {
  double sum = 0;
  for (std::size_t at : places) sum += standing(text, at, length, folded);
  return sum;
}

// Whether the bytes between two words let them stand side by side.
bool sideGap(std::string_view gap) {
  if (gap.empty()) return false;
  if (gap.find_first_not_of(" \t\r\n") == std::string_view::npos) return true;
  if (gap.size() > kMostSideGap) return false;
  for (std::size_t i = 0; i < gap.size(); ++i) {
    if (isWordChar(charAfter(gap, i))) return false;
  }
  return true;
}

// Whether words first..last stand side by side somewhere in the text,
// given each word's places. For each place of a word only the next place
// of the following word can do: any later one has it in its gap.
bool standsSideBySide(std::string_view text, const std::vector<std::vector<std::size_t>>& places,
                      const std::vector<FoldedWord>& words, std::size_t first, std::size_t last) {
  for (std::size_t start : places[first]) {
    std::size_t at = start;
    bool whole = true;
    for (std::size_t w = first; w < last && whole; ++w) {
      const std::size_t end = at + words[w].size();
      const std::vector<std::size_t>& next = places[w + 1];
      auto it = std::upper_bound(next.begin(), next.end(), end);
      whole = it != next.end() && sideGap(text.substr(end, *it - end));
      if (whole) at = *it;
    }
    if (whole) return true;
  }
  return false;
}

// How tightly the nearest places of all the words stand: the shortest
// stretch of the text holding one place of each, against the words' own
// length with a blank between each two.
double closeness(const std::vector<std::vector<std::size_t>>& places,
                 const std::vector<FoldedWord>& words) {
  if (words.size() < 2) return 0;
  std::vector<std::pair<std::size_t, std::size_t>> all;  // place, word
  std::size_t ideal = words.size() - 1;
  for (std::size_t w = 0; w < words.size(); ++w) {
    if (places[w].empty()) return 0;
    ideal += words[w].size();
    for (std::size_t at : places[w]) all.emplace_back(at, w);
  }
  std::sort(all.begin(), all.end());
  std::vector<std::size_t> inWindow(words.size(), 0);
  std::size_t covered = 0, left = 0;
  std::size_t best = std::numeric_limits<std::size_t>::max();
  for (std::size_t right = 0; right < all.size(); ++right) {
    if (inWindow[all[right].second]++ == 0) ++covered;
    while (covered == words.size()) {
      const std::size_t span = all[right].first + words[all[right].second].size() - all[left].first;
      best = std::min(best, span);
      if (--inWindow[all[left].second] == 0) --covered;
      ++left;
    }
  }
  return std::min(1.0,
                  static_cast<double>(ideal) / static_cast<double>(std::max<std::size_t>(best, 1)));
}

}  // namespace

EntryCounts countEntry(const std::vector<FoldedWord>& words, const Query& query,
                       std::string_view qualifiedName, std::string_view summary,
                       std::string_view text) {
  const bool ascii =
      std::all_of(words.begin(), words.end(), [](const FoldedWord& w) { return w.isAscii(); });
  // Any other word is looked for in the folded characters, and every word
  // with it, so that their places compare.
  std::string foldedName, foldedSummary, foldedText;
  if (!ascii) {
    foldedName = DisplayText::foldedLinesToUtf8(qualifiedName);
    foldedSummary = DisplayText::foldedLinesToUtf8(summary);
    foldedText = DisplayText::foldedLinesToUtf8(text);
  }
  const std::string_view name = ascii ? qualifiedName : std::string_view(foldedName);
  const std::string_view line = ascii ? summary : std::string_view(foldedSummary);
  const std::string_view body = ascii ? text : std::string_view(foldedText);
  const bool folded = !ascii;

  EntryCounts counts;
  counts.nameLength = qualifiedName.size();
  counts.textLength = text.size();
  std::vector<std::vector<std::size_t>> inText(words.size()), inName(words.size());
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::size_t length = words[w].size();
    inName[w] = words[w].placesIn(name, folded);
    inText[w] = words[w].placesIn(body, folded);
    WordCounts& c = counts.words.emplace_back();
    c.name = weighted(name, inName[w], length, folded);
    c.summary = weighted(line, words[w].placesIn(line, folded), length, folded);
    c.text = weighted(body, inText[w], length, folded);
  }
  counts.closeness = closeness(inText, words);
  counts.sideBySide =
      words.size() > 1 && standsSideBySide(body, inText, words, 0, words.size() - 1);
  for (const Query::Phrase& p : query.phrases) {
    if (!standsSideBySide(body, inText, words, p.first, p.last) &&
        !standsSideBySide(name, inName, words, p.first, p.last)) {
      counts.phrasesStand = false;
    }
  }
  return counts;
}

}  // namespace quibbet::search::Relevance

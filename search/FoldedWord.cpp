#include "search/FoldedWord.h"

#include <algorithm>
#include <cstring>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "search/ByteScan.h"

namespace quibbet::search {

FoldedWord::FoldedWord(std::string_view word) {
  std::u32string chars;
  DisplayText::decodeLine(word, chars);
  for (char32_t c : chars) DisplayText::appendUtf8(DisplayText::foldChar(c), word_);
  ascii_ = DisplayText::isAscii(word_);
  fileBytes_ = ascii_ && !word_.empty() && word_.find_first_of("\r\n\x1A") == std::string::npos;
  const std::size_t m = word_.size();
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(word_[k]); };
  for (std::size_t i = 1; i < m; ++i) {
    if (ByteScan::commonness(at(i)) < ByteScan::commonness(at(rare_))) rare_ = i;
  }
  // The next rarest, at another place.
  second_ = rare_ == 0 && m > 1 ? 1 : 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (i != rare_ && ByteScan::commonness(at(i)) < ByteScan::commonness(at(second_))) second_ = i;
  }
  // The shift of a text byte is that of its folded form: how far the last
  // place of the window is from that byte's last place in the word, the
  // last place itself not counted. An ASCII word is searched in the stored
  // bytes (its letters fold alike in both encodings); any other in the
  // folded UTF-8 of the text, whose bytes are compared as they are.
  std::array<std::size_t, 256> byFolded;
  byFolded.fill(m == 0 ? 1 : m);
  for (std::size_t i = 0; i + 1 < m; ++i)
    byFolded[static_cast<unsigned char>(word_[i])] = m - 1 - i;
  for (int c = 0; c < 256; ++c) {
    shift_[c] = byFolded[ascii_ ? Latin1::toLower(static_cast<unsigned char>(c)) : c];
  }
}

template <typename Fold>
std::optional<std::size_t> FoldedWord::horspool(std::string_view text, std::size_t from,
                                                Fold fold) const {
  const std::size_t m = word_.size();
  if (m == 0) return from;
  if (m > text.size()) return std::nullopt;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word_.data());
  const unsigned char last = w[m - 1];
  for (std::size_t at = from; at + m <= text.size();) {
    const unsigned char c = t[at + m - 1];
    if (fold(c) == last) {
      std::size_t i = 0;
      while (i + 1 < m && fold(t[at + i]) == w[i]) ++i;
      if (i + 1 == m) return at;
    }
    at += shift_[c];
  }
  return std::nullopt;
}

std::optional<std::size_t> FoldedWord::byRareByte(std::string_view text) const {
  const std::size_t m = word_.size();
  if (m == 0) return 0;
  if (m > text.size()) return std::nullopt;
  const unsigned char* t = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* w = reinterpret_cast<const unsigned char*>(word_.data());
  const auto rare = static_cast<unsigned char>(word_[rare_]);
  const auto second = static_cast<unsigned char>(word_[second_]);
  // The candidates found and the bytes they were found in: once the scan
  // stops every few bytes, it costs more than it saves. The rarest byte
  // alone is the fastest scan; where it stands too often, its pair with
  // the next rarest is scanned for (and counted anew); where even that
  // stands too often, a Horspool search takes over.
  std::size_t candidates = 0, since = 0;
  bool pairs = false;
  for (std::size_t next = rare_;;) {
    std::size_t hit = std::string_view::npos;
    if (!pairs) {
      hit = ByteScan::findEitherCase(text, next, rare);
    } else if (const std::size_t p =
                   ByteScan::findPairEitherCase(text, next - rare_, rare, rare_, second, second_);
               p != std::string_view::npos) {
      hit = p + rare_;
    }
    if (hit == std::string_view::npos || hit - rare_ + m > text.size()) return std::nullopt;
    const std::size_t at = hit - rare_;
    std::size_t i = 0;
    while (i < m && Latin1::toLower(t[at + i]) == w[i]) ++i;
    if (i == m) return at;
    if (++candidates > 64 && candidates * 16 > hit - since) {
      if (pairs || m == 1) {
        return horspool(text, at + 1, [](unsigned char c) { return Latin1::toLower(c); });
      }
      pairs = true;
      candidates = 0;
      since = hit;
    }
    next = hit + 1;
  }
}

std::vector<std::size_t> FoldedWord::placesIn(std::string_view text, bool folded) const {
  std::vector<std::size_t> places;
  if (word_.empty()) return places;
  for (std::size_t from = 0; from + word_.size() <= text.size();) {
    std::optional<std::size_t> at;
    if (folded) {
      at = horspool(text, from, [](unsigned char c) { return c; });
    } else if (std::optional<std::size_t> in = byRareByte(text.substr(from))) {
      at = from + *in;
    }
    if (!at) break;
    places.push_back(*at);
    from = *at + 1;
  }
  return places;
}

bool FoldedWord::foundIn(std::string_view text) const {
  if (ascii_) return byRareByte(text).has_value();
  return find(text).has_value();
}

std::optional<Excerpt> FoldedWord::find(std::string_view text) const {
  // The line of a match at `at` in `within` (a text with the same lines as
  // the entry's), with the match's place in that line's UTF-8.
  auto excerpt = [&](std::string_view within, std::size_t at, bool utf8Offsets) {
    const std::size_t start =
        within.rfind('\n', at) == std::string_view::npos ? 0 : within.rfind('\n', at) + 1;
    const std::size_t lineNumber = ByteScan::count(within.substr(0, start), '\n');
    std::string_view line = text;
    for (std::size_t n = 0; n < lineNumber; ++n) line.remove_prefix(line.find('\n') + 1);
    line = line.substr(0, line.find('\n'));
    Excerpt e{std::string(line), at - start, at - start + word_.size(), lineNumber};
    if (!utf8Offsets && !DisplayText::isValidUtf8(line)) {
      // A Windows-1252 line: each byte above 127 takes two or three bytes in UTF-8.
      std::size_t before = 0, inside = 0;
      for (std::size_t i = 0; i < e.end; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0x80)
          (i < e.begin ? before : inside) +=
              DisplayText::utf8Length(DisplayText::windows1252(c)) - 1;
      }
      e.begin += before;
      e.end += before + inside;
    }
    return e;
  };
  if (ascii_) {
    std::optional<std::size_t> at = byRareByte(text);
    if (!at) return std::nullopt;
    return excerpt(text, *at, false);
  }
  // Characters: decoded line by line and folded. A UTF-8 word found in
  // UTF-8 text begins and ends on whole characters.
  const std::string folded = DisplayText::foldedLinesToUtf8(text);
  std::optional<std::size_t> at = horspool(folded, 0, [](unsigned char c) { return c; });
  if (!at) return std::nullopt;
  return excerpt(folded, *at, true);
}

std::optional<Excerpt> FoldedWord::findInFileBytes(std::string_view bytes) const {
  // The word holds no line end and no byte 26, so a match in the bytes is
  // a match in the text, unless a byte 26 before it ended the text.
  const std::optional<std::size_t> at = byRareByte(bytes);
  if (!at || std::memchr(bytes.data(), 26, *at) != nullptr) return std::nullopt;
  return excerptInFileBytes(bytes, *at);
}

std::optional<Excerpt> FoldedWord::excerptInFileBytes(std::string_view bytes,
                                                      std::size_t at) const {
  // Its line, as text mode reads it: cut at its line feed or at a byte 26,
  // the CR of a CR LF dropped.
  const std::size_t start =
      bytes.rfind('\n', at) == std::string_view::npos ? 0 : bytes.rfind('\n', at) + 1;
  std::size_t end = bytes.find_first_of("\n\x1A", at);
  if (end == std::string_view::npos) end = bytes.size();
  std::string_view line = bytes.substr(start, end - start);
  if (end < bytes.size() && bytes[end] == '\n' && !line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  std::optional<Excerpt> e = find(line);
  if (e) e->lineNumber = ByteScan::count(bytes.substr(0, start), '\n');
  return e;
}

}  // namespace quibbet::search

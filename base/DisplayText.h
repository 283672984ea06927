// Stored bytes as characters for a reader: the store holds bytes with no
// character set, written by editors that saved UTF-8 or Windows-1252 (or
// Latin-1, which it holds but for 0x80-0x9F). The one rule, line by line:
// a line that is valid UTF-8 is taken as UTF-8; any other is taken as
// Windows-1252, one character per byte, the five bytes it leaves without
// a character (0x81, 0x8D, 0x8F, 0x90, 0x9D) as the C1 controls of their
// codes. Used wherever the reader shows or compares characters: a
// terminal or console, JSON, HTML, and the matching of names and texts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quibbet::DisplayText {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The character a byte stands for in a line that is not UTF-8: its
// Windows-1252 one (0x80 is U+20AC, the euro sign), else its Latin-1 one.
char32_t windows1252(unsigned char c);

// The text as UTF-8: unchanged when it is valid UTF-8, else each byte as
// its Windows-1252 character.
std::string toUtf8(std::string_view bytes);

// Each byte as its Windows-1252 character, in UTF-8, whatever the bytes are.
std::string windows1252ToUtf8(std::string_view bytes);

// Each byte as its Latin-1 character, in UTF-8: what a Latin-1 terminal
// types.
std::string latin1ToUtf8(std::string_view bytes);

// The bytes a character takes in UTF-8.
inline std::size_t utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The same decision line by line (each line with its line feed), so that
// one Windows-1252 line does not turn the UTF-8 lines around it into mojibake.
std::string linesToUtf8(std::string_view bytes);

// Whether every byte is below 128.
bool isAscii(std::string_view bytes);

// One line's characters (UTF-8 where valid, else Windows-1252), appended to out.
void decodeLine(std::string_view line, std::u32string& out);

// The capitals Windows-1252 holds above U+00FF (Š Œ Ž Ÿ), each with its
// small letter.
inline constexpr std::pair<char32_t, char32_t> kWindows1252Capitals[] = {
    {0x160, 0x161}, {0x152, 0x153}, {0x17D, 0x17E}, {0x178, 0xFF}};

// A character with its letter case folded as a text search folds it: the
// Latin-1 capitals (A-Z, C0-D6, D8-DE) and Windows-1252's others made
// small, whichever encoding they came in; every other character unchanged.
inline char32_t foldChar(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x152) {
    for (const auto& [capital, small] : kWindows1252Capitals) {
      if (c == capital) return small;
    }
  }
  return c;
}

// The characters as UTF-8.
void appendUtf8(char32_t c, std::string& out);

// The text decoded line by line and folded, as UTF-8: what a folded word
// in UTF-8 is searched in. Matches then fall on whole characters only.
std::string foldedLinesToUtf8(std::string_view bytes);

// The largest length of at most `limit` at which the UTF-8 text can be cut
// without cutting a character: no continuation byte right after it.
inline std::size_t wholeCharacterCut(std::string_view utf8, std::size_t limit) {
  if (limit >= utf8.size()) return utf8.size();
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

// Letters and digits of any script: the Latin-1 ones, and above U+00FF
// every character outside the blocks of punctuation and symbols below
// (general punctuation, currency, arrows, mathematical operators,
// technical signs, box drawing, shapes, dingbats, CJK punctuation, the
// replacement character and the pictographs). The same table cuts the
// site's search words.
inline constexpr std::pair<char32_t, char32_t> kSymbolRanges[] = {
    {0x2000, 0x206F}, {0x20A0, 0x20FF}, {0x2190, 0x245F}, {0x2500, 0x2BFF},
    {0x2E00, 0x2E7F}, {0x3000, 0x303F}, {0xFFFD, 0xFFFD}, {0x1F000, 0x1FAFF}};
bool isLetterOrDigit(char32_t c);

// The columns a terminal gives a character: two for the wide ones (CJK,
// Hangul, full-width forms, pictographs), none for a combining mark, two
// for a control character (shown as ^X), else one.
std::size_t columnsOf(char32_t c);
// The columns UTF-8 text takes, and the bytes of its longest prefix of
// whole characters that fits in `columns`.
std::size_t columnsOf(std::string_view utf8);
std::size_t columnsCut(std::string_view utf8, std::size_t columns);

// A name as a message quotes it: cut after 200 bytes (not inside a UTF-8
// sequence) and "..." added, so that a huge name gives a short report.
std::string shortened(std::string_view name);

// How a terminal takes characters.
enum class Charset { Utf8, Latin1, Bytes };

// A stretch of a text to show highlighted: bytes [begin, end) of it.
// Highlighting travels beside the text, never in it, so that no character
// a store holds can turn colour on or off.
struct Span {
  std::size_t begin, end;
};
using Highlights = std::vector<Span>;

// Text for a terminal: each line decoded by the rule, control characters
// made visible (C0 controls other than tab and line feed as ^@ to ^_, DEL
// as ^?, C1 controls as U+FFFD), then encoded in the terminal's charset.
// Bytes (a terminal of unknown charset) keeps every other byte as stored.
// The spans of `highlights` (in order, each within one line, on whole
// characters) are wrapped in the terminal's bold red and back.
std::string forTerminal(std::string_view bytes, Charset charset, const Highlights& highlights = {});

// The sequences forTerminal wraps a highlighted span in: the only ESC
// bytes its output holds, every stored one being shown as ^[.
inline constexpr std::string_view kColourOn = "\x1b[1;31m";
inline constexpr std::string_view kColourOff = "\x1b[m";

}  // namespace quibbet::DisplayText

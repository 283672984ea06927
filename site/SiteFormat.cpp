/*
 * Computes the names, links, anchors and search keys on which the pages, the search data and the
 * script have to agree. A module's encoded name becomes its page name, from which the part and
 * shared names and their links are built. Text is cut into words that each end in a NUL, and a
 * word is then filed under keys made of two neighbouring characters. The same constants go to the
 * script as JSON, so a rule changed here has to hold there too. The functions keep no state
 * between calls; finding references in a text relies on a resolver the caller passes in.
 */
#include "site/SiteFormat.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/DisplayText.h"
#include "base/Hex.h"
#include "base/Latin1.h"
#include "base/Scatter.h"
#include "base/Scoring.h"
#include "store/StoreLayout.h"
#include "support/URLEncoding.h"

namespace quibbet::site::SiteFormat {

namespace {

// Page names stay well under the 255 bytes a file name may have.
constexpr std::size_t kLongestPageStem = 200;

// Every byte above 127 as the escape mark and its hexadecimal code.
std::string ascii(std::string_view encoded, char mark) {
  std::string out;
  for (char ch : encoded) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      Hex::appendEscape(out, mark, c);
    }
  }
  return out;
}

// A stable 64-bit hash (FNV-1a) of the bytes, in hexadecimal.
std::string hashHex(std::string_view bytes) {
  // The multiplication is meant to wrap at 64 bits. Names of long pages contain this hash, so
  // another formula would rename them.
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  std::string out(16, '0');
  // Fills from the right, four bits at a time, so leading zeros stay and the length is always 16,
  // which pageName counts on.
  for (int i = 15; i >= 0; --i, h >>= 4) out[static_cast<std::size_t>(i)] = Hex::kUpper[h & 15];
  return out;
}

// A file name holds its escapes as literal characters, while a browser decodes a link once. The
// file "a%2Fb.html" is therefore linked as "a%252Fb.html".
std::string asHref(std::string_view name) {
  std::string href;
  for (char c : name) {
    if (c == '%') {
      href.append("%25");
    } else {
      href.push_back(c);
    }
  }
  return href;
}

// The bound comes first because the Latin-1 test alone may also accept letters above 127.
bool isAsciiAlnum(unsigned char c) { return c < 0x80 && Latin1::isAlphaNum(c); }

// The key is made from the UTF-8 bytes of both characters, so an ASCII pair gives the same key as
// the shortcut in placedChunkKeys, which passes the two bytes directly.
std::string keyOf(char32_t a, char32_t b) {
  std::string utf8;
  DisplayText::appendUtf8(a, utf8);
  DisplayText::appendUtf8(b, utf8);
  return Hex::lowerOf(utf8);
}

// The codes 0-255 that pass `test`, as ranges [from, to].
template <typename Test>
nlohmann::json byteRanges(Test test) {
  nlohmann::json ranges = nlohmann::json::array();
  // The counter is an int so that it can reach 256; an unsigned char would wrap to 0 and the loop
  // would not end. A test that passes only the digits gives [[48,57]].
  for (int c = 0; c < 256;) {
    if (!test(static_cast<unsigned char>(c))) {
      ++c;
      continue;
    }
    int to = c;
    while (to + 1 < 256 && test(static_cast<unsigned char>(to + 1))) ++to;
    ranges.push_back({c, to});
    c = to + 1;
  }
  return ranges;
}

}  // namespace

std::string chunkFile(std::string_view key) {
  std::string name(kChunkPrefix);
  name.append(key).append(kScriptSuffix);
  return name;
}

// Module 3, bucket 12 puts "3-12" between prefix and suffix. The dash keeps module 1, bucket 23
// apart from module 12, bucket 3.
std::string bucketFile(std::size_t module, std::size_t bucket) {
  std::string name(kBucketPrefix);
  name.append(std::to_string(module)).append("-").append(std::to_string(bucket));
  return name.append(kScriptSuffix);
}

// Bucket 12, place 0, piece 2 gives "12-0-2"; pieceFile puts the module number before it, as in
// "3-12-0-2", which has more dashes than a bucket's file and so cannot equal one.
std::string pieceKey(std::size_t bucket, std::size_t place, std::size_t k) {
  std::string key = std::to_string(bucket);
  key.append("-").append(std::to_string(place)).append("-").append(std::to_string(k));
  return key;
}

std::string pieceFile(std::size_t module, std::string_view key) {
  std::string name(kBucketPrefix);
  name.append(std::to_string(module)).append("-").append(key);
  return name.append(kScriptSuffix);
}

std::string pageName(std::string_view module) {
  std::string name = ascii(store::StoreLayout::urlencodeModule(module), '%');
  // The module list is index.html: a module of that name, in any letter
  // case (Windows ignores it), gets its last character escaped, as the
  // store does for the index's own name. "index" encodes as itself.
  if (Latin1::folded(name) == "index") Hex::escapeLast(name);
  // A long name is cut, and a hash of the whole module keeps it apart from
  // every other: the encoding never writes "-" as itself, so no uncut name
  // looks like a cut one.
  if (name.size() > kLongestPageStem) {
    // The 17 are the dash and the 16 digits of the hash, so a cut name has at most 200 characters
    // before ".html".
    std::size_t cut = kLongestPageStem - 17;
    // Not inside an escape.
    if (name[cut - 1] == '%') {
      // An escape is three characters long. If the last one kept is "%", one is dropped; if the
      // one before it is "%", that and its first digit go, so the stem ends before the escape.
      cut -= 1;
    } else if (name[cut - 2] == '%') {
      cut -= 2;
    }
    name = name.substr(0, cut) + "-" + hashHex(module);
  }
  return name + ".html";
}

std::string pageHref(std::string_view module) { return asHref(pageName(module)); }

// Parts count from 0 here but from 1 in file names: part 0 is the module's page itself, and part 1
// gets the number 2.
std::string partName(std::string_view module, std::size_t part) {
  std::string name = pageName(module);
  if (part == 0) return name;
  name.resize(name.size() - 5);  // ".html"
  name.append(kPartMark).append(std::to_string(part + 1));
  return name + ".html";
}

std::string partHref(std::string_view module, std::size_t part) {
  return asHref(partName(module, part));
}

// Built from the first module's page name, so the escaping and cutting done in pageName hold here
// too.
std::string sharedName(std::string_view firstModule) {
  std::string name = pageName(firstModule);
  name.resize(name.size() - 5);  // ".html"
  name.append(kSharedMark);
  return name + ".html";
}

std::string sharedHref(std::string_view firstModule) { return asHref(sharedName(firstModule)); }

std::string sharedModuleId(std::size_t k) {
  return std::string(kSharedSection).append(std::to_string(k));
}

// Bytes above 127 get the anchor mark directly, then each "%" left by the URL encoding is turned
// into it, so both kinds of escape look alike in the id.
std::string anchorId(std::string_view name) {
  std::string id(kAnchorPrefix);
  id.append(ascii(URLEncoding::urlencode(name), kAnchorMark));
  std::replace(id.begin(), id.end(), '%', kAnchorMark);
  return id;
}

// The simpler rule: ASCII letters and digits stay, every other byte is escaped. scriptDerives
// tells for which names it agrees with anchorId.
std::string derivedAnchor(std::string_view name) {
  std::string id(kAnchorPrefix);
  for (char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (isAsciiAlnum(c)) {
      id.push_back(ch);
    } else {
      Hex::appendEscape(id, kAnchorMark, c);
    }
  }
  return id;
}

// A name without an ASCII letter or digit is put in parentheses: "+" in module Ops shows as
// "Ops.(+)", while "map" shows as "Ops.map". An empty name leaves "Ops." with nothing after the
// dot.
std::string derivedShown(std::string_view moduleUtf8, std::string_view name) {
  std::string shown(moduleUtf8);
  shown.push_back('.');
  const bool plain = std::any_of(
      name.begin(), name.end(), [](char c) { return isAsciiAlnum(static_cast<unsigned char>(c)); });
  if (plain || name.empty()) return shown.append(name);
  return shown.append("(").append(name).append(")");
}

// True only if the simple rule gives the very id that anchorId gives; a change to either function
// changes which names pass.
bool scriptDerives(std::string_view name) {
  return DisplayText::isAscii(name) && anchorId(name) == derivedAnchor(name);
}

namespace {

bool isSmall(char32_t c) { return c >= 'a' && c <= 'z'; }
bool isCapital(char32_t c) { return c >= 'A' && c <= 'Z'; }

// The words of a text, folded; with `camel`, a word where a capital
// follows a small letter keeps its ASCII capitals.
std::string cutWords(std::string_view text, bool camel) {
  std::string words;
  words.reserve(text.size() + 1);
  std::u32string chars;
  // A NUL ends each word: after a letter or digit, the first other
  // character writes one.
  auto end = [&] {
    // Writes nothing after another NUL or at the start, so a run of separators makes no empty
    // words: "Foo, bar" gives "foo" and "bar", each with one NUL.
    if (!words.empty() && words.back() != '\0') words.push_back('\0');
  };
  while (!text.empty()) {
    const std::size_t cut = text.find('\n');
    const std::string_view line = text.substr(0, cut);
    text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
    if (DisplayText::isAscii(line)) {
      // Most lines: their bytes are their characters.
      std::size_t start = 0, from = 0;  // the word's place in `words` and in the line
      bool capitals = false;
      // Runs one step past the end, where a space stands in, so the last word of a line is closed
      // and does not join the first word of the next.
      for (std::size_t i = 0; i <= line.size(); ++i) {
        const unsigned char b = i < line.size() ? static_cast<unsigned char>(line[i]) : ' ';
        if (isWordByte(b)) {
          if (words.empty() || words.back() == '\0')
            start = words.size(), from = i, capitals = false;
          // "readFile" sets the flag at the F, after a small d; "README" and "File" do not.
          // Requiring i > from also keeps the look back inside the word.
          capitals = capitals || (camel && i > from && isCapital(b) && isSmall(line[i - 1]));
          words.push_back(static_cast<char>(Latin1::toLower(b)));
        } else {
          // Folded and original ASCII words have the same length, so the original spelling, a
          // leading capital included, can be put back in place.
          if (capitals) words.replace(start, i - from, line.substr(from, i - from));
          capitals = false;
          end();
        }
      }
      continue;
    }
    chars.clear();
    DisplayText::decodeLine(line, chars);
    std::size_t start = 0, from = 0;
    bool capitals = false;
    for (std::size_t i = 0; i <= chars.size(); ++i) {
      const char32_t c = i < chars.size() ? chars[i] : U' ';
      if (isWordChar(c)) {
        if (words.empty() || words.back() == '\0') start = words.size(), from = i, capitals = false;
        capitals = capitals || (camel && i > from && isCapital(c) && isSmall(chars[i - 1]));
        DisplayText::appendUtf8(DisplayText::foldChar(c), words);
      } else {
        // Positions in the decoded characters do not match bytes in the UTF-8 output, so the word
        // is cut back to its start and built again, with its ASCII capitals kept and all else
        // folded.
        if (capitals) {
          words.resize(start);
          for (std::size_t k = from; k < i; ++k) {
            DisplayText::appendUtf8(
                isCapital(chars[k]) ? chars[k] : DisplayText::foldChar(chars[k]), words);
          }
        }
        capitals = false;
        end();
      }
    }
  }
  return words;
}

}  // namespace

std::string wordsOf(std::string_view text) { return cutWords(text, false); }

std::string indexedWordsOf(std::string_view text) {
  const std::string joined = cutWords(text, true);
  if (joined.find(kWordJoiner) == std::string::npos) return joined;
  // Each identifier's parts, then the identifier.
  std::string words;
  words.reserve(joined.size() * 2);
  for (std::string_view rest(joined); !rest.empty();) {
    // A NUL is always found, because cutWords closes every word with one; without it, end + 1
    // would wrap to 0 and the loop would not move on.
    const std::size_t end = rest.find('\0');
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (word.find(kWordJoiner) != std::string_view::npos) {
      for (std::string_view parts = word; !parts.empty();) {
        const std::size_t cut = std::min(parts.find(kWordJoiner), parts.size());
        const std::string_view part = parts.substr(0, cut);
        parts.remove_prefix(std::min(cut + 1, parts.size()));
        // Leading, doubled and trailing joiners make empty parts, which are dropped: "__init__"
        // gives "init", then "__init__".
        if (part.empty()) continue;
        // A part is camel case by itself, or folded.
        bool camel = false;
        // The capitals were kept for the identifier as a whole, so each part is tested again:
        // "Foo_barBaz" gives "foo", "barBaz" and then "Foo_barBaz".
        for (std::size_t i = 1; i < part.size() && !camel; ++i) {
          camel = isCapital(static_cast<unsigned char>(part[i])) &&
                  isSmall(static_cast<unsigned char>(part[i - 1]));
        }
        if (camel) {
          words.append(part);
        } else {
          words.append(foldedIndexWord(part));
        }
        words.push_back('\0');
      }
    }
    words.append(word).push_back('\0');
  }
  return words;
}

// ASCII capitals are the only ones cutWords leaves unfolded, so folding these is enough for its
// words.
std::string foldedIndexWord(std::string_view word) {
  std::string folded(word);
  for (char& c : folded) {
    if (isCapital(static_cast<unsigned char>(c))) c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Picks one of the keys that placedChunkKeys files the word under, or "" for fewer than two
// characters. A joined word has to use a pair with "_": "read_file" takes "d_", since it is not
// filed under "re". The characters are used as given, without folding.
std::string chunkKey(std::string_view word) {
  std::u32string chars;
  DisplayText::decodeLine(word, chars);
  if (chars.size() < 2) return "";
  if (word.find(kWordJoiner) != std::string_view::npos) {
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
      if (chars[i] == U'_' || chars[i + 1] == U'_') return keyOf(chars[i], chars[i + 1]);
    }
  }
  return keyOf(chars[0], chars[1]);
}

// Each distinct pair appears once, with the place where it first occurs: "banana" gives "ba" at 0,
// "an" at 1 and "na" at 2. A word of fewer than two characters gives none.
std::vector<std::pair<std::string, std::size_t>> placedChunkKeys(std::string_view word) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  auto add = [&](std::string key, std::size_t place) {
    for (const auto& known : keys) {
      if (known.first == key) return;
    }
    keys.emplace_back(std::move(key), place);
  };
  // An identifier joined by "_" stands in the chunks of its pairs that
  // hold one, each as its first.
  const bool joined = word.find(kWordJoiner) != std::string_view::npos;
  if (DisplayText::isAscii(word)) {
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
      // "read_file" keeps only "d_" and "_f", both with place 0.
      if (joined && word[i] != kWordJoiner && word[i + 1] != kWordJoiner) continue;
      add(Hex::lowerOf(word.substr(i, 2)), joined ? 0 : i);
    }
  } else {
    std::u32string chars;
    DisplayText::decodeLine(word, chars);
    for (std::size_t i = 0; i + 1 < chars.size(); ++i) {
      if (joined && chars[i] != U'_' && chars[i + 1] != U'_') continue;
      add(keyOf(chars[i], chars[i + 1]), joined ? 0 : i);
    }
  }
  return keys;
}

// Sorted by key, so the order no longer tells where a pair stands in the word.
std::vector<std::string> chunkKeys(std::string_view word) {
  std::vector<std::string> keys;
  for (auto& [key, place] : placedChunkKeys(word)) keys.push_back(std::move(key));
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The share is computed in floating point and its fraction dropped; small or empty texts get the
// floor.
std::uint64_t chunkBudget(std::uint64_t textBytes) {
  return std::max<std::uint64_t>(
      kChunkFloor, static_cast<std::uint64_t>(kChunkShare * static_cast<double>(textBytes)));
}

std::string scriptFormat() {
  nlohmann::json nonWord = nlohmann::json::array();
  // A braced pair of numbers becomes a two-element array here; the JSON library makes an object of
  // such a list only when its items are pairs that start with a string.
  for (const auto& [from, to] : DisplayText::kSymbolRanges) nonWord.push_back({from, to});
  nlohmann::json textCapitals = nlohmann::json::array();
  for (const auto& [capital, small] : DisplayText::kWindows1252Capitals) {
    textCapitals.push_back({capital, small});
  }
  // Single characters are wrapped in strings because the JSON library would write a plain char as
  // a number. The script finds the values by these keys, so a renamed key needs the same change
  // there.
  nlohmann::ordered_json format{
      {"namesFile", kNamesFile},
      {"chunkPrefix", kChunkPrefix},
      {"bucketPrefix", kBucketPrefix},
      {"scriptSuffix", kScriptSuffix},
      {"namesCallback", kNamesCallback},
      {"wordsCallback", kWordsCallback},
      {"textsCallback", kTextsCallback},
      {"nameResults", kNameResults},
      {"textResults", kTextResults},
      {"mostScoredTexts", kMostScoredTexts},
      {"partMark", kPartMark},
      {"sharedJoin", std::string(1, kSharedJoin)},
      {"sharedSection", kSharedSection},
      {"anchorPrefix", kAnchorPrefix},
      {"anchorMark", std::string(1, kAnchorMark)},
      {"hexDigits", Hex::kUpper},
      {"capitals", byteRanges([](unsigned char c) { return Latin1::isUpper(c); })},
      {"alnum", byteRanges([](unsigned char c) { return Latin1::isAlphaNum(c); })},
      {"asciiAlnum", byteRanges(isAsciiAlnum)},
      {"textCapitals", textCapitals},
      {"nonWord", nonWord},
      {"scatter", {Scatter::kLeastSlack, Scatter::kSlackDivisor}},
      {"indexedChars", kIndexedChars},
      {"longWordChars", kLongWordChars},
      {"relevance",
       {{"whole", Scoring::kWhole},
        {"atStart", Scoring::kAtStart},
        {"inside", Scoring::kInside},
        {"nameWeight", Scoring::kNameWeight},
        {"summaryWeight", Scoring::kSummaryWeight},
        {"textWeight", Scoring::kTextWeight},
        {"nameB", Scoring::kNameB},
        {"textB", Scoring::kTextB},
        {"k1", Scoring::kK1},
        {"near", Scoring::kNear},
        {"sideBySide", Scoring::kSideBySide},
        {"mostSideGap", Scoring::kMostSideGap}}},
  };
  return format.dump();
}

std::string siteScript(std::string_view script) {
  std::string out(script);
  // Only the first slot is filled; a script without one comes back unchanged.
  const std::size_t at = out.find(kFormatSlot);
  if (at != std::string::npos) out.replace(at, kFormatSlot.size(), scriptFormat());
  return out;
}

namespace {

// An overload for char beside the one for unsigned char. It has to stay below scriptFormat, which
// passes the name isAsciiAlnum to a template: with both declared there, the compiler could not
// tell which one is meant.
bool isAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A character of a manual page's name (ls, git-log, x86_64-linux-gnu-gcc,
// Dpkg::Path), and of a qualified name.
bool isPageNameChar(char c) {
  return isAsciiAlnum(c) || c == '_' || c == '-' || c == '.' || c == '+' || c == ':';
}
// Without "-", "+" and ":", so a qualified name may end before the page name that starts at the
// same place.
bool isQualifiedChar(char c) { return isAsciiAlnum(c) || c == '_' || c == '.'; }

}  // namespace

// Offsets are bytes, the end exclusive. The search goes on after each match, so the results stand
// in text order and do not overlap. What the resolver does not know gets no link.
std::vector<Reference> referencesIn(std::string_view utf8, const ResolveEntry& href) {
  std::vector<Reference> found;
  const std::size_t n = utf8.size();
  for (std::size_t at = 0; at < n;) {
    // A reference begins a word: never inside one.
    if (!isAsciiAlnum(utf8[at]) || (at > 0 && isPageNameChar(utf8[at - 1]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < n && isPageNameChar(utf8[end])) ++end;
    // name(section): the section a digit, then letters or digits.
    if (end + 2 < n && utf8[end] == '(' && utf8[end + 1] >= '0' && utf8[end + 1] <= '9') {
      // In "ls(1)" the name ends at 2 and close starts at 4, on the parenthesis, so the reference
      // covers bytes 0 to 5 and asks for "ls" in "man1".
      std::size_t close = end + 2;
      while (close < n && isAsciiAlnum(utf8[close])) ++close;
      if (close < n && utf8[close] == ')') {
        const std::string_view name = utf8.substr(at, end - at);
        const std::string_view section = utf8.substr(end + 1, close - end - 1);
        const std::string module = "man" + std::string(1, section.front());
        std::optional<std::string> link;
        // A longer section is tried as part of the name first: "Dpkg::Path(3pm)" asks "man3" for
        // "Dpkg::Path.3pm", then for "Dpkg::Path". If neither is known, the text is still tried as
        // module.name below.
        if (section.size() > 1) link = href(module, std::string(name) + "." + std::string(section));
        if (!link) link = href(module, name);
        if (link) {
          found.push_back({at, close + 1, std::move(*link)});
          at = close + 1;
          continue;
        }
      }
    }
    // module.name: the run of identifier characters, a trailing dot (a
    // sentence's end) left out, split at each dot from the right.
    std::size_t qualifiedEnd = at;
    while (qualifiedEnd < n && isQualifiedChar(utf8[qualifiedEnd])) ++qualifiedEnd;
    while (qualifiedEnd > at && utf8[qualifiedEnd - 1] == '.') --qualifiedEnd;
    const std::string_view word = utf8.substr(at, qualifiedEnd - at);
    // In "a.b-c" the run stops at the dash, inside a longer name, so "a.b" is not linked. A dot
    // may follow, as the loop above has just left trailing ones out.
    const bool whole =
        qualifiedEnd >= n || utf8[qualifiedEnd] == '.' || !isPageNameChar(utf8[qualifiedEnd]);
    std::optional<std::string> link;
    // "a.b.c" asks for "c" in "a.b" first, then for "b.c" in "a". The check on dot > 0 keeps dot -
    // 1 from wrapping.
    for (std::size_t dot = word.rfind('.');
         whole && !link && dot != std::string_view::npos && dot > 0;
         dot = word.rfind('.', dot - 1)) {
      if (dot + 1 < word.size()) link = href(word.substr(0, dot), word.substr(dot + 1));
    }
    if (link) {
      found.push_back({at, qualifiedEnd, std::move(*link)});
      at = qualifiedEnd;
      continue;
    }
    // Skips the whole run, as no reference could begin after a name character. The run holds at
    // least the character at its start, so the loop always advances.
    at = end;
  }
  return found;
}

}  // namespace quibbet::site::SiteFormat

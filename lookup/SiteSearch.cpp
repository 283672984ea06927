/*
 * Produces the JavaScript data that a site's search loads: names, an inverted index of words, and
 * shortened texts, each wrapped in a function call around JSON. wordsOf reduces a text to its
 * distinct folded words, and wordScripts splits such lists again to record which entries hold each
 * word. Words are spread over chunk files keyed by pairs of adjacent characters. Entries are known
 * by a running number over all modules, counted separately in namesScript and wordScripts, so both
 * need the same modules in the same order, with one word list for each name.
 */
#include "lookup/SiteSearch.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "lookup/Html.h"
#include "lookup/WorkPool.h"
#include "store/QuibbetDatabase.h"

namespace quibbet::Lookup::SiteSearch {

namespace {

using Json = nlohmann::json;

// Letters and digits: the Latin-1 ones, and above U+00FF all but the
// general and the CJK punctuation.
bool isWordChar(char32_t c) {
  if (c <= 0xFF) return Latin1::isAlphaNum(static_cast<unsigned char>(c));
  return !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x3000 && c <= 0x303F) && c != 0xFFFD;
}

// A name a page can link and show by itself: ASCII letters and digits and
// other ASCII signs only (its anchor and display form follow from it).
bool isAsciiName(std::string_view name) { return DisplayText::isAscii(name); }

// For the call "f" and the data [1] this gives "f([1]);" and a line feed. dump() throws on a
// string that is not valid UTF-8, so callers convert stored text first.
std::string script(std::string_view call, const Json& data) {
  std::string text(call);
  text.append("(").append(data.dump()).append(");\n");
  return text;
}

}  // namespace

// "Map, map 2" gives "2" and "map", each followed by a NUL; a text without words gives an empty
// string.
std::string wordsOf(std::string_view text) {
  std::vector<std::string> words;
  std::u32string chars;
  std::string word;
  auto end = [&] {
    if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // built in it.
      word.clear();
    }
  };
  while (!text.empty()) {
    const std::size_t cut = text.find('\n');
    const std::string_view line = text.substr(0, cut);
    text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
    if (DisplayText::isAscii(line)) {
      // Most lines: their bytes are their characters.
      for (char c : line) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (Latin1::isAlphaNum(b)) {
          word.push_back(static_cast<char>(Latin1::toLower(b)));
        } else {
          end();
        }
      }
      // The line feed was cut off with the line, so a word has to be ended here or it would run on
      // into the next line.
      end();
      continue;
    }
    chars.clear();
    DisplayText::decodeLine(line, chars);
    for (char32_t c : chars) {
      if (isWordChar(c)) {
        DisplayText::appendUtf8(DisplayText::foldChar(c), word);
      } else {
        end();
      }
    }
    end();
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  std::string joined;
  // The NUL ends every word, the last one included; wordScripts relies on that when it splits the
  // list.
  for (const std::string& w : words) joined.append(w).push_back('\0');
  return joined;
}

namespace {

// The key is the hex of both characters' UTF-8 bytes: "ab" gives 6162, and U+00E9 followed by "a"
// gives c3a961. Being hex digits only, it needs no escaping in a file name or in a script.
std::string keyOf(char32_t a, char32_t b) {
  std::string utf8;
  DisplayText::appendUtf8(a, utf8);
  DisplayText::appendUtf8(b, utf8);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (char c : utf8) {
    key.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
    key.push_back(kHex[static_cast<unsigned char>(c) & 15]);
  }
  return key;
}

}  // namespace

std::string chunkKey(std::string_view word) {
  std::u32string chars;
  DisplayText::decodeLine(word, chars);
  // A single character makes no pair, so it has no chunk to look in.
  if (chars.size() < 2) return "";
  return keyOf(chars[0], chars[1]);
}

// "abab" has the pairs ab, ba and ab, which give the two keys 6162 and 6261. Without the removal
// of repeats, a word would be listed twice in one chunk.
std::vector<std::string> chunkKeys(std::string_view word) {
  std::u32string chars;
  DisplayText::decodeLine(word, chars);
  std::vector<std::string> keys;
  for (std::size_t i = 0; i + 1 < chars.size(); ++i) keys.push_back(keyOf(chars[i], chars[i + 1]));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::string namesScript(const std::vector<ModuleEntry>& modules,
                        const std::vector<std::string>& chunks) {
  Json m = Json::array(), n = Json::array(), p = Json::object(), x = Json::object();
  std::size_t global = 0;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const ModuleEntry& entry = modules[i];
    m.push_back({DisplayText::linesToUtf8(entry.module), entry.href, entry.pageParts});
    Json names = Json::array();
    for (const std::string& name : entry.data->names) {
      names.push_back(DisplayText::linesToUtf8(name));
      if (!isAsciiName(name)) {
        // Keyed by the entry's number over all modules: after a module with two names, the first
        // name of the next is 2.
        x[std::to_string(global)] = {Html::anchorId(name),
                                     DisplayText::linesToUtf8(QuibbetDatabase::show({entry.module, name}))};
      }
      ++global;
    }
    n.push_back(std::move(names));
    // Keyed by the module's position in the list; a module on a single page has no record here.
    if (entry.pageParts > 1) p[std::to_string(i)] = entry.data->parts;
  }
  return script("quibbetNames", {{"m", m}, {"n", n}, {"p", p}, {"x", x}, {"k", chunks}});
}

std::vector<std::pair<std::string, std::string>> wordScripts(
    const std::vector<ModuleEntry>& modules, std::size_t commonLimit, std::size_t threads) {
  std::unordered_map<std::string, std::vector<std::uint32_t>> postings;
  postings.reserve(1 << 16);
  std::uint32_t global = 0;
  for (const ModuleEntry& entry : modules) {
    for (const std::string& words : entry.data->words) {
      for (std::size_t at = 0; at < words.size();) {
        const std::size_t end = words.find('\0', at);
        // Numbers are appended in rising order, and a list from wordsOf holds a word once, so each
        // posting list rises strictly.
        postings[words.substr(at, end - at)].push_back(global);
        at = end + 1;
      }
      // Counted even when the entry has no words, which keeps the numbers in step with
      // namesScript.
      ++global;
    }
  }
  // The words of each chunk, in order.
  std::map<std::string, std::vector<const std::pair<const std::string,
                                                    std::vector<std::uint32_t>>*>>
      chunks;
  // A word stands in the chunk of every pair of characters it holds: a
  // query word's first pair then finds every word that holds the query.
  for (const auto& posting : postings) {
    // A word found in more than commonLimit entries is left out of every chunk; one found in
    // exactly that many stays.
    if (posting.second.size() > commonLimit) continue;
    // The chunks hold pointers into postings, which must not change or go away until the scripts
    // are written.
    for (std::string& key : chunkKeys(posting.first)) chunks[std::move(key)].push_back(&posting);
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [key, words] : chunks) files.push_back({"ft-" + key + ".js", {}});
  // Each chunk's script on the pool: the words as JSON strings, the
  // entries of each as the gaps between them.
  std::vector<const std::vector<const std::pair<const std::string, std::vector<std::uint32_t>>*>*>
      lists;
  // Both loops walk the same ordered map, so lists[i] belongs to files[i].
  for (auto& [key, words] : chunks) lists.push_back(&words);
  std::optional<PoolFailure> failure =
      forEachIndex(files.size(), threads, [&](std::size_t i, std::size_t) {
        auto words = *lists[i];
        // The order of an unordered_map is unspecified; sorting makes the script independent of
        // it.
        std::sort(words.begin(), words.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        // Cuts off "ft-" and ".js", three characters each: "ft-6162.js" gives "6162".
        const std::string key = files[i].first.substr(3, files[i].first.size() - 6);
        std::string text = "quibbetWords([\"" + key + "\",{";
        for (std::size_t w = 0; w < words.size(); ++w) {
          if (w > 0) text.push_back(',');
          text.append(Json(words[w]->first).dump()).append(":[");
          std::uint32_t last = 0;
          for (std::size_t e = 0; e < words[w]->second.size(); ++e) {
            if (e > 0) text.push_back(',');
            // Entries 3, 7 and 12 are written as 3,4,5. The rising order keeps this unsigned
            // difference from wrapping.
            text.append(std::to_string(words[w]->second[e] - last));
            last = words[w]->second[e];
          }
          text.push_back(']');
        }
        text.append("}]);\n");
        files[i].second = std::move(text);
      });
  if (failure) std::rethrow_exception(failure->error);
  return files;
}

std::string textScript(std::size_t module, std::size_t bucket,
                       const std::vector<std::string>& texts) {
  constexpr std::size_t kLongest = 1500;
  Json list = Json::array();
  const std::size_t first = bucket * kTextsPerBucket;
  for (std::size_t i = first; i < texts.size() && i < first + kTextsPerBucket; ++i) {
    std::string_view text = texts[i];
    if (text.size() > kLongest) {
      // text[cut] is the first byte dropped. If a two-byte character starts at 1499, byte 1500 is
      // a continuation byte, so the cut moves to 1499 and the whole character goes.
      std::size_t cut = kLongest;
      // Not inside a UTF-8 sequence.
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text = text.substr(0, cut);
    }
    list.push_back(DisplayText::linesToUtf8(text));
  }
  return script("quibbetTexts", Json::array({module, bucket, list}));
}

}  // namespace quibbet::Lookup::SiteSearch

#include "lookup/SiteSearch.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "lookup/Html.h"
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

std::string script(std::string_view call, const Json& data) {
  std::string text(call);
  text.append("(").append(data.dump()).append(");\n");
  return text;
}

}  // namespace

std::vector<std::string> wordsOf(std::string_view text) {
  std::set<std::string> words;
  std::u32string chars;
  std::string word;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    chars.clear();
    DisplayText::decodeLine(text.substr(0, end), chars);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    chars.push_back(' ');
    for (char32_t c : chars) {
      if (isWordChar(c)) {
        DisplayText::appendUtf8(DisplayText::foldChar(c), word);
      } else if (!word.empty()) {
        words.insert(word);
        word.clear();
      }
    }
  }
  return {words.begin(), words.end()};
}

std::string chunkKey(std::string_view word) {
  std::u32string chars;
  DisplayText::decodeLine(word, chars);
  if (chars.size() < 2) return "";
  std::string utf8;
  DisplayText::appendUtf8(chars[0], utf8);
  DisplayText::appendUtf8(chars[1], utf8);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (char c : utf8) {
    key.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
    key.push_back(kHex[static_cast<unsigned char>(c) & 15]);
  }
  return key;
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
        x[std::to_string(global)] = {Html::anchorId(name),
                                     DisplayText::linesToUtf8(QuibbetDatabase::show({entry.module, name}))};
      }
      ++global;
    }
    n.push_back(std::move(names));
    if (entry.pageParts > 1) p[std::to_string(i)] = entry.data->parts;
  }
  return script("quibbetNames", {{"m", m}, {"n", n}, {"p", p}, {"x", x}, {"k", chunks}});
}

std::vector<std::pair<std::string, std::string>> wordScripts(
    const std::vector<ModuleEntry>& modules, std::size_t commonLimit) {
  std::map<std::string, std::vector<std::uint32_t>> postings;
  std::uint32_t global = 0;
  for (const ModuleEntry& entry : modules) {
    for (const std::vector<std::string>& words : entry.data->words) {
      for (const std::string& word : words) postings[word].push_back(global);
      ++global;
    }
  }
  // Chunk by key; the entries of a word as the gaps between them.
  std::map<std::string, Json> chunks;
  for (const auto& [word, entries] : postings) {
    const std::string key = chunkKey(word);
    if (key.empty() || entries.size() > commonLimit) continue;
    Json gaps = Json::array();
    std::uint32_t last = 0;
    for (std::uint32_t e : entries) {
      gaps.push_back(e - last);
      last = e;
    }
    Json& chunk = chunks[key];
    if (chunk.is_null()) chunk = Json::object();
    chunk[word] = std::move(gaps);
  }
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& [key, chunk] : chunks) {
    Json call = Json::array({key, chunk});
    std::string text = "quibbetWords(" + call.dump() + ");\n";
    files.push_back({"ft-" + key + ".js", std::move(text)});
  }
  return files;
}

std::string textScript(std::size_t module, std::size_t bucket,
                       const std::vector<std::string>& texts) {
  constexpr std::size_t kLongest = 4000;
  Json list = Json::array();
  const std::size_t first = bucket * kTextsPerBucket;
  for (std::size_t i = first; i < texts.size() && i < first + kTextsPerBucket; ++i) {
    std::string_view text = texts[i];
    if (text.size() > kLongest) {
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

#include "site/SiteSearch.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_map>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "pool/WorkPool.h"
#include "site/SiteFormat.h"
#include "store/Records.h"
#include "store/ShownName.h"

namespace quibbet::site::SiteSearch {

using Json = nlohmann::json;

std::string excerptText(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return DisplayText::linesToUtf8(text);
  const std::size_t before = text.rfind('\n', limit - 1);
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  std::string out = DisplayText::linesToUtf8(text.substr(0, start));
  const std::string_view line = text.substr(start, text.find('\n', start) - start);
  const std::size_t keep = limit - start;
  // The line the cut falls in decoded as a whole line is: a UTF-8 line cut
  // on a whole character, a Windows-1252 one anywhere.
  if (DisplayText::isValidUtf8(line)) {
    out.append(line.substr(0, DisplayText::wholeCharacterCut(line, keep)));
  } else {
    out.append(DisplayText::windows1252ToUtf8(line.substr(0, keep)));
  }
  return out;
}

std::vector<std::string> excerptPieces(std::string excerpt) {
  std::vector<std::string> pieces;
  std::string_view rest(excerpt);
  while (rest.size() > SiteFormat::kExcerptTextBytes) {
    std::size_t cut = rest.rfind('\n', SiteFormat::kExcerptTextBytes - 1);
    if (cut != std::string_view::npos) {
      ++cut;
    } else {
      // A long line: before its last ASCII sign or blank, else on a whole
      // character (a word that long is searched by its first letters).
      cut = SiteFormat::kExcerptTextBytes;
      while (cut > 0 && (static_cast<unsigned char>(rest[cut]) >= 0x80 ||
                         SiteFormat::isWordByte(static_cast<unsigned char>(rest[cut])))) {
        --cut;
      }
      if (cut == 0) cut = DisplayText::wholeCharacterCut(rest, SiteFormat::kExcerptTextBytes);
    }
    pieces.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
  if (pieces.empty()) {
    pieces.push_back(std::move(excerpt));
  } else {
    pieces.emplace_back(rest);
  }
  return pieces;
}

std::vector<std::uint32_t> bucketStarts(const std::vector<std::uint64_t>& sizes) {
  std::vector<std::uint32_t> starts{0};
  std::size_t count = 0;
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // A bucket holds a text's first piece.
    const std::uint64_t size = std::min<std::uint64_t>(sizes[i], SiteFormat::kExcerptTextBytes);
    if (count > 0 &&
        (count == SiteFormat::kTextsPerBucket || bytes + size > SiteFormat::kBucketBytes)) {
      starts.push_back(static_cast<std::uint32_t>(i));
      count = 0;
      bytes = 0;
    }
    ++count;
    bytes += size;
  }
  return starts;
}

namespace {

// A module's key in an object of names.js, with its colon: "7":.
std::string moduleKey(std::size_t module) {
  std::string key("\"");
  key.append(std::to_string(module)).append("\":");
  return key;
}

}  // namespace

NamesPart namesPart(const ModuleEntry& entry, std::size_t module, std::size_t first) {
  NamesPart part;
  part.m =
      Json::array({DisplayText::linesToUtf8(entry.module), entry.href, entry.pageParts}).dump();
  part.n.assign(1, '[');
  std::size_t global = first;
  for (const std::string& name : entry.data->names) {
    if (part.n.size() > 1) part.n.push_back(',');
    const std::string shown = DisplayText::linesToUtf8(name);
    part.n.append(Json(shown).dump());
    // -k measures a qualified name in its stored bytes.
    const std::size_t stored = entry.module.size() + 1 + name.size();
    if (DisplayText::linesToUtf8(entry.module).size() + 1 + shown.size() != stored) {
      if (!part.L.empty()) part.L.push_back(',');
      part.L.append("\"").append(std::to_string(module)).append(".");
      part.L.append(std::to_string(global - first)).append("\":").append(std::to_string(stored));
    }
    if (!SiteFormat::scriptDerives(name)) {
      if (!part.x.empty()) part.x.push_back(',');
      part.x.append("\"").append(std::to_string(global)).append("\":");
      part.x.append(
          Json::array({SiteFormat::anchorId(name), store::shownAsCharacters({entry.module, name})})
              .dump());
    }
    ++global;
  }
  part.n.push_back(']');
  if (entry.pageParts > 1) {
    part.p = moduleKey(module).append(Json(entry.data->parts).dump());
  }
  if (entry.data->buckets.size() > 1) {
    part.b = moduleKey(module).append(Json(entry.data->buckets).dump());
  }
  // Held until names.js is written, for every module: to their size.
  part.n.shrink_to_fit();
  part.x.shrink_to_fit();
  part.L.shrink_to_fit();
  return part;
}

void scoringPart(const ModuleData& data, NamesPart& part) {
  part.u.assign(1, '[');
  for (const std::string& summary : data.summaries) {
    if (part.u.size() > 1) part.u.push_back(',');
    appendScriptString(part.u, summary);
  }
  part.u.push_back(']');
  part.u.shrink_to_fit();
  part.t = Json(data.lengths).dump();
}

std::string sharedBuckets(std::size_t module, std::size_t first,
                          const std::vector<std::uint32_t>& buckets) {
  std::string out = moduleKey(module).append("[");
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    if (b > 0) out.push_back(',');
    out.append(std::to_string(first + buckets[b]));
  }
  return out.append("]");
}

std::string namesScript(std::vector<NamesPart> parts, const std::vector<std::string>& chunks,
                        std::pair<std::size_t, std::size_t> depths, const Unreached& unreached) {
  // Each member's values run over every part, so the script is made member
  // by member: its size is counted first and reserved once, and each
  // part's text freed once appended, so that the parts and the script are
  // not held twice over (names.js of a big store is tens of megabytes).
  using Member = std::string NamesPart::*;
  struct Field {
    Member member;
    std::string_view open, close, empty;  // empty: what stands for an empty value, or nothing
  };
  const Field fields[] = {
      {&NamesPart::m, "({\"m\":[", "]", ""},  {&NamesPart::n, ",\"n\":[", "]", ""},
      {&NamesPart::u, ",\"u\":[", "]", "[]"}, {&NamesPart::p, ",\"p\":{", "}", ""},
      {&NamesPart::x, ",\"x\":{", "}", ""},   {&NamesPart::b, ",\"b\":{", "}", ""},
      {&NamesPart::s, ",\"s\":{", "}", ""},   {&NamesPart::t, ",\"t\":[", "]", "[]"},
      {&NamesPart::L, ",\"L\":{", "}", ""},
  };
  std::string tail(",\"k\":");
  tail.append(Json(chunks).dump());
  if (depths.first > 0 || depths.second > 0) {
    tail.append(",\"d\":[").append(std::to_string(depths.first)).append(",");
    tail.append(std::to_string(depths.second)).append("]");
  }
  if (!unreached.cut.empty()) tail.append(",\"c\":").append(Json(unreached.cut).dump());
  if (!unreached.deep.empty()) tail.append(",\"e\":").append(Json(unreached.deep).dump());
  tail.append("});\n");
  std::size_t size = SiteFormat::kNamesCallback.size() + tail.size();
  for (const Field& field : fields) {
    size += field.open.size() + field.close.size();
    for (const NamesPart& part : parts) {
      const std::string& value = part.*field.member;
      size += 1 + (value.empty() ? field.empty.size() : value.size());
    }
  }
  std::string text(SiteFormat::kNamesCallback);
  text.reserve(size);
  for (const Field& field : fields) {
    text.append(field.open);
    bool first = true;
    for (NamesPart& part : parts) {
      std::string& value = part.*field.member;
      if (value.empty() && field.empty.empty()) continue;
      if (!first) text.push_back(',');
      first = false;
      if (value.empty()) {
        text.append(field.empty);
      } else {
        text.append(value);
      }
      freeAll(value);
    }
    text.append(field.close);
  }
  text.append(tail);
  return text;
}

namespace {

// The code point of the valid UTF-8 at `at`, and the place after it; an
// ASCII capital (kept by a word's camel case) folded.
char32_t nextChar(std::string_view utf8, std::size_t& at) {
  const auto b = static_cast<unsigned char>(utf8[at++]);
  if (b < 0x80) return b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b;
  const std::size_t more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t c = b & (0x3F >> more);
  for (std::size_t k = 0; k < more && at < utf8.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[at++]) & 0x3F);
  }
  return c;
}

// A segment's numbers, 7 bits a byte (Segment::Words).
std::size_t packedSize(std::uint32_t n) {
  std::size_t bytes = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++bytes;
  }
  return bytes;
}
void appendPacked(std::string& out, std::uint32_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (n & 0x7F)));
    n >>= 7;
  }
  out.push_back(static_cast<char>(n));
}
std::uint32_t unpacked(const std::string& in, std::size_t& at) {
  std::uint32_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    n |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
    if (byte < 0x80) return n;
  }
}

}  // namespace

Segment indexWords(const ModuleData& data, std::size_t first, std::size_t last) {
  // By word, its entries and their counts.
  std::unordered_map<std::string_view,
                     std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>>
      places;
  // The pairs of the long words, each with its first place past the start.
  std::unordered_map<std::uint64_t, std::size_t> cut;
  for (std::size_t i = first; i < last; ++i) {
    std::string_view words = data.words[i];
    const auto place = static_cast<std::uint32_t>(i);
    while (!words.empty()) {
      const std::size_t end = words.find('\0');
      std::string_view word = words.substr(0, end);
      // A long word by its first characters: a word is UTF-8 here.
      if (word.size() > SiteFormat::kIndexedChars) {
        std::size_t chars = 0, kept = 0;
        while (kept < word.size() && chars < SiteFormat::kIndexedChars) {
          ++kept;
          while (kept < word.size() && (static_cast<unsigned char>(word[kept]) & 0xC0) == 0x80) {
            ++kept;
          }
          ++chars;
        }
        if (kept < word.size()) {
          // Its pairs past the first, by their first places.
          std::size_t at = 0;
          char32_t before = nextChar(word, at);
          for (std::size_t pair = 0; at < word.size(); ++pair) {
            const char32_t c = nextChar(word, at);
            if (pair > 0) {
              const std::size_t placed = std::min(pair, SiteFormat::kIndexedChars - 1);
              auto [it, added] = cut.try_emplace((std::uint64_t{before} << 21) | c, placed);
              if (!added) it->second = std::min(it->second, placed);
            }
            before = c;
          }
          word = word.substr(0, kept);
        }
      }
      auto& [entries, counts] = places[word];
      if (entries.empty() || entries.back() != place) {
        entries.push_back(place);
        counts.push_back(1);
      } else {
        ++counts.back();
      }
      words.remove_prefix(end + 1);
    }
  }
  Segment segment;
  segment.shards.resize(kWordShards);
  const std::hash<std::string_view> hash;
  // Each shard's room counted first: the segments of a whole store are
  // held at once, so they are made to their size, not grown (cut to size
  // afterwards, the holes the growing left cost the export 20 MB at a
  // million entries).
  struct Room {
    std::size_t text = 0, places = 0, words = 0;
  };
  std::vector<Room> room(kWordShards);
  for (const auto& [word, held] : places) {
    Room& r = room[hash(word) % kWordShards];
    r.text += word.size();
    std::uint32_t previous = 0;
    for (std::size_t e = 0; e < held.first.size(); ++e) {
      r.places += packedSize(held.first[e] - previous) + packedSize(held.second[e]);
      previous = held.first[e];
    }
    ++r.words;
  }
  for (std::size_t s = 0; s < kWordShards; ++s) {
    segment.shards[s].text.reserve(room[s].text);
    segment.shards[s].places.reserve(room[s].places);
    segment.shards[s].wordEnds.reserve(room[s].words);
    segment.shards[s].placeEnds.reserve(room[s].words);
  }
  for (const auto& [word, held] : places) {
    Segment::Words& shard = segment.shards[hash(word) % kWordShards];
    shard.text.append(word);
    shard.wordEnds.push_back(static_cast<std::uint32_t>(shard.text.size()));
    std::uint32_t previous = 0;
    for (std::size_t e = 0; e < held.first.size(); ++e) {
      appendPacked(shard.places, held.first[e] - previous);
      appendPacked(shard.places, held.second[e]);
      previous = held.first[e];
    }
    shard.placeEnds.push_back(static_cast<std::uint32_t>(shard.places.size()));
  }
  std::string pair;
  for (const auto& [chars, place] : cut) {
    pair.clear();
    DisplayText::appendUtf8(static_cast<char32_t>(chars >> 21), pair);
    DisplayText::appendUtf8(static_cast<char32_t>(chars & 0x1FFFFF), pair);
    segment.cutPairs.emplace_back(SiteFormat::chunkKey(pair), place);
  }
  return segment;
}

namespace {

using KeyedWord = WordChunks::KeyedWord;

// Chunks are made in this many groups, a key's group chosen by its hash.
constexpr std::size_t kKeyGroups = 64;

// A word whose entries stand in its first pair's chunk alone.
bool isShared(const WordPlaces& word) { return word.entries > SiteFormat::kSharedEntries; }

// Where a word's entries are written in the chunk of `key`: there, or, for
// a word held by more than kSharedEntries entries, in the chunk of its
// first pair alone, its other chunks holding a 0 in their place: a common
// word is written once, not once a pair.
// `home` is the key of the word's first pair (homeKey).
bool pointsHome(const WordPlaces& word, std::string_view home, std::string_view key) {
  return isShared(word) && key != home;
}
std::string homeKey(const WordPlaces& word) {
  return SiteFormat::chunkKey(SiteFormat::foldedIndexWord(word.word));
}

// What a chunk's script writes of one word: the word as its JSON string
// (it holds letters, digits and "_" only), a colon, and a 0 for a word
// written in its home chunk, else its entries as the gaps between them,
// an entry that holds the word more than once followed by its count,
// negative. `Out` is a string, or a count of the bytes that would be.
template <typename Out>
void appendWord(Out& out, const WordPlaces& word, bool home) {
  out.push_back('"');
  out.append(std::string_view(word.word));
  out.append(std::string_view("\":"));
  if (home) {
    out.push_back('0');
    return;
  }
  char number[16];
  const auto digits = [&](std::uint32_t n) {
    out.append(
        std::string_view(number, std::to_chars(number, number + sizeof number, n).ptr - number));
  };
  out.push_back('[');
  for (std::size_t at = 0; at < word.places.size();) {
    if (at > 0) out.push_back(',');
    digits(unpacked(word.places, at));
    if (const std::uint32_t count = unpacked(word.places, at); count > 1) {
      out.append(std::string_view(",-"));
      digits(count);
    }
  }
  out.push_back(']');
}

// A sink that counts what it is given.
struct ByteCount {
  std::uint64_t bytes = 0;
  void push_back(char) { ++bytes; }
  void append(std::string_view text) { bytes += text.size(); }
};

// A word's bytes in a chunk: what appendWord writes, and the comma before it.
std::uint64_t chunkCost(const WordPlaces& word, bool home) {
  ByteCount count;
  appendWord(count, word, home);
  return count.bytes + 1;
}

// A chunk's script: its words, in order, each as appendWord writes it.
std::string chunkScript(const std::string& key, const KeyedWord* first, const KeyedWord* last) {
  std::string text(SiteFormat::kWordsCallback);
  text.append("([\"").append(key).append("\",{");
  for (const KeyedWord* w = first; w != last; ++w) {
    if (w != first) text.push_back(',');
    const WordPlaces& word = *w->second;
    appendWord(text, word, isShared(word) && pointsHome(word, homeKey(word), key));
  }
  text.append("}]);\n");
  return text;
}

// One word in the chunk of one of its pairs, before the depths are chosen.
struct Placed {
  std::string key;
  const WordPlaces* word;
  std::size_t place;
  bool longWord;
};

// Where a shard's words stand: by key group, each word in the chunk of
// every pair it holds, with the pair's place; and the bytes the words would
// take in the chunks of the pairs at each place, short words' places first,
// then long words' (placed at kIndexedChars).
struct ShardPlan {
  std::vector<std::vector<Placed>> keyed;
  std::vector<std::uint64_t> costs;
};

// Merge: shard s of every module's words in module order, each word once,
// its entries in store order (they rise). The segments' shards are taken.
void mergeShard(std::size_t s, const std::vector<ModuleData*>& modules,
                const std::vector<std::uint32_t>& offsets, std::deque<WordPlaces>& words) {
  std::unordered_map<std::string_view, std::size_t> at;
  for (std::size_t m = 0; m < modules.size(); ++m) {
    for (Segment& segment : modules[m]->segments) {
      const Segment::Words& shard = segment.shards[s];
      for (std::size_t k = 0; k < shard.wordEnds.size(); ++k) {
        const std::uint32_t from = k > 0 ? shard.wordEnds[k - 1] : 0;
        const std::string_view word(shard.text.data() + from, shard.wordEnds[k] - from);
        auto it = at.find(word);
        if (it == at.end()) {
          // Kept, and the map views the copy kept.
          words.push_back({std::string(word), {}, 0, 0});
          it = at.emplace(words.back().word, words.size() - 1).first;
        }
        WordPlaces& kept = words[it->second];
        std::uint32_t entry = offsets[m];
        for (std::size_t p = k > 0 ? shard.placeEnds[k - 1] : 0; p < shard.placeEnds[k];) {
          entry += unpacked(shard.places, p);
          appendPacked(kept.places, kept.entries > 0 ? entry - kept.last : entry);
          appendPacked(kept.places, unpacked(shard.places, p));
          kept.last = entry;
          ++kept.entries;
        }
      }
      freeAll(segment.shards[s]);
    }
  }
}

// Cost: each word of the shard in the chunk of each of its pairs, and what
// it would take there.
ShardPlan planShard(const std::deque<WordPlaces>& words, std::size_t groups) {
  ShardPlan plan{std::vector<std::vector<Placed>>(groups),
                 std::vector<std::uint64_t>(2 * SiteFormat::kIndexedChars, 0)};
  const std::hash<std::string_view> hash;
  for (const WordPlaces& word : words) {
    const std::uint64_t whole = chunkCost(word, false);
    // Its characters: the bytes that start one.
    const auto chars =
        static_cast<std::size_t>(std::count_if(word.word.begin(), word.word.end(), [](char c) {
          return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    const bool longWord = chars > SiteFormat::kLongWordChars;
    const std::size_t at = longWord ? SiteFormat::kIndexedChars : 0;
    const std::string folded = SiteFormat::foldedIndexWord(word.word);
    const std::string home = isShared(word) ? SiteFormat::chunkKey(folded) : std::string();
    for (auto& [key, place] : SiteFormat::placedChunkKeys(folded)) {
      plan.costs[at + std::min(place, SiteFormat::kIndexedChars - 1)] +=
          pointsHome(word, home, key) ? chunkCost(word, true) : whole;
      plan.keyed[hash(key) % groups].push_back({std::move(key), &word, place, longWord});
    }
  }
  return plan;
}

// Budget: the deepest places whose pairs keep every chunk within the
// budget of the text, the short words' first, then the long words'. The
// first pairs are kept whatever they cost; if they alone take the budget,
// the later pairs still have an eighth of it, which the short words take
// first. Each depth is 0 where every place is kept.
std::pair<std::size_t, std::size_t> keptDepths(const std::vector<ShardPlan>& plans,
                                               std::uint64_t textBytes) {
  const std::uint64_t bound = SiteFormat::chunkBudget(textBytes);
  auto cost = [&](std::size_t at) {
    std::uint64_t sum = 0;
    for (const ShardPlan& plan : plans) sum += plan.costs[at];
    return sum;
  };
  std::uint64_t total = cost(0) + cost(SiteFormat::kIndexedChars);
  const std::uint64_t budget = std::max(bound, total + bound / 8);
  // The places kept of the words whose costs start at `at`.
  auto deepest = [&](std::size_t at) {
    std::size_t kept = 1;
    for (; kept < SiteFormat::kIndexedChars; ++kept) {
      const std::uint64_t more = cost(at + kept);
      if (total + more > budget) break;
      total += more;
    }
    return kept;
  };
  const std::size_t shortKept = deepest(0);
  const std::size_t longKept =
      shortKept < SiteFormat::kIndexedChars ? 1 : deepest(SiteFormat::kIndexedChars);
  return {shortKept < SiteFormat::kIndexedChars ? shortKept : 0,
          longKept < SiteFormat::kIndexedChars ? longKept : 0};
}

// Group: key group g of every shard, the words kept by the depths sorted by
// key and word; the keys of the pairs left out, sorted, each once.
void groupKeys(std::size_t g, std::vector<ShardPlan>& plans,
               std::pair<std::size_t, std::size_t> depths, std::vector<KeyedWord>& kept,
               std::vector<std::string>& deep) {
  for (ShardPlan& plan : plans) {
    for (Placed& placed : plan.keyed[g]) {
      const std::size_t depth = placed.longWord ? depths.second : depths.first;
      if (depth == 0 || placed.place < depth) {
        kept.push_back({std::move(placed.key), placed.word});
      } else {
        deep.push_back(std::move(placed.key));
      }
    }
    freeAll(plan.keyed[g]);
  }
  std::sort(kept.begin(), kept.end(), [](const KeyedWord& a, const KeyedWord& b) {
    return a.first != b.first ? a.first < b.first : a.second->word < b.second->word;
  });
  std::sort(deep.begin(), deep.end());
  deep.erase(std::unique(deep.begin(), deep.end()), deep.end());
}

}  // namespace

WordChunks::WordChunks(const std::vector<ModuleData*>& modules, std::size_t threads)
    : words_(kWordShards), groups_(kKeyGroups) {
  std::vector<std::uint32_t> offsets;  // each module's first place in the store
  std::uint32_t global = 0;
  std::uint64_t textBytes = 0;
  for (const ModuleData* data : modules) {
    offsets.push_back(global);
    global += static_cast<std::uint32_t>(data->entries());
    textBytes += data->textBytes;
  }
  std::vector<ShardPlan> plans(kWordShards);
  std::optional<pool::PoolFailure> failure =
      pool::forEachIndex(kWordShards, threads, [&](std::size_t s, std::size_t) {
        mergeShard(s, modules, offsets, words_[s]);
        plans[s] = planShard(words_[s], kKeyGroups);
      });
  if (failure) std::rethrow_exception(failure->error);
  depths_ = keptDepths(plans, textBytes);
  std::vector<std::vector<std::string>> deep(kKeyGroups);  // by group, the keys left out
  failure = pool::forEachIndex(kKeyGroups, threads, [&](std::size_t g, std::size_t) {
    groupKeys(g, plans, depths_, groups_[g], deep[g]);
  });
  if (failure) std::rethrow_exception(failure->error);
  for (std::vector<std::string>& keys : deep) {
    unreached_.deep.insert(unreached_.deep.end(), keys.begin(), keys.end());
  }
  std::sort(unreached_.deep.begin(), unreached_.deep.end());
  for (const ModuleData* data : modules) {
    for (const Segment& segment : data->segments) {
      for (const auto& [key, place] : segment.cutPairs) {
        auto [it, added] = unreached_.cut.try_emplace(key, place);
        if (!added) it->second = std::min(it->second, place);
      }
    }
  }
}

std::vector<std::string> WordChunks::keys() const {
  std::vector<std::string> keys;
  for (const std::vector<KeyedWord>& group : groups_) {
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i == 0 || group[i].first != group[i - 1].first) keys.push_back(group[i].first);
    }
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

void WordChunks::writeGroup(
    std::size_t g, const std::function<void(const std::string&, const std::string&)>& write) const {
  const std::vector<KeyedWord>& all = groups_[g];
  for (std::size_t i = 0; i < all.size();) {
    std::size_t end = i;
    while (end < all.size() && all[end].first == all[i].first) ++end;
    write(SiteFormat::chunkFile(all[i].first),
          chunkScript(all[i].first, all.data() + i, all.data() + end));
    i = end;
  }
}

void appendScriptString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  std::size_t plain = 0;  // the start of the bytes not yet copied
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // A script's string may hold every other control character as it is:
    // a text of them takes no more than its own bytes.
    if (c != '"' && c != '\\' && c != '\n' && c != '\r' && c != 0) continue;
    out.append(utf8, plain, i - plain);
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else {
      out.append("\\u0000");
    }
  }
  out.append(utf8, plain, utf8.size() - plain);
  out.push_back('"');
}

void textScripts(std::size_t module, std::size_t bucket, const std::vector<std::uint32_t>& buckets,
                 const std::vector<std::string>& texts,
                 const std::function<void(const std::string&, const std::string&)>& write) {
  // Written by hand: these are most of the site's script bytes, and the
  // texts are valid UTF-8 already, which a JSON library would check again.
  std::string out(SiteFormat::kTextsCallback);
  out.append("([").append(std::to_string(module)).append(",").append(std::to_string(bucket));
  out.append(",[");
  const std::size_t first = buckets[bucket];
  const std::size_t last = bucket + 1 < buckets.size() ? buckets[bucket + 1] : texts.size();
  std::vector<std::pair<std::size_t, std::vector<std::string>>>
      goesOn;  // place in the bucket, pieces
  for (std::size_t i = first; i < last && i < texts.size(); ++i) {
    if (i > first) out.push_back(',');
    std::vector<std::string> pieces = excerptPieces(DisplayText::linesToUtf8(texts[i]));
    appendScriptString(out, pieces[0]);
    if (pieces.size() > 1) goesOn.emplace_back(i - first, std::move(pieces));
  }
  out.append("]");
  if (!goesOn.empty()) {
    out.append(",{");
    for (const auto& [place, pieces] : goesOn) {
      if (place != goesOn.front().first) out.push_back(',');
      out.append("\"")
          .append(std::to_string(place))
          .append("\":")
          .append(std::to_string(pieces.size() - 1));
    }
    out.append("}");
  }
  out.append("]);\n");
  write(SiteFormat::bucketFile(module, bucket), out);
  for (const auto& [place, pieces] : goesOn) {
    for (std::size_t k = 1; k < pieces.size(); ++k) {
      const std::string key = SiteFormat::pieceKey(bucket, place, k);
      std::string script(SiteFormat::kTextsCallback);
      script.append("([").append(std::to_string(module)).append(",\"").append(key).append("\",");
      appendScriptString(script, pieces[k]);
      script.append("]);\n");
      write(SiteFormat::pieceFile(module, key), script);
    }
  }
}

}  // namespace quibbet::site::SiteSearch

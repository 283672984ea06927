// The exported site's one place of escaping, and the names it builds.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "site/Html.h"
#include "site/SiteFormat.h"
#include "site/SiteSearch.h"

namespace quibbet::site::Html {
namespace {

using namespace SiteFormat;

TEST(Html, EscapingAndDecoding) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<img src=x onerror=alert(1)>", "&lt;img src=x onerror=alert(1)&gt;"},
      {"a & \"b\" 'c'", "a &amp; &quot;b&quot; &#39;c&#39;"},
      {"&amp;", "&amp;amp;"},
      {"caf\xE9", "caf\xC3\xA9"},                    // Latin-1, decoded
      {"na\xC3\xAFve", "na\xC3\xAFve"},              // UTF-8, kept
      {"\xC3\xA9\n\xE9\n", "\xC3\xA9\n\xC3\xA9\n"},  // line by line
  };
  for (const auto& [bytes, html] : cases) EXPECT_EQ(text(bytes), html) << bytes;
}

TEST(Html, PageNamesLinksAndAnchorsComeFromEncodedNames) {
  struct Case {
    std::string module, page, href;
  };
  const Case pages[] = {
      {"Lists", "Lists.html", "Lists.html"},
      {"Text.Util", "Text%2EUtil.html", "Text%252EUtil.html"},
      {"nul", "nu%6C.html", "nu%256C.html"},
      {"comptable", "comptabl%65.html", "comptabl%2565.html"},
      {"Caf\xE9", "Caf%E9.html", "Caf%25E9.html"},
      {"<script>", "%3Cscript%3E.html", "%253Cscript%253E.html"},
      // index.html is the module list: the module's page goes elsewhere.
      {"index", "inde%78.html", "inde%2578.html"},
      {"INDEX", "INDE%58.html", "INDE%2558.html"},
      {"indexes", "indexes.html", "indexes.html"},
  };
  for (const Case& c : pages) {
    EXPECT_EQ(pageName(c.module), c.page) << c.module;
    EXPECT_EQ(pageHref(c.module), c.href) << c.module;
  }
  const std::pair<std::string, std::string> anchors[] = {
      {"sort", "e_sort"}, {"<+>", "e__3C_2B_3E"}, {"caf\xE9", "e_caf_E9"},
      {"a_b", "e_a_5Fb"}, {"a%5Fb", "e_a_255Fb"}, {"\"><x", "e__22_3E_3Cx"},
  };
  for (const auto& [name, id] : anchors) EXPECT_EQ(anchorId(name), id) << name;
  EXPECT_EQ(partName("Text.Util", 0), "Text%2EUtil.html");
  EXPECT_EQ(partName("Text.Util", 2), "Text%2EUtil-p3.html");
  EXPECT_EQ(partHref("Text.Util", 1), "Text%252EUtil-p2.html");
}

// A name too long for a file name is cut and made unique by a hash of the
// whole name; the cut never splits an escape.
TEST(Html, LongModuleNamesGetShortDistinctPages) {
  const std::string a(300, 'a'), b = std::string(299, 'a') + "b", dots(150, '.');
  for (const std::string& module : {a, b, dots}) {
    const std::string page = pageName(module);
    EXPECT_LE(page.size(), 205u) << page;
    EXPECT_EQ(page.substr(page.size() - 5), ".html");
    EXPECT_EQ(page.find('%', page.size() - 24), std::string::npos) << page;  // "-" + hash + ".html"
    EXPECT_EQ(page, pageName(module));                                       // stable
  }
  EXPECT_NE(pageName(a), pageName(b));
  const std::string cut = pageName(dots);
  EXPECT_EQ(cut[cut.find('-') - 3], '%');  // the last escape kept whole
}

// An entry's references to the store's entries, found as whole words:
// manual references, and qualified names split at their dots.
TEST(Html, ReferencesToTheStoresEntries) {
  const std::set<std::pair<std::string, std::string>> store{
      {"man1", "ls"},      {"man1", "passwd"}, {"man1", "passwd.1ssl"}, {"shutil", "copyfile"},
      {"os.path", "join"}, {"os", "path"},     {"pathlib", "Path.glob"}};
  const SiteFormat::ResolveEntry resolve = [&](std::string_view module, std::string_view name) {
    return store.count({std::string(module), std::string(name)})
               ? std::optional<std::string>(std::string(module) + "#" + std::string(name))
               : std::nullopt;
  };
  const struct {
    const char* text;
    std::vector<std::string> links;  // the spans' texts, then their links
  } cases[] = {
      {"see ls(1) and cp(1).", {"ls(1)", "man1#ls"}},
      {"passwd(1ssl), passwd(1)", {"passwd(1ssl)", "man1#passwd.1ssl", "passwd(1)", "man1#passwd"}},
      {"use shutil.copyfile.", {"shutil.copyfile", "shutil#copyfile"}},
      {"os.path.join(a, b)", {"os.path.join", "os.path#join"}},
      {"pathlib.Path.glob('*')", {"pathlib.Path.glob", "pathlib#Path.glob"}},
      {"xshutil.copyfile shutil.copyfiles e.g. this", {}},
      {"caf\xC3\xA9 shutil.copyfile", {"shutil.copyfile", "shutil#copyfile"}},
  };
  for (const auto& c : cases) {
    const std::string_view text = c.text;
    std::vector<std::string> got;
    for (const SiteFormat::Reference& ref : SiteFormat::referencesIn(text, resolve)) {
      got.emplace_back(text.substr(ref.begin, ref.end - ref.begin));
      got.push_back(ref.href);
    }
    EXPECT_EQ(got, c.links) << c.text;
  }
}

}  // namespace
}  // namespace quibbet::site::Html

#include <nlohmann/json.hpp>

#include "site/SiteSearch.h"

namespace quibbet::site::SiteSearch {
namespace {

using namespace SiteFormat;

// Words as the site's search cuts them: folded letters and digits, each
// line decoded by the reader's rule, in the text's order, NUL after each.
TEST(SiteSearch, WordsOfATextAndTheirChunks) {
  auto joined = [](std::initializer_list<std::string> words) {
    std::string out;
    for (const std::string& w : words) out.append(w).push_back('\0');
    return out;
  };
  const std::pair<std::string, std::string> texts[] = {
      // "_" joins an identifier's parts into one word, as -k takes it.
      {"Sort list\n  sorts a LIST, x_y2\n", joined({"sort", "list", "sorts", "a", "list", "x_y2"})},
      {"row_Factory_\xC3\xA9 _\n", joined({"row_factory_\xC3\xA9", "_"})},
      {"caf\xE9 CAF\xC9\n", joined({"caf\xC3\xA9", "caf\xC3\xA9"})},  // a Latin-1 line
      {"CAF\xC3\x89 na\xC3\xAFve\n", joined({"caf\xC3\xA9", "na\xC3\xAFve"})},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x82x\n", joined({"\xE6\x97\xA5\xE6\x9C\xAC", "x"})},
      {"a\nb", joined({"a", "b"})},  // a word ends with its line
      {"", ""},
      {" ,\n", ""},
  };
  for (const auto& [text, words] : texts) EXPECT_EQ(wordsOf(text), words) << text;
  // For the chunks: camel case kept, an identifier's parts before it.
  const std::pair<std::string, std::string> indexed[] = {
      {"getTimeout GETTIMEOUT Get\n", joined({"getTimeout", "gettimeout", "get"})},
      {"row_Factory __init__ a_getX\n",
       joined({"row", "factory", "row_factory", "init", "__init__", "a", "getX", "a_getX"})},
      {"caf\xC3\xA9_Bar\n", joined({"caf\xC3\xA9", "bar", "caf\xC3\xA9_bar"})},
  };
  for (const auto& [text, words] : indexed) EXPECT_EQ(indexedWordsOf(text), words) << text;
  EXPECT_EQ(foldedIndexWord("a_getX"), "a_getx");
  EXPECT_EQ(chunkKeys("a_getx"), (std::vector<std::string>{"5f67", "615f"}));
  EXPECT_EQ(chunkKey("needle"), "6e65");
  EXPECT_EQ(chunkKey("x"), "");
  EXPECT_EQ(chunkKey("\xC3\xA9t\xC3\xA9"), "c3a974");
  EXPECT_EQ(chunkKeys("needle"),
            (std::vector<std::string>{"646c", "6564", "6565", "6c65", "6e65"}));
  using Placed = std::vector<std::pair<std::string, std::size_t>>;
  EXPECT_EQ(placedChunkKeys("needle"),
            (Placed{{"6e65", 0}, {"6565", 1}, {"6564", 2}, {"646c", 3}, {"6c65", 4}}));
  EXPECT_EQ(placedChunkKeys("abab"), (Placed{{"6162", 0}, {"6261", 1}}));
}

// The word chunks of a module's texts, written: their depths, their total
// bytes, and whether the word `inside` finds `holder`'s entry by one of
// its chunks.
struct Chunked {
  std::pair<std::size_t, std::size_t> depths;
  std::size_t bytes;
  bool found;
};
// A module of the texts, an entry each, its words indexed as the export
// indexes them.
ModuleData indexedModule(const std::vector<std::string>& texts) {
  ModuleData data;
  for (const std::string& text : texts) {
    data.names.push_back(std::string("e").append(std::to_string(data.names.size())));
    data.words.push_back(indexedWordsOf(text));
    data.textBytes += text.size();
  }
  data.segments.push_back(indexWords(data, 0, data.words.size()));
  return data;
}

Chunked chunked(const std::vector<std::string>& texts, const std::string& inside,
                const std::string& holder) {
  ModuleData data = indexedModule(texts);
  const WordChunks chunks({&data}, 2);
  Chunked out{chunks.depths(), 0, false};
  for (std::size_t g = 0; g < chunks.groups(); ++g) {
    chunks.writeGroup(g, [&](const std::string& file, const std::string& script) {
      out.bytes += script.size();
      if (file == chunkFile(chunkKey(inside)) &&
          script.find(std::string("\"").append(holder).append("\":")) != std::string::npos) {
        out.found = true;
      }
    });
  }
  return out;
}

// Texts of `lines` random words of `letters` letters each, an entry each.
std::vector<std::string> randomTexts(int entries, int lines, int letters, std::uint64_t seed) {
  std::vector<std::string> texts;
  for (int e = 0; e < entries; ++e) {
    std::string text = "r x\n";
    for (int w = 0; w < lines; ++w) {
      text += "  ";
      for (int c = 0; c < letters; ++c) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        text.push_back(static_cast<char>('a' + (seed >> 33) % 26));
      }
      text += "\n";
    }
    texts.push_back(text);
  }
  return texts;
}

// What the chunks leave out, for the page to name: the pairs past a long
// word's indexed start, each by its first place there, and the pairs cut
// by the depths.
TEST(SiteSearch, TheChunksNameWhatTheyLeaveOut) {
  auto unreached = [](const std::vector<std::string>& texts) {
    ModuleData data = indexedModule(texts);
    return WordChunks({&data}, 2).unreached();
  };
  const Unreached prose = unreached({"f x\n  A function and its arguments, row_factory.\n"});
  EXPECT_TRUE(prose.cut.empty());
  EXPECT_TRUE(prose.deep.empty());
  // "needle" at letter 31 of a 36-letter word, whose first 32 are indexed.
  const Unreached longWord = unreached({"h x\n  abcdefghijklmnopqrstuvwxyzabcdneedle\n"});
  EXPECT_EQ(longWord.cut.at(chunkKey("needle")), 30u);
  EXPECT_EQ(longWord.cut.at(chunkKey("bc")), 1u);   // its first place past the start
  EXPECT_EQ(longWord.cut.at(chunkKey("ab")), 26u);  // its start does not count
  EXPECT_TRUE(longWord.deep.empty());
  // Distinct long words over the bound: their later pairs are cut.
  const Unreached hashes = unreached(randomTexts(3000, 1, 40, 7));
  EXPECT_FALSE(hashes.deep.empty());
  EXPECT_TRUE(std::is_sorted(hashes.deep.begin(), hashes.deep.end()));
}

// Every pair of a word is indexed while the chunks keep within their share
// of the text. Past it, distinct long words are kept by their first pairs
// first, the prose beside them whole; only short words that are over the
// bound alone are cut as well.
TEST(SiteSearch, WordChunksKeepWithinTheirShareOfTheText) {
  std::vector<std::string> prose;
  for (int i = 0; i < 2000; ++i) {
    prose.push_back(
        std::string("f").append(std::to_string(i)).append(" x\n  A function and its arguments.\n"));
  }
  using Depths = std::pair<std::size_t, std::size_t>;
  const Chunked p = chunked(prose, "unct", "function");
  EXPECT_EQ(p.depths, Depths(0, 0));
  EXPECT_TRUE(p.found);

  // A changelog: each entry a hash and some prose. The hashes' inner pairs
  // would be three times the text; they go, and the prose keeps every pair.
  std::vector<std::string> log = randomTexts(3000, 1, 40, 7);
  const std::string word = log[5].substr(6, 40);
  std::uint64_t text = 0;
  for (std::string& t : log) {
    for (int line = 0; line < 8; ++line) {
      t += "  Fixes an incompatibility of the function that reads the arguments.\n";
    }
    text += t.size();
  }
  const Chunked m = chunked(log, "bility", "incompatibility");
  EXPECT_EQ(m.depths.first, 0u);
  EXPECT_GT(m.depths.second, 0u);
  EXPECT_TRUE(m.found);
  EXPECT_TRUE(chunked(log, word.substr(0, 3), word.substr(0, kIndexedChars)).found);  // its start
  EXPECT_FALSE(chunked(log, word.substr(20, 4), word.substr(0, kIndexedChars)).found);
  EXPECT_LE(m.bytes, text);

  // Short random words alone over the bound: they are cut too, and long
  // words keep their first pairs only.
  const std::vector<std::string> shortWords = randomTexts(300, 400, 12, 11);
  const std::string shortWord = shortWords[3].substr(6, 12);
  const Chunked s = chunked(shortWords, shortWord.substr(0, 3), shortWord);
  EXPECT_GT(s.depths.first, 0u);
  EXPECT_EQ(s.depths.second, 1u);
  EXPECT_TRUE(s.found);
}

// An excerpt cut inside a line decodes that line as the whole line
// decodes: a line that is Latin-1 as a whole stays Latin-1 in the part kept.
TEST(SiteSearch, AnExcerptDecodesEachLineAsAWholeLine) {
  const std::string pad(10, 'x');
  const struct {
    std::string text;
    std::size_t limit;
    std::string excerpt;
  } cases[] = {
      {pad + "caf\xC3\xA9 \xE9t\xE9\n", 16, pad + "caf\xC3\x83\xC2\xA9 "},  // Latin-1 as a whole
      {pad + "caf\xC3\xA9 \xC3\xA9t\xC3\xA9\n", 16, pad + "caf\xC3\xA9 "},  // UTF-8 as a whole
      {pad + "caf\xC3\xA9\n", 14, pad + "caf"},  // not inside a character
      {"ok\n" + pad + "\xE9\n", 8, "ok\n" + std::string(5, 'x')},
      {"short\n", 100, "short\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(excerptText(c.text, c.limit), c.excerpt) << c.text;
}

// Pieces are cut after a line, or in a long line before a sign, never in
// a word; joined, they are the excerpt text again.
TEST(SiteSearch, ExcerptPiecesCutBetweenWords) {
  std::string lines, oneLine, oneWord(kExcerptTextBytes + 10, 'a');
  for (int i = 0; lines.size() < 3 * kExcerptTextBytes; ++i)
    lines.append("line ").append(std::to_string(i)).append("\n");
  for (int i = 0; oneLine.size() < 2 * kExcerptTextBytes; ++i)
    oneLine.append("word").append(std::to_string(i)).append(" ");
  oneWord.append(" caf\xC3\xA9");
  for (const std::string& text : {lines, oneLine, oneWord, std::string("short")}) {
    const std::vector<std::string> pieces = excerptPieces(text);
    std::string joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      EXPECT_LE(pieces[k].size(), kExcerptTextBytes);
      if (k + 1 < pieces.size() && &text == &lines) {
        EXPECT_EQ(pieces[k].back(), '\n');
      }
      if (k + 1 < pieces.size() && &text == &oneLine) {
        EXPECT_EQ(pieces[k + 1][0], ' ');
      }
      joined += pieces[k];
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(pieces.size(), text.size() <= kExcerptTextBytes
                                 ? 1u
                                 : (text.size() + kExcerptTextBytes) / kExcerptTextBytes);
  }
}

// The bucket's strings are written by hand, as a script's string
// literals: they read back to the texts whatever they hold, with no raw
// line end or NUL in them, and a control character takes one byte.
TEST(SiteSearch, ScriptStringsReadBack) {
  // A script's string literal read as JavaScript reads the escapes written.
  auto readBack = [](std::string_view literal) {
    std::string out;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
      if (literal[i] != '\\') {
        out.push_back(literal[i]);
        continue;
      }
      const char c = literal[++i];
      if (c == 'n')
        out.push_back('\n');
      else if (c == 'r')
        out.push_back('\r');
      else if (c == 'u' && literal.substr(i + 1, 4) == "0000")
        out.push_back('\0'), i += 4;
      else
        out.push_back(c);
    }
    return out;
  };
  for (const std::string& text :
       {std::string("plain"), std::string("q\"b\\s/"), std::string("a\nb\r\tc\x01\x1f\x1a"),
        std::string("nul\0here", 8), std::string("caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x98\x80"),
        std::string()}) {
    std::string literal;
    appendScriptString(literal, text);
    EXPECT_EQ(readBack(literal), text) << literal;
    EXPECT_EQ(literal.find_first_of(std::string("\n\r\0", 3)), std::string::npos) << literal;
  }
  std::string controls;
  appendScriptString(controls, "\x01\x02\x1f");
  EXPECT_EQ(controls, "\"\x01\x02\x1f\"");
}

TEST(SiteSearch, BucketsByCountAndBytes) {
  EXPECT_EQ(bucketStarts(std::vector<std::uint64_t>(130, 10)),
            (std::vector<std::uint32_t>{0, 64, 128}));
  // A text counts by what its excerpt can take: a huge one as the cap.
  EXPECT_EQ(bucketStarts({30000, 30000, 100, 1000000, 5}),
            (std::vector<std::uint32_t>{0, 1, 3, 4}));
  EXPECT_EQ(bucketStarts({20000, 20000, 5000, 5000}), (std::vector<std::uint32_t>{0, 3}));
  EXPECT_EQ(bucketStarts({}), (std::vector<std::uint32_t>{0}));
}

}  // namespace
}  // namespace quibbet::site::SiteSearch

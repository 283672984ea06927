#include "site/HtmlExport.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>
#include <vector>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "site/Html.h"
#include "site/HtmlAssets.h"
#include "site/SiteSearch.h"
#include "pool/WorkPool.h"
#include "base/Failure.h"
#include "platform/Platform.h"
#include "support/PathUtils.h"
#include "support/Utils.h"

namespace quibbet::Lookup {

namespace {

struct ModulePage {
  std::string module;
  std::vector<std::string> indexed;  // index order, each once
  std::vector<std::string> stale;    // in the directory, not in the index; sorted
  std::size_t parts = 1;             // pages of at most kPartSize entries
  // The search's data: the indexed names in listing order, with their
  // words and texts, and where each stands in that order.
  SiteSearch::ModuleData search;
  std::vector<std::string> texts;
  std::map<std::string, std::size_t> listed;
  // Made once the module is listed: its part of names.js.
  SiteSearch::NamesPart names;
  std::size_t first = 0;  // its first name's place in the store's listing
  std::vector<std::vector<std::string>> problems;  // by piece, in page order
  // A shared module's entries are made in pieces, each a work item; the
  // last piece of a part made writes the part.
  std::vector<std::string> pieces;
  std::unique_ptr<std::atomic<std::size_t>[]> left;  // each part's pieces still to make
};

// A module of more entries is split into pages of this many.
constexpr std::size_t kPartSize = 2000;
// The entries of a piece of a shared module's part.
constexpr std::size_t kPieceSize = 250;
static_assert(kPartSize % kPieceSize == 0);

// Scripts and styles from DIR alone: no text of the store can run.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'self'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action "
    "'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"quibbet.css\">\n"
    "<script src=\"quibbet.js\"></script>\n";

constexpr std::string_view kSearch =
    "<div class=\"search\"><input id=\"search\" type=\"search\" placeholder=\"Search names "
    "and texts (press /)\" aria-label=\"Search names and texts\" autocomplete=\"off\">"
    "<ol id=\"results\"></ol><ol id=\"texts\"></ol></div>\n";

std::string pageStart(const std::string& title) {
  std::string page(kHead);
  page.append("<title>").append(title).append("</title>\n</head>\n<body>\n<main>\n");
  return page;
}

constexpr std::string_view kPageEnd = "</main>\n</body>\n</html>\n";

std::string entryHtml(StoreView& store, ModulePage& page, const std::string& name, bool stale,
                      std::vector<std::string>& problems) {
  std::string html = "<section id=\"" + Html::anchorId(name) + "\">\n<h2>" +
                     Html::text(name);
  if (stale) html.append("<span class=\"note\">stale: not in the index</span>");
  const EntrySpec spec{page.module, name};
  StoreReader::EntryRead entry{StoreReader::EntryState::Missing, {}};
  bool unreadable = false;
  try {
    entry = store.readEntry(spec);
  } catch (const IOError& e) {
    // A FIFO, a device or a directory in the entry's place: the page says
    // so, the rest of the site is written.
    if (e.kind() != IOErrorKind::InappropriateType) throw;
    problems.push_back(DisplayText::shortened(e.what()));
    html.append("<span class=\"note\">its file cannot be read</span>");
    unreadable = true;
  }
  if (entry.state == StoreReader::EntryState::Empty) {
    problems.push_back(store.emptyMessage(spec));
    html.append("<span class=\"note\">its file is being written</span>");
  } else if (entry.state == StoreReader::EntryState::Missing && !unreadable) {
    html.append("<span class=\"note\">its file is missing</span>");
  }
  html.append("</h2>\n<pre>");
  if (entry.state == StoreReader::EntryState::Present) {
    html.append(Html::text(entry.text));
    if (auto at = page.listed.find(name); !stale && at != page.listed.end()) {
      page.search.words[at->second] = SiteSearch::wordsOf(entry.text);
      page.texts[at->second] = std::move(entry.text);
    }
  }
  html.append("</pre>\n</section>\n");
  return html;
}

// The site's directory, with the names it held when the export began.
struct SiteDir {
  std::string path;
  std::unordered_set<std::string> before;

  // Writes a file of the site. A name DIR did not hold is created anew,
  // which opens nothing standing there. Else the file goes to a hidden
  // temporary file in DIR renamed into place: a link standing in DIR under
  // the file's name is replaced itself, so nothing outside DIR is ever
  // written. (Anything standing under a temporary name of this run is
  // removed first, once: see exportHtml.) A file that already holds the
  // content, itself and not through a link, is left alone: an export over
  // an earlier one writes only what changed.
  void write(const std::string& name, std::string_view content) const {
    platform::FileSystem& host = platform::fileSystem();
    const std::string target = PathUtils::joinPath(path, name);
    if (!before.count(name)) {
      try {
        if (host.createTextFile(target, content)) return;
      } catch (const IOError& e) {
        // Made by this call and not whole (a full disk, say): it goes.
        if (e.operation() == "writeFile") {
          try {
            host.removeFile(target);
          } catch (const IOError&) {
          }
        }
        throw;
      }
    } else if (host.holdsText(target, content)) {
      return;
    }
    const std::string temporary =
        PathUtils::joinPath(path, "." + name + "-" + std::to_string(platform::process().processId()));
    host.writeTextFile(temporary, content, platform::WriteMode::Buffered);
    try {
      host.renameFile(temporary, target);
    } catch (...) {
      try {
        host.removeFile(temporary);
      } catch (const IOError&) {
      }
      throw;
    }
  }
};

// The module's page order (indexed, then stale), its parts, and the
// places of its indexed names in listing order for the search's data.
void prepareModule(ModulePage& page) {
  const std::size_t entries = page.indexed.size() + page.stale.size();
  page.parts = std::max<std::size_t>(1, (entries + kPartSize - 1) / kPartSize);
  page.search.names = page.indexed;
  std::sort(page.search.names.begin(), page.search.names.end(),
            [](const std::string& a, const std::string& b) { return Latin1::lessForListing(a, b); });
  for (std::size_t i = 0; i < page.search.names.size(); ++i) page.listed[page.search.names[i]] = i;
  page.search.words.assign(page.search.names.size(), {});
  page.search.parts.assign(page.search.names.size(), 0);
  page.texts.assign(page.search.names.size(), {});
  page.problems.assign((entries + kPieceSize - 1) / kPieceSize, {});
  for (std::size_t i = 0; i < page.indexed.size(); ++i) {
    page.search.parts[page.listed[page.indexed[i]]] = static_cast<std::uint32_t>(i / kPartSize);
  }
}

std::pair<const std::string&, bool> nameAt(const ModulePage& page, std::size_t i) {
  if (i < page.indexed.size()) return {page.indexed[i], false};
  return {page.stale[i - page.indexed.size()], true};
}

// The entries [first, last) of the module's page order; `first` starts a
// piece, whose slot takes the problems. Entries of one module may be made
// at once: each fills its own name's places of the search's data.
std::string entriesHtml(StoreView& store, ModulePage& page, std::size_t first, std::size_t last) {
  std::vector<std::string>& problems = page.problems[first / kPieceSize];
  std::string html;
  for (std::size_t i = first; i < last; ++i) {
    const auto [name, stale] = nameAt(page, i);
    html.append(entryHtml(store, page, name, stale, problems));
  }
  return html;
}

// One page of a module around its entries' html: the first page lists
// every name, linked to the page of its part.
void writePart(const ModulePage& page, std::size_t part, std::string_view entriesPart,
               const SiteDir& site) {
  const std::size_t entries = page.indexed.size() + page.stale.size();
  const std::string title = Html::text(page.module);
  std::string html = pageStart(title + " \xE2\x80\x94 Quibbet");
  html.reserve(html.size() + entriesPart.size() + (part == 0 ? 64 * entries : 0) + 4096);
  html.append("<nav class=\"top\"><a href=\"index.html\">All modules</a>");
  if (part > 0) {
    html.append(" \xC2\xB7 <a href=\"").append(Html::partHref(page.module, 0)).append("\">");
    html.append(title).append("</a>");
  }
  html.append("</nav>\n<h1>").append(title);
  if (page.parts > 1) {
    html.append(" <span class=\"note\">part ").append(std::to_string(part + 1));
    html.append(" of ").append(std::to_string(page.parts)).append("</span>");
  }
  html.append("</h1>\n").append(kSearch);
  if (part == 0) {
    html.append("<ul class=\"names\">\n");
    for (std::size_t i = 0; i < entries; ++i) {
      const auto [name, stale] = nameAt(page, i);
      const std::size_t at = i / kPartSize;
      html.append("<li><a href=\"").append(at == 0 ? "" : Html::partHref(page.module, at));
      html.append("#").append(Html::anchorId(name)).append("\">");
      html.append(Html::text(name)).append("</a>");
      if (stale) html.append(" <span class=\"note\">stale</span>");
      html.append("</li>\n");
    }
    html.append("</ul>\n");
  }
  html.append(entriesPart);
  if (page.parts > 1) {
    html.append("<nav class=\"parts\">");
    for (std::size_t k = 0; k < page.parts; ++k) {
      if (k == part) {
        html.append("<span>").append(std::to_string(k + 1)).append("</span> ");
      } else {
        html.append("<a href=\"").append(Html::partHref(page.module, k)).append("\">");
        html.append(std::to_string(k + 1)).append("</a> ");
      }
    }
    html.append("</nav>\n");
  }
  html.append(kPageEnd);
  site.write(Html::partName(page.module, part), html);
}

std::string bucketName(std::size_t module, std::size_t bucket) {
  return "tx-" + std::to_string(module) + "-" + std::to_string(bucket) + ".js";
}

std::size_t bucketCount(const ModulePage& page) {
  return (page.texts.size() + SiteSearch::kTextsPerBucket - 1) / SiteSearch::kTextsPerBucket;
}

// Once a module's pages and excerpt texts are written, its texts go.
void releaseTexts(ModulePage& page) {
  page.texts = {};
  page.listed = {};
  page.search.words = {};
}

std::string indexPage(const std::vector<ModulePage>& pages) {
  std::string html = pageStart("Quibbet");
  html.append("<h1>Modules</h1>\n").append(kSearch);
  html.append("<table>\n<thead><tr><th>Module</th><th>Entries</th></tr></thead>\n<tbody>\n");
  for (const ModulePage& page : pages) {
    html.append("<tr><td><a href=\"").append(Html::pageHref(page.module)).append("\">");
    html.append(Html::text(page.module)).append("</a></td><td class=\"count\">");
    html.append(std::to_string(page.indexed.size() + page.stale.size())).append("</td></tr>\n");
  }
  html.append("</tbody>\n</table>\n").append(kPageEnd);
  return html;
}

}  // namespace

ExportResult exportHtml(StoreView& store, const std::string& dir, std::size_t threads) {
  platform::FileSystem& host = platform::fileSystem();
  const std::vector<EntrySpec>& specs = store.specs();
  std::vector<ModulePage> pages;
  std::map<std::string, std::size_t> pageOf;
  for (const std::string& module : store.modules().value_or(std::vector<std::string>{})) {
    pageOf[module] = pages.size();
    pages.emplace_back().module = module;
  }
  // The index lists a module's entries together, mostly: one look-up a run.
  const std::string* lastModule = nullptr;
  ModulePage* last = nullptr;
  for (const EntrySpec& spec : specs) {
    if (!lastModule || *lastModule != spec.specModule) {
      last = &pages[pageOf.at(spec.specModule)];
      lastModule = &spec.specModule;
    }
    last->indexed.push_back(spec.specFunction);
  }

  // The directory: made when missing, refused when it is anything else.
  // What stands under this run's temporary names (".<file>-<id>"), a link
  // left there above all, would be written through: it goes first.
  Utils::makePath(dir);
  SiteDir site{dir, {}};
  std::string ours = "-";
  ours.append(std::to_string(platform::process().processId()));
  for (std::string& name : host.listDirectory(dir)) {
    if (name.size() > ours.size() + 1 && name[0] == '.' &&
        name.compare(name.size() - ours.size(), ours.size(), ours) == 0) {
      host.removeFile(PathUtils::joinPath(dir, name));
    } else {
      site.before.insert(std::move(name));
    }
  }

  std::size_t first = 0;
  for (ModulePage& page : pages) {
    page.first = first;
    first += page.indexed.size();
  }
  // A module's stale names come from its directory; they settle its order,
  // its parts and its part of names.js.
  auto listModule = [&](std::size_t module) {
    ModulePage& page = pages[module];
    const std::set<std::string> indexed(page.indexed.begin(), page.indexed.end());
    for (const std::string& name :
         store.moduleNames(page.module).value_or(std::vector<std::string>{})) {
      if (!indexed.count(name)) page.stale.push_back(name);
    }
    prepareModule(page);
    page.names = SiteSearch::namesPart(
        {page.module, Html::pageHref(page.module), page.parts, &page.search}, module, page.first);
  };
  auto writeBuckets = [&](std::size_t module, std::size_t from, std::size_t to) {
    for (std::size_t b = from; b < to; ++b) {
      site.write(bucketName(module, b),
                    SiteSearch::textScript(module, b, pages[module].texts));
    }
  };
  // Every module is a work item: its listing, and unless it is shared, its
  // pages, its excerpt texts and its words at once, while the texts are at
  // hand. A module of over half a page of entries is listed first and
  // shared when it is split: each piece of its parts is then a work item
  // of the next pass, so that the workers share a big module. The first
  // failure in this order is the one reported, as on one thread.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].indexed.size() > kPartSize / 2) order.push_back(i);
  }
  const std::size_t big = order.size();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].indexed.size() <= kPartSize / 2) order.push_back(i);
  }
  std::optional<Work::PoolFailure> failure =
      Work::forEachIndex(order.size(), threads, [&](std::size_t i, std::size_t) {
        const std::size_t module = order[i];
        ModulePage& page = pages[module];
        listModule(module);
        if (i < big && page.parts > 1) return;
        const std::size_t entries = page.indexed.size() + page.stale.size();
        for (std::size_t k = 0; k < page.parts; ++k) {
          writePart(page, k,
                    entriesHtml(store, page, k * kPartSize, std::min(entries, (k + 1) * kPartSize)),
                    site);
        }
        writeBuckets(module, 0, bucketCount(page));
        page.search.segments = {SiteSearch::indexWords(page.search, 0, page.search.words.size())};
        releaseTexts(page);
      });
  if (failure) std::rethrow_exception(failure->error);
  std::vector<std::size_t> shared;
  std::vector<std::pair<std::size_t, std::size_t>> items;  // module, piece
  for (std::size_t i = 0; i < big; ++i) {
    ModulePage& page = pages[order[i]];
    if (page.parts == 1) continue;
    shared.push_back(order[i]);
    const std::size_t entries = page.indexed.size() + page.stale.size();
    page.pieces.assign((entries + kPieceSize - 1) / kPieceSize, {});
    page.left = std::make_unique<std::atomic<std::size_t>[]>(page.parts);
    for (std::size_t j = 0; j < page.pieces.size(); ++j) {
      page.left[j * kPieceSize / kPartSize].fetch_add(1);
      items.push_back({order[i], j});
    }
  }
  failure = Work::forEachIndex(items.size(), threads, [&](std::size_t i, std::size_t) {
    ModulePage& page = pages[items[i].first];
    const std::size_t piece = items[i].second, entries = page.indexed.size() + page.stale.size();
    const std::size_t from = piece * kPieceSize, part = from / kPartSize;
    page.pieces[piece] = entriesHtml(store, page, from, std::min(entries, from + kPieceSize));
    if (page.left[part].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    std::string html;
    const std::size_t perPart = kPartSize / kPieceSize;
    for (std::size_t j = part * perPart; j < page.pieces.size() && j < (part + 1) * perPart; ++j) {
      html.append(page.pieces[j]);
      page.pieces[j] = {};
    }
    writePart(page, part, html, site);
  });
  if (failure) std::rethrow_exception(failure->error);
  // A shared module's words in segments of its listing, then its buckets,
  // a few of each to an item.
  constexpr std::size_t kSegmentSize = 1000;
  constexpr std::size_t kBucketsAnItem = 8;
  struct Rest {
    std::size_t module;
    bool words;        // a segment of words, or buckets
    std::size_t from;  // the segment's first name, or the first bucket
  };
  std::vector<Rest> rest;
  for (std::size_t i : shared) {
    const std::size_t names = pages[i].search.names.size();
    pages[i].search.segments.assign((names + kSegmentSize - 1) / kSegmentSize, {});
    for (std::size_t n = 0; n < names; n += kSegmentSize) rest.push_back({i, true, n});
    for (std::size_t b = 0; b < bucketCount(pages[i]); b += kBucketsAnItem) {
      rest.push_back({i, false, b});
    }
  }
  failure = Work::forEachIndex(rest.size(), threads, [&](std::size_t i, std::size_t) {
    const Rest& item = rest[i];
    SiteSearch::ModuleData& data = pages[item.module].search;
    if (item.words) {
      data.segments[item.from / kSegmentSize] = SiteSearch::indexWords(
          data, item.from, std::min(item.from + kSegmentSize, data.names.size()));
    } else {
      writeBuckets(item.module, item.from,
                   std::min(item.from + kBucketsAnItem, bucketCount(pages[item.module])));
    }
  });
  if (failure) std::rethrow_exception(failure->error);
  for (std::size_t i : shared) releaseTexts(pages[i]);

  // The word chunks, and beside them names.js (the longest item) and the
  // other files: all on the pool.
  std::vector<SiteSearch::ModuleData*> modules;
  std::vector<SiteSearch::NamesPart> names;
  for (ModulePage& page : pages) {
    modules.push_back(&page.search);
    names.push_back(std::move(page.names));
  }
  const std::size_t common = std::max<std::size_t>(1000, specs.size() / 5);
  SiteSearch::WordChunks chunks(modules, common, threads);
  const std::vector<std::string> keys = chunks.keys();
  constexpr std::size_t kOwnFiles = 4;
  failure = Work::forEachIndex(kOwnFiles + chunks.groups(), threads, [&](std::size_t i, std::size_t) {
    switch (i) {
      case 0: return site.write("names.js", SiteSearch::namesScript(names, keys));
      case 1: return site.write("index.html", indexPage(pages));
      case 2: return site.write("quibbet.css", HtmlAssets::kStyle);
      case 3: return site.write("quibbet.js", HtmlAssets::kScript);
      default:
        chunks.writeGroup(i - kOwnFiles, [&](const std::string& name, const std::string& script) {
          site.write(name, script);
        });
    }
  });
  if (failure) std::rethrow_exception(failure->error);
  // What the export held, freed on the pool as well: it is millions of
  // small blocks, made on many threads.
  failure = Work::forEachIndex(SiteSearch::kWordShards + pages.size(), threads,
                         [&](std::size_t i, std::size_t) {
                           if (i < SiteSearch::kWordShards) return chunks.release(i);
                           ModulePage& page = pages[i - SiteSearch::kWordShards];
                           page.indexed = {};
                           page.stale = {};
                           page.search = {};
                         });
  if (failure) std::rethrow_exception(failure->error);
  ExportResult result{pages.size(), {}};
  for (ModulePage& page : pages) {
    for (std::vector<std::string>& piece : page.problems) {
      for (std::string& problem : piece) result.problems.push_back(std::move(problem));
    }
  }
  return result;
}

}  // namespace quibbet::Lookup

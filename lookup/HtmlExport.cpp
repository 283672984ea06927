#include "lookup/HtmlExport.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "lookup/Html.h"
#include "lookup/HtmlAssets.h"
#include "lookup/SiteSearch.h"
#include "lookup/WorkPool.h"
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
};

// A module of more entries is split into pages of this many.
constexpr std::size_t kPartSize = 2000;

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
    problems.push_back(shortened(e.what()));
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

// Writes a file of the site to a hidden temporary file in DIR and renames
// it into place: a link standing in DIR under the file's name is replaced
// itself, so nothing outside DIR is ever written. (Anything standing under
// a temporary name of this run is removed first, once: see exportHtml.)
void writeSiteFile(const std::string& dir, const std::string& name, std::string_view content) {
  platform::Platform& host = platform::current();
  const std::string temporary =
      PathUtils::joinPath(dir, "." + name + "-" + std::to_string(host.processId()));
  host.writeTextFile(temporary, content, platform::WriteMode::Buffered);
  try {
    host.renameFile(temporary, PathUtils::joinPath(dir, name));
  } catch (...) {
    try {
      host.removeFile(temporary);
    } catch (const IOError&) {
    }
    throw;
  }
}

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
  for (std::size_t i = 0; i < page.indexed.size(); ++i) {
    page.search.parts[page.listed[page.indexed[i]]] = static_cast<std::uint32_t>(i / kPartSize);
  }
}

// One page of a module: the first lists every name, linked to the page of
// its part; each holds its part's entries. Parts of one module may be
// written at once: each fills its own names' places of the search's data.
void writePart(StoreView& store, ModulePage& page, std::size_t part, const std::string& dir,
               std::vector<std::string>& problems) {
  auto nameAt = [&](std::size_t i) -> std::pair<const std::string&, bool> {
    if (i < page.indexed.size()) return {page.indexed[i], false};
    return {page.stale[i - page.indexed.size()], true};
  };
  const std::size_t entries = page.indexed.size() + page.stale.size();
  const std::string title = Html::text(page.module);
  std::string html = pageStart(title + " \xE2\x80\x94 Quibbet");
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
      const auto [name, stale] = nameAt(i);
      const std::size_t at = i / kPartSize;
      html.append("<li><a href=\"").append(at == 0 ? "" : Html::partHref(page.module, at));
      html.append("#").append(Html::anchorId(name)).append("\">");
      html.append(Html::text(name)).append("</a>");
      if (stale) html.append(" <span class=\"note\">stale</span>");
      html.append("</li>\n");
    }
    html.append("</ul>\n");
  }
  const std::size_t end = std::min(entries, (part + 1) * kPartSize);
  for (std::size_t i = part * kPartSize; i < end; ++i) {
    const auto [name, stale] = nameAt(i);
    html.append(entryHtml(store, page, name, stale, problems));
  }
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
  writeSiteFile(dir, Html::partName(page.module, part), html);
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
  platform::Platform& host = platform::current();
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
  const std::string ours = "-" + std::to_string(host.processId());
  for (const std::string& name : host.listDirectory(dir)) {
    if (name.size() > ours.size() + 1 && name[0] == '.' &&
        name.compare(name.size() - ours.size(), ours.size(), ours) == 0) {
      host.removeFile(PathUtils::joinPath(dir, name));
    }
  }

  // First each module's stale names and order; then every page part, and
  // every text bucket, a work item of its own, so that a big module is
  // shared by the workers. The first failure in module order is the one
  // reported, as on one thread.
  std::optional<PoolFailure> failure =
      forEachIndex(pages.size(), threads, [&](std::size_t i, std::size_t) {
        ModulePage& page = pages[i];
        const std::set<std::string> indexed(page.indexed.begin(), page.indexed.end());
        for (const std::string& name :
             store.moduleNames(page.module).value_or(std::vector<std::string>{})) {
          if (!indexed.count(name)) page.stale.push_back(name);
        }
        prepareModule(page);
      });
  if (failure) std::rethrow_exception(failure->error);
  std::vector<std::pair<std::size_t, std::size_t>> parts;  // module, part
  for (std::size_t i = 0; i < pages.size(); ++i) {
    for (std::size_t k = 0; k < pages[i].parts; ++k) parts.push_back({i, k});
  }
  std::vector<std::vector<std::string>> problems(parts.size());
  failure = forEachIndex(parts.size(), threads, [&](std::size_t i, std::size_t) {
    writePart(store, pages[parts[i].first], parts[i].second, dir, problems[i]);
  });
  if (failure) std::rethrow_exception(failure->error);
  // The texts for the excerpts, then let go: only the words are kept.
  std::vector<std::pair<std::size_t, std::size_t>> buckets;  // module, bucket
  for (std::size_t i = 0; i < pages.size(); ++i) {
    for (std::size_t b = 0; b * SiteSearch::kTextsPerBucket < pages[i].texts.size(); ++b) {
      buckets.push_back({i, b});
    }
  }
  failure = forEachIndex(buckets.size(), threads, [&](std::size_t i, std::size_t) {
    const auto [module, bucket] = buckets[i];
    writeSiteFile(dir, "tx-" + std::to_string(module) + "-" + std::to_string(bucket) + ".js",
                  SiteSearch::textScript(module, bucket, pages[module].texts));
  });
  if (failure) std::rethrow_exception(failure->error);
  for (ModulePage& page : pages) {
    page.texts = {};
    page.listed = {};
  }

  std::vector<SiteSearch::ModuleEntry> modules;
  for (const ModulePage& page : pages) {
    modules.push_back({page.module, Html::pageHref(page.module), page.parts, &page.search});
  }
  const std::size_t common = std::max<std::size_t>(1000, specs.size() / 5);
  std::vector<std::pair<std::string, std::string>> files{
      {"quibbet.css", std::string(HtmlAssets::kStyle)},
      {"quibbet.js", std::string(HtmlAssets::kScript)},
      {"index.html", indexPage(pages)},
  };
  std::vector<std::string> keys;
  for (auto& chunk : SiteSearch::wordScripts(modules, common, threads)) {
    keys.push_back(chunk.first.substr(3, chunk.first.size() - 6));  // ft-<key>.js
    files.push_back(std::move(chunk));
  }
  files.push_back({"names.js", SiteSearch::namesScript(modules, keys)});
  // The word chunks and the rest on the pool too: they are many.
  std::optional<PoolFailure> written =
      forEachIndex(files.size(), threads, [&](std::size_t i, std::size_t) {
        writeSiteFile(dir, files[i].first, files[i].second);
      });
  if (written) std::rethrow_exception(written->error);
  ExportResult result{pages.size(), {}};
  for (std::vector<std::string>& part : problems) {
    for (std::string& problem : part) result.problems.push_back(std::move(problem));
  }
  return result;
}

}  // namespace quibbet::Lookup

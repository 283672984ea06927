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
  std::vector<std::string> problems;  // entries that could not be read, for standard error
};

// Scripts and styles from DIR alone: no text of the store can run.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'self'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action "
    "'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<link rel=\"stylesheet\" href=\"quibbet.css\">\n"
    "<script src=\"search.js\"></script>\n<script src=\"quibbet.js\"></script>\n";

constexpr std::string_view kSearch =
    "<div class=\"search\"><input id=\"search\" type=\"search\" placeholder=\"Search names "
    "(press /)\" aria-label=\"Search names\" autocomplete=\"off\"><ol id=\"results\"></ol>"
    "</div>\n";

std::string pageStart(const std::string& title) {
  std::string page(kHead);
  page.append("<title>").append(title).append("</title>\n</head>\n<body>\n<main>\n");
  return page;
}

constexpr std::string_view kPageEnd = "</main>\n</body>\n</html>\n";

std::string entryHtml(StoreView& store, ModulePage& page, const std::string& name, bool stale) {
  std::string html = "<section id=\"" + Html::anchorId(name) + "\">\n<h2>" +
                     Html::text(name);
  if (stale) html.append("<span class=\"note\">stale: not in the index</span>");
  const EntrySpec spec{page.module, name};
  StoreReader::EntryRead entry{StoreReader::EntryState::Missing, {}};
  try {
    entry = store.readEntry(spec);
  } catch (const IOError& e) {
    // A FIFO, a device or a directory in the entry's place: the page says
    // so, the rest of the site is written.
    if (e.kind() != IOErrorKind::InappropriateType) throw;
    page.problems.push_back(shortened(e.what()));
    html.append("<span class=\"note\">its file cannot be read</span>");
  }
  if (entry.state == StoreReader::EntryState::Empty) {
    page.problems.push_back(store.emptyMessage(spec));
    html.append("<span class=\"note\">its file is being written</span>");
  } else if (entry.state == StoreReader::EntryState::Missing && page.problems.empty()) {
    html.append("<span class=\"note\">its file is missing</span>");
  }
  html.append("</h2>\n<pre>");
  if (entry.state == StoreReader::EntryState::Present) html.append(Html::text(entry.text));
  html.append("</pre>\n</section>\n");
  return html;
}

// Writes a file of the site to a hidden temporary file in DIR and renames
// it into place: a link standing in DIR under the file's name is replaced
// itself, so nothing outside DIR is ever written.
void writeSiteFile(const std::string& dir, const std::string& name, std::string_view content) {
  platform::Platform& host = platform::current();
  const std::string temporary =
      PathUtils::joinPath(dir, "." + name + "-" + std::to_string(host.processId()));
  // A link left under the temporary name would be written through: gone.
  try {
    host.removeFile(temporary);
  } catch (const IOError&) {
  }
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

std::string modulePage(StoreView& store, ModulePage& page) {
  const std::string title = Html::text(page.module);
  std::string html = pageStart(title + " \xE2\x80\x94 Quibbet");
  html.append("<nav class=\"top\"><a href=\"index.html\">All modules</a></nav>\n");
  html.append("<h1>").append(title).append("</h1>\n").append(kSearch);
  html.append("<ul class=\"names\">\n");
  auto tocLine = [&](const std::string& name, const char* note) {
    html.append("<li><a href=\"#").append(Html::anchorId(name)).append("\">");
    html.append(Html::text(name)).append("</a>").append(note).append("</li>\n");
  };
  for (const std::string& name : page.indexed) tocLine(name, "");
  for (const std::string& name : page.stale) tocLine(name, " <span class=\"note\">stale</span>");
  html.append("</ul>\n");
  for (const std::string& name : page.indexed) html.append(entryHtml(store, page, name, false));
  for (const std::string& name : page.stale) html.append(entryHtml(store, page, name, true));
  html.append(kPageEnd);
  return html;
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

// One module's part of the search's data: a JSON record per entry of the
// index, [name, shown, link], names decoded as characters, the records in
// listing order without the array's brackets. Modules come in listing
// order too, so a record's place breaks ties as the lookup's order does.
std::string searchRecords(const ModulePage& page) {
  const std::string href = Html::pageHref(page.module) + "#";
  std::vector<std::string> names = page.indexed;
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return Latin1::lessForListing(a, b);
  });
  nlohmann::json records = nlohmann::json::array();
  for (const std::string& name : names) {
    records.push_back({DisplayText::linesToUtf8(name),
                       DisplayText::linesToUtf8(QuibbetDatabase::show({page.module, name})),
                       href + Html::anchorId(name)});
  }
  std::string text = records.dump();
  return text.substr(1, text.size() - 2);
}

// The search's data as a script: a page opened from file:// may not fetch
// JSON, but it may load a script beside it.
std::string searchData(const std::vector<std::string>& parts) {
  std::string script = "window.quibbetEntries = [";
  bool first = true;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!first) script.push_back(',');
    first = false;
    script.append(part);
  }
  script.append("];\n");
  return script;
}

}  // namespace

ExportResult exportHtml(StoreView& store, const std::string& dir, std::size_t threads) {
  platform::Platform& host = platform::current();
  const std::vector<EntrySpec>& specs = store.specs();
  std::vector<ModulePage> pages;
  std::map<std::string, std::size_t> pageOf;
  for (const std::string& module : store.modules().value_or(std::vector<std::string>{})) {
    pageOf[module] = pages.size();
    pages.push_back({module, {}, {}, {}});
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
  Utils::makePath(dir);
  host.listDirectory(dir);

  // One module a work item: its stale names, its page, its part of the
  // search's data. The first failure in module order is the one reported,
  // as on one thread.
  std::vector<std::string> records(pages.size());
  std::optional<PoolFailure> failure =
      forEachIndex(pages.size(), threads, [&](std::size_t i, std::size_t) {
        ModulePage& page = pages[i];
        const std::set<std::string> indexed(page.indexed.begin(), page.indexed.end());
        for (const std::string& name :
             store.moduleNames(page.module).value_or(std::vector<std::string>{})) {
          if (!indexed.count(name)) page.stale.push_back(name);
        }
        writeSiteFile(dir, Html::pageName(page.module), modulePage(store, page));
        records[i] = searchRecords(page);
      });
  if (failure) std::rethrow_exception(failure->error);

  const std::pair<const char*, std::string> files[] = {
      {"quibbet.css", std::string(HtmlAssets::kStyle)},
      {"quibbet.js", std::string(HtmlAssets::kScript)},
      {"search.js", searchData(records)},
      {"index.html", indexPage(pages)},
  };
  for (const auto& [name, content] : files) writeSiteFile(dir, name, content);
  ExportResult result{pages.size(), {}};
  for (ModulePage& page : pages) {
    for (std::string& problem : page.problems) result.problems.push_back(std::move(problem));
  }
  return result;
}

}  // namespace quibbet::Lookup

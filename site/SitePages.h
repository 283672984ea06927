// The pages of the exported site, as HTML: the module list, a module's
// part pages with its names and entries, and what every page shares (the
// head, whose Content-Security-Policy lets only the site's own script and
// style run, and the search box). Texts are escaped by Html; names of
// pages and anchors come from SiteFormat.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site/SiteFormat.h"

namespace quibbet::site::SitePages {

// What a page shows of an entry: its text, or why there is none.
enum class EntryState { Present, Unreadable, BeingWritten, Missing };

// An entry's section: its heading (with a note when it is stale or has no
// text) and its text, appended to `out`. On a shared page its id starts
// with its module's (`shared`, then SiteFormat::kSharedJoin) and its
// heading is a level lower.
// The references its text makes to entries of the store that `resolve`
// knows (SiteFormat::referencesIn) are links.
void appendEntry(std::string& out, std::string_view name, bool stale, EntryState state,
                 std::string_view text, std::string_view shared = {},
                 const SiteFormat::ResolveEntry& resolve = {});

// A name of a module's list on its first page.
struct ListedName {
  std::string_view name;
  bool stale;
  std::size_t part;  // the part page its entry stands on
};

// Part `part` of a module's `parts` pages around its entries' sections.
// The first part lists every name (names(i) for i < count), linked to the
// page of its part.
std::string modulePage(std::string_view module, std::size_t part, std::size_t parts,
                       std::string_view entries, std::size_t count,
                       const std::function<ListedName(std::size_t)>& names);

// A module's section on a shared page, appended to `out`: its heading,
// linked to itself (id SiteFormat::sharedModuleId(k)), the list of its
// names when it has more than one, and its entries.
void appendSharedModule(std::string& out, std::string_view module, std::size_t k,
                        std::string_view entries, std::size_t count,
                        const std::function<ListedName(std::size_t)>& names);
// A shared page: the sections of its modules, `first` to `last`.
std::string sharedPage(std::string_view first, std::string_view last, std::string_view sections);

// A line of index.html: a module, its number of entries, and its first
// entry's summary line (the first text line after its head), which tells
// modules apart.
struct ModuleLine {
  std::string_view module;
  std::string_view href;  // its page
  std::size_t entries;
  std::string_view summary;
  // A shared page's line: its last module, and its count of modules.
  std::string_view last = {};
  std::size_t modules = 1;
};
// index.html: every module with its number of entries and its summary; a
// shared page as one line, its first and last module, its entries and its
// count of modules.
std::string indexPage(const std::vector<ModuleLine>& modules);

}  // namespace quibbet::site::SitePages

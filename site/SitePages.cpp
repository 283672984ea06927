/*
 * Builds the HTML of the site's pages as strings; nothing here touches a file or keeps state
 * between calls. The work goes from the inside out: appendEntry writes the sections of entries,
 * the caller gathers them, and modulePage or appendSharedModule puts them under a module's
 * heading, the latter's output going on to sharedPage. Those gathered strings are pasted in as
 * they are, so they must be markup already, while names and texts are escaped here. Ids and the
 * links to them are both made from SiteFormat's anchors and must change together.
 */
#include "site/SitePages.h"

#include "base/DisplayText.h"
#include "site/Html.h"
#include "site/SiteFormat.h"

namespace quibbet::site::SitePages {

namespace {

// Scripts and styles from DIR alone: no text of the store can run.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
    "script-src 'self'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action "
    "'none'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

// Closes what pageStart leaves open: main, body and html. Each function that calls pageStart must
// end its page with this.
constexpr std::string_view kPageEnd = "</main>\n</body>\n</html>\n";

// The head, whose title is markup, up to the page's main element.
std::string pageStart(std::string_view title) {
  std::string page(kHead);
  Html::appendStart(page, "link", {{"rel", "stylesheet"}, {"href", SiteFormat::kStyleFile}});
  page.append("\n");
  // Async: the page is parsed and shown while the script loads, which
  // took most of a small page's load from a new profile (some 40 ms of
  // 60); the script wires the search box whenever it comes, and a query
  // typed before then is searched at once.
  Html::appendElement(page, "script", "", {{"async", ""}, {"src", SiteFormat::kScriptFile}});
  page.append("\n");
  Html::appendElement(page, "title", title);
  page.append("\n</head>\n<body>\n<main>\n");
  return page;
}

// Call this once per page, as its ids must be unique there. They can't clash with an entry's or
// module's: those start with "e_", or with "m" and a number. The input's aria-controls names the
// "found" box, so the two change together.
void appendSearchBox(std::string& out) {
  Html::appendStart(out, "div", {{"class", "search"}});
  // A combobox over one listbox: the names, then the texts, each a group
  // of options (the script fills them and keeps the selection).
  Html::appendStart(out, "input",
                    {{"id", "search"},
                     {"type", "search"},
                     {"role", "combobox"},
                     {"aria-autocomplete", "list"},
                     {"aria-expanded", "false"},
                     {"aria-controls", "found"},
                     {"placeholder", "Search names and texts (press /)"},
                     {"aria-label", "Search names and texts"},
                     {"autocomplete", "off"}});
  Html::appendStart(out, "div", {{"id", "found"}, {"role", "listbox"}, {"aria-label", "Results"}});
  Html::appendElement(out, "ol", "",
                      {{"id", "results"}, {"role", "group"}, {"aria-label", "Names"}});
  Html::appendElement(out, "ol", "",
                      {{"id", "texts"}, {"role", "group"}, {"aria-label", "In the texts"}});
  Html::appendEnd(out, "div");
  Html::appendEnd(out, "div");
  out.append("\n");
}

// One line per name, in one preformatted block: no box per name, so that
// thousands of names lay out at once.
template <typename Href>
void appendNames(std::string& html, std::size_t count,
                 const std::function<ListedName(std::size_t)>& names, Href href) {
  Html::appendStart(html, "pre", {{"class", "names"}});
  for (std::size_t i = 0; i < count; ++i) {
    // The name is a view, so what names(i) points to must live until this line of the list is
    // written.
    const ListedName listed = names(i);
    Html::appendLink(html, href(listed), Html::text(listed.name));
    if (listed.stale) {
      html.append(" ");
      Html::appendNote(html, "stale");
    }
    html.append("\n");
  }
  Html::appendEnd(html, "pre");
  html.append("\n");
}

}  // namespace

namespace {

// An entry's text as HTML, its references to the store's entries links.
std::string linkedText(std::string_view text, const SiteFormat::ResolveEntry& resolve) {
  // An empty function can't be called, so without a resolver the text is written with no links
  // looked for.
  if (!resolve) return Html::text(text);
  // The spans of referencesIn are byte offsets into the UTF-8 text, so every piece below is cut
  // from this string and not from `text`, whose offsets may differ.
  const std::string utf8 = DisplayText::linesToUtf8(text);
  std::string out;
  // The end of what has been written so far. For "see ls(1) now" with a reference at 4 to 9, the
  // loop writes "see ", then the link on "ls(1)", and sets this to 9; the tail " now" follows
  // after the loop. This needs spans in order and not overlapping: a begin before `at` would wrap
  // the unsigned length and write the rest of the text too early.
  std::size_t at = 0;
  for (const SiteFormat::Reference& ref : SiteFormat::referencesIn(utf8, resolve)) {
    out.append(Html::escape(std::string_view(utf8).substr(at, ref.begin - at)));
    Html::appendLink(out, ref.href,
                     Html::escape(std::string_view(utf8).substr(ref.begin, ref.end - ref.begin)));
    at = ref.end;
  }
  out.append(Html::escape(std::string_view(utf8).substr(at)));
  return out;
}

}  // namespace

void appendEntry(std::string& out, std::string_view name, bool stale, EntryState state,
                 std::string_view text, std::string_view shared,
                 const SiteFormat::ResolveEntry& resolve) {
  // The id is "e_ls" for an entry ls on a page of its own module, and "m2-e_ls" where `shared` is
  // "m2". The name lists build their links by the same steps.
  std::string id(shared);
  if (!shared.empty()) id.push_back(SiteFormat::kSharedJoin);
  id.append(SiteFormat::anchorId(name));
  // On a shared page h2 is taken by the module's own heading in appendSharedModule, so entries go
  // one below it.
  const std::string_view heading = shared.empty() ? "h2" : "h3";
  // A shared page's sections on one line: many small ones, and every line
  // end is two bytes on the disk.
  const std::string_view end = shared.empty() ? "\n" : "";
  Html::appendStart(out, "section", {{"id", id}});
  out.append(end);
  Html::appendStart(out, heading);
  out.append(Html::text(name));
  // Staleness is apart from the state: a stale entry whose file is missing gets both notes.
  if (stale) Html::appendNote(out, "stale: not in the index");
  if (state == EntryState::Unreadable) Html::appendNote(out, "its file cannot be read");
  if (state == EntryState::BeingWritten) Html::appendNote(out, "its file is being written");
  if (state == EntryState::Missing) Html::appendNote(out, "its file is missing");
  Html::appendEnd(out, heading);
  out.append(end);
  // An entry without a readable text keeps an empty pre, and `text` is then not looked at.
  Html::appendElement(out, "pre", state == EntryState::Present ? linkedText(text, resolve) : "");
  out.append(end);
  Html::appendEnd(out, "section");
  out.append(end);
}

// Parts count from 0 here and from 1 where the reader sees them. `count` and `names` matter for
// part 0 only.
std::string modulePage(std::string_view module, std::size_t part, std::size_t parts,
                       std::string_view entries, std::size_t count,
                       const std::function<ListedName(std::size_t)>& names) {
  // Escaped once, then used as markup in the title, the link back and the heading; escaping it
  // again would show the escapes.
  const std::string title = Html::text(module);
  std::string html = pageStart(title + " \xE2\x80\x94 Quibbet");
  // An estimate to save reallocations, not a limit: 100000 bytes of entries and 500 names on part
  // 0 ask for 100000 + 32000 + 4096 bytes more.
  html.reserve(html.size() + entries.size() + (part == 0 ? 64 * count : 0) + 4096);
  Html::appendStart(html, "nav", {{"class", "top"}});
  Html::appendLink(html, SiteFormat::kIndexPage, "All modules");
  if (part > 0) {
    html.append(" \xC2\xB7 ");
    Html::appendLink(html, SiteFormat::partHref(module, 0), title);
  }
  Html::appendEnd(html, "nav");
  html.append("\n");
  Html::appendStart(html, "h1");
  html.append(title);
  if (parts > 1) {
    html.append(" ");
    Html::appendNote(html, "part " + std::to_string(part + 1) + " of " + std::to_string(parts));
  }
  Html::appendEnd(html, "h1");
  html.append("\n");
  appendSearchBox(html);
  if (part == 0) {
    appendNames(html, count, names, [&](const ListedName& listed) {
      // The list stands on part 0, so an entry there needs only "#e_copy"; one with part 2 gets
      // that part's link, ending in "-p3.html#e_copy".
      return (listed.part == 0 ? "" : SiteFormat::partHref(module, listed.part)) + "#" +
             SiteFormat::anchorId(listed.name);
    });
  }
  html.append(entries);
  if (parts > 1) {
    Html::appendStart(html, "nav", {{"class", "parts"}});
    for (std::size_t k = 0; k < parts; ++k) {
      // The current part is plain text, the others links: on the second of three pages, 1 and 3
      // are links.
      if (k == part) {
        Html::appendElement(html, "span", std::to_string(k + 1));
      } else {
        Html::appendLink(html, SiteFormat::partHref(module, k), std::to_string(k + 1));
      }
      html.append(" ");
    }
    Html::appendEnd(html, "nav");
    html.append("\n");
  }
  html.append(kPageEnd);
  return html;
}

void appendSharedModule(std::string& out, std::string_view module, std::size_t k,
                        std::string_view entries, std::size_t count,
                        const std::function<ListedName(std::size_t)>& names) {
  // The entries passed in must have been made by appendEntry with this same id as `shared`, or the
  // links of the list below lead nowhere.
  const std::string id = SiteFormat::sharedModuleId(k);
  Html::appendStart(out, "section", {{"id", id}, {"class", "module"}});
  Html::appendStart(out, "h2");
  Html::appendLink(out, "#" + id, Html::text(module));
  Html::appendEnd(out, "h2");
  // A single entry follows the heading directly, so a list would only repeat its name.
  if (count > 1) {
    appendNames(out, count, names, [&](const ListedName& listed) {
      // Always a link within the page, such as "#m2-e_ls"; the listed part is not used.
      return "#" + id + SiteFormat::kSharedJoin + SiteFormat::anchorId(listed.name);
    });
  }
  out.append(entries);
  Html::appendEnd(out, "section");
  out.append("\n");
}

std::string sharedPage(std::string_view first, std::string_view last, std::string_view sections) {
  const std::string title = Html::text(first) + " \xE2\x80\xA6 " + Html::text(last);
  std::string html = pageStart(title + " \xE2\x80\x94 Quibbet");
  html.reserve(html.size() + sections.size() + 4096);
  Html::appendStart(html, "nav", {{"class", "top"}});
  Html::appendLink(html, SiteFormat::kIndexPage, "All modules");
  Html::appendEnd(html, "nav");
  html.append("\n");
  Html::appendElement(html, "h1", title);
  html.append("\n");
  appendSearchBox(html);
  // The sections appear in the order the caller appended them.
  html.append(sections).append(kPageEnd);
  return html;
}

std::string indexPage(const std::vector<ModuleLine>& modules) {
  std::string html = pageStart("Quibbet");
  Html::appendElement(html, "h1", "Modules");
  html.append("\n");
  appendSearchBox(html);
  html.append(
      "<table>\n<thead><tr><th>Module</th><th>Entries</th><th>First entry</th></tr></thead>\n"
      "<tbody>\n");
  for (const ModuleLine& line : modules) {
    Html::appendStart(html, "tr");
    Html::appendStart(html, "td");
    // The href is taken as given, so it must already be in link form, as SiteFormat's href
    // functions return it, with "%" written "%25".
    Html::appendLink(html, line.href,
                     line.modules > 1
                         ? Html::text(line.module) + " \xE2\x80\xA6 " + Html::text(line.last)
                         : Html::text(line.module));
    Html::appendEnd(html, "td");
    Html::appendElement(html, "td", std::to_string(line.entries), {{"class", "count"}});
    // More than one module marks a shared page's line: with 3 modules from a to c, the link reads
    // "a … c" and this cell "3 small modules on one page", the summary being ignored. For a single
    // module `last` is ignored instead.
    Html::appendElement(html, "td",
                        line.modules > 1
                            ? std::to_string(line.modules) + " small modules on one page"
                            : Html::text(line.summary),
                        {{"class", "summary"}});
    Html::appendEnd(html, "tr");
    html.append("\n");
  }
  html.append("</tbody>\n</table>\n").append(kPageEnd);
  return html;
}

}  // namespace quibbet::site::SitePages

#include "site/HtmlExport.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Freed.h"
#include "base/Latin1.h"
#include "platform/Platform.h"
#include "pool/WorkPool.h"
#include "site/HtmlAssets.h"
#include "site/SiteFiles.h"
#include "site/SiteFormat.h"
#include "site/SitePages.h"
#include "site/SiteSearch.h"
#include "store/Listing.h"
#include "store/StoreReader.h"
#include "store/Summary.h"

namespace quibbet::site {

namespace {

using SiteFormat::kPartBytes;
using SiteFormat::kPartSize;

// The entries of a piece of a part: a shared module's work items.
constexpr std::size_t kPieceSize = 250;
// A shared module's words are indexed in segments of this many names, and
// its text buckets written a few to a work item.
constexpr std::size_t kSegmentSize = 1000;
constexpr std::size_t kBucketsAnItem = 8;

// What a module lists: its names, indexed and stale, in its page order;
// their listing order and sizes; its place in the store's listing.
struct ModuleListing {
  std::string module;
  std::vector<std::string> indexed;        // index order, each once
  std::vector<std::string> stale;          // in the directory, not in the index; sorted
  std::vector<std::size_t> listed;         // each indexed name's place in the listing order
  std::vector<std::uint64_t> listedSizes;  // its entries' sizes, in listing order
  std::size_t first = 0;                   // its first name's place in the store's listing
  std::uint64_t bytes = 0;                 // its entries' texts, stale ones too
  bool isListed = false;

  std::size_t entries() const { return indexed.size() + stale.size(); }
  // The name at place i of the page order (indexed, then stale).
  std::pair<const std::string&, bool> nameAt(std::size_t i) const {
    if (i < indexed.size()) return {indexed[i], false};
    return {stale[i - indexed.size()], true};
  }
};

// How a module pages: its parts, cut by count and weight, each part's
// pieces (a shared module's work items), and where it is linked.
struct ModulePaging {
  std::size_t parts = 1;                 // pages
  std::vector<std::size_t> partStart;    // each part's first entry, in page order
  std::vector<std::size_t> pieceStart;   // each piece's first entry; a piece is in one part
  std::vector<std::size_t> pieceOfPart;  // each part's first piece
  std::string href;                      // its page, or its section of a shared page
  std::string section;                   // on a shared page, its section's id; else empty

  // The part of the entry at place i of the page order.
  std::size_t partOf(std::size_t i) const {
    return static_cast<std::size_t>(std::upper_bound(partStart.begin(), partStart.end(), i) -
                                    partStart.begin()) -
           1;
  }
  // The end of a piece, the page holding `entries`.
  std::size_t pieceEnd(std::size_t piece, std::size_t entries) const {
    return piece + 1 < pieceStart.size() ? pieceStart[piece + 1] : entries;
  }
  std::size_t piecesOf(std::size_t part) const {
    return (part + 1 < parts ? pieceOfPart[part + 1] : pieceStart.size()) - pieceOfPart[part];
  }
};

// What a module writes beside its pages: the search's data (its indexed
// names in listing order, with their words and texts), its part of
// names.js, the index page's summary, and the problems met.
struct ModuleOutput {
  SiteSearch::ModuleData search;
  std::vector<std::string> texts;  // in listing order
  SiteSearch::NamesPart names;     // made once the module is linked
  std::string summary;             // its first entry's summary line, for the index page
  std::vector<std::vector<std::string>> problems;  // by piece, in page order
  // A shared module's entries are made in pieces, each a work item; the
  // last piece of a part made writes the part.
  std::vector<std::string> pieces;
  std::unique_ptr<std::atomic<std::size_t>[]> left;  // each part's pieces still to make

  std::size_t buckets() const { return search.buckets.size(); }
};

struct ModulePage {
  ModuleListing list;
  ModulePaging paging;
  ModuleOutput out;
};

// A page that small modules share: its modules in listing order, its link
// and its text buckets' first entries, over all of its modules' entries.
struct SharedPage {
  std::vector<std::size_t> modules;
  std::string href;
  std::vector<std::uint32_t> buckets;
};

void rethrow(const std::optional<pool::PoolFailure>& failure) {
  if (failure) std::rethrow_exception(failure->error);
}

// The export in its passes, each a pass of the work pool over its items,
// whose first failure in item order is the one reported, as on one thread.
class SiteExport {
 public:
  SiteExport(StoreView& store, const std::string& dir, std::size_t threads)
      : store_(store), threads_(threads) {
    planModules();
    files_.emplace(dir);
  }

  ExportResult run() {
    listModules();
    writeModules();
    writeSharedParts();
    // Every page is written: the links' look-up goes.
    moduleByName_ = {};
    freeAll(sortedNames_);
    writeSharedData();
    writeSiteFiles();
    files_->finish();
    release();
    return result();
  }

 private:
  // Every module with its indexed names in index order, and the place of
  // its first name in the store's listing.
  void planModules() {
    std::map<std::string, std::size_t> pageOf;
    for (const std::string& module : store_.modules().value_or(std::vector<std::string>{})) {
      pageOf[module] = pages_.size();
      pages_.emplace_back().list.module = module;
    }
    // The index lists a module's entries together, mostly: one look-up a run.
    const std::string* lastModule = nullptr;
    ModulePage* last = nullptr;
    // Taken from the store, so that a big index's names are held once.
    std::vector<EntrySpec> specs = store_.takeSpecs();
    for (EntrySpec& spec : specs) {
      if (!lastModule || *lastModule != spec.specModule) {
        last = &pages_[pageOf.at(spec.specModule)];
        lastModule = &spec.specModule;
      }
      last->list.indexed.push_back(std::move(spec.specFunction));
    }
    std::size_t first = 0;
    for (ModulePage& page : pages_) {
      page.list.first = first;
      first += page.list.indexed.size();
    }
  }

  // A module's stale names come from its directory, and its entries'
  // sizes; they settle its order, its parts and its part of names.js.
  void listModule(std::size_t module) {
    ModulePage& page = pages_[module];
    std::unordered_map<std::string_view, std::size_t> placeOf;  // an indexed name's place
    placeOf.reserve(page.list.indexed.size());
    for (std::size_t i = 0; i < page.list.indexed.size(); ++i)
      placeOf.emplace(page.list.indexed[i], i);
    std::vector<std::uint64_t> sizes(page.list.indexed.size(),
                                     0);  // in page order, stale ones after
    std::vector<std::pair<std::string, std::uint64_t>> stored;
    for (store::StoreReader::StoredEntry& entry :
         store::StoreReader::moduleEntriesIfAny(store_.dir(), page.list.module)
             .value_or(std::vector<store::StoreReader::StoredEntry>{})) {
      page.list.bytes += entry.size;
      if (const auto at = placeOf.find(entry.name); at != placeOf.end()) {
        sizes[at->second] = entry.size;
      } else {
        stored.emplace_back(std::move(entry.name), entry.size);
      }
    }
    std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) {
      return Latin1::lessForListing(a.first, b.first);
    });
    for (auto& [name, size] : stored) {
      if (!page.list.stale.empty() && page.list.stale.back() == name) continue;
      page.list.stale.push_back(std::move(name));
      sizes.push_back(size);
    }
    cutParts(page.list, sizes, page.paging);
    // The listing order, and each indexed name's place in it.
    std::vector<std::size_t> order(page.list.indexed.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return Latin1::lessForListing(page.list.indexed[a], page.list.indexed[b]);
    });
    page.list.listed.assign(order.size(), 0);
    page.out.search.names.reserve(order.size());
    page.list.listedSizes.reserve(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
      page.list.listed[order[k]] = k;
      page.out.search.names.push_back(page.list.indexed[order[k]]);
      page.list.listedSizes.push_back(sizes[order[k]]);
      page.out.search.textBytes += sizes[order[k]];
    }
    page.out.search.buckets = SiteSearch::bucketStarts(page.list.listedSizes);
    page.out.search.parts.assign(page.out.search.names.size(), 0);
    page.out.problems.assign(page.paging.pieceStart.size(), {});
    for (std::size_t i = 0; i < page.list.indexed.size(); ++i) {
      page.out.search.parts[page.list.listed[i]] =
          static_cast<std::uint32_t>(page.paging.partOf(i));
    }
    page.list.isListed = true;
  }

  // A module of few entries may be small: listed before the rest, on the
  // pool, to settle which small modules share pages, in listing order,
  // each a page of up to a part's entries and weight (a page of one keeps
  // its own). Every module's link follows. The other modules are listed
  // as they are written, the biggest first.
  void listModules() {
    std::vector<std::size_t> few;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      if (pages_[i].list.indexed.size() <= SiteFormat::kSmallModuleEntries) few.push_back(i);
    }
    rethrow(pool::forEachIndex(few.size(), threads_,
                               [&](std::size_t i, std::size_t) { listModule(few[i]); }));
    auto small = [&](const ModulePage& page) {
      return page.list.isListed && page.paging.parts == 1 &&
             page.list.bytes < SiteFormat::kSmallModuleBytes &&
             page.list.entries() <= SiteFormat::kSmallModuleEntries;
    };
    const auto smallOnes =
        static_cast<std::size_t>(std::count_if(pages_.begin(), pages_.end(), small));
    std::vector<std::size_t> group;
    std::size_t entries = 0;
    std::uint64_t bytes = 0;
    auto close = [&] {
      if (group.size() > 1) shared_pages_.push_back({group, {}, {}});
      group.clear();
      entries = 0;
      bytes = 0;
    };
    for (std::size_t i = 0; i < pages_.size() && smallOnes > SiteFormat::kOwnSmallPages; ++i) {
      const ModulePage& page = pages_[i];
      if (!small(page)) {
        close();
        continue;
      }
      if (!group.empty() &&
          (entries + page.list.entries() > kPartSize || bytes + page.list.bytes > kPartBytes)) {
        close();
      }
      group.push_back(i);
      entries += page.list.entries();
      bytes += page.list.bytes;
    }
    close();
    for (ModulePage& page : pages_) page.paging.href = SiteFormat::pageHref(page.list.module);
    // A shared page's modules keep their texts in buckets of the page's:
    // theirs are its.
    for (SharedPage& shared : shared_pages_) {
      shared.href = SiteFormat::sharedHref(pages_[shared.modules.front()].list.module);
      std::vector<std::uint64_t> sizes;
      for (std::size_t k = 0; k < shared.modules.size(); ++k) {
        ModulePage& page = pages_[shared.modules[k]];
        page.paging.section = SiteFormat::sharedModuleId(k);
        page.paging.href = shared.href + "#" + page.paging.section;
        page.out.search.buckets = {0};
        sizes.insert(sizes.end(), page.list.listedSizes.begin(), page.list.listedSizes.end());
      }
      shared.buckets = SiteSearch::bucketStarts(sizes);
    }
  }

  // A listed module's part of names.js, once its link is known.
  void nameModule(std::size_t module) {
    ModulePage& page = pages_[module];
    page.out.names = SiteSearch::namesPart(
        {page.list.module, page.paging.href, page.paging.parts, &page.out.search}, module,
        page.list.first);
    page.out.search.freeNames();
    freeAll(page.list.listedSizes);
  }

  // The module's parts: a new one when the last holds kPartSize entries,
  // or about kPartBytes of text, so that an entry bigger than that stands
  // alone; and within each part its pieces. The first part's list of every
  // name counts in its weight: a long list leaves it one entry. `sizes`
  // are the entries' in the page order. The link is left as it is.
  static void cutParts(const ModuleListing& list, const std::vector<std::uint64_t>& sizes,
                       ModulePaging& paging) {
    const std::size_t entries = list.entries();
    paging.partStart = {0};
    std::size_t count = 0;
    std::uint64_t bytes = 0;
    // A line of the list: the link to the part and anchor, and the name.
    for (std::size_t i = 0; i < entries; ++i) bytes += 2 * list.nameAt(i).first.size() + 48;
    for (std::size_t i = 0; i < entries; ++i) {
      const std::uint64_t size = sizes[i];
      if (count > 0 && (count == kPartSize || bytes + size > kPartBytes)) {
        paging.partStart.push_back(i);
        count = 0;
        bytes = 0;
      }
      ++count;
      bytes += size;
    }
    paging.parts = paging.partStart.size();
    paging.pieceStart.clear();
    paging.pieceOfPart.clear();
    for (std::size_t k = 0; k < paging.parts; ++k) {
      const std::size_t end = k + 1 < paging.parts ? paging.partStart[k + 1] : entries;
      paging.pieceOfPart.push_back(paging.pieceStart.size());
      for (std::size_t at = paging.partStart[k]; at < end || at == 0; at += kPieceSize) {
        paging.pieceStart.push_back(at);
        if (end == 0) break;
      }
    }
  }

  // An entry's section; its text and words kept for the search's data.
  void appendEntry(std::string& html, ModulePage& page, std::size_t i,
                   std::vector<std::string>& problems) {
    const auto [name, stale] = page.list.nameAt(i);
    const EntrySpec spec{page.list.module, name};
    store::StoreReader::EntryRead entry{store::StoreReader::EntryState::Missing, {}, nullptr};
    SitePages::EntryState state = SitePages::EntryState::Missing;
    try {
      entry = store_.readEntry(spec);
      if (entry.state == store::StoreReader::EntryState::Present)
        state = SitePages::EntryState::Present;
      if (entry.state == store::StoreReader::EntryState::Empty) {
        problems.push_back(store_.emptyMessage(spec));
        state = SitePages::EntryState::BeingWritten;
      }
    } catch (const IOError& e) {
      // A FIFO, a device or a directory in the entry's place: the page says
      // so, the rest of the site is written.
      if (e.kind() != IOErrorKind::InappropriateType) throw;
      problems.push_back(DisplayText::shortened(e.what()));
      state = SitePages::EntryState::Unreadable;
    }
    SitePages::appendEntry(html, name, stale, state, entry.text, page.paging.section,
                           [this](std::string_view module, std::string_view target) {
                             return entryHref(module, target);
                           });
    // The first entry stands in the first piece: one worker sets this.
    if (!stale && state == SitePages::EntryState::Present && name == page.list.indexed.front()) {
      // Cut short: a line of the index page, not a text.
      constexpr std::size_t kSummaryBytes = 160;
      const std::string_view line = store::summaryLine(entry.text);
      page.out.summary = line.substr(0, DisplayText::isValidUtf8(line)
                                            ? DisplayText::wholeCharacterCut(line, kSummaryBytes)
                                            : kSummaryBytes);
    }
    if (state == SitePages::EntryState::Present) {
      if (!stale) {
        // The summary beside the name in the search's results.
        const std::string line = DisplayText::linesToUtf8(store::summaryLine(entry.text));
        const std::size_t cut = DisplayText::wholeCharacterCut(line, SiteSearch::kSummaryBytes);
        page.out.search.summaries[page.list.listed[i]] = line.substr(0, cut);
        page.out.search.lengths[page.list.listed[i]] =
            static_cast<std::uint32_t>(entry.text.size());
        page.out.search.words[page.list.listed[i]] = SiteFormat::indexedWordsOf(entry.text);
        page.out.texts[page.list.listed[i]] = std::move(entry.text);
      }
    }
  }

  // The entries of a piece of the module's page order, whose slot takes
  // the problems. Pieces of one module may be made at once: each fills its
  // own names' places of the search's data.
  std::string entriesHtml(ModulePage& page, std::size_t piece) {
    std::vector<std::string>& problems = page.out.problems[piece];
    std::string html;
    for (std::size_t i = page.paging.pieceStart[piece];
         i < page.paging.pieceEnd(piece, page.list.entries()); ++i) {
      appendEntry(html, page, i, problems);
    }
    return html;
  }

  void writePart(const ModulePage& page, std::size_t part, std::string_view entries) {
    files_->write(
        SiteFormat::partName(page.list.module, part),
        SitePages::modulePage(page.list.module, part, page.paging.parts, entries,
                              page.list.entries(), [&](std::size_t i) {
                                const auto [name, stale] = page.list.nameAt(i);
                                return SitePages::ListedName{name, stale, page.paging.partOf(i)};
                              }));
  }

  // Text buckets [from, to) of `buckets` over `texts`, keyed by `module`.
  void writeBuckets(std::size_t module, const std::vector<std::uint32_t>& buckets,
                    const std::vector<std::string>& texts, std::size_t from, std::size_t to) {
    for (std::size_t b = from; b < to; ++b) {
      SiteSearch::textScripts(
          module, b, buckets, texts,
          [&](const std::string& name, const std::string& script) { files_->write(name, script); });
    }
  }
  void writeBuckets(std::size_t module, std::size_t from, std::size_t to) {
    writeBuckets(module, pages_[module].out.search.buckets, pages_[module].out.texts, from, to);
  }

  // A module's words as one segment (moved in: a braced list would copy it).
  static void indexAllWords(SiteSearch::ModuleData& data) {
    data.segments.clear();
    data.segments.push_back(SiteSearch::indexWords(data, 0, data.words.size()));
  }

  // Room for what a module's entries give as they are read: made only
  // when the module is written, and gone once it is (releaseTexts), so
  // that only the modules at hand hold any.
  static void holdTexts(ModulePage& page) {
    const std::size_t names = page.out.search.entries();
    page.out.search.words.assign(names, {});
    page.out.search.summaries.assign(names, {});
    page.out.search.lengths.assign(names, 0);
    page.out.texts.assign(names, {});
  }

  // Once a module's pages and excerpt texts are written, its texts go,
  // and its summaries and lengths become its part of names.js.
  static void releaseTexts(ModulePage& page) {
    SiteSearch::scoringPart(page.out.search, page.out.names);
    freeAll(page.out.search.summaries);
    freeAll(page.out.search.lengths);
    freeAll(page.out.texts);
    freeAll(page.list.listed);
    freeAll(page.out.search.words);
  }

  // Every module is a work item: its listing, and unless it is shared,
  // its pages, its excerpt texts and its words at once, while the texts
  // are at hand. A module of over half a page of entries is listed first
  // and shared when it is split: each piece of its parts is then a work
  // item of the next pass, so that the workers share a big module.
  // Each module's place by its name, and its names sorted: what the links
  // of the entries' references are resolved against, made before the pages.
  // Every module is listed first, so that its parts are known.
  void indexNames() {
    sortedNames_.resize(pages_.size());
    rethrow(pool::forEachIndex(pages_.size(), threads_, [&](std::size_t m, std::size_t) {
      if (!pages_[m].list.isListed) listModule(m);
      const std::vector<std::string>& indexed = pages_[m].list.indexed;
      std::vector<std::uint32_t>& names = sortedNames_[m];
      names.resize(indexed.size());
      for (std::size_t i = 0; i < names.size(); ++i) names[i] = static_cast<std::uint32_t>(i);
      std::sort(names.begin(), names.end(),
                [&](std::uint32_t a, std::uint32_t b) { return indexed[a] < indexed[b]; });
    }));
    for (std::size_t m = 0; m < pages_.size(); ++m) moduleByName_.emplace(pages_[m].list.module, m);
  }

  // The link of an entry of the store, or nothing: its part's page and
  // anchor, or on a shared page its module's section and its anchor.
  std::optional<std::string> entryHref(std::string_view module, std::string_view name) const {
    const auto it = moduleByName_.find(module);
    if (it == moduleByName_.end()) return std::nullopt;
    const ModulePage& page = pages_[it->second];
    const std::vector<std::uint32_t>& names = sortedNames_[it->second];
    const auto at = std::lower_bound(
        names.begin(), names.end(), name,
        [&](std::uint32_t i, std::string_view n) { return page.list.indexed[i] < n; });
    if (at == names.end() || page.list.indexed[*at] != name) return std::nullopt;
    const std::string anchor = SiteFormat::anchorId(name);
    if (!page.paging.section.empty()) return page.paging.href + SiteFormat::kSharedJoin + anchor;
    return SiteFormat::partHref(page.list.module, page.paging.partOf(*at)) + "#" + anchor;
  }

  void writeModules() {
    indexNames();
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      if (pages_[i].list.indexed.size() > kPartSize / 2) order.push_back(i);
    }
    const std::size_t big = order.size();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
      if (pages_[i].list.indexed.size() <= kPartSize / 2 && pages_[i].paging.section.empty()) {
        order.push_back(i);
      }
    }
    const std::size_t own = order.size();
    rethrow(
        pool::forEachIndex(own + shared_pages_.size(), threads_, [&](std::size_t i, std::size_t) {
          if (i >= own) return writeSharedPage(i - own);
          const std::size_t module = order[i];
          ModulePage& page = pages_[module];
          nameModule(module);
          if (i < big && page.paging.parts > 1) return;
          holdTexts(page);
          for (std::size_t k = 0; k < page.paging.parts; ++k) {
            std::string html;
            for (std::size_t p = page.paging.pieceOfPart[k];
                 p < page.paging.pieceOfPart[k] + page.paging.piecesOf(k); ++p) {
              html.append(entriesHtml(page, p));
            }
            writePart(page, k, html);
          }
          writeBuckets(module, 0, page.out.buckets());
          indexAllWords(page.out.search);
          releaseTexts(page);
        }));
    for (std::size_t i = 0; i < big; ++i) {
      if (pages_[order[i]].paging.parts > 1) shared_.push_back(order[i]);
    }
  }

  // A page that small modules share: each module's section, its excerpt
  // texts and its words.
  void writeSharedPage(std::size_t g) {
    const SharedPage& shared = shared_pages_[g];
    const std::vector<std::size_t>& modules = shared.modules;
    std::string sections;
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < modules.size(); ++k) {
      ModulePage& page = pages_[modules[k]];
      nameModule(modules[k]);
      holdTexts(page);
      std::string entries;
      for (std::size_t p = 0; p < page.paging.pieceStart.size(); ++p)
        entries.append(entriesHtml(page, p));
      SitePages::appendSharedModule(sections, page.list.module, k, entries, page.list.entries(),
                                    [&](std::size_t i) {
                                      const auto [name, stale] = page.list.nameAt(i);
                                      return SitePages::ListedName{name, stale, 0};
                                    });
      std::move(page.out.texts.begin(), page.out.texts.end(), std::back_inserter(texts));
      indexAllWords(page.out.search);
      releaseTexts(page);
    }
    writeBuckets(modules.front(), shared.buckets, texts, 0, shared.buckets.size());
    ModulePage& first = pages_[modules.front()];
    first.out.names.s =
        SiteSearch::sharedBuckets(modules.front(), first.list.first, shared.buckets);
    files_->write(
        SiteFormat::sharedName(first.list.module),
        SitePages::sharedPage(first.list.module, pages_[modules.back()].list.module, sections));
  }

  // The shared modules' pieces; the last piece of a part made writes it.
  void writeSharedParts() {
    std::vector<std::pair<std::size_t, std::size_t>> items;  // module, piece
    for (std::size_t module : shared_) {
      ModulePage& page = pages_[module];
      holdTexts(page);
      page.out.pieces.assign(page.paging.pieceStart.size(), {});
      page.out.left = std::make_unique<std::atomic<std::size_t>[]>(page.paging.parts);
      for (std::size_t k = 0; k < page.paging.parts; ++k)
        page.out.left[k].store(page.paging.piecesOf(k));
      for (std::size_t j = 0; j < page.out.pieces.size(); ++j) items.push_back({module, j});
    }
    rethrow(pool::forEachIndex(items.size(), threads_, [&](std::size_t i, std::size_t) {
      ModulePage& page = pages_[items[i].first];
      const std::size_t piece = items[i].second;
      const std::size_t part = page.paging.partOf(page.paging.pieceStart[piece]);
      page.out.pieces[piece] = entriesHtml(page, piece);
      if (page.out.left[part].fetch_sub(1, std::memory_order_acq_rel) != 1) return;
      std::string html;
      for (std::size_t j = page.paging.pieceOfPart[part];
           j < page.paging.pieceOfPart[part] + page.paging.piecesOf(part); ++j) {
        html.append(page.out.pieces[j]);
        freeAll(page.out.pieces[j]);
      }
      writePart(page, part, html);
    }));
  }

  // The shared modules' words in segments of their listing, then their
  // text buckets.
  void writeSharedData() {
    struct Item {
      std::size_t module;
      bool words;        // a segment of words, or buckets
      std::size_t from;  // the segment's first name, or the first bucket
    };
    std::vector<Item> items;
    for (std::size_t i : shared_) {
      const std::size_t names = pages_[i].out.search.entries();
      pages_[i].out.search.segments.assign((names + kSegmentSize - 1) / kSegmentSize, {});
      for (std::size_t n = 0; n < names; n += kSegmentSize) items.push_back({i, true, n});
      for (std::size_t b = 0; b < pages_[i].out.buckets(); b += kBucketsAnItem) {
        items.push_back({i, false, b});
      }
    }
    rethrow(pool::forEachIndex(items.size(), threads_, [&](std::size_t i, std::size_t) {
      const Item& item = items[i];
      SiteSearch::ModuleData& data = pages_[item.module].out.search;
      if (item.words) {
        data.segments[item.from / kSegmentSize] = SiteSearch::indexWords(
            data, item.from, std::min(item.from + kSegmentSize, data.entries()));
      } else {
        writeBuckets(item.module, item.from,
                     std::min(item.from + kBucketsAnItem, pages_[item.module].out.buckets()));
      }
    }));
    for (std::size_t i : shared_) releaseTexts(pages_[i]);
  }

  // The word chunks and names.js, then the chunks' scripts and the
  // site's other files on the pool.
  void writeSiteFiles() {
    std::vector<SiteSearch::ModuleData*> modules;
    std::vector<SiteSearch::NamesPart> names;
    for (ModulePage& page : pages_) {
      modules.push_back(&page.out.search);
      names.push_back(std::move(page.out.names));
    }
    std::vector<SitePages::ModuleLine> listing;
    // A module of its own page a line; a shared page a line, at its first
    // module (shared pages are in listing order).
    for (std::size_t i = 0, g = 0; i < pages_.size();) {
      const ModulePage& page = pages_[i];
      if (page.paging.section.empty()) {
        listing.push_back(
            {page.list.module, page.paging.href, page.list.entries(), page.out.summary});
        ++i;
        continue;
      }
      const SharedPage& shared = shared_pages_[g++];
      std::size_t entries = 0;
      for (std::size_t m : shared.modules) entries += pages_[m].list.entries();
      listing.push_back({page.list.module,
                         shared.href,
                         entries,
                         {},
                         pages_[shared.modules.back()].list.module,
                         shared.modules.size()});
      i += shared.modules.size();
    }
    // The names are listed: only the search's data is needed from here on.
    rethrow(pool::forEachIndex(pages_.size(), threads_, [&](std::size_t m, std::size_t) {
      freeAll(pages_[m].list.indexed);
      freeAll(pages_[m].list.stale);
    }));
    chunks_.emplace(modules, threads_);
    const std::vector<std::string> keys = chunks_->keys();
    // The modules' words are merged into the chunks, and freed.
    platform::returnFreedMemory();
    // names.js first, alone: at its tens of megabytes, it and its written
    // bytes would otherwise stand beside the biggest chunks being made.
    files_->write(
        std::string(SiteFormat::kNamesFile),
        SiteSearch::namesScript(std::move(names), keys, chunks_->depths(), chunks_->unreached()));
    constexpr std::size_t kOwnFiles = 3;
    rethrow(pool::forEachIndex(
        kOwnFiles + chunks_->groups(), threads_, [&](std::size_t i, std::size_t) {
          switch (i) {
            case 0:
              return files_->write(std::string(SiteFormat::kIndexPage),
                                   SitePages::indexPage(listing));
            case 1:
              return files_->write(std::string(SiteFormat::kStyleFile), HtmlAssets::kStyle);
            case 2:
              return files_->write(std::string(SiteFormat::kScriptFile),
                                   SiteFormat::siteScript(HtmlAssets::kScript));
            default:
              chunks_->writeGroup(i - kOwnFiles,
                                  [&](const std::string& file, const std::string& script) {
                                    files_->write(file, script);
                                  });
          }
        }));
  }

  // What the export held, freed on the pool as well: it is millions of
  // small blocks, made on many threads.
  void release() {
    rethrow(pool::forEachIndex(SiteSearch::kWordShards + pages_.size(), threads_,
                               [&](std::size_t i, std::size_t) {
                                 if (i < SiteSearch::kWordShards) return chunks_->release(i);
                                 pages_[i - SiteSearch::kWordShards].out.search = {};
                               }));
  }

  ExportResult result() {
    ExportResult result{pages_.size(), {}};
    for (ModulePage& page : pages_) {
      for (std::vector<std::string>& piece : page.out.problems) {
        for (std::string& problem : piece) result.problems.push_back(std::move(problem));
      }
    }
    return result;
  }

  StoreView& store_;
  std::size_t threads_;
  std::vector<ModulePage> pages_;
  std::vector<std::size_t> shared_;  // the modules whose parts are made in pieces
  std::map<std::string, std::size_t, std::less<>> moduleByName_;  // indexNames()
  // By module: the places of its indexed names in the page order, sorted by name.
  std::vector<std::vector<std::uint32_t>> sortedNames_;
  std::vector<SharedPage> shared_pages_;  // in listing order
  std::optional<SiteFiles> files_;
  std::optional<SiteSearch::WordChunks> chunks_;
};

}  // namespace

ExportResult exportHtml(StoreView& store, const std::string& dir, std::size_t threads) {
  platform::returnBigBlocks();
  return SiteExport(store, dir, threads).run();
}

}  // namespace quibbet::site

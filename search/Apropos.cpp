#include "search/Apropos.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "pool/WorkPool.h"
#include "search/ByteScan.h"
#include "store/Listing.h"
#include "store/StoreView.h"
#include "store/Summary.h"

namespace quibbet::search {

bool containsFolded(std::string_view text, std::string_view foldedWord) {
  return FoldedWord(foldedWord).foundIn(text);
}

namespace {

// The words of one query, each made once for every text.
class Query {
 public:
  explicit Query(Relevance::Query query) : query_(std::move(query)) {
    for (const std::string& w : query_.words) words_.emplace_back(w);
    fileBytes_ = std::all_of(words_.begin(), words_.end(),
                             [](const FoldedWord& w) { return w.searchesFileBytes(); });
  }

  bool searchesFileBytes() const { return fileBytes_; }
  std::size_t size() const { return words_.size(); }

  // Which words the entry holds, in its text or its name: a bit each.
  // For a file's bytes, each word's first place in them, or npos, is kept
  // in `first`, so that find need not look again.
  std::vector<bool> held(std::string_view text, std::string_view name, bool fileBytes,
                         std::vector<std::size_t>& first) const {
    std::vector<bool> out;
    if (fileBytes) first.assign(words_.size(), std::string_view::npos);
    for (std::size_t i = 0; i < words_.size(); ++i) {
      const FoldedWord& w = words_[i];
      bool inText = false;
      if (fileBytes) {
        const std::optional<std::size_t> at = w.firstIn(text);
        if (at) first[i] = *at;
        inText = at.has_value();
      } else {
        inText = w.foundIn(text);
      }
      out.push_back(inText || w.foundIn(name));
    }
    return out;
  }

  // The hit, with its line and spans and what it is scored on, where the
  // entry holds every word (held) and every phrase stands; nothing
  // otherwise. The line is, of the lines where a word first stands in
  // the text, the first that holds the most words; the first line when
  // only the name holds them.
  std::optional<AproposHit> find(std::string_view text, bool fileBytes, std::string_view name,
                                 std::string_view summary,
                                 const std::vector<std::size_t>& first) const {
    AproposHit hit;
    hit.counts = Relevance::countEntry(words_, query_, name, summary, text);
    if (!hit.counts.phrasesStand) return std::nullopt;
    std::vector<Excerpt> lines;
    for (std::size_t i = 0; i < words_.size(); ++i) {
      const FoldedWord& w = words_[i];
      // The bytes of a file come cut at their first byte 26 (aproposSearch);
      // a word held only by the name is not in them.
      if (fileBytes && first[i] == std::string_view::npos) continue;
      std::optional<Excerpt> e = fileBytes ? w.excerptInFileBytes(text, first[i]) : w.find(text);
      if (e) lines.push_back(std::move(*e));
    }
    std::sort(lines.begin(), lines.end(),
              [](const Excerpt& a, const Excerpt& b) { return a.lineNumber < b.lineNumber; });
    std::size_t most = 0;
    for (std::size_t i = 0; i < lines.size() && most < words_.size(); ++i) {
      if (i > 0 && lines[i].lineNumber == lines[i - 1].lineNumber) continue;
      DisplayText::Highlights spans = spansIn(lines[i].line);
      if (spans.size() > most) {
        most = spans.size();
        hit.line = std::move(lines[i].line);
        hit.spans = std::move(spans);
      }
    }
    if (lines.empty()) {
      hit.line = std::string(text.substr(0, std::min(text.find('\n'), text.size())));
      if (!hit.line.empty() && hit.line.back() == '\r') hit.line.pop_back();
    }
    hit.spans = joined(std::move(hit.spans), DisplayText::linesToUtf8(hit.line));
    return hit;
  }

 private:
  // Where each word first stands in the line, as UTF-8, by word.
  DisplayText::Highlights spansIn(std::string_view line) const {
    // Each word is searched for again in this one line, because its first place in the text may be
    // in another line. Words the line lacks add no span, so the number of spans is the number of
    // words it holds.
    DisplayText::Highlights spans;
    for (const FoldedWord& w : words_) {
      if (std::optional<Excerpt> e = w.find(line)) spans.push_back({e->begin, e->end});
    }
    return spans;
  }

  // The spans in order, those that overlap or stand a blank apart joined.
  static DisplayText::Highlights joined(DisplayText::Highlights spans, std::string_view utf8) {
    std::sort(
        spans.begin(), spans.end(),
        [](const DisplayText::Span& a, const DisplayText::Span& b) { return a.begin < b.begin; });
    DisplayText::Highlights out;
    for (const DisplayText::Span& s : spans) {
      if (!out.empty()) {
        DisplayText::Span& last = out.back();
        const std::size_t gapEnd = std::max(last.end, s.begin);
        const bool blanks =
            utf8.substr(last.end, gapEnd - std::min(last.end, gapEnd)).find_first_not_of(" \t") ==
            std::string_view::npos;
        if (s.begin <= last.end || blanks) {
          last.end = std::max(last.end, s.end);
          continue;
        }
      }
      out.push_back(s);
    }
    return out;
  }

  Relevance::Query query_;
  std::vector<FoldedWord> words_;
  bool fileBytes_;
};

}  // namespace

std::vector<AproposHit> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                      std::string_view typed, Order order, std::size_t threads,
                                      const std::function<void(const EntryProblem&)>& problem,
                                      const std::atomic<bool>* stop) {
  const Query query(Relevance::parseQuery(typed));
  // A big entry is searched where it lies on the disk, mapped, not copied.
  constexpr std::size_t kMapAtLeast = std::size_t{1} << 20;
  const std::optional<std::size_t> mapAtLeast =
      query.searchesFileBytes() ? std::optional<std::size_t>(kMapAtLeast) : std::nullopt;
  // The shown line of each match; nothing for the rest.
  std::vector<std::unique_ptr<AproposHit>> matched(specs.size());
  // What the scores need of every entry searched: how many hold each word,
  // and the lengths.
  std::vector<std::atomic<std::size_t>> holding(query.size());
  std::atomic<std::size_t> searched{0}, textBytes{0};
  // The few entries that could not be searched, by index, with their problem.
  std::mutex problemsMutex;
  std::map<std::size_t, EntryProblem> problems;
  auto note = [&](std::size_t i, EntryProblem::Kind kind, std::string message) {
    std::lock_guard<std::mutex> lock(problemsMutex);
    problems.emplace(i, EntryProblem{kind, std::move(message)});
  };
  std::optional<pool::PoolFailure> failure =
      pool::forEachIndex(specs.size(), threads, [&](std::size_t i, std::size_t) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        store::StoreReader::EntryRead entry;
        try {
          entry = store.readEntry(specs[i], mapAtLeast);
        } catch (const IOError& e) {
          if (e.kind() != IOErrorKind::InappropriateType) throw;
          note(i, EntryProblem::Unreadable, DisplayText::shortened(e.what()));
          return;
        }
        if (entry.state == store::StoreReader::EntryState::Missing) {
          note(i, EntryProblem::Missing, store.missingMessage(specs[i]));
          return;
        }
        if (entry.state == store::StoreReader::EntryState::Empty) {
          note(i, EntryProblem::Empty, store.emptyMessage(specs[i]));
          return;
        }
        // A file's bytes end at a byte 26, as its text does.
        std::string_view text = entry.mapped ? entry.mapped->bytes() : std::string_view(entry.text);
        if (entry.mapped) text = text.substr(0, std::min(text.find('\x1A'), text.size()));
        const std::string name = specs[i].specModule + "." + specs[i].specFunction;
        // A mapped file is measured as the reader reads it: line ends alone,
        // so that a big entry's length is the same whatever the words.
        const std::size_t lineEnds = entry.mapped ? ByteScan::countPairs(text, '\r', '\n') : 0;
        ++searched;
        textBytes += text.size() - lineEnds;
        std::vector<std::size_t> first;
        const std::vector<bool> held = query.held(text, name, entry.mapped != nullptr, first);
        bool all = true;
        for (std::size_t w = 0; w < held.size(); ++w) {
          if (held[w]) ++holding[w];
          all = all && held[w];
        }
        if (!all) return;
        const std::string_view summary =
            entry.mapped ? store::summaryLineOfFileBytes(text) : store::summaryLine(text);
        // The summary field: its first bytes, as the site carries them.
        const std::string_view scored =
            summary.substr(0, DisplayText::isValidUtf8(summary)
                                  ? DisplayText::wholeCharacterCut(summary, Scoring::kSummaryBytes)
                                  : std::min(summary.size(), Scoring::kSummaryBytes));
        if (std::optional<AproposHit> hit =
                query.find(text, entry.mapped != nullptr, name, scored, first)) {
          hit->spec = specs[i];
          hit->counts.textLength -= lineEnds;
          hit->summary = std::string(summary);
          matched[i] = std::make_unique<AproposHit>(std::move(*hit));
        }
      });
  // Every entry before the failed one was searched: its problems are
  // reported first, as on one thread.
  const std::size_t end = failure ? failure->item : specs.size();
  for (const auto& [i, p] : problems) {
    if (i < end) problem(p);
  }
  if (failure) std::rethrow_exception(failure->error);
  if (stop && stop->load()) return {};
  std::vector<AproposHit> found;
  for (std::size_t i = 0; i < end; ++i) {
    if (matched[i]) found.push_back(std::move(*matched[i]));
  }
  std::sort(found.begin(), found.end(), [](const AproposHit& a, const AproposHit& b) {
    return store::lessForListing(a.spec, b.spec);
  });
  if (order == Order::Listing) return found;
  Relevance::Collection collection;
  collection.entries = searched;
  std::size_t nameBytes = 0;
  for (const EntrySpec& spec : specs)
    nameBytes += spec.specModule.size() + 1 + spec.specFunction.size();
  if (!specs.empty()) collection.meanNameLength = static_cast<double>(nameBytes) / specs.size();
  if (searched > 0)
    collection.meanTextLength = std::max(1.0, static_cast<double>(textBytes) / searched);
  for (const std::atomic<std::size_t>& n : holding) collection.holding.push_back(n);
  for (AproposHit& hit : found) hit.score = Relevance::score(hit.counts, collection);
  std::stable_sort(found.begin(), found.end(),
                   [](const AproposHit& a, const AproposHit& b) { return a.score > b.score; });
  return found;
}

std::vector<std::string> summariesOf(StoreView& store, const std::vector<EntrySpec>& specs,
                                     std::size_t threads) {
  std::vector<std::string> summaries(specs.size());
  // The summary stands near the start: a big entry is mapped, not copied.
  constexpr std::size_t kMapAtLeast = std::size_t{64} << 10;
  pool::forEachIndex(specs.size(), threads, [&](std::size_t i, std::size_t) {
    try {
      store::StoreReader::EntryRead entry = store.readEntry(specs[i], kMapAtLeast);
      if (entry.state != store::StoreReader::EntryState::Present) return;
      summaries[i] = entry.mapped ? store::summaryLineOfFileBytes(entry.mapped->bytes())
                                  : store::summaryLine(entry.text);
    } catch (const IOError&) {
      // No summary; the name is shown all the same.
    }
  });
  return summaries;
}

}  // namespace quibbet::search

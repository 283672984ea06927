/*
 * Finds the entries that hold every word of a query, and reads summary lines for a list of
 * entries, both on the work pool. A query is cut into words, each made into a matcher once and
 * shared read-only by the workers. Each worker puts its result in the slot of the entry's index,
 * and problems go into a map under a lock. Once the pool has finished, the calling thread reports
 * problems, rethrows a failure or sorts the hits.
 */
#include "search/Apropos.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "search/ByteScan.h"
#include "store/Listing.h"
#include "store/StoreView.h"
#include "store/Summary.h"
#include "pool/WorkPool.h"

namespace quibbet::Lookup {

bool containsFolded(std::string_view text, std::string_view foldedWord) {
  return FoldedWord(foldedWord).foundIn(text);
}

std::vector<std::string> queryWords(std::string_view query) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < query.size();) {
    const std::size_t begin = query.find_first_not_of(" \t", at);
    if (begin == std::string_view::npos) break;
    // The last word has no blank after it; min turns the npos of that search into the end of the
    // query.
    const std::size_t end = std::min(query.find_first_of(" \t", begin), query.size());
    words.emplace_back(query.substr(begin, end - begin));
    at = end;
  }
  // An empty or blank query still gives one word, the query itself, so the result is never an
  // empty list.
  if (words.empty()) words.emplace_back(query);
  return words;
}

namespace {

// The words of one query, each made once for every text.
class Query {
 public:
  explicit Query(const std::vector<std::string>& words) {
    for (const std::string& w : words) words_.emplace_back(w);
    // One text is searched in a single form for all words, so a single word that cannot be matched
    // against raw file bytes rules that form out for the whole query.
    fileBytes_ = std::all_of(words_.begin(), words_.end(),
                             [](const FoldedWord& w) { return w.searchesFileBytes(); });
  }

  bool searchesFileBytes() const { return fileBytes_; }

  // The hit's line and spans where the text (or the file's bytes) holds
  // every word; nothing otherwise.
  std::optional<AproposHit> find(std::string_view text, bool fileBytes) const {
    // One excerpt per word, for the line where that word first stands. The first word not found
    // ends the search, since every word is required.
    std::vector<Excerpt> lines;
    for (const FoldedWord& w : words_) {
      std::optional<Excerpt> e = fileBytes ? w.findInFileBytes(text) : w.find(text);
      if (!e) return std::nullopt;
      lines.push_back(std::move(*e));
    }
    // Sorting brings excerpts of the same line together, so the loop can skip repeats, and puts
    // earlier lines first, so they win ties.
    std::sort(lines.begin(), lines.end(),
              [](const Excerpt& a, const Excerpt& b) { return a.lineNumber < b.lineNumber; });
    AproposHit hit;
    std::size_t most = 0;
    for (std::size_t i = 0; i < lines.size() && most < words_.size(); ++i) {
      if (i > 0 && lines[i].lineNumber == lines[i - 1].lineNumber) continue;
      DisplayText::Highlights spans = spansIn(lines[i].line);
      if (spans.size() > most) {
        most = spans.size();
        // The line may be moved out because later rounds compare only its number, and its spans
        // have already been worked out.
        hit.line = std::move(lines[i].line);
        hit.spans = std::move(spans);
      }
    }
    // Span offsets count bytes of the UTF-8 form, so the gaps between them must be looked at in
    // that form, not in the stored bytes.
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
    std::sort(spans.begin(), spans.end(), [](const DisplayText::Span& a, const DisplayText::Span& b) {
      return a.begin < b.begin;
    });
    DisplayText::Highlights out;
    for (const DisplayText::Span& s : spans) {
      if (!out.empty()) {
        DisplayText::Span& last = out.back();
        // With spans 0-4 and 5-9 the gap is the one byte at 4; if it is a blank they become 0-9.
        // When the spans overlap, gapEnd equals last.end and the gap is empty, which keeps the
        // length from wrapping below zero.
        const std::size_t gapEnd = std::max(last.end, s.begin);
        const bool blanks = utf8.substr(last.end, gapEnd - std::min(last.end, gapEnd))
                                .find_first_not_of(" \t") == std::string_view::npos;
        if (s.begin <= last.end || blanks) {
          // The next span may lie wholly inside the last one, so the end must not move back.
          last.end = std::max(last.end, s.end);
          continue;
        }
      }
      out.push_back(s);
    }
    return out;
  }

  std::vector<FoldedWord> words_;
  bool fileBytes_;
};

}  // namespace

std::vector<AproposHit> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                      const std::vector<std::string>& words, std::size_t threads,
                                      const std::function<void(const EntryProblem&)>& problem) {
  const Query query(words);
  // A big entry is searched where it lies on the disk, mapped, not copied.
  constexpr std::size_t kMapAtLeast = std::size_t{1} << 20;
  // The size limit is passed on only when every word can be matched against raw file bytes.
  const std::optional<std::size_t> mapAtLeast =
      query.searchesFileBytes() ? std::optional<std::size_t>(kMapAtLeast) : std::nullopt;
  // The shown line of each match; nothing for the rest.
  std::vector<std::unique_ptr<AproposHit>> matched(specs.size());
  // The few entries that could not be searched, by index, with their problem.
  std::mutex problemsMutex;
  // Ordered by index, so problems are reported in the order of `specs`, whichever worker noted
  // them first.
  std::map<std::size_t, EntryProblem> problems;
  auto note = [&](std::size_t i, EntryProblem::Kind kind, std::string message) {
    std::lock_guard<std::mutex> lock(problemsMutex);
    problems.emplace(i, EntryProblem{kind, std::move(message)});
  };
  std::optional<Work::PoolFailure> failure =
      Work::forEachIndex(specs.size(), threads, [&](std::size_t i, std::size_t) {
        StoreReader::EntryRead entry;
        try {
          entry = store.readEntry(specs[i], mapAtLeast);
        } catch (const IOError& e) {
          // Only this kind counts as a problem of the one entry. Any other error leaves the task,
          // stops the pool and is rethrown below.
          if (e.kind() != IOErrorKind::InappropriateType) throw;
          note(i, EntryProblem::Unreadable, DisplayText::shortened(e.what()));
          return;
        }
        if (entry.state == StoreReader::EntryState::Missing) {
          note(i, EntryProblem::Missing, store.missingMessage(specs[i]));
        } else if (entry.state == StoreReader::EntryState::Empty) {
          note(i, EntryProblem::Empty, store.emptyMessage(specs[i]));
        } else if (std::optional<AproposHit> hit =
                       entry.mapped ? query.find(entry.mapped->bytes(), true)
                                    : query.find(entry.text, false)) {
          hit->spec = specs[i];
          hit->summary = entry.mapped ? Store::summaryLineOfFileBytes(entry.mapped->bytes())
                                      : Store::summaryLine(entry.text);
          // No lock is needed: the vector has its full size from the start and each index is
          // handled by one task. The hit owns its strings, so it outlives the entry read here.
          matched[i] = std::make_unique<AproposHit>(std::move(*hit));
        }
      });
  // Every entry before the failed one was searched: its problems are
  // reported first, as on one thread.
  const std::size_t end = failure ? failure->item : specs.size();
  // Workers may have gone past the failed entry before the pool stopped. With a failure at 5 and
  // problems noted at 3 and 8, only 3 is reported.
  for (const auto& [i, p] : problems) {
    if (i < end) problem(p);
  }
  if (failure) std::rethrow_exception(failure->error);
  std::vector<AproposHit> found;
  for (std::size_t i = 0; i < end; ++i) {
    if (matched[i]) found.push_back(std::move(*matched[i]));
  }
  std::sort(found.begin(), found.end(), [](const AproposHit& a, const AproposHit& b) {
    return Store::lessForListing(a.spec, b.spec);
  });
  return found;
}

std::vector<std::string> summariesOf(StoreView& store, const std::vector<EntrySpec>& specs,
                                     std::size_t threads) {
  // Sized up front, so each task writes its own slot and summaries[i] belongs to specs[i]. An
  // entry that is missing, empty or unreadable leaves its string empty.
  std::vector<std::string> summaries(specs.size());
  // The summary stands near the start: a big entry is mapped, not copied.
  constexpr std::size_t kMapAtLeast = std::size_t{64} << 10;
  Work::forEachIndex(specs.size(), threads, [&](std::size_t i, std::size_t) {
    try {
      StoreReader::EntryRead entry = store.readEntry(specs[i], kMapAtLeast);
      if (entry.state != StoreReader::EntryState::Present) return;
      summaries[i] = entry.mapped ? Store::summaryLineOfFileBytes(entry.mapped->bytes())
                                  : Store::summaryLine(entry.text);
    } catch (const IOError&) {
      // No summary; the name is shown all the same.
    }
  });
  return summaries;
}

}  // namespace quibbet::Lookup

/*
 * Answers questions about one store from its index and its directories. The index is loaded by the
 * first call that needs it and kept without repeats, while directory listings are fetched anew on
 * each call. Reading an entry first settles whether its name is a case twin, which loads the index
 * only for names with a capital. Taking the entries out empties the kept list, so the twins have
 * to be noted before that.
 */
#include "store/StoreView.h"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "store/Listing.h"
#include "store/ShownName.h"
#include "store/StoreReader.h"

namespace quibbet::store {

namespace {

// The entries in their order, each entry listed twice kept at its first place.
std::vector<EntrySpec> firstOfEach(std::vector<EntrySpec> specs) {
  // Positions are sorted instead of entries, so the list keeps its index order. For B, A, B the
  // sorted positions are 1, 0, 2; position 2 equals its neighbour 0 and is marked, leaving B, A.
  std::vector<std::size_t> order(specs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](std::size_t i) { return std::tie(specs[i].specModule, specs[i].specFunction); };
  // Stability matters: equal entries stay in ascending position, so the one not marked below is
  // the earliest.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<bool> repeated(specs.size(), false);
  for (std::size_t k = 1; k < order.size(); ++k) {
    if (key(order[k]) == key(order[k - 1])) repeated[order[k]] = true;
  }
  // In place: a second list of a large index would double its memory.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    if (repeated[i]) continue;
    // The test avoids moving an entry onto itself, which could lose its strings.
    if (kept != i) specs[kept] = std::move(specs[i]);
    ++kept;
  }
  specs.resize(kept);
  return specs;
}

}  // namespace

bool StoreView::hasIndex() {
  if (!indexRead_) {
    std::vector<EntrySpec> read;
    const bool found =
        StoreReader::readIndexEntries(dir_, damage_, [&](const StoreLayout::IndexLine& line) {
          read.push_back({std::string(line.module), std::string(line.name)});
        });
    if (found) specs_ = firstOfEach(std::move(read));
    // Set for a missing index too, so it is looked for only once; if the read throws, the next
    // call tries again.
    indexRead_ = true;
  }
  return specs_.has_value();
}

const std::vector<EntrySpec>& StoreView::specs() {
  if (!hasIndex()) throw ProgramError("the index is read only when it exists");
  return *specs_;
}

std::vector<EntrySpec> StoreView::takeSpecs() {
  // Called for its check alone: it throws when there is no index.
  specs();
  noteTwins();
  // Leaves an empty list, not nullopt, so hasIndex() stays true and the index is not read again.
  return std::exchange(*specs_, {});
}

std::vector<std::string> StoreView::storeDirectoryNames() {
  std::vector<std::string> names;
  if (std::optional<StoreReader::StoreContents> contents = StoreReader::storeContentsIfAny(dir_)) {
    for (StoreReader::StoredName& name : contents->modules) names.push_back(std::move(name.module));
  }
  return names;
}

std::optional<std::vector<std::string>> StoreView::modules() {
  std::vector<std::string> modules = storeDirectoryNames();
  if (hasIndex()) {
    // Each module once before sorting: an index lists a module many times.
    std::set<std::string_view> seen;
    for (const EntrySpec& spec : specs()) {
      if (seen.insert(spec.specModule).second) modules.push_back(spec.specModule);
    }
  } else if (modules.empty()) {
    // An index without entries does not come here: it gives an empty list.
    return std::nullopt;
  }
  return sortedNames(std::move(modules));
}

std::optional<std::vector<std::string>> StoreView::moduleNames(const std::string& module) {
  std::optional<std::vector<std::string>> names = StoreReader::moduleNamesIfAny(dir_, module);
  if (names) *names = sortedNames(std::move(*names));
  return names;
}

namespace {

std::string twinKey(const EntrySpec& spec) {
  std::string key = spec.specModule;
  // The separator keeps module "ab" with name "c" apart from "a" with "bc".
  key.push_back('\0');
  return key.append(spec.specFunction);
}

}  // namespace

void StoreView::noteTwins() {
  std::call_once(twinsFound_, [&] {
    // Returning here still uses up the once flag, so twins_ then stays empty for good.
    if (!hasIndex()) return;
    const std::vector<bool> twins = StoreLayout::caseTwinsOf(*specs_);
    for (std::size_t i = 0; i < twins.size(); ++i) {
      if (twins[i] && StoreLayout::hasCapital((*specs_)[i].specFunction)) {
        twins_.insert(twinKey((*specs_)[i]));
      }
    }
  });
}

bool StoreView::isCaseTwin(const EntrySpec& spec) {
  // A name without a capital gets false even if it has a twin: of Sort and sort, only Sort can be
  // noted.
  if (!StoreLayout::hasCapital(spec.specFunction)) return false;
  noteTwins();
  return !twins_.empty() && twins_.count(twinKey(spec)) > 0;
}

StoreReader::EntryRead StoreView::readEntry(const EntrySpec& spec,
                                            std::optional<std::size_t> mapAtLeast) {
  return StoreReader::readEntry(dir_, spec, mapAtLeast, isCaseTwin(spec));
}

std::string StoreView::missingMessage(const EntrySpec& spec) const {
  return "the index lists " + shortened(shown(spec)) + " but its file is missing";
}

std::string StoreView::emptyMessage(const EntrySpec& spec) const {
  return shortened(platform::shownPath(
             StoreLayout::entryPath(dir_, spec.specModule, spec.specFunction))) +
         ": readFile: the entry is empty (is an import running?)";
}

std::string StoreView::damageWarning(const IndexDamage& damage, std::string_view program) const {
  return platform::shownPath(StoreLayout::indexPath(dir_)) + ": line " +
         std::to_string(damage.line) + ": " + std::string(StoreLayout::damageText(damage.damage)) +
         " (" + std::string(program) + " --check lists them all)";
}

std::string StoreView::noIndexMessage() const {
  return "the store at " + platform::shownPath(dir_) + " has no index; run quibbet first";
}

}  // namespace quibbet::store

/*
 * Answers questions about one store: which modules and names it has, what an argument refers to,
 * and what to suggest when nothing fits. The index is read at the first call that needs it and
 * then kept in specs_, with repeated entries removed and a damaged line noted in damage_.
 * Directory listings and entries are read afresh at each call. Arguments are first compared byte
 * by byte and then by the characters they decode to, so that a name typed as it was displayed is
 * still found.
 */
#include "lookup/StoreView.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "lookup/Ranking.h"
#include "platform/Platform.h"
#include "store/StoreReader.h"

namespace quibbet::Lookup {

namespace {

// The entries in their order, each entry listed twice kept at its first place.
std::vector<EntrySpec> firstOfEach(std::vector<EntrySpec> specs) {
  // Positions are sorted instead of entries, which leaves the list's own order intact. For B.x,
  // A.y, B.x the order is 1, 0, 2; position 2 equals its neighbour 0 and is marked, leaving B.x,
  // A.y. The sort must be stable, or a later copy could be the one kept.
  std::vector<std::size_t> order(specs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto key = [&](std::size_t i) { return std::tie(specs[i].specModule, specs[i].specFunction); };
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
    // kept never passes i, so nothing unread is overwritten; the test avoids moving an entry onto
    // itself.
    if (kept != i) specs[kept] = std::move(specs[i]);
    ++kept;
  }
  specs.resize(kept);
  return specs;
}

}  // namespace

// indexRead_ is kept apart from specs_ so that a store without an index is not searched for one
// again. It is set last: if reading throws, the next call starts over.
bool StoreView::hasIndex() {
  if (!indexRead_) {
    std::vector<EntrySpec> read;
    const bool found = StoreReader::readIndex(dir_, [&](const StoreReader::IndexPiece& piece) {
      piece.forEachLine([&](const StoreLayout::IndexLine& line) {
        if (line.damaged()) {
          StoreReader::noteDamage(damage_, line);
          return;
        }
        read.push_back({std::string(line.module), std::string(line.name)});
      });
    });
    if (found) specs_ = firstOfEach(std::move(read));
    indexRead_ = true;
  }
  return specs_.has_value();
}

const std::vector<EntrySpec>& StoreView::specs() {
  // Callers have to ask hasIndex() first; without an index this throws and does not return an
  // empty list.
  if (!hasIndex()) throw ProgramError("the index is read only when it exists");
  return *specs_;
}

std::vector<std::string> StoreView::storeDirectoryNames() {
  std::vector<std::string> names;
  if (std::optional<StoreReader::StoreContents> contents = StoreReader::storeContentsIfAny(dir_)) {
    for (StoreReader::StoredName& name : contents->modules) names.push_back(std::move(name.module));
  }
  return names;
}

// Joins the modules that have a directory with those the index lists. The result is nullopt when
// there is neither an index nor a directory; an index without entries gives an empty list instead.
std::optional<std::vector<std::string>> StoreView::modules() {
  std::vector<std::string> modules = storeDirectoryNames();
  if (hasIndex()) {
    // Each module once before sorting: an index lists a module many times.
    std::set<std::string_view> seen;
    // seen holds views into specs_, which does not change during the loop.
    for (const EntrySpec& spec : specs()) {
      if (seen.insert(spec.specModule).second) modules.push_back(spec.specModule);
    }
  } else if (modules.empty()) {
    return std::nullopt;
  }
  // Also removes the repeats of modules found both on disk and in the index.
  return sortedNames(std::move(modules));
}

// No value and an empty list are different answers, and checkStore tells them apart.
std::optional<std::vector<std::string>> StoreView::moduleNames(const std::string& module) {
  std::optional<std::vector<std::string>> names = StoreReader::moduleNamesIfAny(dir_, module);
  if (names) *names = sortedNames(std::move(*names));
  return names;
}

StoreReader::EntryRead StoreView::readEntry(const EntrySpec& spec) {
  return StoreReader::readEntry(dir_, spec);
}

std::string StoreView::missingMessage(const EntrySpec& spec) const {
  return "the index lists " + shortened(QuibbetDatabase::show(spec)) + " but its file is missing";
}

std::string StoreView::emptyMessage(const EntrySpec& spec) const {
  return shortened(platform::shownPath(QuibbetDatabase::entryPath(dir_, spec))) +
         ": readFile: the entry is empty (is an import running?)";
}

std::string StoreView::damageWarning(const IndexDamage& damage, std::string_view program) const {
  return platform::shownPath(StoreLayout::indexPath(dir_)) + ": line " +
         std::to_string(damage.line) + ": " + std::string(StoreLayout::damageText(damage.damage)) +
         " (" + std::string(program) + " --check lists them all)";
}

std::string shortened(std::string_view name) {
  // Counted in bytes and without the dots, so a shortened name can take up to 203 bytes.
  constexpr std::size_t kLimit = 200;
  if (name.size() <= kLimit) return std::string(name);
  // Not inside a UTF-8 sequence: continuation bytes are 10xxxxxx.
  std::size_t cut = kLimit;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "...";
}

std::optional<EntrySpec> StoreView::resolveQualified(const std::string& argument) {
  for (const EntrySpec& spec : specs()) {
    const std::string& m = spec.specModule;
    const std::string& n = spec.specFunction;
    // Measuring against each entry avoids guessing which dot ends the module: "Data.Map.insert"
    // has 15 bytes, 8 for "Data.Map", 1 for the dot and 6 for "insert". The length test comes
    // first and keeps argument[m.size()] within the string.
    bool plain = argument.size() == m.size() + 1 + n.size() &&
                 argument.compare(0, m.size(), m) == 0 && argument[m.size()] == '.' &&
                 argument.compare(m.size() + 1, n.size(), n) == 0;
    if (plain || QuibbetDatabase::show(spec) == argument) return spec;
  }
  // Failing the bytes, the characters: a name typed as it was shown.
  const std::string chars = platform::current().charactersOfWord(argument);
  // Runs only after the whole index has failed on bytes, so an exact match late in the list beats
  // a decoded one near its start.
  for (const EntrySpec& spec : specs()) {
    const std::string m = DisplayText::toUtf8(spec.specModule);
    const std::string n = DisplayText::toUtf8(spec.specFunction);
    if (chars == m + "." + n || chars == DisplayText::toUtf8(QuibbetDatabase::show(spec))) {
      return spec;
    }
  }
  return std::nullopt;
}

// Looks at directories only, not at the index. A module equal to what was typed is passed over, so
// the result is always another spelling, the first in listing order.
std::optional<std::string> StoreView::moduleAsShown(const std::string& typed) {
  const std::string chars = platform::current().charactersOfWord(typed);
  for (const std::string& module : sortedNames(storeDirectoryNames())) {
    if (module != typed && DisplayText::toUtf8(module) == chars) return module;
  }
  return std::nullopt;
}

std::optional<std::string> StoreView::nameAsShown(const std::vector<std::string>& names,
                                                  const std::string& typed) const {
  const std::string chars = platform::current().charactersOfWord(typed);
  for (const std::string& name : names) {
    // The first match in the order of the caller's list is returned.
    if (name != typed && DisplayText::toUtf8(name) == chars) return name;
  }
  return std::nullopt;
}

// Returns at most count entries in display form, best match first, and none when there is no index
// or the argument is blank.
std::vector<std::string> StoreView::suggestions(const std::string& argument, std::size_t count) {
  std::vector<std::string> shown;
  if (!hasIndex() || argument.find_first_not_of(" \t") == std::string::npos) return shown;
  // "Module.name" or "Module.(name)": the name is searched in that module
  // when the index knows it, else the whole argument in every module.
  std::string module, name = argument;
  // The search starts at the last character but one, so a final dot belongs to the name: "M.."
  // splits into "M" and ".". A dot in front is no separator either, as the module would be empty.
  if (std::size_t dot = argument.rfind('.', argument.size() > 1 ? argument.size() - 2 : 0);
      dot != std::string::npos && dot > 0) {
    // The module as typed, else the one that decodes to its characters.
    const std::string candidate = argument.substr(0, dot);
    const std::string chars = platform::current().charactersOfWord(candidate);
    const std::vector<EntrySpec>& all = specs();
    auto known = std::find_if(all.begin(), all.end(),
                              [&](const EntrySpec& s) { return s.specModule == candidate; });
    if (known == all.end()) {
      known = std::find_if(all.begin(), all.end(), [&](const EntrySpec& s) {
        return DisplayText::toUtf8(s.specModule) == chars;
      });
    }
    // If the module is unknown, module stays empty and name remains the whole argument.
    if (known != all.end()) {
      module = known->specModule;
      name = argument.substr(dot + 1);
    }
  }
  // "(+)" becomes "+", while "()" is too short and stays as it is. This applies to arguments
  // without a module too.
  if (name.size() > 2 && name.front() == '(' && name.back() == ')') {
    name = name.substr(1, name.size() - 2);
  }
  std::vector<EntrySpec> inModule;
  for (const EntrySpec& spec : specs()) {
    // Compares for equality, where the module pattern of rankedSearch would only ask for
    // containment: "Data.Map" would also let "Data.MapExtra" through. The pattern passed below is
    // therefore empty.
    if (module.empty() || spec.specModule == module) inModule.push_back(spec);
  }
  const std::string chars = platform::current().charactersOfWord(name);
  for (const EntrySpec& spec : rankedSearch(inModule, chars, "")) {
    // Tested before adding, so a count of 0 gives no suggestions.
    if (shown.size() == count) break;
    shown.push_back(QuibbetDatabase::show(spec));
  }
  return shown;
}

std::string StoreView::noIndexMessage() const {
  return "the store at " + platform::shownPath(dir_) + " has no index; run quibbet first";
}

}  // namespace quibbet::Lookup

/*
 * Compares the entries listed in the index with the files in the store and reports where they
 * differ. checkStore first gathers both sides into one ModuleView per module, then derives the
 * findings from these sets. The result has a fixed order: damaged index lines as they were read,
 * then missing entries, stale files and case twins, each of these three groups sorted by entry.
 * findingText turns one finding into a line of text.
 */
#include "lookup/StoreCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/Latin1.h"
#include "lookup/Ranking.h"
#include "store/StoreReader.h"

namespace quibbet::Lookup {

namespace {

struct ModuleView {
  std::set<std::string> indexed;  // names the index lists
  std::set<std::string> stored;   // names its directory holds
};

// An exact match counts as well, so both callers first rule out that the name itself is in the
// set.
bool hasFoldedTwin(const std::set<std::string>& names, const std::string& name) {
  const std::string folded = Latin1::folded(name);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return Latin1::folded(n) == folded; });
}

// Groups of two or more spellings that fold to the same text.
std::vector<std::vector<std::string>> caseTwins(const std::set<std::string>& names) {
  // "Map", "map" and "foo" make two groups, "map" with two spellings and "foo" with one; only the
  // first is returned.
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& name : names) groups[Latin1::folded(name)].push_back(name);
  std::vector<std::vector<std::string>> twins;
  for (auto& [folded, group] : groups) {
    if (group.size() > 1) twins.push_back(sortedNames(std::move(group)));
  }
  return twins;
}

}  // namespace

std::string_view kindName(FindingKind kind) {
  // In the order of the enumeration.
  constexpr std::string_view kNames[] = {"index", "missing", "stale", "case"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<std::vector<Finding>> checkStore(StoreView& store) {
  std::vector<Finding> findings;
  std::map<std::string, ModuleView> modules;
  std::vector<EntrySpec> specs;
  // The index line by line: a damaged line is a finding, not the end.
  const bool indexed = StoreReader::readIndex(store.dir(), [&](const StoreReader::IndexPiece&
                                                                   piece) {
    piece.forEachLine([&](const StoreLayout::IndexLine& line) {
      if (line.damaged()) {
        // The module field carries the text of the damaged line, as there is no entry to name.
        findings.push_back({FindingKind::Index, {std::string(line.text), ""}, line.number, {}, {}});
        return;
      }
      EntrySpec spec{std::string(line.module), std::string(line.name)};
      // The set takes its copy before spec is moved from, and an entry listed twice enters specs
      // once.
      if (modules[spec.specModule].indexed.insert(spec.specFunction).second) {
        specs.push_back(std::move(spec));
      }
    });
  });
  if (!indexed) return std::nullopt;
  // The lookup alone creates an empty view, so a directory the index never mentions is still
  // checked and its files can turn up as stale.
  for (const std::string& module : store.storeDirectoryNames()) modules[module];
  for (auto& [module, view] : modules) {
    // Without a value the stored set stays empty, and everything the index lists for the module is
    // then reported as missing.
    if (std::optional<std::vector<std::string>> names = store.moduleNames(module)) {
      view.stored.insert(names->begin(), names->end());
    }
  }

  std::vector<Finding> missing, stale, twins;
  for (const EntrySpec& spec : specs) {
    const ModuleView& view = modules[spec.specModule];
    if (view.stored.count(spec.specFunction)) continue;
    // A file spelt in another case is this entry's file where case is
    // ignored: only reading it tells.
    if (hasFoldedTwin(view.stored, spec.specFunction) && store.readEntry(spec)) continue;
    missing.push_back({FindingKind::Missing, spec, 0, {}, {}});
  }
  std::set<std::string> moduleNames;
  for (const auto& [module, view] : modules) {
    moduleNames.insert(module);
    for (const std::string& name : view.stored) {
      // If the index lists "map" and the directory holds "Map", the file is not stale; the pair is
      // reported below as case twins.
      if (!view.indexed.count(name) && !hasFoldedTwin(view.indexed, name)) {
        stale.push_back({FindingKind::Stale, {module, name}, 0, {}, {}});
      }
    }
    // Twins are sought in the union, since one spelling may stand only in the index and the other
    // only on disk.
    std::set<std::string> all = view.indexed;
    all.insert(view.stored.begin(), view.stored.end());
    for (std::vector<std::string>& group : caseTwins(all)) {
      Finding f{FindingKind::Case, {module, group.front()}, 0, {}, group};
      for (const std::string& name : group)
        f.twins.push_back(QuibbetDatabase::show({module, name}));
      twins.push_back(std::move(f));
    }
  }
  for (std::vector<std::string>& group : caseTwins(moduleNames)) {
    // Modules that differ only in case: the name is left empty and the twins are the bare module
    // names.
    twins.push_back({FindingKind::Case, {group.front(), ""}, 0, group, group});
  }
  auto byEntry = [](const Finding& a, const Finding& b) { return lessForListing(a.spec, b.spec); };
  // The order of this list is the order of the report; damaged lines are already in findings and
  // stay in front.
  for (auto* list : {&missing, &stale, &twins}) {
    std::stable_sort(list->begin(), list->end(), byEntry);
    findings.insert(findings.end(), list->begin(), list->end());
  }
  return findings;
}

std::string findingText(const Finding& finding) {
  std::string text(kindName(finding.kind));
  text.append(": ");
  if (finding.kind == FindingKind::Index) return text + "line " + std::to_string(finding.line);
  if (finding.kind == FindingKind::Case) {
    for (std::size_t i = 0; i < finding.twins.size(); ++i) {
      if (i > 0) text.push_back(' ');
      text.append(finding.twins[i]);
    }
    return text;
  }
  return text + QuibbetDatabase::show(finding.spec);
}

}  // namespace quibbet::Lookup

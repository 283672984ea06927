#include "store/StoreCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "platform/Platform.h"
#include "store/Listing.h"
#include "store/ShownName.h"
#include "store/StoreLayout.h"
#include "store/StoreReader.h"

namespace quibbet::store {

namespace {

struct ModuleView {
  std::set<std::string> indexed;  // names the index lists
  std::set<std::string> stored;   // names its directory holds
};

// The exact name counts as its own twin here. Each call scans the whole set, folding every name
// until one matches.
bool hasFoldedTwin(const std::set<std::string>& names, const std::string& name) {
  const std::string folded = Latin1::folded(name);
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return Latin1::folded(n) == folded; });
}

// Groups of two or more spellings that give the same key: the same text
// folded (case twins), or the same characters decoded (encoding twins).
template <typename Key>
std::vector<std::vector<std::string>> twinsBy(const std::set<std::string>& names, Key key) {
  // From "Sort", "sort" and "map" under the folding key come two groups, of which only the one
  // holding "Sort" and "sort" is returned.
  std::map<std::string, std::vector<std::string>> groups;
  for (const std::string& name : names) groups[key(name)].push_back(name);
  std::vector<std::vector<std::string>> twins;
  for (auto& [folded, group] : groups) {
    if (group.size() > 1) twins.push_back(sortedNames(std::move(group)));
  }
  return twins;
}

// Names of one module, or modules, whose files are one where letter case
// is ignored: grouped by their file names folded.
template <typename FileName>
std::vector<std::vector<std::string>> sharingOneFile(const std::set<std::string>& names,
                                                     FileName fileName) {
  return twinsBy(names, [&](const std::string& n) { return Latin1::folded(fileName(n)); });
}

std::vector<std::vector<std::string>> encodingTwins(const std::set<std::string>& names) {
  return twinsBy(names, [](const std::string& n) { return DisplayText::toUtf8(n); });
}

// Each damaged index line a finding of its own.
class IndexFindings final : public StoreLayout::IndexReporter {
 public:
  explicit IndexFindings(std::vector<Finding>& findings) : findings_(findings) {}
  void damaged(const StoreLayout::IndexLine& line) override {
    // The line's text is copied into specModule, as a damaged line has no usable entry;
    // findingText prints only the number.
    findings_.push_back({FindingKind::Index, {std::string(line.text), ""}, line.number, {}, {}});
  }

 private:
  std::vector<Finding>& findings_;
};

// Whether the entry's file is there, whatever it holds.
bool hasFile(StoreView& store, const EntrySpec& spec) {
  try {
    return store.readEntry(spec).state != StoreReader::EntryState::Missing;
  } catch (const IOError& e) {
    // Something other than a readable file stands in the entry's place: it is there, so not
    // missing. Other errors pass through and end the check.
    if (e.kind() == IOErrorKind::InappropriateType) return true;
    throw;
  }
}

}  // namespace

std::string_view kindName(FindingKind kind) {
  // In the order of the enumeration.
  constexpr std::string_view kNames[] = {"index", "missing", "stale", "case",  "encoding",
                                         "type",  "stray",   "name",  "twice", "empty"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::optional<std::vector<Finding>> checkStore(StoreView& store) {
  std::vector<Finding> findings;
  std::map<std::string, ModuleView> modules;
  std::vector<EntrySpec> specs;
  std::vector<Finding> twice, missing, stale, twins, encodings, types, strays, misnamed;
  std::set<std::pair<std::string, std::string>> reportedTwice;
  // The index line by line: a damaged line is a finding, not the end.
  IndexFindings damaged(findings);
  const bool indexed =
      StoreReader::readIndexEntries(store.dir(), damaged, [&](const StoreLayout::IndexLine& line) {
        EntrySpec spec{std::string(line.module), std::string(line.name)};
        if (modules[spec.specModule].indexed.insert(spec.specFunction).second) {
          specs.push_back(std::move(spec));
        } else if (reportedTwice.emplace(spec.specModule, spec.specFunction).second) {
          twice.push_back({FindingKind::Twice, std::move(spec), line.number, {}, {}});
        }
      });
  if (!indexed) return std::nullopt;
  if (std::optional<StoreReader::StoreContents> contents =
          StoreReader::storeContentsIfAny(store.dir())) {
    for (const StoreReader::StoredName& stray : contents->strays) {
      strays.push_back({FindingKind::Stray, {stray.stored, ""}, 0, {}, {}});
    }
    for (const StoreReader::StoredName& dir : contents->modules) {
      if (StoreLayout::isEncodedModule(dir.stored)) {
        modules[dir.module];
      } else {
        misnamed.push_back({FindingKind::Name, {"", dir.stored}, 0, {}, {}});
      }
    }
  }
  std::vector<Finding> empties;
  std::map<std::string, std::set<std::string>> storedFiles;  // by module, as stored
  for (auto& [module, view] : modules) {
    std::optional<std::vector<StoreReader::StoredEntry>> entries =
        StoreReader::moduleEntriesIfAny(store.dir(), module);
    if (!entries) continue;
    if (entries->empty() && view.indexed.empty()) {
      empties.push_back({FindingKind::Empty, {module, ""}, 0, {}, {}});
    }
    for (const StoreReader::StoredEntry& entry : *entries) {
      // No lookup finds a file whose name is not its name's encoding.
      if (!StoreLayout::isEncodedName(entry.stored)) {
        misnamed.push_back({FindingKind::Name, {module, entry.stored}, 0, {}, {}});
        continue;
      }
      if (entry.kind != platform::FileKind::Regular) {
        types.push_back({FindingKind::Type, {module, entry.name}, 0, {}, {}});
      }
      view.stored.insert(entry.name);
      storedFiles[module].insert(entry.stored);
    }
  }

  for (const EntrySpec& spec : specs) {
    const ModuleView& view = modules[spec.specModule];
    if (view.stored.count(spec.specFunction)) continue;
    // A file spelt in another case is this entry's file where case is
    // ignored: only reading it tells.
    if (hasFoldedTwin(view.stored, spec.specFunction) && hasFile(store, spec)) continue;
    missing.push_back({FindingKind::Missing, spec, 0, {}, {}});
  }
  std::set<std::string> moduleNames;
  // Where letter case is ignored, modules whose names differ only in case
  // share one directory: a file there is stale only when none of them lists
  // it, and is told once.
  auto directoryKey = [](const std::string& module) {
    const std::string dir = StoreLayout::urlencodeModule(module);
    return platform::kFileNamesFoldCase ? Latin1::folded(dir) : dir;
  };
  std::map<std::string, std::set<std::string>> indexedInDirectory;
  for (const auto& [module, view] : modules) {
    indexedInDirectory[directoryKey(module)].insert(view.indexed.begin(), view.indexed.end());
  }
  std::set<std::string> staleTold;
  for (const auto& [module, view] : modules) {
    moduleNames.insert(module);
    const std::string key = directoryKey(module);
    const std::set<std::string>& indexed = indexedInDirectory[key];
    if (staleTold.insert(key).second) {
      for (const std::string& name : view.stored) {
        if (!indexed.count(name) && !hasFoldedTwin(indexed, name)) {
          stale.push_back({FindingKind::Stale, {module, name}, 0, {}, {}});
        }
      }
    }
    std::set<std::string> all = view.indexed;
    all.insert(view.stored.begin(), view.stored.end());
    // The file each indexed name is read from: a case twin's escaped one
    // where the updater wrote it, else its plain one.
    const std::set<std::string>& files = storedFiles[module];
    auto fileOf = [&](const std::string& name) {
      std::string escaped = StoreLayout::entryFileName(name, true);
      if (files.count(escaped)) return escaped;
      return StoreLayout::entryFileName(name, false);
    };
    for (std::vector<std::string>& group : sharingOneFile(view.indexed, fileOf)) {
      Finding f{FindingKind::Case, {module, group.front()}, 0, {}, group};
      for (const std::string& name : group) f.twins.push_back(shown({module, name}));
      f.note = !platform::kFileNamesFoldCase;
      twins.push_back(std::move(f));
    }
    for (std::vector<std::string>& group : encodingTwins(all)) {
      Finding f{FindingKind::Encoding, {module, group.front()}, 0, {}, group};
      for (const std::string& name : group) f.twins.push_back(shown({module, name}));
      encodings.push_back(std::move(f));
    }
  }
  for (std::vector<std::string>& group : sharingOneFile(
           moduleNames, [](const std::string& m) { return StoreLayout::urlencodeModule(m); })) {
    Finding f{FindingKind::Case, {group.front(), ""}, 0, group, group};
    f.note = !platform::kFileNamesFoldCase;
    twins.push_back(std::move(f));
  }
  for (std::vector<std::string>& group : encodingTwins(moduleNames)) {
    encodings.push_back({FindingKind::Encoding, {group.front(), ""}, 0, group, group});
  }
  auto byEntry = [](const Finding& a, const Finding& b) { return lessForListing(a.spec, b.spec); };
  for (auto* list :
       {&twice, &missing, &stale, &twins, &encodings, &types, &strays, &misnamed, &empties}) {
    std::stable_sort(list->begin(), list->end(), byEntry);
    findings.insert(findings.end(), list->begin(), list->end());
  }
  return findings;
}

std::string findingText(const Finding& finding) {
  std::string text(kindName(finding.kind));
  text.append(": ");
  if (finding.kind == FindingKind::Index) return text + "line " + std::to_string(finding.line);
  if (finding.kind == FindingKind::Case || finding.kind == FindingKind::Encoding) {
    for (std::size_t i = 0; i < finding.twins.size(); ++i) {
      if (i > 0) text.push_back(' ');
      text.append(finding.twins[i]);
    }
    if (finding.kind == FindingKind::Case) {
      const bool modules = finding.spec.specFunction.empty();
      if (finding.note) {
        text.append(modules ? " (a note: one directory where letter case is ignored, as on Windows)"
                            : " (a note: one file where letter case is ignored, as on Windows; "
                              "quibbet-update keeps them apart)");
      } else {
        text.append(modules
                        ? " (one directory here: their entries mix)"
                        : " (one file here: one text is lost; quibbet-update keeps them apart)");
      }
    }
    return text;
  }
  if (finding.kind == FindingKind::Empty) return text + finding.spec.specModule;
  if (finding.kind == FindingKind::Stray) return text + finding.spec.specModule;
  if (finding.kind == FindingKind::Name) {
    if (finding.spec.specModule.empty()) return text + finding.spec.specFunction;
    // A file of the store, as the system shows its paths.
    return text + platform::shownPath(finding.spec.specModule + "\\" + finding.spec.specFunction);
  }
  return text + shown(finding.spec);
}

}  // namespace quibbet::store

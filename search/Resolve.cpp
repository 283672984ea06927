#include "search/Resolve.h"

#include <algorithm>
#include <map>

#include "base/DisplayText.h"
#include "platform/Console.h"
#include "search/Pattern.h"
#include "store/Listing.h"
#include "store/QuibbetDatabase.h"
#include "store/ShownName.h"

namespace quibbet::search {

namespace {

// The characters of UTF-8 text, their letter case folded.
std::u32string foldedCharacters(std::string_view utf8) {
  std::u32string chars;
  DisplayText::decodeLine(utf8, chars);
  for (char32_t& c : chars) c = DisplayText::foldChar(c);
  return chars;
}

// Edits from one to the other: a character put in, left out or changed,
// or two neighbours swapped, each one edit (the optimal string alignment).
std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
  const std::size_t n = a.size(), m = b.size();
  if (n > m + 2 || m > n + 2) return 3;  // more than any budget
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

}  // namespace

std::optional<EntrySpec> resolveQualified(StoreView& store, const std::string& argument) {
  for (const EntrySpec& spec : store.specs()) {
    const std::string& m = spec.specModule;
    const std::string& n = spec.specFunction;
    bool plain = argument.size() == m.size() + 1 + n.size() &&
                 argument.compare(0, m.size(), m) == 0 && argument[m.size()] == '.' &&
                 argument.compare(m.size() + 1, n.size(), n) == 0;
    if (plain || QuibbetDatabase::show(spec) == argument || store::shown(spec) == argument)
      return spec;
  }
  // Failing the bytes, the characters: a name typed as it was shown.
  const std::string chars = platform::console().charactersOfWord(argument);
  for (const EntrySpec& spec : store.specs()) {
    const std::string m = DisplayText::toUtf8(spec.specModule);
    const std::string n = DisplayText::toUtf8(spec.specFunction);
    if (chars == m + "." + n || chars == DisplayText::toUtf8(QuibbetDatabase::show(spec)) ||
        chars == store::shownAsCharacters(spec)) {
      return spec;
    }
  }
  return std::nullopt;
}

std::optional<std::string> moduleAsShown(StoreView& store, const std::string& typed) {
  const std::string chars = platform::console().charactersOfWord(typed);
  for (const std::string& module : store::sortedNames(store.storeDirectoryNames())) {
    if (module != typed && DisplayText::toUtf8(module) == chars) return module;
  }
  return std::nullopt;
}

std::optional<std::string> nameAsShown(const std::vector<std::string>& names,
                                       const std::string& typed) {
  const std::string chars = platform::console().charactersOfWord(typed);
  for (const std::string& name : names) {
    if (name != typed && DisplayText::toUtf8(name) == chars) return name;
  }
  return std::nullopt;
}

std::vector<std::string> suggestions(StoreView& store, const std::string& argument,
                                     std::size_t count) {
  std::vector<std::string> shown;
  if (!store.hasIndex() || argument.find_first_not_of(" \t") == std::string::npos) return shown;
  // "Module.name" or "Module.(name)": the name is searched in that module
  // when the index knows it, else the whole argument in every module.
  std::string module, name = argument;
  // The module part and the name part of a qualified argument whose
  // module the index does not know: a slip in either may be near.
  std::string slipModule, slipName;
  if (std::size_t dot = argument.rfind('.', argument.size() > 1 ? argument.size() - 2 : 0);
      dot != std::string::npos && dot > 0) {
    // The module as typed, else the one that decodes to its characters.
    const std::string candidate = argument.substr(0, dot);
    slipModule = candidate;
    slipName = argument.substr(dot + 1);
    const std::string chars = platform::console().charactersOfWord(candidate);
    const std::vector<EntrySpec>& all = store.specs();
    auto known = std::find_if(all.begin(), all.end(),
                              [&](const EntrySpec& s) { return s.specModule == candidate; });
    if (known == all.end()) {
      known = std::find_if(all.begin(), all.end(), [&](const EntrySpec& s) {
        return DisplayText::toUtf8(s.specModule) == chars;
      });
    }
    if (known != all.end()) {
      module = known->specModule;
      name = argument.substr(dot + 1);
      slipModule.clear();
    }
  }
  if (name.size() > 2 && name.front() == '(' && name.back() == ')') {
    name = name.substr(1, name.size() - 2);
  }
  std::vector<EntrySpec> inModule;
  for (const EntrySpec& spec : store.specs()) {
    if (module.empty() || spec.specModule == module) inModule.push_back(spec);
  }
  const std::string chars = platform::console().charactersOfWord(name);
  // The names that hold the typed letters in order, and where no module
  // was named, the modules too, in one order of rank: a module before an
  // entry of the same rank, being what the entry's name begins with.
  struct Candidate {
    Rank rank;
    bool module;
    std::string shown;
  };
  // What was typed found nothing: offering it back helps no one (where
  // letter case is ignored, two modules of one directory can make it look
  // like a near one).
  const std::string typedForm = platform::console().charactersOfWord(argument);
  auto isTyped = [&](const std::string& form) { return form == argument || form == typedForm; };
  std::vector<Candidate> ranked;
  const Pattern pattern(chars);
  for (const EntrySpec& spec : rankedSearch(inModule, chars, "")) {
    std::string form = store::shown(spec);
    if (!isTyped(form))
      ranked.push_back({*pattern.rank(spec.specFunction), false, std::move(form)});
  }
  if (module.empty()) {
    const std::vector<std::string> modules = store.modules().value_or(std::vector<std::string>{});
    for (const std::string& m : modules) {
      if (isTyped(m)) continue;
      if (std::optional<Rank> r = pattern.rank(m)) ranked.push_back({*r, true, m});
    }
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
    if (!(a.rank == b.rank)) return placedBefore({a.rank}, {b.rank});
    return a.module && !b.module;
  });
  for (Candidate& c : ranked) {
    if (shown.size() == count) return shown;
    shown.push_back(std::move(c.shown));
  }
  // Then the names a typing slip away: one edit for a short name, two for
  // a longer one, two letters swapped counting as one.
  const std::u32string typed = foldedCharacters(chars);
  const std::size_t budget = typed.size() <= 4 ? 1 : 2;
  struct Near {
    std::size_t distance;
    bool module;
    EntrySpec spec;  // a module: its name alone
  };
  std::vector<Near> near;
  auto consider = [&](const std::string& candidate, bool isModule, const EntrySpec& spec) {
    const std::size_t d = editDistance(typed, foldedCharacters(DisplayText::toUtf8(candidate)));
    if (d <= budget) near.push_back({d, isModule, spec});
  };
  for (const EntrySpec& spec : inModule) consider(spec.specFunction, false, spec);
  if (module.empty()) {
    for (const std::string& m : store.modules().value_or(std::vector<std::string>{})) {
      consider(m, true, {m, ""});
    }
  }
  // A slip in the module part of a qualified name (tiem.sleep): the
  // modules near it, and in them the names near the name part, the two
  // distances added.
  if (!slipModule.empty()) {
    const std::u32string typedModule =
        foldedCharacters(platform::console().charactersOfWord(slipModule));
    const std::u32string typedName =
        foldedCharacters(platform::console().charactersOfWord(slipName));
    auto slipBudget = [](const std::u32string& typed) { return typed.size() <= 4 ? 1u : 2u; };
    std::map<std::string, std::size_t> nearModules;
    for (const std::string& m : store.modules().value_or(std::vector<std::string>{})) {
      const std::size_t d = editDistance(typedModule, foldedCharacters(DisplayText::toUtf8(m)));
      if (d > 0 && d <= slipBudget(typedModule)) nearModules.emplace(m, d);
    }
    for (const EntrySpec& spec : store.specs()) {
      auto m = nearModules.find(spec.specModule);
      if (m == nearModules.end()) continue;
      const std::size_t d =
          editDistance(typedName, foldedCharacters(DisplayText::toUtf8(spec.specFunction)));
      if (d <= slipBudget(typedName)) near.push_back({m->second + d, false, spec});
    }
  }
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.module != b.module) return a.module;
    return store::lessForListing(a.spec, b.spec);
  });
  for (const Near& n : near) {
    if (shown.size() == count) break;
    std::string form = n.module ? n.spec.specModule : store::shown(n.spec);
    if (!isTyped(form) && std::find(shown.begin(), shown.end(), form) == shown.end()) {
      shown.push_back(std::move(form));
    }
  }
  return shown;
}

}  // namespace quibbet::search

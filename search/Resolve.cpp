#include "search/Resolve.h"

#include <algorithm>

#include "base/DisplayText.h"
#include "platform/Console.h"
#include "search/Pattern.h"
#include "store/Listing.h"

namespace quibbet::Lookup {

std::optional<EntrySpec> resolveQualified(StoreView& store, const std::string& argument) {
  for (const EntrySpec& spec : store.specs()) {
    const std::string& m = spec.specModule;
    const std::string& n = spec.specFunction;
    bool plain = argument.size() == m.size() + 1 + n.size() &&
                 argument.compare(0, m.size(), m) == 0 && argument[m.size()] == '.' &&
                 argument.compare(m.size() + 1, n.size(), n) == 0;
    if (plain || QuibbetDatabase::show(spec) == argument) return spec;
  }
  // Failing the bytes, the characters: a name typed as it was shown.
  const std::string chars = platform::console().charactersOfWord(argument);
  for (const EntrySpec& spec : store.specs()) {
    const std::string m = DisplayText::toUtf8(spec.specModule);
    const std::string n = DisplayText::toUtf8(spec.specFunction);
    if (chars == m + "." + n || chars == DisplayText::toUtf8(QuibbetDatabase::show(spec))) {
      return spec;
    }
  }
  return std::nullopt;
}

std::optional<std::string> moduleAsShown(StoreView& store, const std::string& typed) {
  const std::string chars = platform::console().charactersOfWord(typed);
  for (const std::string& module : Store::sortedNames(store.storeDirectoryNames())) {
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
  if (std::size_t dot = argument.rfind('.', argument.size() > 1 ? argument.size() - 2 : 0);
      dot != std::string::npos && dot > 0) {
    // The module as typed, else the one that decodes to its characters.
    const std::string candidate = argument.substr(0, dot);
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
  for (const EntrySpec& spec : rankedSearch(inModule, chars, "")) {
    if (shown.size() == count) break;
    shown.push_back(QuibbetDatabase::show(spec));
  }
  return shown;
}

}  // namespace quibbet::Lookup

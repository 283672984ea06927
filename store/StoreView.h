// The store as its readers see it, through the store's reader: the index
// loaded once, each entry once, and the directories, each read only when a
// form needs it. Missing things are results (false, nullopt, empty lists);
// every other failure of the platform is thrown as it comes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/DisplayText.h"
#include "store/Records.h"
#include "store/StoreReader.h"

namespace quibbet::store {

using QuibbetDatabase::EntrySpec;

using StoreReader::IndexDamage;

using DisplayText::shortened;

class StoreView {
 public:
  explicit StoreView(std::string dir) : dir_(std::move(dir)) {}

  const std::string& dir() const { return dir_; }

  // Whether the index exists; reads it the first time.
  bool hasIndex();

  // The index's entries in index order, each once, damaged lines left out.
  // Only when hasIndex().
  const std::vector<EntrySpec>& specs();
  // The same, taken out of the view by a reader that holds a big index
  // only once, its own way (the export): the case twins that readEntry
  // looks for are noted first. specs() and modules() then see an index of
  // nothing. Only when hasIndex().
  std::vector<EntrySpec> takeSpecs();

  // The first damaged line that reading the index passed over.
  const std::optional<IndexDamage>& damage() const { return damage_.first(); }

  // Every module: those of the index and the store's directories (decoded;
  // hidden names and the index left out), sorted, each once; nullopt when
  // the store has neither.
  std::optional<std::vector<std::string>> modules();

  // The decoded names in the module's directory, sorted; nullopt when the
  // module has no directory.
  std::optional<std::vector<std::string>> moduleNames(const std::string& module);

  // The entry's text, or why there is none (StoreReader::readEntry), a
  // case twin of the index read where the updater puts it. With
  // `mapAtLeast`, a big file is mapped instead (StoreReader::readEntry).
  // Safe to call from several threads at once.
  StoreReader::EntryRead readEntry(const EntrySpec& spec,
                                   std::optional<std::size_t> mapAtLeast = std::nullopt);

  // Whether the index lists another name of the entry's module that
  // differs from its own only in letter case.
  bool isCaseTwin(const EntrySpec& spec);

  // "the index lists Lists.sort but its file is missing".
  std::string missingMessage(const EntrySpec& spec) const;
  // "D/Lists/sort: readFile: the entry is empty (is an import running?)".
  std::string emptyMessage(const EntrySpec& spec) const;
  // "D/comptable: line 3: no comma (quibbet-lookup --check lists them all)".
  std::string damageWarning(const IndexDamage& damage, std::string_view program) const;

  // The decoded names of the store directory's module directories, hidden
  // ones left out; empty when it does not exist. A plain file there is no
  // module.
  std::vector<std::string> storeDirectoryNames();

  // "the store at D has no index; run quibbet first"
  std::string noIndexMessage() const;

 private:
  // Notes the case twins with a capital letter, once (twins_).
  void noteTwins();

  std::string dir_;
  std::optional<std::vector<EntrySpec>> specs_;
  StoreReader::FirstDamage damage_;
  bool indexRead_ = false;
  // "module\0name" of every case twin with a capital letter, made the first
  // time one such name is read: few stores hold any.
  std::once_flag twinsFound_;
  std::unordered_set<std::string> twins_;
};

}  // namespace quibbet::store
